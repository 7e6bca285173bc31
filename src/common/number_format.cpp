#include "common/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace quarvis {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

}  // namespace

// What printf's %g writes: six significant digits, plain notation for
// exponents -4..5, otherwise d.ddddde+XX; trailing zeros dropped. The common
// case is formatted here directly, the rest by the library's exact routine.
char* WriteGeneral(char* buf, double v) {
  char* p = buf;
  double a = v;
  if (std::signbit(v)) {
    a = -v;
  }
  int e = 0;
  std::uint32_t digits = 0;
  if (a == 0.0 || !SixDigits(a, e, digits)) return std::to_chars(buf, buf + 32, v, std::chars_format::general, 6).ptr;
  if (v < 0) *p++ = '-';
  char d[6];
  for (int i = 5; i >= 0; --i, digits /= 10) d[i] = static_cast<char>('0' + digits % 10);
  int last = 5;  // last significant digit after dropping trailing zeros
  while (last > 0 && d[last] == '0') --last;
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

char* WriteGeneralRightAligned(char* buf, double v, int width) {
  char text[32];
  const int length = static_cast<int>(WriteGeneral(text, v) - text);
  const int blanks = length < width ? width - length : 0;
  std::memset(buf, ' ', static_cast<std::size_t>(blanks));
  std::memcpy(buf + blanks, text, static_cast<std::size_t>(length));
  return buf + blanks + length;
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
