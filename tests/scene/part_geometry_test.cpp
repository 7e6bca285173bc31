// Surfaces of shells, beams, pentahedra and hexahedra as written into the
// scene: geometry node, coordinate index lines and point count per part.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "support/temp_folder.h"
#include "scene/scene_text.h"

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

const char* const kFaces = "\\t\\t\\tgeometry IndexedFaceSet {\n\\t\\t\\t\\tsolid FALSE\n\\t\\t\\t\\tcreaseAngle 0.5\n";
const char* const kLines = "\\t\\t\\tgeometry IndexedLineSet {\n";

// A lone hexahedron: faces 1 to 6 over the node table in first-occurrence
// order (corners 4 1 5 8 2 3 7 6).
const char* const kOneHexahedron = R"wrl(
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t4, 5, 6, 7, -1,
\t\t\t\t\t\t1, 4, 7, 2, -1,
\t\t\t\t\t\t5, 0, 3, 6, -1,
\t\t\t\t\t\t1, 0, 5, 4, -1,
\t\t\t\t\t\t2, 7, 6, 3, -1
)wrl";

struct PartCase {
  const char* name;
  const char* geometry;     // the geometry node's opening lines
  const char* coord_index;  // the lines between "coordIndex [" and "]"
  int points;
};

const PartCase kParts[] = {
    // Quadrilateral (1 2 3 4), then the triangle (2 5 6 6) without its repeat.
    {"part_Panel", kFaces, R"wrl(
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t1, 4, 5, -1
)wrl",
     6},
    // Beams (1 7 7 1) and (7 8 8 7): two positions a segment.
    {"part_Strut", kLines, R"wrl(
\t\t\t\t\t\t0, 1, -1,
\t\t\t\t\t\t1, 2, -1
)wrl",
     3},
    // Faces 1 (24 21 25 26), 2 (22 23 26 25), 3 (21 22 25 25), 4 (23 24 26 26),
    // 5 (21 24 23 22); face 6 collapses.
    {"part_Wedge", kFaces, R"wrl(
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t4, 5, 3, 2, -1,
\t\t\t\t\t\t1, 4, 2, -1,
\t\t\t\t\t\t5, 0, 3, -1,
\t\t\t\t\t\t1, 0, 5, 4, -1
)wrl",
     6},
    // First hexahedron without face 2, second without face 1 (the shared
    // face 32 33 37 36): node table 34 31 35 38 32 36 33 37 39 40 42 41.
    {"part_Bar", kFaces, R"wrl(
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t1, 4, 5, 2, -1,
\t\t\t\t\t\t6, 0, 3, 7, -1,
\t\t\t\t\t\t1, 0, 6, 4, -1,
\t\t\t\t\t\t2, 5, 7, 3, -1,
\t\t\t\t\t\t8, 9, 10, 11, -1,
\t\t\t\t\t\t4, 8, 11, 5, -1,
\t\t\t\t\t\t9, 6, 7, 10, -1,
\t\t\t\t\t\t4, 6, 9, 8, -1,
\t\t\t\t\t\t5, 11, 10, 7, -1
)wrl",
     12},
    // A face shared by two parts is drawn by both.
    {"part_Left", kFaces, kOneHexahedron, 8},
    {"part_Right", kFaces, kOneHexahedron, 8},
};

using PartGeometryInScene = InTempFolder;

TEST_F(PartGeometryInScene, CoordinateIndexAndPointsPerPart) {
  WriteFile("shapes.dat", kModel);
  ConvertModelToScene("", "shapes", 1, 1.0, 1.0, 1);
  std::map<std::string, std::string> blocks;
  for (const PartBlock& b : PartBlocks(ReadFile("shapes.wrl"))) blocks[b.name] = b.text;
  ASSERT_EQ(blocks.size(), std::size(kParts));

  for (const PartCase& c : kParts) {
    SCOPED_TRACE(c.name);
    const std::string& block = blocks[c.name];
    const std::string coord = std::string("\t\t\t\tcoord DEF ") + c.name + "_Coordinate Coordinate { \n";
    EXPECT_EQ(Between(block, "\t\t\tgeometry ", coord), Tabs(c.geometry));
    EXPECT_EQ(Between(block, "\t\t\t\tcoordIndex [\n", "\t\t\t\t]\n"), "\t\t\t\tcoordIndex [\n" + Lines(c.coord_index));
    const std::string points = Between(block, "\t\t\t\t\tpoint [\n", "\t\t\t\t\t]\n");
    EXPECT_EQ(CountLinesStartingWith(points, "\t\t\t\t\t\t"), c.points);
  }
  // Lines are not lit: the beam's own colour (index 1) is emissive.
  EXPECT_NE(blocks["part_Strut"].find(Lines(R"wrl(
\t\t\t\tmaterial Material {
\t\t\t\t\temissiveColor 0.9 1 1
\t\t\t\t}
)wrl")),
            std::string::npos);
}

// The step log dump keeps the repeated corners of the pentahedron's
// triangles.
TEST_F(PartGeometryInScene, PentahedronDumpKeepsFourCornersPerFace) {
  WriteFile("shapes.dat", kModel);
  ConvertModelToScene("", "shapes", 1, 1.0, 1.0, 1);
  EXPECT_NE(ReadFile("imsi.dbg").find("in DebugOUT\n"
                                      "kPAT, kpartNAME =2 part_Wedge\n"
                                      "number_SF=5\n"
                                      "0  1  2  3  \n"
                                      "4  5  3  2  \n"
                                      "1  4  2  2  \n"
                                      "5  0  3  3  \n"
                                      "1  0  5  4  \n"
                                      "number_ND=6\n"
                                      "24\n21\n25\n26\n22\n23\n"
                                      "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quarvis
