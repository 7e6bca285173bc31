// The glTF scene's container and the parts of its document that the
// validator and the loaders take as given: appearances from the part sets,
// part numbers, kinds and deletion groups, the erosion and weight tracks,
// the cameras; and an earlier scene kept when a run fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/framing.h"
#include "model/palette.h"
#include "scene/convert_model_to_scene.h"
#include "scene/part_sets_fixture.h"
#include "support/deck_text.h"
#include "support/glb_file.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
using nlohmann::json;

const json* Node(const json& doc, const std::string& name) {
  for (const json& node : doc["nodes"])
    if (node.value("name", "") == name) return &node;
  return nullptr;
}

std::vector<double> Colour(const json& doc, const json& node) {
  const json& m = doc["materials"][doc["meshes"][node["mesh"].get<int>()]["primitives"][0]["material"].get<int>()];
  return m["pbrMetallicRoughness"]["baseColorFactor"].get<std::vector<double>>();
}

class GltfPartSets : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("sets.dat", PartSetModel("textures/steel.png"));
    Step1Options options;
    options.compact = Compact();
    ASSERT_TRUE(ConvertModelToScene("", "sets", 1, 1.0, 1.0, 3, options).ok);
    doc_ = ReadGlb("sets.glb");
  }
  virtual bool Compact() const { return false; }
  json doc_;
};

// Appearances from the part sets as the VRML scene takes them, but from the
// glTF palette of distinct hues: a set's own colour wins, "blank" gives each
// member its own palette colour, "defaultSameColor" the first member's; a
// part in two sets (Roof) takes the first set's. Faces are lit, never flat.
TEST_F(GltfPartSets, EveryPartTakesItsAppearanceFromItsFirstSet) {
  struct Expected {
    const char* name;
    Vec3 colour;
  };
  const Expected cases[] = {
      {"Rail", {0.2, 0.4, 0.6}},  {"Roof", DistinctColour(2)}, {"Door.L", DistinctColour(1)},
      {"Floor", DistinctColour(4)}, {"Hood", DistinctColour(4)}, {"B#1'{a}<b>&c\\d,e[f]\"g", DistinctColour(7)},
  };
  for (const Expected& c : cases) {
    const json* node = Node(doc_, c.name);
    ASSERT_NE(node, nullptr) << c.name;
    const std::vector<double> colour = Colour(doc_, *node);
    ASSERT_EQ(colour.size(), 4u);
    // Readers take colours as floats; the text is the float's.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<float>(colour[i]), static_cast<float>(c.colour[i])) << c.name;
    EXPECT_EQ(colour[3], 1.0) << c.name;
  }
  EXPECT_NE(DistinctColour(1), DistinctColour(2)) << "Door.L and Roof, neighbours, differ";
  // The beam's colour shows unlit too, as the VRML scene's emissive colour;
  // faces have none, so the light shades them.
  const json& rail = doc_["materials"][doc_["meshes"][(*Node(doc_, "Rail"))["mesh"].get<int>()]["primitives"][0]["material"].get<int>()];
  EXPECT_EQ(rail["emissiveFactor"], json({0.2, 0.4, 0.6}));
  const json& floor = doc_["materials"][doc_["meshes"][(*Node(doc_, "Floor"))["mesh"].get<int>()]["primitives"][0]["material"].get<int>()];
  EXPECT_FALSE(floor.contains("emissiveFactor"));
  EXPECT_FALSE(doc_.contains("extensionsUsed"));
  for (const json& m : doc_["materials"]) {
    EXPECT_EQ(m["doubleSided"], true);
    EXPECT_EQ(m["pbrMetallicRoughness"]["metallicFactor"], 0.0);
  }

  // Trunk is textured by address, with texture coordinates to map it.
  const json& trunk = doc_["meshes"][(*Node(doc_, "Trunk"))["mesh"].get<int>()]["primitives"][0];
  const json& material = doc_["materials"][trunk["material"].get<int>()];
  const int texture = material["pbrMetallicRoughness"]["baseColorTexture"]["index"];
  EXPECT_EQ(doc_["images"][doc_["textures"][texture]["source"].get<int>()]["uri"], "textures/steel.png");
  EXPECT_TRUE(trunk["attributes"].contains("TEXCOORD_0"));
  EXPECT_FALSE(doc_["meshes"][(*Node(doc_, "Hood"))["mesh"].get<int>()]["primitives"][0]["attributes"].contains(
      "TEXCOORD_0"));
}

