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

std::map<std::string, PartIds> IdsOf(const json& doc, const std::string& binary, std::string* from) {
  std::map<std::string, PartIds> out;
  for (const json& node : doc["nodes"]) {
    if (!node.contains("mesh")) continue;
    const json& primitive = doc["meshes"][node["mesh"].get<int>()]["primitives"][0];
    const json& extras = primitive["extras"];
    EXPECT_TRUE(extras.contains("nodeIds") && extras.contains("elementIds")) << node["name"];
    if (!extras.contains("nodeIds") || !extras.contains("elementIds")) continue;
    for (const char* key : {"nodeIds", "elementIds"}) {
      const json& a = doc["accessors"][extras[key].get<int>()];
      EXPECT_EQ(a["componentType"], 5125);
      EXPECT_EQ(a["type"], "SCALAR");
    }
    PartIds& ids = out[node["name"]];
    const int n = extras["nodeIds"], e = extras["elementIds"];
    ids.nodes = AccessorValues<std::uint32_t>(doc, binary, n, doc["accessors"][n]["count"]);
    ids.elements = AccessorValues<std::uint32_t>(doc, binary, e, doc["accessors"][e]["count"]);
    *from = extras.value("elementIdsFrom", "");
  }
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
    const int index = primitive["indices"];
    const std::size_t count = doc["accessors"][index]["count"];
    const std::size_t corners = primitive["mode"] == 1 ? 2 : 3;
    ASSERT_EQ(ids.elements.size() * corners, count) << node["name"];
    std::vector<std::uint32_t> at(count);
    if (doc["accessors"][index]["componentType"] == 5123) {
      const std::vector<std::uint16_t> shorts = AccessorValues<std::uint16_t>(doc, binary, index, count);
      at.assign(shorts.begin(), shorts.end());
    } else {
      at = AccessorValues<std::uint32_t>(doc, binary, index, count);
    }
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
