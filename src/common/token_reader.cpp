#include "common/token_reader.h"

#include "common/number_format.h"

namespace quarvis {

bool TokenReader::Open(const std::string& path) {
  rest_ = {};
  at_line_start_ = true;
  return lines_.Open(path);
}

bool TokenReader::Next(std::string_view& token) {
  for (;;) {
    if (!at_line_start_) {
      LineFields fields(rest_);
      if (fields.NextToken(token)) {
        rest_ = fields.Rest();
        return true;
      }
      at_line_start_ = true;
    }
    std::string_view line;
    if (!lines_.Next(line)) return false;
    rest_ = line;
    at_line_start_ = false;
  }
}

bool TokenReader::NextLine(std::string_view& line) {
  rest_ = {};
  at_line_start_ = true;
  return lines_.Next(line);
}

void TokenReader::Fail(InputError& error, const std::string& expected, const std::string& found) const {
  error = {lines_.Path(), lines_.LineNumber(), expected, found};
}

bool TokenReader::ReadInt(const char* what, std::int32_t& value, InputError& error) {
  // Most tokens of a model file: blanks, an optional minus and at most nine
  // digits, ending the line or followed by a blank. Read here directly;
  // anything else (or the line used up) takes the general way below.
  if (!at_line_start_) {
    const char* p = rest_.data();
    const char* const end = p + rest_.size();
    while (p < end && *p == ' ') ++p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const digits = p;
    std::int32_t v = 0;
    while (p < end && p - digits < 9 && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + (*p++ - '0');
    if (p > digits && (p == end || IsBlank(*p))) {
      value = negative ? -v : v;
      rest_ = std::string_view(p, static_cast<std::size_t>(end - p));
      return true;
    }
  }
  std::string_view token;
  if (!Next(token)) {
    Fail(error, what, "the end of the file");
    return false;
  }
  if (!ParseInt32(token, value)) {
    Fail(error, what, QuoteFound(token));
    return false;
  }
  return true;
}

bool TokenReader::ReadReal(const char* what, double& value, InputError& error) {
  std::string_view token;
  if (!Next(token)) {
    Fail(error, what, "the end of the file");
    return false;
  }
  if (!ParseReal(token, value)) {
    Fail(error, what, QuoteFound(token));
    return false;
  }
  return true;
}

bool TokenReader::ReadWord(const char* what, std::string& value, InputError& error) {
  std::string_view token;
  if (!Next(token)) {
    Fail(error, what, "the end of the file");
    return false;
  }
  value.assign(token);
  return true;
}

}  // namespace quarvis
