#pragma once
// Ids (node, element or part numbers, 1 … 2,147,483,647) to positions in a
// table, in constant time whatever the numbering: real decks number each
// component in its own range (10,000,001 …), so a table indexed by id would
// cost memory in proportion to the largest id, and a sorted search a factor
// of log n on every lookup.
//
// Open addressing, sized once to at least twice the number of ids; 8 bytes
// a slot.

#include <cstdint>
#include <vector>

#include "common/huge_pages.h"

namespace quarvis {

class IdIndex {
 public:
  IdIndex() = default;
  explicit IdIndex(std::size_t expected) { Reserve(expected); }

  // Room for n ids without growing.
  void Reserve(std::size_t n) {
    std::size_t size = 16;
    while (size < 2 * n + 1) size <<= 1;
    if (size <= slots_.size()) return;
    std::vector<Slot> old;
    old.swap(slots_);
    AssignLarge(slots_, size, Slot{kEmpty, 0});
    mask_ = size - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.id != kEmpty) Insert(s.id, s.position);
  }

  // Adds id at position; when id is there already, leaves it and returns its
  // position, else returns -1.
  std::int32_t Insert(std::int32_t id, std::int32_t position) {
    if (2 * (count_ + 1) > slots_.size()) Reserve(count_ + 1 + count_ / 2);
    for (std::size_t i = Hash(id) & mask_;; i = (i + kStep) & mask_) {
      Slot& s = slots_[i];
      if (s.id == id) return s.position;
      if (s.id == kEmpty) {
        s = {id, position};
        ++count_;
        return -1;
      }
    }
  }

  // Sets id to position, whether or not it was there.
  void Assign(std::int32_t id, std::int32_t position) {
    if (2 * (count_ + 1) > slots_.size()) Reserve(count_ + 1 + count_ / 2);
    for (std::size_t i = Hash(id) & mask_;; i = (i + kStep) & mask_) {
      Slot& s = slots_[i];
      if (s.id == id || s.id == kEmpty) {
        if (s.id == kEmpty) ++count_;
        s = {id, position};
        return;
      }
    }
  }

  // Position of id, -1 when absent.
  std::int32_t Find(std::int32_t id) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = Hash(id) & mask_;; i = (i + kStep) & mask_) {
      const Slot& s = slots_[i];
      if (s.id == id) return s.position;
      if (s.id == kEmpty) return -1;
    }
  }

  std::size_t Size() const { return count_; }

 private:
  struct Slot {
    std::int32_t id;
    std::int32_t position;
  };
  static constexpr std::int32_t kEmpty = INT32_MIN;  // never a valid id

  // Runs of 16 consecutive ids (as decks number them) share a block of 16
  // slots, placed by multiplicative mixing of the run, so that a run's ids
  // share cache lines; an id's place in the block is shifted by the mixing
  // too, and a taken slot sends the probe 17 slots on (an odd step visits
  // every slot of the table): colliding runs then spread over other blocks
  // instead of piling up behind each other as with steps of one.
  static std::size_t Hash(std::int32_t id) {
    const std::uint32_t u = static_cast<std::uint32_t>(id);
    const std::uint64_t h = ((u >> 4) * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<std::size_t>(h << 4 | ((u + h) & 15u));
  }
  static constexpr std::size_t kStep = 17;

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace quarvis