// Nodes are named by the model file's part names, as they are (characters a
// VRML name cannot hold included), and so is a material only one part
// draws; parts that look alike (Floor and Hood) share an unnamed one.
TEST_F(GltfPartSets, PartNodesCarryNumberAndKindAndAPartWithoutElementsHasNoMesh) {
  std::vector<std::string> names;
  for (const json& node : doc_["nodes"])
    if (node.contains("extras")) names.push_back(node["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Hood", "Door.L", "Roof", "Rail", "Floor", "Trunk",
                                             "B#1'{a}<b>&c\\d,e[f]\"g", "Sill"}));
  const json* door = Node(doc_, "Door.L");
  ASSERT_NE(door, nullptr);
  EXPECT_FALSE(doc_["meshes"][(*door)["mesh"].get<int>()].contains("name"));
  const auto material_of = [&](const char* name) {
    return doc_["meshes"][(*Node(doc_, name))["mesh"].get<int>()]["primitives"][0]["material"].get<int>();
  };
  EXPECT_EQ(doc_["materials"][material_of("Door.L")]["name"], "Door.L");
  EXPECT_EQ(material_of("Floor"), material_of("Hood"));
  EXPECT_FALSE(doc_["materials"][material_of("Floor")].contains("name"));
  EXPECT_NE(material_of("Floor"), material_of("Roof"));
  const json* rail = Node(doc_, "Rail");
  const json* sill = Node(doc_, "Sill");
  ASSERT_TRUE(rail && sill);
  EXPECT_EQ((*rail)["extras"], json({{"part", 4}, {"kind", "beam"}}));
  EXPECT_EQ(doc_["meshes"][(*rail)["mesh"].get<int>()]["primitives"][0]["mode"], 1);
  EXPECT_EQ((*sill)["extras"], json({{"part", 9}, {"kind", "shell"}}));
  EXPECT_FALSE(sill->contains("mesh"));
  // A static scene has no animation and no morph targets.
  EXPECT_FALSE(doc_.contains("animations"));
  for (const json& mesh : doc_["meshes"]) EXPECT_FALSE(mesh["primitives"][0].contains("targets"));
}

// The cameras stand where the VRML viewpoints stand, under the root node.
TEST_F(GltfPartSets, CamerasAreTheSevenViewpoints) {
  const std::vector<double> root_rotation = doc_["nodes"][0]["rotation"];
  EXPECT_NEAR(root_rotation[0], -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(root_rotation[3], std::sqrt(0.5), 1e-12);
  Dimension d;
  d.dx = d.dy = d.dz = 1;
  d.cx = d.cy = d.cz = 0.5;
  const std::vector<Viewpoint> views = Viewpoints(d, 1.0);
  ASSERT_EQ(doc_["cameras"].size(), 7u);
  for (const Viewpoint& v : views) {
    const json* node = Node(doc_, v.def_name);
    ASSERT_NE(node, nullptr) << v.def_name;
    EXPECT_EQ((*node)["translation"], json({v.position[0], v.position[1], v.position[2]}));
    EXPECT_EQ(doc_["cameras"][(*node)["camera"].get<int>()]["name"], v.def_name);
  }
}

class GltfCompactPartSets : public GltfPartSets {
  bool Compact() const override { return true; }
};

TEST_F(GltfCompactPartSets, RequiresQuantizationAndMeshoptAndUndoesTheQuantizationInTheNode) {
  EXPECT_EQ(doc_["extensionsRequired"], json({"KHR_mesh_quantization", "EXT_meshopt_compression"}));
  const json* door = Node(doc_, "Door.L");
  ASSERT_NE(door, nullptr);
  // One grid for every part: the model's box is the unit cube, 16383 steps
  // of a step rounded down to six digits.
  const double step = 6.10388e-05;
  EXPECT_LE(step, 1.0 / 16383);
  for (const json& node : doc_["nodes"]) {
    if (!node.contains("mesh")) continue;
    EXPECT_EQ(node["translation"], json({0.0, 0.0, 0.0})) << node["name"];
    EXPECT_EQ(node["scale"], json({step, step, step})) << node["name"];
  }
  // The unit square at z = 0: unsigned shorts of the grid.
  const json& position = doc_["accessors"][doc_["meshes"][(*door)["mesh"].get<int>()]["primitives"][0]["attributes"]["POSITION"].get<int>()];
  EXPECT_EQ(position["componentType"], 5123);
  EXPECT_FALSE(position.contains("normalized"));
  EXPECT_EQ(position["min"], json({0, 0, 0}));
  EXPECT_EQ(position["max"], json({16383, 16383, 0}));
}

// Door with the piece Door_ts1 split off at time 0.5; states at 1 and 2.
const char* const kDoorModel =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 6 6 2 2 2 2 1\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n"
    " 2 1 0 0\n"
    " 3 1 1 0\n"
    " 4 0 1 0\n"
    " 5 2 0 0\n"
    " 6 2 1 1\n"
    "** ELEMENT INFORMATION\n"
    " 4 1 1 2 3 4\n"
    " 4 2 2 5 6 3\n"
    "** PART INFORMATION\n"
    " Door         1   0  \n"
    " Door_ts1         2    1  0.5\n"
    "** TIME SPACING INFORMATION\n"
    " 1   1\n"
    " 2   1\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
    "2    Door_original   defaultSameColor\n"
    "1 2\n";

class GltfDoor : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("door.dat", kDoorModel);
    WriteFile("door.tme", HistoryState("1.0", {" 5 0.1 0 0"}) + HistoryState("2.0", {" 5 0.2 0 0"}));
  }
};

