// The generator's models written in the banner layout and in the general
// keyword format (every card format, sparse ids, includes) must give Step 0
// the same model: byte-identical model files, with and without the history.
// The two readers share nothing but DeckModel, so this checks each against
// the other on a few thousand elements of every kind the models hold.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using quarvis::test::ReadFile;
using quarvis::test::RunCommand;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarvis-keyword-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct ModelArgs {
  std::string model;  // crash-tube or vehicle
  std::string name;   // file name of the deck
  std::string size;   // vehicle options
};

const std::vector<ModelArgs> kModels = {
    {"crash-tube", "crash_tube", ""},
    {"vehicle", "car", " --elements 1500 --states 5 --name car"},
};

// Writes the model into FOLDER with the deck options given.
void Generate(const ModelArgs& m, const fs::path& folder, const std::string& deck_options) {
  const std::string command = std::string("'") + QUARVIS_GENERATOR_PATH + "' " + m.model + " '" + folder.string() +
                              "'" + m.size + deck_options;
  quarvis::test::CommandResult r = RunCommand(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
}

struct Step0Files {
  std::string model;        // BASE.DAT of the deck alone
  std::string with_history; // BASE.DAT of the deck and its history
  std::string summary;      // what step0 printed on the second run
};

// Step 0 twice in FOLDER (the reader chosen by the deck's own layout).
Step0Files RunStep0(const ModelArgs& m, const fs::path& folder) {
  Step0Files f;
  const fs::path deck = folder / (m.name + ".dyn");
  const fs::path dat = folder / (m.name + ".DAT");
  quarvis::test::CommandResult r = RunCommand(quarvis::test::Quarvis() + " step0 '" + deck.string() + "'");
  EXPECT_EQ(r.status, 0) << deck << "\n" << r.out << r.err;
  f.model = ReadFile(dat);
  fs::remove(dat);
  r = RunCommand(quarvis::test::Quarvis() + " step0 '" + deck.string() + "' --history " + m.name + ".tme");
  EXPECT_EQ(r.status, 0) << deck << "\n" << r.out << r.err;
  f.with_history = ReadFile(dat);
  f.summary = r.out;
  return f;
}

// Empty when equal, else the first line where the texts differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const std::size_t i = static_cast<std::size_t>(at.first - a.begin());
  const std::size_t begin = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
  return "line " + std::to_string(1 + std::count(a.begin(), a.begin() + static_cast<long>(i), '\n')) + ": \"" +
         a.substr(begin, a.find('\n', i) - begin) + "\" / \"" + b.substr(begin, b.find('\n', i) - begin) + "\"";
}

// The banner model file with its part names as the keyword reader writes
// them: the banner reader keeps a heading's first word as written
// ("Tube.front"), the keyword reader writes a title's characters that a
// scene name cannot hold as "_" ("Tube_front").
std::string WithKeywordPartNames(std::string model) {
  const std::size_t parts = model.find("** PART INFORMATION\n");
  const std::size_t times = model.find("** TIME SPACING INFORMATION\n");
  const std::size_t sets = model.find("** SET for PARTS INFORMATION");
  auto name_dots = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && model[i] != '\n'; ++i)
      if (model[i] == '.') model[i] = '_';
  };
  // Part lines: " <name><number>   0" and " <name>_ts<k><number>    1  <time>".
  for (std::size_t line = model.find('\n', parts) + 1; line < times; line = model.find('\n', line) + 1)
    name_dots(line + 1, model.find(' ', line + 1));
  // Set headers: "<members>    <name>_original   <mode>".
  for (std::size_t at = model.find("_original", sets); at != std::string::npos; at = model.find("_original", at + 1))
    name_dots(model.rfind(' ', at), at);
  return model;
}

// The largest id in the node records of a model file.
long long LargestNodeId(const std::string& model) {
  const std::size_t begin = model.find("** NODE INFORMATION\n");
  const std::size_t end = model.find("** ELEMENT INFORMATION");
  long long largest = 0;
  std::size_t line = begin + 20;
  while (line < end) {
    largest = std::max(largest, std::stoll(model.substr(line, 10)));
    line = model.find('\n', line) + 1;
  }
  return largest;
}

int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
    if (at == 0 || text[at - 1] == '\n') ++n;
  return n;
}

struct Variant {
  std::string options;  // after --layout keyword
  bool sparse;
  int includes;
};

