// The ids a glTF scene carries for picking: every vertex's node number and
// every drawn triangle's or line's element id, read back and checked against
// the model: a vertex lies where its node is, and a triangle's corners are
// nodes of its element. On a real d3plot family (its own history) the
// element ids are the database's; from a deck and a .tme history they are
// the elements' numbers in the model file. A compact scene holds the same ids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "d3plot/d3plot_reader.h"
#include "gltf/gltf_ids.h"
#include "model/framing.h"
#include "model/model_file_reader.h"
#include "support/glb_file.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
using nlohmann::json;

const std::string kProjectile =
    std::string(QUARVIS_SOURCE_DIR) + "/tests/data/realdata/ansys__example-data/result_files/d3plot_projectile/";
const std::string kSample = std::string(QUARVIS_SOURCE_DIR) + "/samples/crash_tube/";

// Per part node name: its vertices' node ids and its primitives' element ids.
struct PartIds {
  std::vector<std::uint32_t> nodes, elements;
};

// A primitive's index, whatever its integer size.
std::vector<std::uint32_t> IndexOf(const json& doc, const std::string& binary, const json& primitive) {
  const int index = primitive["indices"];
  const std::size_t count = doc["accessors"][index]["count"];
  if (doc["accessors"][index]["componentType"] == 5123) {
    const std::vector<std::uint16_t> shorts = AccessorValues<std::uint16_t>(doc, binary, index, count);
    return {shorts.begin(), shorts.end()};
  }
  return AccessorValues<std::uint32_t>(doc, binary, index, count);
}

// The scene's ids as a viewer reads them: two streams over the parts'
// meshes in node order, each part's share recovered from the misses of
// the predictions in a compact scene.
std::map<std::string, PartIds> IdsOf(const json& doc, const std::string& binary, std::string* from) {
  std::map<std::string, PartIds> out;
  const json& extras = doc["scenes"][0]["extras"];
  EXPECT_TRUE(extras.contains("nodeIds") && extras.contains("elementIds"));
  if (!extras.contains("nodeIds") || !extras.contains("elementIds")) return out;
  auto stream = [&](const char* key) {
    std::vector<std::uint32_t> all;
    for (const json& a : extras[key]) {
      const json& accessor = doc["accessors"][a.get<int>()];
      EXPECT_EQ(accessor["componentType"], 5125);
      EXPECT_EQ(accessor["type"], "SCALAR");
      const std::vector<std::uint32_t> items = AccessorValues<std::uint32_t>(doc, binary, a, accessor["count"]);
      all.insert(all.end(), items.begin(), items.end());
    }
    return all;
  };
  const std::vector<std::uint32_t> nodes = stream("nodeIds"), elements = stream("elementIds");
  const bool predicted = extras.value("idCoding", "") == "predicted";
  *from = extras.value("elementIdsFrom", "");
  // Items at .. at + count; for predicted ids the misses (the differences
  // of the stored running sums).
  auto share = [&](const std::vector<std::uint32_t>& all, std::size_t at, std::size_t count) {
    std::vector<std::uint32_t> items(count);
    EXPECT_LE(at + count, all.size());
    for (std::size_t i = 0; i < count && at + i < all.size(); ++i)
      items[i] = all[at + i] - (predicted && at + i > 0 ? all[at + i - 1] : 0);
    return items;
  };
  std::size_t node_at = 0, element_at = 0;
  for (const json& node : doc["nodes"]) {
    if (!node.contains("mesh")) continue;
    const json& primitive = doc["meshes"][node["mesh"].get<int>()]["primitives"][0];
    EXPECT_FALSE(primitive.contains("extras") && primitive["extras"].contains("nodeIds")) << node["name"];
    const std::size_t vertices = doc["accessors"][primitive["attributes"]["POSITION"].get<int>()]["count"];
    const std::vector<std::uint32_t> index = IndexOf(doc, binary, primitive);
    const int corners = primitive.value("mode", 4) == 1 ? 2 : 3;
    PartIds& ids = out[node["name"]];
    ids.nodes = share(nodes, node_at, vertices);
    ids.elements = share(elements, element_at, index.size() / corners);
    if (predicted) RecoverGltfIds({index.data(), index.size() / corners, corners, vertices}, ids.nodes, ids.elements);
    node_at += vertices;
    element_at += index.size() / corners;
  }
  EXPECT_EQ(node_at, nodes.size());
  EXPECT_EQ(element_at, elements.size());
  return out;
}

