#pragma once
// Plain decimal numbers, as decks and histories write nearly all of theirs
// ("-1.2345678E+02", "100001"), parsed without the general parser.
//
// These only take the forms whose value they can give exactly as the
// general parser (std::from_chars) would, bit for bit: a real of at most 19
// digits whose digits form an integer below 2^53 and whose decimal exponent
// is within 22 of it (one correctly rounded multiplication or division by an
// exact power of ten). For anything else they return false without a value,
// and the caller hands the text to the general parser, which then decides
// whether it is a number at all: the fast path never accepts a text the
// general parser refuses, and never refuses one on its own.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarvis {

namespace plain_numbers_detail {

inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "d.dddddddE+dd", the solvers' layout of a real in 13 columns (after an
// optional sign): the eight digits are taken in one word.
inline bool ParseEightDigitReal(const char* p, bool negative, double& value) {
  if (p[1] != '.' || (p[9] != 'E' && p[9] != 'e') || (p[10] != '+' && p[10] != '-')) return false;
  std::uint64_t word;
  std::memcpy(&word, p + 1, 8);  // ".ddddddd", the point to be replaced by the first digit
  word = (word & ~std::uint64_t{0xff}) | static_cast<unsigned char>(p[0]);
  // Every byte a digit: 0x30 … 0x39.
  if (((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
      0x3333333333333333ull)
    return false;
  word -= 0x3030303030303030ull;
  word = (word * 10) + (word >> 8);
  word = (((word & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
  const unsigned e1 = static_cast<unsigned>(p[11] - '0'), e2 = static_cast<unsigned>(p[12] - '0');
  if (e1 > 9 || e2 > 9) return false;
  const int scale = (p[10] == '-' ? -1 : 1) * static_cast<int>(e1 * 10 + e2) - 7;
  if (scale < -22 || scale > 22) return false;
  double v = static_cast<double>(word);
  if (word != 0) v = scale >= 0 ? v * kPow10[scale] : v / kPow10[-scale];
  value = negative ? -v : v;
  return true;
}

}  // namespace plain_numbers_detail

// "[+-]digits[.digits][(e|E)[+-]digits]" or "[+-].digits…".
inline bool ParsePlainReal(std::string_view text, double& value) {
  using plain_numbers_detail::kPow10;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p == end) return false;
  if (text.size() == 13 && plain_numbers_detail::ParseEightDigitReal(p, false, value)) return true;
  if (text.size() == 14 && (*p == '-' || *p == '+') && plain_numbers_detail::ParseEightDigitReal(p + 1, *p == '-', value))
    return true;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0;  // decimal exponent of the mantissa's last digit, before the written exponent
  while (p != end && static_cast<unsigned>(*p - '0') <= 9) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    ++digits;
    ++p;
  }
  if (p != end && *p == '.') {
    ++p;
    while (p != end && static_cast<unsigned>(*p - '0') <= 9) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      ++digits;
      --scale;
      ++p;
    }
  }
  if (digits == 0 || digits > 19) return false;
  if (p != end) {
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    bool minus = false;
    if (p != end && (*p == '-' || *p == '+')) {
      minus = *p == '-';
      ++p;
    }
    if (p == end || end - p > 4) return false;
    int exponent = 0;
    for (; p != end; ++p) {
      const unsigned d = static_cast<unsigned>(*p - '0');
      if (d > 9) return false;
      exponent = exponent * 10 + static_cast<int>(d);
    }
    scale += minus ? -exponent : exponent;
  }
  if (mantissa > (std::uint64_t{1} << 53)) return false;
  double v = static_cast<double>(mantissa);
  if (mantissa != 0) {
    if (scale < -22 || scale > 22) return false;
    v = scale >= 0 ? v * kPow10[scale] : v / kPow10[-scale];
  }
  value = negative ? -v : v;
  return true;
}

// "[+]digits" of at most 9 digits, so that it fits in 32 bits.
inline bool ParsePlainInt32(std::string_view text, std::int32_t& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p != end && *p == '+') ++p;
  if (p == end || end - p > 9) return false;
  std::int32_t v = 0;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d > 9) return false;
    v = v * 10 + static_cast<std::int32_t>(d);
  }
  value = v;
  return true;
}

}  // namespace quarvis
