#pragma once
// Ids for picking in a glTF scene: per primitive, the model's node number
// of every vertex and the id of the element every drawn triangle or line
// comes from, as SCALAR UNSIGNED_INT accessors that the primitive's extras
// name ("nodeIds", "elementIds"; docs/gltf-results.md, "Ids for picking").
//
// Element ids are the d3plot database's when the history is one (its
// elements matched to the model file's), otherwise the element's number in
// the model file (1 for its first element); "elementIdsFrom" says which.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "d3plot/d3plot_geometry.h"
#include "gltf/gltf_binary.h"
#include "model/model_tables.h"
#include "model/part_geometry.h"

namespace quarvis {

struct GltfElementIds {
  // Per model element: its id, 0 for an element the database does not have.
  // Empty: the elements' numbers in the model file.
  std::vector<std::uint32_t> id;
  std::string from = "model file";  // or "d3plot"

  std::uint32_t Of(std::int32_t element) const {
    return id.empty() ? static_cast<std::uint32_t>(element + 1) : id[static_cast<std::size_t>(element)];
  }
};

// The database's ids of the model file's elements (matched by kind and
// nodes); an id beyond 32 bits counts as none.
GltfElementIds D3plotElementIds(const ModelTables& model, const D3plotGeometry& geometry);

// Adds the accessors of the mesh's vertices (vertex i shows the part's
// point vertex_order[i]; empty: point i) and of its drawn primitives
// (drawn_elements: the model element of each triangle or line, in index
// order) to extras. The element ids are left out when the part does not say
// which element each face comes from.
void AddGltfIds(GltfBinary& bin, bool compact, const PartGeometry& part, const std::vector<std::uint32_t>& vertex_order,
                const std::vector<std::int32_t>& drawn_elements, const GltfElementIds& ids, nlohmann::json& extras);

}  // namespace quarvis
