// convert on keyword decks: part names in the scenes, one step log for both
// steps, output paths and the summary's words; binary files given as inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Four nodes and one shell in each named part.
std::string KeywordDeck(const std::vector<std::pair<std::string, int>>& parts, const std::string& more = "") {
  std::string deck = "*KEYWORD\n" + more;
  for (const auto& [title, id] : parts) deck += "*PART\n" + title + "\n" + std::to_string(id) + "\n";
  deck += "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n*ELEMENT_SHELL\n";
  int element = 0;
  for (const auto& part : parts) deck += std::to_string(++element) + "," + std::to_string(part.second) + ",1,2,3,4\n";
  return deck + "*END\n";
}

// How often each name is defined (VRML "DEF name", X3D DEF="name").
std::map<std::string, int> DefinedNames(const std::string& scene, const std::regex& pattern) {
  std::map<std::string, int> names;
  for (auto it = std::sregex_iterator(scene.begin(), scene.end(), pattern); it != std::sregex_iterator(); ++it)
    ++names[(*it)[1].str()];
  return names;
}

class ConvertCommandTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    fs::create_directory("models");
  }
};

// Parts that share a title are shapes of their own in every scene format.
TEST_F(ConvertCommandTest, PartsThatShareATitleStayApart) {
  WriteFile("models/dup.k", KeywordDeck({{"Shell", 12}, {"Shell", 13}, {"material type # 3", 14}}));
  CommandResult r = RunCommand(Quarvis() + " convert models/dup.k");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("part names        1 name shared by several parts"), std::string::npos) << r.out;
  EXPECT_NE(ReadFile("models/imsi.dbg").find("parts 12, 13 share the name Shell: named Shell_12, Shell_13\n"),
            std::string::npos);
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/dup --format x3d").status, 0);

  const std::map<std::string, int> vrml = DefinedNames(ReadFile("models/dup.wrl"), std::regex("DEF (\\S+)"));
  const std::map<std::string, int> x3d = DefinedNames(ReadFile("models/dup.x3d"), std::regex("DEF=\"([^\"]+)\""));
  for (const auto* names : {&vrml, &x3d}) {
    for (const char* part : {"part_Shell_12", "part_Shell_13", "part_material_type___3"})
      EXPECT_EQ(names->count(std::string(part) + "_BodySwitch"), 1u) << part;
    for (const auto& [name, count] : *names) EXPECT_EQ(count, 1) << name << " is defined " << count << " times";
  }
}

// One step log for both steps of convert; step0 and step1 each recreate it.
TEST_F(ConvertCommandTest, ConvertKeepsBothStepsInTheStepLog) {
  WriteFile("models/m.k", "*KEYWORD\n*MAT_ELASTIC\n1,7.8e-9,210000.,0.3\n*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n"
                          "*ELEMENT_SHELL\n1,1,1,2,3,4\n*END\n");
  ASSERT_EQ(RunCommand(Quarvis() + " convert models/m.k").status, 0);
  const std::string both = ReadFile("models/imsi.dbg");
  ASSERT_EQ(RunCommand(Quarvis() + " step0 models/m.k").status, 0);
  const std::string step0 = ReadFile("models/imsi.dbg");
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/m").status, 0);
  const std::string step1 = ReadFile("models/imsi.dbg");
  EXPECT_NE(step0.find("part 1 has no *PART card"), std::string::npos) << step0;
  EXPECT_NE(step0.find("skipped keywords (blocks): *MAT_ELASTIC 1"), std::string::npos) << step0;
  EXPECT_FALSE(step1.empty());
  EXPECT_EQ(step1.find("*PART"), std::string::npos) << step1;
  EXPECT_EQ(both, step0 + step1);
}

// --output counts from the current folder, as the paths of other commands
// do; printed paths hold no "." steps; counts of one take the singular.
TEST_F(ConvertCommandTest, OutputPathsAndSummary) {
  WriteFile("models/one.k", KeywordDeck({{"Plate", 1}}));
  fs::create_directory("out");
  CommandResult r = RunCommand(Quarvis() + " convert ./models/./one.k --output out/x");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* file : {"out/x.DAT", "out/x.wrl", "out/x.htm"}) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_FALSE(fs::exists("models/out"));
  EXPECT_TRUE(fs::exists("models/imsi.dbg"));
  EXPECT_NE(ReadFile("out/x.htm").find("<embed src=\"x.wrl\""), std::string::npos) << "the page names the scene beside it";
  EXPECT_EQ(r.out.find("/./"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  model file        " + (Folder() / "out/x.DAT").lexically_normal().string() + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Step 0: 1 part, 1 element, 0 time steps, 0 deleted elements in 0 deletion groups\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Step 1: 1 part, "), std::string::npos) << r.out;

  r = RunCommand(Quarvis() + " step0 ./models/one.k --history ./models/./none.tme");
  EXPECT_NE(r.err.find((Folder() / "models/none.tme").lexically_normal().string() + ": cannot open for reading"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("/./"), std::string::npos) << r.err;

  r = RunCommand(Quarvis() + " step0 models/one.k --output y");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists("y.DAT"));
  EXPECT_FALSE(fs::exists("models/y.DAT"));
  // Inside the deck's folder the outputs go where they always went.
  r = RunCommand("cd models && " + Quarvis() + " convert one.k --output z");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists("models/z.wrl"));
}

// A binary file given as the deck, an include or the history is named as
// such, with a short escaped excerpt of its first bytes and nothing raw.
TEST_F(ConvertCommandTest, BinaryInputsAreNamedAsSuch) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (int i = 0; i < 200; ++i) png += std::string("*\xe9\x01\x02\xff\x80\n", 7);
  WriteFile("models/shot.png", png);
  WriteFile("models/m.k", KeywordDeck({{"Plate", 1}}));
  const std::string excerpt = "found a file that is not a text file, starting \"\\x89PNG\\x0d\\x0a\\x1a\\x0a\\x00\\x00\\x00\\x0dIHDR...\"";
  const std::pair<std::string, std::string> cases[] = {
      {"convert models/shot.png", "shot.png: expected a keyword deck (text) or a d3plot database, " + excerpt},
      {"step0 models/m.k --history shot.png",
       "shot.png: expected a displacement history (.tme text, or a d3plot database), " + excerpt},
  };
  for (const auto& [args, message] : cases) {
    CommandResult r = RunCommand(Quarvis() + " " + args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
    EXPECT_LT(r.err.size(), 600u) << r.err;
    for (char ch : r.err) {
      const unsigned char c = static_cast<unsigned char>(ch);
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << args << ": a raw byte " << int(c);
    }
  }
  ASSERT_EQ(RunCommand(Quarvis() + " step0 models/m.k").status, 0);
  CommandResult r = RunCommand(Quarvis() + " step1 models/m --history models/shot.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(excerpt), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarvis
