// Part sets in an X3D scene: the order in which parts are written, the
// appearance each part gets from its set's colour mode (a texture address
// that needs escaping included), a part without faces, the part list of
// the input data script, and the well-formedness of the whole scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "scene/scene_text.h"
#include "scene/part_sets_fixture.h"
#include "support/temp_folder.h"
#include "x3d/x3d_xml_check.h"

namespace quarvis {
namespace {

using namespace test;

// The texture set's address holds &, " and '.
const std::string kModel = PartSetModel("maps/rust&dust\"v2'.png");

std::string Appearance(const std::string& inner) {
  return "              <Appearance >\n" + inner + "              </Appearance>\n";
}

// Surface parts: the colour is the diffuse one.
std::string Lit(const std::string& rgb) {
  return Appearance("                 <Material  transparency=\"0.0\" emissiveColor=\"0.0 0.0 0.0\" shininess=\"0.2\" "
                    "diffuseColor=\"" + rgb + "\" specularColor=\"0.5 0.5 0.5\"/>\n");
}

// The url holds one X3D string: its own quotes stand bare in the
// single-quoted attribute; in the address & and ' become entities, and the
// quote becomes an entity preceded by the backslash that X3D strings need.
const std::string kRust =
    Appearance("                 <Material emissiveColor=\"1.0 1.0 1.0\"/>\n"
               "                 <ImageTexture url='\"maps/rust&amp;dust\\&quot;v2&apos;.png\"'/>\n");

struct X3dPartBlock {
  std::string name;  // the scene name, e.g. "part_Roof"
  std::string text;  // from the Switch's opening line through its closing line
};

// The part elements of an X3D scene in file order.
std::vector<X3dPartBlock> X3dPartBlocks(const std::string& scene) {
  static const std::string kOpen = "  <Switch  DEF=\"";
  static const std::string kNameEnd = "_BodySwitch\"  whichChoice=\"0\">\n";
  static const std::string kClose = "  </Switch>\n";
  std::vector<X3dPartBlock> blocks;
  std::size_t at = 0;
  while ((at = scene.find(kOpen, at)) != std::string::npos) {
    const std::size_t name_end = scene.find(kNameEnd, at);
    const std::size_t end = scene.find(kClose, at);
    if (name_end == std::string::npos || end == std::string::npos || name_end > end) {
      ADD_FAILURE() << "unterminated part element at offset " << at;
      break;
    }
    blocks.push_back({scene.substr(at + kOpen.size(), name_end - at - kOpen.size()),
                      scene.substr(at, end + kClose.size() - at)});
    at = end;
  }
  return blocks;
}

class X3dPartSets : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("sets.dat", kModel);
    result_ = ConvertModelToScene("", "sets", 1, 1.0, 1.0, 2);
    scene_ = ReadFile("sets.x3d");
    blocks_ = X3dPartBlocks(scene_);
  }
  Step1Result result_;
  std::string scene_;
  std::vector<X3dPartBlock> blocks_;
};

// Set members in set order (the member without a part line left out), then
// the parts of no set in slot order; Roof belongs to two sets and is
// written in both turns.
TEST_F(X3dPartSets, MembersComeFirstInSetOrderThenTheOtherPartsInSlotOrder) {
  EXPECT_TRUE(result_.ok);
  std::vector<std::string> names;
  for (const X3dPartBlock& b : blocks_) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"part_Rail", "part_Roof", "part_Door_L", "part_Floor", "part_Hood",
                                             "part_Trunk", "part_Roof", "part_B_1__a__b__c_d_e_f__g", "part_Sill"}));
}

TEST_F(X3dPartSets, EachMemberTakesItsAppearanceFromItsSet) {
  const std::vector<std::string> expected = {
      Appearance("                 <Material  emissiveColor=\"0.2 0.4 0.6\"/>\n"),  // given colour, beam
      Lit("0.8 1 1"),  // blank: Roof's own index 2
      Lit("0.9 1 1"),  // blank: Door_L's own index 1, not the colour of the set before
      Lit("0.6 1 1"),  // defaultSameColor: first member Floor, index 4
      Lit("0.6 1 1"),  // Hood takes Floor's colour too
      kRust,           // texture
      kRust,           // Roof again, now textured
      Lit("0.3 1 1"),  // own colour of index 7
      Lit("0.2 1 1"),  // own colour of index 8
  };
  ASSERT_EQ(blocks_.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Between(blocks_[i].text, "              <Appearance >\n", "\t\t<Indexed"), expected[i])
        << "block " << i << " (" << blocks_[i].name << ")";
}

// The part list for the page's applet: every named slot in slot order,
// numbered without gaps, and the count of part lines.
TEST_F(X3dPartSets, InputDataListsTheNamedSlotsInSlotOrder) {
  EXPECT_EQ(Between(scene_, "  <Script DEF=\"InputData\">\n", "  <Switch "), Lines(R"x3d(
  <Script DEF="InputData">
    <field name="partName" type="MFString" value='' accessType="initializeOnly"/>
    <field name="numberOfParts" type="SFInt32" value="0" accessType="initializeOnly"/>
    <![CDATA[javascript:
\tfunction initialize() {
\t\tnumberOfParts = 8;
\t\tpartName[0] = 'part_Hood';
\t\tpartName[1] = 'part_Door_L';
\t\tpartName[2] = 'part_Roof';
\t\tpartName[3] = 'part_Rail';
\t\tpartName[4] = 'part_Floor';
\t\tpartName[5] = 'part_Trunk';
\t\tpartName[6] = 'part_B_1__a__b__c_d_e_f__g';
\t\tpartName[7] = 'part_Sill';
\t}
    ]]>
  </Script>

)x3d"));
}

// A named part without elements is an empty surface: empty index and point
// attributes, the geometry still closed.
TEST_F(X3dPartSets, PartWithoutElementsIsAnEmptyFaceSet) {
  ASSERT_EQ(blocks_.size(), 9u);
  EXPECT_EQ(blocks_[8].text, Lines(R"x3d(
  <Switch  DEF="part_Sill_BodySwitch"  whichChoice="0">
      <Transform  DEF="part_Sill" >
          <TouchSensor  DEF="part_Sill_BodyTouch" />
          <Shape >
              <Appearance >
                 <Material  transparency="0.0" emissiveColor="0.0 0.0 0.0" shininess="0.2" diffuseColor="0.2 1 1" specularColor="0.5 0.5 0.5"/>
              </Appearance>
\t\t<IndexedFaceSet  coordIndex="
"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
                  <Coordinate  DEF="part_Sill_Coordinate"  point="
"
\t\t\t\t\t/>
              </IndexedFaceSet>
          </Shape>
      </Transform>
  </Switch>
)x3d"));
}

TEST_F(X3dPartSets, SceneIsWellFormedXml) {
  SKIP_WITHOUT_XMLLINT();
  ASSERT_FALSE(scene_.empty());
  EXPECT_EQ(XmlProblems(scene_), "");
}

}  // namespace
}  // namespace quarvis
