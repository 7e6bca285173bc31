#include "model/faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quarvis {
namespace {

// Model with nodes 1..n at arbitrary positions and the given elements (node
// numbers, turned into node records as the model file reader does).
ModelTables MakeModel(std::int32_t node_count, const std::vector<SceneElement>& elements, std::int32_t parts = 4) {
  ModelTables m;
  m.NNOD = m.NNOD_temp = node_count;
  for (std::int32_t n = 1; n <= node_count; ++n) {
    m.node_numbers.push_back(n);
    m.nodeXYZ.push_back({static_cast<double>(n), 0, 0});
  }
  m.elements = elements;
  for (SceneElement& e : m.elements)
    for (int i = 0; i < (e.kNOD < 6 ? e.kNOD : 8); ++i) e.nodes[i] -= 1;
  m.NELE = static_cast<std::int32_t>(elements.size());
  for (std::int32_t p = 0; p < parts; ++p) m.parts.push_back({p, "part_" + std::to_string(p + 1), 0, 0.0, std::to_string(p + 1)});
  m.NPAT = m.NPAT_temp = parts;
  m.BuildIndexes();
  return m;
}

SceneElement Hex(std::int32_t part, std::array<std::int32_t, 8> n) {
  SceneElement e;
  e.kNOD = n[6] == n[7] ? 6 : 8;
  e.part = part;
  for (int i = 0; i < 8; ++i) e.nodes[i] = n[i];
  return e;
}
SceneElement Shell(std::int32_t part, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  SceneElement e;
  e.kNOD = 4;
  e.part = part;
  e.nodes[0] = a, e.nodes[1] = b, e.nodes[2] = c, e.nodes[3] = d;
  return e;
}
SceneElement Beam(std::int32_t part, std::int32_t a, std::int32_t b) {
  SceneElement e;
  e.kNOD = 2;
  e.part = part;
  e.nodes[0] = a, e.nodes[1] = b;
  return e;
}

// The examination of one ordered pair written down directly: the shared
// node numbers from a's corners, then on each element the last face whose
// corners all hold one of them.
void MarkPairDirectly(const std::vector<SceneElement>& elements, std::int32_t a, std::int32_t b, FaceMarks& marks) {
  auto skip = [](std::int32_t kNOD, int corner) { return kNOD == 6 && (corner == 5 || corner == 7); };
  const SceneElement& A = elements[a];
  const SceneElement& B = elements[b];
  std::vector<std::int32_t> shared;
  for (int i = 0; i < 8; ++i) {
    if (skip(A.kNOD, i) || std::find(shared.begin(), shared.end(), A.nodes[i]) != shared.end()) continue;
    for (int j = 0; j < 8; ++j)
      if (!skip(B.kNOD, j) && B.nodes[j] == A.nodes[i]) {
        shared.push_back(A.nodes[i]);
        break;
      }
  }
  if (!(shared.size() == 4 || (shared.size() == 3 && A.kNOD == 6))) return;
  auto face_of = [&](const SceneElement& e) {
    int face = -1;
    for (int f = 0; f < 6; ++f) {
      if (f == 5 && e.kNOD == 6) continue;
      bool all = true;
      for (int c : kFaceCorners[f])
        all = all && std::find(shared.begin(), shared.end(), e.nodes[c]) != shared.end();
      if (all) face = f;
    }
    return face;
  };
  const int fa = face_of(A), fb = face_of(B);
  if (fa < 0 || fb < 0) return;
  const std::int32_t sign = A.part == B.part ? 1 : -1;
  marks[a][fa] = sign * (b + 1);
  marks[b][fb] = sign * (a + 1);
}

// The walk over all ordered pairs, written down directly: the reference for
// the indexed search, which examines each pair of solids once.
FaceMarks MarkSharedFacesByAllPairs(const ModelTables& model) {
  FaceMarks marks(model.elements.size(), std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 0});
  const std::int32_t n = static_cast<std::int32_t>(model.elements.size());
  for (std::int32_t a = 0; a < n; ++a) {
    const std::int32_t kNOD = model.elements[a].kNOD;
    if (kNOD == 0 || kNOD == 2 || kNOD == 4) continue;
    if (kNOD == 6) marks[a][5] = kCollapsedFace;
    for (std::int32_t b = 0; b < n; ++b)
      if (b != a) MarkPairDirectly(model.elements, a, b, marks);
  }
  return marks;
}

// Faces and nodes of collected part faces as node numbers.
std::vector<std::array<std::int32_t, 4>> Numbered(const ModelTables& m, std::vector<std::array<std::int32_t, 4>> faces) {
  for (auto& face : faces)
    for (std::int32_t& r : face) r = m.node_numbers[r];
  return faces;
}
std::vector<std::int32_t> Numbered(const ModelTables& m, std::vector<std::int32_t> records) {
  for (std::int32_t& r : records) r = m.node_numbers[r];
  return records;
}

