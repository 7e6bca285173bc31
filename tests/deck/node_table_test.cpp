#include "deck/node_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>

namespace quarvis {
namespace {

// Each numbering the table picks its own lookup for, against a standard map
// from number to the last deck node of that number: every number in range
// and around it finds its slot or -1, slots run in number order.
TEST(NodeTable, FindsEveryNumberAsAMapDoes) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> numbers;
  };
  std::mt19937 random(3);
  std::vector<Case> cases = {{"dense", {}}, {"runs of each part", {}}, {"scattered", {}}, {"unsorted runs with repeats", {}}};
  for (std::int32_t n = 1; n <= 5000; ++n) cases[0].numbers.push_back(n);
  for (std::int32_t part = 1; part <= 30; ++part)
    for (std::int32_t n = 0; n < 700 + part * 13; ++n) cases[1].numbers.push_back(part * 100000 + 1 + n + (n > 300 ? 5 : 0));
  for (int i = 0; i < 4000; ++i) cases[2].numbers.push_back(static_cast<std::int32_t>(random() % 2000000000u) + 1);
  cases[3].numbers = cases[1].numbers;
  std::shuffle(cases[3].numbers.begin(), cases[3].numbers.end(), random);
  for (int i = 0; i < 200; ++i) cases[3].numbers.push_back(cases[3].numbers[random() % 1000]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<NodeRecord> records;
    std::map<std::int32_t, double> last;  // number -> x of the last deck node with it
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      records.push_back({c.numbers[i], static_cast<double>(i), 0, 0});
      last[c.numbers[i]] = static_cast<double>(i);
    }
    const NodeTable table(records);
    ASSERT_EQ(table.Size(), last.size());
    std::int32_t slot = 0;
    for (auto it = last.begin(); it != last.end(); ++it, ++slot) {
      const auto [number, x] = *it;
      ASSERT_EQ(table.Number(static_cast<std::size_t>(slot)), number);
      EXPECT_EQ(table.Position(static_cast<std::size_t>(slot))[0], x);
      ASSERT_EQ(table.Slot(number), slot);
      const bool before = it != last.begin() && std::prev(it)->first == number - 1;
      const bool after = std::next(it) != last.end() && std::next(it)->first == number + 1;
      ASSERT_EQ(table.Slot(number - 1), before ? slot - 1 : -1) << "number " << number - 1;
      ASSERT_EQ(table.Slot(number + 1), after ? slot + 1 : -1) << "number " << number + 1;
    }
    EXPECT_EQ(table.Slot(0), -1);
    EXPECT_EQ(table.Slot(-5), -1);
    EXPECT_EQ(table.Slot(2147483647), last.count(2147483647) ? static_cast<std::int32_t>(last.size() - 1) : -1);
  }
}

}  // namespace
}  // namespace quarvis
