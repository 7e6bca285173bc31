#include "model/model_tables.h"

#include <algorithm>

namespace quarvis {

void ModelTables::BuildIndexes() {
  node_by_number_.clear();
  sparse_ = IdIndex();
  const std::int64_t records = static_cast<std::int64_t>(node_numbers.size());
  // A direct table when node numbers are dense enough, a hash index otherwise,
  // so that one huge node number costs no memory in proportion to it.
  if (NNOD <= 4 * records + (1 << 20)) {
    node_by_number_.assign(static_cast<std::size_t>(NNOD) + 1, -1);
    for (std::int32_t r = 0; r < records; ++r) {
      std::int32_t n = node_numbers[r];
      if (n >= 1 && n <= NNOD) node_by_number_[n] = r;  // the later record wins
    }
    return;
  }
  sparse_.Reserve(node_numbers.size());
  for (std::int32_t r = 0; r < records; ++r) sparse_.Assign(node_numbers[r], r);  // the later record wins
}

std::int32_t ModelTables::NodeRecord(std::int32_t number) const {
  if (!node_by_number_.empty()) {
    if (number < 1 || static_cast<std::size_t>(number) >= node_by_number_.size()) return -1;
    return node_by_number_[number];
  }
  return sparse_.Find(number);
}

std::int32_t ModelTables::PartPosition(std::int32_t index) const {
  auto it = std::lower_bound(parts.begin(), parts.end(), index,
                             [](const PartSlot& p, std::int32_t i) { return p.index < i; });
  if (it == parts.end() || it->index != index) return -1;
  return static_cast<std::int32_t>(it - parts.begin());
}

}  // namespace quarvis
