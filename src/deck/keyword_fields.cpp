/*
 * Splits one card of a keyword deck into fields and parses its numbers. CardFields either slices
 * fixed columns by summed widths or, when the card holds a comma, keeps trimmed comma-separated
 * views into the card text, so the card must outlive it. ParseDeckInteger tries a digit loop
 * before std::from_chars; ParseDeckReal tries two general parsers before rewriting Fortran
 * exponents.
 */
#include "deck/keyword_fields.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/number_format.h"
#include "deck/plain_numbers.h"

namespace quarvis {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

CardFields::CardFields(std::string_view card, const int* widths, int count)
    : card_(card), widths_(widths), count_(count) {
  // One comma anywhere makes the whole card free format; "1,2," gives three tokens, the last
  // empty.
  if (card.find(',') == std::string_view::npos) return;
  free_ = true;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = card.find(',', start);
    tokens_.push_back(TrimBlanks(card.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

std::string_view CardFields::Field(int i) const {
  if (free_) return i < static_cast<int>(tokens_.size()) ? tokens_[i] : std::string_view{};
  std::size_t offset = 0;
  // Field 2 of widths {8,16,16,16} starts at column 24; a field past count_ or past the card's end
  // is empty, a short last field is cut by substr.
  for (int k = 0; k < i && k < count_; ++k) offset += static_cast<std::size_t>(widths_[k]);
  if (i >= count_ || offset >= card_.size()) return {};
  return TrimBlanks(card_.substr(offset, static_cast<std::size_t>(widths_[i])));
}

bool ParseDeckInteger(std::string_view text, std::int64_t& value) {
  // Plain digits, nearly every id of a deck, without the general parser; 18
  // digits cannot overflow.
  if (!text.empty() && text.size() <= 18) {
    std::int64_t v = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      // Chars below '0' wrap to large unsigned values, so one test rejects both sides.
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      v = v * 10 + digit;
    }
    if (i == text.size()) {
      value = v;
      return true;
    }
  }
  // from_chars does not take a leading '+'.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

bool ParseDeckReal(std::string_view text, double& value) {
  if (ParsePlainReal(text, value) || ParseReal(text, value)) return true;
  // Fortran forms: a D exponent, or an exponent without its letter.
  if (text.empty() || text.size() > 64) return false;
  std::string s(text);
  bool changed = false;
  for (char& c : s)
    if (c == 'd' || c == 'D') {
      c = 'e';
      changed = true;
    }
  if (!changed) {
    // Without D, "1.5-3" becomes "1.5e-3"; a sign only at position 0 means no exponent.
    std::size_t sign = s.find_last_of("+-");
    if (sign == std::string::npos || sign == 0) return false;
    char before = s[sign - 1];
    if (!(before == '.' || (before >= '0' && before <= '9'))) return false;
    s.insert(sign, 1, 'e');
  }
  return ParseReal(s, value);
}

}  // namespace quarvis
