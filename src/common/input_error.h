#pragma once
// A fault in an input file, told the way a user can act on it:
// which file, which line, what was expected there and what was found.

#include <string>
#include <string_view>

namespace quarvis {

struct InputError {
  std::string file;
  long line = 0;  // 0 when the fault is not tied to one line
  std::string expected;
  std::string found;

  bool IsSet() const { return !expected.empty(); }
  // "model.dyn, line 12: expected a node number, found \"abc\""
  std::string Text() const;
};

// Shortens a found text to a readable quotation (long lines, control bytes).
std::string QuoteFound(std::string_view text);

}  // namespace quarvis
