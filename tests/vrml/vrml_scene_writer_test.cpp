/*
 * Checks WriteVrmlScene. Section 1 writes the head: the VRML header, the avatar size, seven
 * viewpoints placed around the model's box, the clock, the shared scripts and the list of part
 * names. Section 2 writes the tail: three groups of per-part scripts followed by the ROUTE lines.
 * Tests build a SceneArguments over a vector of PartSlot. Conversion option 1 gives the static
 * routes and option 2 adds morph and deletion routes. Other section numbers write nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_output.h"
#include "vrml/vrml_writer.h"

namespace quarvis {
namespace {

// Slots 0 and 2 are named, slot 1 is a hole; only part_C has a deletion
// time, part_A carries a stale time without its flag.
std::vector<PartSlot> TwoParts() {
  PartSlot a;
  a.index = 0;
  a.name = "part_A";
  // Without delete_flag this time is ignored: part_A gets no DELETE script and no deletion routes.
  a.delete_time = 5.0;
  PartSlot c;
  c.index = 2;
  c.name = "part_C";
  c.delete_flag = 1;
  // A deletion time of 2.0 over end_time 8.0 becomes the script's deleteFraction 0.25.
  c.delete_time = 2.0;
  return {a, c};
}

// A cube of side 2 centred at the origin, k = 1.
SceneArguments CubeScene(const std::vector<PartSlot>* parts, int option) {
  SceneArguments s;
  s.parts = parts;
  // The head prints numberOfParts from NPAT_temp, which is 5 here, rather than from NPAT or from
  // the two names.
  s.NPAT = 3;
  s.NPAT_temp = 5;  // differs from the two names on purpose
  // Becomes the Clock's cycleInterval, 2.5.
  s.cycle_time = 2.5;
  s.conversion_option = option;
  s.k = 1.0;
  // Three sizes, then the centre: a side-2 cube at the origin puts each viewpoint 3 from the
  // centre along its axis.
  s.dimension = Dimension{2, 2, 2, 0, 0, 0};
  s.end_time = 8.0;
  return s;
}

std::string Written(const SceneArguments& scene, int section) {
  StringOutput out;
  WriteVrmlScene(out, scene, section);
  return out.Text();
}

TEST(VrmlScene, HeadOfACubeWithTwoNamedParts) {
  const std::vector<PartSlot> parts = TwoParts();
  // Normal and Left_Side are written with the same position and orientation. partName lists only
  // the named slots, packed from index 0 in slot order, so part_C in slot 2 becomes partName[1].
  const std::string expected =
      "#VRML V2.0 utf8\n"
      "\n"
      "DEF AVATAR NavigationInfo {\n"
      "   avatarSize [ 0.06 , 0.06 , 0.06 ]\n"
      "}\n"
      "Group {\n"
      " children [\n"
      "   DEF Normal Viewpoint {\n"
      "    position 0 -3 0\n"
      "    orientation 0.99999999 0 0 1.55079899\n"
      "    fieldOfView 0.78\n"
      "    description \"Normal View\"\n"
      "   }\n"
      "   DEF Front Viewpoint {\n"
      "    position 3 0 0\n"
      "    orientation 0.57735026 0.57735026 0.57735026 2.09439510\n"
      "    fieldOfView 0.78\n"
      "    description \"Front View\"\n"
      "   }\n"
      "   DEF Rear Viewpoint {\n"
      "    position -3 0 0\n"
      "    orientation 0.57735026 -0.57735026 -0.57735026 2.09439510\n"
      "    fieldOfView 0.78\n"
      "    description \"Rear View\"\n"
      "   }\n"
      "   DEF Top Viewpoint {\n"
      "    position 0 0 3\n"
      "    orientation 1 0 0 0 \n"
      "    fieldOfView 0.78\n"
      "    description \"Top View\"\n"
      "   }\n"
      "   DEF Bottom Viewpoint {\n"
      "    position 0 0 -3\n"
      "    orientation 1 0 0 3.14159265\n"
      "    fieldOfView 0.78\n"
      "    description \"Bottom View\"\n"
      "   }\n"
      "   DEF Right_Side Viewpoint {\n"
      "    position 0 3 0\n"
      "    orientation -4.28613098e-17 -0.70000142 -0.714141442 3.14159265\n"
      "    fieldOfView 0.78\n"
      "    description \"Right View\"\n"
      "   }\n"
      "   DEF Left_Side Viewpoint {\n"
      "    position 0 -3 0\n"
      "    orientation 0.99999999 0 0 1.55079899\n"
      "    fieldOfView 0.78\n"
      "    description \"Left View\"\n"
      "   }\n"
      "  ]\n"
      "}\n"
      "\n"
      "DEF Clock TimeSensor {\n"
      "\tcycleInterval 2.5\n"
      "}\n"
      "\n"
      "DEF ClockControl Script {\n"
      "\teventIn SFFloat set_fraction\n"
      "\teventIn SFBool IsReverse\n"
      "\teventOut SFFloat fraction_changed\n"
      "\tfield SFBool reverse FALSE\n"
      "\turl \"javascript:\n"
      "\tfunction IsReverse(value) {\n"
      "\t\treverse = value;\n"
      "\t}\n"
      "\tfunction set_fraction(value) {\n"
      "\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;\n"
      "\t\telse fraction_changed = value;\n"
      "\t}\n"
      "\t\"\n"
      "}\n"
      "\n"
      "DEF ViewPartName Script {\n"
      "\teventIn SFString partName\n"
      "\teventOut SFString PartNameText\n"
      "\turl \"javascript:\n"
      "\tfunction init() {\n"
      "\t\tPartNameText = '';\n"
      "\t}\n"
      "\tfunction partName(value) {\n"
      "\t\tPartNameText = value;\n"
      "\t}\n"
      "\t\"\n"
      "}\n"
      "\n"
      "DEF TouchControl Script {\n"
      "\teventIn SFBool TouchEnabled\n"
      "\teventOut SFBool enabled\n"
      "\turl \"javascript:\n"
      "\tfunction init() {\n"
      "\t\tenabled = TRUE;\n"
      "\t}\n"
      "\tfunction TouchEnabled(value) {\n"
      "\t\tenabled = value;\n"
      "\t}\n"
      "\t\"\n"
      "}\n"
      "\n"
      "DEF InputData Script {\n"
      "\tfield SFInt32 numberOfParts 0\n"
      "\tfield MFString partName []\n"
      "\turl \"javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tnumberOfParts = 5;\n"
      "\t\tpartName[0] = 'part_A';\n"
      "\t\tpartName[1] = 'part_C';\n"
      "\t}\n"
      "\t\"\n"
      "}\n"
      "\n";
  // Section 1 alone is the whole head, up to the closing brace of InputData and a blank line.
  EXPECT_EQ(Written(CubeScene(&parts, 1), 1), expected);
}

TEST(VrmlScene, HeadScalesFramingByTheNormalisedSize) {
  // Box 4 x 2 x 1 centred at (1, 2, 3): L = 2; with k = 0.5 the avatar is
  // 0.03 and Front stands at 0.5 * (1 + 2 + 2).
  SceneArguments s = CubeScene(nullptr, 1);
  // Sizes 4, 2 and 1, then the centre (1, 2, 3). Top stands at the scaled centre 0.5, 1 on x and
  // y, and at 0.5 times 5.5 = 2.75 on z.
  s.dimension = Dimension{4, 2, 1, 1, 2, 3};
  s.k = 0.5;
  const std::string text = Written(s, 1);
  EXPECT_NE(text.find("   avatarSize [ 0.03 , 0.03 , 0.03 ]\n"), std::string::npos);
  EXPECT_NE(text.find("   DEF Normal Viewpoint {\n    position 0.5 -0.5 1.5\n"), std::string::npos);
  EXPECT_NE(text.find("   DEF Front Viewpoint {\n    position 2.5 1 1.5\n"), std::string::npos);
  EXPECT_NE(text.find("   DEF Top Viewpoint {\n    position 0.5 1 2.75\n"), std::string::npos);
  // No part names: the partName list is empty.
  EXPECT_NE(text.find("\t\tnumberOfParts = 5;\n\t}\n"), std::string::npos);
}

// The script groups are the same in static and dynamic scenes; only the
// routes differ.
const char kTwoPartGroups[] =
    "\n"
    "\n"
    "DEF AllTextVisibleScript Group {\n"
    "  children [\n"
    "\n"
    "DEF part_A_TextVisible Script {\n"
    "\teventIn SFBool isOver\n"
    "\teventOut SFString partName\n"
    "\turl \"javascript:\n"
    "\tfunction initialize() {\n"
    "\t\tpartName = '';\n"
    "\t}\n"
    "\tfunction isOver(value, time) {\n"
    "\t\tif (value == TRUE) partName = 'part_A';\n"
    "\t\telse partName = '';\n"
    "\t}\n"
    "\t\"\n"
    "}\n"
    "\n"
    "DEF part_C_TextVisible Script {\n"
    "\teventIn SFBool isOver\n"
    "\teventOut SFString partName\n"
    "\turl \"javascript:\n"
    "\tfunction initialize() {\n"
    "\t\tpartName = '';\n"
    "\t}\n"
    "\tfunction isOver(value, time) {\n"
    "\t\tif (value == TRUE) partName = 'part_C';\n"
    "\t\telse partName = '';\n"
    "\t}\n"
    "\t\"\n"
    "}\n"
    "\n"
    "\n"
    "  ]\n"
    "}\n"
    "\n"
    "\n"
    "\n"
    "DEF AllBodyVisibleScript Group {\n"
    "  children [\n"
    "\n"
    "DEF part_A_BodyVisible Script {\n"
    "\teventIn SFTime touchTime\n"
    "\tfield SFInt32 number 2\n"
    "\teventOut SFInt32 output\n"
    "\turl \"javascript:\n"
    "\tfunction initialize() {\n"
    "\t\toutput = 0;\n"
    "\t}\n"
    "\tfunction touchTime(value, time) {\n"
    "\t\tif (output == number - 1) output = 0;\n"
    "\t\telse ++output;\n"
    "\t}\n"
    "\t\"\n"
    "}\n"
    "DEF part_C_BodyVisible Script {\n"
    "\teventIn SFTime touchTime\n"
    "\tfield SFInt32 number 2\n"
    "\teventOut SFInt32 output\n"
    "\turl \"javascript:\n"
    "\tfunction initialize() {\n"
    "\t\toutput = 0;\n"
    "\t}\n"
    "\tfunction touchTime(value, time) {\n"
    "\t\tif (output == number - 1) output = 0;\n"
    "\t\telse ++output;\n"
    "\t}\n"
    "\t\"\n"
    "}\n"
    "\n"
    "  ]\n"
    "}\n"
    "\n"
    "\n"
    "\n"
    "DEF AllDeleteScript Group {\n"
    "  children [\n"
    "\n"
    "DEF part_C_DELETE Script {\n"
    "\teventIn SFFloat set_fraction\n"
    "\teventOut SFInt32 output\n"
    "\tfield SFFloat deleteFraction 0.25\n"
    "\turl \"javascript:\n"
    "\tfunction initialize() {\n"
    "\t\toutput = 0;\n"
    "\t}\n"
    "\tfunction set_fraction(value, time) {\n"
    "\t\tif (value <= deleteFraction) output = 0;\n"
    "\t\tif (value > deleteFraction) output = 1;\n"
    "\t}\n"
    "\t\"\n"
    "}\n"
    "\n"
    "  ]\n"
    "}\n"
    "\n";

// Per part, the TouchSensor's isOver drives the TextVisible script, which sends the part's name to
// ViewPartName, and TouchControl enables the sensor. Each touch steps BodyVisible through 0 and 1
// (number 2), which selects the Switch's body or its empty choice. part_C's DELETE script is
// written here too, but nothing is routed to it. Routes follow slot order.
TEST(VrmlScene, TailOfAStaticSceneHasFiveRoutesPerPart) {
  const std::vector<PartSlot> parts = TwoParts();
  const std::string expected = std::string(kTwoPartGroups) +
                               "ROUTE Clock.fraction_changed TO ClockControl.set_fraction\n"
                               "\n"
                               "ROUTE part_A_BodyTouch.isOver TO part_A_TextVisible.isOver\n"
                               "ROUTE part_A_TextVisible.partName TO ViewPartName.partName\n"
                               "ROUTE TouchControl.enabled TO part_A_BodyTouch.set_enabled\n"
                               "ROUTE part_A_BodyTouch.touchTime TO part_A_BodyVisible.touchTime\n"
                               "ROUTE part_A_BodyVisible.output TO part_A_BodySwitch.whichChoice\n"
                               "\n"
                               "ROUTE part_C_BodyTouch.isOver TO part_C_TextVisible.isOver\n"
                               "ROUTE part_C_TextVisible.partName TO ViewPartName.partName\n"
                               "ROUTE TouchControl.enabled TO part_C_BodyTouch.set_enabled\n"
                               "ROUTE part_C_BodyTouch.touchTime TO part_C_BodyVisible.touchTime\n"
                               "ROUTE part_C_BodyVisible.output TO part_C_BodySwitch.whichChoice\n"
                               "\n";
  EXPECT_EQ(Written(CubeScene(&parts, 1), 2), expected);
}

// Option 2 routes ClockControl's fraction to each part's Morph and the Morph's output to its
// Coordinate, ahead of the five routes. Only part_C, whose flag is set, also has its DELETE script
// fed by the clock and routed to whichChoice. Once the fraction passes 0.25, the script outputs 1
// and the empty choice is selected.
TEST(VrmlScene, TailOfADynamicSceneAddsMorphAndDeletionRoutes) {
  const std::vector<PartSlot> parts = TwoParts();
  const std::string expected = std::string(kTwoPartGroups) +
                               "ROUTE Clock.fraction_changed TO ClockControl.set_fraction\n"
                               "\n"
                               "ROUTE ClockControl.fraction_changed TO part_A_Morph.set_fraction\n"
                               "ROUTE part_A_Morph.value_changed TO part_A_Coordinate.set_point\n"
                               "ROUTE part_A_BodyTouch.isOver TO part_A_TextVisible.isOver\n"
                               "ROUTE part_A_TextVisible.partName TO ViewPartName.partName\n"
                               "ROUTE TouchControl.enabled TO part_A_BodyTouch.set_enabled\n"
                               "ROUTE part_A_BodyTouch.touchTime TO part_A_BodyVisible.touchTime\n"
                               "ROUTE part_A_BodyVisible.output TO part_A_BodySwitch.whichChoice\n"
                               "\n"
                               "ROUTE ClockControl.fraction_changed TO part_C_Morph.set_fraction\n"
                               "ROUTE part_C_Morph.value_changed TO part_C_Coordinate.set_point\n"
                               "ROUTE ClockControl.fraction_changed TO part_C_DELETE.set_fraction\n"
                               "ROUTE part_C_DELETE.output TO part_C_BodySwitch.whichChoice\n"
                               "ROUTE part_C_BodyTouch.isOver TO part_C_TextVisible.isOver\n"
                               "ROUTE part_C_TextVisible.partName TO ViewPartName.partName\n"
                               "ROUTE TouchControl.enabled TO part_C_BodyTouch.set_enabled\n"
                               "ROUTE part_C_BodyTouch.touchTime TO part_C_BodyVisible.touchTime\n"
                               "ROUTE part_C_BodyVisible.output TO part_C_BodySwitch.whichChoice\n"
                               "\n";
  EXPECT_EQ(Written(CubeScene(&parts, 2), 2), expected);
}

TEST(VrmlScene, TailWithoutDeletionsKeepsAnEmptyDeletionGroup) {
  std::vector<PartSlot> parts = TwoParts();
  // With part_C's flag cleared, neither part's deletion time is used.
  parts[1].delete_flag = 0;
  const std::string text = Written(CubeScene(&parts, 2), 2);
  // The deletion group is still written, with nothing between its brackets, and the clock route
  // follows it directly.
  EXPECT_NE(text.find("DEF AllDeleteScript Group {\n"
                      "  children [\n"
                      "\n"
                      "\n"
                      "  ]\n"
                      "}\n"
                      "\n"
                      "ROUTE Clock.fraction_changed"),
            std::string::npos);
  // No _DELETE name appears anywhere, neither as a script nor in a route.
  EXPECT_EQ(text.find("_DELETE"), std::string::npos);
}

// Per-part text is the only thing that varies, so with no parts both options end at the clock
// route.
TEST(VrmlScene, TailWithoutPartsEndsWithTheClockRoute) {
  const std::vector<PartSlot> none;
  const std::string expected =
      "\n"
      "\n"
      "DEF AllTextVisibleScript Group {\n"
      "  children [\n"
      "\n"
      "\n"
      "  ]\n"
      "}\n"
      "\n"
      "\n"
      "\n"
      "DEF AllBodyVisibleScript Group {\n"
      "  children [\n"
      "\n"
      "\n"
      "  ]\n"
      "}\n"
      "\n"
      "\n"
      "\n"
      "DEF AllDeleteScript Group {\n"
      "  children [\n"
      "\n"
      "\n"
      "  ]\n"
      "}\n"
      "\n"
      "ROUTE Clock.fraction_changed TO ClockControl.set_fraction\n"
      "\n";
  EXPECT_EQ(Written(CubeScene(&none, 2), 2), expected);
  // A null parts pointer is treated as an empty list.
  EXPECT_EQ(Written(CubeScene(nullptr, 1), 2), expected);
}

// Section 3 is not a scene section, and negative numbers are not either.
TEST(VrmlScene, UnknownSectionsWriteNothing) {
  const std::vector<PartSlot> parts = TwoParts();
  for (int section : {0, 3, -1}) EXPECT_EQ(Written(CubeScene(&parts, 2), section), "") << section;
}

}  // namespace
}  // namespace quarvis
