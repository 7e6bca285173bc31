#pragma once
// Deck nodes by node number.
//
// Every distinct node number gets a slot; slots run in increasing node
// number, so walking them writes nodes in number order. When two deck nodes
// carry one number the later one holds the slot. Numbers are looked up in a
// table indexed by number when the numbering is dense enough; sparse
// numbering (each part in a range of its own) through a table of the first
// slot of every run of 256 numbers, then within the run (directly where its
// numbers are consecutive); numbers too scattered even for that through a
// hash index. A deck with a few huge node numbers costs no memory in
// proportion to those numbers.

#include <array>
#include <cstdint>
#include <vector>

#include "common/id_index.h"
#include "common/vec3.h"
#include "deck/deck_model.h"

namespace quarvis {


class NodeTable {
 public:
  explicit NodeTable(const std::vector<NodeRecord>& nodes);

  // Slot of a node number, -1 when no deck node carries it.
  std::int32_t Slot(std::int32_t number) const {
    if (!by_number_.empty()) {
      if (number < 1 || static_cast<std::size_t>(number) >= by_number_.size()) return -1;
      return by_number_[static_cast<std::size_t>(number)];
    }
    if (!run_start_.empty()) return RunSlot(number);
    return sparse_.Find(number);
  }
  std::size_t Size() const { return numbers_.size(); }
  std::int32_t Number(std::size_t slot) const { return numbers_[slot]; }
  const Vec3& Position(std::size_t slot) const { return positions_[slot]; }
  const std::vector<Vec3>& Positions() const { return positions_; }

 private:
  std::vector<std::int32_t> numbers_;    // per slot, increasing
  std::vector<Vec3> positions_;          // per slot
  static constexpr int kRunBits = 8;
  std::int32_t RunSlot(std::int32_t number) const;

  std::vector<std::int32_t> by_number_;  // dense lookup, empty when sparse
  std::vector<std::int32_t> run_start_;  // sparse: first slot of each run of numbers, and the end
  IdIndex sparse_;                       // scattered numbers
};

}  // namespace quarvis
