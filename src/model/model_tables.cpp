#include "model/model_tables.h"

#include <algorithm>
#include <numeric>

namespace quarvis {

void ModelTables::BuildIndexes() {
  node_by_number_.clear();
  sorted_numbers_.clear();
  sorted_records_.clear();
  const std::int64_t records = static_cast<std::int64_t>(node_numbers.size());
  // A direct table when node numbers are dense enough, binary search otherwise,
  // so that one huge node number costs no memory in proportion to it.
  if (NNOD <= 4 * records + (1 << 20)) {
    node_by_number_.assign(static_cast<std::size_t>(NNOD) + 1, -1);
    for (std::int32_t r = 0; r < records; ++r) {
      std::int32_t n = node_numbers[r];
      if (n >= 1 && n <= NNOD) node_by_number_[n] = r;  // the later record wins
    }
    return;
  }
  std::vector<std::int32_t> order(node_numbers.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return node_numbers[a] < node_numbers[b]; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && node_numbers[order[k + 1]] == node_numbers[order[k]]) continue;
    sorted_numbers_.push_back(node_numbers[order[k]]);
    sorted_records_.push_back(order[k]);
  }
}

std::int32_t ModelTables::NodeRecord(std::int32_t number) const {
  if (!node_by_number_.empty()) {
    if (number < 1 || static_cast<std::size_t>(number) >= node_by_number_.size()) return -1;
    return node_by_number_[number];
  }
  auto it = std::lower_bound(sorted_numbers_.begin(), sorted_numbers_.end(), number);
  if (it == sorted_numbers_.end() || *it != number) return -1;
  return sorted_records_[it - sorted_numbers_.begin()];
}

std::int32_t ModelTables::PartPosition(std::int32_t index) const {
  auto it = std::lower_bound(parts.begin(), parts.end(), index,
                             [](const PartSlot& p, std::int32_t i) { return p.index < i; });
  if (it == parts.end() || it->index != index) return -1;
  return static_cast<std::int32_t>(it - parts.begin());
}

}  // namespace quarvis
