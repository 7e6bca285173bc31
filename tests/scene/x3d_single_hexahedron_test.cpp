// One hexahedron converted to an X3D scene (browser option 2), static and
// animated: the whole .x3d file byte for byte, the page (which still names
// the .wrl file), the morph of a history that starts at time 0, and the
// well-formedness of every scene written here.
//
// Lines that end with a blank, kept in the literals: every index line but
// the last ("... -1 ") and the key line ("... \" ").

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scene/convert_model_to_scene.h"
#include "scene/scene_text.h"
#include "scene/hexahedron_fixture.h"
#include "support/deck_text.h"
#include "support/temp_folder.h"
#include "x3d/x3d_xml_check.h"

namespace quarvis {
namespace {

using namespace test;

using X3dSingleHexahedron = InTempFolder;

// Object size 2 over L = 2: k = 1, so every coordinate is written as is.
TEST_F(X3dSingleHexahedron, StaticSceneIsWrittenWhole) {
  // HexModelFile(0) gives the model that is used without a history. The animated tests below pass
  // 2 or 1, which matches the NTIM their comments assume.
  WriteFile("crash.DAT", HexModelFile(0));
  // The arguments are, in order: history file, base name, conversion option 1, scale factor 5.0,
  // object size 2.0 and browser option 2 (X3D). No history file is created, yet the run is
  // expected to succeed. The expected corners of ±1 show that the 5.0 scale leaves the undeformed
  // positions untouched.
  const Step1Result result = ConvertModelToScene("unused.tme", "crash", 1, 5.0, 2.0, 2);
  EXPECT_TRUE(result.ok);
  // The reported scene name is the base name with the extension of the chosen browser option, .x3d
  // for option 2.
  EXPECT_EQ(result.scene_file, "crash.x3d");

  // The viewpoints follow the framing rule. The centre is (0,0,0), every extent is 2, L = 2 and k
  // = 1. So Normal sits at y = k(cy - dy/2 - L) = -1 - 2 = -3, and Front and Top sit at 3. Without
  // a history the clock keeps the default cycle of 10, and there is no interpolator and no morph
  // route. The BodyVisible script's number 2 makes each touch flip the Switch's whichChoice
  // between 0 and 1.
  const std::string expected = Lines(R"x3d(
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE X3D PUBLIC "ISO//Web3D//DTD X3D 3.0//EN" "http://www.web3d.org/specifications/x3d-3.0.dtd">
<X3D profile="Full">
  <head>
    <meta name="filename" content="crash.x3d"/>
  </head>
  <Scene>
  <Group >
      <Viewpoint  DEF="Normal" position="0 -3 0" orientation="0.99999999 0 0 1.55079899" description="Normal View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Front" position="3 0 0" orientation="0.57735026 0.57735026 0.57735026  2.0943952" description="Front View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Rear" position="-3 0 0" orientation="0.57735026 -0.57735026 -0.57735026 2.09439510" description="Rear View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Top" position="0 0 3" orientation="1.0 0.0 0.0  0.0" description="Top View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Bottom" position="0 0 -3" orientation="1.0 0.0 0.0  3.1415927" description="Bottom View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Right_Side" position="0 3 0" orientation="-4.286131E-17 -0.7000014 -0.7141414  3.1415927" description="Right View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Left_Side" position="0 -3 0" orientation="1.0 0.0 0.0  1.550799" description="Left View" fieldOfView="0.78"/>
  </Group>

  <TimeSensor  DEF="Clock"  cycleInterval="10"/>

  <Script DEF="ClockControl">
    <field name="fraction_changed" type="SFFloat" accessType="outputOnly"/>
    <field name="IsReverse" type="SFBool" accessType="inputOnly"/>
    <field name="set_fraction" type="SFFloat" accessType="inputOnly"/>
    <field name="reverse" type="SFBool" accessType="initializeOnly" value="false"/>
    <![CDATA[javascript:
\tfunction IsReverse(value) {
\t\treverse = value;
\t}
\tfunction set_fraction(value) {
\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;
\t\telse fraction_changed = value;
\t}
    ]]>
  </Script>

  <Script DEF="ViewPartName">
    <field name="partName" type="SFString" accessType="inputOnly"/>
    <field name="PartNameText" type="SFString" accessType="outputOnly"/>
    <![CDATA[javascript:
\tfunction init() {
\t\tPartNameText = '';
\t}
\tfunction partName(value) {
\t\tPartNameText = value;
\t}
    ]]>
  </Script>

  <Script DEF="TouchControl">
    <field name="TouchEnabled" type="SFBool" accessType="inputOnly"/>
    <field name="enabled" type="SFBool" accessType="outputOnly"/>
    <![CDATA[javascript:
\tfunction init() {
\t\tenabled = TRUE;
\t}
\tfunction TouchEnabled(value) {
\t\tenabled = value;
\t}
    ]]>
  </Script>

  <Script DEF="InputData">
    <field name="partName" type="MFString" value='' accessType="initializeOnly"/>
    <field name="numberOfParts" type="SFInt32" value="0" accessType="initializeOnly"/>
    <![CDATA[javascript:
\tfunction initialize() {
\t\tnumberOfParts = 1;
\t\tpartName[0] = 'part_Block';
\t}
    ]]>
  </Script>

  <Switch  DEF="part_Block_BodySwitch"  whichChoice="0">
      <Transform  DEF="part_Block" >
          <TouchSensor  DEF="part_Block_BodyTouch" />
          <Shape >
              <Appearance >
                 <Material  transparency="0.0" emissiveColor="0.0 0.0 0.0" shininess="0.2" diffuseColor="1 1 1" specularColor="0.5 0.5 0.5"/>
              </Appearance>
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t4 5 6 7 -1 
\t\t\t\t\t\t1 4 7 2 -1 
\t\t\t\t\t\t5 0 3 6 -1 
\t\t\t\t\t\t1 0 5 4 -1 
\t\t\t\t\t\t2 7 6 3 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
                  <Coordinate  DEF="part_Block_Coordinate"  point="
\t\t\t\t\t\t                  -1                   1                  -1,
\t\t\t\t\t\t                  -1                  -1                  -1,
\t\t\t\t\t\t                  -1                  -1                   1,
\t\t\t\t\t\t                  -1                   1                   1,
\t\t\t\t\t\t                   1                  -1                  -1,
\t\t\t\t\t\t                   1                   1                  -1,
\t\t\t\t\t\t                   1                   1                   1,
\t\t\t\t\t\t                   1                  -1                   1"
\t\t\t\t\t/>
              </IndexedFaceSet>
          </Shape>
      </Transform>
  </Switch>



  <Group  DEF="AllTextVisibleScript" >
      <Script DEF="part_Block_TextVisible">
        <field name="partName" type="SFString" accessType="outputOnly"/>
        <field name="isOver" type="SFBool" accessType="inputOnly"/>
        <![CDATA[javascript:
\tfunction initialize() {
\t\tpartName = '';
\t}
\tfunction isOver(value, time) {
\t\tif (value == TRUE) partName = 'part_Block';
\t\telse partName = '';
\t}
        ]]>
      </Script>

  </Group>


  <Group  DEF="AllBodyVisibleScript" >
      <Script DEF="part_Block_BodyVisible">
        <field name="output" type="SFInt32" accessType="outputOnly"/>
        <field name="touchTime" type="SFTime" accessType="inputOnly"/>
        <field name="number" type="SFInt32" value="2" accessType="initializeOnly"/>
        <![CDATA[javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction touchTime(value, time) {
\t\tif (output == number - 1) output = 0;
\t\telse ++output;
\t}
        ]]>
      </Script>
  </Group>


<ROUTE fromNode="Clock" fromField="fraction_changed" toNode="ClockControl" toField="set_fraction"/>

<ROUTE fromNode="part_Block_BodyTouch" fromField="isOver" toNode="part_Block_TextVisible" toField="isOver"/>
<ROUTE fromNode="part_Block_TextVisible" fromField="partName" toNode="ViewPartName" toField="partName"/>
<ROUTE fromNode="TouchControl" fromField="enabled" toNode="part_Block_BodyTouch" toField="set_enabled"/>
<ROUTE fromNode="part_Block_BodyTouch" fromField="touchTime" toNode="part_Block_BodyVisible" toField="touchTime"/>
<ROUTE fromNode="part_Block_BodyVisible" fromField="output" toNode="part_Block_BodySwitch" toField="whichChoice"/>
  </Scene>
</X3D>
)x3d");
  // The comparison is whole-file, so any change in the writer's spacing, tabs, column widths or
  // trailing blanks fails here.
  EXPECT_EQ(ReadFile("crash.x3d"), expected);
  // The page names the .wrl file even though only an .x3d scene is written. With no plugin page
  // set in the options, the page gets the default address. The animated test shows the option
  // replacing it.
  EXPECT_EQ(ReadFile("crash.htm"), Page("crash.wrl", "http://www.cortona3d.com/cortona"));
  EXPECT_FALSE(std::filesystem::exists("crash.wrl")) << "the X3D run writes no VRML scene";
  // imsi.dbg is written into the working folder. For a static model it holds only the block's
  // dump, with no animation-time lines.
  EXPECT_EQ(ReadFile("imsi.dbg"), kBlockDump);
}

// Object size 4 over L = 2: k = 2. The history starts after time 0, so
// frame 0 is the undeformed cube at time 0 and the two states fill frames
// 1 and 2: keys 0, 0.5 and 1, cycle 1. With scale factor 2, node 11 moves
// by 2 x (-0.25, 0, 0.125) in state 1 and by 2 x (-0.5, 0, 0) in state 2;
// node 17 moves by 2 x (0.5, 0, 0) in state 1 and, not listed in state 2,
// stays there.
TEST_F(X3dSingleHexahedron, AnimatedSceneIsWrittenWhole) {
  // The model for two frames. Both history states below come after time 0, so frame 0 is the
  // undeformed cube.
  WriteFile("crash.DAT", HexModelFile(2));
  // Node 17 is listed only in the first state and node 11 in both. An unlisted node keeps the
  // position it was given last.
  WriteFile("crash.tme", HistoryState("0.5", {" 17 0.5 0 0", " 11 -0.25 0 0.125"}) +
                             HistoryState("1.0", {" 11 -0.5 0 0"}));
  Step1Options options;
  // This setting only changes the address on the page. The scene text below does not carry it.
  options.plugin_page = "http://plugins.example.org/x3d";
  // Conversion option 2 reads the history. Displacements are multiplied by the scale factor 2.0
  // and then by the framing factor k = 4 / 2 = 2. For example, a history move of -0.25 ends up as
  // -0.25 × 2 × 2 = -1 in the scene.
  const Step1Result result = ConvertModelToScene("crash.tme", "crash", 2, 2.0, 4.0, 2, options);
  EXPECT_TRUE(result.ok);

  // The cycle of 1 is the last frame's time, 1.0, and each key is a frame time divided by it: 0,
  // 0.5 and 1. The point attribute holds frame 0, the cube at k = 2. In frame 1 the second row
  // (node 11) is (-2,-2,-2) + 4 × (-0.25,0,0.125) = (-3,-2,-1.5), and the seventh row (node 17)
  // has x = 2 + 4 × 0.5 = 4. In frame 2 node 11 is at x = -2 + 4 × (-0.5) = -4, and node 17 keeps
  // 4. Two extra routes carry ClockControl's fraction into the morph and the morph's value into
  // the Coordinate.
  const std::string expected = Lines(R"x3d(
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE X3D PUBLIC "ISO//Web3D//DTD X3D 3.0//EN" "http://www.web3d.org/specifications/x3d-3.0.dtd">
<X3D profile="Full">
  <head>
    <meta name="filename" content="crash.x3d"/>
  </head>
  <Scene>
  <Group >
      <Viewpoint  DEF="Normal" position="0 -6 0" orientation="0.99999999 0 0 1.55079899" description="Normal View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Front" position="6 0 0" orientation="0.57735026 0.57735026 0.57735026  2.0943952" description="Front View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Rear" position="-6 0 0" orientation="0.57735026 -0.57735026 -0.57735026 2.09439510" description="Rear View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Top" position="0 0 6" orientation="1.0 0.0 0.0  0.0" description="Top View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Bottom" position="0 0 -6" orientation="1.0 0.0 0.0  3.1415927" description="Bottom View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Right_Side" position="0 6 0" orientation="-4.286131E-17 -0.7000014 -0.7141414  3.1415927" description="Right View" fieldOfView="0.78"/>
      <Viewpoint  DEF="Left_Side" position="0 -6 0" orientation="1.0 0.0 0.0  1.550799" description="Left View" fieldOfView="0.78"/>
  </Group>

  <TimeSensor  DEF="Clock"  cycleInterval="1"/>

  <Script DEF="ClockControl">
    <field name="fraction_changed" type="SFFloat" accessType="outputOnly"/>
    <field name="IsReverse" type="SFBool" accessType="inputOnly"/>
    <field name="set_fraction" type="SFFloat" accessType="inputOnly"/>
    <field name="reverse" type="SFBool" accessType="initializeOnly" value="false"/>
    <![CDATA[javascript:
\tfunction IsReverse(value) {
\t\treverse = value;
\t}
\tfunction set_fraction(value) {
\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;
\t\telse fraction_changed = value;
\t}
    ]]>
  </Script>

  <Script DEF="ViewPartName">
    <field name="partName" type="SFString" accessType="inputOnly"/>
    <field name="PartNameText" type="SFString" accessType="outputOnly"/>
    <![CDATA[javascript:
\tfunction init() {
\t\tPartNameText = '';
\t}
\tfunction partName(value) {
\t\tPartNameText = value;
\t}
    ]]>
  </Script>

  <Script DEF="TouchControl">
    <field name="TouchEnabled" type="SFBool" accessType="inputOnly"/>
    <field name="enabled" type="SFBool" accessType="outputOnly"/>
    <![CDATA[javascript:
\tfunction init() {
\t\tenabled = TRUE;
\t}
\tfunction TouchEnabled(value) {
\t\tenabled = value;
\t}
    ]]>
  </Script>

  <Script DEF="InputData">
    <field name="partName" type="MFString" value='' accessType="initializeOnly"/>
    <field name="numberOfParts" type="SFInt32" value="0" accessType="initializeOnly"/>
    <![CDATA[javascript:
\tfunction initialize() {
\t\tnumberOfParts = 1;
\t\tpartName[0] = 'part_Block';
\t}
    ]]>
  </Script>

  <Switch  DEF="part_Block_BodySwitch"  whichChoice="0">
      <Transform  DEF="part_Block" >
          <TouchSensor  DEF="part_Block_BodyTouch" />
          <Shape >
              <Appearance >
                 <Material  transparency="0.0" emissiveColor="0.0 0.0 0.0" shininess="0.2" diffuseColor="1 1 1" specularColor="0.5 0.5 0.5"/>
              </Appearance>
\t\t<IndexedFaceSet  coordIndex="
\t\t\t\t\t\t0 1 2 3 -1 
\t\t\t\t\t\t4 5 6 7 -1 
\t\t\t\t\t\t1 4 7 2 -1 
\t\t\t\t\t\t5 0 3 6 -1 
\t\t\t\t\t\t1 0 5 4 -1 
\t\t\t\t\t\t2 7 6 3 -1"\t\t\t\t\t\tcreaseAngle="0.5" solid="false">
                  <Coordinate  DEF="part_Block_Coordinate"  point="
\t\t\t\t\t\t                  -2                   2                  -2,
\t\t\t\t\t\t                  -2                  -2                  -2,
\t\t\t\t\t\t                  -2                  -2                   2,
\t\t\t\t\t\t                  -2                   2                   2,
\t\t\t\t\t\t                   2                  -2                  -2,
\t\t\t\t\t\t                   2                   2                  -2,
\t\t\t\t\t\t                   2                   2                   2,
\t\t\t\t\t\t                   2                  -2                   2"
\t\t\t\t\t/>
              </IndexedFaceSet>
          </Shape>
          <CoordinateInterpolator  DEF="part_Block_Morph"          \t\t\t   key="
0 0.5 1 " 
          \t\t\t   keyValue="

          \t\t\t   \t\t                  -2                   2                  -2,
          \t\t\t   \t\t                  -2                  -2                  -2,
          \t\t\t   \t\t                  -2                  -2                   2,
          \t\t\t   \t\t                  -2                   2                   2,
          \t\t\t   \t\t                   2                  -2                  -2,
          \t\t\t   \t\t                   2                   2                  -2,
          \t\t\t   \t\t                   2                   2                   2,
          \t\t\t   \t\t                   2                  -2                   2

          \t\t\t   \t\t                  -2                   2                  -2,
          \t\t\t   \t\t                  -3                  -2                -1.5,
          \t\t\t   \t\t                  -2                  -2                   2,
          \t\t\t   \t\t                  -2                   2                   2,
          \t\t\t   \t\t                   2                  -2                  -2,
          \t\t\t   \t\t                   2                   2                  -2,
          \t\t\t   \t\t                   4                   2                   2,
          \t\t\t   \t\t                   2                  -2                   2

          \t\t\t   \t\t                  -2                   2                  -2,
          \t\t\t   \t\t                  -4                  -2                  -2,
          \t\t\t   \t\t                  -2                  -2                   2,
          \t\t\t   \t\t                  -2                   2                   2,
          \t\t\t   \t\t                   2                  -2                  -2,
          \t\t\t   \t\t                   2                   2                  -2,
          \t\t\t   \t\t                   4                   2                   2,
          \t\t\t   \t\t                   2                  -2                   2
          \t\t\t   \t\t"/>
      </Transform>
  </Switch>



  <Group  DEF="AllTextVisibleScript" >
      <Script DEF="part_Block_TextVisible">
        <field name="partName" type="SFString" accessType="outputOnly"/>
        <field name="isOver" type="SFBool" accessType="inputOnly"/>
        <![CDATA[javascript:
\tfunction initialize() {
\t\tpartName = '';
\t}
\tfunction isOver(value, time) {
\t\tif (value == TRUE) partName = 'part_Block';
\t\telse partName = '';
\t}
        ]]>
      </Script>

  </Group>


  <Group  DEF="AllBodyVisibleScript" >
      <Script DEF="part_Block_BodyVisible">
        <field name="output" type="SFInt32" accessType="outputOnly"/>
        <field name="touchTime" type="SFTime" accessType="inputOnly"/>
        <field name="number" type="SFInt32" value="2" accessType="initializeOnly"/>
        <![CDATA[javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction touchTime(value, time) {
\t\tif (output == number - 1) output = 0;
\t\telse ++output;
\t}
        ]]>
      </Script>
  </Group>


<ROUTE fromNode="Clock" fromField="fraction_changed" toNode="ClockControl" toField="set_fraction"/>

<ROUTE fromNode="ClockControl" fromField="fraction_changed" toNode="part_Block_Morph" toField="set_fraction"/>
<ROUTE fromNode="part_Block_Morph" fromField="value_changed" toNode="part_Block_Coordinate" toField="set_point"/>
<ROUTE fromNode="part_Block_BodyTouch" fromField="isOver" toNode="part_Block_TextVisible" toField="isOver"/>
<ROUTE fromNode="part_Block_TextVisible" fromField="partName" toNode="ViewPartName" toField="partName"/>
<ROUTE fromNode="TouchControl" fromField="enabled" toNode="part_Block_BodyTouch" toField="set_enabled"/>
<ROUTE fromNode="part_Block_BodyTouch" fromField="touchTime" toNode="part_Block_BodyVisible" toField="touchTime"/>
<ROUTE fromNode="part_Block_BodyVisible" fromField="output" toNode="part_Block_BodySwitch" toField="whichChoice"/>
  </Scene>
</X3D>
)x3d");
  EXPECT_EQ(ReadFile("crash.x3d"), expected);
  // This is the same page as in the static test, with only the plugin address swapped for the
  // option's.
  EXPECT_EQ(ReadFile("crash.htm"), Page("crash.wrl", "http://plugins.example.org/x3d"));
  EXPECT_FALSE(std::filesystem::exists("crash.wrl"));
  // An animated run adds the frame count and the three frame times, written with six decimals,
  // after the block's dump.
  EXPECT_EQ(ReadFile("imsi.dbg"), kBlockDump +
                                      "in animationTIME:NTIM = 2\n"
                                      "  0.000000  0.500000  1.000000\n");
}

// The interpolator of a part: from its opening line through the closing of
// its key values.
std::string Morph(const std::string& scene) {
  // The opening marker names part_Block, so this helper only finds the interpolator of the
  // single-hexahedron scenes.
  const std::string begin = "          <CoordinateInterpolator  DEF=\"part_Block_Morph\"";
  // The end marker is spelled with the same \t notation as the raw literals and passed through
  // Tabs. That makes it match the tab characters in the scene text.
  const std::string end = Tabs("          \\t\\t\\t   \\t\\t\"/>\n");
  const std::string text = Between(scene, begin, end);
  // If Between yields nothing, the result stays empty instead of becoming the bare end marker. A
  // scene without an interpolator then compares as empty text.
  return text.empty() ? text : text + end;
}

// A history that starts at time 0 fills frames 0 to NTIM from its states;
// holding one state fewer than that, the last frame repeats the last state.
// States at 0 and 0.4 with NTIM 2: times 0, 0.4, 0.4, keys 0, 1, 1, cycle
// 0.4. Scale 1, k = 1: frame 0 already carries state 1's move of node 17.
TEST_F(X3dSingleHexahedron, HistoryFromTimeZeroRepeatsItsLastStateInTheLastFrame) {
  WriteFile("crash.DAT", HexModelFile(2));
  // The first state is at 0.0, so the history starts at time 0. Frames 0, 1 and 2 take states 1, 2
  // and 2: two states fill NTIM + 1 = 3 frames only by repeating the last one.
  WriteFile("crash.tme", HistoryState("0.0", {" 17 0.5 0 0"}) + HistoryState("0.4", {" 11 0 0 -0.5"}));
  // With scale 1 and object size 2 over L = 2, k = 1. Node 17's x becomes 1 + 0.5 = 1.5 from frame
  // 0 on. Node 11's z becomes -1 - 0.5 = -1.5 from frame 1 on.
  ConvertModelToScene("crash.tme", "crash", 2, 1.0, 2.0, 2);

  const std::string scene = ReadFile("crash.x3d");
  // The last frame's time, 0.4, is the cycle. The keys are 0 / 0.4, 0.4 / 0.4 and 0.4 / 0.4, which
  // gives the 0 1 1 below. Including the following blank line pins the whole element line.
  EXPECT_NE(scene.find("\n  <TimeSensor  DEF=\"Clock\"  cycleInterval=\"0.4\"/>\n\n"), std::string::npos);
  EXPECT_EQ(Morph(scene), Lines(R"x3d(
          <CoordinateInterpolator  DEF="part_Block_Morph"          \t\t\t   key="
0 1 1 " 
          \t\t\t   keyValue="

          \t\t\t   \t\t                  -1                   1                  -1,
          \t\t\t   \t\t                  -1                  -1                  -1,
          \t\t\t   \t\t                  -1                  -1                   1,
          \t\t\t   \t\t                  -1                   1                   1,
          \t\t\t   \t\t                   1                  -1                  -1,
          \t\t\t   \t\t                   1                   1                  -1,
          \t\t\t   \t\t                 1.5                   1                   1,
          \t\t\t   \t\t                   1                  -1                   1

          \t\t\t   \t\t                  -1                   1                  -1,
          \t\t\t   \t\t                  -1                  -1                -1.5,
          \t\t\t   \t\t                  -1                  -1                   1,
          \t\t\t   \t\t                  -1                   1                   1,
          \t\t\t   \t\t                   1                  -1                  -1,
          \t\t\t   \t\t                   1                   1                  -1,
          \t\t\t   \t\t                 1.5                   1                   1,
          \t\t\t   \t\t                   1                  -1                   1

          \t\t\t   \t\t                  -1                   1                  -1,
          \t\t\t   \t\t                  -1                  -1                -1.5,
          \t\t\t   \t\t                  -1                  -1                   1,
          \t\t\t   \t\t                  -1                   1                   1,
          \t\t\t   \t\t                   1                  -1                  -1,
          \t\t\t   \t\t                   1                   1                  -1,
          \t\t\t   \t\t                 1.5                   1                   1,
          \t\t\t   \t\t                   1                  -1                   1
          \t\t\t   \t\t"/>
)x3d"));
}

// Every state at time 0: the last frame's time is not positive, so the end
// time is 10: the cycle is 10 and every key 0 / 10.
class X3dHistoryEndingAtTimeZero : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    // HexModelFile(1) paired with a single state gives two frames, 0 and 1, and both come from
    // that one state at time 0.
    WriteFile("crash.DAT", HexModelFile(1));
    WriteFile("crash.tme", HistoryState("0.0", {" 17 0.5 0 0"}));
    // This uses conversion option 2, scale 1 and object size 2, so k = 1. Only the timing differs
    // from the earlier animated cases.
    ConvertModelToScene("crash.tme", "crash", 2, 1.0, 2.0, 2);
    scene_ = ReadFile("crash.x3d");
  }
  std::string scene_;
};

TEST_F(X3dHistoryEndingAtTimeZero, ClockRunsOnTheDefaultCycle) {
  // The end time is not positive, so the cycle falls back to 10, the same value a static scene
  // gets.
  EXPECT_NE(scene_.find("\n  <TimeSensor  DEF=\"Clock\"  cycleInterval=\"10\"/>\n\n"), std::string::npos);
}

// With no positive end time the keys are spread evenly over the frames,
// i / NTIM, so the morph still runs from the first frame to the last.
TEST_F(X3dHistoryEndingAtTimeZero, KeysAreSpreadEvenly) {
  // The cut stops at keyValue, so only the key attribute is compared. With NTIM 1, i / NTIM for i
  // = 0 and 1 gives the keys 0 and 1.
  EXPECT_EQ(Between(Morph(scene_), "          <CoordinateInterpolator", Tabs("          \\t\\t\\t   keyValue=")),
            Lines(R"x3d(
          <CoordinateInterpolator  DEF="part_Block_Morph"          \t\t\t   key="
0 1 " 
)x3d"));
}

// The meta element names the scene file as it was opened: the base name
// (with its folder, when it has one) and the extension.
TEST_F(X3dSingleHexahedron, MetaNamesTheSceneFileAsOpened) {
  std::filesystem::create_directory("out");
  WriteFile("out/crash.dat", HexModelFile(0));
  // The base name carries a folder, and the model file is looked up inside it. Conversion option 1
  // needs no history, hence the empty history name.
  ConvertModelToScene("", "out/crash", 1, 1.0, 2.0, 2);
  const std::string scene = ReadFile("out/crash.x3d");
  ASSERT_FALSE(scene.empty());
  // The folder part of the base name is written into the meta content as given, not stripped to
  // the file name.
  EXPECT_EQ(Between(scene, "  <head>\n", "  </head>\n"),
            "  <head>\n"
            "    <meta name=\"filename\" content=\"out/crash.x3d\"/>\n");
}

// xmllint (no network: the document type's address is never fetched)
// accepts the static and the animated scene.
TEST_F(X3dSingleHexahedron, ScenesAreWellFormedXml) {
  SKIP_WITHOUT_XMLLINT();
  WriteFile("still.dat", HexModelFile(0));
  // This is the same static setup as the whole-file test, under its own base name, so the scenes
  // checked here do not overwrite each other.
  ConvertModelToScene("", "still", 1, 1.0, 2.0, 2);
  EXPECT_EQ(XmlProblems(ReadFile("still.x3d")), "");

  WriteFile("moving.dat", HexModelFile(2));
  WriteFile("moving.tme", HistoryState("0.5", {" 17 0.5 0 0", " 11 -0.25 0 0.125"}) +
                              HistoryState("1.0", {" 11 -0.5 0 0"}));
  // This is the animated case of the whole-file test (two states, scale 2, object size 4), written
  // under another base name.
  ConvertModelToScene("moving.tme", "moving", 2, 2.0, 4.0, 2);
  const std::string moving = ReadFile("moving.x3d");
  // Confirming the interpolator is present makes the XML check cover the morph's key and keyValue
  // text, with its blank lines and tabbed rows. Otherwise a static fallback could pass unnoticed.
  ASSERT_NE(moving.find("<CoordinateInterpolator"), std::string::npos);
  EXPECT_EQ(XmlProblems(moving), "");
}

}  // namespace
}  // namespace quarvis
