#include "common/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quarvis {

char* WriteGeneral(char* buf, double v) {
  return std::to_chars(buf, buf + 32, v, std::chars_format::general, 6).ptr;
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
