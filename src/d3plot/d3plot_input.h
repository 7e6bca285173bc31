#pragma once
// Bounded reads of words from one file of a d3plot family, for the readers in
// this folder. Every read is checked against the file's size before anything
// is allocated, so damaged counts end in a located fault, never in a huge
// allocation or a read past the end.

#include <cstdint>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "common/uninitialized_allocator.h"
#include "d3plot/d3plot_format.h"

namespace quarvis::d3plot_detail {

// Every buffer below is filled by a read right after it grows.
using ByteBuffer = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

// Thrown inside the d3plot readers and caught at their public functions,
// which hand the error on.
struct Fault {
  InputError error;
};

[[noreturn]] void Fail(const std::string& file, std::uint64_t byte, const std::string& expected,
                       const std::string& found);

// -999999.0, which ends the data of a file (and the geometry of the root).
bool IsEndMarker(const D3plotFormat& format, const unsigned char* word);

// a * b, or a value above any file size when that would overflow.
std::uint64_t Times(std::uint64_t a, std::uint64_t b);

class FileInput {
 public:
  FileInput() = default;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() { Close(); }

  // Throws a Fault when the file cannot be opened.
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }

  // Reads `bytes` bytes at `offset` into `out` (resized); throws a Fault
  // naming `what` when the file ends first.
  void ReadAt(std::uint64_t offset, std::uint64_t bytes, ByteBuffer& out, const std::string& what);
  // The same into `bytes` bytes at `out`, which the caller sized.
  void ReadInto(std::uint64_t offset, std::uint64_t bytes, void* out, const std::string& what);
  // The offset just past the last non-zero byte at or after `from`: members
  // are zero-padded to whole blocks after their last state.
  std::uint64_t ContentEnd(std::uint64_t from);

 private:
  int fd_ = -1;  // read with pread: no seek, no copy through a stream's buffer
  std::string path_;
  std::uint64_t size_ = 0;
};

// Sequential reading of words from the current position of a FileInput.
class WordReader {
 public:
  WordReader(FileInput& in, const D3plotFormat& format, std::uint64_t position)
      : in_(in), format_(format), position_(position) {}

  std::uint64_t Position() const { return position_; }
  const D3plotFormat& Format() const { return format_; }
  FileInput& Input() { return in_; }
  std::uint64_t Remaining() const { return position_ < in_.Size() ? in_.Size() - position_ : 0; }

  // `count` words of `word_size` bytes (the file's word size when 0).
  std::vector<std::int64_t> Ints(std::uint64_t count, const std::string& what, int word_size = 0);
  std::vector<double> Reals(std::uint64_t count, const std::string& what);
  std::int64_t Int(const std::string& what) { return Ints(1, what)[0]; }
  // Raw bytes, for texts.
  const ByteBuffer& Bytes(std::uint64_t count, const std::string& what);
  void Skip(std::uint64_t words, const std::string& what);
  // True, and steps over it, when the next word is the end marker.
  bool SkipEndMarker();

 private:
  FileInput& in_;
  D3plotFormat format_;
  std::uint64_t position_;
  ByteBuffer bytes_;
};

}  // namespace quarvis::d3plot_detail