std::vector<std::array<std::int32_t, 4>> Faces(const ModelTables& m, std::size_t part) {
  FaceMarks marks = MarkSharedFaces(m);
  ElementsByPart groups = GroupElementsByPart(m);
  std::vector<std::int32_t> stamp(m.nodeXYZ.size(), 0);
  return Numbered(m, CollectPartFaces(m, marks, groups, part, stamp, 1).faces);
}

TEST(MarkSharedFaces, NeighbourCases) {
  const std::array<std::int32_t, 8> lower = {1, 2, 3, 4, 5, 6, 7, 8}, upper = {5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char* what;
    std::vector<SceneElement> elements;
    std::vector<std::size_t> faces_per_part;  // parts 0 and 1
  } cases[] = {
      {"one hexahedron", {Hex(0, lower)}, {6, 0}},
      {"two hexahedra of one part share a face", {Hex(0, lower), Hex(0, upper)}, {10, 0}},
      {"two hexahedra of two parts share a face", {Hex(0, lower), Hex(1, upper)}, {6, 6}},
      {"a pentahedron alone", {Hex(0, {1, 2, 3, 4, 5, 5, 6, 6})}, {5, 0}},
      {"pentahedra sharing a triangle", {Hex(0, {1, 2, 3, 4, 5, 5, 6, 6}), Hex(0, {1, 2, 7, 8, 5, 5, 9, 9})}, {8, 0}},
      {"a pentahedron sharing three nodes with a hexahedron",
       {Hex(0, {1, 2, 3, 4, 5, 5, 6, 6}), Hex(0, {1, 2, 10, 11, 5, 12, 13, 14})}, {11, 0}},
      // Three shared nodes match when the first of the pair is the
      // pentahedron, whichever comes first in the model.
      {"a pentahedron's triangle on a hexahedron's collapsed face",
       {Hex(0, {1, 2, 3, 4, 5, 5, 6, 6}), Hex(0, {1, 2, 10, 11, 5, 5, 13, 14})}, {9, 0}},
      {"a hexahedron's collapsed face on a later pentahedron's triangle",
       {Hex(0, {1, 2, 10, 11, 5, 5, 13, 14}), Hex(0, {1, 2, 3, 4, 5, 5, 6, 6})}, {9, 0}},
      {"a pentahedron's triangle on another part's hexahedron",
       {Hex(0, {1, 2, 3, 4, 5, 5, 6, 6}), Hex(1, {1, 2, 10, 11, 5, 5, 13, 14})}, {5, 6}},
      {"a shell on a face of the same part hides it", {Hex(0, lower), Shell(0, 5, 6, 7, 8)}, {6, 0}},
      {"a shell on a face of another part", {Hex(0, lower), Shell(1, 5, 6, 7, 8)}, {6, 1}},
      {"elements sharing all eight nodes", {Hex(0, lower), Hex(0, lower)}, {12, 0}},
      {"a beam along an edge", {Hex(0, lower), Beam(0, 1, 2)}, {7, 0}},
      // Faces whose corners collapse to a line are not drawn: a tetrahedron
      // keeps the two triangles and the quadrilateral over its other two
      // faces; a shell of two distinct nodes has no face.
      {"a tetrahedron", {Hex(0, {1, 2, 3, 4, 4, 4, 4, 4})}, {3, 0}},
      {"a tetrahedron beside a hexahedron of another part", {Hex(0, {5, 6, 7, 13, 13, 13, 13, 13}), Hex(1, lower)},
       {3, 6}},
      {"shells whose nodes repeat", {Shell(0, 1, 2, 3, 3), Shell(0, 1, 2, 2, 2), Shell(1, 4, 4, 5, 5)}, {1, 0}},
  };
  for (const Case& c : cases) {
    ModelTables m = MakeModel(14, c.elements, 2);
    EXPECT_EQ(MarkSharedFaces(m), MarkSharedFacesByAllPairs(m)) << c.what;
    EXPECT_EQ(Faces(m, 0).size(), c.faces_per_part[0]) << c.what;
    EXPECT_EQ(Faces(m, 1).size(), c.faces_per_part[1]) << c.what;
    // Only beams, stored as a b b a, are lines.
    for (std::size_t part : {0, 1})
      for (const auto& face : Faces(m, part)) {
        const bool beam = face[1] == face[2] && face[0] == face[3];
        EXPECT_TRUE(beam || !FaceCollapses(face)) << c.what;
      }
  }
}

