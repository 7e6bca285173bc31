// Whole X3D documents, written in the order Step 1 calls the writers, must be
// well-formed XML whatever the names and addresses hold.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/text_output.h"
#include "x3d/x3d_writer.h"
#include "x3d/x3d_xml_check.h"

namespace quarvis {
namespace {

using Position = std::array<double, 3>;

// Shared geometry for Document: three parts of different kinds that read the same five node
// records.
struct Fixture {
  // Node records of a unit square and a point above it.
  std::vector<Position> records = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
  // Maps each node slot straight to the record of the same number.
  std::vector<std::int32_t> identity = {0, 1, 2, 3, 4};
  // Three frame times, so a dynamic document writes three section-5 blocks per part.
  std::vector<double> frameTime = {0, 0.5, 1};

  PartGeometry Shell() const {
    PartGeometry p;
    p.kPAT = 0;
    p.iTYPE = 2;
    p.kpartNAME = "part_Shell";
    // The second face repeats its last corner, so it is written as the triangle 0 1 4.
    p.faces = {{0, 1, 2, 3}, {0, 1, 4, 4}};
    p.nodes = {1, 2, 3, 4, 5};
    return p;
  }
  PartGeometry Beam() const {
    PartGeometry p;
    p.kPAT = 2;
    p.iTYPE = 3;
    // The ampersand in the name reaches DEF attributes and must come out escaped for the document
    // to parse.
    p.kpartNAME = "part_B&m";
    p.faces = {{0, 4, 4, 0}};
    p.nodes = {1, 5};
    return p;
  }
  // No faces or nodes, so its coordIndex and point attributes are empty.
  PartGeometry Empty() const {
    PartGeometry p;
    p.kPAT = 3;
    p.iTYPE = 2;
    p.kpartNAME = "part_Empty";
    return p;
  }
};

// One scene: the shell with its own colour, the beam and the empty part as
// members of a textured set.
std::string Document(int option, const std::string& file_name, const std::string& texture) {
  const Fixture f;
  const std::vector<PartGeometry> parts = {f.Shell(), f.Beam(), f.Empty()};
  std::vector<PartSlot> slots;
  for (std::int32_t i = 0; i < 3; ++i) {
    PartSlot s;
    s.index = i;
    s.name = parts[i].kpartNAME;
    slots.push_back(s);
  }
  PartSet set;
  set.mode = texture;
  // Parts 1 and 2, the beam and the empty part, take their appearance from this set; its mode is
  // the texture address, so both get an ImageTexture.
  set.members = {1, 2};

  SceneArguments scene;
  scene.parts = &slots;
  scene.NPAT = scene.NPAT_temp = 3;
  scene.conversion_option = option;
  // Option 2 is the dynamic scene, the only one that gets the morph sections below.
  scene.cycle_time = option == 2 ? 1.0 : 10.0;
  scene.dimension = Dimension{1, 1, 1, 0.5, 0.5, 0.5};

  StringOutput out;
  const PointTable points{f.records.data(), f.identity.data()};
  // Section 1 of the scene opens the document and section 2 at the end closes it; every part's
  // sections go between them in this order.
  WriteX3dScene(out, scene, 1, file_name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PartGeometry& part = parts[i];
    WriteX3dPart(out, part, 1, points, f.frameTime, 1.0);
    if (i == 0)
      WriteX3dPart(out, part, 2, points, f.frameTime, 1.0);
    else
      WriteX3dSetAppearance(out, set, 3, part.kPAT, part.iTYPE);
    WriteX3dPart(out, part, 3, points, f.frameTime, 1.0);
    // Sections 4 to 6 go between the geometry and section 7, and only for the dynamic option: 4
    // opens the interpolator, 5 runs once per frame, 6 closes it.
    if (option == 2) {
      WriteX3dPart(out, part, 4, points, f.frameTime, 1.0);
      // Every frame reads the same points table, which is enough here because only well-formedness
      // is checked.
      for (std::size_t t = 0; t < f.frameTime.size(); ++t) WriteX3dPart(out, part, 5, points, f.frameTime, 1.0);
      WriteX3dPart(out, part, 6, points, f.frameTime, 1.0);
    }
    WriteX3dPart(out, part, 7, points, f.frameTime, 1.0);
  }
  WriteX3dScene(out, scene, 2, file_name);
  return out.Text();
}

// Without these two failures, an empty report from XmlProblems would not show that a document is
// well-formed. One input has an unclosed element, the other a quote inside an attribute value.
TEST(X3dDocument, TheCheckRejectsABrokenText) {
  SKIP_WITHOUT_XMLLINT();
  EXPECT_NE(test::XmlProblems("<X3D><Scene></X3D>\n"), "");
  EXPECT_NE(test::XmlProblems("<X3D><meta content=\"a\"b\"/></X3D>\n"), "");
}

TEST(X3dDocument, StaticAndDynamicScenesAreWellFormed) {
  SKIP_WITHOUT_XMLLINT();
  struct Case {
    const char* what;
    int option;
    const char* file_name;
    const char* texture;
  } cases[] = {
      {"static", 1, "car.x3d", "maps/steel.png"},
      {"dynamic", 2, "car.x3d", "maps/steel.png"},
      {"special characters in the file name and the address", 2, "a&b <\"c\"> 'd'.x3d",
       "http://host/img?a=1&b=\"2\"&c='3'<>\\.png"},
  };
  for (const Case& c : cases) {
    const std::string text = Document(c.option, c.file_name, c.texture);
    EXPECT_EQ(test::XmlProblems(text), "") << c.what;
  }
}

// Default scene arguments with only the opening and closing sections must still form a complete
// document.
TEST(X3dDocument, SceneWithoutPartsIsWellFormed) {
  SKIP_WITHOUT_XMLLINT();
  SceneArguments scene;
  scene.dimension = Dimension{2, 2, 2, 0, 0, 0};
  StringOutput out;
  WriteX3dScene(out, scene, 1, "empty.x3d");
  WriteX3dScene(out, scene, 2, "empty.x3d");
  EXPECT_EQ(test::XmlProblems(out.Text()), "");
}

}  // namespace
}  // namespace quarvis
