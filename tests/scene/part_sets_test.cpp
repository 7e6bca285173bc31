// Part sets: the order in which parts are written and the appearance each
// part gets from its set's colour mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "support/temp_folder.h"
#include "scene/scene_text.h"
#include "scene/part_sets_fixture.h"

namespace quarvis {
namespace {

using namespace test;

const std::string kModel = PartSetModel("textures/steel.png");

std::string Material(const std::string& fields) {
  return "\t\t\tappearance Appearance {\n"
         "\t\t\t\tmaterial Material {\n" +
         fields +
         "\t\t\t\t}\n"
         "\t\t\t}\n";
}

std::string Diffuse(const std::string& rgb) {
  return Material("\t\t\t\t\tdiffuseColor " + rgb +
                  "\n"
                  "\t\t\t\t\tspecularColor  0.5 0.5 0.5\n"
                  "\t\t\t\t\tshininess 0.2\n"
                  "\t\t\t\t\temissiveColor 0 0 0\n"
                  "\t\t\t\t\ttransparency 0\n");
}

const std::string kSteel = Lines(R"wrl(
\t\t\tappearance Appearance {
\t\t\t\tmaterial Material {
\t\t\t\t\temissiveColor 1.0 1.0 1.0
\t\t\t\t\t}
\t\t\t\ttexture ImageTexture {
\t\t\t\t\turl "textures/steel.png"
\t\t\t\t}
\t\t\t}
)wrl");

class PartSets : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("sets.dat", kModel);
    result_ = ConvertModelToScene("", "sets", 1, 1.0, 1.0, 1);
    blocks_ = PartBlocks(ReadFile("sets.wrl"));
  }
  Step1Result result_;
  std::vector<PartBlock> blocks_;
};

// Set members in set order (the member without a part line left out), then
// the parts of no set in slot order; Roof belongs to two sets and is
// written in both turns.
TEST_F(PartSets, MembersComeFirstInSetOrderThenTheOtherPartsInSlotOrder) {
  std::vector<std::string> names;
  for (const PartBlock& b : blocks_) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"part_Rail", "part_Roof", "part_Door_L", "part_Floor", "part_Hood",
                                             "part_Trunk", "part_Roof", "part_B_1__a__b__c_d_e_f__g", "part_Sill"}));
}

TEST_F(PartSets, EachMemberTakesItsAppearanceFromItsSet) {
  const std::vector<std::string> expected = {
      Material("\t\t\t\t\temissiveColor 0.2 0.4 0.6\n"),  // given colour, beam: emissive only
      Diffuse("0.8 1 1"),                                           // blank: Roof's own index 2
      Diffuse("0.9 1 1"),                                           // blank: Door_L's own index 1, not the given colour
      Diffuse("0.6 1 1"),                                           // defaultSameColor: first member Floor, index 4
      Diffuse("0.6 1 1"),                                           // Hood takes Floor's colour too
      kSteel,                                                       // texture
      kSteel,                                                       // Roof again, now textured
      Diffuse("0.3 1 1"),                                           // own colour of index 7
      Diffuse("0.2 1 1"),                                           // own colour of index 8
  };
  ASSERT_EQ(blocks_.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Between(blocks_[i].text, "\t\t\tappearance Appearance {\n", "\t\t\tgeometry "), expected[i])
        << "block " << i << " (" << blocks_[i].name << ")";
}

// The part list for the page's applet: every named slot in slot order,
// numbered without gaps, and the count of part lines.
TEST_F(PartSets, InputDataListsTheNamedSlotsInSlotOrder) {
  EXPECT_EQ(Between(ReadFile("sets.wrl"), "DEF InputData Script {\n", "DEF part_"), Lines(R"wrl(
DEF InputData Script {
\tfield SFInt32 numberOfParts 0
\tfield MFString partName []
\turl "javascript:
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
\t"
}

)wrl"));
}

// A named part without elements is drawn as an empty surface.
TEST_F(PartSets, PartWithoutElementsIsAnEmptyFaceSet) {
  ASSERT_EQ(blocks_.size(), 9u);
  EXPECT_EQ(blocks_[8].text, Lines(R"wrl(
DEF part_Sill_BodySwitch Switch {
\twhichChoice 0
choice [

DEF part_Sill_Detect Collision {
  collide TRUE
\tchildren [
\t\tDEF part_Sill_BodyTouch TouchSensor{}
\t\tShape {
\t\t\tappearance Appearance {
\t\t\t\tmaterial Material {
\t\t\t\t\tdiffuseColor 0.2 1 1
\t\t\t\t\tspecularColor  0.5 0.5 0.5
\t\t\t\t\tshininess 0.2
\t\t\t\t\temissiveColor 0 0 0
\t\t\t\t\ttransparency 0
\t\t\t\t}
\t\t\t}
\t\t\tgeometry IndexedFaceSet {
\t\t\t\tsolid FALSE
\t\t\t\tcreaseAngle 0.5
\t\t\t\tcoord DEF part_Sill_Coordinate Coordinate { 
\t\t\t\t\tpoint [
\t\t\t\t\t]
\t\t\t\t}
\t\t\t\tcoordIndex [
\t\t\t\t]
\t\t\t}
\t\t}

\t]
}
# blank for switch
\t]
}
)wrl"));
}

// The member 7 of pairB names a slot without a part line: skipped, with a
// line in the step log that names the set and the part number.
TEST_F(PartSets, MemberWithoutPartLineIsSkippedWithALogLine) {
  EXPECT_TRUE(result_.ok);
  ASSERT_EQ(result_.messages.size(), 1u);
  const std::string& message = result_.messages[0];
  EXPECT_NE(message.find("pairB"), std::string::npos) << message;
  EXPECT_NE(message.find("part 7"), std::string::npos) << message;
  EXPECT_NE(ReadFile("imsi.dbg").find("\n" + message + "\n"), std::string::npos);
  EXPECT_EQ(ReadFile("sets.wrl").find("part_7"), std::string::npos);
}

}  // namespace
}  // namespace quarvis