// Random meshes: a grid of bricks with some elements degenerated (wedges,
// collapsed corners, shuffled nodes), shells and beams on their faces, parts
// mixed at random. The indexed search must leave exactly the marks of the
// walk over all pairs, overwrites included.
TEST(MarkSharedFaces, SameMarksAsTheWalkOverAllPairs) {
  std::mt19937 random(12345);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 60; ++round) {
    const int nx = 2 + pick(3), ny = 2 + pick(3), nz = 1 + pick(3);
    auto node = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    std::vector<SceneElement> elements;
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          std::array<std::int32_t, 8> n = {node(i, j, k),         node(i + 1, j, k),         node(i + 1, j + 1, k),
                                           node(i, j + 1, k),     node(i, j, k + 1),         node(i + 1, j, k + 1),
                                           node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
          switch (pick(8)) {
            case 0: n[5] = n[4], n[7] = n[6]; break;  // wedge layout
            case 1: n[7] = n[6]; break;               // pentahedron by its last corners
            case 2: n[pick(8)] = n[pick(8)]; break;   // some corner collapsed
            case 3: std::swap(n[pick(8)], n[pick(8)]); break;
            default: break;
          }
          const std::int32_t part = pick(3);
          SceneElement e = Hex(part, n);
          if (n[4] == n[5] && n[6] == n[7]) e.kNOD = 6;
          elements.push_back(e);
          if (pick(4) == 0) elements.push_back(Shell(pick(3), n[4], n[5], n[6], n[7]));
          if (pick(6) == 0) elements.push_back(Beam(pick(3), n[0], n[1]));
          if (pick(10) == 0) elements.push_back(e);  // a duplicate element
        }
    const int nodes = (nx + 1) * (ny + 1) * (nz + 1);
    ModelTables m = MakeModel(nodes, elements, 3);
    ASSERT_EQ(MarkSharedFaces(m), MarkSharedFacesByAllPairs(m)) << "round " << round;
  }
}

TEST(CollectPartFaces, FacesNodesAndKind) {
  ModelTables m = MakeModel(20, {Shell(0, 1, 2, 3, 4), Hex(1, {11, 12, 13, 14, 15, 16, 17, 18}), Beam(2, 7, 9),
                                 Hex(3, {1, 2, 3, 4, 5, 6, 7, 8}), Shell(3, 5, 6, 7, 8)},
                        5);
  FaceMarks marks = MarkSharedFaces(m);
  ElementsByPart groups = GroupElementsByPart(m);
  std::vector<std::int32_t> stamp(m.nodeXYZ.size(), 0);
  PartFaces beam = CollectPartFaces(m, marks, groups, 2, stamp, 1);
  EXPECT_EQ(beam.iTYPE, 3);
  EXPECT_EQ(Numbered(m, beam.faces), (std::vector<std::array<std::int32_t, 4>>{{7, 9, 9, 7}}));
  EXPECT_EQ(Numbered(m, beam.nodes), (std::vector<std::int32_t>{7, 9}));
  // A hexahedron followed by a shell: the last element sets the kind.
  EXPECT_EQ(CollectPartFaces(m, marks, groups, 3, stamp, 2).iTYPE, 2);
  PartFaces hex = CollectPartFaces(m, marks, groups, 1, stamp, 3);
  EXPECT_EQ(hex.iTYPE, 1);
  EXPECT_EQ(Numbered(m, hex.faces).front(), (std::array<std::int32_t, 4>{14, 11, 15, 18}));
  EXPECT_EQ(CollectPartFaces(m, marks, groups, 4, stamp, 4).iTYPE, 0) << "a part without elements";
}

TEST(CompactNodes, PositionsInFirstOccurrenceOrder) {
  ModelTables m = MakeModel(20, {Hex(0, {11, 12, 13, 14, 15, 16, 17, 18}), Beam(1, 7, 9)}, 3);
  FaceMarks marks = MarkSharedFaces(m);
  ElementsByPart groups = GroupElementsByPart(m);
  std::vector<std::int32_t> collect(m.nodeXYZ.size(), 0), compact(m.nodeXYZ.size(), 0), position(m.nodeXYZ.size());
  using Faces4 = std::vector<std::array<std::int32_t, 4>>;
  struct Case {
    std::size_t part;
    std::vector<std::int32_t> nodes;
    Faces4 faces;
  } cases[] = {
      {0,
       {14, 11, 15, 18, 12, 13, 17, 16},
       {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 4, 7, 2}, {5, 0, 3, 6}, {1, 0, 5, 4}, {2, 7, 6, 3}}},
      {1, {7, 9}, {{0, 1, 1, 0}}},
      {2, {}, {}},
  };
  std::int32_t stamp = 0;
  for (const Case& c : cases) {
    ++stamp;
    PartFaces collected = CollectPartFaces(m, marks, groups, c.part, collect, stamp);
    PartGeometry part;
    part.in_set = 1;
    CompactNodes(m, collected, part, compact, position, stamp);
    EXPECT_EQ(part.nodes, c.nodes);
    EXPECT_EQ(part.faces, c.faces);
    ASSERT_EQ(part.records.size(), part.nodes.size());
    for (std::size_t n = 0; n < part.nodes.size(); ++n) EXPECT_EQ(m.node_numbers[part.records[n]], part.nodes[n]);
  }
}

}  // namespace
}  // namespace quarvis
