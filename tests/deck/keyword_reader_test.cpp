/*
 * Tests the keyword-format deck reader. Each fixture case writes deck.k into a temporary folder
 * and reads it with ReadKeywordDeck into a DeckModel, a KeywordDeckSummary of files, skipped
 * keywords, warnings and missing includes, and an InputError. The checks cover card formats,
 * keyword options that add cards, part naming, nested and transformed includes, and errors located
 * by file and line. Some tests go further: ConvertDeckToModel writes the .DAT model file for step
 * 0, hand-built ModelTables feed face extraction, and HasBannerSection probes large files with one
 * to three worker threads.
 */
#include "deck/keyword_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "common/worker_threads.h"
#include "deck/convert_deck_to_model.h"
#include "model/faces.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Fixture with the model, summary and error that one Read fills; each case rewrites deck.k before
// reading.
class KeywordReaderTest : public InTempFolder {
 protected:
  // Reads the deck text written as deck.k; false with error_ on failure.
  bool Read(const std::string& text) {
    WriteFile("deck.k", text);
    return ReadKeywordDeck("deck.k", model_, summary_, error_);
  }
  DeckModel model_;
  KeywordDeckSummary summary_;
  InputError error_;
};

// Copies the eight node slots into a std::array so that one element can be compared whole against
// a brace list.
std::array<std::int32_t, 8> Nodes(const ElementRecord& e) {
  std::array<std::int32_t, 8> n{};
  for (int i = 0; i < 8; ++i) n[i] = e.nodes[i];
  return n;
}

// Eight nodes of a unit cube, in the fixed format.
const char* const kCubeNodes =
    "*NODE\n"
    "       1             0.0             0.0             0.0\n"
    "       2             1.0             0.0             0.0\n"
    "       3             1.0             1.0             0.0\n"
    "       4             0.0             1.0             0.0\n"
    "       5             0.0             0.0             1.0\n"
    "       6             1.0             0.0             1.0\n"
    "       7             1.0             1.0             1.0\n"
    "       8             0.0             1.0             1.0\n";

