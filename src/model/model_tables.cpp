#include "model/model_tables.h"

#include <algorithm>

namespace quarvis {

void ModelTables::BuildIndexes() {
  node_by_number_.clear();
  runs_.clear();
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
  // Decks number each component in a range of its own: a few runs of
  // consecutive numbers, searched in a table that stays in cache. Runs that
  // overlap (a number carried twice) leave it to the hash index.
  runs_.clear();
  for (std::int32_t r = 0; r < records; ++r) {
    if (!runs_.empty() && runs_.back().record + runs_.back().length == r &&
        runs_.back().first + runs_.back().length == node_numbers[r]) {
      ++runs_.back().length;
      continue;
    }
    if (runs_.size() >= static_cast<std::size_t>(records / 64 + 16)) {
      runs_.clear();
      break;
    }
    runs_.push_back({node_numbers[r], r, 1});
  }
  std::sort(runs_.begin(), runs_.end(), [](const NodeRun& a, const NodeRun& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < runs_.size(); ++i)
    if (static_cast<std::int64_t>(runs_[i - 1].first) + runs_[i - 1].length > runs_[i].first) {
      runs_.clear();
      break;
    }
  if (!runs_.empty() || records == 0) return;
  sparse_.Reserve(node_numbers.size());
  for (std::int32_t r = 0; r < records; ++r) sparse_.Assign(node_numbers[r], r);  // the later record wins
}

std::int32_t ModelTables::NodeRecord(std::int32_t number) const {
  if (!node_by_number_.empty()) {
    if (number < 1 || static_cast<std::size_t>(number) >= node_by_number_.size()) return -1;
    return node_by_number_[number];
  }
  if (!runs_.empty()) {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), number,
                               [](std::int32_t n, const NodeRun& run) { return n < run.first; });
    if (it == runs_.begin()) return -1;
    --it;
    return number - it->first < it->length ? it->record + (number - it->first) : -1;
  }
  return sparse_.Find(number);
}

std::int32_t ModelTables::NodeRecord(std::int32_t number, std::size_t& hint) const {
  if (runs_.empty()) return NodeRecord(number);
  if (hint < runs_.size()) {
    const NodeRun& run = runs_[hint];
    if (number >= run.first && number - run.first < run.length) return run.record + (number - run.first);
  }
  auto it = std::upper_bound(runs_.begin(), runs_.end(), number,
                             [](std::int32_t n, const NodeRun& run) { return n < run.first; });
  if (it == runs_.begin()) return -1;
  --it;
  hint = static_cast<std::size_t>(it - runs_.begin());
  return number - it->first < it->length ? it->record + (number - it->first) : -1;
}

std::int32_t ModelTables::PartPosition(std::int32_t index) const {
  auto it = std::lower_bound(parts.begin(), parts.end(), index,
                             [](const PartSlot& p, std::int32_t i) { return p.index < i; });
  if (it == parts.end() || it->index != index) return -1;
  return static_cast<std::int32_t>(it - parts.begin());
}

}  // namespace quarvis
