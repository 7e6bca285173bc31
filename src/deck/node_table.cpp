#include "deck/node_table.h"

#include <algorithm>
#include <numeric>

#include "common/huge_pages.h"
#include "deck/split_work.h"

namespace quarvis {

NodeTable::NodeTable(const std::vector<NodeRecord>& nodes) {
  ReserveLarge(numbers_, nodes.size());
  ReserveLarge(positions_, nodes.size());
  std::int64_t largest = 0;
  for (const NodeRecord& n : nodes) largest = std::max<std::int64_t>(largest, n.number);
  // Dense when the table costs at most a few entries per node.
  const bool dense = largest <= 4 * static_cast<std::int64_t>(nodes.size()) + (1 << 20);
  if (dense) {
    // First note the last deck node of each number, then turn that into
    // slots handed out in number order.
    AssignLarge(by_number_, static_cast<std::size_t>(largest) + 1, -1);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].number >= 1) by_number_[nodes[i].number] = static_cast<std::int32_t>(i);
    for (std::size_t number = 1; number < by_number_.size(); ++number) {
      if (by_number_[number] < 0) continue;
      const NodeRecord& n = nodes[by_number_[number]];
      by_number_[number] = static_cast<std::int32_t>(numbers_.size());
      numbers_.push_back(n.number);
      positions_.push_back({n.x, n.y, n.z});
    }
    return;
  }
  // Number order, the later deck node first among equal numbers; decks
  // mostly list their nodes in number order already.
  std::vector<std::uint64_t> order;
  ReserveLarge(order, nodes.size());
  bool sorted = true;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    order.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(nodes[i].number)) << 32 | i);
    sorted = sorted && (i == 0 || order[i - 1] < order[i]);
  }
  if (!sorted) {
    // Two halves sorted side by side, then merged.
    const std::size_t pieces = SplitWork(order.size(), 1 << 18, [&](std::size_t, std::size_t begin, std::size_t end) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end));
    });
    if (pieces > 1) {
      // Merge piece by piece, in order.
      std::size_t done = order.size() / pieces;
      for (std::size_t p = 1; p < pieces; ++p) {
        const std::size_t end = order.size() * (p + 1) / pieces;
        std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(done),
                           order.begin() + static_cast<std::ptrdiff_t>(end));
        done = end;
      }
    }
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const NodeRecord& n = nodes[order[k] & 0xffffffffu];
    if (n.number < 1) continue;
    if (k + 1 < order.size() && (order[k + 1] >> 32) == (order[k] >> 32)) continue;  // a later one wins
    numbers_.push_back(n.number);
    positions_.push_back({n.x, n.y, n.z});
  }
  std::vector<std::uint64_t>().swap(order);
  const std::size_t runs = static_cast<std::size_t>(largest >> kRunBits) + 1;
  if (runs <= 4 * numbers_.size() + 4096) {
    run_start_.assign(runs + 1, 0);
    std::size_t slot = 0;
    for (std::size_t r = 0; r <= runs; ++r) {
      while (slot < numbers_.size() && static_cast<std::size_t>(numbers_[slot] >> kRunBits) < r) ++slot;
      run_start_[r] = static_cast<std::int32_t>(slot);
    }
    return;
  }
  sparse_.Reserve(numbers_.size());
  for (std::size_t slot = 0; slot < numbers_.size(); ++slot)
    sparse_.Assign(numbers_[slot], static_cast<std::int32_t>(slot));
}

std::int32_t NodeTable::RunSlot(std::int32_t number) const {
  if (number < 1) return -1;
  const std::size_t run = static_cast<std::size_t>(number >> kRunBits);
  if (run + 1 >= run_start_.size()) return -1;
  std::int32_t lo = run_start_[run], hi = run_start_[run + 1];
  if (lo == hi) return -1;
  // Consecutive numbers sit at their distance from the run's first one.
  const std::int64_t guess = static_cast<std::int64_t>(lo) + (number - numbers_[static_cast<std::size_t>(lo)]);
  if (guess < hi && guess >= lo && numbers_[static_cast<std::size_t>(guess)] == number) return static_cast<std::int32_t>(guess);
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (numbers_[static_cast<std::size_t>(mid)] < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < run_start_[run + 1] && numbers_[static_cast<std::size_t>(lo)] == number ? lo : -1;
}

}  // namespace quarvis
