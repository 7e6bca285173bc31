/*
 * Checks the element deletion rule on a unit cube. DeformationRatio compares the deformed and deck
 * geometry of one element according to its kind. ApplyDeletionTest records in DeletionState the
 * first step at which an element's ratio passes a threshold. GroupDeletions turns those steps into
 * new part numbers, one per original part and step. The cube corners are fed through an identity
 * slot table, so element corners and cube corners coincide.
 */
#include "deck/element_deletion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarvis {
namespace {

// Unit cube corners in the usual brick order; slots are 0..7.
const std::vector<Vec3> kCube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Identity slot table: slot i of an element reads position i.
const std::int32_t kSlots[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Takes the positions by value, so kCube itself never changes and cases can stack moves.
std::vector<Vec3> Moved(std::vector<Vec3> p, std::size_t slot, Vec3 to) {
  p[slot] = to;
  return p;
}

TEST(DeformationRatio, PerElementKind) {
  const double inf = std::numeric_limits<double>::infinity();
  // Case names number the corners from 1. Shell and hexahedron ratios compare squared diagonal
  // lengths and take the largest. Moving corner 3 (slot 2) to (1.8, 1.8, 0) grows squared diagonal
  // 1-3 from 2 to 6.48, giving 3.24. For the hexahedron, slot 5 at (3, -1, 1) against slot 3 at
  // (0, 1, 0) gives 9 + 4 + 1 = 14 over the rest value 3.
  struct Case {
    const char* what;
    std::int32_t code;
    std::vector<Vec3> deck, deformed;
    double ratio;
  } cases[] = {
      {"beam stretched 1.8 times: ratio of lengths", kBeam, kCube, Moved(kCube, 1, {1.8, 0, 0}), 1.8},
      {"beam shortened", kBeam, kCube, Moved(kCube, 1, {0.5, 0, 0}), 0.5},
      {"zero-length beam is never deleted", kBeam, Moved(kCube, 1, {0, 0, 0}), Moved(kCube, 1, {5, 0, 0}), 0.0},
      {"shell diagonal 1-3 stretched 1.8 times: ratio of squares", kShell, kCube, Moved(kCube, 2, {1.8, 1.8, 0}),
       3.24},
      {"shell takes the larger diagonal", kShell, kCube, Moved(kCube, 3, {-1, 2, 0}), 4.0},
      {"shell with a zero diagonal that grows", kShell, Moved(kCube, 2, {0, 0, 0}), Moved(kCube, 2, {0.1, 0, 0}),
       inf},
      {"shell with a zero diagonal that stays zero counts the other", kShell, Moved(kCube, 2, {0, 0, 0}),
       Moved(Moved(kCube, 2, {0, 0, 0}), 3, {0, 2, 0}), 2.5},
      {"undeformed hexahedron", kHexahedron, kCube, kCube, 1.0},
      {"hexahedron diagonal 3-5", kHexahedron, kCube, Moved(kCube, 4, {-1, -1, 1}), 3.0},
      {"hexahedron diagonal 4-6 (last one)", kHexahedron, kCube, Moved(kCube, 5, {3, -1, 1}), 14.0 / 3.0},
      {"wedge is never deleted", kWedge, kCube, Moved(kCube, 6, {9, 9, 9}), 0.0},
  };
  // When a shell's zero rest diagonal stays zero, the other diagonal decides: (1,0,0) to (0,2,0)
  // squares to 5 against a rest value of 2, giving 2.5.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DeformationRatio(c.code, kSlots, c.deck, c.deformed), c.ratio) << c.what;
}

TEST(DeletionTest, DeletedElementsStayDeletedAtTheirFirstStep) {
  std::vector<ElementRecord> elements(2);
  elements[0].code = kShell;
  elements[1].code = kBeam;
  // Eight slots per element: the shell uses slots 0 to 3, the beam slots 0 and 1, and unused slots
  // hold 0.
  std::vector<std::int32_t> slots = {0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  DeletionState state;
  // -1 marks an element that has not been deleted yet.
  state.step.assign(2, -1);
  // Step 0: the shell reaches 3.24 > 3, the beam 1.8 < 3.
  ApplyDeletionTest(elements, slots, kCube, Moved(Moved(kCube, 2, {1.8, 1.8, 0}), 1, {1.8, 0, 0}), 3.0, 0, state);
  // At step 0 the shell's diagonal 1-3 ratio of 3.24 passes 3.0, while its other diagonal only
  // reaches 2.12 and the beam stays at 1.8.
  EXPECT_EQ(state.step, (std::vector<std::int32_t>{0, -1}));
  // Step 1: back to rest; the shell stays deleted at step 0.
  ApplyDeletionTest(elements, slots, kCube, kCube, 3.0, 1, state);
  EXPECT_EQ(state.step, (std::vector<std::int32_t>{0, -1}));
  // Index 0: any element with a positive ratio goes.
  ApplyDeletionTest(elements, slots, kCube, kCube, 0.0, 2, state);
  // At rest every ratio is 1, which exceeds 0, so the beam is marked at step 2 while the shell
  // keeps step 0.
  EXPECT_EQ(state.step, (std::vector<std::int32_t>{0, 2}));
}

// Parts A (number 3) and B (number 10, the largest); A loses elements at steps
// 1 and 4, B at step 1.
TEST(GroupDeletions, NumbersGroupsByPartThenStep) {
  DeckModel deck;
  deck.parts = {{"A", 3}, {"B", 10}};
  // Group numbers start above the largest part, giving 11, 12 and 13 here.
  deck.largest_part = 10;
  deck.elements.resize(6);
  const std::int32_t parts[6] = {3, 10, 3, 3, 10, 3};
  for (int e = 0; e < 6; ++e) deck.elements[e].part = parts[e];
  DeletionState state;
  // Elements 0, 2 and 5 of part A go at steps 4, 1 and 1, element 1 of part B goes at step 1, and
  // elements 3 and 4 stay.
  state.step = {4, 1, 1, -1, -1, 1};
  std::vector<double> times = {0.1, 0.2, 0.3, 0.4, 0.5};
  DeletionGroups groups;
  InputError error;
  ASSERT_TRUE(GroupDeletions(deck, state, times, groups, error));
  ASSERT_EQ(groups.groups.size(), 3u);
  EXPECT_EQ(groups.groups[0].Name(deck), "A_ts1");
  EXPECT_EQ(groups.groups[0].number, 11);
  // The group for step 1 carries 0.1 and the group for step 4 carries 0.4, the time entries one
  // before those steps.
  EXPECT_DOUBLE_EQ(groups.groups[0].time, 0.1);
  EXPECT_EQ(groups.groups[1].Name(deck), "A_ts4");
  EXPECT_EQ(groups.groups[1].number, 12);
  EXPECT_DOUBLE_EQ(groups.groups[1].time, 0.4);
  EXPECT_EQ(groups.groups[2].Name(deck), "B_ts1");
  EXPECT_EQ(groups.groups[2].number, 13);
  EXPECT_EQ(groups.deleted_elements, 4);
  EXPECT_EQ(groups.parts_with_groups, 2);
  std::vector<std::int32_t> after;
  for (const ElementRecord& e : deck.elements) after.push_back(e.part);
  // Deleted elements move to their group's number: A at step 1 to 11, A at step 4 to 12, B at step
  // 1 to 13. Elements never deleted keep 3 and 10.
  EXPECT_EQ(after, (std::vector<std::int32_t>{12, 13, 11, 3, 10, 11}));
}

TEST(GroupDeletions, StepZeroAndUnusualTimeTables) {
  DeckModel deck;
  deck.parts = {{"P", 1}, {"Q", 1}};  // two deck parts share number 1
  deck.largest_part = 1;
  deck.elements.resize(2);
  deck.elements[0].part = 1;
  deck.elements[1].part = 1;
  DeletionState state;
  state.step = {0, 1};
  // Times that fall back: the element deleted at step 1 (time 5) belongs to
  // step 1 (0 < 5 <= 5) and to step 3 (0 < 5 <= 5).
  std::vector<double> times = {0.0, 5.0, 0.0, 5.0};
  DeletionGroups groups;
  InputError error;
  ASSERT_TRUE(GroupDeletions(deck, state, times, groups, error));
  std::vector<std::string> names;
  for (const DeletionGroup& g : groups.groups) names.push_back(g.Name(deck));
  // Both parts get the counts; only the first receives elements.
  EXPECT_EQ(names, (std::vector<std::string>{"P_ts0", "P_ts1", "P_ts3", "Q_ts0", "Q_ts1", "Q_ts3"}));
  EXPECT_DOUBLE_EQ(groups.groups[0].time, 0.0);
  // New numbers start at 2 because largest_part is 1, so P_ts0 is 2 and P_ts1 is 3.
  EXPECT_EQ(deck.elements[0].part, 2);
  EXPECT_EQ(deck.elements[1].part, 3);
  EXPECT_EQ(groups.parts_with_groups, 2);
}

TEST(GroupDeletions, GroupNumbersThatWouldOverflowAreRefused) {
  DeckModel deck;
  // A part at the top of the 32-bit range leaves no room for largest_part + 1.
  deck.parts = {{"P", std::numeric_limits<std::int32_t>::max()}};
  deck.largest_part = deck.parts[0].number;
  deck.elements.resize(1);
  deck.elements[0].part = deck.largest_part;
  DeletionState state;
  state.step = {0};
  DeletionGroups groups;
  InputError error;
  // Step 0 would need a group numbered one past INT32_MAX, so the call returns false and sets the
  // error.
  EXPECT_FALSE(GroupDeletions(deck, state, {1.0}, groups, error));
  EXPECT_TRUE(error.IsSet());
}

}  // namespace
}  // namespace quarvis
