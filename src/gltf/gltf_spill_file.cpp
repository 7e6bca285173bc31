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

bool GltfSpillFile::CopyTo(TextOutput& out) {
  Flush();
  if (fd_ < 0 || !error_.empty()) return false;
  // Blocks of the output's drain size go on to its file without another copy.
  std::vector<char> block(1 << 20);
  std::uint64_t done = 0;
  while (done < written_) {
    const ssize_t n = ::pread(fd_, block.data(), block.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::string("cannot read a temporary file back: ") + (n < 0 ? std::strerror(errno) : "it ended early");
      return false;
    }
    out.PutBlock(std::string_view(block.data(), static_cast<std::size_t>(n)));
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace quarvis
