#pragma once
// A set of ids (node or element numbers, 1 … 2,147,483,647) for the
// duplicate checks of a deck reader: one bit per id, in words of 64
// consecutive ids found through an open-addressed table. Decks number their
// nodes and elements in runs, so a million ids fill some 16,000 words (half
// a megabyte that stays in cache) where a table with a slot per id takes
// tens of megabytes; ids spread one to a word cost 32 bytes each.

#include <cstdint>
#include <vector>

namespace quarvis {

class IdSet {
 public:
  // Adds id; false when it was there already.
  bool Insert(std::int32_t id) {
    if (2 * (count_ + 1) > words_.size()) Grow();
    Word& w = Place(Key(id));
    if (w.key == kEmpty) {
      w.key = Key(id);
      ++count_;
    }
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint32_t>(id) & 63u);
    if (w.bits & bit) return false;
    w.bits |= bit;
    return true;
  }

  bool Contains(std::int32_t id) const {
    if (words_.empty()) return false;
    const Word& w = const_cast<IdSet*>(this)->Place(Key(id));
    return w.key != kEmpty && (w.bits >> (static_cast<std::uint32_t>(id) & 63u) & 1u);
  }

 private:
  struct Word {
    std::int32_t key;
    std::uint64_t bits;
  };
  static constexpr std::int32_t kEmpty = -1;  // keys are ids / 64, never negative

  static std::int32_t Key(std::int32_t id) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) >> 6); }

  // The word of key, or the empty one where it belongs.
  Word& Place(std::int32_t key) {
    const std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) * 0x9E3779B97F4A7C15ull;
    for (std::size_t i = static_cast<std::size_t>(h >> 32) & mask_;; i = (i + 1) & mask_) {
      Word& w = words_[i];
      if (w.key == key || w.key == kEmpty) return w;
    }
  }

  void Grow() {
    std::vector<Word> old;
    old.swap(words_);
    words_.assign(old.empty() ? 64 : 2 * old.size(), Word{kEmpty, 0});
    mask_ = words_.size() - 1;
    for (const Word& w : old)
      if (w.key != kEmpty) Place(w.key) = w;
  }

  std::vector<Word> words_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;  // words in use
};

}  // namespace quarvis
