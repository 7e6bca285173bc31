#pragma once
// Ids for picking in a glTF scene: the model's node number of every vertex
// and the id of the element every drawn triangle or line comes from, as two
// streams over the whole scene (the parts' meshes one after the other, in
// node order) of SCALAR UNSIGNED_INT accessors that the scene's extras list
// ("nodeIds", "elementIds"; docs/gltf-results.md, "Ids for picking").
//
// Element ids are the d3plot database's when the history is one (its
// elements matched to the model file's), otherwise the element's number in
// the model file (1 for its first element); "elementIdsFrom" says which.
//
// A compact scene stores each id as what a prediction from the mesh misses
// (idCoding "predicted"): a vertex's node number from its neighbours' (the
// fourth corner of a parallelogram across an edge, as ids run in a mesh),
// an element's id from the one before and how the id changed the last time
// the triangle's corners moved on as much. Most misses are 0, and stored as
// running sums, so that the meshopt coder (which codes differences) sees
// the misses themselves.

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

// One primitive's mesh as the predictions see it: count primitives of
// corners (3: triangles, 2: lines) over vertices, in index order.
struct GltfIdMesh {
  const std::uint32_t* index = nullptr;
  std::size_t primitives = 0;
  int corners = 3;
  std::size_t vertices = 0;
};

// The predictions of a primitive's ids, in place: node_ids (one per vertex)
// and element_ids (one per primitive) become what the predictions miss
// (modulo 2^32). RecoverGltfIds undoes it, as the viewer does.
void PredictGltfIds(const GltfIdMesh& mesh, std::vector<std::uint32_t>& node_ids,
                    std::vector<std::uint32_t>& element_ids);
void RecoverGltfIds(const GltfIdMesh& mesh, std::vector<std::uint32_t>& node_ids,
                    std::vector<std::uint32_t>& element_ids);

// The two id streams of a scene, written part after part and listed in the
// scene's extras at the end.
class GltfIdWriter {
 public:
  GltfIdWriter(GltfBinary& bin, bool compact, const GltfElementIds& ids) : bin_(bin), compact_(compact), ids_(ids) {}

  // Adds a part's mesh: vertex i shows the part's point vertex_order[i]
  // (empty: point i); drawn_elements holds the model element of each of
  // the mesh's primitives (empty when the part does not say: id 0 then).
  void Add(const PartGeometry& part, const std::vector<std::uint32_t>& vertex_order,
           const std::vector<std::int32_t>& drawn_elements, const GltfIdMesh& mesh);

  // Ends the streams' accessors and names them in the scene's extras.
  void Finish(nlohmann::json& scene_extras);

 private:
  // A stream's accessors: one per view it fills.
  struct Stream {
    explicit Stream(int view_kind) : kind(view_kind) {}
    int kind;
    GltfPlace open;         // the first item of the accessor being filled
    std::size_t count = 0;  // its items so far
    std::uint32_t sum = 0;  // running sum of the stored misses (compact)
    std::vector<int> accessors;
  };
  void Put(Stream& stream, std::vector<std::uint32_t>& values);
  void Close(Stream& stream);

  GltfBinary& bin_;
  bool compact_;
  const GltfElementIds& ids_;
  // Shared views of their own, so that ids of one kind follow each other.
  Stream nodes_{16}, elements_{17};
  std::vector<std::uint32_t> node_values_, element_values_;
};

}  // namespace quarvis