// Checks a scene: in a plain one each vertex at its node's position (the
// first frame); in both each triangle or line with as many element ids as the index has
// primitives and its corners among the nodes of that element
// (element_nodes(id): the node numbers of the element with that id).
template <typename ElementNodes>
void CheckScene(const json& doc, const std::string& binary, const ModelTables& model, const ElementNodes& element_nodes,
                std::size_t& primitives, bool plain = true) {
  const double k = 5.0 / CharacteristicLength(ComputeDimension(model.nodeXYZ));
  std::string from;
  const std::map<std::string, PartIds> all = IdsOf(doc, binary, &from);
  for (const json& node : doc["nodes"]) {
    if (!node.contains("mesh")) continue;
    const PartIds& ids = all.at(node["name"]);
    const json& primitive = doc["meshes"][node["mesh"].get<int>()]["primitives"][0];
    const int position = primitive["attributes"]["POSITION"];
    const std::size_t n = doc["accessors"][position]["count"];
    ASSERT_EQ(ids.nodes.size(), n) << node["name"];
    const std::vector<float> xyz = plain ? AccessorValues<float>(doc, binary, position, 3 * n) : std::vector<float>();
    for (std::size_t i = 0; i < n && plain; ++i) {
      const std::int32_t r = model.NodeRecord(static_cast<std::int32_t>(ids.nodes[i]));
      ASSERT_GE(r, 0) << node["name"] << " vertex " << i << ": node " << ids.nodes[i];
      for (int a = 0; a < 3; ++a)
        ASSERT_NEAR(xyz[3 * i + a], k * model.nodeXYZ[r][a], 1e-4) << node["name"] << " vertex " << i;
    }
    const std::vector<std::uint32_t> at = IndexOf(doc, binary, primitive);
    const std::size_t corners = primitive["mode"] == 1 ? 2 : 3;
    ASSERT_EQ(ids.elements.size() * corners, at.size()) << node["name"];
    for (std::size_t t = 0; t < ids.elements.size(); ++t) {
      const std::set<std::int32_t> nodes = element_nodes(ids.elements[t]);
      ASSERT_FALSE(nodes.empty()) << node["name"] << " primitive " << t << ": element " << ids.elements[t];
      for (std::size_t c = 0; c < corners; ++c)
        ASSERT_TRUE(nodes.count(static_cast<std::int32_t>(ids.nodes[at[corners * t + c]])))
            << node["name"] << " primitive " << t << " corner " << c << " is not a node of element "
            << ids.elements[t];
      ++primitives;
    }
  }
}

// The sorted ids of each part: what a compact scene must hold as well,
// whatever order it writes its vertices and primitives in.
std::map<std::string, PartIds> Sorted(std::map<std::string, PartIds> ids) {
  for (auto& [name, part] : ids) {
    std::sort(part.nodes.begin(), part.nodes.end());
    std::sort(part.elements.begin(), part.elements.end());
  }
  return ids;
}

// A regular grid of quadrilaterals, each split in two along its 0-2
// diagonal, vertices row after row: node ids of another row length than
// the element ids', as a mesher numbers one part among others.
struct Grid {
  std::vector<std::uint32_t> index, nodes, elements;
};
Grid RegularGrid(std::uint32_t columns, std::uint32_t rows) {
  Grid g;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < columns; ++c) g.nodes.push_back(1000 + 100 * r + c);
  for (std::uint32_t r = 0; r + 1 < rows; ++r)
    for (std::uint32_t c = 0; c + 1 < columns; ++c) {
      const std::uint32_t q[4] = {r * columns + c, r * columns + c + 1, (r + 1) * columns + c + 1, (r + 1) * columns + c};
      g.index.insert(g.index.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
      const std::uint32_t element = 7 + r * (columns - 1) + c;
      g.elements.insert(g.elements.end(), {element, element});
    }
  return g;
}

