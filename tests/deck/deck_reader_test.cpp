/*
 * Runs the banner-layout deck reader end to end. Each case writes its text to m.dyn in a temporary
 * folder, counts the deck, then reads it into a DeckModel. The test then checks the parts, nodes
 * and elements that come out, or the file, line, expectation and finding that InputError records.
 * Decks are built from helper text blocks, so a section opens only where an exact banner line and
 * its keyword stand. The cases vary order, spacing, missing pieces and line ends around that rule.
 */
#include "deck/deck_reader.h"

#include <gtest/gtest.h>

#include "support/deck_text.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

// Fixture holding the counts, model and error that one Read fills, so a test inspects them after
// the call.
class DeckReaderTest : public InTempFolder {
 protected:
  // Counting must succeed before reading, because ReadDeck takes counts_ from it; the
  // short-circuit leaves model_ empty when counting fails. error_ and model_ are cleared first so
  // that a table loop sees only the current case.
  bool Read(const std::string& text) {
    WriteFile("m.dyn", text);
    error_ = {};
    model_ = {};
    return CountDeck("m.dyn", counts_, error_) && ReadDeck("m.dyn", counts_, model_, error_);
  }
  DeckCounts counts_;
  DeckModel model_;
  InputError error_;
};

// Eight corners of a unit cube. Node 1 carries two extra trailing fields and node 8 uses exponent
// notation and a tab, so the reader must split on any whitespace and accept trailing fields.
const std::vector<std::string> kCubeNodes = {
    "       1       0.0       0.0       0.0       0       0", "       2       1.0       0.0       0.0",
    "       3       1.0       1.0       0.0", "       4       0.0       1.0       0.0",
    "       5       0.0       0.0       1.0", "       6       1.0       0.0       1.0",
    "       7       1.0       1.0       1.0", "       8  0.0E+00\t1.0E+00       1.0"};

