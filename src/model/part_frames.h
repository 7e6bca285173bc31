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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/vec3.h"
#include "model/part_geometry.h"

namespace quarvis {

class PartFrames {
 public:
  PartFrames() = default;
  ~PartFrames();
  PartFrames(const PartFrames&) = delete;
  PartFrames& operator=(const PartFrames&) = delete;

  // Room for frame_count frames of every part; in memory when that takes at
  // most memory_budget bytes, else in a file created in folder. False with
  // error set when the file cannot be created.
  bool Open(const std::vector<PartGeometry>& parts, std::size_t frame_count, std::uint64_t memory_budget,
            const std::string& folder, std::string& error);
  bool InFile() const { return fd_ >= 0; }

  // Stores frame t from positions per frame slot (PartGeometry::frame_slots).
  bool Store(std::size_t t, const std::vector<Vec3>& by_slot, std::string& error);

  // The frames of part p, frame after frame: point i of frame t at
  // [t * n + i]; null with error set when the file cannot be read. From a
  // file the part's block is mapped, not copied, and stays mapped while the
  // pointer (or a copy) lives; call once every frame is stored.
  std::shared_ptr<const Vec3> Part(std::size_t p, std::string& error) const;

 private:
  const std::vector<PartGeometry>* parts_ = nullptr;
  std::size_t frames_ = 0;
  std::vector<std::uint64_t> first_;  // first point of each part's block, in points
  std::vector<Vec3> memory_;
  std::vector<Vec3> gather_;          // one part's frame on its way to the file
  int fd_ = -1;
};

}  // namespace quarvis
