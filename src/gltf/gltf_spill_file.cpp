#include "gltf/gltf_spill_file.h"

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
  std::string read_error;
  if (out.PutFileContents(fd_, written_, read_error)) return true;
  error_ = "cannot read a temporary file back: " + read_error;
  return false;
}

}  // namespace quarvis
