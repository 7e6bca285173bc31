#pragma once
// Whether a d3plot database is the run of a given model: the database holds
// every node of its model, most of them at the place the model gives them in
// its geometry.
// A history of another model fails one test or the other, even when its
// node ids overlap the model's by chance.

#include <cstdint>
#include <string>
#include <vector>

#include "common/vec3.h"
#include "d3plot/d3plot_geometry.h"

namespace quarvis {

// A node of the model as the database must hold it.
struct ModelNode {
  std::int32_t id = 0;
  Vec3 position{};
  std::int32_t database_index = -1;  // the database's node of that id; -1 when it has none
};

// Empty when every node is in the database and at least half of them stand at
// their place (to single precision, within 1e-4 of the model's size); else
// what was found, as
// "7 of the deck's 8 nodes used by elements (node 11 is missing)", where
// whose is "the deck's" and noun "nodes used by elements".
std::string UnmatchedModelNodes(const std::vector<ModelNode>& nodes, const D3plotGeometry& geometry,
                                const std::string& whose, const std::string& noun);

}  // namespace quarvis