// What the predictions miss, undone, gives the ids back whatever the mesh:
// lines, ids that wrap past 2^32, a vertex that more primitives share than
// the predictions look at, a vertex no primitive uses, triangles rotated.
TEST(GltfIdPredictions, RecoveredIdsAreTheIds) {
  struct Case {
    const char* name;
    Grid mesh;
    int corners;
  };
  std::vector<Case> cases;
  cases.push_back({"grid", RegularGrid(7, 5), 3});
  Grid rotated = RegularGrid(4, 4);
  for (std::size_t t = 0; t < rotated.index.size(); t += 6) std::rotate(&rotated.index[t], &rotated.index[t + 1], &rotated.index[t + 3]);
  cases.push_back({"rotated triangles", rotated, 3});
  Grid wrapping = RegularGrid(4, 3);
  for (std::uint32_t& n : wrapping.nodes) n += 0xffffffffu - 1100;
  for (std::uint32_t& e : wrapping.elements) e = e * 0x9e3779b9u;
  cases.push_back({"ids past 2^32", wrapping, 3});
  Grid fan;  // a hub shared by 40 triangles, then a vertex no triangle uses
  fan.nodes = {5};
  for (std::uint32_t i = 0; i < 41; ++i) fan.nodes.push_back(900 - 3 * i);
  for (std::uint32_t i = 1; i <= 40; ++i) {
    fan.index.insert(fan.index.end(), {0, i, i + 1});
    fan.elements.push_back(40000 + (i * 37) % 11);
  }
  fan.nodes.push_back(12);
  cases.push_back({"fan", fan, 3});
  Grid lines;
  lines.nodes = {30, 31, 32, 40, 41, 7};
  lines.index = {0, 1, 1, 2, 3, 4, 4, 0, 5, 5};
  lines.elements = {3, 4, 9, 10, 10};
  cases.push_back({"lines", lines, 2});
  for (const Case& c : cases) {
    const GltfIdMesh mesh{c.mesh.index.data(), c.mesh.index.size() / c.corners, c.corners, c.mesh.nodes.size()};
    std::vector<std::uint32_t> nodes = c.mesh.nodes, elements = c.mesh.elements;
    PredictGltfIds(mesh, nodes, elements);
    EXPECT_NE(nodes, c.mesh.nodes) << c.name;
    RecoverGltfIds(mesh, nodes, elements);
    EXPECT_EQ(nodes, c.mesh.nodes) << c.name;
    EXPECT_EQ(elements, c.mesh.elements) << c.name;
  }
}

// On a regular grid the predictions hit: every vertex from the third row
// on but the first of its row, and every element id once the first row of
// elements has shown how ids step along and across rows.
TEST(GltfIdPredictions, RegularGridLeavesNothingToStore) {
  const std::uint32_t columns = 9, rows = 6;
  const Grid g = RegularGrid(columns, rows);
  std::vector<std::uint32_t> nodes = g.nodes, elements = g.elements;
  PredictGltfIds({g.index.data(), g.index.size() / 3, 3, nodes.size()}, nodes, elements);
  for (std::uint32_t v = 2 * columns; v < nodes.size(); ++v) {
    if (v % columns != 0) {
      EXPECT_EQ(nodes[v], 0u) << "vertex " << v;
    }
  }
  const std::size_t per_row = 2 * (columns - 1);
  for (std::size_t t = per_row + 2; t < elements.size(); ++t) {
    if (t % per_row != 0) {
      EXPECT_EQ(elements[t], 0u) << "triangle " << t;
    }
  }
}

class GltfIds : public InTempFolder {
 protected:
  // The scene's ids in the plain and the compact scene of the same run; the
  // compact scene reorders vertices and triangles, and its ids with them.
  template <typename ElementNodes>
  void ExpectCompactHoldsTheSame(const std::string& convert, const std::string& base, const ModelTables& model,
                                 const ElementNodes& element_nodes) {
    std::string plain_bin, compact_bin, from;
    const json plain = ReadGlb(base + ".glb", &plain_bin);
    const CommandResult r = RunCommand(Quarvis() + " " + convert + " --compact");
    ASSERT_EQ(r.status, 0) << r.err;
    const json compact = ReadGlb(base + ".glb", &compact_bin);
    const auto a = Sorted(IdsOf(plain, plain_bin, &from)), b = Sorted(IdsOf(compact, compact_bin, &from));
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, ids] : a) {
      EXPECT_EQ(ids.nodes, b.at(name).nodes) << name;
      EXPECT_EQ(ids.elements, b.at(name).elements) << name;
    }
    std::size_t primitives = 0;
    CheckScene(compact, compact_bin, model, element_nodes, primitives, false);
    EXPECT_GT(primitives, 0u);
  }
};

