#include "d3plot/d3plot_model_match.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace quarvis {

namespace {

std::string Point(const Vec3& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

}  // namespace

std::string UnmatchedModelNodes(const std::vector<ModelNode>& nodes, const D3plotGeometry& geometry,
                                const std::string& whose, const std::string& noun) {
  if (nodes.empty()) return {};
  Vec3 low{}, high{};
  for (int a = 0; a < 3; ++a) {
    low[a] = std::numeric_limits<double>::infinity();
    high[a] = -low[a];
  }
  double largest = 0;
  for (const ModelNode& n : nodes)
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], n.position[a]);
      high[a] = std::max(high[a], n.position[a]);
      largest = std::max(largest, std::abs(n.position[a]));
    }
  const double size =
      std::max(std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]), largest);
  const double tolerance = 1e-4 * size;
  // A node the database lacks is decisive. A node elsewhere may have been
  // moved by a keyword the deck reader does not apply (a part moved before
  // the run), so only a model whose nodes mostly stand elsewhere is refused.
  std::size_t found = 0, missing = 0;
  const ModelNode* first_missing = nullptr;
  const ModelNode* first_elsewhere = nullptr;
  for (const ModelNode& n : nodes) {
    if (n.database_index < 0 || static_cast<std::size_t>(n.database_index) >= geometry.coordinates.size()) {
      ++missing;
      if (!first_missing) first_missing = &n;
      continue;
    }
    const Vec3& p = geometry.coordinates[static_cast<std::size_t>(n.database_index)];
    if (std::hypot(p[0] - n.position[0], p[1] - n.position[1], p[2] - n.position[2]) <= tolerance) ++found;
    else if (!first_elsewhere) first_elsewhere = &n;
  }
  if (missing == 0 && 2 * found >= nodes.size()) return {};
  const ModelNode* first = first_missing ? first_missing : first_elsewhere;
  std::string why = "node " + std::to_string(first->id) + " ";
  if (first->database_index < 0)
    why += "is missing";
  else
    why += "is at " + Point(geometry.coordinates[static_cast<std::size_t>(first->database_index)]) +
           " in the database, " + Point(first->position) + " in the model";
  return std::to_string(found) + " of " + whose + " " + std::to_string(nodes.size()) + " " + noun + " (" + why + ")";
}

}  // namespace quarvis
