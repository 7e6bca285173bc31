#include "gltf/gltf_ids.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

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

// Primitives looked at around a vertex: enough for any mesh a mesher
// makes, and a bound on the work at a vertex many primitives share.
constexpr std::size_t kScan = 32;

// The primitives using each vertex, in index order: those of vertex v are
// list[first[v] .. first[v + 1]).
struct ByVertex {
  std::vector<std::uint32_t> first, list;
};

void BuildByVertex(const GltfIdMesh& mesh, ByVertex& by) {
  const std::size_t corners = static_cast<std::size_t>(mesh.corners), n = mesh.primitives * corners;
  by.first.assign(mesh.vertices + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++by.first[mesh.index[i] + 1];
  for (std::size_t v = 0; v < mesh.vertices; ++v) by.first[v + 1] += by.first[v];
  std::vector<std::uint32_t> at(by.first.begin(), by.first.end() - 1);
  by.list.resize(n);
  for (std::size_t i = 0; i < n; ++i) by.list[at[mesh.index[i]]++] = static_cast<std::uint32_t>(i / corners);
}

// Vertex v's node id as predicted from the ids of the vertices before it.
// On a triangle of v whose other corners a, b come before it, a triangle
// on the far side of edge ab with its third corner c before v gives
// a + b - c (exact on a structured mesh); else the id of the latest vertex
// before v that shares a primitive with it; else that of vertex v - 1. The
// rule reads corners as sets, since the index coder may rotate triangles.
std::uint32_t NodePrediction(const GltfIdMesh& mesh, const ByVertex& by, const std::uint32_t* ids, std::uint32_t v) {
  const std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t latest = none;
  const std::size_t begin = by.first[v], end = std::min<std::size_t>(by.first[v + 1], begin + kScan);
  for (std::size_t q = begin; q < end; ++q) {
    const std::uint32_t t = by.list[q];
    const std::uint32_t* c = mesh.index + static_cast<std::size_t>(mesh.corners) * t;
    std::uint32_t other[2] = {none, none};
    int n = 0;
    for (int j = 0; j < mesh.corners; ++j)
      if (c[j] != v && n < 2) other[n++] = c[j];
    for (int j = 0; j < n; ++j)
      if (other[j] < v && (latest == none || other[j] > latest)) latest = other[j];
    if (mesh.corners != 3 || n != 2 || other[0] >= v || other[1] >= v || other[0] == other[1]) continue;
    const std::uint32_t a = std::min(other[0], other[1]), b = std::max(other[0], other[1]);
    const std::size_t from = by.first[a], to = std::min<std::size_t>(by.first[a + 1], from + kScan);
    for (std::size_t r = from; r < to; ++r) {
      const std::uint32_t u = by.list[r];
      if (u == t) continue;
      const std::uint32_t* d = mesh.index + 3 * std::size_t{u};
      bool has_b = false;
      std::uint32_t third = none;
      for (int j = 0; j < 3; ++j) {
        if (d[j] == b) has_b = true;
        else if (d[j] != a) third = d[j];
      }
      if (has_b && third < v) return ids[a] + ids[b] - ids[third];
    }
  }
  if (latest != none) return ids[latest];
  return v > 0 ? ids[v - 1] : 0;
}

// The element ids against their predictions, primitive after primitive:
// the id before plus the change of id that last came with the same change
// of the sum of the corners' node ids (on a regular mesh, a step of one
// element along a row or across rows moves its corners by as much each
// time). recover: element_ids holds the misses and becomes the ids.
void ElementPredictions(const GltfIdMesh& mesh, const std::vector<std::uint32_t>& node_ids,
                        std::vector<std::uint32_t>& element_ids, bool recover) {
  std::unordered_map<std::int64_t, std::uint32_t> change;
  std::int64_t last_sum = 0;
  std::uint32_t last = 0;
  for (std::size_t t = 0; t < mesh.primitives; ++t) {
    std::int64_t sum = 0;
    for (int j = 0; j < mesh.corners; ++j) sum += node_ids[mesh.index[static_cast<std::size_t>(mesh.corners) * t + j]];
    auto [it, added] = change.try_emplace(sum - last_sum, 0u);
    const std::uint32_t predicted = last + it->second;
    const std::uint32_t id = recover ? predicted + element_ids[t] : element_ids[t];
    element_ids[t] = recover ? id : id - predicted;
    it->second = id - last;
    last_sum = sum;
    last = id;
  }
}

}  // namespace

void PredictGltfIds(const GltfIdMesh& mesh, std::vector<std::uint32_t>& node_ids,
                    std::vector<std::uint32_t>& element_ids) {
  ElementPredictions(mesh, node_ids, element_ids, false);
  ByVertex by;
  BuildByVertex(mesh, by);
  std::vector<std::uint32_t> missed(node_ids.size());
  for (std::uint32_t v = 0; v < node_ids.size(); ++v) missed[v] = node_ids[v] - NodePrediction(mesh, by, node_ids.data(), v);
  node_ids.swap(missed);
}

void RecoverGltfIds(const GltfIdMesh& mesh, std::vector<std::uint32_t>& node_ids,
                    std::vector<std::uint32_t>& element_ids) {
  ByVertex by;
  BuildByVertex(mesh, by);
  for (std::uint32_t v = 0; v < node_ids.size(); ++v) node_ids[v] += NodePrediction(mesh, by, node_ids.data(), v);
  ElementPredictions(mesh, node_ids, element_ids, true);
}

void GltfIdWriter::Add(const PartGeometry& part, const std::vector<std::uint32_t>& vertex_order,
                       const std::vector<std::int32_t>& drawn_elements, const GltfIdMesh& mesh) {
  node_values_.resize(part.nodes.size());
  for (std::size_t i = 0; i < node_values_.size(); ++i)
    node_values_[i] = static_cast<std::uint32_t>(part.nodes[vertex_order.empty() ? i : vertex_order[i]]);
  element_values_.assign(mesh.primitives, 0);
  for (std::size_t i = 0; i < drawn_elements.size() && i < mesh.primitives; ++i) element_values_[i] = ids_.Of(drawn_elements[i]);
  if (compact_) PredictGltfIds(mesh, node_values_, element_values_);
  Put(nodes_, node_values_);
  Put(elements_, element_values_);
}

// A compact scene's stream holds the running sums of the misses: the
// meshopt coder codes each item as the difference from the one before,
// which is then the miss, mostly 0.
void GltfIdWriter::Put(Stream& stream, std::vector<std::uint32_t>& values) {
  if (values.empty()) return;
  if (compact_)
    for (std::uint32_t& v : values) v = stream.sum += v;
  const GltfPlace place =
      bin_.Place({MeshoptMode::kAttributes, 4, false, 0, compact_, stream.kind}, values.data(), values.size() * 4);
  if (stream.count > 0 && place.view != stream.open.view) Close(stream);
  if (stream.count == 0) stream.open = place;
  stream.count += values.size();
}

void GltfIdWriter::Close(Stream& stream) {
  if (stream.count == 0) return;
  stream.accessors.push_back(bin_.Accessor(stream.open, kGltfUnsignedInt, stream.count, "SCALAR", {}, {}));
  stream.count = 0;
}

void GltfIdWriter::Finish(nlohmann::json& scene_extras) {
  Close(nodes_);
  Close(elements_);
  if (nodes_.accessors.empty()) return;
  scene_extras["nodeIds"] = nodes_.accessors;
  scene_extras["elementIds"] = elements_.accessors;
  scene_extras["elementIdsFrom"] = ids_.from;
  if (compact_) scene_extras["idCoding"] = "predicted";
}

}  // namespace quarvis