// The model file with its elements in reverse order: the database's ids
// are then no longer the elements' numbers in the model file.
void ReverseElements(const std::string& path) {
  std::string text = ReadFile(path);
  const std::size_t from = text.find('\n', text.find("** ELEMENT INFORMATION")) + 1;
  const std::size_t to = text.find("** PART INFORMATION");
  std::vector<std::string> lines;
  for (std::size_t at = from; at < to;) {
    const std::size_t end = text.find('\n', at) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  std::string reversed;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it;
  WriteFile(path, text.replace(from, to - from, reversed));
}

TEST_F(GltfIds, D3plotFamilyGivesTheDatabasesElementIds) {
  for (const auto& entry : std::filesystem::directory_iterator(kProjectile))
    if (entry.path().filename().string().rfind("d3plot", 0) == 0) std::filesystem::copy_file(entry.path(), entry.path().filename());
  const std::string convert = "convert d3plot --format gltf";
  const CommandResult r = RunCommand(Quarvis() + " " + convert);
  ASSERT_EQ(r.status, 0) << r.err;
  ModelTables model;
  InputError error;
  ASSERT_EQ(ReadModelFile("d3plot.DAT", model, error), ModelReadStatus::kOk) << error.Text();
  D3plotReader reader;
  ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
  const D3plotGeometry& g = reader.Geometry();
  // The database's solids by id: their nodes' numbers.
  std::map<std::uint32_t, std::set<std::int32_t>> solids;
  for (std::size_t e = 0; e < g.solids.Size(); ++e) {
    std::set<std::int32_t>& nodes = solids[static_cast<std::uint32_t>(g.solids.ids[e])];
    for (int c = 0; c < g.solids.nodes_per_element; ++c)
      nodes.insert(static_cast<std::int32_t>(g.node_ids[static_cast<std::size_t>(g.solids.Nodes(e)[c])]));
  }
  ASSERT_EQ(solids.size(), g.solids.Size());
  std::string binary, from;
  const json doc = ReadGlb("d3plot.glb", &binary);
  IdsOf(doc, binary, &from);
  EXPECT_EQ(from, "d3plot");
  std::size_t primitives = 0;
  CheckScene(doc, binary, model, [&](std::uint32_t id) {
    auto it = solids.find(id);
    return it == solids.end() ? std::set<std::int32_t>() : it->second;
  }, primitives);
  EXPECT_GT(primitives, 1000u);
  ExpectCompactHoldsTheSame(convert, "d3plot", model, [&](std::uint32_t id) {
    auto it = solids.find(id);
    return it == solids.end() ? std::set<std::int32_t>() : it->second;
  });

  // The same database as the history of its model file with the elements
  // reversed: matched by their nodes, they keep the database's ids.
  ReverseElements("d3plot.DAT");
  const CommandResult again = RunCommand(Quarvis() + " step1 d3plot --format gltf --history d3plot");
  ASSERT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(ReadModelFile("d3plot.DAT", model, error), ModelReadStatus::kOk) << error.Text();
  std::string reversed_binary;
  const json reversed = ReadGlb("d3plot.glb", &reversed_binary);
  std::size_t reversed_primitives = 0;
  CheckScene(reversed, reversed_binary, model, [&](std::uint32_t id) {
    auto it = solids.find(id);
    return it == solids.end() ? std::set<std::int32_t>() : it->second;
  }, reversed_primitives);
  EXPECT_EQ(reversed_primitives, primitives);
}

TEST_F(GltfIds, DeckAndTextHistoryGiveTheModelFilesElementNumbers) {
  for (const char* f : {"crash_tube.dyn", "crash_tube.tme"}) std::filesystem::copy_file(kSample + f, f);
  const std::string convert = "convert crash_tube.dyn --history crash_tube.tme --format gltf";
  const CommandResult r = RunCommand(Quarvis() + " " + convert);
  ASSERT_EQ(r.status, 0) << r.err;
  ModelTables model;
  InputError error;
  ASSERT_EQ(ReadModelFile("crash_tube.DAT", model, error), ModelReadStatus::kOk) << error.Text();
  std::string binary, from;
  const json doc = ReadGlb("crash_tube.glb", &binary);
  IdsOf(doc, binary, &from);
  EXPECT_EQ(from, "model file");
  std::size_t primitives = 0;
  const auto element_nodes = [&](std::uint32_t number) {
    std::set<std::int32_t> nodes;
    if (number < 1 || number > model.elements.size()) return nodes;
    for (std::int32_t r : model.elements[number - 1].nodes)
      if (r >= 0) nodes.insert(model.node_numbers[static_cast<std::size_t>(r)]);
    return nodes;
  };
  CheckScene(doc, binary, model, element_nodes, primitives);
  EXPECT_GT(primitives, 100u);
  ExpectCompactHoldsTheSame(convert, "crash_tube", model, element_nodes);
}

}  // namespace
}  // namespace quarvis
