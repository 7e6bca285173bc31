#pragma once
// Sequential, buffered reading of a text file line by line.
//
// Lines are handed out as views into an internal buffer that stay valid until
// the next call. A line end is a line feed; a carriage return before it is
// dropped, so files with CRLF line ends read the same as LF files. A last line
// without a line end is still a line. Line numbers count from 1.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <memory>

namespace quarvis {

class LineReader {
 public:
  static constexpr std::size_t kDefaultChunk = 1 << 18;

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens path for reading; false when it cannot be opened. Large files are
  // read chunk bytes at a time.
  bool Open(const std::string& path, std::size_t chunk = kDefaultChunk);
  void Close();

  // Reads the next line; false at the end of the file (or on a read error,
  // which Failed() then reports).
  bool Next(std::string_view& line);

  // The lines after the last one handed out, as one text of whole lines
  // (ending after a line feed, or at the end of the file for a last line
  // without one), at least one line and up to about a chunk: for callers
  // that split many lines among threads. Nothing is consumed until
  // Consume(bytes, lines) takes that many bytes holding that many lines off
  // its front. The text stays valid until the next call of Next or
  // PeekLines. False at the end of the file.
  bool PeekLines(std::string_view& text);
  void Consume(std::size_t bytes, long lines) {
    begin_ += bytes;
    consumed_ += bytes;
    line_number_ += lines;
  }

  // Number of the line last returned by Next (0 before the first).
  long LineNumber() const { return line_number_; }
  bool Failed() const { return failed_; }
  std::uint64_t BytesConsumed() const { return consumed_; }
  std::uint64_t FileSize() const { return file_size_; }
  const std::string& Path() const { return path_; }

 private:
  bool Refill();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // not zero-filled: it is read into
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last valid byte
  bool eof_ = false;
  bool failed_ = false;
  long line_number_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t file_size_ = 0;
};

}  // namespace quarvis
