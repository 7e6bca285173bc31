#pragma once
// Blank-separated fields of one input line, read from left to right.

#include <cstdint>
#include <string_view>

namespace quarvis {

class LineFields {
 public:
  explicit LineFields(std::string_view line) : rest_(line) {}

  // Next run of characters without blanks or tabs; false when none is left.
  bool NextToken(std::string_view& token);
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline bool LineFields::NextToken(std::string_view& token) {
  std::size_t i = 0;
  while (i < rest_.size() && IsBlank(rest_[i])) ++i;
  if (i == rest_.size()) {
    rest_ = {};
    return false;
  }
  std::size_t j = i;
  while (j < rest_.size() && !IsBlank(rest_[j])) ++j;
  token = rest_.substr(i, j - i);
  rest_.remove_prefix(j);
  return true;
}

// First blank-separated word of a line, empty when the line is blank.
inline std::string_view FirstWord(std::string_view line) {
  LineFields f(line);
  std::string_view w;
  return f.NextToken(w) ? w : std::string_view{};
}

}  // namespace quarvis
