#include "deck/part_names.h"

#include <gtest/gtest.h>

#include <set>

#include "deck/d3plot_deck.h"

namespace quarvis {
namespace {

// Titles become one word of the characters a VRML or X3D node name allows.
TEST(PartNames, TitlesBecomeOneWordOfNameCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"Front  door ", "Front_door"},
      {"\tRoof\r\n", "Roof"},
      {"material type # 3", "material_type___3"},
      {"a\"b#c'd,e.f[g\\h]i{j}k<l>m&n", "a_b_c_d_e_f_g_h_i_j_k_l_m_n"},
      {"T\xc3\xbcr\x01(left)", "T__r_(left)"},  // UTF-8 and control bytes
      {"", "Part_7"},
      {"   ", "Part_7"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(PartNameFromTitle(title, 7), name) << title;
}

// Parts that share a name get their ids; a name made so never takes a name
// that another part holds, a default "Part_<id>" among them.
TEST(PartNames, SharedNamesBecomeUnique) {
  std::vector<PartRecord> parts = {{"Shell", 12}, {"Shell", 13}, {"Shell_12", 5},
                                   {"Door", 7},   {"Part_9", 3}, {"Part_9", 9}};
  const std::vector<std::string> lines = MakePartNamesUnique(parts);
  const std::vector<std::string> names = {"Shell_12_2", "Shell_13", "Shell_12", "Door", "Part_9_3", "Part_9_9"};
  for (std::size_t p = 0; p < parts.size(); ++p) EXPECT_EQ(parts[p].name, names[p]) << p;
  EXPECT_EQ(lines, (std::vector<std::string>{"parts 12, 13 share the name Shell: named Shell_12_2, Shell_13",
                                             "parts 3, 9 share the name Part_9: named Part_9_3, Part_9_9"}));

  std::vector<PartRecord> distinct = {{"A", 1}, {"B", 2}};
  EXPECT_TRUE(MakePartNamesUnique(distinct).empty());
  EXPECT_EQ(distinct[0].name, "A");
  EXPECT_EQ(distinct[1].name, "B");
}

// A database's part titles are named the same way, shared ones with ids.
TEST(PartNames, D3plotPartsThatShareATitle) {
  D3plotGeometry g;
  g.parts = {{1, "Shell"}, {2, "Shell"}, {3, "material type # 3"}, {4, ""}};
  DeckModel model;
  InputError error;
  ASSERT_TRUE(DeckFromD3plotGeometry("d3plot", g, model, error)) << error.Text();
  std::vector<std::string> names;
  for (const PartRecord& p : model.parts) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Shell_1", "Shell_2", "material_type___3", "Part_4"}));
  EXPECT_EQ(model.renamed_parts, std::vector<std::string>{"parts 1, 2 share the name Shell: named Shell_1, Shell_2"});
}

}  // namespace
}  // namespace quarvis
