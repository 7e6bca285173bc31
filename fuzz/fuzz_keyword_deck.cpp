// Fuzzes the keyword deck reader with includes: the input is a main deck and
// up to two include files, separated by the line "#####", written as f.k,
// a.k and b.k into one folder (the main deck names them in *INCLUDE cards, or
// in any other way the fuzzer finds). A deck that reads must also give a
// model whose tables agree with each other.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/id_index.h"
#include "deck/keyword_reader.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kFiles[] = {"f.k", "a.k", "b.k"};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "model tables disagree: %s\n", what);
  std::abort();
}

// What every deck that reads must give, whatever its text.
void CheckModel(const quarvis::DeckModel& m) {
  Require(m.element_lines.size() == m.elements.size(), "a line for every element");
  Require(m.element_files.empty() || m.element_files.size() == m.elements.size(), "a file for every element");
  for (std::uint16_t f : m.element_files) Require(f < m.source_files.size(), "element files among the sources");
  std::int32_t largest_node = 0, largest_part = 0;
  quarvis::IdIndex nodes(m.nodes.size()), parts(m.parts.size());
  std::unordered_set<std::string> names;
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    Require(m.nodes[i].number >= 1, "node ids of 1 or more");
    Require(nodes.Insert(m.nodes[i].number, static_cast<std::int32_t>(i)) < 0, "node ids once");
    largest_node = std::max(largest_node, m.nodes[i].number);
  }
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    Require(m.parts[i].number >= 1, "part ids of 1 or more");
    Require(!m.parts[i].name.empty(), "part names");
    for (char ch : m.parts[i].name)
      Require(ch > ' ' && ch < 0x7f && std::string_view("\"#',.[\\]{}<>&").find(ch) == std::string_view::npos,
              "part names of characters a scene name may hold");
    Require(names.insert(m.parts[i].name).second, "part names once");
    Require(parts.Insert(m.parts[i].number, static_cast<std::int32_t>(i)) < 0, "part ids once");
    largest_part = std::max(largest_part, m.parts[i].number);
  }
  Require(largest_node == m.largest_node, "the largest node id");
  Require(largest_part == m.largest_part, "the largest part id");
  for (const quarvis::ElementRecord& e : m.elements) {
    Require(e.code == quarvis::kBeam || e.code == quarvis::kShell || e.code == quarvis::kWedge ||
                e.code == quarvis::kHexahedron,
            "element codes 2, 4, 6 or 8");
    Require(parts.Find(e.part) >= 0, "element parts among the parts");
    for (int i = 0; i < quarvis::NodeFieldCount(e.code); ++i)
      Require(nodes.Find(e.nodes[i]) >= 0, "element nodes among the nodes");
    Require(e.code != quarvis::kWedge || e.nodes[4] == e.nodes[5], "wedges with node 5 = node 6");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvis::fuzz::EnterScratchFolder();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  static const std::string_view kSeparator = "\n#####\n";
  std::size_t begin = 0;
  int files = 0;
  for (; files < 3; ++files) {
    const std::size_t at = files == 2 ? std::string_view::npos : all.find(kSeparator, begin);
    const std::size_t end = at == std::string_view::npos ? all.size() : at + 1;
    quarvis::fuzz::WriteBytes(kFiles[files], data + begin, end - begin);
    if (at == std::string_view::npos) break;
    begin = at + kSeparator.size();
  }
  // Includes of an earlier input must not be found by this one.
  for (int k = files + 1; k < 3; ++k) std::remove(kFiles[k]);

  quarvis::DeckModel model;
  quarvis::KeywordDeckSummary summary;
  quarvis::InputError error;
  (void)quarvis::HasBannerSection("f.k");  // the layout probe reads every deck first
  if (quarvis::ReadKeywordDeck("f.k", model, summary, error)) CheckModel(model);
  return 0;
}
