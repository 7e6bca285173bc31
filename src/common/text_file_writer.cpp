#include "common/text_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>


namespace quarvis {

namespace {
std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}
}  // namespace

TextFileWriter::TextFileWriter(std::string target_path, Caching caching)
    : target_(std::move(target_path)), caching_(caching) {}

TextFileWriter::~TextFileWriter() { Discard(); }

bool TextFileWriter::Open() {
  // An existing target that cannot be opened for writing (write-protected, a
  // folder) stays as it is: the output counts as impossible to create.
  int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
  } else if (errno != ENOENT) {
    error_ = ErrnoText("cannot write", target_);
    return false;
  }
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      // Direct writes where the file system takes them (fcntl refuses
      // O_DIRECT where it does not); else the text goes through the cache.
      if (caching_ == Caching::kBypass) {
        block_.reset(static_cast<char*>(std::aligned_alloc(kAlign, kAlignedBlock)));
        const int flags = ::fcntl(fd_, F_GETFL);
        bypass_ = block_ && flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
        if (!bypass_) block_.reset();
      }
      return true;
    }
    if (errno != EEXIST) break;
  }
  error_ = ErrnoText("cannot create", temp_);
  temp_.clear();
  return false;
}

void TextFileWriter::Drain() {
  if (bypass_)
    Stage(buffer_.data(), buffer_.size());
  else
    WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TextFileWriter::Stage(const char* p, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min(size, kAlignedBlock - staged_);
    std::memcpy(block_.get() + staged_, p, n);
    staged_ += n, p += n, size -= n;
    if (staged_ == kAlignedBlock) {
      WriteAll(block_.get(), staged_);
      staged_ = 0;
    }
  }
}

bool TextFileWriter::DropDirect() {
  const int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && (flags & O_DIRECT) && ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0;
}

void TextFileWriter::EndBypass() {
  if (!bypass_) return;
  bypass_ = false;
  // The last, partial block: a direct write would have to be padded.
  DropDirect();
  WriteAll(block_.get(), staged_);
  staged_ = 0;
  block_.reset();
}

void TextFileWriter::PutBlock(std::string_view text) {
  if (bypass_) {
    Drain();
    Stage(text.data(), text.size());
    return;
  }
  // A block of some size goes to the file as it is: copying it into the
  // buffer first would cost a pass over every byte of a large scene.
  if (text.size() < kDirectBlock) {
    Put(text);
    return;
  }
  Drain();
  WriteAll(text.data(), text.size());
}

bool TextFileWriter::PutFileContents(int from_fd, std::uint64_t offset, std::uint64_t size,
                                     std::string& read_error) {
  Drain();
  EndBypass();
  loff_t from = static_cast<loff_t>(offset);
  size += offset;
  bool kernel_copy = true;
  std::string block;
  while (static_cast<std::uint64_t>(from) < size && fd_ >= 0 && error_.empty()) {
    const std::size_t left =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - static_cast<std::uint64_t>(from), 1 << 30));
    if (kernel_copy) {
      const ssize_t n = ::copy_file_range(from_fd, &from, fd_, nullptr, left, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      // Not between these files (other file systems, old kernels) or a
      // fault: the copy by hand goes on from here and tells which side failed.
      kernel_copy = false;
      continue;
    }
    block.resize(std::min<std::size_t>(left, kDrainAt));
    const ssize_t n = ::pread(from_fd, block.data(), block.size(), from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_error = n == 0 ? "it ended early" : std::strerror(errno);
      return false;
    }
    WriteAll(block.data(), static_cast<std::size_t>(n));
    from += n;
  }
  return true;
}

void TextFileWriter::WriteAll(const char* p, std::size_t left) {
  while (left > 0 && fd_ >= 0 && error_.empty()) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      const int failure = errno;
      if (failure == EINTR) continue;
      // A direct write the file system does not take as it is (a partial
      // write left the file off the alignment): the rest goes through the cache.
      if (failure == EINVAL && DropDirect()) continue;
      errno = failure;
      error_ = ErrnoText("cannot write", target_);
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool TextFileWriter::Commit() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "cannot write " + target_ + ": not open";
    return false;
  }
  Drain();
  EndBypass();
  if (::close(fd_) != 0 && error_.empty()) error_ = ErrnoText("cannot write", target_);
  fd_ = -1;
  if (error_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = ErrnoText("cannot replace", target_);
  }
  if (!error_.empty()) {
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void TextFileWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace quarvis