const std::vector<Variant> kVariants = {
    {"--format fixed", false, 0},
    {"--format free", false, 0},
    {"--format long", false, 0},
    {"--format i10", false, 0},
    {"--format fixed --sparse-ids", true, 0},
    {"--format i10 --sparse-ids --includes 3", true, 3},
    {"--format long --sparse-ids --includes 2", true, 2},
    {"--format free --includes 4", false, 4},
};

TEST(KeywordLayout, EveryFormatGivesTheBannerDecksModelFile) {
  for (const ModelArgs& m : kModels) {
    SCOPED_TRACE(m.model);
    // The banner decks, with dense and with sparse ids.
    TempFolder banner_dense, banner_sparse;
    Generate(m, banner_dense.Path(), "");
    Generate(m, banner_sparse.Path(), " --sparse-ids");
    const Step0Files dense = RunStep0(m, banner_dense.Path());
    const Step0Files sparse = RunStep0(m, banner_sparse.Path());
    ASSERT_FALSE(dense.with_history.empty());
    ASSERT_NE(dense.model, dense.with_history) << "the history must delete elements";
    // Sparse ids: each part from its own range of ten million or a hundred
    // thousand, still within 8 columns.
    EXPECT_GE(LargestNodeId(sparse.model), 1'000'000);
    EXPECT_LT(LargestNodeId(sparse.model), 100'000'000);
    EXPECT_LT(LargestNodeId(dense.model), 100'000);

    for (const Variant& v : kVariants) {
      SCOPED_TRACE(v.options);
      TempFolder folder;
      Generate(m, folder.Path(), " --layout keyword " + v.options);
      const std::string deck = ReadFile(folder.Path() / (m.name + ".dyn"));
      // Includes: the main deck holds no nodes or elements, only the include
      // lines, one for each file beside it.
      EXPECT_EQ(CountLines(deck, "*INCLUDE"), v.includes);
      for (int k = 1; k <= v.includes; ++k)
        EXPECT_TRUE(fs::exists(folder.Path() / (m.name + "_" + std::to_string(k) + ".k"))) << k;
      EXPECT_FALSE(fs::exists(folder.Path() / (m.name + "_" + std::to_string(v.includes + 1) + ".k")));
      if (v.includes > 0) {
        EXPECT_EQ(deck.find("*ELEMENT"), std::string::npos);
      }

      const Step0Files keyword = RunStep0(m, folder.Path());
      EXPECT_NE(keyword.summary.find("deck layout       keyword"), std::string::npos) << keyword.summary;
      EXPECT_EQ(keyword.summary.find("warnings"), std::string::npos) << keyword.summary;
      const Step0Files& banner = v.sparse ? sparse : dense;
      EXPECT_EQ(FirstDifference(keyword.model, WithKeywordPartNames(banner.model)), "");
      EXPECT_EQ(FirstDifference(keyword.with_history, WithKeywordPartNames(banner.with_history)), "");
    }
  }
}

TEST(KeywordLayout, DefaultDeckIsTheBannerLayoutAndDeckOptionsAreChecked) {
  TempFolder folder;
  const std::string generator = std::string("'") + QUARVIS_GENERATOR_PATH + "' ";
  const std::string out = " '" + (folder.Path() / "out").string() + "'";
  // "--layout banner" is the default, byte for byte.
  TempFolder a, b;
  ASSERT_EQ(RunCommand(generator + "crash-tube '" + a.Path().string() + "'").status, 0);
  ASSERT_EQ(RunCommand(generator + "crash-tube '" + b.Path().string() + "' --layout banner").status, 0);
  EXPECT_EQ(ReadFile(a.Path() / "crash_tube.dyn"), ReadFile(b.Path() / "crash_tube.dyn"));
  for (const char* bad : {"crash-tube%s --layout", "crash-tube%s --layout xml", "crash-tube%s --format fixed",
                          "crash-tube%s --layout keyword --format wide",
                          "crash-tube%s --layout keyword --includes 0",
                          "crash-tube%s --layout keyword --includes 101", "crash-tube%s --includes 2",
                          "vehicle%s --elements 1000 --layout keyword --includes x"}) {
    std::string args = bad;
    args.replace(args.find("%s"), 2, out);
    EXPECT_EQ(RunCommand(generator + args).status, 2) << args;
    EXPECT_FALSE(fs::exists(folder.Path() / "out")) << args;
  }
}

}  // namespace
