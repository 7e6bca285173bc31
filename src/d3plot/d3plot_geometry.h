#pragma once
// The model of a d3plot family, as its root file describes it: nodes,
// elements of each kind and parts.

#include <cstdint>
#include <string>
#include <vector>

#include "common/vec3.h"

namespace quarvis {

// Elements of one kind. Node indices and part indices are internal and
// 0-based (into D3plotGeometry::coordinates and ::parts).
struct D3plotElements {
  int nodes_per_element = 0;
  std::vector<std::int32_t> nodes;  // nodes_per_element per element
  std::vector<std::int32_t> parts;  // per element
  std::vector<std::int64_t> ids;    // user ids, per element

  std::size_t Size() const { return parts.size(); }
  const std::int32_t* Nodes(std::size_t element) const { return nodes.data() + element * nodes_per_element; }
};

struct D3plotPart {
  std::int64_t id = 0;  // user id (index + 1 without user numbering)
  std::string title;    // empty when the file gives none
};

struct D3plotGeometry {
  std::string title;
  std::vector<Vec3> coordinates;
  std::vector<std::int64_t> node_ids;  // user ids; 1, 2, ... without user numbering
  // Solids and thick shells: 8 nodes (tetrahedra as 1,2,3,4,4,4,4,4; pentahedra
  // as 1,2,3,4,5,5,6,6); beams: 2; shells: 4.
  D3plotElements solids{8, {}, {}, {}};
  D3plotElements thick_shells{8, {}, {}, {}};
  D3plotElements beams{2, {}, {}, {}};
  D3plotElements shells{4, {}, {}, {}};
  std::vector<D3plotPart> parts;
  // What the reader had to assume (titles paired with parts in order), one
  // line each, for the step log.
  std::vector<std::string> notes;
};

}  // namespace quarvis
