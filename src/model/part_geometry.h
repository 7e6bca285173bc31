#pragma once
// One part's drawable surface: faces as positions into the part's own node
// list, and that list of node numbers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvis {

class PartGeometry {
 public:
  std::int32_t kPAT = 0;   // part index; also the palette index
  std::int32_t iTYPE = 0;  // 1 solid, 2 shell, 3 beam (2 for a named part without elements)
  std::string kpartNAME;   // scene name
  std::int32_t in_set = 0; // 1 once written as a member of a part set

  std::vector<std::array<std::int32_t, 4>> faces;  // node-table positions of each face's corners
  std::vector<std::int32_t> face_elements;         // the model element each face comes from (its index)
  std::vector<std::int32_t> nodes;                 // node numbers, first-occurrence order

  // Where the part's points come from: node record index of each node (for
  // the initial positions) and its slot in an animation frame.
  std::vector<std::int32_t> records;
  std::vector<std::int32_t> frame_slots;

  std::int32_t number_SF() const { return static_cast<std::int32_t>(faces.size()); }
  std::int32_t number_ND() const { return static_cast<std::int32_t>(nodes.size()); }
};

// The points handed to a part writer: point n of the part is
// positions[index[n]].
struct PointTable {
  const std::array<double, 3>* positions = nullptr;
  const std::int32_t* index = nullptr;
};

}  // namespace quarvis

namespace quarvis {

// The corners a writer draws for a stored face, by the first rule that
// applies: p1 = p2 gives the line p0 p1 (a beam); p0 = p1 the triangle
// p1 p2 p3; p2 = p3 the triangle p0 p1 p2; otherwise the quadrilateral.
// Returns the number of corners written to out.
inline int DrawnCorners(const std::array<std::int32_t, 4>& f, std::int32_t out[4]) {
  if (f[1] == f[2]) {
    out[0] = f[0], out[1] = f[1];
    return 2;
  }
  if (f[0] == f[1]) {
    out[0] = f[1], out[1] = f[2], out[2] = f[3];
    return 3;
  }
  if (f[2] == f[3]) {
    out[0] = f[0], out[1] = f[1], out[2] = f[2];
    return 3;
  }
  out[0] = f[0], out[1] = f[1], out[2] = f[2], out[3] = f[3];
  return 4;
}

// True when the corners drawn for a stored face span no area: fewer than
// three of them differ (a face of a tetrahedron stored as a hexahedron
// whose corners repeat, a shell whose nodes repeat). Such faces are not
// drawn in any scene.
inline bool FaceCollapses(const std::array<std::int32_t, 4>& f) {
  std::int32_t c[4];
  const int n = DrawnCorners(f, c);
  int distinct = 0;
  for (int i = 0; i < n; ++i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || c[j] == c[i];
    distinct += !seen;
  }
  return distinct < 3;
}

}  // namespace quarvis
