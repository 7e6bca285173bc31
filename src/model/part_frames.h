#pragma once
// The frames of a dynamic scene kept part by part, the way the scene writers
// use them: part p's frame t is the positions of its points in the order of
// PartGeometry::records, and a part's frames follow each other.
//
// The store is in memory when it fits the given budget, else in a temporary
// file beside the outputs that is unlinked as soon as it is created, so that
// nothing stays behind whether the step ends well or not. The file is
// written once, frame by frame, and read through the page cache by mapping
// each part's block: no copy of it, and no fresh memory to fill.
//
// Frames of a d3plot family's 4-byte coordinates can be kept as the states
// wrote them (floats, half the bytes of points): a point is then computed
// when it is read, initial + scale * (written - initial), as the reading
// computes it for points, so the scene's bytes do not depend on the way the
// frames were kept.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/uninitialized_allocator.h"
#include "common/vec3.h"
#include "model/part_geometry.h"

namespace quarvis {

using WrittenPosition = std::array<float, 3>;

// The point of a position as written: initial + scale * (written - initial).
inline Vec3 WrittenPoint(const WrittenPosition& w, const Vec3& initial, double scale) {
  return {(w[0] - initial[0]) * scale + initial[0], (w[1] - initial[1]) * scale + initial[1],
          (w[2] - initial[2]) * scale + initial[2]};
}

// Frames kept as written: the model's points, indexed by node record, and
// the scale of the displacements.
struct WrittenFrames {
  const std::vector<Vec3>* initial = nullptr;
  double scale = 1.0;
};

// One part's frames as the store gives them: in the store's memory, or read
// from its file into a buffer that the store's next Block call reuses.
class PartFrameBlock {
 public:
  // Point i of frame t.
  Vec3 At(std::size_t t, std::size_t i) const {
    if (points_) return points_[t * n_ + i];
    const Vec3& initial = (*written_.initial)[static_cast<std::size_t>(records_[i])];
    if (initial_frame_[t]) return initial;
    return WrittenPoint(positions_[t * n_ + i], initial, written_.scale);
  }

 private:
  friend class PartFrames;
  std::size_t n_ = 0;
  const Vec3* points_ = nullptr;  // a store of points
  const WrittenPosition* positions_ = nullptr;  // else positions as written
  const std::int32_t* records_ = nullptr;
  const std::uint8_t* initial_frame_ = nullptr;
  WrittenFrames written_;
};

class PartFrames {
 public:
  PartFrames() = default;
  ~PartFrames();
  PartFrames(const PartFrames&) = delete;
  PartFrames& operator=(const PartFrames&) = delete;

  // Room for frame_count frames of every part; in memory when that takes at
  // most memory_budget bytes, else in a file created in folder. False with
  // error set when the file cannot be created. With written, the frames
  // are kept as written (StoreWritten, StoreInitial), else as points (Store).
  bool Open(const std::vector<PartGeometry>& parts, std::size_t frame_count, std::uint64_t memory_budget,
            const std::string& folder, std::string& error, const WrittenFrames* written = nullptr);
  bool InFile() const { return fd_ >= 0; }
  bool KeepsWritten() const { return written_.initial != nullptr; }

  // Stores frame t from positions per frame slot (PartGeometry::frame_slots):
  // points into a store of points, positions as written into one that keeps
  // them; False with error set when the file cannot be written (or the
  // frame does not suit the store).
  bool Store(std::size_t t, const std::vector<Vec3>& by_slot, std::string& error);
  bool StoreWritten(std::size_t t, const std::vector<WrittenPosition>& by_slot, std::string& error);
  // In a store of positions as written: frame t shows the model's initial
  // points (the undeformed model before the first state); nothing is written.
  void StoreInitial(std::size_t t) { initial_frame_[t] = 1; }

  // The frames of part p, frame after frame: point i of frame t at
  // [t * n + i]; null with error set when the file cannot be read. From a
  // file the part's block is mapped, not copied, and stays mapped while the
  // pointer (or a copy) lives; call once every frame is stored. A store of
  // points only.
  std::shared_ptr<const Vec3> Part(std::size_t p, std::string& error) const;
  // The same for either kind of store; false with error set when the file
  // cannot be read. From a file the part's block is read into a buffer of
  // the store's, which the next call reuses: one block at a time, on one
  // thread, each part once (its pages then leave the file). Read, not
  // mapped: a pass over a mapping of page-cache pages costs several times
  // a copy into memory on large pages.
  bool Block(std::size_t p, PartFrameBlock& block, std::string& error) const;

 private:
  std::size_t PointBytes() const { return KeepsWritten() ? sizeof(WrittenPosition) : sizeof(Vec3); }
  // Part p's block mapped from the file (held while the pointer lives).
  std::shared_ptr<const void> Map(std::size_t p, std::string& error) const;
  // Marks part p's block read and drops its pages from the file.
  void DropRead(std::size_t p) const;
  template <class Point, class Memory>
  bool StoreFrame(std::size_t t, const std::vector<Point>& by_slot, Memory& memory, std::string& error);

  const std::vector<PartGeometry>* parts_ = nullptr;
  std::size_t frames_ = 0;
  std::vector<std::uint64_t> first_;  // first point of each part's block, in points
  std::vector<Vec3> memory_;
  WrittenFrames written_;
  // Positions as written, filled frame by frame: not zero-filled first.
  std::vector<WrittenPosition, UninitializedAllocator<WrittenPosition>> written_memory_;
  std::vector<std::uint8_t> initial_frame_;  // per frame, in a store of positions as written
  std::vector<unsigned char> gather_;  // one part's frame on its way to the file
  // One part's frames read back from the file (Block), reused part after part.
  mutable std::vector<unsigned char, UninitializedAllocator<unsigned char>> block_buffer_;
  mutable std::vector<std::uint8_t> read_;  // per part: its block read from the file (Block)
  int fd_ = -1;
};

}  // namespace quarvis
