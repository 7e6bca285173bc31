#include "gltf/gltf_ids.h"

#include <limits>

#include "model/d3plot_element_match.h"

namespace quarvis {

GltfElementIds D3plotElementIds(const ModelTables& model, const D3plotGeometry& geometry) {
  const D3plotElementMatch match = MatchD3plotElements(model, geometry);
  GltfElementIds out;
  out.from = "d3plot";
  out.id.assign(model.elements.size(), 0);
  for (std::size_t e = 0; e < model.elements.size() && e < match.kind.size(); ++e) {
    if (match.kind[e] == D3plotKind::kNone) continue;
    const std::size_t index = static_cast<std::size_t>(match.index[e]);
    const D3plotIds& ids = D3plotElementsOf(geometry, match.kind[e]).ids;
    const std::int64_t id = index < ids.size() ? ids[index] : static_cast<std::int64_t>(index + 1);
    if (id > 0 && id <= std::numeric_limits<std::uint32_t>::max()) out.id[e] = static_cast<std::uint32_t>(id);
  }
  return out;
}

namespace {

// Shared views of their own, so that ids of one kind follow each other.
enum IdStream { kNodeIds = 16, kElementIds };

// One SCALAR UNSIGNED_INT accessor of the values; meshopt-coded in a
// compact scene, as the other views are.
int IdAccessor(GltfBinary& bin, bool compact, IdStream stream, const std::vector<std::uint32_t>& values) {
  const GltfPlace place =
      bin.Place({MeshoptMode::kAttributes, 4, false, 0, compact, stream}, values.data(), values.size() * 4);
  return bin.Accessor(place, kGltfUnsignedInt, values.size(), "SCALAR", {}, {});
}

}  // namespace

void AddGltfIds(GltfBinary& bin, bool compact, const PartGeometry& part, const std::vector<std::uint32_t>& vertex_order,
                const std::vector<std::int32_t>& drawn_elements, const GltfElementIds& ids, nlohmann::json& extras) {
  if (part.nodes.empty()) return;
  std::vector<std::uint32_t> values(part.nodes.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::uint32_t>(part.nodes[vertex_order.empty() ? i : vertex_order[i]]);
  extras["nodeIds"] = IdAccessor(bin, compact, kNodeIds, values);
  if (drawn_elements.empty()) return;
  values.resize(drawn_elements.size());
  for (std::size_t i = 0; i < drawn_elements.size(); ++i) values[i] = ids.Of(drawn_elements[i]);
  extras["elementIds"] = IdAccessor(bin, compact, kElementIds, values);
  extras["elementIdsFrom"] = ids.from;
}

}  // namespace quarvis
