// Results in the glTF scene (docs/gltf-results.md), from a .tme history:
// displacement values per part and frame, unscaled; the colours of the
// first result and their morph targets; the scene's extras; the compact
// scene decoding to the plain values within its quantisation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/framing.h"
#include "scene/convert_model_to_scene.h"
#include "support/deck_text.h"
#include "support/glb_file.h"
#include "support/temp_folder.h"
#include "d3plot/tiny_d3plot.h"

namespace quarvis {
namespace {

using namespace test;
using nlohmann::json;

// Two shells side by side in two parts, sharing nodes 2 and 3.
const char* const kTwoPanels =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 6 6 2 2 2 2 0\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n"
    " 2 1 0 0\n"
    " 3 1 1 0\n"
    " 4 0 1 0\n"
    " 5 2 0 0\n"
    " 6 2 1 0\n"
    "** ELEMENT INFORMATION\n"
    " 4 1 1 2 3 4\n"
    " 4 2 2 5 6 3\n"
    "** PART INFORMATION\n"
    " Left         1   0  \n"
    " Right         2   0  \n"
    "** TIME SPACING INFORMATION\n"
    " 1   1\n"
    " 2   1\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";

const double kNodes[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

class GltfResults : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("panels.dat", kTwoPanels);
    // Node 5 moves 0.5 then 1.0; node 2 moves 0.1 and keeps it (the second
    // state does not list it).
    WriteFile("panels.tme", HistoryState("1.0", {" 5 0.3 0.4 0", " 2 0 0 0.1"}) +
                                HistoryState("2.0", {" 5 0.6 0.8 0"}));
  }

  json Convert(bool compact, std::string& binary) {
    Step1Options options;
    options.compact = compact;
    std::string error;
    EXPECT_TRUE(ParseResultNames("displacement,displacement-x", options.results, error)) << error;
    const Step1Result r = ConvertModelToScene("panels.tme", "panels", 2, 3.0, 5.0, 3, options);
    EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
    return ReadGlb("panels.glb", &binary);
  }

