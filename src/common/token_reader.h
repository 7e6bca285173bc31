#pragma once
// Blank-separated tokens of a text file, across line ends, with whole-line
// skips: the way the model file is read. Tokens are views that stay valid
// until the next call.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/input_error.h"
#include "common/line_fields.h"
#include "common/line_reader.h"

namespace quarvis {

class TokenReader {
 public:
  bool Open(const std::string& path);

  // Next token, reading further lines as needed; false at the end of the file.
  bool Next(std::string_view& token);
  // Drops what remains of the current line.
  void SkipRestOfLine() { rest_ = {}; at_line_start_ = true; }
  // Reads one whole line (the next one when the current line is used up);
  // false at the end of the file.
  bool NextLine(std::string_view& line);

  // Typed reads that fill error with the file, the line and what was found.
  bool ReadInt(const char* what, std::int32_t& value, InputError& error);
  bool ReadReal(const char* what, double& value, InputError& error);
  bool ReadWord(const char* what, std::string& value, InputError& error);

  long LineNumber() const { return lines_.LineNumber(); }
  const std::string& Path() const { return lines_.Path(); }
  std::uint64_t FileSize() const { return lines_.FileSize(); }
  void Fail(InputError& error, const std::string& expected, const std::string& found) const;

 private:
  LineReader lines_;
  std::string_view rest_;
  bool at_line_start_ = true;  // the current line is used up
};

}  // namespace quarvis
