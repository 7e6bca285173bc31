/*
 * Pins down the X3D text that WriteX3dScene writes into a StringOutput, using both exact and
 * partial comparisons. Section 1 is the head: the file-name meta, seven viewpoints framed by the
 * box in dimension scaled by k, the clock sensor, fixed control scripts and an InputData script
 * listing the part names. Section 2 is the tail: per-part TextVisible and BodyVisible scripts in
 * two groups, the clock route, per-part routes and the closing Scene and X3D tags. Any other
 * section writes nothing. The helpers build the fixtures and the expected per-part fragments, so
 * each tail test can assemble its full expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_output.h"
#include "x3d/x3d_writer.h"

namespace quarvis {
namespace {

// Slots 0 and 2 are named, slot 1 is a hole.
std::vector<PartSlot> TwoParts() {
  PartSlot a;
  a.index = 0;
  a.name = "part_A";
  // Index 2 leaves slot 1 empty, yet the head still writes the names as partName[0] and
  // partName[1] in vector order. The slot index does not choose the array position.
  PartSlot c;
  c.index = 2;
  c.name = "part_C";
  c.delete_flag = 1;  // the X3D scene has no deletion scripts
  c.delete_time = 2.0;
  return {a, c};
}

// A cube of side 2 centred at the origin, k = 1.
SceneArguments CubeScene(const std::vector<PartSlot>* parts, int option) {
  // parts is held as a pointer, and callers keep the vector alive across the Written call. The
  // tail tests show that nullptr is written the same way as an empty list.
  SceneArguments s;
  s.parts = parts;
  // The head takes numberOfParts from NPAT_temp (5 in the expected text), not from NPAT or from
  // how many names there are.
  s.NPAT = 3;
  s.NPAT_temp = 5;  // differs from the two names on purpose
  s.cycle_time = 2.5;
  // With option 2 the tail adds two morph routes per part; with option 1 it writes only the five
  // routes every part gets.
  s.conversion_option = option;
  s.k = 1.0;
  // The first three values are the box sizes and the last three its centre, as the 1 x 2 x 4 case
  // below confirms.
  s.dimension = Dimension{2, 2, 2, 0, 0, 0};
  return s;
}

// A fresh StringOutput per call means the returned text holds only the requested section. The
// default file name shows up only in the head's meta element.
std::string Written(const SceneArguments& scene, int section, const std::string& file_name = "car.x3d") {
  StringOutput out;
  WriteX3dScene(out, scene, section, file_name);
  return out.Text();
}

TEST(X3dScene, HeadOfACubeWithTwoNamedParts) {
  const std::vector<PartSlot> parts = TwoParts();
  // For this side-2 cube at the origin with k = 1, every viewpoint sits 3 units out along its
  // axis. The two named parts become entries 0 and 1 of the InputData list.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.0//EN\" \"http://www.web3d.org/specifications/x3d-3.0.dtd\">\n"
      "<X3D profile=\"Full\">\n"
      "  <head>\n"
      "    <meta name=\"filename\" content=\"car.x3d\"/>\n"
      "  </head>\n"
      "  <Scene>\n"
      "  <Group >\n"
      "      <Viewpoint  DEF=\"Normal\" position=\"0 -3 0\" orientation=\"0.99999999 0 0 1.55079899\" "
      "description=\"Normal View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Front\" position=\"3 0 0\" orientation=\"0.57735026 0.57735026 0.57735026  2.0943952\" "
      "description=\"Front View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Rear\" position=\"-3 0 0\" "
      "orientation=\"0.57735026 -0.57735026 -0.57735026 2.09439510\" "
      "description=\"Rear View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Top\" position=\"0 0 3\" orientation=\"1.0 0.0 0.0  0.0\" "
      "description=\"Top View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Bottom\" position=\"0 0 -3\" orientation=\"1.0 0.0 0.0  3.1415927\" "
      "description=\"Bottom View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Right_Side\" position=\"0 3 0\" "
      "orientation=\"-4.286131E-17 -0.7000014 -0.7141414  3.1415927\" "
      "description=\"Right View\" fieldOfView=\"0.78\"/>\n"
      "      <Viewpoint  DEF=\"Left_Side\" position=\"0 -3 0\" orientation=\"1.0 0.0 0.0  1.550799\" "
      "description=\"Left View\" fieldOfView=\"0.78\"/>\n"
      "  </Group>\n"
      "\n"
      "  <TimeSensor  DEF=\"Clock\"  cycleInterval=\"2.5\"/>\n"
      "\n"
      "  <Script DEF=\"ClockControl\">\n"
      "    <field name=\"fraction_changed\" type=\"SFFloat\" accessType=\"outputOnly\"/>\n"
      "    <field name=\"IsReverse\" type=\"SFBool\" accessType=\"inputOnly\"/>\n"
      "    <field name=\"set_fraction\" type=\"SFFloat\" accessType=\"inputOnly\"/>\n"
      "    <field name=\"reverse\" type=\"SFBool\" accessType=\"initializeOnly\" value=\"false\"/>\n"
      "    <![CDATA[javascript:\n"
      "\tfunction IsReverse(value) {\n"
      "\t\treverse = value;\n"
      "\t}\n"
      "\tfunction set_fraction(value) {\n"
      "\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;\n"
      "\t\telse fraction_changed = value;\n"
      "\t}\n"
      "    ]]>\n"
      "  </Script>\n"
      "\n"
      "  <Script DEF=\"ViewPartName\">\n"
      "    <field name=\"partName\" type=\"SFString\" accessType=\"inputOnly\"/>\n"
      "    <field name=\"PartNameText\" type=\"SFString\" accessType=\"outputOnly\"/>\n"
      "    <![CDATA[javascript:\n"
      "\tfunction init() {\n"
      "\t\tPartNameText = '';\n"
      "\t}\n"
      "\tfunction partName(value) {\n"
      "\t\tPartNameText = value;\n"
      "\t}\n"
      "    ]]>\n"
      "  </Script>\n"
      "\n"
      "  <Script DEF=\"TouchControl\">\n"
      "    <field name=\"TouchEnabled\" type=\"SFBool\" accessType=\"inputOnly\"/>\n"
      "    <field name=\"enabled\" type=\"SFBool\" accessType=\"outputOnly\"/>\n"
      "    <![CDATA[javascript:\n"
      "\tfunction init() {\n"
      "\t\tenabled = TRUE;\n"
      "\t}\n"
      "\tfunction TouchEnabled(value) {\n"
      "\t\tenabled = value;\n"
      "\t}\n"
      "    ]]>\n"
      "  </Script>\n"
      "\n"
      "  <Script DEF=\"InputData\">\n"
      "    <field name=\"partName\" type=\"MFString\" value='' accessType=\"initializeOnly\"/>\n"
      "    <field name=\"numberOfParts\" type=\"SFInt32\" value=\"0\" accessType=\"initializeOnly\"/>\n"
      "    <![CDATA[javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tnumberOfParts = 5;\n"
      "\t\tpartName[0] = 'part_A';\n"
      "\t\tpartName[1] = 'part_C';\n"
      "\t}\n"
      "    ]]>\n"
      "  </Script>\n"
      "\n";
  EXPECT_EQ(Written(CubeScene(&parts, 2), 1), expected);
}

TEST(X3dScene, HeadScalesFramingByTheNormalisedSize) {
  // A 1 x 2 x 4 box centred at (0.5, 1, 1.5): L = 2; k = 0.5. No avatar size.
  SceneArguments s = CubeScene(nullptr, 1);
  s.k = 0.5;
  s.cycle_time = 10.0;
  s.dimension = Dimension{1, 2, 4, 0.5, 1, 1.5};
  const std::string text = Written(s, 1);
  // The centre scaled by k, (0.5, 1, 1.5) × 0.5 = (0.25, 0.5, 0.75), fills each view's off-axis
  // coordinates. These are x and z for Normal, y and z for Front, and x and y for Top.
  EXPECT_NE(text.find("DEF=\"Normal\" position=\"0.25 -1 0.75\" "), std::string::npos);
  EXPECT_NE(text.find("DEF=\"Front\" position=\"1.5 0.5 0.75\" "), std::string::npos);
  EXPECT_NE(text.find("DEF=\"Top\" position=\"0.25 0.5 2.75\" "), std::string::npos);
  // 10.0 prints as "10" with no trailing zeros, while the cube's 2.5 prints as "2.5".
  EXPECT_NE(text.find("cycleInterval=\"10\"/>\n"), std::string::npos);
  EXPECT_EQ(text.find("avatar"), std::string::npos);
  // With no parts the count is still 5 from NPAT_temp, and initialize closes straight after it
  // with no partName lines.
  EXPECT_NE(text.find("\t\tnumberOfParts = 5;\n\t}\n"), std::string::npos);
}

// The per-part scripts and routes of a part named n.
std::string TextVisible(const std::string& n) {
  // The name n goes in raw, both in the DEF and in the script body. So this fragment matches the
  // writer only for names without XML special characters. Unlike BodyVisible, it ends with a blank
  // line.
  return "      <Script DEF=\"" + n +
         "_TextVisible\">\n"
         "        <field name=\"partName\" type=\"SFString\" accessType=\"outputOnly\"/>\n"
         "        <field name=\"isOver\" type=\"SFBool\" accessType=\"inputOnly\"/>\n"
         "        <![CDATA[javascript:\n"
         "\tfunction initialize() {\n"
         "\t\tpartName = '';\n"
         "\t}\n"
         "\tfunction isOver(value, time) {\n"
         "\t\tif (value == TRUE) partName = '" +
         n +
         "';\n"
         "\t\telse partName = '';\n"
         "\t}\n"
         "        ]]>\n"
         "      </Script>\n"
         "\n";
}

std::string BodyVisible(const std::string& n) {
  // Each touch steps output through 0, 1, 0, … because number is 2 and output wraps at number - 1.
  // AlwaysRoutes feeds that value to the part's switch as whichChoice.
  return "      <Script DEF=\"" + n +
         "_BodyVisible\">\n"
         "        <field name=\"output\" type=\"SFInt32\" accessType=\"outputOnly\"/>\n"
         "        <field name=\"touchTime\" type=\"SFTime\" accessType=\"inputOnly\"/>\n"
         "        <field name=\"number\" type=\"SFInt32\" value=\"2\" accessType=\"initializeOnly\"/>\n"
         "        <![CDATA[javascript:\n"
         "\tfunction initialize() {\n"
         "\t\toutput = 0;\n"
         "\t}\n"
         "\tfunction touchTime(value, time) {\n"
         "\t\tif (output == number - 1) output = 0;\n"
         "\t\telse ++output;\n"
         "\t}\n"
         "        ]]>\n"
         "      </Script>\n";
}

std::string AlwaysRoutes(const std::string& n) {
  // These are the five routes each part gets under either option. Hovering drives the shown name,
  // TouchControl enables the part's touch sensor, touches advance BodyVisible, and its output
  // selects the switch child. n is inserted raw, so callers pass an already escaped name.
  return "<ROUTE fromNode=\"" + n + "_BodyTouch\" fromField=\"isOver\" toNode=\"" + n +
         "_TextVisible\" toField=\"isOver\"/>\n"
         "<ROUTE fromNode=\"" +
         n +
         "_TextVisible\" fromField=\"partName\" toNode=\"ViewPartName\" toField=\"partName\"/>\n"
         "<ROUTE fromNode=\"TouchControl\" fromField=\"enabled\" toNode=\"" +
         n +
         "_BodyTouch\" toField=\"set_enabled\"/>\n"
         "<ROUTE fromNode=\"" +
         n + "_BodyTouch\" fromField=\"touchTime\" toNode=\"" + n +
         "_BodyVisible\" toField=\"touchTime\"/>\n"
         "<ROUTE fromNode=\"" +
         n + "_BodyVisible\" fromField=\"output\" toNode=\"" + n + "_BodySwitch\" toField=\"whichChoice\"/>\n";
}

std::string MorphRoutes(const std::string& n) {
  // Routes ClockControl's possibly reversed fraction into the part's Morph, whose values then set
  // the part's coordinate points. Only option 2 writes these.
  return "<ROUTE fromNode=\"ClockControl\" fromField=\"fraction_changed\" toNode=\"" + n +
         "_Morph\" toField=\"set_fraction\"/>\n"
         "<ROUTE fromNode=\"" +
         n + "_Morph\" fromField=\"value_changed\" toNode=\"" + n + "_Coordinate\" toField=\"set_point\"/>\n";
}

// Written once, after both script groups and before any per-part route, and followed by a blank
// line even when there are no parts.
const char kClockRoute[] =
    "<ROUTE fromNode=\"Clock\" fromField=\"fraction_changed\" toNode=\"ClockControl\" toField=\"set_fraction\"/>\n"
    "\n";

TEST(X3dScene, TailOfAStaticSceneHasFiveRoutesPerPart) {
  const std::vector<PartSlot> parts = TwoParts();
  // With option 1, parts appear in vector order inside each group, and AlwaysRoutes follows the
  // single clock route for each part.
  const std::string expected = "\n\n"
                               "  <Group  DEF=\"AllTextVisibleScript\" >\n" +
                               TextVisible("part_A") + TextVisible("part_C") +
                               "  </Group>\n"
                               "\n\n"
                               "  <Group  DEF=\"AllBodyVisibleScript\" >\n" +
                               BodyVisible("part_A") + BodyVisible("part_C") +
                               "  </Group>\n"
                               "\n\n" +
                               kClockRoute + AlwaysRoutes("part_A") + AlwaysRoutes("part_C") +
                               "  </Scene>\n"
                               "</X3D>\n";
  EXPECT_EQ(Written(CubeScene(&parts, 1), 2), expected);
}

TEST(X3dScene, TailOfADynamicSceneAddsTheMorphRoutes) {
  const std::vector<PartSlot> parts = TwoParts();
  // With option 2, each part's morph routes come right before its own five routes. Part A's seven
  // routes all precede part C's.
  const std::string text = Written(CubeScene(&parts, 2), 2);
  // No deletion route, although part_C carries a deletion time.
  EXPECT_EQ(text.substr(text.find("<ROUTE")), kClockRoute + MorphRoutes("part_A") + AlwaysRoutes("part_A") +
                                                  MorphRoutes("part_C") + AlwaysRoutes("part_C") +
                                                  "  </Scene>\n"
                                                  "</X3D>\n");
}

TEST(X3dScene, TailWithoutPartsHasEmptyGroupsAndTheClockRoute) {
  const std::vector<PartSlot> none;
  const std::string expected = std::string(
                                   "\n\n"
                                   "  <Group  DEF=\"AllTextVisibleScript\" >\n"
                                   "  </Group>\n"
                                   "\n\n"
                                   "  <Group  DEF=\"AllBodyVisibleScript\" >\n"
                                   "  </Group>\n"
                                   "\n\n") +
                               kClockRoute +
                               "  </Scene>\n"
                               "</X3D>\n";
  EXPECT_EQ(Written(CubeScene(&none, 2), 2), expected);
  // A null parts pointer gives exactly the same tail as an empty vector: empty groups plus the
  // clock route.
  EXPECT_EQ(Written(CubeScene(nullptr, 2), 2), expected);
}

TEST(X3dScene, UnknownSectionsWriteNothing) {
  const std::vector<PartSlot> parts = TwoParts();
  // Streaming the section number labels which value failed.
  for (int section : {0, 3, -1}) EXPECT_EQ(Written(CubeScene(&parts, 2), section), "") << section;
}

TEST(X3dScene, NamesInAttributesAreEscapedButScriptTextIsNot) {
  // Part names come restricted; the writer escapes them anyway where they
  // stand in attributes. Inside CDATA they stay as they are.
  PartSlot odd;
  odd.name = "part_a&b";
  const std::vector<PartSlot> parts = {odd};
  const SceneArguments scene = CubeScene(&parts, 2);

  // The file name holds all five XML special characters. The expected meta escapes each one as an
  // entity.
  const std::string head = Written(scene, 1, "crash <\"v2\"> & 'final'.x3d");
  EXPECT_NE(head.find("    <meta name=\"filename\" content=\"crash &lt;&quot;v2&quot;&gt; &amp; &apos;final&apos;.x3d\"/>\n"),
            std::string::npos);
  // Inside the InputData CDATA the name keeps its raw ampersand.
  EXPECT_NE(head.find("\t\tpartName[0] = 'part_a&b';\n"), std::string::npos);

  const std::string tail = Written(scene, 2);
  EXPECT_NE(tail.find("      <Script DEF=\"part_a&amp;b_TextVisible\">\n"), std::string::npos);
  // The hover script body keeps the raw name, while the DEF on the line before uses &amp;.
  EXPECT_NE(tail.find("\t\tif (value == TRUE) partName = 'part_a&b';\n"), std::string::npos);
  EXPECT_NE(tail.find("      <Script DEF=\"part_a&amp;b_BodyVisible\">\n"), std::string::npos);
  // The route node names use the escaped form too, so the helpers are given the already escaped
  // name.
  EXPECT_NE(tail.find(MorphRoutes("part_a&amp;b") + AlwaysRoutes("part_a&amp;b")), std::string::npos);
}

}  // namespace
}  // namespace quarvis