  // The node number (1..6) of each vertex of a part, from its positions.
  static std::vector<int> VertexNodes(const json& doc, const std::string& binary, const json& primitive,
                                      bool compact, const json& node) {
    const int accessor = primitive["attributes"]["POSITION"];
    const std::size_t count = doc["accessors"][accessor]["count"];
    std::vector<double> xyz(count * 3);
    if (compact) {
      const std::vector<double> q = AccessorNumbers(doc, binary, accessor);
      for (std::size_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a)
          xyz[3 * i + a] = node["translation"][a].get<double>() + q[3 * i + a] * node["scale"][a].get<double>();
    } else {
      const std::vector<float> f = AccessorValues<float>(doc, binary, accessor, count * 3);
      xyz.assign(f.begin(), f.end());
    }
    std::vector<Vec3> points;
    for (const auto& n : kNodes) points.push_back({n[0], n[1], n[2]});
    const double k = 5.0 / CharacteristicLength(ComputeDimension(points));
    std::vector<int> nodes;
    for (std::size_t i = 0; i < count; ++i) {
      int found = 0;
      for (int n = 0; n < 6; ++n)
        if (std::abs(xyz[3 * i] - k * kNodes[n][0]) < 1e-3 && std::abs(xyz[3 * i + 1] - k * kNodes[n][1]) < 1e-3)
          found = n + 1;
      nodes.push_back(found);
    }
    return nodes;
  }
};

const json& Primitive(const json& doc, const std::string& part, const json** node = nullptr) {
  for (const json& n : doc["nodes"])
    if (n.value("name", "") == part) {
      if (node) *node = &n;
      return doc["meshes"][n["mesh"].get<int>()]["primitives"][0];
    }
  static const json kNone;
  ADD_FAILURE() << "no part " << part;
  return kNone;
}

// Expected displacement (magnitude, x) of a node at frames 0, 1, 2.
double Expected(int node, std::size_t frame, bool x_only) {
  static const double kMagnitude5[] = {0, 0.5, 1.0}, kX5[] = {0, 0.3, 0.6}, kMagnitude2[] = {0, 0.1, 0.1};
  if (node == 5) return x_only ? kX5[frame] : kMagnitude5[frame];
  if (node == 2) return x_only ? 0.0 : kMagnitude2[frame];
  return 0.0;
}

TEST_F(GltfResults, DisplacementPerPartAndFrameUnscaledWithColoursAndExtras) {
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "plain");
    std::string binary;
    const json doc = Convert(compact, binary);
    const json& results = doc["scenes"][0]["extras"]["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["name"], "displacement");
    EXPECT_EQ(results[0]["per"], "node");
    EXPECT_EQ(results[0]["min"], 0.0);
    EXPECT_NEAR(results[0]["max"].get<double>(), 1.0, 1e-6);
    EXPECT_EQ(results[0]["maxAt"]["node"], 5);
    EXPECT_EQ(results[0]["maxAt"]["part"], "Right");
    EXPECT_EQ(results[0]["maxAt"]["frame"], 2);
    EXPECT_EQ(results[0]["maxAt"]["time"], 2.0);
    EXPECT_EQ(results[1]["name"], "displacement-x");
    EXPECT_NEAR(results[1]["max"].get<double>(), 0.6, 1e-6);
    EXPECT_FALSE(doc["scenes"][0]["extras"].contains("globals"));

    for (const char* part : {"Left", "Right"}) {
      SCOPED_TRACE(part);
      const json* node = nullptr;
      const json& primitive = Primitive(doc, part, &node);
      const std::vector<int> nodes = VertexNodes(doc, binary, primitive, compact, *node);
      const std::size_t n = nodes.size();
      ASSERT_EQ(n, 4u);
      // Raw values: vertices x frames, frame after frame.
      const json& entries = primitive["extras"]["results"];
      ASSERT_EQ(entries.size(), 2u);
      for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(entries[r]["name"], results[r]["name"]);
        const int accessor = entries[r]["accessor"];
        EXPECT_EQ(doc["accessors"][accessor]["count"], n * 3);
        std::vector<double> values;
        const double lo = results[r]["min"], hi = results[r]["max"];
        if (compact) {
          EXPECT_EQ(doc["accessors"][accessor]["componentType"], 5123);
          for (std::uint16_t q : AccessorValues<std::uint16_t>(doc, binary, accessor, n * 3))
            values.push_back(lo + q / 65535.0 * (hi - lo));
        } else {
          for (float v : AccessorValues<float>(doc, binary, accessor, n * 3)) values.push_back(v);
        }
        const double tolerance = compact ? (hi - lo) / 65535.0 : 1e-6;
        for (std::size_t f = 0; f < 3; ++f)
          for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(values[f * n + i], Expected(nodes[i], f, r == 1), tolerance)
                << "node " << nodes[i] << " frame " << f << " result " << r;
      }
      // Colours: blue at 0 in frame 0; each target the frame's colour
      // minus that (red at the maximum).
      const int colour = primitive["attributes"]["COLOR_0"];
      const json& targets = primitive["targets"];
      ASSERT_EQ(targets.size(), 3u);
      // Normalized bytes in both scenes.
      EXPECT_EQ(doc["accessors"][colour]["componentType"], 5121);
      std::vector<double> base;
      for (std::uint8_t b : AccessorValues<std::uint8_t>(doc, binary, colour, n * 4)) base.push_back(b / 255.0);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(base[4 * i], 0.0, 1e-6);
        EXPECT_NEAR(base[4 * i + 2], 1.0, 1e-6);
      }
      // (A compact scene's targets are increments: they add up.)
      std::vector<double> d(n * 4, 0.0);
      for (std::size_t f = 0; f < 3; ++f) {
        const int delta = targets[f]["COLOR_0"];
        EXPECT_EQ(doc["accessors"][delta]["componentType"], 5120);
        std::size_t k = 0;
        for (std::int8_t b : AccessorValues<std::int8_t>(doc, binary, delta, n * 4))
          d[k] = (compact ? d[k] : 0.0) + b / 127.0, ++k;
        for (std::size_t i = 0; i < n; ++i) {
          const double s = Expected(nodes[i], f, false);  // the range is 0 to 1
          // Blue to cyan over the first quarter, green at the half, red at 1.
          const double r = s <= 0.5 ? 0.0 : std::min(1.0, (s - 0.5) * 4);
          const double g = s <= 0.25 ? s * 4 : s <= 0.75 ? 1.0 : 1.0 - (s - 0.75) * 4;
          const double b = s <= 0.25 ? 1.0 : s <= 0.5 ? 1.0 - (s - 0.25) * 4 : 0.0;
          const double tolerance = 0.5 / 127 + 0.5 / 255;
          EXPECT_NEAR(d[4 * i], r - base[4 * i], tolerance) << "node " << nodes[i] << " frame " << f;
          EXPECT_NEAR(d[4 * i + 1], g - base[4 * i + 1], tolerance) << "node " << nodes[i] << " frame " << f;
          EXPECT_NEAR(d[4 * i + 2], b - base[4 * i + 2], tolerance) << "node " << nodes[i] << " frame " << f;
        }
      }
      const json& material = doc["materials"][primitive["material"].get<int>()];
      EXPECT_EQ(material["pbrMetallicRoughness"]["baseColorFactor"], json({1.0, 1.0, 1.0, 1.0}));
    }
  }
}

