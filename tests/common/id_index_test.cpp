// The id index against a standard map: ids in runs of every length, sparse
// ranges, multiples of 16 and random ids, from a table of one id up, with
// lookups of ids present and absent.

#include "common/id_index.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace quarvis {
namespace {

std::vector<std::int32_t> Ids(int pattern, int count, std::mt19937& random) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < count; ++i) {
    switch (pattern) {
      case 0: ids.push_back(i + 1); break;                                   // dense
      case 1: ids.push_back((i % 7 + 1) * 10'000'000 + i / 7 + 1); break;    // one range a part
      case 2: ids.push_back(16 * (i + 1)); break;                            // one id in each run
      case 3: ids.push_back(static_cast<std::int32_t>(random() % 2147483647u) + 1); break;
      default: ids.push_back(2147483647 - i); break;                         // the top of the range
    }
  }
  return ids;
}

TEST(IdIndex, FindsWhatAStandardMapFinds) {
  std::mt19937 random(7);
  for (int pattern = 0; pattern < 5; ++pattern) {
    for (int count : {1, 2, 15, 17, 100, 5000, 200000}) {
      SCOPED_TRACE("pattern " + std::to_string(pattern) + ", " + std::to_string(count) + " ids");
      const std::vector<std::int32_t> ids = Ids(pattern, count, random);
      IdIndex grown, sized(ids.size());
      std::unordered_map<std::int32_t, std::int32_t> first, last;  // Insert keeps the first, Assign the last
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int32_t position = static_cast<std::int32_t>(i);
        auto [it, added] = first.emplace(ids[i], position);
        ASSERT_EQ(grown.Insert(ids[i], position), added ? -1 : it->second);
        sized.Assign(ids[i], position);
        last[ids[i]] = position;
      }
      ASSERT_EQ(grown.Size(), first.size());
      ASSERT_EQ(sized.Size(), last.size());
      for (std::int32_t id : ids) {
        ASSERT_EQ(grown.Find(id), first.at(id));
        ASSERT_EQ(sized.Find(id), last.at(id));
      }
      for (std::int32_t id : {0, -5, 3, 10'000'000, 2147483646})
        EXPECT_EQ(grown.Find(id), first.count(id) ? first.at(id) : -1) << id;
    }
  }
}

}  // namespace
}  // namespace quarvis