// The same model (a part, four nodes, a shell) in every card format the
// manual allows reads the same.
TEST_F(KeywordReaderTest, CardFormatsReadAlike) {
  // The fixed deck runs fields together by column: "-12.5000000     250.0000000-1.234567890E+02"
  // is three 16-character fields, and "      712345678" in the shell card is part 7 next to node
  // 12345678. The suffixed keywords use wider id columns, &pid and &xneg come from *PARAMETER, and
  // 2.5+2 and -1.23456789D2 are Fortran-style reals for 250.0 and -123.456789.
  const std::map<std::string, std::string> decks = {
      {"fixed",
       "*KEYWORD\n*PART\nRoof  panel\n         7\n*NODE\n"
       "12345678     -12.5000000     250.0000000-1.234567890E+02\n"
       "       2             1.0             0.0             0.0\n"
       "       3             1.0             1.0             0.0\n"
       "       4             0.0             1.0             0.0\n"
       "*ELEMENT_SHELL\n"
       "      10       712345678       2       3       4\n*END\n"},
      {"free",
       "*KEYWORD\n*PART\nRoof panel\n7\n*NODE\n12345678,-12.5,250.0,-123.456789\n2,1.0,0,0\n3, 1., 1., 0.\n"
       "4,0,1,0\n*ELEMENT_SHELL\n10,7,12345678,2,3,4\n"},
      {"long",
       "*KEYWORD LONG=Y\n*PART\nRoof panel\n                   7\n*NODE\n"
       "            12345678               -12.5               250.0         -123.456789\n"
       "                   2                 1.0                 0.0                 0.0\n"
       "                   3                 1.0                 1.0                 0.0\n"
       "                   4                 0.0                 1.0                 0.0\n"
       "*ELEMENT_SHELL\n"
       "                  10                   7            12345678                   2"
       "                   3                   4\n"},
      {"long suffix and i10",
       "*KEYWORD\n*PART+\nRoof panel\n                   7\n*NODE %\n"
       "  12345678           -12.5           250.0     -123.456789\n"
       "         2             1.0             0.0             0.0\n"
       "         3             1.0             1.0             0.0\n"
       "         4             0.0             1.0             0.0\n"
       "*ELEMENT_SHELL%\n"
       "        10         7  12345678         2         3         4\n"},
      {"parameters and Fortran reals",
       "*KEYWORD\n*PARAMETER\nR xneg    -12.5     I pid     7\n*PARAMETER_EXPRESSION\nR unused  2.0*xneg\n"
       "*PART\nRoof panel\n      &pid\n*NODE\n"
       "12345678           &xneg           2.5+2   -1.23456789D2\n"
       "       2             1.0             0.0             0.0\n"
       "$ a comment inside the block\n"
       "       3             1.0             1.0             0.0\n"
       "       4             0.0             1.0             0.0\n"
       "*element_shell\n"
       "      10    &pid12345678       2       3       4\n"},
  };
  // SCOPED_TRACE names the format in any failure of that pass.
  for (const auto& [name, text] : decks) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Read(text)) << error_.Text();
    ASSERT_EQ(model_.parts.size(), 1u);
    // The fixed deck's title has two spaces between its words, yet every form reads as Roof_panel.
    EXPECT_EQ(model_.parts[0].name, "Roof_panel");
    EXPECT_EQ(model_.parts[0].number, 7);
    ASSERT_EQ(model_.nodes.size(), 4u);
    EXPECT_EQ(model_.nodes[0].number, 12345678);
    EXPECT_DOUBLE_EQ(model_.nodes[0].x, -12.5);
    EXPECT_DOUBLE_EQ(model_.nodes[0].y, 250.0);
    EXPECT_DOUBLE_EQ(model_.nodes[0].z, -123.456789);
    ASSERT_EQ(model_.elements.size(), 1u);
    // Shell code, part 7 and all four nodes come through, and 12345678 is also the largest node
    // number.
    EXPECT_EQ(model_.elements[0].code, kShell);
    EXPECT_EQ(model_.elements[0].part, 7);
    EXPECT_EQ(Nodes(model_.elements[0]), (std::array<std::int32_t, 8>{12345678, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(model_.largest_node, 12345678);
  }
}

// Each option of the element and part keywords adds its own number of
// cards: a table of variants, each with two elements (or parts) so that a
// miscount shows.
TEST_F(KeywordReaderTest, OptionVariantsTakeTheirCards) {
  struct Case {
    const char* name;
    std::string block;
    std::vector<std::int32_t> codes;              // per element
    std::vector<std::array<std::int32_t, 8>> nodes;  // per element
  };
  // Codes follow the banner reader's rule: 4 for shells, 8 for hexahedra, 6 for wedges and
  // tetrahedra, and 2 for line elements. A tetrahedron with corners 1 to 4, whether given as four
  // nodes, as eight with the last repeated, or as ten, is stored as {4, 3, 3, 2, 1, 1, 1, 1}. A
  // six-node shell keeps its three corners with the third repeated, and a beam's third node is
  // dropped.
  const std::vector<Case> cases = {
      {"shell thickness, 4 and 8 nodes",
       "*ELEMENT_SHELL_THICKNESS\n       1       1       1       2       3       4\n"
       "             1.0             1.0             1.0             1.0\n"
       "       2       1       5       6       7       8       1       2       3       4\n"
       "             1.0             1.0             1.0             1.0\n"
       "             1.0             1.0             1.0             1.0\n",
       {4, 4}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"shell beta offset",
       "*ELEMENT_SHELL_BETA_OFFSET\n       1       1       1       2       3\n            30.0\n             0.5\n"
       "       2       1       5       6       7       7\n            30.0\n             0.5\n",
       {4, 4}, {{1, 2, 3, 3}, {5, 6, 7, 7}}},
      {"shell 6-node triangle and dof",
       "*ELEMENT_SHELL_DOF\n       1       1       1       2       3       5       6       7\n"
       "                       1       2       3\n"
       "       2       1       5       6       7       8\n                       1       2       3       4\n",
       {4, 4}, {{1, 2, 3, 3}, {5, 6, 7, 8}}},
      {"shell composite layers",
       "*ELEMENT_SHELL_COMPOSITE\n       1       1       1       2       3       4\n"
       "         1       0.5      45.0                   2       0.5     -45.0\n"
       "         1      0.25       0.0\n"
       "       2       1       5       6       7       8\n"
       "         1       1.0       0.0\n",
       {4, 4}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"solid ortho",
       "*ELEMENT_SOLID_ORTHO\n       1       1       1       2       3       4       5       6       7       8\n"
       "             1.0             0.0             0.0\n             0.0             1.0             0.0\n"
       "       2       1       1       2       3       4       5       5       6       6\n"
       "             1.0             0.0             0.0\n             0.0             1.0             0.0\n",
       {8, 6}, {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 5, 6, 6}}},
      {"solid in ten nodes format",
       "*ELEMENT_SOLID (ten nodes format)\n       1       1\n       1       2       3       4       5       6       7       8\n"
       "       2       1\n       1       2       3       4       5       6       7       8       2       3\n",
       {8, 6}, {{1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 3, 2, 1, 1, 1, 1}}},
      {"solid h20",
       "*ELEMENT_SOLID_H20\n       1       1\n       1       2       3       4       5       6       7       8       1       2\n"
       "       3       4       5       6       7       8       1       2       3       4\n"
       "       2       1\n       1       2       3       4       5       6       7       8       1       2\n"
       "       3       4       5       6       7       8       1       2       3       4\n",
       {8, 8}, {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {"tetrahedron given with 4 nodes and dof",
       "*ELEMENT_SOLID_DOF\n       1       1       1       2       3       4\n                       1\n"
       "       2       1       1       2       3       4       4       4       4       4\n                       1\n",
       {6, 6}, {{4, 3, 3, 2, 1, 1, 1, 1}, {4, 3, 3, 2, 1, 1, 1, 1}}},
      {"thick shell beta",
       "*ELEMENT_TSHELL_BETA\n       1       1       1       2       3       4       5       6       7       8\n"
       "                                                                            30.0\n"
       "       2       1       1       2       3       3       5       6       7       7\n"
       "                                                                            30.0\n",
       {8, 8}, {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 3, 5, 6, 7, 7}}},
      {"beam orientation offset section",
       "*ELEMENT_BEAM_ORIENTATION_OFFSET_SECTION\n       1       1       1       2       3\n"
       "             1.0             0.0             0.0\n"
       "             0.0             0.0             0.0             0.0             0.0             0.0\n"
       "             1.0             1.0\n"
       "       2       1       2       3\n             1.0\n             0.0\n             1.0\n",
       {2, 2}, {{1, 2}, {2, 3}}},
      {"discrete lco and seatbelt",
       "*ELEMENT_DISCRETE_LCO\n       1       1       1       2\n        10\n       2       1       3       4\n        10\n"
       "*ELEMENT_SEATBELT\n       1       1       5       6\n",
       {2, 2, 2}, {{1, 2}, {3, 4}, {5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each block follows one part and the cube's eight nodes. A variant read with the wrong number
    // of extra cards would misplace or lose the second element.
    ASSERT_TRUE(Read(std::string("*KEYWORD\n*PART\nP\n         1\n") + kCubeNodes + c.block + "*END\n"))
        << error_.Text();
    // The element count catches extra cards that were read as elements.
    ASSERT_EQ(model_.elements.size(), c.codes.size());
    for (std::size_t e = 0; e < c.codes.size(); ++e) {
      EXPECT_EQ(model_.elements[e].code, c.codes[e]) << "element " << e;
      EXPECT_EQ(Nodes(model_.elements[e]), c.nodes[e]) << "element " << e;
    }
  }

  // Parts: several in one block, each variant with its cards; *PART_MOVE
  // only names a part and is skipped.
  ASSERT_TRUE(Read(std::string("*KEYWORD\n") +
                   "*PART_INERTIA_CONTACT\nFront rail\n         1\n"
                   "       0.0       0.0       0.0       1.0         0\n       1.0       0.0       0.0       1.0       0.0       1.0\n"
                   "       0.0       0.0       0.0       0.0       0.0       0.0\n       0.2       0.2\n"
                   "Rear rail\n         2\n"
                   "       0.0       0.0       0.0       1.0         1\n       1.0       0.0       0.0       1.0       0.0       1.0\n"
                   "       0.0       0.0       0.0       0.0       0.0       0.0\n       1.0       0.0       0.0       0.0       1.0       0.0\n"
                   "       0.2       0.2\n"
                   "*PART_COMPOSITE\nLaminate\n         3         2\n         1       0.5      45.0         0         1       0.5     -45.0\n"
                   "*PART_PRINT_ATTACHMENT_NODES\n\n         4\n         1\n         5\n"
                   "*PART_MOVE\n         1       1.0       0.0       0.0\n" +
                   kCubeNodes + "*ELEMENT_BEAM\n       1       4       1       2\n"))
      << error_.Text();
  // The four parts come from three option variants; the blank title under
  // *PART_PRINT_ATTACHMENT_NODES is named Part_4 from its id.
  ASSERT_EQ(model_.parts.size(), 4u);
  const std::vector<std::pair<std::string, std::int32_t>> parts = {
      {"Front_rail", 1}, {"Rear_rail", 2}, {"Laminate", 3}, {"Part_4", 4}};
  for (std::size_t p = 0; p < parts.size(); ++p) {
    EXPECT_EQ(model_.parts[p].name, parts[p].first);
    EXPECT_EQ(model_.parts[p].number, parts[p].second);
  }
  // PART_MOVE appears once in the skipped list and raises no warning.
  ASSERT_EQ(summary_.skipped.size(), 1u);
  EXPECT_EQ(summary_.skipped[0].first, "PART_MOVE");
  EXPECT_TRUE(summary_.warnings.empty());
}

// Names that reach the scenes and the messages: parts that share a title
// (or a title and a default name) become unique, characters a scene name
// cannot hold become "_"; a skipped keyword's raw bytes are escaped.
TEST_F(KeywordReaderTest, NamesForScenesAndMessages) {
  // Parts 12 and 13 share the title Shell in one block. Part 16 is titled "Part 15", while part 15
  // has no *PART card at all, so its default name Part_15 clashes with that title.
  std::string deck = std::string("*KEYWORD\n*PART\nShell\n        12\nShell\n        13\n") +
                     "*PART\nmaterial type # 3\n        14\n*PART\nPart 15\n        16\n" + kCubeNodes +
                     "*DAMPING\xe9\x01\n*ELEMENT_BEAM\n";
  // One beam per part, with element id equal to the part number, so part 15 exists only through
  // its element.
  for (int part : {12, 13, 14, 15, 16}) deck += "      " + std::to_string(part) + "      " + std::to_string(part) + "       1       2\n";
  ASSERT_TRUE(Read(deck)) << error_.Text();
  std::vector<std::string> names;
  for (const PartRecord& p : model_.parts) names.push_back(p.name);
  // Clashing names get "_" and their part number, and part 15 comes last, after every carded part.
  // "material type # 3" shows each space and the "#" turned into "_".
  EXPECT_EQ(names, (std::vector<std::string>{"Shell_12", "Shell_13", "material_type___3", "Part_15_16", "Part_15_15"}));
  EXPECT_EQ(model_.renamed_parts, (std::vector<std::string>{"parts 12, 13 share the name Shell: named Shell_12, Shell_13",
                                                            "parts 16, 15 share the name Part_15: named Part_15_16, Part_15_15"}));
  ASSERT_EQ(summary_.skipped.size(), 1u);
  // The skipped keyword keeps its raw bytes as \xe9 and \x01 escapes.
  EXPECT_EQ(summary_.skipped[0].first, "DAMPING\\xe9\\x01");
}

// Includes expand in place: nested ones relative to the including file,
// then the include paths; names match regardless of case; *END ends only
// the file it is in; *INCLUDE_TRANSFORM offsets ids and moves nodes.
TEST_F(KeywordReaderTest, IncludesExpandInPlace) {
  fs::create_directories("sub/deeper");
  fs::create_directories("lib");
  // Parts.k includes deeper/shells.k relative to its own folder, and its *END keeps the line after
  // it from being read.
  WriteFile("sub/Parts.k", "*PART\nFloor\n         1\n*INCLUDE\ndeeper/shells.k\n*END\nthis is never read\n");
  WriteFile("sub/deeper/shells.k",
            "*ELEMENT_SHELL\n       1       1       1       2       3       4\n*END\n");
  WriteFile("lib/nodes.k", kCubeNodes);
  WriteFile("lib/tube.k",
            "*NODE\n       1             0.0             0.0             0.0\n"
            "       2             1.0             0.0             0.0\n*PART\nTube\n         1\n"
            "*ELEMENT_BEAM\n       1       1       1       2\n");
  // "sub/parts.K" finds sub/Parts.k regardless of case, and NODES.k finds lib/nodes.k through
  // *INCLUDE_PATH. The card "100 100 10" is read so that tube.k's nodes become 101 and 102 and its
  // part becomes 11. Transformation 5 scales, turns and moves those nodes.
  ASSERT_TRUE(Read("*KEYWORD\n*INCLUDE_PATH\nlib\n*INCLUDE\nsub/parts.K\nNODES.k\n"
                   "*DEFINE_TRANSFORMATION\n         5\nSCALE            2.0       2.0       2.0\n"
                   "ROTATE           0.0       0.0       1.0       0.0       0.0       0.0      90.0\n"
                   "TRANSL          10.0       0.0       0.0\n"
                   "*INCLUDE_TRANSFORM\ntube.k\n       100       100        10\n\n\n         5\n"
                   "*ELEMENT_SHELL\n       2       1       5       6       7       8\n*END\n"))
      << error_.Text();
  ASSERT_EQ(model_.parts.size(), 2u);
  EXPECT_EQ(model_.parts[1].name, "Tube");
  // Tube's part 1 plus the offset 10.
  EXPECT_EQ(model_.parts[1].number, 11);
  ASSERT_EQ(model_.nodes.size(), 10u);
  // Ten nodes: the cube's eight, then the tube's two offset by 100.
  EXPECT_EQ(model_.nodes[9].number, 102);
  // (1, 0, 0) scaled by 2, turned 90 degrees about z, moved by 10 in x.
  EXPECT_NEAR(model_.nodes[9].x, 10.0, 1e-12);
  EXPECT_NEAR(model_.nodes[9].y, 2.0, 1e-12);
  EXPECT_NEAR(model_.nodes[9].z, 0.0, 1e-12);
  ASSERT_EQ(model_.elements.size(), 3u);
  // Elements keep the order of expansion: the shell from shells.k, then the tube's beam, then the
  // shell written after the includes in deck.k.
  EXPECT_EQ(model_.elements[0].code, kShell);
  EXPECT_EQ(model_.elements[1].code, kBeam);
  EXPECT_EQ(model_.elements[1].part, 11);
  EXPECT_EQ(model_.elements[1].nodes[0], 101);
  // The last shell is written outside the transformed include, so its node 5 is not offset.
  EXPECT_EQ(model_.elements[2].nodes[0], 5);
  // Messages name the include's own file and line.
  EXPECT_EQ(fs::path(model_.source_files[model_.element_files[0]]).lexically_normal(), "sub/deeper/shells.k");
  EXPECT_EQ(model_.element_lines[0], 2u);
  // Five files are read: deck.k, Parts.k, shells.k, nodes.k and tube.k.
  EXPECT_EQ(summary_.files.size(), 5u);
}

// *INCLUDE_TRANSFORM's length factor: pre-processors write 0.0 (or leave it
// blank) for the default 1.0, which must not collapse the included mesh
// onto the transformation's translation.
TEST_F(KeywordReaderTest, IncludeTransformLengthFactor) {
  WriteFile("vehicle.k", "*NODE\n       1         -5000.0         -1000.0            -3.0\n"
                         "       2         -4990.0         -1000.0            -3.0\n"
                         "*PART\nSill\n         1\n*ELEMENT_BEAM\n       1       1       1       2\n");
  // With a factor of 0.0 or a blank line, node 1 lands at (-5000, -1000, 47); with 2.0 it lands at
  // (-10000, -2000, 44). The length factor therefore scales the node before the 50 in z is added.
  const std::pair<std::string, double> cases[] = {
      {"       0.0       0.0       0.0                   0", 1.0},  // as the CCSA Yaris deck writes it
      {"", 1.0},
      {"       0.0       0.0       2.0", 2.0},
  };
  // Each run rewrites deck.k with its own factor line and reads it from scratch.
  for (const auto& [factors, length] : cases) {
    SCOPED_TRACE(factors);
    ASSERT_TRUE(Read("*KEYWORD\n*DEFINE_TRANSFORMATION\n         1\n"
                     "TRANSL           0.0       0.0      50.0\n"
                     "*INCLUDE_TRANSFORM\nvehicle.k\n         0         0         0\n\n" +
                     factors + "\n         1\n*END\n"))
        << error_.Text();
    ASSERT_EQ(model_.nodes.size(), 2u);
    // x and y are only scaled, while z is scaled and then moved.
    EXPECT_DOUBLE_EQ(model_.nodes[0].x, -5000.0 * length);
    EXPECT_DOUBLE_EQ(model_.nodes[0].y, -1000.0 * length);
    EXPECT_DOUBLE_EQ(model_.nodes[0].z, -3.0 * length + 50.0);
    EXPECT_DOUBLE_EQ(model_.nodes[1].x, -4990.0 * length);
  }
}

// Every missing include is named, with the folders searched, before the
// read fails; the includes that exist are still read.
TEST_F(KeywordReaderTest, EveryMissingIncludeIsNamed) {
  fs::create_directories("lib");
  WriteFile("lib/nodes.k", kCubeNodes);
  const std::string deck = "*KEYWORD\n*INCLUDE_PATH\nlib\n*INCLUDE\nmesh_front.k\nnodes.k\n*PART\nP\n         1\n"
                           "*INCLUDE\n./sub/../mesh_rear.k\n*ELEMENT_SHELL\n       1       1       1       2       3       4\n";
  ASSERT_FALSE(Read(deck));
  // Both missing includes are gathered, although the first alone would fail the read.
  ASSERT_EQ(summary_.missing_includes.size(), 2u);
  // The folders searched are the current folder and then lib, both printed as normalized absolute
  // paths.
  const std::string here = fs::current_path().lexically_normal().string();
  const std::string folders = "(searched " + here + ", " + here + "/lib)";
  EXPECT_EQ(summary_.missing_includes[0].Text(),
            "deck.k, line 5: expected an include file that exists " + folders + ", found \"mesh_front.k\"");
  EXPECT_EQ(summary_.missing_includes[1].Text(),
            "deck.k, line 11: expected an include file that exists " + folders + ", found \"./sub/../mesh_rear.k\"");
  // error_ carries the last missing include.
  EXPECT_EQ(error_.Text(), summary_.missing_includes[1].Text());
  EXPECT_EQ(summary_.files.size(), 2u) << "nodes.k is read";

  // Step 0 names both in its step log and fails.
  Step0Result r = ConvertDeckToModel("deck.k", "", "deck", 3.0, 1);
  EXPECT_FALSE(r.ok);
  // Step 0's messages are the missing-include texts, in file order.
  EXPECT_EQ(r.messages, (std::vector<std::string>{summary_.missing_includes[0].Text(),
                                                  summary_.missing_includes[1].Text()}));
  // No deck.DAT is written when the read fails.
  EXPECT_FALSE(fs::exists("deck.DAT"));
}

// Tetrahedra in the repeated-node form: blocks of them show exactly their
// outer triangles, and the faces they share inside are dropped.
TEST_F(KeywordReaderTest, TetrahedralBlocksShowTheirOuterFaces) {
  // A cube split into five tetrahedra, and into six around a diagonal, with
  // the corners of each tetrahedron given in assorted orders.
  const std::vector<std::pair<std::string, std::vector<std::array<int, 4>>>> blocks = {
      {"five", {{1, 2, 4, 5}, {3, 2, 7, 4}, {6, 7, 2, 5}, {8, 5, 7, 4}, {2, 4, 5, 7}}},
      {"six", {{1, 2, 3, 7}, {7, 1, 3, 4}, {1, 4, 7, 8}, {8, 1, 5, 7}, {5, 6, 1, 7}, {2, 1, 6, 7}}},
  };
  for (const auto& [name, tets] : blocks) {
    SCOPED_TRACE(name);
    std::string deck = std::string("*KEYWORD\n*PART\nBlock\n         1\n") + kCubeNodes + "*ELEMENT_SOLID\n";
    int id = 0;
    // Each tetrahedron is written as an eight-node solid whose fourth corner fills the last five
    // node fields.
    for (const auto& t : tets) {
      char line[96];
      std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n", ++id, 1, t[0], t[1], t[2], t[3], t[3],
                    t[3], t[3], t[3]);
      deck += line;
    }
    ASSERT_TRUE(Read(deck)) << error_.Text();
    // Builds the step 1 tables by hand: node numbers and coordinates in deck order, element nodes
    // and part made 0-based, and one part at index 0.
    ModelTables m;
    m.NNOD = m.NNOD_temp = 8;
    for (const NodeRecord& n : model_.nodes) {
      m.node_numbers.push_back(n.number);
      m.nodeXYZ.push_back({n.x, n.y, n.z});
    }
    for (const ElementRecord& e : model_.elements) {
      SceneElement s;
      s.kNOD = e.code;
      s.part = e.part - 1;
      for (int i = 0; i < 8; ++i) s.nodes[i] = e.nodes[i] - 1;  // Step 1 keeps node records: 1..8 are 0..7
      m.elements.push_back(s);
    }
    m.NELE = static_cast<std::int32_t>(m.elements.size());
    m.parts.push_back({0, "part_Block", 0, 0.0, "Block"});
    m.NPAT = m.NPAT_temp = 1;
    // BuildIndexes runs after the tables are filled and before the face passes use them.
    m.BuildIndexes();
    // Faces shared by two elements are marked first, then part 0's faces are collected using those
    // marks.
    const FaceMarks marks = MarkSharedFaces(m);
    std::vector<std::int32_t> stamp(8, 0);
    const PartFaces faces = CollectPartFaces(m, marks, GroupElementsByPart(m), 0, stamp, 1);
    std::multiset<std::set<std::int32_t>> triangles;
    for (const auto& f : faces.faces) {
      // Faces with fewer than three distinct nodes come from the repeated corners and are left out
      // of the tally.
      std::set<std::int32_t> distinct(f.begin(), f.end());
      if (distinct.size() >= 3) triangles.insert(distinct);
    }
    // Two triangles on each of the cube's six sides, each once.
    EXPECT_EQ(triangles.size(), 12u);
    for (const auto& t : triangles) {
      EXPECT_EQ(triangles.count(t), 1u);
      // t holds 0-based node indices, which match model_.nodes positions because nodes 1 to 8 come
      // in order.
      const NodeRecord& a = model_.nodes[*t.begin()];
      bool on_side = false;
      // A triangle lies on a cube side when, along some axis, every corner shares the first
      // corner's coordinate. A face inside the cube, such as corners 2, 4 and 5 of the central
      // tetrahedron, fails every axis.
      for (int axis = 0; axis < 3; ++axis) {
        double v = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
        bool all = true;
        for (std::int32_t n : t) {
          const NodeRecord& p = model_.nodes[n];
          all = all && (axis == 0 ? p.x : axis == 1 ? p.y : p.z) == v;
        }
        on_side = on_side || all;
      }
      EXPECT_TRUE(on_side) << "an inner face is drawn";
    }
  }
}

// Bad input: the file and line, what was expected and what was found.
TEST_F(KeywordReaderTest, BadInputIsLocated) {
  fs::create_directories("inc");
  // loop.k includes ../deck.k, which from inc/ is deck.k itself, closing a cycle.
  WriteFile("inc/loop.k", "*INCLUDE\n../deck.k\n");
  // The length 24 is given because the bytes include NULs that would end a plain C string.
  WriteFile("inc/shot.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\n*\xff\xfe\n", 24));
  WriteFile("inc/bad.k", "*NODE\n       9             1.0             abc             0.0\n");
  WriteFile("inc/more.k", "*NODE\n      50             1.0             0.0             0.0\n$ next\n"
                          "      51             2.0             0.0             0.0\n");
  const std::string head = std::string("*KEYWORD\n*PART\nP\n         1\n") + kCubeNodes;
  struct Case {
    std::string deck;
    std::string file;
    long line;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {head + "*ELEMENT_SHELL\n       1       1       1       2       3      99\n", "deck.k", 15,
       {"node ids that a *NODE defines", "node 99"}},
      {head + "*NODE\n       3             5.0             5.0             5.0\n", "deck.k", 15,
       {"a node id not defined before", "node 3, defined already at deck.k, line 8"}},
      {head + "*ELEMENT_SHELL\n       1       1       1       2       3\n$\n       1       1       5       6       7\n",
       "deck.k", 17, {"element id not defined before", "element 1, defined already at deck.k, line 15"}},
      // Discrete elements and beams number apart: the earlier beam is named.
      {head + "*ELEMENT_DISCRETE\n       1       1       1       2\n*ELEMENT_BEAM\n       1       1       3       4\n"
              "       1       1       5       6\n",
       "deck.k", 18, {"a beam element id not defined before", "element 1, defined already at deck.k, line 17"}},
      {head + "*ELEMENT_BEAM\n       1       1       1       2\n*ELEMENT_DISCRETE\n       1       1       3       4\n"
              "       1       1       5       6\n",
       "deck.k", 18, {"a discrete element id not defined before", "element 1, defined already at deck.k, line 17"}},
      // The earlier node in an include, after a comment inside its block.
      {head + "*INCLUDE\ninc/more.k\n*NODE\n      51             5.0             5.0             5.0\n", "deck.k", 17,
       {"node 51, defined already at ", "more.k, line 4"}},
      {head + "*ELEMENT_SHELL\n       1       1       1       2\n", "deck.k", 15, {"node 3 of the shell", "a blank field"}},
      {head + "*ELEMENT_SOLID\n       1       1       1       2       3       4       5       6       7     1.5\n",
       "deck.k", 15, {"a node id", "1.5"}},
      {head + "*INCLUDE\nmissing.k\n", "deck.k", 15, {"an include file that exists", "missing.k"}},
      {head + "*INCLUDE\ninc/shot.png\n", "inc/shot.png", 0,
       {"expected an include file of keyword text, found a file that is not a text file, starting "
        "\"\\x89PNG\\x0d\\x0a\\x1a\\x0a\\x00\\x00\\x00\\x0dIHDR...\""}},
      {head + "*INCLUDE\ninc/loop.k\n", "inc/loop.k", 2, {"include cycle", "deck.k -> loop.k -> deck.k"}},
      {head + "*INCLUDE\ninc/bad.k\n", "inc/bad.k", 2, {"a y coordinate", "abc"}},
      {"*KEYWORD\n*PART\nP\n", "deck.k", 3, {"the part's card with its id", "the end of the file"}},
      {head + "*ELEMENT_SHELL\n       1    &pid       1       2       3\n", "deck.k", 15,
       {"parameter &PID is not defined"}},
      {"*PARAMETER_EXPRESSION\nR t       2.0*3.0\n" + head + "*NODE\n      20              &t             0.0             0.0\n",
       "deck.k", 17, {"defined only by *PARAMETER_EXPRESSION"}},
      {head + "*NODE\n2147483648, 0.0, 0.0, 0.0\n", "deck.k", 15, {"a node id from 1 to 2147483647", "2147483648"}},
      {head + "*ELEMENT_SHELL_WIGGLE\n       1       1       1       2       3       4\n", "deck.k", 14,
       {"the option WIGGLE of *ELEMENT_SHELL_WIGGLE"}},
      {"*DEFINE_TRANSFORMATION\n         1\nMIRROR           0.0\n", "deck.k", 3,
       {"a transformation TRANSL, SCALE or ROTATE", "MIRROR"}},
      {"*INCLUDE_TRANSFORM\ninc/bad.k\n\n\n\n         4\n", "deck.k", 6, {"TRANID 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    ASSERT_FALSE(Read(c.deck));
    // Paths are compared after lexical normalization, since the recorded file may be spelled with
    // a different relative path to the same file.
    EXPECT_EQ(fs::path(error_.file).lexically_normal(), fs::path(c.file).lexically_normal()) << error_.Text();
    EXPECT_EQ(error_.line, c.line) << error_.Text();
    for (const std::string& s : c.says) EXPECT_NE(error_.Text().find(s), std::string::npos) << error_.Text();
  }
}

// Step 0 on keyword decks: the reader is chosen by content; a part without
// *PART is named and warned about; a deck without elements leaves no model
// file and says so; an earlier model file stays.
TEST_F(KeywordReaderTest, Step0OnKeywordDecks) {
  // Elements name part 42, which has no *PART card, and *MAT_ELASTIC is a keyword the reader
  // skips.
  WriteFile("deck.k", std::string("*KEYWORD\n") + kCubeNodes +
                          "*MAT_ELASTIC\n         1    7.8E-9  210000.0       0.3\n"
                          "*ELEMENT_SHELL\n       1      42       1       2       3       4\n*END\n");
  Step0Result r = ConvertDeckToModel("deck.k", "", "deck", 3.0, 1);
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  // No layout is passed, so the layout is chosen from the deck's content.
  EXPECT_EQ(r.deck_layout, "keyword");
  EXPECT_EQ(r.parts, 1);
  EXPECT_EQ(r.elements, 1);
  ASSERT_EQ(r.skipped_keywords.size(), 1u);
  // The skipped list pairs a keyword with its block count.
  EXPECT_EQ(r.skipped_keywords[0], (std::pair<std::string, std::int64_t>{"MAT_ELASTIC", 1}));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("part 42 has no *PART card; named Part_42"), std::string::npos);
  const std::string model = ReadFile("deck.DAT");
  // The model file lists the default-named part with number 42.
  EXPECT_NE(model.find(" Part_42        42   0"), std::string::npos) << model;
  // imsi.dbg carries the same skipped-keyword tally.
  EXPECT_NE(ReadFile("imsi.dbg").find("skipped keywords (blocks): *MAT_ELASTIC 1"), std::string::npos);

  // Under every layout, a deck with nodes but no elements fails with "found no elements" and
  // leaves the earlier empty.DAT as it was.
  for (DeckLayout layout : {DeckLayout::kAuto, DeckLayout::kBanner, DeckLayout::kKeyword}) {
    WriteFile("empty.k", std::string("*KEYWORD\n") + kCubeNodes + "*END\n");
    WriteFile("empty.DAT", "an earlier model file\n");
    Step0Result none = ConvertDeckToModel("empty.k", "", "empty", 3.0, 1, {}, layout);
    EXPECT_FALSE(none.ok);
    ASSERT_FALSE(none.messages.empty());
    EXPECT_NE(none.messages.back().find("found no elements"), std::string::npos) << none.messages.back();
    EXPECT_EQ(ReadFile("empty.DAT"), "an earlier model file\n");
  }
}

// The real decks of several pre-processors: counts as their cards give them.
TEST(RealKeywordDecks, CountsMatchTheirCards) {
  const std::string root = std::string(QUARVIS_SOURCE_DIR) + "/tests/data/realdata/";
  struct Case {
    const char* path;
    std::size_t nodes, parts;
    std::size_t solids, shells, triangles, lines;
    bool mesh_only;  // no *PART cards: every part is named from its id, with a warning
  };
  const Case cases[] = {
      {"ansys__pydyna/tests/testfiles/run/case-keywords/projectile.k", 7668, 2, 5664, 0, 0, 0, false},
      {"ansys__pydyna/src/ansys/dyna/core/pre/examples/implicit/camry_rc/501_RIG_BAR_roof_crush_platen5.key", 22080,
       1, 0, 21755, 0, 0, false},
      {"ansys__pydyna/src/ansys/dyna/core/pre/examples/implicit/camry_rc/weld7.k", 4005, 1, 0, 0, 0, 2235, true},
      {"ansys__pydyna/src/ansys/dyna/core/pre/examples/explicit/belted_dummy/belted_dummy.k", 2043, 130, 0, 1950,
       332, 108, false},
      {"ansys__pydyna/src/ansys/dyna/core/pre/examples/airbag/airbag_deploy/airbag_deploy.k", 3867, 3, 0, 3792, 0, 0, false},
      {"ansys__pydyna/tests/testfiles/run/case-keywords/8.11.matv.engine.model.k", 16041, 1, 13484, 0, 0, 0, false},
      {"ansys__example-data/ls-dyna/Bar_Impact/bar_impact_mesh.k", 1411, 2, 768, 256, 0, 0, true},
      {"ansys__example-data/ls-dyna/Taylor_Bar/taylor_bar_mesh.k", 1122, 1, 768, 0, 0, 0, true},
      {"ansys__example-data/ls-dyna/Buckling_Beer_Can/mesh.k", 3437, 2, 0, 3320, 0, 0, true},
      {"ansys__example-data/ls-dyna/John_Reid_Pendulum/nodes.k", 784, 3, 0, 768, 0, 8, true},
      {"akaszynski__lsdyna-mesh-reader/src/lsdyna_mesh_reader/examples/bracket.k", 1972, 1, 0, 1865, 54, 0, false},
      {"akaszynski__lsdyna-mesh-reader/src/lsdyna_mesh_reader/examples/birdball.k", 1281, 3, 816, 100, 0, 0, false},
      {"akaszynski__lsdyna-mesh-reader/src/lsdyna_mesh_reader/examples/EXP_SC_JOINT_SCREW.key", 4576, 10, 336,
       4000, 28, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DeckModel model;
    KeywordDeckSummary summary;
    InputError error;
    // Each deck must read without error before its counts are checked.
    ASSERT_TRUE(ReadKeywordDeck(root + c.path, model, summary, error)) << error.Text();
    EXPECT_EQ(model.nodes.size(), c.nodes);
    EXPECT_EQ(model.parts.size(), c.parts);
    // Decks without part cards give one warning per part; the others give none.
    EXPECT_EQ(summary.warnings.size(), c.mesh_only ? c.parts : 0u);
    std::size_t solids = 0, shells = 0, triangles = 0, lines = 0;
    for (const ElementRecord& e : model.elements) {
      // Wedges count as solids here, and triangles are shells whose third and fourth nodes match,
      // so triangles also count among the shells.
      solids += e.code == kHexahedron || e.code == kWedge;
      shells += e.code == kShell;
      triangles += e.code == kShell && e.nodes[2] == e.nodes[3];
      lines += e.code == kBeam;
    }
    EXPECT_EQ(solids, c.solids);
    EXPECT_EQ(shells, c.shells);
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(lines, c.lines);
    // Every part under a name of its own.
    std::set<std::string> names;
    for (const PartRecord& p : model.parts) names.insert(p.name);
    // Every part ends up under a name of its own after renaming.
    EXPECT_EQ(names.size(), model.parts.size());
    if (std::string(c.path).ends_with("belted_dummy.k")) {
      // 15 parts titled "material type # (rigid)", 5 "material type # 1  (elastic)".
      ASSERT_EQ(model.renamed_parts.size(), 2u);
      // Each renamed part gets its part number appended, so the first rigid part ends in _1 and
      // parts[15], the first of the elastic title, ends in _16.
      EXPECT_EQ(model.parts[0].name, "material_type___(rigid)_1");
      EXPECT_EQ(model.parts[15].name, "material_type___1_(elastic)_16");
    } else {
      EXPECT_TRUE(model.renamed_parts.empty());
    }
  }
}

// The layout probe reads large decks in blocks, one stretch per thread: a
// banner is found wherever it stands (across a block's or a stretch's end,
// at the end without a line end, after CRLF lines), and a "$" line that only
// looks like one, or starts mid-line, is not a banner.
TEST_F(KeywordReaderTest, BannerProbeAcrossBlocks) {
  // Exactly 80 characters between and including the two "$" marks.
  const std::string banner = "$                                SHELL ELEMENTS                                $";
  const std::string filler_line = "       1       1       1       2       3       4\n";  // 49 bytes
  // filler returns exactly `bytes` bytes: whole 49-byte lines while they fit, then spaces, so
  // filler(100) is two lines and two spaces.
  auto filler = [&](std::size_t bytes) {
    std::string text;
    while (text.size() + filler_line.size() <= bytes) text += filler_line;
    return text + std::string(bytes - text.size(), ' ');
  };
  struct Case {
    const char* what;
    std::string text;
    bool banner;
  };
  const std::size_t mib = std::size_t{1} << 20;
  // In the case crossing the first block's end, the banner starts 29 bytes before the 1 MiB mark
  // and straddles it; in the middle case it starts 40 bytes before 5 MiB. The "inside a line" case
  // drops the newline before the banner, so the banner starts mid-line.
  const Case cases[] = {
      {"at the start", banner + "\n" + filler(9 * mib), true},
      {"across the first block's end", filler(mib - 30) + "\n" + banner + "\n" + filler(mib), true},
      {"across the middle of the file", filler(5 * mib - 41) + "\n" + banner + "\n" + filler(5 * mib), true},
      {"last, without a line end", filler(9 * mib) + "\n" + banner, true},
      {"after CRLF lines", "*KEYWORD\r\n" + filler(3 * mib) + "\r\n" + banner + "\r\n", true},
      {"inside a line", filler(5 * mib - 41) + banner + "\n" + filler(mib), false},
      {"cut short", filler(2 * mib) + "\n" + banner.substr(0, 79) + "\n", false},
      {"none", filler(9 * mib), false},
  };
  // Every case runs with one, two and three worker threads, which split the file into different
  // stretches.
  for (unsigned threads : {1u, 2u, 3u}) {
    SetWorkerThreads(threads);
    for (const Case& c : cases) {
      WriteFile("probe.k", c.text);
      EXPECT_EQ(HasBannerSection("probe.k"), c.banner) << c.what << ", " << threads << " threads";
    }
  }
  // Resets the thread count so that later tests do not keep 3.
  SetWorkerThreads(0);
}

}  // namespace
}  // namespace quarvis