// A history one state short of the model's frames (first state at 0): the
// scene has one frame per state, and each part's values are those frames'.
TEST_F(GltfResults, OneStateShortGivesOneFramePerState) {
  WriteFile("panels.tme", HistoryState("0.0", {" 5 0 0 0"}) + HistoryState("1.0", {" 5 0.3 0.4 0", " 1 0 0.2 0"}));
  Step1Options options;
  std::string error;
  ASSERT_TRUE(ParseResultNames("displacement", options.results, error)) << error;
  ASSERT_TRUE(ConvertModelToScene("panels.tme", "panels", 2, 1.0, 5.0, 3, options).ok);
  std::string binary;
  const json doc = ReadGlb("panels.glb", &binary);
  for (const char* part : {"Left", "Right"}) {
    const json* node = nullptr;
    const json& primitive = Primitive(doc, part, &node);
    ASSERT_EQ(primitive["targets"].size(), 2u);
    const std::vector<int> nodes = VertexNodes(doc, binary, primitive, false, *node);
    const int accessor = primitive["extras"]["results"][0]["accessor"];
    ASSERT_EQ(doc["accessors"][accessor]["count"], 2 * nodes.size());
    const std::vector<float> values = AccessorValues<float>(doc, binary, accessor, 2 * nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(values[i], 0.0f) << part << " node " << nodes[i];
      const double moved = nodes[i] == 5 ? 0.5 : nodes[i] == 1 ? 0.2 : 0.0;
      EXPECT_NEAR(values[nodes.size() + i], moved, 1e-6) << part << " node " << nodes[i];
    }
  }
}

// The tiny d3plot family's cube (nodes 1-8) and its two shells: the solid
// and the shell on its bottom (nodes 1-4) in part Block, the shell on its
// top (nodes 5-8) in part Lid. Two states, at 0 and 0.25.
const char* const kTinyModel =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 8 8 3 2 2 1 0\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n 2 1 0 0\n 3 0 1 0\n 4 1 1 0\n 5 0 0 1\n 6 1 0 1\n 7 0 1 1\n 8 1 1 1\n"
    "** ELEMENT INFORMATION\n"
    " 8 1 1 2 4 3 5 6 8 7\n"
    " 4 1 1 2 4 3\n"
    " 4 2 5 6 8 7\n"
    "** PART INFORMATION\n"
    " Block         1   0  \n"
    " Lid         2   0  \n"
    "** TIME SPACING INFORMATION\n"
    " 1   1\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";

class GltfTinyResults : public InTempFolder {
 protected:
  // Plastic strain: the solid 0.4 and 0.8; shell e's integration point p
  // 0.1 (p + 1) (e + 1) (s + 1), so its largest 0.3 (e + 1) (s + 1).
  json Convert(int mdlopt, std::string& binary) {
    TinyOptions o;
    o.mdlopt = mdlopt;
    o.maxint = 3;
    o.nv2d = 0;
    o.velocities = true;
    o.element_word = [](int kind, int e, int k, int s) {
      if (kind == 0) return k == 6 ? 0.4 * (s + 1) : 1.0;
      if (kind == 2 && k < 21) return k % 7 == 6 ? 0.1 * (k / 7 + 1) * (e + 1) * (s + 1) : 1.0;
      return 1.0;
    };
    WriteFile("d3plot", TinyRoot(o));
    WriteFile("tiny.dat", kTinyModel);
    Step1Options options;
    std::string error;
    EXPECT_TRUE(ParseResultNames("plastic-strain,velocity", options.results, error)) << error;
    const Step1Result r = ConvertModelToScene("d3plot", "tiny", 2, 1.0, 5.0, 3, options);
    EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
    return ReadGlb("tiny.glb", &binary);
  }

