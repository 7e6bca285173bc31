#pragma once
// Node and element cards in fixed columns, the way pre-processors write
// nearly every line of a large deck, parsed in bulk (on several threads, a
// piece of the text each) without the keyword reader's general path.
//
// A parser takes lines from the front of its text while each is a comment
// ("$"), a blank line or a plain card: fixed columns (no comma), no
// parameter ("&"), every field read an unsigned decimal integer or a plain
// real (see plain_numbers.h) within the limits the general path checks. It
// stops before the first other line (a keyword line, a free-format card, a
// fault, anything the general path must judge), which the reader then
// hands to the general path: the values, and any message, are the same.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quarvis {

struct PlainNode {
  std::int32_t number = 0;  // with the include's offset
  double x = 0, y = 0, z = 0;
  std::uint32_t line = 0;   // lines of the text up to and including this card
};

struct PlainElement {
  std::int32_t id = 0, part = 0;        // with the include's offsets
  std::array<std::int32_t, 10> nodes{};  // with the include's offset; 0 for blank fields
  std::uint32_t line = 0;
};

struct PlainCards {
  std::vector<PlainNode> nodes;
  std::vector<PlainElement> elements;
  std::size_t bytes = 0;  // taken from the front of the text
  long lines = 0;         // in those bytes
  bool stopped = false;   // before a line it does not take (else the whole text was taken)
};

// "*NODE" cards: id, x, y, z.
void ParsePlainNodeCards(std::string_view text, int id_width, int real_width, std::int64_t node_offset,
                         PlainCards& out);

// One-card elements: id, part, then node_fields node ids (2 for beams, 8
// for shells and solids) of which the first required must be given; a
// solid's card without its third field is the two-card form, left to the
// general path.
struct PlainElementLayout {
  int id_width = 8;
  int node_fields = 8;
  int required = 3;
  bool solid = false;
  std::int64_t id_offset = 0, part_offset = 0, node_offset = 0;
};
void ParsePlainElementCards(std::string_view text, const PlainElementLayout& layout, PlainCards& out);

}  // namespace quarvis
