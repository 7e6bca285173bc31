#include "deck/plain_cards.h"

#include <cstring>

#include "deck/plain_numbers.h"

namespace quarvis {

namespace {

constexpr std::int64_t kLargestId = 2147483647;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Field [at, at + width) of the card, trimmed as the general path trims.
std::string_view Field(std::string_view card, std::size_t at, std::size_t width) {
  if (at >= card.size()) return {};
  std::string_view f = card.substr(at, width);
  while (!f.empty() && Blank(f.front())) f.remove_prefix(1);
  while (!f.empty() && Blank(f.back())) f.remove_suffix(1);
  return f;
}

// Unsigned digits only; blank gives 0. False for anything else or a value
// above the largest id.
bool Digits(std::string_view f, std::int64_t& value) {
  if (f.size() > 18) return false;
  std::int64_t v = 0;
  for (char ch : f) {
    const unsigned d = static_cast<unsigned>(ch - '0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  if (v > kLargestId) return false;
  value = v;
  return true;
}

// An id from 1 up, which with its offset stays an id.
bool Id(std::string_view f, std::int64_t offset, std::int32_t& id) {
  std::int64_t v = 0;
  if (!Digits(f, v) || v < 1) return false;
  v += offset;
  if (v < 1 || v > kLargestId) return false;
  id = static_cast<std::int32_t>(v);
  return true;
}

// Walks the lines of text: take(card, line) returns false at a card it does
// not take. Comments and blank lines are passed over, a keyword line stops.
template <typename Take>
void WalkCards(std::string_view text, PlainCards& out, Take take) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  long lines = 0;
  out.stopped = false;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    std::string_view line(p, static_cast<std::size_t>((nl ? nl : end) - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool comment = !line.empty() && line[0] == '$';
    bool blank = true, general = false;  // general: free format or a parameter
    for (char ch : line) {
      blank = blank && Blank(ch);
      general = general || ch == ',' || ch == '&';
    }
    if (!comment && !blank) {
      if (line[0] == '*' || general || !take(line, static_cast<std::uint32_t>(lines + 1))) {
        out.stopped = true;
        break;
      }
    }
    ++lines;
    p = nl ? nl + 1 : end;
  }
  out.bytes = static_cast<std::size_t>(p - begin);
  out.lines = lines;
}

}  // namespace

void ParsePlainNodeCards(std::string_view text, int id_width, int real_width, std::int64_t node_offset,
                         PlainCards& out) {
  out.nodes.clear();
  const std::size_t id = static_cast<std::size_t>(id_width), real = static_cast<std::size_t>(real_width);
  WalkCards(text, out, [&](std::string_view card, std::uint32_t line) {
    PlainNode n;
    if (!Id(Field(card, 0, id), node_offset, n.number)) return false;
    double* const xyz[3] = {&n.x, &n.y, &n.z};
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string_view f = Field(card, id + k * real, real);
      if (!f.empty() && !ParsePlainReal(f, *xyz[k])) return false;
    }
    n.line = line;
    out.nodes.push_back(n);
    return true;
  });
}

void ParsePlainElementCards(std::string_view text, const PlainElementLayout& layout, PlainCards& out) {
  out.elements.clear();
  const std::size_t w = static_cast<std::size_t>(layout.id_width);
  WalkCards(text, out, [&](std::string_view card, std::uint32_t line) {
    PlainElement e;
    if (!Id(Field(card, 0, w), layout.id_offset, e.id) || !Id(Field(card, w, w), layout.part_offset, e.part))
      return false;
    for (int i = 0; i < layout.node_fields; ++i) {
      const std::string_view f = Field(card, w * static_cast<std::size_t>(2 + i), w);
      if (i == 0 && layout.solid && f.empty()) return false;  // the two-card form
      std::int64_t v = 0;
      if (!Digits(f, v) || (i < layout.required && v < 1)) return false;
      if (v > 0) {
        v += layout.node_offset;
        if (v > kLargestId) return false;
      }
      e.nodes[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v);
    }
    e.line = line;
    out.elements.push_back(e);
    return true;
  });
}

}  // namespace quarvis