  // The node (0-based, as the family numbers them: x, y, z bits) of each
  // vertex of a part, from its frame 0 positions; a part flat in z lies at
  // z_bit.
  static std::vector<int> Nodes(const json& doc, const std::string& binary, const json& primitive, int z_bit) {
    const int accessor = primitive["attributes"]["POSITION"];
    const std::size_t n = doc["accessors"][accessor]["count"];
    const std::vector<float> xyz = AccessorValues<float>(doc, binary, accessor, 3 * n);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (std::size_t i = 0; i < n; ++i)
      for (int a = 0; a < 3; ++a) lo[a] = std::min<double>(lo[a], xyz[3 * i + a]), hi[a] = std::max<double>(hi[a], xyz[3 * i + a]);
    std::vector<int> nodes;
    for (std::size_t i = 0; i < n; ++i) {
      int bits[3];
      for (int a = 0; a < 3; ++a) bits[a] = hi[a] > lo[a] ? xyz[3 * i + a] > (lo[a] + hi[a]) / 2 : z_bit;
      nodes.push_back(bits[0] + 2 * bits[1] + 4 * bits[2]);
    }
    return nodes;
  }
};

// Each part averages its own elements at a node (the bottom nodes of Block:
// the solid and the bottom shell; its top nodes: the solid alone; Lid: the
// top shell alone, though the solid uses its nodes too); an element deleted
// in the second state no longer counts, and a node left with none keeps its
// value. Velocity is the node's own.
TEST_F(GltfTinyResults, PartsAverageTheirOwnLiveElements) {
  struct Case {
    int mdlopt;
    // Block bottom, Block top, Lid: frames 0 and 1.
    double expected[3][2];
    double max_at;
  } cases[] = {
      {0, {{0.35, 0.7}, {0.4, 0.8}, {0.6, 1.2}}, 1.2},
      // State 2 deletes the solid and the top shell.
      {2, {{0.35, 0.6}, {0.4, 0.4}, {0.6, 0.6}}, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mdlopt);
    std::string binary;
    const json doc = Convert(c.mdlopt, binary);
    const json& results = doc["scenes"][0]["extras"]["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["per"], "element");
    EXPECT_NEAR(results[0]["maxAt"]["value"].get<double>(), c.max_at, 1e-6);
    EXPECT_EQ(results[0]["maxAt"]["kind"], "shell");
    EXPECT_EQ(results[1]["per"], "node");
    EXPECT_EQ(doc["scenes"][0]["extras"]["globals"]["times"], json({0.0, 0.25}));
    EXPECT_EQ(doc["scenes"][0]["extras"]["globals"]["kineticEnergy"], json({100.0, 100.0}));
    EXPECT_EQ(doc["scenes"][0]["extras"]["globals"]["deletedElements"],
              c.mdlopt == 2 ? json({0, 2}) : json::array());
    for (const char* part : {"Block", "Lid"}) {
      SCOPED_TRACE(part);
      const bool lid = std::string(part) == "Lid";
      const json& primitive = Primitive(doc, part);
      const std::vector<int> nodes = Nodes(doc, binary, primitive, 1);
      const std::size_t n = nodes.size();
      ASSERT_EQ(n, lid ? 4u : 8u);
      const json& entries = primitive["extras"]["results"];
      ASSERT_EQ(entries.size(), 2u);
      const std::vector<float> strain = AccessorValues<float>(doc, binary, entries[0]["accessor"], 2 * n);
      const std::vector<float> speed = AccessorValues<float>(doc, binary, entries[1]["accessor"], 2 * n);
      for (std::size_t f = 0; f < 2; ++f)
        for (std::size_t i = 0; i < n; ++i) {
          const int row = lid ? 2 : nodes[i] < 4 ? 0 : 1;
          EXPECT_NEAR(strain[f * n + i], c.expected[row][f], 1e-6) << "node " << nodes[i] + 1 << " frame " << f;
          const int s = static_cast<int>(f);
          const double vx = TinyVelocity(nodes[i], 0, s), vy = TinyVelocity(nodes[i], 1, s), vz = TinyVelocity(nodes[i], 2, s);
          EXPECT_NEAR(speed[f * n + i], std::sqrt(vx * vx + vy * vy + vz * vz), 1e-4) << "node " << nodes[i] + 1;
        }
    }
  }
}

}  // namespace
}  // namespace quarvis
