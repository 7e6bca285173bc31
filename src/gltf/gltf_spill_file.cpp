#include "gltf/gltf_spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quarvis {

GltfSpillFile::~GltfSpillFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool GltfSpillFile::Open(const std::string& folder) {
  std::string name = (folder.empty() ? std::string(".") : folder) + "/.quarvis-gltf-XXXXXX";
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    error_ = "cannot make a temporary file in " + (folder.empty() ? std::string(".") : folder) + ": " +
             std::strerror(errno);
    return false;
  }
  // Gone from the folder at once: nothing is left behind, however the run ends.
  ::unlink(name.c_str());
  buffer_.reserve(kBuffer);
  return true;
}

void GltfSpillFile::Put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBuffer) Flush();
  if (bytes.size() >= kBuffer)
    Write(bytes.data(), bytes.size());
  else
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void GltfSpillFile::Flush() {
  Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void GltfSpillFile::Write(const char* p, std::size_t left) {
  while (left > 0 && fd_ >= 0 && error_.empty()) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
}

bool GltfSpillFile::CopyTo(TextFileWriter& out) {
  Flush();
  if (fd_ < 0 || !error_.empty()) return false;
  // In pieces, each dropped from this file once copied: the page cache lets
  // its pages go without writing them to disk, and a large scene's copy
  // does not hold twice its size in dirty pages.
  static constexpr std::uint64_t kPiece = std::uint64_t{64} << 20;
  std::string read_error;
  for (std::uint64_t at = 0; at < written_; at += kPiece) {
    const std::uint64_t size = std::min(kPiece, written_ - at);
    if (!out.PutFileContents(fd_, at, size, read_error)) {
      error_ = "cannot read a temporary file back: " + read_error;
      return false;
    }
    ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(size));  // only a saving: where it fails the pages stay
  }
  return true;
}

}  // namespace quarvis
