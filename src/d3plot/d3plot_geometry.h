#pragma once
// The model of a d3plot family, as its root file describes it: nodes,
// elements of each kind and parts.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "common/huge_pages.h"
#include "common/uninitialized_allocator.h"
#include "common/vec3.h"

namespace quarvis {

// Numbers of a d3plot file kept at the size of the words that hold them: a
// 4-byte word as Narrow, an 8-byte one as Wide, each given as Wide. The
// model of a database of 4-byte words then takes half the memory of wide
// numbers, and its values are the same.
template <class Narrow, class Wide>
class D3plotNumbers {
 public:
  // Room for count numbers, narrow or wide, left for the caller to fill
  // (on huge pages where the table is large: see huge_pages.h).
  void Allocate(std::size_t count, bool narrow) {
    narrow_ = narrow;
    Values<Narrow>().clear();
    Values<Wide>().clear();
    Values<Narrow>().shrink_to_fit();
    Values<Wide>().shrink_to_fit();
    if (narrow)
      Fresh<Narrow>(count);
    else
      Fresh<Wide>(count);
  }
  bool IsNarrow() const { return narrow_; }
  Narrow* NarrowData() { return narrow_values_.data(); }
  Wide* WideData() { return wide_values_.data(); }
  const Narrow* NarrowData() const { return narrow_values_.data(); }
  const Wide* WideData() const { return wide_values_.data(); }

  std::size_t size() const { return narrow_ ? narrow_values_.size() : wide_values_.size(); }
  bool empty() const { return size() == 0; }
  Wide operator[](std::size_t i) const { return narrow_ ? static_cast<Wide>(narrow_values_[i]) : wide_values_[i]; }
  Wide back() const { return (*this)[size() - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Wide;
    using difference_type = std::ptrdiff_t;
    using pointer = const Wide*;
    using reference = Wide;
    const_iterator() = default;
    const_iterator(const D3plotNumbers* numbers, std::size_t at) : numbers_(numbers), at_(at) {}
    Wide operator*() const { return (*numbers_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const D3plotNumbers* numbers_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  friend bool operator==(const D3plotNumbers& a, const D3plotNumbers& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

 private:
  template <class T>
  void Fresh(std::size_t count) {
    ReservePrefaulted(Values<T>(), count);
    Values<T>().resize(count);
  }
  template <class T>
  std::vector<T, UninitializedAllocator<T>>& Values() {
    if constexpr (std::is_same_v<T, Narrow>)
      return narrow_values_;
    else
      return wide_values_;
  }
  bool narrow_ = true;
  std::vector<Narrow, UninitializedAllocator<Narrow>> narrow_values_;
  std::vector<Wide, UninitializedAllocator<Wide>> wide_values_;
};

// User ids: 4-byte words as 32-bit numbers.
using D3plotIds = D3plotNumbers<std::int32_t, std::int64_t>;

// Node coordinates, x y z per node: 4-byte words as floats, given as
// points of doubles (the same values).
class D3plotCoordinates {
 public:
  // Room for count nodes, left for the caller to fill.
  void Allocate(std::size_t count, bool narrow) { xyz_.Allocate(3 * count, narrow); }
  D3plotNumbers<float, double>& Words() { return xyz_; }
  const D3plotNumbers<float, double>& Words() const { return xyz_; }

  std::size_t size() const { return xyz_.size() / 3; }
  bool empty() const { return xyz_.empty(); }
  Vec3 operator[](std::size_t n) const { return {xyz_[3 * n], xyz_[3 * n + 1], xyz_[3 * n + 2]}; }

  friend bool operator==(const D3plotCoordinates& a, const D3plotCoordinates& b) { return a.xyz_ == b.xyz_; }
  friend bool operator==(const D3plotCoordinates& a, const std::vector<Vec3>& points) {
    if (a.size() != points.size()) return false;
    for (std::size_t n = 0; n < points.size(); ++n)
      if (a[n] != points[n]) return false;
    return true;
  }

 private:
  D3plotNumbers<float, double> xyz_;
};

// Elements of one kind. Node indices and part indices are internal and
// 0-based (into D3plotGeometry::coordinates and ::parts).
struct D3plotElements {
  int nodes_per_element = 0;
  std::vector<std::int32_t> nodes;  // nodes_per_element per element
  std::vector<std::int32_t> parts;  // per element
  D3plotIds ids;                     // user ids, per element

  std::size_t Size() const { return parts.size(); }
  const std::int32_t* Nodes(std::size_t element) const { return nodes.data() + element * nodes_per_element; }
};

struct D3plotPart {
  std::int64_t id = 0;  // user id (index + 1 without user numbering)
  std::string title;    // empty when the file gives none
};

struct D3plotGeometry {
  std::string title;
  D3plotCoordinates coordinates;
  D3plotIds node_ids;  // user ids; 1, 2, ... without user numbering
  // Solids and thick shells: 8 nodes (tetrahedra as 1,2,3,4,4,4,4,4; pentahedra
  // as 1,2,3,4,5,5,6,6); beams: 2; shells: 4.
  D3plotElements solids{8, {}, {}, {}};
  D3plotElements thick_shells{8, {}, {}, {}};
  D3plotElements beams{2, {}, {}, {}};
  D3plotElements shells{4, {}, {}, {}};
  std::vector<D3plotPart> parts;
  // What the reader had to assume (titles paired with parts in order), one
  // line each, for the step log.
  std::vector<std::string> notes;
};

}  // namespace quarvis
