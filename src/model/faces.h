#pragma once
// Exterior faces of the parts.
//
// A solid's six faces list four corners each (corners 1..8):
//   1: 4 1 5 8   2: 2 3 7 6   3: 1 2 6 5   4: 3 4 8 7   5: 1 4 3 2   6: 5 6 7 8
// A pentahedron (kNOD 6) repeats corner 5 as 6 and corner 7 as 8: corners 6
// and 8 take no part in matching, faces 3 and 4 are triangles and face 6 is
// never drawn.
//
// Face marks, six per element: 0 no neighbour; k + 1 element k of the same
// part shares the face (not drawn); -(k + 1) element k of another part shares
// it (drawn); kCollapsedFace for face 6 of a pentahedron (not drawn).

#include <array>
#include <cstdint>
#include <vector>

#include "model/model_tables.h"
#include "model/part_geometry.h"

namespace quarvis {

inline constexpr std::int32_t kCollapsedFace = 9999999;
inline constexpr int kFaceCorners[6][4] = {{3, 0, 4, 7}, {1, 2, 6, 5}, {0, 1, 5, 4},
                                           {2, 3, 7, 6}, {0, 3, 2, 1}, {4, 5, 6, 7}};

using FaceMarks = std::vector<std::array<std::int32_t, 6>>;

// The marks that examining every solid a against every other element b, in
// the order a = 0, 1, ... and within it b = 0, 1, ..., leaves behind. Only
// pairs that share a node can mark a face, so b runs over the elements that
// share a node with a, found through a node-to-element index: linear in the
// model for ordinary meshes.
FaceMarks MarkSharedFaces(const ModelTables& model);

// Faces (as node record indexes) and the distinct node records in
// first-occurrence order of one part, from its elements in element order.
struct PartFaces {
  std::int32_t iTYPE = 0;  // 0 when the part has no element
  std::vector<std::array<std::int32_t, 4>> faces;
  std::vector<std::int32_t> elements;  // the element index of each face
  std::vector<std::int32_t> nodes;
};

// Elements of every named part, grouped once in element order:
// elements of parts[p] are order[first[p]] .. order[first[p + 1] - 1].
struct ElementsByPart {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> order;
};
ElementsByPart GroupElementsByPart(const ModelTables& model);

// stamp: scratch indexed by node record, sized NNOD_temp, reused across
// parts; stamp_value must differ from every value used before.
PartFaces CollectPartFaces(const ModelTables& model, const FaceMarks& marks, const ElementsByPart& groups,
                           std::size_t part_position, std::vector<std::int32_t>& stamp, std::int32_t stamp_value);

// Turns the faces' node records into positions in the part's node table
// (node numbers and records in first-occurrence order). position_of: scratch indexed by
// node record, with stamp as in CollectPartFaces.
void CompactNodes(const ModelTables& model, const PartFaces& collected, PartGeometry& part,
                  std::vector<std::int32_t>& stamp, std::vector<std::int32_t>& position_of, std::int32_t stamp_value);

}  // namespace quarvis
