/*
 * Builds the messages about faulty input files: PrintableExcerpt escapes every byte that is not
 * printable ASCII before any text is quoted, and LooksLikeText guesses from a file's first bytes
 * whether it is text. CheckTextFile makes one read of up to 4096 bytes, tests them, and on failure
 * fills the error with a 16-byte excerpt. Text joins the normalized path, line, expected and found
 * parts.
 */
#include "common/input_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace quarvis {

std::string PrintableExcerpt(std::string_view text, std::size_t max_bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max_bytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Control bytes, DEL and every byte from 0x80 up become "\x" and two lowercase hex digits, so
    // byte 0x89 becomes "\x89" and UTF-8 letters are escaped too.
    if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > max_bytes) out += "...";
  return out;
}

std::string QuoteFound(std::string_view text) { return "\"" + PrintableExcerpt(text) + "\""; }

bool LooksLikeText(std::string_view head) {
  std::size_t control = 0;
  for (char ch : head) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) return false;
    // Tab, line feed, vertical tab, form feed, carriage return and the old
    // end-of-file mark 0x1a occur in text files.
    if ((c < 0x20 && !(c >= 0x09 && c <= 0x0d) && c != 0x1a) || c == 0x7f) ++control;
  }
  // At most one control byte per hundred: a full 4096-byte head may hold 40; an empty head passes.
  return control * 100 <= head.size();
}

bool CheckTextFile(const std::string& path, const std::string& expected, InputError& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char head[4096];
  ssize_t got = 0;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  // An empty file or a failed read passes too, leaving the report to the file's reader.
  if (got <= 0) return true;
  const std::string_view text(head, static_cast<std::size_t>(got));
  if (LooksLikeText(text)) return true;
  error = {path, 0, expected, "a file that is not a text file, starting \"" + PrintableExcerpt(text, 16) + "\""};
  return false;
}

std::string InputError::Text() const {
  std::string s = file.empty() ? file : std::filesystem::path(file).lexically_normal().string();
  if (line > 0) s += ", line " + std::to_string(line);
  s += ": expected " + expected;
  if (!found.empty()) s += ", found " + found;
  return s;
}

}  // namespace quarvis
