#include "common/line_reader.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace quarvis {

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path, std::size_t chunk) {
  Close();
  path_ = path;
  struct stat st {};
  // A folder opens fine with fopen on some systems but is no text file.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  file_size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Small files get a small buffer; large ones are read in chunks.
  std::size_t want = std::max<std::size_t>(chunk, 4096);
  if (S_ISREG(st.st_mode) && file_size_ + 1 < want) want = std::max<std::size_t>(4096, file_size_ + 1);
  if (capacity_ != want) {
    buffer_.reset(new char[want]);
    capacity_ = want;
  }
  begin_ = end_ = 0;
  eof_ = failed_ = false;
  line_number_ = 0;
  consumed_ = 0;
  return true;
}

void LineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// Moves the unread bytes to the front and reads more behind them, growing the
// buffer when one line fills it.
bool LineReader::Refill() {
  if (eof_ || !file_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // One line fills the buffer: make room for a longer one.
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
  if (got == 0) {
    eof_ = true;
    if (std::ferror(file_)) failed_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::PeekLines(std::string_view& text) {
  // Less than half a buffer left: read more behind it first.
  if (end_ - begin_ < capacity_ / 2 && !eof_) Refill();
  for (;;) {
    const char* base = buffer_.get();
    if (end_ > begin_) {
      const void* nl = ::memrchr(base + begin_, '\n', end_ - begin_);
      if (nl) {
        text = std::string_view(base + begin_, static_cast<const char*>(nl) + 1 - (base + begin_));
        return true;
      }
    }
    if (!Refill()) {
      if (end_ == begin_) return false;
      // Last line without a line end.
      text = std::string_view(buffer_.get() + begin_, end_ - begin_);
      return true;
    }
  }
}

bool LineReader::Next(std::string_view& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const char* base = buffer_.get();
    const void* nl = scanned < end_ ? std::memchr(base + scanned, '\n', end_ - scanned) : nullptr;
    if (nl) {
      std::size_t pos = static_cast<const char*>(nl) - base;
      std::size_t len = pos - begin_;
      if (len > 0 && base[pos - 1] == '\r') --len;
      line = std::string_view(base + begin_, len);
      consumed_ += pos + 1 - begin_;
      begin_ = pos + 1;
      ++line_number_;
      return true;
    }
    std::size_t offset = end_ - begin_;
    if (!Refill()) {
      if (end_ == begin_) return false;
      // Last line without a line end.
      std::size_t len = end_ - begin_;
      if (buffer_[end_ - 1] == '\r') --len;
      line = std::string_view(buffer_.get() + begin_, len);
      consumed_ += end_ - begin_;
      begin_ = end_;
      ++line_number_;
      return true;
    }
    scanned = begin_ + offset;
  }
}

}  // namespace quarvis
