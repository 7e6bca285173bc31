#pragma once
// Fast, byte-reproducible text output for the generated decks and histories.
//
// Numbers are formatted here from integers, not by the C library, so that the
// same values give the same bytes on every machine. Reals are first rounded to
// a fixed grid of 1e-4 (kRealScale decimals) and then written in the
// "1.2345678E+02" style of keyword decks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quarvis::samples {

inline constexpr int kRealScale = 4;

// Rounds v to the 1e-4 grid (half away from zero).
std::int64_t Quantize(double v);

// Writes the value q * 10^-scale as d.ddddddd E+xx (eight significant digits,
// rounded half up when q has more). Returns the end of the text; at most 16
// characters are written.
char* FormatScientific(char* out, std::int64_t q, int scale);

// A file written through one large buffer. The text goes to PATH.tmp, which
// Close() renames to PATH, so a file of the target name is always complete.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(std::string& error);
  bool Close(std::string& error);

  void Text(std::string_view s);
  void Line(std::string_view s) {
    Text(s);
    Char('\n');
  }
  void Char(char c) {
    Reserve(1);
    *end_++ = c;
  }
  // Right-aligned in `width` columns, with one blank in front when the digits
  // fill the columns, so that adjacent fields never run together.
  void Int(std::int64_t v, int width);
  // Right-aligned scientific notation of a quantized value (see above).
  void Real(std::int64_t q, int scale, int width);
  void Real(double v, int width) { Real(Quantize(v), kRealScale, width); }

 private:
  void Reserve(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - end_) < n) Flush();
  }
  void Flush();
  void Pad(const char* text, const char* text_end, int width);

  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::vector<char> buffer_;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace quarvis::samples