// One pass lasts the duration (5 s unless set), whatever the model's time
// unit. The group vanishes just after 0.5 / 2 of it (as the VRML deletion
// script's fraction says); every frame's target is fully weighted at its
// key; the model times are kept, with what maps the pass's seconds to them.
TEST_F(GltfDoor, DeletionGroupVanishesAtItsTimeAndFramesAreWeightedAtTheirTimes) {
  struct Case {
    double duration;
    bool set;
  } cases[] = {{5.0, false}, {20.0, true}, {0.5, true}};
  for (const Case& c : cases) {
    Step1Options options;
    if (c.set) options.gltf_duration = c.duration;
    ASSERT_TRUE(ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 3, options).ok);
    std::string binary;
    const json doc = ReadGlb("door.glb", &binary);
    const json* group = Node(doc, "Door_ts1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ((*group)["extras"], json({{"part", 2},
                                        {"kind", "shell"},
                                        {"deleteTime", 0.5},
                                        {"deletionGroupOf", "Door"},
                                        {"lastShownTime", 0.0},
                                        {"goneTime", 1.0}}));

    ASSERT_EQ(doc["animations"].size(), 1u);
    const json& animation = doc["animations"][0];
    const float d = static_cast<float>(c.duration);
    const std::vector<float> keys = {0.0f, d / 2, d};
    EXPECT_EQ(animation["extras"]["frameTimes"], json({0.0, 1.0, 2.0}));
    EXPECT_EQ(animation["extras"]["keyFrames"], json({0, 1, 2}));
    EXPECT_EQ(animation["extras"]["keyTimes"], json(keys));
    EXPECT_EQ(animation["extras"]["duration"], c.duration);
    const int group_index = static_cast<int>(group - &doc["nodes"][0]);
    int scale_channels = 0, weight_channels = 0;
    for (const json& channel : animation["channels"]) {
      const json& sampler = animation["samplers"][channel["sampler"].get<int>()];
      const int input = sampler["input"], output = sampler["output"];
      if (channel["target"]["path"] == "scale") {
        ++scale_channels;
        EXPECT_EQ(channel["target"]["node"], group_index);
        EXPECT_EQ(sampler["interpolation"], "STEP");
        const std::vector<float> times = AccessorValues<float>(doc, binary, input, 2);
        EXPECT_EQ(times[0], 0.0f);
        EXPECT_EQ(times[1], std::nextafter(static_cast<float>(0.25 * c.duration), 1e9f));
        EXPECT_EQ(AccessorValues<float>(doc, binary, output, 6), (std::vector<float>{1, 1, 1, 0, 0, 0}));
      } else {
        ++weight_channels;
        EXPECT_EQ(channel["target"]["path"], "weights");
        EXPECT_EQ(sampler["interpolation"], "LINEAR");
        EXPECT_EQ(AccessorValues<float>(doc, binary, input, 3), keys);
        EXPECT_EQ(AccessorValues<float>(doc, binary, output, 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
      }
    }
    EXPECT_EQ(scale_channels, 1);
    EXPECT_EQ(weight_channels, 2);
  }
}

// Every morph target has bytes to read, also where no point moves (Door,
// and every part's first frame): some readers take an accessor without a
// view for missing data.
TEST_F(GltfDoor, EveryMorphTargetHasData) {
  for (bool compact : {false, true}) {
    Step1Options options;
    options.compact = compact;
    ASSERT_TRUE(ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 3, options).ok);
    std::string binary;
    const json doc = ReadGlb("door.glb", &binary);
    for (const json& mesh : doc["meshes"])
      for (const json& target : mesh["primitives"][0]["targets"])
        EXPECT_TRUE(doc["accessors"][target["POSITION"].get<int>()].contains("bufferView")) << mesh["name"];
    if (compact) continue;
    const json& door_targets = doc["meshes"][(*Node(doc, "Door"))["mesh"].get<int>()]["primitives"][0]["targets"];
    ASSERT_EQ(door_targets.size(), 3u);
    for (const json& target : door_targets) {
      const int accessor = target["POSITION"];
      EXPECT_EQ(AccessorValues<float>(doc, binary, accessor, 12), std::vector<float>(12, 0.0f));
    }
  }
}

