#include "common/number_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace quarvis {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^-15 .. 10^21: the powers of ten the decimal exponent of a value in
// SixDigits' range is told by.
constexpr int kFirstDecade = -15;
constexpr double kDecades[] = {1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3,
                               1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                               1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21};

// The six significant digits of a (positive, finite) as 100000..999999 and
// the decimal exponent of the first digit. False when the rounding cannot be
// decided with certainty from the scaled double (a near-tie, or a value
// outside the range where the scaling is exact to half an ulp); the caller
// then takes the slow, exact path.
bool SixDigits(double a, int& exponent, std::uint32_t& digits) {
  if (!(a >= 1e-15 && a < 1e21)) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  // floor(log10(2^(binary exponent))): the decimal exponent or one below it.
  const int binary = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  int e = (binary * 1233) >> 12;
  // Which of the two, without a branch to mispredict; should the rounded
  // power of ten be off, the loop below corrects it.
  e += a >= kDecades[e + 1 - kFirstDecade] ? 1 : 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int shift = 5 - e;
    if (shift > 22 || shift < -22) return false;
    const double m = shift >= 0 ? a * kPow10[shift] : a / kPow10[-shift];
    if (m < 100000.0) {
      --e;
      continue;
    }
    if (m >= 1000000.0) {
      ++e;
      continue;
    }
    const std::uint32_t whole = static_cast<std::uint32_t>(m);
    const double fraction = m - whole;
    // The scaled value carries a relative error of at most 2^-53 (about 1e-10
    // here): only a fraction that close to one half leaves the rounding open.
    if (fraction > 0.5 - 1e-9 && fraction < 0.5 + 1e-9) return false;
    digits = whole + (fraction > 0.5 ? 1 : 0);
    if (digits == 1000000) {
      digits = 100000;
      ++e;
    }
    exponent = e;
    return true;
  }
  return false;
}

// Two decimal digits of each of 0..99, one after the other.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The six digits 100000..999999 as text; returns the position of the last
// one that is not a trailing zero.
int SixDigitText(std::uint32_t digits, char d[6]) {
  const std::uint32_t high = digits / 10000, rest = digits % 10000;
  std::memcpy(d, kDigitPairs + 2 * high, 2);
  std::memcpy(d + 2, kDigitPairs + 2 * (rest / 100), 2);
  std::memcpy(d + 4, kDigitPairs + 2 * (rest % 100), 2);
  int last = 5;
  while (last > 0 && d[last] == '0') --last;
  return last;
}

// The six digits 100000..999999 as text in the low six bytes of a word, the
// first digit lowest (the byte order the word is stored in).
static_assert(std::endian::native == std::endian::little, "digit words are stored low byte first");
std::uint64_t SixDigitWord(std::uint32_t digits) {
  const std::uint32_t high = digits / 10000, rest = digits % 10000;
  char d[8] = {};
  std::memcpy(d, kDigitPairs + 2 * high, 2);
  std::memcpy(d + 2, kDigitPairs + 2 * (rest / 100), 2);
  std::memcpy(d + 4, kDigitPairs + 2 * (rest % 100), 2);
  std::uint64_t word;
  std::memcpy(&word, d, sizeof word);
  return word;
}

// The position of the last digit of a digit word that is not a trailing
// zero: the highest byte that is not '0' (the first digit never is).
int LastSignificant(std::uint64_t word) {
  return (63 - std::countl_zero(word ^ 0x0000303030303030ull)) / 8;
}

// The length of what WriteSixDigits writes.
int SixDigitLength(bool negative, int e, int last) {
  const int sign = negative ? 1 : 0;
  if (e < -4 || e >= 6) return sign + 1 + (last > 0 ? 1 + last : 0) + 2 + (e >= 100 || e <= -100 ? 3 : 2);
  if (e >= 0) return sign + e + 1 + (last > e ? 1 + last - e : 0);
  return sign + 2 - e + last;  // "0.", -e - 1 zeros, last + 1 digits
}

// %g's layout of the digits d (the last significant one at last) with the
// decimal exponent e: plain for exponents -4..5, else d.ddddde+XX.
char* WriteSixDigits(char* p, bool negative, int e, const char d[6], int last) {
  if (negative) *p++ = '-';
  if (e < -4 || e >= 6) {
    *p++ = d[0];
    if (last > 0) {
      *p++ = '.';
      for (int i = 1; i <= last; ++i) *p++ = d[i];
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    const int x = e < 0 ? -e : e;
    if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
    *p++ = static_cast<char>('0' + x / 10 % 10);
    *p++ = static_cast<char>('0' + x % 10);
  } else if (e >= 0) {
    for (int i = 0; i <= e; ++i) *p++ = d[i];
    if (last > e) {
      *p++ = '.';
      for (int i = e + 1; i <= last; ++i) *p++ = d[i];
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -e - 1; ++i) *p++ = '0';
    for (int i = 0; i <= last; ++i) *p++ = d[i];
  }
  return p;
}

}  // namespace

