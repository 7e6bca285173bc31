/*
 * Keeps every part's frames in one block per part: in a vector in memory, or in an unlinked
 * temporary file, as Open decides against a byte budget. first_ holds each block's first point, so
 * frame t of part p starts at first_[p] + t * n. Store or StoreWritten spreads each frame from
 * per-slot positions into every part's block. Once every frame is stored, Part maps one block of a
 * store of points, or Block reads one block into a reused buffer and releases its file pages.
 */
#include "model/part_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "common/huge_pages.h"

namespace quarvis {

namespace {

// Reads errno, so it must be called right after the failing system call.
std::string SystemError(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// pwrite leaves the descriptor's offset alone. Partial writes are continued and EINTR is retried;
// a zero or failed write gives false.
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

bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Without this, errno would keep an unrelated value and SystemError would report it.
    if (n == 0) errno = EIO;  // the file ends before the block: said as an I/O fault
    if (n <= 0) return false;
    p += n, size -= static_cast<std::size_t>(n), offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

// The file was unlinked at creation, so closing the last descriptor frees its space.
PartFrames::~PartFrames() {
  if (fd_ >= 0) ::close(fd_);
}

bool PartFrames::Open(const std::vector<PartGeometry>& parts, std::size_t frame_count, std::uint64_t memory_budget,
                      const std::string& folder, std::string& error, const WrittenFrames* written) {
  parts_ = &parts;
  frames_ = frame_count;
  written_ = written ? *written : WrittenFrames{};
  // Flags exist only in a store of positions as written; elsewhere StoreInitial has nothing to
  // mark.
  initial_frame_.assign(KeepsWritten() ? frame_count : 0, 0);
  first_.assign(parts.size() + 1, 0);
  // Prefix sums of records times frames. For example, parts of 3 and 5 records with 10 frames give
  // first_ = {0, 30, 80}.
  for (std::size_t p = 0; p < parts.size(); ++p) first_[p + 1] = first_[p] + parts[p].records.size() * frame_count;
  // For example, 80 points of written positions take 80 * 12 = 960 bytes.
  const std::uint64_t bytes = first_.back() * PointBytes();
  if (bytes <= memory_budget) {
    const std::size_t points = static_cast<std::size_t>(first_.back());
    if (KeepsWritten()) {
      // Not zero-filled: every frame is stored before it is read, and the
      // block of a frame StoreInitial marks is never touched.
      ReserveLarge(written_memory_, points);
      written_memory_.resize(points);
    } else {
      AssignLarge(memory_, points, Vec3{0.0, 0.0, 0.0});
    }
    return true;
  }
  const std::string dir = folder.empty() ? "." : folder;
  std::string path = dir + "/quarvis-frames-XXXXXX";
  // mkstemp replaces the XXXXXX in path itself, so path then names the file created.
  fd_ = ::mkstemp(path.data());
  if (fd_ < 0) {
    error = SystemError("cannot create the frames' temporary file", path);
    return false;
  }
  ::unlink(path.c_str());
  // Read flags are needed only for a file, where Block may read each part once.
  read_.assign(parts.size(), 0);
  return true;
}

template <class Point, class Memory>
bool PartFrames::StoreFrame(std::size_t t, const std::vector<Point>& by_slot, Memory& memory, std::string& error) {
  for (std::size_t p = 0; p < parts_->size(); ++p) {
    const std::vector<std::int32_t>& slots = (*parts_)[p].frame_slots;
    const std::size_t n = slots.size();
    Point* out = nullptr;
    if (fd_ < 0) {
      // In memory the frame goes straight to its place in the block; for a file, it is gathered in
      // gather_ and written at the same offset in bytes.
      out = memory.data() + first_[p] + t * n;
    } else {
      gather_.resize(n * sizeof(Point));
      out = reinterpret_cast<Point*>(gather_.data());
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = by_slot[slots[i]];
    // Parts without slots write nothing.
    if (fd_ >= 0 && n > 0 && !WriteAt(fd_, out, n * sizeof(Point), (first_[p] + t * n) * sizeof(Point))) {
      error = SystemError("cannot write the frames' temporary file", "for frame " + std::to_string(t));
      return false;
    }
  }
  return true;
}

bool PartFrames::Store(std::size_t t, const std::vector<Vec3>& by_slot, std::string& error) {
  if (KeepsWritten()) {
    error = "frame " + std::to_string(t) + " comes as points to a store of positions as written";
    return false;
  }
  return StoreFrame(t, by_slot, memory_, error);
}

bool PartFrames::StoreWritten(std::size_t t, const std::vector<WrittenPosition>& by_slot, std::string& error) {
  if (!KeepsWritten()) {
    error = "frame " + std::to_string(t) + " comes as written positions to a store of points";
    return false;
  }
  return StoreFrame(t, by_slot, written_memory_, error);
}

// begin is rounded up and end down to whole pages. For example, with 4096-byte pages, a block over
// bytes 5000..20000 punches 8192..16384 and leaves the pages it shares with neighbouring blocks.
void PartFrames::DropRead(std::size_t p) const {
  read_[p] = 1;
  // The whole pages of the block leave the file: the page cache lets them
  // go without writing them to disk, and the dirty pages of a large store
  // do not hold up the writing of the scene. A page shared with a block not
  // yet read stays.
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t begin = (first_[p] * PointBytes() + page - 1) / page * page;
  const std::uint64_t end = first_[p + 1] * PointBytes() / page * page;
  if (end > begin)
    ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(begin),
                static_cast<off_t>(end - begin));  // only a saving: where it fails the pages stay
}

std::shared_ptr<const void> PartFrames::Map(std::size_t p, std::string& error) const {
  const std::size_t count = static_cast<std::size_t>(first_[p + 1] - first_[p]);
  static const Vec3 kNone{};
  // An empty part gets a non-null pointer that owns nothing, so a null result always means
  // failure.
  if (count == 0) return std::shared_ptr<const void>(std::shared_ptr<const void>(), &kNone);
  // Mappings begin on a page; a block begins on a point (4-byte aligned).
  const std::uint64_t offset = first_[p] * PointBytes();
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // For example, with an offset of 5000 and 4096-byte pages, the mapping starts at 4096, and the
  // points begin 904 bytes into it.
  const std::uint64_t start = offset / page * page;
  const std::size_t length = static_cast<std::size_t>(offset - start + count * PointBytes());
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(start));
  if (mapped == MAP_FAILED) {
    error = SystemError("cannot map the frames' temporary file", "for part " + (*parts_)[p].kpartNAME);
    return nullptr;
  }
  const void* points = static_cast<const char*>(mapped) + (offset - start);
  // The deleter unmaps with the mapping's own address and length, not the offset pointer it
  // receives.
  return std::shared_ptr<const void>(points, [mapped, length](const void*) { ::munmap(mapped, length); });
}

std::shared_ptr<const Vec3> PartFrames::Part(std::size_t p, std::string& error) const {
  if (KeepsWritten()) {
    error = "the frames are kept as written, not as points";
    return nullptr;
  }
  // Memory: a pointer that owns nothing.
  if (fd_ < 0) return std::shared_ptr<const Vec3>(std::shared_ptr<const Vec3>(), memory_.data() + first_[p]);
  std::shared_ptr<const void> mapped = Map(p, error);
  if (!mapped) return nullptr;
  // Shares the mapping's owner, so the block stays mapped while this pointer or any copy lives.
  return std::shared_ptr<const Vec3>(mapped, static_cast<const Vec3*>(mapped.get()));
}

bool PartFrames::Block(std::size_t p, PartFrameBlock& block, std::string& error) const {
  block = PartFrameBlock();
  block.n_ = (*parts_)[p].records.size();
  const void* from_file = nullptr;
  if (fd_ >= 0) {
    // A second read is refused because DropRead has already released that part's file pages.
    if (read_[p]) {
      error = "the frames of part " + (*parts_)[p].kpartNAME + " were read from the temporary file once already";
      return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(first_[p + 1] - first_[p]) * PointBytes();
    // The buffer is sized once, for the largest part, so later blocks fit without another
    // allocation.
    if (bytes > block_buffer_.capacity()) {
      // Room for the largest part once: its memory is then faulted in once.
      std::uint64_t largest = 0;
      for (std::size_t q = 0; q < parts_->size(); ++q) largest = std::max(largest, first_[q + 1] - first_[q]);
      // Frees the old storage before reserving, so two buffers are never held at once.
      block_buffer_ = {};
      ReserveLarge(block_buffer_, static_cast<std::size_t>(largest) * PointBytes());
    }
    block_buffer_.resize(bytes);
    if (!ReadAt(fd_, block_buffer_.data(), bytes, first_[p] * PointBytes())) {
      error = SystemError("cannot read the frames' temporary file", "for part " + (*parts_)[p].kpartNAME);
      return false;
    }
    from_file = block_buffer_.data();
    // Marked only after a successful read, so a failed read may be retried.
    DropRead(p);
  }
  if (!KeepsWritten()) {
    // In a store of points, At indexes points_ directly.
    block.points_ = fd_ >= 0 ? static_cast<const Vec3*>(from_file) : memory_.data() + first_[p];
    return true;
  }
  // Written positions need the records, the per-frame initial flags and the scale, so At can
  // compute each point.
  block.positions_ =
      fd_ >= 0 ? static_cast<const WrittenPosition*>(from_file) : written_memory_.data() + first_[p];
  block.records_ = (*parts_)[p].records.data();
  block.initial_frame_ = initial_frame_.data();
  block.written_ = written_;
  return true;
}

}  // namespace quarvis
