#include "deck/node_table.h"

#include <algorithm>
#include <numeric>

#include "common/huge_pages.h"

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
  std::vector<std::int32_t> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return nodes[a].number < nodes[b].number; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const NodeRecord& n = nodes[order[k]];
    if (n.number < 1) continue;
    if (k + 1 < order.size() && nodes[order[k + 1]].number == n.number) continue;  // a later one wins
    numbers_.push_back(n.number);
    positions_.push_back({n.x, n.y, n.z});
  }
  sparse_.Reserve(numbers_.size());
  for (std::size_t slot = 0; slot < numbers_.size(); ++slot)
    sparse_.Assign(numbers_[slot], static_cast<std::int32_t>(slot));
}

std::int32_t NodeTable::Slot(std::int32_t number) const {
  if (!by_number_.empty()) {
    if (number < 1 || static_cast<std::size_t>(number) >= by_number_.size()) return -1;
    return by_number_[number];
  }
  return sparse_.Find(number);
}

}  // namespace quarvis
