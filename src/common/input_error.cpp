#include "common/input_error.h"

namespace quarvis {

std::string QuoteFound(std::string_view text) {
  constexpr std::size_t kMax = 60;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMax) out += "...";
  out += "\"";
  return out;
}

std::string InputError::Text() const {
  std::string s = file;
  if (line > 0) s += ", line " + std::to_string(line);
  s += ": expected " + expected;
  if (!found.empty()) s += ", found " + found;
  return s;
}

}  // namespace quarvis
