#pragma once
// Ids (node, element or part numbers, 1 … 2,147,483,647) to positions in a
// table, in constant time whatever the numbering: real decks number each
// component in its own range (10,000,001 …), so a table indexed by id would
// cost memory in proportion to the largest id, and a sorted search a factor
// of log n on every lookup.
//
// Open addressing with linear probing, sized once to at least twice the
// number of ids; 8 bytes a slot.

#include <cstdint>
#include <vector>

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
    slots_.assign(size, Slot{kEmpty, 0});
    mask_ = size - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.id != kEmpty) Insert(s.id, s.position);
  }

  // Adds id at position; when id is there already, leaves it and returns its
  // position, else returns -1.
  std::int32_t Insert(std::int32_t id, std::int32_t position) {
    if (2 * (count_ + 1) > slots_.size()) Reserve(count_ + 1 + count_ / 2);
    for (std::size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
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
    for (std::size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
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
    for (std::size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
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

  // Multiplicative mixing of runs of 16 consecutive ids: the runs spread over
  // the table, while the ids of one run take neighbouring slots, so that a
  // deck numbered in runs (as decks are) finds its ids in the cache lines it
  // used last rather than missing the cache on every id.
  static std::size_t Hash(std::int32_t id) {
    const std::uint32_t u = static_cast<std::uint32_t>(id);
    std::uint64_t h = (u >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) << 4 | (u & 15u);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace quarvis