// States at 0, 1.2345649 and 2 (the history one state short of the model's
// frames, as Step 0 counts them); the group's time 1.23456 is the second
// state's to six digits, rounded down. One frame per state, and the group
// shows at the second state's key and is gone at the third's.
TEST_F(GltfDoor, OneFramePerStateAndTheGroupShowsAtItsLastStatesKey) {
  std::string model = kDoorModel;
  model.replace(model.find(" 6 6 2 2 2 2 1"), 14, " 6 6 2 2 2 3 1");
  model.replace(model.find("  0.5\n"), 6, "  1.23456\n");
  model.replace(model.find(" 2   1\n"), 7, " 2   1\n 3   1\n");
  WriteFile("door.dat", model);
  WriteFile("door.tme", HistoryState("0.0", {" 5 0 0 0"}) + HistoryState("1.2345649", {" 5 0.1 0 0"}) +
                            HistoryState("2.0", {" 5 0.2 0 0"}));
  ASSERT_TRUE(ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 3).ok);
  std::string binary;
  const json doc = ReadGlb("door.glb", &binary);
  const json& animation = doc["animations"][0];
  EXPECT_EQ(animation["extras"]["frameTimes"], json({0.0, 1.2345649, 2.0}));
  for (const json& mesh : doc["meshes"]) EXPECT_EQ(mesh["primitives"][0]["targets"].size(), 3u) << mesh["name"];
  const json* group = Node(doc, "Door_ts1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ((*group)["extras"]["lastShownTime"], 1.2345649);
  EXPECT_EQ((*group)["extras"]["goneTime"], 2.0);
  const std::vector<float> keys = animation["extras"]["keyTimes"];
  ASSERT_EQ(keys.size(), 3u);
  const int group_index = static_cast<int>(group - &doc["nodes"][0]);
  for (const json& channel : animation["channels"]) {
    if (channel["target"]["path"] != "scale") continue;
    EXPECT_EQ(channel["target"]["node"], group_index);
    const std::vector<float> times =
        AccessorValues<float>(doc, binary, animation["samplers"][channel["sampler"].get<int>()]["input"], 2);
    EXPECT_GT(times[1], keys[1]) << "shown at the second state's key";
    EXPECT_LE(times[1], keys[2]) << "gone at the third state's key";
  }
}

// A tetrahedron stored as a hexahedron whose corners repeat: its four
// faces as four triangles, none of them collapsed to a line.
class GltfTetrahedron : public InTempFolder {};

TEST_F(GltfTetrahedron, DrawsItsFourFacesAndNoCollapsedOne) {
  WriteFile("tet.dat",
            "** CONTROL PARAMETERS\n"
            "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
            " 4 4 1 1 1   0   0\n"
            "** NODE INFORMATION\n"
            " 1 0 0 0\n 2 1 0 0\n 3 0 1 0\n 4 0 0 1\n"
            "** ELEMENT INFORMATION\n"
            " 8 1 1 2 3 4 4 4 4 4\n"
            "** PART INFORMATION\n"
            " Tet         1   0  \n"
            "** TIME SPACING INFORMATION\n"
            "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n");
  const Step1Result result = ConvertModelToScene("", "tet", 1, 1.0, 1.0, 3);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.faces, 3) << "two triangles and the quadrilateral over the other two";
  std::string binary;
  const json doc = ReadGlb("tet.glb", &binary);
  const int indices = doc["meshes"][0]["primitives"][0]["indices"];
  ASSERT_EQ(doc["accessors"][indices]["count"], 12);
  const std::vector<std::uint16_t> corners = AccessorValues<std::uint16_t>(doc, binary, indices, 12);
  std::set<std::set<std::uint16_t>> triangles;
  for (std::size_t t = 0; t < 12; t += 3) triangles.insert({corners[t], corners[t + 1], corners[t + 2]});
  EXPECT_EQ(triangles.size(), 4u);
  for (const auto& triangle : triangles) EXPECT_EQ(triangle.size(), 3u);
}

// A run that fails (the history lacks a state) leaves the earlier scene as
// it was; neither run leaves a temporary file behind.
TEST_F(GltfDoor, FailedRunKeepsTheEarlierScene) {
  ASSERT_TRUE(ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 3).ok);
  const std::string before = ReadFile("door.glb");
  WriteFile("door.tme", HistoryState("1.0", {" 5 0.1 0 0"}));
  const Step1Result result = ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 3);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ReadFile("door.glb"), before);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string().rfind(".quarvis-gltf-", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace quarvis
