/*
 * Pins the exact text WriteX3dPart writes for each numbered section of a part. Section 1 opens the
 * Switch, Transform, TouchSensor and Shape, and 2 writes the Appearance. Section 3 writes the face
 * or line set with its coordinates, 4 to 6 the CoordinateInterpolator for animation, and 7 closes
 * the Transform and Switch. Sections runs several sections into one output with shared arguments,
 * which is how a whole part is assembled. Positions come from a PointTable of records and a
 * slot-to-record index, scaled by k, and are written in the part's slot order.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/text_output.h"
#include "x3d/x3d_writer.h"

namespace quarvis {
namespace {

using Position = std::array<double, 3>;

// Empty frame-time list for sections that never read it.
const std::vector<double> kNoFrames;

// Default arguments are an empty points table and k = 1, so tests of sections that write no
// coordinates need not build them.
std::string Sections(const PartGeometry& part, std::initializer_list<int> sections, PointTable points = {},
                     const std::vector<double>& frameTime = kNoFrames, double k = 1.0) {
  StringOutput out;
  for (int s : sections) WriteX3dPart(out, part, s, points, frameTime, k);
  return out.Text();
}

// One hexahedron whose corners 1..8 carry the node numbers 11..18, after
// compaction: node table 14 11 15 18 12 13 17 16.
PartGeometry Hexahedron() {
  // kPAT 12 gives the palette colour 0.9 0.9 1 and iTYPE 1 a lit IndexedFaceSet.
  PartGeometry p;
  p.kPAT = 12;
  p.iTYPE = 1;
  p.kpartNAME = "part_Box";
  p.faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 4, 7, 2}, {5, 0, 3, 6}, {1, 0, 5, 4}, {2, 7, 6, 3}};
  p.nodes = {14, 11, 15, 18, 12, 13, 17, 16};
  return p;
}

TEST(X3dPart, StaticHexahedronFromOpeningToClosing) {
  // Record 0 is a decoy; corner c sits at record c. x in {0, 2e6},
  // y in {-1, 1/3}, z in {0.1, 0.3}, all scaled by k = 2.5.
  const double a = 2e6, b = 1.0 / 3.0;
  const Position records[9] = {{99, 99, 99}, {0, -1, 0.1}, {a, -1, 0.1}, {a, b, 0.1}, {0, b, 0.1},
                               {0, -1, 0.3}, {a, -1, 0.3}, {a, b, 0.3}, {0, b, 0.3}};
  // Slot i reads record index[i]. Slot 0 reads record 4, (0, 1/3, 0.1), written after scaling by
  // 2.5 as 0 0.833333 0.25. Slot 4 reads record 2, (2e6, -1, 0.1), written as 5e+06 -2.5 0.25.
  // Record 0 is never read.
  const std::int32_t index[8] = {4, 1, 5, 8, 2, 3, 7, 6};
  // Each coordinate is printed to six significant digits, right-aligned in a 20-character field;
  // points are separated by commas and the last one closes the quote. Each face row ends in -1,
  // and only the last row closes the coordIndex quote.
  const std::string expected =
      "  <Switch  DEF=\"part_Box_BodySwitch\"  whichChoice=\"0\">\n"
      "      <Transform  DEF=\"part_Box\" >\n"
      "          <TouchSensor  DEF=\"part_Box_BodyTouch\" />\n"
      "          <Shape >\n"
      "              <Appearance >\n"
      "                 <Material  transparency=\"0.0\" emissiveColor=\"0.0 0.0 0.0\" shininess=\"0.2\" "
      "diffuseColor=\"0.9 0.9 1\" specularColor=\"0.5 0.5 0.5\"/>\n"
      "              </Appearance>\n"
      "\t\t<IndexedFaceSet  coordIndex=\"\n"
      "\t\t\t\t\t\t0 1 2 3 -1 \n"
      "\t\t\t\t\t\t4 5 6 7 -1 \n"
      "\t\t\t\t\t\t1 4 7 2 -1 \n"
      "\t\t\t\t\t\t5 0 3 6 -1 \n"
      "\t\t\t\t\t\t1 0 5 4 -1 \n"
      "\t\t\t\t\t\t2 7 6 3 -1\"\t\t\t\t\t\tcreaseAngle=\"0.5\" solid=\"false\">\n"
      "                  <Coordinate  DEF=\"part_Box_Coordinate\"  point=\"\n"
      "\t\t\t\t\t\t                   0            0.833333                0.25,\n"
      "\t\t\t\t\t\t                   0                -2.5                0.25,\n"
      "\t\t\t\t\t\t                   0                -2.5                0.75,\n"
      "\t\t\t\t\t\t                   0            0.833333                0.75,\n"
      "\t\t\t\t\t\t               5e+06                -2.5                0.25,\n"
      "\t\t\t\t\t\t               5e+06            0.833333                0.25,\n"
      "\t\t\t\t\t\t               5e+06            0.833333                0.75,\n"
      "\t\t\t\t\t\t               5e+06                -2.5                0.75\"\n"
      "\t\t\t\t\t/>\n"
      "              </IndexedFaceSet>\n"
      "          </Shape>\n"
      "      </Transform>\n"
      "  </Switch>\n"
      "\n";
  EXPECT_EQ(Sections(Hexahedron(), {1, 2, 3, 7}, {records, index}, kNoFrames, 2.5), expected);
}

// Kind 3 writes an IndexedLineSet without creaseAngle or solid, each face {a, b, b, a} as the pair
// a b, and an emissive-only colour.
TEST(X3dPart, BeamIsALineSetWithAnEmissiveColour) {
  PartGeometry p;
  p.kPAT = 121;
  p.iTYPE = 3;
  p.kpartNAME = "part_Rod";
  p.faces = {{0, 1, 1, 0}, {1, 2, 2, 1}};
  p.nodes = {7, 9, 8};
  const Position records[3] = {{1, 2, 3}, {-7, 8.5, 1e-05}, {4, 5, 6}};
  // Slots 0, 1, 2 read records 0, 2, 1, so the points come out as (1,2,3), (4,5,6),
  // (-7,8.5,1e-05): slot order, not record order.
  const std::int32_t index[3] = {0, 2, 1};
  const std::string expected =
      "              <Appearance >\n"
      "                 <Material  emissiveColor=\"1 1 0.9\"/>\n"
      "              </Appearance>\n"
      "\t\t<IndexedLineSet  coordIndex=\"\n"
      "\t\t\t\t\t\t0 1 -1 \n"
      "\t\t\t\t\t\t1 2 -1\"\t\t\t\t\t\t>\n"
      "                  <Coordinate  DEF=\"part_Rod_Coordinate\"  point=\"\n"
      "\t\t\t\t\t\t                   1                   2                   3,\n"
      "\t\t\t\t\t\t                   4                   5                   6,\n"
      "\t\t\t\t\t\t                  -7                 8.5               1e-05\"\n"
      "\t\t\t\t\t/>\n"
      "              </IndexedLineSet>\n"
      "          </Shape>\n";
  // Without section 1 there is no Switch wrapper; section 3 still ends by closing the Shape.
  EXPECT_EQ(Sections(p, {2, 3}, {records, index}), expected);
}

TEST(X3dPart, PentahedronDrawsItsTrianglesWithThreeCorners) {
  // The five faces of a wedge: faces 3 and 4 repeat their last corner. A
  // single point is written with the closing quote on its own line.
  PartGeometry p;
  p.iTYPE = 1;
  p.kpartNAME = "part_W";
  p.faces = {{0, 1, 2, 3}, {4, 5, 3, 2}, {1, 4, 2, 2}, {5, 0, 3, 3}, {1, 0, 5, 4}};
  // Face indices are written as given even though only one node slot exists; that slot supplies
  // the single point.
  p.nodes = {3};
  const Position records[1] = {{0.5, -0.25, 100}};
  const std::int32_t index[1] = {0};
  EXPECT_EQ(Sections(p, {3}, {records, index}),
            "\t\t<IndexedFaceSet  coordIndex=\"\n"
            "\t\t\t\t\t\t0 1 2 3 -1 \n"
            "\t\t\t\t\t\t4 5 3 2 -1 \n"
            "\t\t\t\t\t\t1 4 2 -1 \n"
            "\t\t\t\t\t\t5 0 3 -1 \n"
            "\t\t\t\t\t\t1 0 5 4 -1\"\t\t\t\t\t\tcreaseAngle=\"0.5\" solid=\"false\">\n"
            "                  <Coordinate  DEF=\"part_W_Coordinate\"  point=\"\n"
            "\t\t\t\t\t\t                 0.5               -0.25                 100\"\n"
            "\t\t\t\t\t/>\n"
            "              </IndexedFaceSet>\n"
            "          </Shape>\n");
}

// Each case holds one face, so its line is also the last and ends with the closing quote. The text
// is cut at creaseAngle to compare only the coordIndex part, and kind 2 follows the same corner
// rule.
TEST(X3dPart, OneFaceLinePerCornerRule) {
  struct Case {
    std::array<std::int32_t, 4> face;
    const char* line;
  } cases[] = {
      {{0, 1, 1, 3}, "\t\t\t\t\t\t0 1 -1\""},        // p1 = p2 wins over the others
      {{5, 5, 1, 2}, "\t\t\t\t\t\t5 1 2 -1\""},      // p0 = p1
      {{3, 4, 7, 7}, "\t\t\t\t\t\t3 4 7 -1\""},      // p2 = p3
      {{2, 0, 3, 1}, "\t\t\t\t\t\t2 0 3 1 -1\""},    // quadrilateral
  };
  for (const Case& c : cases) {
    PartGeometry p;
    p.iTYPE = 2;
    p.kpartNAME = "part_F";
    p.faces = {c.face};
    const std::string text = Sections(p, {3});
    EXPECT_EQ(text.substr(0, text.find("\t\t\t\t\t\tcreaseAngle")),
              std::string("\t\t<IndexedFaceSet  coordIndex=\"\n") + c.line)
        << c.line;
  }
}

// With no faces and no points, each attribute opens with a quote and newline and closes at once.
TEST(X3dPart, PartWithoutFacesOrPointsHasEmptyAttributes) {
  PartGeometry p;
  p.kPAT = 0;
  p.iTYPE = 2;
  p.kpartNAME = "part_E";
  EXPECT_EQ(Sections(p, {2, 3}),
            "              <Appearance >\n"
            "                 <Material  transparency=\"0.0\" emissiveColor=\"0.0 0.0 0.0\" shininess=\"0.2\" "
            "diffuseColor=\"1 1 1\" specularColor=\"0.5 0.5 0.5\"/>\n"
            "              </Appearance>\n"
            "\t\t<IndexedFaceSet  coordIndex=\"\n"
            "\"\t\t\t\t\t\tcreaseAngle=\"0.5\" solid=\"false\">\n"
            "                  <Coordinate  DEF=\"part_E_Coordinate\"  point=\"\n"
            "\"\n"
            "\t\t\t\t\t/>\n"
            "              </IndexedFaceSet>\n"
            "          </Shape>\n");
}

// Kind 0 gives an empty Appearance, and section 3 writes nothing but the Shape's closing tag.
TEST(X3dPart, UnknownKindGetsNoMaterialAndNoGeometry) {
  PartGeometry p = Hexahedron();
  p.iTYPE = 0;
  EXPECT_EQ(Sections(p, {2, 3}),
            "              <Appearance >\n"
            "              </Appearance>\n"
            "          </Shape>\n");
}

// Numbers outside 1 to 7, negative ones included, write nothing.
TEST(X3dPart, UnknownSectionsWriteNothing) {
  for (int section : {0, 8, -3}) EXPECT_EQ(Sections(Hexahedron(), {section}), "") << section;
}

// Section 4 writes the interpolator's opening and its keys: each frame time divided by the last
// one, with a line break after frame 10 and after frame 20. The case names count NTIM as one less
// than the number of frame times. When the last time is 0, key i becomes i/(n-1), so five frames
// give 0, 0.25, 0.5, 0.75, 1.
TEST(X3dMorph, KeysBreakAfterEveryTenthFrame) {
  struct Case {
    const char* what;
    std::vector<double> frameTime;
    const char* keys;  // between the key line's end and the closing quote
  } cases[] = {
      {"NTIM 2", {0, 0.5, 1}, "0 0.5 1 "},
      {"NTIM 2, six significant digits", {0, 1, 3}, "0 0.333333 1 "},
      {"NTIM 10: the break after frame 10 puts the quote on its own line",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1 \n\t\t\t     "},
      {"NTIM 25: frames 0-10, 11-20, 21-25",
       {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50},
       "0 0.04 0.08 0.12 0.16 0.2 0.24 0.28 0.32 0.36 0.4 \n"
       "\t\t\t     0.44 0.48 0.52 0.56 0.6 0.64 0.68 0.72 0.76 0.8 \n"
       "\t\t\t     0.84 0.88 0.92 0.96 1 "},
      {"end time 0: frames spread evenly", {0, 0, 0, 0, 0}, "0 0.25 0.5 0.75 1 "},
  };
  PartGeometry p;
  p.kpartNAME = "part_M";
  for (const Case& c : cases) {
    EXPECT_EQ(Sections(p, {4}, {}, c.frameTime),
              std::string("          <CoordinateInterpolator  DEF=\"part_M_Morph\"          \t\t\t   key=\"\n") +
                  c.keys +
                  "\" \n"
                  "          \t\t\t   keyValue=\"\n")
        << c.what;
  }
}

// Each call of section 5 writes one block: a blank line, then one point per node slot read through
// that frame's table and scaled by k = 4. Points are separated by commas, with none after the
// last. Section 6 then writes the closing quote and tag.
TEST(X3dMorph, FrameBlocksAndClosing) {
  PartGeometry p;
  p.iTYPE = 2;
  p.kpartNAME = "part_M";
  p.nodes = {5, 6};
  // Two frames' positions, each read through the part's slots in the frame.
  const Position first[3] = {{0.5, -1, 2}, {9, 9, 9}, {0.125, 0, -0.25}};
  // In frame two, slot 0 reads second[1], (-1234567, 0, 1), which times 4 is -4938268, written as
  // -4.93827e+06; slot 1 reads second[0], giving 12 4e-07 0.
  const Position second[2] = {{3, 1e-07, 0}, {-1234567, 0, 1}};
  // Slot 0 reads first[2], written as 0.5 0 -1, and slot 1 reads first[0]; first[1] is never read.
  const std::int32_t slots_first[2] = {2, 0};
  const std::int32_t slots_second[2] = {1, 0};
  StringOutput out;
  WriteX3dPart(out, p, 5, {first, slots_first}, kNoFrames, 4.0);
  WriteX3dPart(out, p, 5, {second, slots_second}, kNoFrames, 4.0);
  WriteX3dPart(out, p, 6, {}, kNoFrames, 4.0);
  EXPECT_EQ(out.Text(),
            "\n"
            "          \t\t\t   \t\t                 0.5                   0                  -1,\n"
            "          \t\t\t   \t\t                   2                  -4                   8\n"
            "\n"
            "          \t\t\t   \t\t        -4.93827e+06                   0                   4,\n"
            "          \t\t\t   \t\t                  12               4e-07                   0\n"
            "          \t\t\t   \t\t\"/>\n");
}

}  // namespace
}  // namespace quarvis