TEST_F(DeckReaderTest, ReadsEverySectionInDeckOrder) {
  std::string deck = "$ deck written by a pre-processor\n*KEYWORD\n*CONTROL_TERMINATION\n 0.02\n" +
                     DataSection(Banner::kSolids, {"  1  2  1 2 3 4 5 6 7 8", "  2  2  1 2 3 4 5 5 6 6",
                                                   "  3  2  1 2 3 4 5 5 5 5", "  4  2  1 2 3 4 5 6 7 7"}) +
                     DataSection(Banner::kShells, {"  10  1  1 2 3 4", "  11  1  1 2 3 3"}) +
                     DataSection(Banner::kNodes, kCubeNodes) +
                     DataSection(Banner::kBeams, {"  20  5  1 7 3"}) +
                     PartSection({{"Bumper beam front", 2, true}, {"Hood.1 outer", 1}, {"Brace", 5}}) + "*END\n";
  ASSERT_TRUE(Read(deck)) << error_.Text();
  // Seven elements: four solids, two shells and one beam.
  EXPECT_EQ(counts_.nodes, 8);
  EXPECT_EQ(counts_.Elements(), 7);
  ASSERT_EQ(model_.parts.size(), 3u);
  // Part headings keep only their first word: "Bumper beam front" reads as Bumper and "Hood.1
  // outer" as Hood.1.
  EXPECT_EQ(model_.parts[0].name, "Bumper");
  EXPECT_EQ(model_.parts[0].number, 2);
  EXPECT_EQ(model_.parts[1].name, "Hood.1");
  EXPECT_EQ(model_.parts[2].name, "Brace");
  // The largest part is 5 from Brace, even though its card comes last, after parts 2 and 1.
  EXPECT_EQ(model_.largest_part, 5);
  EXPECT_EQ(model_.largest_node, 8);
  // nodes[7] is node 8, whose y of 1.0E+00 follows a tab.
  EXPECT_DOUBLE_EQ(model_.nodes[7].y, 1.0);
  // Solids first (their section comes first), then shells, then the beam.
  std::vector<std::int32_t> codes;
  for (const ElementRecord& e : model_.elements) codes.push_back(e.code);
  // Codes follow the distinct corners. Solid 1 has eight distinct corners (8). Solids 2 and 3
  // repeat nodes and become 6. Solid 4 repeats only node 7 and stays 8. Both shells are 4, the
  // triangle repeating node 3, and the beam is 2.
  EXPECT_EQ(codes, (std::vector<std::int32_t>{8, 6, 6, 8, 4, 4, 2}));
  // The beam card lists nodes 1, 7 and 3, yet only the first two are kept and the other slots stay
  // 0.
  EXPECT_EQ(model_.elements[6].nodes, (std::array<std::int32_t, 8>{1, 7, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(model_.elements[6].part, 5);
  // The triangular shell 11 keeps its repeated node, so slot 3 holds 3 again.
  EXPECT_EQ(model_.elements[5].nodes[3], 3);
}

TEST_F(DeckReaderTest, LayoutRules) {
  const std::string nodes = DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0"});
  // Each case gives a deck and the part, node and element counts expected after a successful read.
  struct Case {
    const char* what;
    std::string deck;
    std::size_t parts, nodes, elements;
  } cases[] = {
      {"text after column 80 of a banner is ignored",
       BannerLine(Banner::kNodes) + " trailing\n$\n$\n*NODE\n$\n 1 0 0 0\n$\n", 0, 1, 0},
      {"a banner with other spacing opens nothing",
       "$                              NODE INFORMATION                               $\n$\n$\n*NODE\n$\n 1 0 0 0\n$\n",
       0, 0, 0},
      {"a line shorter than 80 characters is no banner", BannerLine(Banner::kNodes).substr(0, 79) + "\n", 0, 0, 0},
      {"a node section without the NODE keyword is ignored",
       BannerLine(Banner::kNodes) + "\n$\n$\n*SET_NODE_LIST\n$\n 1 0 0 0\n$\n", 0, 0, 0},
      {"a part keyword with an option is still a part block",
       BannerLine(Banner::kParts) + "\n$\n$\n*PART_INERTIA\nWheel hub\n$\n 4 1 1\n$\n", 1, 0, 0},
      {"part blocks end at the first non-part keyword line",
       PartSection({{"A", 1}}) + "*PART\nB\n$\n 2\n", 1, 0, 0},
      {"a banner right after a block still opens its section",
       BannerLine(Banner::kNodes) + "\n$\n$\n*NODE\n$\n 1 0 0 0\n" + BannerLine(Banner::kShells) +
           "\n$\n$\n*ELEMENT_SHELL\n$\n 1 1 1 1 1 1\n$\n" + PartSection({{"P", 1}}),
       1, 1, 1},
      {"an empty data block", DataSection(Banner::kShells, {}) + nodes, 0, 2, 0},
      {"a deck without banners is empty", "*KEYWORD\n*NODE\n 1 0 0 0\n*END\n", 0, 0, 0},
  };
  // One fixture serves every case; Read clears model_ and error_, so counts do not pile up across
  // cases.
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(c.deck)) << c.what << ": " << error_.Text();
    EXPECT_EQ(model_.parts.size(), c.parts) << c.what;
    EXPECT_EQ(model_.nodes.size(), c.nodes) << c.what;
    EXPECT_EQ(model_.elements.size(), c.elements) << c.what;
  }
}

TEST_F(DeckReaderTest, OnlyPartIsNumberOneWithPartCardsFirst) {
  // The part cards come first and the only part is 1: nodes and elements
  // that follow are still read.
  ASSERT_TRUE(Read(PartSection({{"Solo", 1}}) + DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0"}) +
                   DataSection(Banner::kBeams, {" 1 1 1 2"})))
      << error_.Text();
  EXPECT_EQ(model_.nodes.size(), 2u);
  EXPECT_EQ(model_.elements.size(), 1u);
}

TEST_F(DeckReaderTest, BrokenLayoutNamesFileLineAndWhatWasFound) {
  const std::string parts = PartSection({{"P", 1}});
  struct Case {
    const char* what;
    std::string deck;
    long line;
    const char* expected;
    const char* found;
  } cases[] = {
      {"non-numeric coordinate", DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1.0 abc 0"}), 7, "a y coordinate",
       "\"abc\""},
      {"missing node field", DataSection(Banner::kNodes, {" 1 0 0"}), 6, "a z coordinate", "the end of the line"},
      {"file ends inside a block",
       BannerLine(Banner::kShells) + "\n$\n$\n*ELEMENT_SHELL\n$\n 1 1 1 2 3 4\n", 6,
       "a comment line ending the shell element block", "the end of the file"},
      {"file ends between banner and data", BannerLine(Banner::kBeams) + "\n$\n", 2,
       "the lines between the element banner", "the end of the file"},
      {"a section banner twice",
       DataSection(Banner::kNodes, {" 1 0 0 0"}) + DataSection(Banner::kNodes, {" 2 0 0 0"}), 8,
       "each section banner once", "a second one"},
      {"keyword line inside a data block", DataSection(Banner::kNodes, {" 1 0 0 0", "*ELEMENT_SHELL"}), 7,
       "a node number", "\"*ELEMENT_SHELL\""},
      {"element part number below 1", parts + DataSection(Banner::kBeams, {" 1 0 1 2"}), 14,
       "a part number of 1 or more", "\"0\""},
      {"node number below 1", DataSection(Banner::kNodes, {" -4 0 0 0"}), 6, "a node number of 1 or more", "\"-4\""},
      {"part number out of 32-bit range", BannerLine(Banner::kParts) + "\n$\n$\n*PART\nP\n$\n 99999999999\n", 7,
       "a part number", "\"99999999999\""},
      {"part heading missing", BannerLine(Banner::kParts) + "\n$\n$\n*PART\n   \n$\n 1\n", 5,
       "a part heading", "\"   \""},
  };
  // Every case must fail, and each error names m.dyn as its file.
  for (const Case& c : cases) {
    ASSERT_FALSE(Read(c.deck)) << c.what;
    EXPECT_EQ(error_.file, "m.dyn") << c.what;
    EXPECT_EQ(error_.line, c.line) << c.what << ": " << error_.Text();
    EXPECT_NE(error_.expected.find(c.expected), std::string::npos) << c.what << ": " << error_.Text();
    EXPECT_NE(error_.found.find(c.found), std::string::npos) << c.what << ": " << error_.Text();
  }
}

TEST_F(DeckReaderTest, CrlfDeckReadsLikeLfDeck) {
  std::string deck = PartSection({{"P", 1}}) + DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0"}) +
                     DataSection(Banner::kBeams, {" 1 1 1 2"});
  std::string crlf;
  // Builds the CRLF copy by writing '\r' before each '\n'.
  for (char c : deck) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ASSERT_TRUE(Read(crlf)) << error_.Text();
  // The part name reads as "P" with no trailing '\r', so the carriage return is dropped before
  // fields are taken.
  EXPECT_EQ(model_.parts[0].name, "P");
  EXPECT_EQ(model_.elements.size(), 1u);
}

}  // namespace
}  // namespace quarvis
