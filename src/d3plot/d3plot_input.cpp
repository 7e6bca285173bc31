#include "d3plot/d3plot_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarvis::d3plot_detail {

namespace {

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

void Fail(const std::string& file, std::uint64_t byte, const std::string& expected, const std::string& found) {
  throw Fault{InputError{file, 0, expected + " at byte " + std::to_string(byte), found}};
}

bool IsEndMarker(const D3plotFormat& format, const unsigned char* word) {
  return RealWord(format, word) == -999999.0;
}

std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return UINT64_MAX;
  return r;
}

void FileInput::Open(const std::string& path) {
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw Fault{InputError{path, 0, "a readable d3plot file", "a file that cannot be opened"}};
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size < 0) Fail(path, 0, "a file that can be read at any place", "a stream");
  size_ = static_cast<std::uint64_t>(size);
}

void FileInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileInput::ReadAt(std::uint64_t offset, std::uint64_t bytes, ByteBuffer& out,
                       const std::string& what) {
  if (offset > size_ || bytes > size_ - offset) {
    const std::uint64_t left = offset < size_ ? size_ - offset : 0;
    Fail(path_, offset, what + " (" + Bytes(bytes) + ")", "the end of the file after " + Bytes(left));
  }
  out.resize(bytes);
  ReadInto(offset, bytes, out.data(), what);
}

void FileInput::ReadInto(std::uint64_t offset, std::uint64_t bytes, void* out, const std::string& what) {
  if (offset > size_ || bytes > size_ - offset) {
    const std::uint64_t left = offset < size_ ? size_ - offset : 0;
    Fail(path_, offset, what + " (" + Bytes(bytes) + ")", "the end of the file after " + Bytes(left));
  }
  unsigned char* to = static_cast<unsigned char*>(out);
  for (std::uint64_t done = 0; done < bytes;) {
    const ssize_t got = ::pread(fd_, to + done, bytes - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail(path_, offset, what, "a read error");
    done += static_cast<std::uint64_t>(got);
  }
}

std::uint64_t FileInput::ContentEnd(std::uint64_t from) {
  constexpr std::uint64_t kChunk = 1 << 16;
  ByteBuffer chunk;
  std::uint64_t end = size_;
  while (end > from) {
    const std::uint64_t begin = end - from > kChunk ? end - kChunk : from;
    ReadAt(begin, end - begin, chunk, "the end of the data");
    for (std::uint64_t i = end - begin; i > 0; --i)
      if (chunk[i - 1] != 0) return begin + i;
    end = begin;
  }
  return from;
}

std::vector<std::int64_t> WordReader::Ints(std::uint64_t count, const std::string& what, int word_size) {
  D3plotFormat f = format_;
  if (word_size != 0) f.word_size = word_size;
  const std::uint64_t bytes = Times(count, static_cast<std::uint64_t>(f.word_size));
  in_.ReadAt(position_, bytes, bytes_, what);
  std::vector<std::int64_t> out(count);
  ConvertInts(f, bytes_.data(), count, out.data());
  position_ += bytes;
  return out;
}

std::vector<double> WordReader::Reals(std::uint64_t count, const std::string& what) {
  const std::uint64_t bytes = Times(count, static_cast<std::uint64_t>(format_.word_size));
  in_.ReadAt(position_, bytes, bytes_, what);
  std::vector<double> out(count);
  ConvertReals(format_, bytes_.data(), count, out.data());
  position_ += bytes;
  return out;
}

const ByteBuffer& WordReader::Bytes(std::uint64_t count, const std::string& what) {
  in_.ReadAt(position_, count, bytes_, what);
  position_ += count;
  return bytes_;
}

void WordReader::Skip(std::uint64_t words, const std::string& what) {
  const std::uint64_t bytes = Times(words, static_cast<std::uint64_t>(format_.word_size));
  if (bytes > Remaining())
    Fail(in_.Path(), position_, what + " (" + std::to_string(words) + " words)",
         "the end of the file after " + std::to_string(Remaining()) + " bytes");
  position_ += bytes;
}

bool WordReader::SkipEndMarker() {
  const std::uint64_t w = static_cast<std::uint64_t>(format_.word_size);
  if (Remaining() < w) return false;
  in_.ReadAt(position_, w, bytes_, "a word");
  if (!IsEndMarker(format_, bytes_.data())) return false;
  position_ += w;
  return true;
}

}  // namespace quarvis::d3plot_detail
