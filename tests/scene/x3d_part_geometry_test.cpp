// Surfaces of shells, beams, pentahedra and hexahedra as written into an
// X3D scene: the geometry element with its index list, its closing tag and
// the point count per part; and the framing of models without volume.
//
// Index lines other than a part's last end with a blank ("... -1 "), kept
// in the literals.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "scene/scene_text.h"
#include "support/temp_folder.h"
#include "x3d/x3d_xml_check.h"

namespace quarvis {
namespace {

using namespace test;

// Panel: a quadrilateral and a triangle (node 3 = node 4). Strut: two
// beams. Wedge: a pentahedron in the model file's layout (corner 6 = 5,
// corner 8 = 7). Bar: two hexahedra of one part sharing a face. Left and
// Right: the same pair split over two parts.
const char* const kModel =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 62 38 9 6 6   0   0\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n 2 1 0 0\n 3 1 1 0\n 4 0 1 0\n 5 2 0 0\n 6 2 1 0\n"
    " 7 0 0 1\n 8 0 0 2\n"
    " 21 0 0 5\n 22 1 0 5\n 23 1 1 5\n 24 0 1 5\n 25 0.5 0 6\n 26 0.5 1 6\n"
    " 31 0 0 10\n 32 1 0 10\n 33 1 1 10\n 34 0 1 10\n 35 0 0 11\n 36 1 0 11\n 37 1 1 11\n 38 0 1 11\n"
    " 39 2 0 10\n 40 2 1 10\n 41 2 0 11\n 42 2 1 11\n"
    " 51 0 0 20\n 52 1 0 20\n 53 1 1 20\n 54 0 1 20\n 55 0 0 21\n 56 1 0 21\n 57 1 1 21\n 58 0 1 21\n"
    " 59 2 0 20\n 60 2 1 20\n 61 2 0 21\n 62 2 1 21\n"
    "** ELEMENT INFORMATION\n"
    " 4 1 1 2 3 4\n"
    " 4 1 2 5 6 6\n"
    " 2 2 1 7\n"
    " 2 2 7 8\n"
    " 8 3 21 22 23 24 25 25 26 26\n"
    " 8 4 31 32 33 34 35 36 37 38\n"
    " 8 4 32 39 40 33 36 41 42 37\n"
    " 8 5 51 52 53 54 55 56 57 58\n"
    " 8 6 52 59 60 53 56 61 62 57\n"
    "** PART INFORMATION\n"
    " Panel         1   0  \n"
    " Strut         2   0  \n"
    " Wedge         3   0  \n"
    " Bar         4   0  \n"
    " Left         5   0  \n"
    " Right         6   0  \n"
    "** TIME SPACING INFORMATION\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";

// A lone hexahedron: faces 1 to 6 over the point list in first-use order
// (corners 4 1 5 8 2 3 7 6).
const char* const kOneHexahedron = R"x3d(
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t4 5 6 7 -1 
\t\t\t\t\t\t1 4 7 2 -1 
\t\t\t\t\t\t5 0 3 6 -1 
\t\t\t\t\t\t1 0 5 4 -1 
\t\t\t\t\t\t2 7 6 3 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
)x3d";

struct PartCase {
  const char* name;
  const char* geometry;  // from the geometry element's opening through the end of its opening tag
  const char* closing;   // the geometry element's closing tag
  int points;
};

const char* const kFaceSetEnd = "              </IndexedFaceSet>\n";

const PartCase kParts[] = {
    // Quadrilateral (1 2 3 4), then the triangle (2 5 6 6) without its repeat.
    {"part_Panel", R"x3d(
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t1 4 5 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
)x3d",
     kFaceSetEnd, 6},
    // Beams (1 7 7 1) and (7 8 8 7): two positions a segment; a line set
    // has neither crease angle nor solid.
    {"part_Strut", R"x3d(
\t\t<IndexedLineSet  coordIndex="
\t\t\t\t\t\t0 1 -1 
\t\t\t\t\t\t1 2 -1"\t\t\t\t\t\t>
)x3d",
     "              </IndexedLineSet>\n", 3},
    // Faces 1 (24 21 25 26), 2 (22 23 26 25), 3 (21 22 25 25), 4 (23 24 26 26),
    // 5 (21 24 23 22); face 6 collapses.
    {"part_Wedge", R"x3d(
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t4 5 3 2 -1 
\t\t\t\t\t\t1 4 2 -1 
\t\t\t\t\t\t5 0 3 -1 
\t\t\t\t\t\t1 0 5 4 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
)x3d",
     kFaceSetEnd, 6},
    // First hexahedron without face 2, second without face 1 (the shared
    // face 32 33 37 36): point list 34 31 35 38 32 36 33 37 39 40 42 41.
    {"part_Bar", R"x3d(
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t1 4 5 2 -1 
\t\t\t\t\t\t6 0 3 7 -1 
\t\t\t\t\t\t1 0 6 4 -1 
\t\t\t\t\t\t2 5 7 3 -1 
\t\t\t\t\t\t8 9 10 11 -1 
\t\t\t\t\t\t4 8 11 5 -1 
\t\t\t\t\t\t9 6 7 10 -1 
\t\t\t\t\t\t4 6 9 8 -1 
\t\t\t\t\t\t5 11 10 7 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
)x3d",
     kFaceSetEnd, 12},
    // A face shared by two parts is drawn by both.
    {"part_Left", kOneHexahedron, kFaceSetEnd, 8},
    {"part_Right", kOneHexahedron, kFaceSetEnd, 8},
};

