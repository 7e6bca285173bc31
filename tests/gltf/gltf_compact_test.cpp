// The compact glTF scene against the plain one of the same model: the same
// triangles and lines, every point within a step of the grid in every
// frame, morph offsets in bytes only where a part's motion fits them; and
// the buffer views that accessors of one kind share.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include "common/text_file_writer.h"
#include "gltf/gltf_binary.h"
#include "gltf/gltf_spill_file.h"
#include "scene/convert_model_to_scene.h"
#include "support/deck_text.h"
#include "support/glb_file.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
using nlohmann::json;

// Plate: 3 x 2 quads; Arm: 2 quads above it; Still: a square that never
// moves; Rod: two beams below. All of it shifted by shift along x.
std::string FourParts(double shift) {
  const double kNodes[25][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2},
                                {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4},
                                {5, 0}, {6, 0}, {6, 1}, {5, 1}, {0, -1}, {1, -1}, {2, -1}};
  std::string text =
      "** CONTROL PARAMETERS\n"
      "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
      " 25 25 11 4 4 2 0\n"
      "** NODE INFORMATION\n";
  for (int n = 0; n < 25; ++n)
    text += " " + std::to_string(n + 1) + " " + std::to_string(kNodes[n][0] + shift) + " " +
            std::to_string(kNodes[n][1]) + " 0\n";
  return text +
         "** ELEMENT INFORMATION\n"
         " 4 1 1 2 6 5\n 4 1 2 3 7 6\n 4 1 3 4 8 7\n 4 1 5 6 10 9\n 4 1 6 7 11 10\n 4 1 7 8 12 11\n"
         " 4 2 13 14 17 16\n 4 2 14 15 18 17\n"
         " 4 3 19 20 21 22\n"
         " 2 4 23 24\n 2 4 24 25\n"
         "** PART INFORMATION\n"
         " Plate         1   0  \n"
         " Arm         2   0  \n"
         " Still         3   0  \n"
         " Rod         4   0  \n"
         "** TIME SPACING INFORMATION\n"
         " 1   1\n"
         " 2   1\n"
         "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";
}

struct Scene {
  json doc;
  std::string binary;
};

const json* NodeNamed(const json& doc, const std::string& name) {
  for (const json& node : doc["nodes"])
    if (node.value("name", "") == name) return &node;
  return nullptr;
}

const json& PrimitiveOf(const json& doc, const json& node) {
  return doc["meshes"][node["mesh"].get<int>()]["primitives"][0];
}

// A part's points in every frame (base first), in the scene's coordinates.
std::vector<std::vector<std::array<double, 3>>> Frames(const Scene& s, const json& node) {
  const json& primitive = PrimitiveOf(s.doc, node);
  std::vector<double> t{0, 0, 0}, k{1, 1, 1};
  if (node.contains("scale")) t = node["translation"].get<std::vector<double>>(), k = node["scale"].get<std::vector<double>>();
  const std::vector<double> base = AccessorNumbers(s.doc, s.binary, primitive["attributes"]["POSITION"]);
  std::vector<std::vector<std::array<double, 3>>> frames;
  auto add = [&](const std::vector<double>* offsets) {
    std::vector<std::array<double, 3>> points(base.size() / 3);
    for (std::size_t i = 0; i < points.size(); ++i)
      for (int a = 0; a < 3; ++a)
        points[i][a] = t[a] + k[a] * (base[3 * i + a] + (offsets ? (*offsets)[3 * i + a] : 0.0));
    frames.push_back(std::move(points));
  };
  add(nullptr);
  // Targets that are increments add up to the frames.
  const bool increments = s.doc.contains("animations") &&
                          s.doc["animations"][0]["extras"].value("morphTargets", "") == "increments";
  std::vector<double> sum(base.size(), 0.0);
  for (const json& target : primitive.value("targets", json::array())) {
    std::vector<double> offsets = AccessorNumbers(s.doc, s.binary, target["POSITION"]);
    if (increments)
      for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = sum[i] += offsets[i];
    add(&offsets);
  }
  return frames;
}

// A part's triangles (each turned to start at its smallest vertex, winding
// kept) or lines, vertices renamed by rename, sorted.
std::vector<std::vector<std::size_t>> Primitives(const Scene& s, const json& node, const std::vector<std::size_t>& rename) {
  const json& primitive = PrimitiveOf(s.doc, node);
  const std::size_t corners = primitive.value("mode", 4) == 1 ? 2 : 3;
  const std::vector<double> index = AccessorNumbers(s.doc, s.binary, primitive["indices"]);
  std::vector<std::vector<std::size_t>> list;
  for (std::size_t i = 0; i + corners <= index.size(); i += corners) {
    std::vector<std::size_t> p;
    for (std::size_t c = 0; c < corners; ++c) p.push_back(rename[static_cast<std::size_t>(index[i + c])]);
    if (corners == 3) std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
    list.push_back(p);
  }
  std::sort(list.begin(), list.end());
  return list;
}

// Near the origin, and far from it: rounding the grid's origin to a short
// decimal must not widen the grid.
class GltfCompact : public InTempFolder, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("four.dat", FourParts(GetParam()));
    // Plate's node 6 moves a little (a few steps), Arm's node 15 far (more
    // steps than a byte holds), Rod's node 24 a little; Still never moves.
    WriteFile("four.tme", HistoryState("1.0", {" 6 0.01 0 0", " 15 1.5 0 0", " 24 0 0 0.004"}) +
                              HistoryState("2.0", {" 6 0.02 0.01 0", " 15 3.0 0 0", " 24 0 0 0.008"}));
    for (bool compact : {false, true}) {
      Step1Options options;
      options.compact = compact;
      const Step1Result r = ConvertModelToScene("four.tme", "four", 2, 1.0, 1.0, 3, options);
      ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
      Scene& s = compact ? compact_ : plain_;
      s.doc = ReadGlb("four.glb", &s.binary);
    }
  }
  Scene plain_, compact_;
};

TEST_P(GltfCompact, SameTrianglesAndPointsWithinAStepInEveryFrame) {
  // One grid for every part, no coarser than 16383 steps over the longest
  // side of the box of every frame.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const char* name : {"Plate", "Arm", "Still", "Rod"})
    for (const auto& frame : Frames(plain_, *NodeNamed(plain_.doc, name)))
      for (const auto& p : frame)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double far = 0;  // the plain scene's floats are this far off
  for (int a = 0; a < 3; ++a) far = std::max({far, std::abs(lo[a]), std::abs(hi[a])});
  const json& grid = *NodeNamed(compact_.doc, "Plate");
  const double step = grid["scale"][0];
  EXPECT_LE(step, (extent + 1.2e-7 * far) / 16383);
  EXPECT_GT(step, (extent - 1.2e-7 * far) / 16383 * (1 - 1e-5));

  // The compact scene's targets are increments from frame to frame; the
  // plain scene's are whole offsets.
  EXPECT_EQ(compact_.doc["animations"][0]["extras"].value("morphTargets", ""), "increments");
  EXPECT_FALSE(plain_.doc["animations"][0]["extras"].contains("morphTargets"));

  struct Case {
    const char* part;
    int offset_type;  // of the moving targets; 0: none moves
  } cases[] = {{"Plate", 5120}, {"Arm", 5122}, {"Still", 0}, {"Rod", 5120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const json& node = *NodeNamed(compact_.doc, c.part);
    const json& plain_node = *NodeNamed(plain_.doc, c.part);
    EXPECT_EQ(node["translation"], grid["translation"]);
    EXPECT_EQ(node["scale"], grid["scale"]);
    const json& position = compact_.doc["accessors"][PrimitiveOf(compact_.doc, node)["attributes"]["POSITION"].get<int>()];
    for (int a = 0; a < 3; ++a) EXPECT_LE(position["max"][a].get<int>(), 16383);
    const auto frames = Frames(compact_, node), expected = Frames(plain_, plain_node);
    // The undeformed model at time 0, then the two states.
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(frames[0].size(), expected[0].size());
    // Each vertex is the plain vertex nearest at the start, once each,
    // within half a step of it there and within a step in every frame (the
    // motion rounded to the grid).
    const std::size_t n = frames[0].size();
    std::vector<std::size_t> plain_vertex(n);
    std::vector<int> uses(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      double nearest = 1e300;
      for (std::size_t j = 0; j < n; ++j) {
        double d = 0;
        for (int a = 0; a < 3; ++a) d = std::max(d, std::abs(frames[0][i][a] - expected[0][j][a]));
        if (d < nearest) nearest = d, plain_vertex[i] = j;
      }
      ++uses[plain_vertex[i]];
      for (std::size_t f = 0; f < frames.size(); ++f)
        for (int a = 0; a < 3; ++a)
          // (and the plain scene's float rounding)
          EXPECT_NEAR(frames[f][i][a], expected[f][plain_vertex[i]][a],
                      (f == 0 ? step / 2 : step) + 1e-6 + 1.2e-7 * std::abs(expected[f][plain_vertex[i]][a]))
              << "vertex " << i << " frame " << f << " axis " << a;
    }
    EXPECT_EQ(uses, std::vector<int>(n, 1));
    std::vector<std::size_t> same(n);
    for (std::size_t j = 0; j < n; ++j) same[j] = j;
    EXPECT_EQ(Primitives(compact_, node, plain_vertex), Primitives(plain_, plain_node, same));

    // Increments in bytes where the part's largest fits one, else in
    // shorts, never normalized; a part that does not move reads one accessor of
    // zeros in every frame.
    const json& targets = PrimitiveOf(compact_.doc, node)["targets"];
    for (const json& target : targets) {
      const json& accessor = compact_.doc["accessors"][target["POSITION"].get<int>()];
      EXPECT_FALSE(accessor.contains("normalized"));
      if (c.offset_type != 0) {
        EXPECT_EQ(accessor["componentType"], c.offset_type);
      }
    }
    if (c.offset_type == 0) {
      for (const json& target : targets) EXPECT_EQ(target["POSITION"], targets[0]["POSITION"]);
    }
  }
}

// Accessors of one kind share a view: every part's positions, and in the
// compact scene every byte-sized morph offset, each at its own offset.
TEST_P(GltfCompact, AccessorsOfOneKindShareAView) {
  for (const Scene* s : {&plain_, &compact_}) {
    SCOPED_TRACE(s == &plain_ ? "plain" : "compact");
    std::vector<std::pair<int, std::size_t>> positions, indices;
    for (const char* name : {"Plate", "Arm", "Still", "Rod"}) {
      const json& primitive = PrimitiveOf(s->doc, *NodeNamed(s->doc, name));
      const json& position = s->doc["accessors"][primitive["attributes"]["POSITION"].get<int>()];
      positions.emplace_back(position["bufferView"], position.value("byteOffset", std::size_t{0}));
      const json& index = s->doc["accessors"][primitive["indices"].get<int>()];
      if (primitive.value("mode", 4) == 4)
        indices.emplace_back(index["bufferView"], index.value("byteOffset", std::size_t{0}));
    }
    for (const auto* list : {&positions, &indices}) {
      for (const auto& [view, offset] : *list) EXPECT_EQ(view, list->front().first);
      std::vector<std::size_t> offsets;
      for (const auto& entry : *list) offsets.push_back(entry.second);
      std::sort(offsets.begin(), offsets.end());
      EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shifts, GltfCompact, ::testing::Values(0.0, 1000.0));

// The views themselves: alignment inside a shared view, a new view once one
// is full, and coded views that decode to every accessor's bytes.
class GltfBinaryViews : public InTempFolder {};

TEST_F(GltfBinaryViews, SharedViewsAlignTheirAccessorsAndSplitWhenFull) {
  const std::string folder = Folder().string();
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "coded" : "stored");
    json doc;
    GltfSpillFile bin, views, accessors;
    for (GltfSpillFile* spill : {&bin, &views, &accessors}) ASSERT_TRUE(spill->Open(folder));
    GltfBinary binary(doc, bin, views, accessors);
    const GltfViewKind loose{MeshoptMode::kAttributes, 4, false, 0, coded};
    const GltfViewKind triangles{MeshoptMode::kTriangles, 2, false, kGltfElementArrayBuffer, coded};
    const std::uint16_t first[6] = {0, 1, 2, 2, 1, 3}, second[3] = {0, 2, 1};
    const char three[3] = {1, 2, 3};
    const float four = 4.0f;
    const GltfPlace a = binary.Place(triangles, first, sizeof first);
    const GltfPlace b = binary.Place(loose, three, 3);
    const GltfPlace c = binary.Place(triangles, second, sizeof second);
    const GltfPlace d = binary.Place(loose, &four, 4);
    EXPECT_EQ(a.view, c.view);
    EXPECT_EQ(c.offset, 12u);  // indices follow each other
    EXPECT_EQ(b.view, d.view);
    EXPECT_EQ(d.offset, 4u);   // attributes start on a multiple of 4
    // More than a view takes: the next one of the kind starts.
    const std::vector<unsigned char> big(GltfBinary::kViewBytes - 4, 7);
    const GltfPlace e = binary.Place(loose, big.data(), big.size());
    EXPECT_NE(e.view, d.view);
    EXPECT_EQ(e.offset, 0u);
    binary.Finish();

    TextFileWriter out(folder + "/views.json");
    ASSERT_TRUE(out.Open());
    out.Put("{\"views\":");
    ASSERT_TRUE(views.CopyTo(out));
    out.Put("]}");
    ASSERT_TRUE(out.Commit());
    TextFileWriter chunk(folder + "/bin");
    ASSERT_TRUE(chunk.Open());
    ASSERT_TRUE(bin.CopyTo(chunk));
    ASSERT_TRUE(chunk.Commit());
    json read = {{"bufferViews", json::parse(ReadFile(folder + "/views.json"))["views"]}};
    const std::string bytes = ReadFile(folder + "/bin");
    ASSERT_EQ(read["bufferViews"].size(), 3u);
    const std::string indices = ViewBytes(read, bytes, a.view);
    ASSERT_EQ(indices.size(), 18u);
    EXPECT_EQ(std::memcmp(indices.data(), first, 12), 0);
    EXPECT_EQ(std::memcmp(indices.data() + 12, second, 6), 0);
    const std::string loose_bytes = ViewBytes(read, bytes, b.view);
    ASSERT_EQ(loose_bytes.size(), 8u);
    EXPECT_EQ(loose_bytes.substr(0, 3), std::string(three, 3));
    EXPECT_EQ(std::memcmp(loose_bytes.data() + 4, &four, 4), 0);
    EXPECT_EQ(ViewBytes(read, bytes, e.view), std::string(big.begin(), big.end()));
    EXPECT_EQ(read["bufferViews"][a.view].value("target", 0), kGltfElementArrayBuffer);
    EXPECT_EQ(doc["buffers"].size(), coded ? 2u : 1u);
  }
}

}  // namespace
}  // namespace quarvis
