#include "model/model_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace quarvis {
namespace {

// Node lookup against a map, for each way of numbering that picks another
// table: dense numbers, a few runs of consecutive numbers (in any order),
// runs that overlap (a number carried twice: the later record wins), and
// scattered numbers.
TEST(ModelTables, NodeRecordAgreesWithAMapForEveryNumbering) {
  std::mt19937 random(7);
  struct Case {
    const char* what;
    std::vector<std::int32_t> numbers;
  };
  std::vector<Case> cases;
  {
    Case dense{"dense, one duplicate", {}};
    for (std::int32_t n = 1; n <= 500; ++n) dense.numbers.push_back(n);
    dense.numbers.push_back(17);
    cases.push_back(dense);
  }
  {
    Case runs{"runs in ranges of their own, last range first", {}};
    for (std::int32_t n = 0; n < 3000; ++n) runs.numbers.push_back(90000001 + n);
    for (std::int32_t part = 0; part < 20; ++part)
      for (std::int32_t n = 0; n < 300; ++n) runs.numbers.push_back(100000 * (part + 1) + n);
    cases.push_back(runs);
    Case overlap = runs;
    overlap.what = "runs, one number carried twice";
    overlap.numbers.push_back(200005);
    cases.push_back(overlap);
  }
  {
    Case scattered{"scattered", {}};
    for (int i = 0; i < 4000; ++i) scattered.numbers.push_back(1 + static_cast<std::int32_t>(random() % 2000000000u));
    cases.push_back(scattered);
  }
  for (const Case& c : cases) {
    ModelTables m;
    m.node_numbers = c.numbers;
    m.nodeXYZ.resize(c.numbers.size());
    m.NNOD = m.NNOD_temp = 0;
    std::map<std::int32_t, std::int32_t> reference;
    for (std::size_t r = 0; r < c.numbers.size(); ++r) {
      m.NNOD = std::max(m.NNOD, c.numbers[r]);
      reference[c.numbers[r]] = static_cast<std::int32_t>(r);
    }
    m.NNOD_temp = static_cast<std::int32_t>(c.numbers.size());
    m.BuildIndexes();
    for (const auto& [number, record] : reference) {
      ASSERT_EQ(m.NodeRecord(number), record) << c.what << ": node " << number;
      for (std::int32_t neighbour : {number - 1, number + 1}) {
        if (reference.count(neighbour) == 0) {
          ASSERT_EQ(m.NodeRecord(neighbour), -1) << c.what << ": node " << neighbour;
        }
      }
    }
    EXPECT_EQ(m.NodeRecord(0), -1) << c.what;
    EXPECT_EQ(m.NodeRecord(-5), -1) << c.what;
    EXPECT_EQ(m.NodeRecord(2147483647), -1) << c.what;
    // With a hint carried from one lookup to the next: in ascending order
    // (mostly within one run), then jumping between runs and misses.
    std::vector<std::int32_t> asked = {0, -5, 2147483647};
    for (const auto& entry : reference) asked.insert(asked.end(), {entry.first - 1, entry.first, entry.first + 1});
    for (bool shuffled : {false, true}) {
      if (shuffled) std::shuffle(asked.begin(), asked.end(), random);
      std::size_t hint = 0;
      for (std::int32_t number : asked) {
        const auto it = reference.find(number);
        ASSERT_EQ(m.NodeRecord(number, hint), it == reference.end() ? -1 : it->second)
            << c.what << ": node " << number << (shuffled ? ", shuffled" : "");
      }
    }
  }
}

}  // namespace
}  // namespace quarvis