// What printf's %g writes: six significant digits, plain notation for
// exponents -4..5, otherwise d.ddddde+XX; trailing zeros dropped. The common
// case is formatted here directly, the rest by the library's exact routine.
char* WriteGeneral(char* buf, double v) {
  const double a = std::fabs(v);
  int e = 0;
  std::uint32_t digits = 0;
  if (a == 0.0 || !SixDigits(a, e, digits)) return std::to_chars(buf, buf + 32, v, std::chars_format::general, 6).ptr;
  char d[6];
  const int last = SixDigitText(digits, d);
  return WriteSixDigits(buf, v < 0, e, d, last);
}

// Most of a scene's text: the number goes straight to its place behind the
// blanks, without a copy through a scratch buffer.
char* WriteGeneralRightAligned(char* buf, double v, int width) {
  const double a = std::fabs(v);
  int e = 0;
  std::uint32_t digits = 0;
  if (a != 0.0 && width <= 24 && SixDigits(a, e, digits) && e >= -4 && e < 6) {
    // Plain notation, the common case: the digits go out as one word with
    // the point put in (e >= 0) or after "0." and leading zeros (e < 0),
    // without a branch per digit. Whole words are stored; the bytes past
    // the text lie within the 32 chars of buf.
    const std::uint64_t word = SixDigitWord(digits);
    const int last = LastSignificant(word);
    const int sign = v < 0 ? 1 : 0;
    const int length = sign + (e >= 0 ? (last > e ? last + 2 : e + 1) : 2 - e + last);
    char* p = buf + (length < width ? width - length : 0);
    std::memset(buf, ' ', 24);
    *p = '-';  // overwritten by the digits when the value is positive
    p += sign;
    if (e >= 0) {
      const int point = 8 * (e + 1);
      const std::uint64_t whole = word & ((std::uint64_t{1} << point) - 1);
      const std::uint64_t text = whole | (std::uint64_t{'.'} << point) | ((word ^ whole) << 8);
      std::memcpy(p, &text, sizeof text);
    } else {
      std::memcpy(p, "0.000000", 8);
      std::memcpy(p + 1 - e, &word, sizeof word);
    }
    return buf + (length < width ? width : length);
  }
  if (a == 0.0 && width <= 24) {
    // Zero, frequent among coordinates: "0", or "-0" as %g writes negative zero.
    const int length = std::signbit(v) ? 2 : 1;
    const int blanks = length < width ? width - length : 0;
    std::memset(buf, ' ', 24);
    char* p = buf + blanks;
    if (length == 2) *p++ = '-';
    *p++ = '0';
    return p;
  }
  if (a == 0.0 || width > 24 || !SixDigits(a, e, digits)) {
    char text[32];
    const int length = static_cast<int>(WriteGeneral(text, v) - text);
    const int blanks = length < width ? width - length : 0;
    std::memset(buf, ' ', static_cast<std::size_t>(blanks));
    std::memcpy(buf + blanks, text, static_cast<std::size_t>(length));
    return buf + blanks + length;
  }
  char d[6];
  const int last = SixDigitText(digits, d);
  const int length = SixDigitLength(v < 0, e, last);
  const int blanks = length < width ? width - length : 0;
  // A fixed fill (within the 32 chars buf holds) that the text then overwrites.
  std::memset(buf, ' ', 24);
  return WriteSixDigits(buf + blanks, v < 0, e, d, last);
}

void AppendGeneral(std::string& out, double v) {
  char buf[32];
  out.append(buf, WriteGeneral(buf, v));
}

std::string FormatGeneral(double v) {
  std::string s;
  AppendGeneral(s, v);
  return s;
}

void AppendInteger(std::string& out, long long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void AppendRightAligned(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width) out.append(width - text.size(), ' ');
  out.append(text);
}

namespace {
// from_chars does not take a leading plus sign; the deck formats may carry one.
std::string_view StripPlus(std::string_view token) {
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
  return token;
}
}  // namespace

bool ParseInt32(std::string_view token, std::int32_t& value) {
  token = StripPlus(token);
  if (token.empty()) return false;
  std::int32_t v = 0;
  auto res = std::from_chars(token.data(), token.data() + token.size(), v);
  if (res.ec != std::errc() || res.ptr != token.data() + token.size()) return false;
  value = v;
  return true;
}

bool ParseReal(std::string_view token, double& value) {
  token = StripPlus(token);
  if (token.empty()) return false;
  // from_chars would also take "inf" and "nan"; a coordinate must be a number.
  char first = token[0] == '-' ? (token.size() > 1 ? token[1] : '\0') : token[0];
  if (!(first == '.' || (first >= '0' && first <= '9'))) return false;
  double v = 0;
  auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != token.data() + token.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace quarvis