// Each part's text, from its Switch's opening through its closing line, by
// scene name.
std::map<std::string, std::string> X3dPartTexts(const std::string& scene) {
  static const std::string kOpen = "  <Switch  DEF=\"";
  static const std::string kNameEnd = "_BodySwitch\"";
  static const std::string kClose = "  </Switch>\n";
  std::map<std::string, std::string> parts;
  std::size_t at = 0;
  while ((at = scene.find(kOpen, at)) != std::string::npos) {
    const std::size_t name_end = scene.find(kNameEnd, at);
    const std::size_t end = scene.find(kClose, at);
    if (name_end == std::string::npos || end == std::string::npos) break;
    parts[scene.substr(at + kOpen.size(), name_end - at - kOpen.size())] = scene.substr(at, end + kClose.size() - at);
    at = end;
  }
  return parts;
}

class X3dPartGeometry : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("shapes.dat", kModel);
    ConvertModelToScene("", "shapes", 1, 1.0, 1.0, 2);
    scene_ = ReadFile("shapes.x3d");
  }
  std::string scene_;
};

TEST_F(X3dPartGeometry, IndexListsClosingTagsAndPointsPerPart) {
  std::map<std::string, std::string> parts = X3dPartTexts(scene_);
  ASSERT_EQ(parts.size(), std::size(kParts));

  for (const PartCase& c : kParts) {
    SCOPED_TRACE(c.name);
    const std::string& part = parts[c.name];
    const std::string coordinate = std::string("                  <Coordinate  DEF=\"") + c.name + "_Coordinate\"  point=\"\n";
    EXPECT_EQ(Between(part, "\t\t<Indexed", coordinate), Lines(c.geometry));
    EXPECT_EQ(Between(part, "\t\t\t\t\t/>\n", "          </Shape>\n"), std::string("\t\t\t\t\t/>\n") + c.closing);
    const std::string points = Between(part, coordinate, "\t\t\t\t\t/>\n");
    EXPECT_EQ(CountLinesStartingWith(points, "\t\t\t\t\t\t"), c.points);
  }
  // Lines are not lit: the beam's own colour (index 1) is emissive.
  EXPECT_NE(parts["part_Strut"].find("              <Appearance >\n"
                                     "                 <Material  emissiveColor=\"0.9 1 1\"/>\n"
                                     "              </Appearance>\n"),
            std::string::npos);
}

TEST_F(X3dPartGeometry, SceneIsWellFormedXml) {
  SKIP_WITHOUT_XMLLINT();
  ASSERT_FALSE(scene_.empty());
  EXPECT_EQ(XmlProblems(scene_), "");
}

// Framing of models without volume: the characteristic length is the
// geometric mean of the extents that are not zero, or 1 when all are zero.
struct FramingCase {
  const char* label;
  const char* counts;  // NNOD NNOD_temp NELE ...
  const char* nodes;
  const char* element;
  double object_size;
  const char* normal;  // k cx, k (cy - dy/2 - L), k cz
  const char* front;   // k (cx + dx/2 + L), k cy, k cz
  const char* top;     // k cx, k cy, k (cz + dz/2 + L)
};

// Plane 4 x 1 x 0: L = sqrt(4 x 1) = 2, k = 2 / 2 = 1, centre (2, 0.5, 0).
// Line 3 x 0 x 0: L = 3, k = 3 / 3 = 1, centre (1.5, 0, 0).
// Point: L = 1, k = 2, centre (1, 2, 3).
const FramingCase kFlatCases[] = {
    {"Plane", " 4 4 1 1 1   0   0", " 1 0 0 0\n 2 4 0 0\n 3 4 1 0\n 4 0 1 0\n", " 4 1 1 2 3 4\n", 2.0, "2 -2 0",
     "6 0.5 0", "2 0.5 2"},
    {"Line", " 2 2 1 1 1   0   0", " 1 0 0 0\n 2 3 0 0\n", " 2 1 1 2\n", 3.0, "1.5 -3 0", "6 0 0", "1.5 0 3"},
    {"Point", " 2 2 1 1 1   0   0", " 1 1 2 3\n 2 1 2 3\n", " 2 1 1 2\n", 2.0, "2 2 6", "4 4 6", "2 4 8"},
};

class X3dFlatFraming : public InTempFolder, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(X3dFlatFraming, Viewpoints) {
  const FramingCase& c = GetParam();
  WriteFile("flat.dat", std::string("** CONTROL PARAMETERS\n"
                                    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n") +
                            c.counts + "\n** NODE INFORMATION\n" + c.nodes + "** ELEMENT INFORMATION\n" + c.element +
                            "** PART INFORMATION\n"
                            " Sheet         1   0  \n"
                            "** TIME SPACING INFORMATION\n"
                            "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n");
  ConvertModelToScene("", "flat", 1, 1.0, c.object_size, 2);
  const std::string scene = ReadFile("flat.x3d");
  EXPECT_NE(scene.find("\n      <Viewpoint  DEF=\"Normal\" position=\"" + std::string(c.normal) +
                       "\" orientation=\"0.99999999 0 0 1.55079899\" description=\"Normal View\" fieldOfView=\"0.78\"/>\n"),
            std::string::npos)
      << scene;
  EXPECT_NE(scene.find("\n      <Viewpoint  DEF=\"Front\" position=\"" + std::string(c.front) +
                       "\" orientation=\"0.57735026 0.57735026 0.57735026  2.0943952\" description=\"Front View\" "
                       "fieldOfView=\"0.78\"/>\n"),
            std::string::npos);
  EXPECT_NE(scene.find("\n      <Viewpoint  DEF=\"Top\" position=\"" + std::string(c.top) +
                       "\" orientation=\"1.0 0.0 0.0  0.0\" description=\"Top View\" fieldOfView=\"0.78\"/>\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Extents, X3dFlatFraming, ::testing::ValuesIn(kFlatCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvis
