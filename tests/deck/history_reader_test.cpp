/*
 * Checks HistoryReader, which reads a time-history text file one state at a time. Each NextState
 * call fills the time and overwrites the positions of the deck nodes that the state lists. It
 * returns kState until the file ends or an error is found. A state is a keyword line, a time line,
 * two more lines, node lines and a closing line, and its node values are displacements from the
 * deck positions.
 */
#include "deck/history_reader.h"

#include <gtest/gtest.h>

#include "support/deck_text.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

// Fixture holding the deck node table and the error that a read sets.
class HistoryReaderTest : public InTempFolder {
 protected:
  // Deck nodes 1, 2 and 5 (no 3 or 4).
  HistoryReaderTest() : nodes_({{1, 0, 0, 0}, {2, 1, 0, 0}, {5, 0, 2, 0}}) {}

  // q starts at the deck positions and carries from one state to the next, so nodes that a state
  // does not list keep their last values. kError must come exactly when error_ is set.
  std::vector<std::vector<Vec3>> ReadStates(const std::string& text, std::vector<double>& times) {
    WriteFile("h.tme", text);
    HistoryReader reader;
    EXPECT_TRUE(reader.Open("h.tme"));
    std::vector<Vec3> q = nodes_.Positions();
    std::vector<std::vector<Vec3>> states;
    double t = 0;
    HistoryReader::Status status;
    while ((status = reader.NextState(nodes_, q, t, error_)) == HistoryReader::Status::kState) {
      states.push_back(q);
      times.push_back(t);
    }
    EXPECT_EQ(status == HistoryReader::Status::kError, error_.IsSet());
    return states;
  }

  // Deck nodes in table order; positions are indexed by that order, so node 5 is entry 2.
  NodeTable nodes_;
  InputError error_;
};

TEST_F(HistoryReaderTest, StatesUpdateOnlyTheNodesTheyList) {
  std::vector<double> times;
  auto states = ReadStates(HistoryState("1.5E-03", {" 1 0.5 0 0", " 3 9 9 9", " 5 0 0 -1"}) +
                               "\n" +  // a blank line between states is harmless
                               HistoryState("3.0E-03", {" 2 0 1 0", " 77 1 1 1"}) +
                               // a node line that begins with a digit loses it: "15" is node 5
                               HistoryState("4.5E-03", {"15 1 1 1"}),
                           times);
  ASSERT_FALSE(error_.IsSet()) << error_.Text();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(times, (std::vector<double>{1.5e-3, 3.0e-3, 4.5e-3}));
  // Node 5 at (0, 2, 0) displaced by (0, 0, -1) gives (0, 2, -1); nodes 3 and 77 are not in the
  // deck and are skipped.
  EXPECT_EQ(states[0], (std::vector<Vec3>{{0.5, 0, 0}, {1, 0, 0}, {0, 2, -1}}));
  EXPECT_EQ(states[1], (std::vector<Vec3>{{0.5, 0, 0}, {1, 1, 0}, {0, 2, -1}}));
  // Node 5 in the third state is its deck position (0, 2, 0) plus (1, 1, 1), not the earlier (0,
  // 2, -1) plus it.
  EXPECT_EQ(states[2], (std::vector<Vec3>{{0.5, 0, 0}, {1, 1, 0}, {1, 3, 1}}));
}

TEST_F(HistoryReaderTest, TimeFollowsThe13CharacterLabel) {
  std::vector<double> times;
  // The first 13 characters, "   TIME VALUE" and "LABEL_13CHARS", are passed over, leaving " 2.5"
  // and "7.25 rest", and the first number is taken.
  ReadStates("*KEYWORD\n   TIME VALUE 2.5\n$\n$\n*END\n*KEYWORD\nLABEL_13CHARS7.25 rest\n$\n$\n*\n", times);
  ASSERT_FALSE(error_.IsSet()) << error_.Text();
  EXPECT_EQ(times, (std::vector<double>{2.5, 7.25}));
}

TEST_F(HistoryReaderTest, ManyStatesAndLongBlocksAreReadWhole) {
  // More than 100 states, each with more node lines than the deck has nodes.
  std::string text;
  // 150 states, each with seven node lines for a deck of three nodes.
  for (int s = 0; s < 150; ++s) text += HistoryState(std::to_string(s), {" 1 1 0 0", " 2 0 0 0", " 3 0 0 0", " 4 0 0 0", " 5 0 0 0", " 6 0 0 0", " 7 0 0 0"});
  std::vector<double> times;
  auto states = ReadStates(text, times);
  ASSERT_FALSE(error_.IsSet()) << error_.Text();
  ASSERT_EQ(states.size(), 150u);
  EXPECT_EQ(times.back(), 149.0);
  EXPECT_EQ(states.back()[0], (Vec3{1, 0, 0}));
}

TEST_F(HistoryReaderTest, BrokenBlocksAreErrorsWithTheirLine) {
  struct Case {
    std::string text;
    long line;
    const char* expected;
  } cases[] = {
      {"*KEYWORD\n", 1, "the time line"},
      {"*KEYWORD\n$ TIME VALUE: 1\n$\n", 3, "two lines after the time line"},
      {HistoryState("1", {" 1 0 0 nan"}), 5, "a z displacement"},
      {HistoryState("1", {" x 0 0 0"}), 5, "a node number"},
      {HistoryState("1", {""}), 5, "a node number"},
      {HistoryState("1", {" 1 0 0 0"}) + " 1 0 0 0\n", 7, "\"*KEYWORD\""},
  };
  for (const Case& c : cases) {
    std::vector<double> times;
    ReadStates(c.text, times);
    EXPECT_EQ(error_.line, c.line) << c.text << error_.Text();
    EXPECT_NE(error_.expected.find(c.expected), std::string::npos) << error_.Text();
    // Cleared here because ReadStates leaves error_ as the reader set it.
    error_ = {};
  }
}

}  // namespace
}  // namespace quarvis
