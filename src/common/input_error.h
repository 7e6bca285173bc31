#pragma once
// A fault in an input file, told the way a user can act on it:
// which file, which line, what was expected there and what was found.
// Whatever a message quotes from a file goes through PrintableExcerpt, so
// that no raw byte of a binary file reaches a terminal or a step log.

#include <string>
#include <string_view>

namespace quarvis {

struct InputError {
  std::string file;
  long line = 0;  // 0 when the fault is not tied to one line
  std::string expected;
  std::string found;

  bool IsSet() const { return !expected.empty(); }
  // "model.dyn, line 12: expected a node number, found \"abc\"" (the file
  // without "." and ".." steps)
  std::string Text() const;
};

// At most max_bytes of text with every byte that is not printable ASCII
// written as "\xNN", and "..." when the text is longer.
std::string PrintableExcerpt(std::string_view text, std::size_t max_bytes = 60);

// The excerpt in double quotes: how messages quote what they found.
std::string QuoteFound(std::string_view text);

// Whether the first bytes of a file (a few kilobytes) are those of a text
// file: no NUL byte, and hardly any control bytes other than tabs, line
// ends and form feeds. Text in any 8-bit encoding or UTF-8 passes.
bool LooksLikeText(std::string_view head);

// Checks that the file at path starts like text; false, with error set
// ("PATH: expected EXPECTED, found a file that is not text, starting
// \"\x89PNG\r\n...\""), when it does not. A file that cannot be read passes:
// its reader reports that.
bool CheckTextFile(const std::string& path, const std::string& expected, InputError& error);

}  // namespace quarvis
