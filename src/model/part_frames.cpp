#include "model/part_frames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "common/huge_pages.h"

namespace quarvis {

namespace {

std::string SystemError(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, size -= static_cast<std::size_t>(n), offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

PartFrames::~PartFrames() {
  if (fd_ >= 0) ::close(fd_);
}

bool PartFrames::Open(const std::vector<PartGeometry>& parts, std::size_t frame_count, std::uint64_t memory_budget,
                      const std::string& folder, std::string& error) {
  parts_ = &parts;
  frames_ = frame_count;
  first_.assign(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p) first_[p + 1] = first_[p] + parts[p].records.size() * frame_count;
  const std::uint64_t bytes = first_.back() * sizeof(Vec3);
  if (bytes <= memory_budget) {
    AssignLarge(memory_, static_cast<std::size_t>(first_.back()), Vec3{0.0, 0.0, 0.0});
    return true;
  }
  const std::string dir = folder.empty() ? "." : folder;
  std::string path = dir + "/quarvis-frames-XXXXXX";
  fd_ = ::mkstemp(path.data());
  if (fd_ < 0) {
    error = SystemError("cannot create the frames' temporary file", path);
    return false;
  }
  ::unlink(path.c_str());
  return true;
}

bool PartFrames::Store(std::size_t t, const std::vector<Vec3>& by_slot, std::string& error) {
  for (std::size_t p = 0; p < parts_->size(); ++p) {
    const std::vector<std::int32_t>& slots = (*parts_)[p].frame_slots;
    const std::size_t n = slots.size();
    Vec3* out = nullptr;
    if (fd_ < 0) {
      out = memory_.data() + first_[p] + t * n;
    } else {
      gather_.resize(n);
      out = gather_.data();
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = by_slot[slots[i]];
    if (fd_ >= 0 && n > 0 && !WriteAt(fd_, out, n * sizeof(Vec3), (first_[p] + t * n) * sizeof(Vec3))) {
      error = SystemError("cannot write the frames' temporary file", "for frame " + std::to_string(t));
      return false;
    }
  }
  return true;
}

std::shared_ptr<const Vec3> PartFrames::Part(std::size_t p, std::string& error) const {
  const std::size_t count = static_cast<std::size_t>(first_[p + 1] - first_[p]);
  // Memory: a pointer that owns nothing.
  if (fd_ < 0) return std::shared_ptr<const Vec3>(std::shared_ptr<const Vec3>(), memory_.data() + first_[p]);
  static const Vec3 kNone{};
  if (count == 0) return std::shared_ptr<const Vec3>(std::shared_ptr<const Vec3>(), &kNone);
  // Mappings begin on a page; a block begins on a point (8-byte aligned).
  const std::uint64_t offset = first_[p] * sizeof(Vec3);
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const std::size_t length = static_cast<std::size_t>(offset - start + count * sizeof(Vec3));
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(start));
  if (mapped == MAP_FAILED) {
    error = SystemError("cannot map the frames' temporary file", "for part " + (*parts_)[p].kpartNAME);
    return nullptr;
  }
  const Vec3* points = reinterpret_cast<const Vec3*>(static_cast<const char*>(mapped) + (offset - start));
  return std::shared_ptr<const Vec3>(points, [mapped, length](const Vec3*) { ::munmap(mapped, length); });
}

}  // namespace quarvis
