/*
 * Checks WriteVrmlPart one section number at a time. Sections 1, 2, 3 and 7 together write a
 * part's Switch, Collision, Shape, points and face indices; 4, 5 and 6 write its
 * CoordinateInterpolator; other numbers write nothing. Sections() runs a list of sections into one
 * StringOutput, so each test compares their joined text. Point i of the part is the record that
 * the PointTable's index picks for slot i, multiplied by k, and printed in right-aligned columns
 * with six significant digits.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/text_output.h"
#include "vrml/vrml_writer.h"

namespace quarvis {
namespace {

using Position = std::array<double, 3>;

const std::vector<double> kNoFrames;

// Points default to an empty table and k to 1; the tests that pass no points also give the part no
// nodes, so no record is ever looked up.
std::string Sections(const PartGeometry& part, std::initializer_list<int> sections, PointTable points = {},
                     const std::vector<double>& frameTime = kNoFrames, double k = 1.0) {
  StringOutput out;
  for (int s : sections) WriteVrmlPart(out, part, s, points, frameTime, k);
  return out.Text();
}

// One hexahedron whose corners 1..8 carry the node numbers 11..18, after
// compaction: node table 14 11 15 18 12 13 17 16.
PartGeometry Hexahedron() {
  PartGeometry p;
  // Part number 12 gets the palette colour 0.9 0.9 1 in the lit material, as in the appearance
  // test's blank case.
  p.kPAT = 12;
  p.iTYPE = 1;
  p.kpartNAME = "part_Box";
  // Faces hold positions in the node table, not node numbers: face {0, 1, 2, 3} joins nodes 14,
  // 11, 15 and 18.
  p.faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 4, 7, 2}, {5, 0, 3, 6}, {1, 0, 5, 4}, {2, 7, 6, 3}};
  p.nodes = {14, 11, 15, 18, 12, 13, 17, 16};
  return p;
}

TEST(VrmlPart, StaticHexahedronFromOpeningToClosing) {
  // Record 0 is a decoy; corner c sits at record c. x in {0, 2e6},
  // y in {-1, 1/3}, z in {0.1, 0.3}, all scaled by k = 2.5.
  const double a = 2e6, b = 1.0 / 3.0;
  // Worked point: slot 0 reads records[index[0]] = records[4] = (0, 1/3, 0.1), and times 2.5 that
  // prints 0 0.833333 0.25; x = 2e6 times 2.5 prints as 5e+06.
  const Position records[9] = {{99, 99, 99}, {0, -1, 0.1}, {a, -1, 0.1}, {a, b, 0.1}, {0, b, 0.1},
                               {0, -1, 0.3}, {a, -1, 0.3}, {a, b, 0.3}, {0, b, 0.3}};
  // index never names record 0, so the 99s must not appear in the output.
  const std::int32_t index[8] = {4, 1, 5, 8, 2, 3, 7, 6};
  // The Switch starts on choice 0, the Collision that holds the body, and ends with an empty
  // second choice. Points keep the table's order, with a comma after each but the last. Each face
  // ends with -1, with a comma after each face but the last.
  const std::string expected =
      "DEF part_Box_BodySwitch Switch {\n"
      "\twhichChoice 0\n"
      "choice [\n"
      "\n"
      "DEF part_Box_Detect Collision {\n"
      "  collide TRUE\n"
      "\tchildren [\n"
      "\t\tDEF part_Box_BodyTouch TouchSensor{}\n"
      "\t\tShape {\n"
      "\t\t\tappearance Appearance {\n"
      "\t\t\t\tmaterial Material {\n"
      "\t\t\t\t\tdiffuseColor 0.9 0.9 1\n"
      "\t\t\t\t\tspecularColor  0.5 0.5 0.5\n"
      "\t\t\t\t\tshininess 0.2\n"
      "\t\t\t\t\temissiveColor 0 0 0\n"
      "\t\t\t\t\ttransparency 0\n"
      "\t\t\t\t}\n"
      "\t\t\t}\n"
      "\t\t\tgeometry IndexedFaceSet {\n"
      "\t\t\t\tsolid FALSE\n"
      "\t\t\t\tcreaseAngle 0.5\n"
      "\t\t\t\tcoord DEF part_Box_Coordinate Coordinate { \n"
      "\t\t\t\t\tpoint [\n"
      "\t\t\t\t\t\t                   0            0.833333                0.25,\n"
      "\t\t\t\t\t\t                   0                -2.5                0.25,\n"
      "\t\t\t\t\t\t                   0                -2.5                0.75,\n"
      "\t\t\t\t\t\t                   0            0.833333                0.75,\n"
      "\t\t\t\t\t\t               5e+06                -2.5                0.25,\n"
      "\t\t\t\t\t\t               5e+06            0.833333                0.25,\n"
      "\t\t\t\t\t\t               5e+06            0.833333                0.75,\n"
      "\t\t\t\t\t\t               5e+06                -2.5                0.75\n"
      "\t\t\t\t\t]\n"
      "\t\t\t\t}\n"
      "\t\t\t\tcoordIndex [\n"
      "\t\t\t\t\t\t0, 1, 2, 3, -1,\n"
      "\t\t\t\t\t\t4, 5, 6, 7, -1,\n"
      "\t\t\t\t\t\t1, 4, 7, 2, -1,\n"
      "\t\t\t\t\t\t5, 0, 3, 6, -1,\n"
      "\t\t\t\t\t\t1, 0, 5, 4, -1,\n"
      "\t\t\t\t\t\t2, 7, 6, 3, -1\n"
      "\t\t\t\t]\n"
      "\t\t\t}\n"
      "\t\t}\n"
      "\n"
      "\t]\n"
      "}\n"
      "# blank for switch\n"
      "\t]\n"
      "}\n"
      "\n";
  // Sections 1, 2, 3 and 7 in this order make the whole part, from the Switch to its closing
  // lines.
  EXPECT_EQ(Sections(Hexahedron(), {1, 2, 3, 7}, {records, index}, kNoFrames, 2.5), expected);
}

// iTYPE 3 writes an IndexedLineSet with an emissive colour only, and no solid or creaseAngle
// fields; part number 121 gives 1 1 0.9.
TEST(VrmlPart, BeamIsALineSetWithAnEmissiveColour) {
  PartGeometry p;
  p.kPAT = 121;
  p.iTYPE = 3;
  p.kpartNAME = "part_Rod";
  // Each face {a, b, b, a} matches the p1 = p2 rule and becomes the two-point line a, b.
  p.faces = {{0, 1, 1, 0}, {1, 2, 2, 1}};
  p.nodes = {7, 9, 8};
  const Position records[3] = {{1, 2, 3}, {-7, 8.5, 1e-05}, {4, 5, 6}};
  const std::int32_t index[3] = {0, 2, 1};
  const std::string expected =
      "\t\t\tappearance Appearance {\n"
      "\t\t\t\tmaterial Material {\n"
      "\t\t\t\t\temissiveColor 1 1 0.9\n"
      "\t\t\t\t}\n"
      "\t\t\t}\n"
      "\t\t\tgeometry IndexedLineSet {\n"
      "\t\t\t\tcoord DEF part_Rod_Coordinate Coordinate { \n"
      "\t\t\t\t\tpoint [\n"
      "\t\t\t\t\t\t                   1                   2                   3,\n"
      "\t\t\t\t\t\t                   4                   5                   6,\n"
      "\t\t\t\t\t\t                  -7                 8.5               1e-05\n"
      "\t\t\t\t\t]\n"
      "\t\t\t\t}\n"
      "\t\t\t\tcoordIndex [\n"
      "\t\t\t\t\t\t0, 1, -1,\n"
      "\t\t\t\t\t\t1, 2, -1\n"
      "\t\t\t\t]\n"
      "\t\t\t}\n"
      "\t\t}\n"
      "\n";
  EXPECT_EQ(Sections(p, {2, 3}, {records, index}), expected);
}

TEST(VrmlPart, PentahedronDrawsItsTrianglesWithThreeCorners) {
  // The five faces of a wedge with nodes 1..5 and 7 (node table 4 1 5 7 2 3):
  // faces 3 and 4 repeat their last corner.
  PartGeometry p;
  p.iTYPE = 1;
  p.kpartNAME = "part_W";
  p.faces = {{0, 1, 2, 3}, {4, 5, 3, 2}, {1, 4, 2, 2}, {5, 0, 3, 3}, {1, 0, 5, 4}};
  // Only the text from coordIndex on is compared, so the part's missing nodes and default kind do
  // not affect the result.
  const std::string text = Sections(p, {3});
  EXPECT_EQ(text.substr(text.find("\t\t\t\tcoordIndex")),
            "\t\t\t\tcoordIndex [\n"
            "\t\t\t\t\t\t0, 1, 2, 3, -1,\n"
            "\t\t\t\t\t\t4, 5, 3, 2, -1,\n"
            "\t\t\t\t\t\t1, 4, 2, -1,\n"
            "\t\t\t\t\t\t5, 0, 3, -1,\n"
            "\t\t\t\t\t\t1, 0, 5, 4, -1\n"
            "\t\t\t\t]\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\n");
}

// Traces: {0, 1, 1, 3} stops after 1 and also drops 3; {5, 5, 1, 2} drops the first corner; {3, 4,
// 7, 7} drops the last; four distinct corners are kept as a quadrilateral.
TEST(VrmlPart, OneFaceLinePerCornerRule) {
  struct Case {
    std::array<std::int32_t, 4> face;
    const char* line;
  } cases[] = {
      {{0, 1, 1, 3}, "\t\t\t\t\t\t0, 1, -1\n"},         // p1 = p2 wins over the others
      {{5, 5, 1, 2}, "\t\t\t\t\t\t5, 1, 2, -1\n"},      // p0 = p1
      {{3, 4, 7, 7}, "\t\t\t\t\t\t3, 4, 7, -1\n"},      // p2 = p3
      {{2, 0, 3, 1}, "\t\t\t\t\t\t2, 0, 3, 1, -1\n"},   // quadrilateral
  };
  for (const Case& c : cases) {
    PartGeometry p;
    p.iTYPE = 2;
    p.kpartNAME = "part_F";
    p.faces = {c.face};
    const std::string text = Sections(p, {3});
    // The block's own opening and closing lines bracket the match, so the single face line must be
    // the whole list.
    EXPECT_NE(text.find(std::string("\t\t\t\tcoordIndex [\n") + c.line + "\t\t\t\t]\n"), std::string::npos)
        << c.line;
  }
}

// Part number 0 gets diffuse 1 1 1. With no nodes and no faces, the point and coordIndex lists are
// empty, but every opening and closing line is still written.
TEST(VrmlPart, PartWithoutFacesOrPointsIsStillComplete) {
  PartGeometry p;
  p.kPAT = 0;
  p.iTYPE = 2;
  p.kpartNAME = "part_E";
  EXPECT_EQ(Sections(p, {2, 3}),
            "\t\t\tappearance Appearance {\n"
            "\t\t\t\tmaterial Material {\n"
            "\t\t\t\t\tdiffuseColor 1 1 1\n"
            "\t\t\t\t\tspecularColor  0.5 0.5 0.5\n"
            "\t\t\t\t\tshininess 0.2\n"
            "\t\t\t\t\temissiveColor 0 0 0\n"
            "\t\t\t\t\ttransparency 0\n"
            "\t\t\t\t}\n"
            "\t\t\t}\n"
            "\t\t\tgeometry IndexedFaceSet {\n"
            "\t\t\t\tsolid FALSE\n"
            "\t\t\t\tcreaseAngle 0.5\n"
            "\t\t\t\tcoord DEF part_E_Coordinate Coordinate { \n"
            "\t\t\t\t\tpoint [\n"
            "\t\t\t\t\t]\n"
            "\t\t\t\t}\n"
            "\t\t\t\tcoordIndex [\n"
            "\t\t\t\t]\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\n");
}

// Only the kind-dependent lines are left out, the geometry node line and the material fields; the
// Coordinate and coordIndex blocks and the closing lines are still written.
TEST(VrmlPart, UnknownKindWritesNoGeometryOrMaterialLines) {
  PartGeometry p;
  p.iTYPE = 0;
  p.kpartNAME = "part_X";
  EXPECT_EQ(Sections(p, {2, 3}),
            "\t\t\tappearance Appearance {\n"
            "\t\t\t\tmaterial Material {\n"
            "\t\t\t\t}\n"
            "\t\t\t}\n"
            "\t\t\t\tcoord DEF part_X_Coordinate Coordinate { \n"
            "\t\t\t\t\tpoint [\n"
            "\t\t\t\t\t]\n"
            "\t\t\t\t}\n"
            "\t\t\t\tcoordIndex [\n"
            "\t\t\t\t]\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\n");
}

// Numbers below 1 or above 7, negative ones included, produce no text.
TEST(VrmlPart, UnknownSectionsWriteNothing) {
  for (int section : {0, 8, -3}) EXPECT_EQ(Sections(Hexahedron(), {section}), "") << section;
}

// Keys run from 0 to 1 in proportion to the frame times: {0, 1, 3} gives 0 0.333333 1. Each key is
// followed by a space. After key 10, 20 and so on, a newline and five spaces of indent follow, so
// with exactly 11 keys the closing bracket lands on a line of its own.
TEST(VrmlMorph, KeysBreakAfterEveryTenthFrame) {
  struct Case {
    const char* what;
    std::vector<double> frameTime;
    const char* keys;  // between "key [" and "]"
  } cases[] = {
      {"NTIM 2, six significant digits", {0, 1, 3}, "0 0.333333 1 "},
      {"NTIM 10: the break after frame 10 leaves ] on its own line",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1 \n\t\t\t     "},
      {"NTIM 25: frames 0-10, 11-20, 21-25",
       {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50},
       "0 0.04 0.08 0.12 0.16 0.2 0.24 0.28 0.32 0.36 0.4 \n"
       "\t\t\t     0.44 0.48 0.52 0.56 0.6 0.64 0.68 0.72 0.76 0.8 \n"
       "\t\t\t     0.84 0.88 0.92 0.96 1 "},
  };
  // Section 4 writes only the interpolator header and the keys, so the part needs no nodes or
  // points here.
  PartGeometry p;
  p.kpartNAME = "part_M";
  for (const Case& c : cases) {
    EXPECT_EQ(Sections(p, {4}, {}, c.frameTime),
              std::string("\t\tDEF part_M_Morph CoordinateInterpolator {\n"
                          "\t\t\tkey [") +
                  c.keys +
                  "]\n"
                  "\t\t\tkeyValue [\n")
        << c.what;
  }
}

// Section 5 opens with a blank line and writes one row per node, read from the frame through its
// slot and scaled by k. The first row is frame[2] times 4, giving 0.5 0 -1. Section 6 closes the
// keyValue list and the interpolator.
TEST(VrmlMorph, FrameBlockAndClosing) {
  PartGeometry p;
  p.iTYPE = 2;
  p.kpartNAME = "part_M";
  p.nodes = {5, 6};
  // A frame's positions, read through the part's slots in the frame.
  const Position frame[3] = {{0.5, -1, 2}, {9, 9, 9}, {0.125, 0, -0.25}};
  const std::int32_t slots[2] = {2, 0};
  EXPECT_EQ(Sections(p, {5, 6}, {frame, slots}, kNoFrames, 4.0),
            "\n"
            "\t\t\t\t\t\t                 0.5                   0                  -1,\n"
            "\t\t\t\t\t\t                   2                  -4                   8\n"
            "\t\t\t]\n"
            "\t\t}\n");
}

}  // namespace
}  // namespace quarvis
