#include "model/faces.h"

#include <algorithm>
#include <bit>

#include "common/huge_pages.h"

namespace quarvis {

namespace {

// The corners of each face as bits.
constexpr unsigned FaceMask(int f) {
  unsigned m = 0;
  for (int c = 0; c < 4; ++c) m |= 1u << kFaceCorners[f][c];
  return m;
}
constexpr unsigned kFaceMask[6] = {FaceMask(0), FaceMask(1), FaceMask(2), FaceMask(3), FaceMask(4), FaceMask(5)};

bool IsSolid(std::int32_t kNOD) { return kNOD == 6 || kNOD == 8; }

// Corners 6 and 8 of a pentahedron, which repeat corners 5 and 7, as bits:
// they take no part in matching.
unsigned SkippedCorners(std::int32_t kNOD) { return kNOD == 6 ? 0xA0u : 0u; }

// Adds to held the skipped corners of e whose node is that of a held corner:
// the corners at a shared node, when held lists the matched ones.
unsigned WithRepeats(const SceneElement& e, unsigned held) {
  for (int c : {5, 7}) {
    if (!(SkippedCorners(e.kNOD) >> c & 1u)) continue;
    for (int k = 0; k < 8; ++k)
      if ((held >> k & 1u) && e.nodes[k] == e.nodes[c]) held |= 1u << c;
  }
  return held;
}

// The face of an element whose corners all lie at shared nodes: the last
// such face; -1 when none does.
int FaceOf(std::int32_t kNOD, unsigned held) {
  int face = -1;
  for (int f = 0; f < 6; ++f) {
    if (f == 5 && kNOD == 6) continue;
    if ((held & kFaceMask[f]) == kFaceMask[f]) face = f;
  }
  return face;
}

int UsedPlaces(std::int32_t kNOD) { return kNOD < 6 ? kNOD : 8; }

// Whether the examination of (a, b), b > a, is repeated by that of (b, a),
// which comes later in the walk and leaves the same two marks: then (a, b)
// can be passed over, as its marks are overwritten anyway. Both count the
// same distinct shared nodes and find the same faces; only the rule that
// three shared nodes suffice when the first element is a pentahedron differs,
// so a pentahedron a against a hexahedron b must be examined as it comes.
bool RepeatedLater(std::int32_t kNOD_a, std::int32_t kNOD_b) {
  return IsSolid(kNOD_b) && !(kNOD_a == 6 && kNOD_b != 6);
}

// The examination of one ordered pair (a, b): writes the two marks when the
// shared nodes lie on a face of each.
void MarkPair(const std::vector<SceneElement>& elements, std::int32_t a, std::int32_t b, FaceMarks& marks) {
  const SceneElement& A = elements[a];
  const SceneElement& B = elements[b];
  // The corners of each element that match a corner of the other, the
  // skipped corners of a pentahedron aside.
  const unsigned skipA = SkippedCorners(A.kNOD), skipB = SkippedCorners(B.kNOD);
  unsigned heldA = 0, heldB = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned row = 0;
    for (int j = 0; j < 8; ++j) row |= static_cast<unsigned>(A.nodes[i] == B.nodes[j]) << j;
    row &= ~skipB;
    if ((skipA >> i & 1u) || row == 0) continue;
    heldA |= 1u << i;
    heldB |= row;
  }
  if (std::popcount(heldA) < 3) return;
  // Each shared node number counts once, however many corners repeat it (the
  // collapsed corners of a tetrahedron).
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(heldA >> i & 1u)) continue;
    bool seen = false;
    for (int k = 0; k < i && !seen; ++k) seen = (heldA >> k & 1u) && A.nodes[k] == A.nodes[i];
    if (!seen) ++count;
  }
  if (!(count == 4 || (count == 3 && A.kNOD == 6))) return;
  const int fa = FaceOf(A.kNOD, WithRepeats(A, heldA));
  const int fb = FaceOf(B.kNOD, WithRepeats(B, heldB));
  if (fa < 0 || fb < 0) return;
  if (A.part == B.part) {
    marks[a][fa] = b + 1;
    marks[b][fb] = a + 1;
  } else {
    marks[a][fa] = -(b + 1);
    marks[b][fb] = -(a + 1);
  }
}

}  // namespace

FaceMarks MarkSharedFaces(const ModelTables& model) {
  const std::vector<SceneElement>& elements = model.elements;
  const std::int32_t count = static_cast<std::int32_t>(elements.size());
  FaceMarks marks;
  AssignLarge(marks, elements.size(), std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 0});
  bool any_solid = false;
  for (std::int32_t e = 0; e < count; ++e) {
    if (elements[e].kNOD == 6) marks[e][5] = kCollapsedFace;
    any_solid = any_solid || IsSolid(elements[e].kNOD);
  }
  if (!any_solid) return marks;

  // Elements at each node record (compressed rows).
  const std::size_t records = model.nodeXYZ.size();
  std::vector<std::int32_t> start;
  AssignLarge(start, records + 1, 0);
  for (const SceneElement& e : elements) {
    const int places = UsedPlaces(e.kNOD);
    for (int i = 0; i < places; ++i) ++start[e.nodes[i] + 1];
  }
  for (std::size_t r = 0; r < records; ++r) start[r + 1] += start[r];
  std::vector<std::int32_t> at;
  AssignLarge(at, static_cast<std::size_t>(start[records]), 0);
  {
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::int32_t e = 0; e < count; ++e) {
      const int places = UsedPlaces(elements[e].kNOD);
      for (int i = 0; i < places; ++i) at[fill[elements[e].nodes[i]]++] = e;
    }
  }

  // Each solid against the elements that share a node with it, in element
  // order: the same marks, written in the same order, as the walk over all
  // pairs, since pairs without a shared node write nothing. A pair writes
  // only when three or more nodes are shared, and b appears in the lists of
  // a's corners at least once per shared node, so elements seen fewer than
  // three times are passed over without examining the pair. A pair of
  // solids is examined once, at its later place (see RepeatedLater).
  std::vector<std::uint8_t> hits;
  AssignLarge(hits, elements.size(), std::uint8_t{0});
  std::vector<std::int32_t> touched, candidates;
  for (std::int32_t a = 0; a < count; ++a) {
    if (!IsSolid(elements[a].kNOD)) continue;
    touched.clear();
    candidates.clear();
    for (int i = 0; i < 8; ++i) {
      const std::int32_t r = elements[a].nodes[i];
      for (std::int32_t k = start[r]; k < start[r + 1]; ++k) {
        const std::int32_t b = at[k];
        if (hits[b] == 0) touched.push_back(b);
        // At most 64 hits (8 corners, 8 places each): a byte holds them.
        if (++hits[b] == 3) candidates.push_back(b);
      }
    }
    for (std::int32_t b : touched) hits[b] = 0;
    std::sort(candidates.begin(), candidates.end());
    for (std::int32_t b : candidates)
      if (b < a || (b > a && !RepeatedLater(elements[a].kNOD, elements[b].kNOD))) MarkPair(elements, a, b, marks);
  }
  return marks;
}

ElementsByPart GroupElementsByPart(const ModelTables& model) {
  ElementsByPart g;
  g.first.assign(model.parts.size() + 1, 0);
  std::vector<std::int32_t> position(model.elements.size(), -1);
  for (std::size_t e = 0; e < model.elements.size(); ++e) {
    position[e] = model.PartPosition(model.elements[e].part);
    if (position[e] >= 0) ++g.first[position[e] + 1];
  }
  for (std::size_t p = 0; p < model.parts.size(); ++p) g.first[p + 1] += g.first[p];
  g.order.resize(static_cast<std::size_t>(g.first.back()));
  std::vector<std::int32_t> fill(g.first.begin(), g.first.end() - 1);
  for (std::size_t e = 0; e < model.elements.size(); ++e)
    if (position[e] >= 0) g.order[fill[position[e]]++] = static_cast<std::int32_t>(e);
  return g;
}

PartFaces CollectPartFaces(const ModelTables& model, const FaceMarks& marks, const ElementsByPart& groups,
                           std::size_t part_position, std::vector<std::int32_t>& stamp, std::int32_t stamp_value) {
  PartFaces out;
  std::int32_t e = 0;
  auto add = [&](std::int32_t n0, std::int32_t n1, std::int32_t n2, std::int32_t n3) {
    out.faces.push_back({n0, n1, n2, n3});
    out.elements.push_back(e);
    for (std::int32_t r : {n0, n1, n2, n3}) {
      if (stamp[r] == stamp_value) continue;
      stamp[r] = stamp_value;
      out.nodes.push_back(r);
    }
  };
  for (std::int32_t k = groups.first[part_position]; k < groups.first[part_position + 1]; ++k) {
    e = groups.order[k];
    const SceneElement& el = model.elements[e];
    if (IsSolid(el.kNOD)) {
      out.iTYPE = 1;
      for (int f = 0; f < 6; ++f) {
        if (f == 5 && el.kNOD == 6) continue;
        if (marks[e][f] > 0) continue;
        const int* c = kFaceCorners[f];
        const std::array<std::int32_t, 4> face = {el.nodes[c[0]], el.nodes[c[1]], el.nodes[c[2]], el.nodes[c[3]]};
        if (!FaceCollapses(face)) add(face[0], face[1], face[2], face[3]);
      }
    } else if (el.kNOD == 4) {
      out.iTYPE = 2;
      const std::array<std::int32_t, 4> face = {el.nodes[0], el.nodes[1], el.nodes[2], el.nodes[3]};
      if (!FaceCollapses(face)) add(face[0], face[1], face[2], face[3]);
    } else if (el.kNOD == 2) {
      out.iTYPE = 3;
      add(el.nodes[0], el.nodes[1], el.nodes[1], el.nodes[0]);
    }
  }
  return out;
}

void CompactNodes(const ModelTables& model, const PartFaces& collected, PartGeometry& part,
                  std::vector<std::int32_t>& stamp, std::vector<std::int32_t>& position_of, std::int32_t stamp_value) {
  part.faces.resize(collected.faces.size());
  part.face_elements = collected.elements;
  part.nodes.clear();
  part.records.clear();
  part.nodes.reserve(collected.nodes.size());
  part.records.reserve(collected.nodes.size());
  for (std::size_t j = 0; j < collected.faces.size(); ++j) {
    for (int k = 0; k < 4; ++k) {
      const std::int32_t r = collected.faces[j][k];
      if (stamp[r] != stamp_value) {
        stamp[r] = stamp_value;
        position_of[r] = static_cast<std::int32_t>(part.nodes.size());
        part.nodes.push_back(model.node_numbers[r]);
        part.records.push_back(r);
      }
      part.faces[j][k] = position_of[r];
    }
  }
}

}  // namespace quarvis
