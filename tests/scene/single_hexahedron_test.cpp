// One hexahedron converted to a VRML scene, static and animated: the whole
// scene, the page and the step log, byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "support/deck_text.h"
#include "support/temp_folder.h"
#include "scene/scene_text.h"
#include "scene/hexahedron_fixture.h"

namespace quarvis {
namespace {

using namespace test;

using SingleHexahedron = InTempFolder;

// Object size 2 over L = 2: k = 1, so every coordinate is written as is.
TEST_F(SingleHexahedron, StaticSceneIsWrittenWhole) {
  // HexModelFile(0) is paired with conversion option 1 here, and no history frames are expected;
  // the animated tests pass 2 or 3 and get that many frames after frame 0.
  WriteFile("crash.DAT", HexModelFile(0));  // Step 0 spells the extension in capitals
  // The history name points at a file that is never written. The call still reports success, so a
  // static run (option 1) does not open the history at all. Option 2 with a missing history fails
  // with "inTME file open fail !!".
  const Step1Result result = ConvertModelToScene("unused.tme", "crash", 1, 5.0, 2.0, 1);
  EXPECT_TRUE(result.ok);

  // Lines drops the line end right after the opening quote and turns each two-character "\t" into
  // a tab. The text below is then the exact file, including the trailing blanks after "orientation
  // 1 0 0 0" and "Coordinate {".
  const std::string expected = Lines(R"wrl(
#VRML V2.0 utf8

DEF AVATAR NavigationInfo {
   avatarSize [ 0.06 , 0.06 , 0.06 ]
}
Group {
 children [
   DEF Normal Viewpoint {
    position 0 -3 0
    orientation 0.99999999 0 0 1.55079899
    fieldOfView 0.78
    description "Normal View"
   }
   DEF Front Viewpoint {
    position 3 0 0
    orientation 0.57735026 0.57735026 0.57735026 2.09439510
    fieldOfView 0.78
    description "Front View"
   }
   DEF Rear Viewpoint {
    position -3 0 0
    orientation 0.57735026 -0.57735026 -0.57735026 2.09439510
    fieldOfView 0.78
    description "Rear View"
   }
   DEF Top Viewpoint {
    position 0 0 3
    orientation 1 0 0 0 
    fieldOfView 0.78
    description "Top View"
   }
   DEF Bottom Viewpoint {
    position 0 0 -3
    orientation 1 0 0 3.14159265
    fieldOfView 0.78
    description "Bottom View"
   }
   DEF Right_Side Viewpoint {
    position 0 3 0
    orientation -4.28613098e-17 -0.70000142 -0.714141442 3.14159265
    fieldOfView 0.78
    description "Right View"
   }
   DEF Left_Side Viewpoint {
    position 0 -3 0
    orientation 0.99999999 0 0 1.55079899
    fieldOfView 0.78
    description "Left View"
   }
  ]
}

DEF Clock TimeSensor {
\tcycleInterval 10
}

DEF ClockControl Script {
\teventIn SFFloat set_fraction
\teventIn SFBool IsReverse
\teventOut SFFloat fraction_changed
\tfield SFBool reverse FALSE
\turl "javascript:
\tfunction IsReverse(value) {
\t\treverse = value;
\t}
\tfunction set_fraction(value) {
\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;
\t\telse fraction_changed = value;
\t}
\t"
}

DEF ViewPartName Script {
\teventIn SFString partName
\teventOut SFString PartNameText
\turl "javascript:
\tfunction init() {
\t\tPartNameText = '';
\t}
\tfunction partName(value) {
\t\tPartNameText = value;
\t}
\t"
}

DEF TouchControl Script {
\teventIn SFBool TouchEnabled
\teventOut SFBool enabled
\turl "javascript:
\tfunction init() {
\t\tenabled = TRUE;
\t}
\tfunction TouchEnabled(value) {
\t\tenabled = value;
\t}
\t"
}

DEF InputData Script {
\tfield SFInt32 numberOfParts 0
\tfield MFString partName []
\turl "javascript:
\tfunction initialize() {
\t\tnumberOfParts = 1;
\t\tpartName[0] = 'part_Block';
\t}
\t"
}

DEF part_Block_BodySwitch Switch {
\twhichChoice 0
choice [

DEF part_Block_Detect Collision {
  collide TRUE
\tchildren [
\t\tDEF part_Block_BodyTouch TouchSensor{}
\t\tShape {
\t\t\tappearance Appearance {
\t\t\t\tmaterial Material {
\t\t\t\t\tdiffuseColor 1 1 1
\t\t\t\t\tspecularColor  0.5 0.5 0.5
\t\t\t\t\tshininess 0.2
\t\t\t\t\temissiveColor 0 0 0
\t\t\t\t\ttransparency 0
\t\t\t\t}
\t\t\t}
\t\t\tgeometry IndexedFaceSet {
\t\t\t\tsolid FALSE
\t\t\t\tcreaseAngle 0.5
\t\t\t\tcoord DEF part_Block_Coordinate Coordinate { 
\t\t\t\t\tpoint [
\t\t\t\t\t\t                  -1                   1                  -1,
\t\t\t\t\t\t                  -1                  -1                  -1,
\t\t\t\t\t\t                  -1                  -1                   1,
\t\t\t\t\t\t                  -1                   1                   1,
\t\t\t\t\t\t                   1                  -1                  -1,
\t\t\t\t\t\t                   1                   1                  -1,
\t\t\t\t\t\t                   1                   1                   1,
\t\t\t\t\t\t                   1                  -1                   1
\t\t\t\t\t]
\t\t\t\t}
\t\t\t\tcoordIndex [
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t4, 5, 6, 7, -1,
\t\t\t\t\t\t1, 4, 7, 2, -1,
\t\t\t\t\t\t5, 0, 3, 6, -1,
\t\t\t\t\t\t1, 0, 5, 4, -1,
\t\t\t\t\t\t2, 7, 6, 3, -1
\t\t\t\t]
\t\t\t}
\t\t}

\t]
}
# blank for switch
\t]
}



DEF AllTextVisibleScript Group {
  children [

DEF part_Block_TextVisible Script {
\teventIn SFBool isOver
\teventOut SFString partName
\turl "javascript:
\tfunction initialize() {
\t\tpartName = '';
\t}
\tfunction isOver(value, time) {
\t\tif (value == TRUE) partName = 'part_Block';
\t\telse partName = '';
\t}
\t"
}


  ]
}



DEF AllBodyVisibleScript Group {
  children [

DEF part_Block_BodyVisible Script {
\teventIn SFTime touchTime
\tfield SFInt32 number 2
\teventOut SFInt32 output
\turl "javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction touchTime(value, time) {
\t\tif (output == number - 1) output = 0;
\t\telse ++output;
\t}
\t"
}

  ]
}



DEF AllDeleteScript Group {
  children [


  ]
}

ROUTE Clock.fraction_changed TO ClockControl.set_fraction

ROUTE part_Block_BodyTouch.isOver TO part_Block_TextVisible.isOver
ROUTE part_Block_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Block_BodyTouch.set_enabled
ROUTE part_Block_BodyTouch.touchTime TO part_Block_BodyVisible.touchTime
ROUTE part_Block_BodyVisible.output TO part_Block_BodySwitch.whichChoice

)wrl");
  // The scene is compared whole, so spacing, number formatting, node order and the ROUTE list all
  // count. The static scene has no Morph interpolator and none of the two Morph routes the
  // animated scene adds.
  EXPECT_EQ(ReadFile("crash.wrl"), expected);
  // No options are given, so the page names the default plug-in address.
  EXPECT_EQ(ReadFile("crash.htm"), Page("crash.wrl", "http://www.cortona3d.com/cortona"));
  // For a static run the log holds the part dump alone. The animated tests expect the same dump
  // followed by the NTIM line and the frame times.
  EXPECT_EQ(ReadFile("imsi.dbg"), kBlockDump) << "a static run lists no frame times";
}

// Object size 4 over L = 2: k = 2. The history starts after time 0, so
// frame 0 is the undeformed cube at time 0 and the two states fill frames
// 1 and 2: keys 0, 0.5 and 1, cycle 1. With scale factor 2, node 11 moves
// by 2 x (-0.25, 0, 0.125) in state 1 and by 2 x (-0.5, 0, 0) in state 2;
// node 17 moves by 2 x (0.5, 0, 0) in state 1 and, not listed in state 2,
// stays there.
TEST_F(SingleHexahedron, AnimatedSceneIsWrittenWhole) {
  // HexModelFile(2) goes with the "NTIM = 2" that the log reports below and with three
  // interpolator keys (frame 0 plus two states).
  WriteFile("crash.DAT", HexModelFile(2));
  // Within a state, node 17 is listed before node 11, yet the point rows come out in model order:
  // node 11 is the second row and node 17 the seventh. So the order of lines inside a state does
  // not decide where a move lands.
  WriteFile("crash.tme", HistoryState("0.5", {" 17 0.5 0 0", " 11 -0.25 0 0.125"}) +
                             HistoryState("1.0", {" 11 -0.5 0 0"}));
  // The options are built before the call, and only plugin_page is changed from its defaults.
  Step1Options options;
  // The page must carry this address instead of the default one, as the check on crash.htm below
  // shows.
  options.plugin_page = "http://plugins.example.org/vrml";
  // Conversion option 2 reads crash.tme. The two numbers give scale factor 2 and k = 2, so each
  // displacement reaches the scene multiplied by 4. The original corners are multiplied by 2.
  const Step1Result result = ConvertModelToScene("crash.tme", "crash", 2, 2.0, 4.0, 1, options);
  // The run must succeed before the file comparisons mean anything.
  EXPECT_TRUE(result.ok);

  // Against the static scene, viewpoint distances and avatar size double with k (3 to 6, 0.06 to
  // 0.12). The cycle interval is 1, the last history time. In the keyValue block, node 11's row in
  // frame 1 is x = -2 + (-0.25 × 2 × 2) = -3 and z = -2 + (0.125 × 4) = -1.5. Node 17 goes from 2
  // to 2 + (0.5 × 4) = 4 and keeps that in frame 2, while node 11 reaches x = -2 + (-0.5 × 4) =
  // -4.
  const std::string expected = Lines(R"wrl(
#VRML V2.0 utf8

DEF AVATAR NavigationInfo {
   avatarSize [ 0.12 , 0.12 , 0.12 ]
}
Group {
 children [
   DEF Normal Viewpoint {
    position 0 -6 0
    orientation 0.99999999 0 0 1.55079899
    fieldOfView 0.78
    description "Normal View"
   }
   DEF Front Viewpoint {
    position 6 0 0
    orientation 0.57735026 0.57735026 0.57735026 2.09439510
    fieldOfView 0.78
    description "Front View"
   }
   DEF Rear Viewpoint {
    position -6 0 0
    orientation 0.57735026 -0.57735026 -0.57735026 2.09439510
    fieldOfView 0.78
    description "Rear View"
   }
   DEF Top Viewpoint {
    position 0 0 6
    orientation 1 0 0 0 
    fieldOfView 0.78
    description "Top View"
   }
   DEF Bottom Viewpoint {
    position 0 0 -6
    orientation 1 0 0 3.14159265
    fieldOfView 0.78
    description "Bottom View"
   }
   DEF Right_Side Viewpoint {
    position 0 6 0
    orientation -4.28613098e-17 -0.70000142 -0.714141442 3.14159265
    fieldOfView 0.78
    description "Right View"
   }
   DEF Left_Side Viewpoint {
    position 0 -6 0
    orientation 0.99999999 0 0 1.55079899
    fieldOfView 0.78
    description "Left View"
   }
  ]
}

DEF Clock TimeSensor {
\tcycleInterval 1
}

DEF ClockControl Script {
\teventIn SFFloat set_fraction
\teventIn SFBool IsReverse
\teventOut SFFloat fraction_changed
\tfield SFBool reverse FALSE
\turl "javascript:
\tfunction IsReverse(value) {
\t\treverse = value;
\t}
\tfunction set_fraction(value) {
\t\tif (reverse == TRUE) fraction_changed = 1.0 - value;
\t\telse fraction_changed = value;
\t}
\t"
}

DEF ViewPartName Script {
\teventIn SFString partName
\teventOut SFString PartNameText
\turl "javascript:
\tfunction init() {
\t\tPartNameText = '';
\t}
\tfunction partName(value) {
\t\tPartNameText = value;
\t}
\t"
}

DEF TouchControl Script {
\teventIn SFBool TouchEnabled
\teventOut SFBool enabled
\turl "javascript:
\tfunction init() {
\t\tenabled = TRUE;
\t}
\tfunction TouchEnabled(value) {
\t\tenabled = value;
\t}
\t"
}

DEF InputData Script {
\tfield SFInt32 numberOfParts 0
\tfield MFString partName []
\turl "javascript:
\tfunction initialize() {
\t\tnumberOfParts = 1;
\t\tpartName[0] = 'part_Block';
\t}
\t"
}

DEF part_Block_BodySwitch Switch {
\twhichChoice 0
choice [

DEF part_Block_Detect Collision {
  collide TRUE
\tchildren [
\t\tDEF part_Block_BodyTouch TouchSensor{}
\t\tShape {
\t\t\tappearance Appearance {
\t\t\t\tmaterial Material {
\t\t\t\t\tdiffuseColor 1 1 1
\t\t\t\t\tspecularColor  0.5 0.5 0.5
\t\t\t\t\tshininess 0.2
\t\t\t\t\temissiveColor 0 0 0
\t\t\t\t\ttransparency 0
\t\t\t\t}
\t\t\t}
\t\t\tgeometry IndexedFaceSet {
\t\t\t\tsolid FALSE
\t\t\t\tcreaseAngle 0.5
\t\t\t\tcoord DEF part_Block_Coordinate Coordinate { 
\t\t\t\t\tpoint [
\t\t\t\t\t\t                  -2                   2                  -2,
\t\t\t\t\t\t                  -2                  -2                  -2,
\t\t\t\t\t\t                  -2                  -2                   2,
\t\t\t\t\t\t                  -2                   2                   2,
\t\t\t\t\t\t                   2                  -2                  -2,
\t\t\t\t\t\t                   2                   2                  -2,
\t\t\t\t\t\t                   2                   2                   2,
\t\t\t\t\t\t                   2                  -2                   2
\t\t\t\t\t]
\t\t\t\t}
\t\t\t\tcoordIndex [
\t\t\t\t\t\t0, 1, 2, 3, -1,
\t\t\t\t\t\t4, 5, 6, 7, -1,
\t\t\t\t\t\t1, 4, 7, 2, -1,
\t\t\t\t\t\t5, 0, 3, 6, -1,
\t\t\t\t\t\t1, 0, 5, 4, -1,
\t\t\t\t\t\t2, 7, 6, 3, -1
\t\t\t\t]
\t\t\t}
\t\t}

\t\tDEF part_Block_Morph CoordinateInterpolator {
\t\t\tkey [0 0.5 1 ]
\t\t\tkeyValue [

\t\t\t\t\t\t                  -2                   2                  -2,
\t\t\t\t\t\t                  -2                  -2                  -2,
\t\t\t\t\t\t                  -2                  -2                   2,
\t\t\t\t\t\t                  -2                   2                   2,
\t\t\t\t\t\t                   2                  -2                  -2,
\t\t\t\t\t\t                   2                   2                  -2,
\t\t\t\t\t\t                   2                   2                   2,
\t\t\t\t\t\t                   2                  -2                   2

\t\t\t\t\t\t                  -2                   2                  -2,
\t\t\t\t\t\t                  -3                  -2                -1.5,
\t\t\t\t\t\t                  -2                  -2                   2,
\t\t\t\t\t\t                  -2                   2                   2,
\t\t\t\t\t\t                   2                  -2                  -2,
\t\t\t\t\t\t                   2                   2                  -2,
\t\t\t\t\t\t                   4                   2                   2,
\t\t\t\t\t\t                   2                  -2                   2

\t\t\t\t\t\t                  -2                   2                  -2,
\t\t\t\t\t\t                  -4                  -2                  -2,
\t\t\t\t\t\t                  -2                  -2                   2,
\t\t\t\t\t\t                  -2                   2                   2,
\t\t\t\t\t\t                   2                  -2                  -2,
\t\t\t\t\t\t                   2                   2                  -2,
\t\t\t\t\t\t                   4                   2                   2,
\t\t\t\t\t\t                   2                  -2                   2
\t\t\t]
\t\t}
\t]
}
# blank for switch
\t]
}



DEF AllTextVisibleScript Group {
  children [

DEF part_Block_TextVisible Script {
\teventIn SFBool isOver
\teventOut SFString partName
\turl "javascript:
\tfunction initialize() {
\t\tpartName = '';
\t}
\tfunction isOver(value, time) {
\t\tif (value == TRUE) partName = 'part_Block';
\t\telse partName = '';
\t}
\t"
}


  ]
}



DEF AllBodyVisibleScript Group {
  children [

DEF part_Block_BodyVisible Script {
\teventIn SFTime touchTime
\tfield SFInt32 number 2
\teventOut SFInt32 output
\turl "javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction touchTime(value, time) {
\t\tif (output == number - 1) output = 0;
\t\telse ++output;
\t}
\t"
}

  ]
}



DEF AllDeleteScript Group {
  children [


  ]
}

ROUTE Clock.fraction_changed TO ClockControl.set_fraction

ROUTE ClockControl.fraction_changed TO part_Block_Morph.set_fraction
ROUTE part_Block_Morph.value_changed TO part_Block_Coordinate.set_point
ROUTE part_Block_BodyTouch.isOver TO part_Block_TextVisible.isOver
ROUTE part_Block_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Block_BodyTouch.set_enabled
ROUTE part_Block_BodyTouch.touchTime TO part_Block_BodyVisible.touchTime
ROUTE part_Block_BodyVisible.output TO part_Block_BodySwitch.whichChoice

)wrl");
  // The byte-for-byte check also covers the two extra routes that feed the clock fraction into the
  // Morph node and its output into the part's Coordinate.
  EXPECT_EQ(ReadFile("crash.wrl"), expected);
  // Here the page takes the address set in options.plugin_page rather than the default one.
  EXPECT_EQ(ReadFile("crash.htm"), Page("crash.wrl", "http://plugins.example.org/vrml"));
  // The log appends the frame count and one time per frame in six-decimal form. Time 0 comes first
  // because the history itself starts at 0.5.
  EXPECT_EQ(ReadFile("imsi.dbg"), kBlockDump +
                                      "in animationTIME:NTIM = 2\n"
                                      "  0.000000  0.500000  1.000000\n");
}

// A history that starts at time 0 fills frames 0 to NTIM from its states;
// holding one state fewer than that, the last frame repeats the last state.
// States at 0 and 0.4 with NTIM 2: times 0, 0.4, 0.4, keys 0, 1, 1, cycle
// 0.4. Scale 1, k = 1: frame 0 already carries state 1's move of node 17.
TEST_F(SingleHexahedron, HistoryFromTimeZeroRepeatsItsLastStateInTheLastFrame) {
  // NTIM is 2 again, so three frames are needed while the history below holds only two states.
  WriteFile("crash.DAT", HexModelFile(2));
  // The first state is at 0.0, so it fills frame 0 itself: no undeformed frame is added, and node
  // 17 already sits at 1 + 0.5 = 1.5 in the first keyValue frame.
  WriteFile("crash.tme", HistoryState("0.0", {" 17 0.5 0 0"}) + HistoryState("0.4", {" 11 0 0 -0.5"}));
  // The result is not checked here; the clock, the interpolator text and the log carry the test.
  ConvertModelToScene("crash.tme", "crash", 2, 1.0, 2.0, 1);

  // The scene is read once and searched several times below.
  const std::string scene = ReadFile("crash.wrl");
  // The literal is an ordinary string, so "\\t" puts the two characters that Tabs turns into a
  // tab. The cycle interval of 0.4 is the last history time, and the keys 0, 0.4 and 0.4 divided
  // by it give 0, 1 and 1.
  EXPECT_NE(scene.find(Tabs("DEF Clock TimeSensor {\n\\tcycleInterval 0.4\n}\n")), std::string::npos);
  // Frames 1 and 2 match: frame 2 repeats the last state. With scale 1 and k = 1, node 11's z
  // reads -1 + (-0.5) = -1.5, and node 17 keeps its earlier move.
  const std::string morph = Lines(R"wrl(
\t\tDEF part_Block_Morph CoordinateInterpolator {
\t\t\tkey [0 1 1 ]
\t\t\tkeyValue [

\t\t\t\t\t\t                  -1                   1                  -1,
\t\t\t\t\t\t                  -1                  -1                  -1,
\t\t\t\t\t\t                  -1                  -1                   1,
\t\t\t\t\t\t                  -1                   1                   1,
\t\t\t\t\t\t                   1                  -1                  -1,
\t\t\t\t\t\t                   1                   1                  -1,
\t\t\t\t\t\t                 1.5                   1                   1,
\t\t\t\t\t\t                   1                  -1                   1

\t\t\t\t\t\t                  -1                   1                  -1,
\t\t\t\t\t\t                  -1                  -1                -1.5,
\t\t\t\t\t\t                  -1                  -1                   1,
\t\t\t\t\t\t                  -1                   1                   1,
\t\t\t\t\t\t                   1                  -1                  -1,
\t\t\t\t\t\t                   1                   1                  -1,
\t\t\t\t\t\t                 1.5                   1                   1,
\t\t\t\t\t\t                   1                  -1                   1

\t\t\t\t\t\t                  -1                   1                  -1,
\t\t\t\t\t\t                  -1                  -1                -1.5,
\t\t\t\t\t\t                  -1                  -1                   1,
\t\t\t\t\t\t                  -1                   1                   1,
\t\t\t\t\t\t                   1                  -1                  -1,
\t\t\t\t\t\t                   1                   1                  -1,
\t\t\t\t\t\t                 1.5                   1                   1,
\t\t\t\t\t\t                   1                  -1                   1
\t\t\t]
\t\t}
)wrl");
  // Between starts at the Morph line and stops before the closing of the Collision children. The
  // expected text therefore ends with the interpolator's own closing "}" line.
  EXPECT_EQ(Between(scene, Tabs("\\t\\tDEF part_Block_Morph"), "\t]\n}\n# blank for switch"), morph);
  // The repeated last frame shows in the log as a second time of 0.400000.
  EXPECT_EQ(ReadFile("imsi.dbg"), kBlockDump +
                                      "in animationTIME:NTIM = 2\n"
                                      "  0.000000  0.400000  0.400000\n");
}

// Frames whose points repeat those of the frame before are copied, not
// written again: only points the same to the bit count as repeated, as -0
// and 0 are written differently. Node 11 starts at x = -0: the first state
// moves it by 0 (x = +0), the second and third by -0 (x = -0), and the last
// frame repeats the third state.
TEST_F(SingleHexahedron, RepeatedFramesAreWrittenAsTheirPointsSay) {
  // HexModelFile(3) asks for four frames (0 to 3) from a history of three states, so the last
  // frame repeats the third.
  std::string model = HexModelFile(3);
  // The corner record's exact spacing must match, or find returns npos and replace throws. The new
  // text keeps the same width.
  const std::string corner = "        11             -1             -1             -1\n";
  // Only node 11's x changes, from -1 to -0. The other corners, and the layout of the line, stay
  // as they were.
  model.replace(model.find(corner), corner.size(), "        11             -0             -1             -1\n");
  // The edited model replaces the fixture text before the run reads crash.DAT.
  WriteFile("crash.DAT", model);
  // In floating point, -0 + 0 gives +0 and -0 + -0 gives -0. Node 11's x is therefore +0 in frame
  // 0 and -0 in frames 1 and 2. Node 17 moves by 0 in the third state, which leaves its row
  // unchanged, and frame 3 repeats that state.
  WriteFile("crash.tme", HistoryState("0.0", {" 11 0 0 0"}) + HistoryState("0.2", {" 11 -0 0 0"}) +
                             HistoryState("0.4", {" 11 -0 0 0", " 17 0 0 0"}));
  // ASSERT stops the test if the run fails, since the parsing below assumes a keyValue block
  // exists.
  ASSERT_TRUE(ConvertModelToScene("crash.tme", "crash", 2, 1.0, 2.0, 1).ok);

  // The opening is cut off after Between, so values starts with the empty line before frame 0.
  const std::string opening = Tabs("\\t\\t\\tkeyValue [\n");
  // The closing pattern is the interpolator's "]" and "}" lines. Those are the first lines
  // indented three and then two tabs after the opening.
  const std::string values =
      Between(ReadFile("crash.wrl"), opening, Tabs("\\t\\t\\t]\n\\t\\t}\n")).substr(opening.size());
  // Each frame: an empty line, then its points.
  std::vector<std::string> frames;
  // At each turn, at points at the line end of an empty line, and the frame is taken from the next
  // character on.
  for (std::size_t at = 0; at < values.size();) {
    // Searching from at + 1 skips the empty line itself. When no later blank line is found, the
    // end of values is used, so the last frame is taken to the end.
    const std::size_t end = std::min(values.find("\n\n", at + 1), values.size());
    // Each piece runs from the frame's first row through the line end of its last row, so every
    // frame has the same shape, the last one included.
    frames.push_back(values.substr(at + 1, end - at));
    // The next turn starts on the second line end of the pair, the empty line before the next
    // frame.
    at = end + 1;
  }
  // Four frames are expected for NTIM 3. Printing values on failure shows how the blank lines
  // split.
  ASSERT_EQ(frames.size(), 4u) << values;
  // The x column is right-aligned to 20 characters: 18 blanks and a %s that with_x fills to two
  // characters.
  const std::string line_of_11 = Tabs("\\t\\t\\t\\t\\t\\t                  %s                  -1                  -1,\n");
  // The lambda builds node 11's expected row for a given x text.
  auto with_x = [&](const char* x) {
    std::string line = line_of_11;
    // A one-character x such as "0" gets a leading blank, so "0" and "-0" both fill the
    // 20-character column exactly.
    line.replace(line.find("%s"), 2, std::string(std::strlen(x) == 1 ? " " : "") + x);
    return line;
  };
  // Frame 0 must show +0, written without a sign, because the first state's move of 0 turned -0
  // into +0.
  EXPECT_NE(frames[0].find(with_x("0")), std::string::npos) << frames[0];
  // Frames 1 to 3 all follow states whose move keeps the sign: -0 + -0 stays -0.
  for (int f = 1; f < 4; ++f) {
    // A "-0" in these frames shows that the sign survives scaling and writing, and is not folded
    // into 0.
    EXPECT_NE(frames[f].find(with_x("-0")), std::string::npos) << "frame " << f << ":\n" << frames[f];
    // Frames 2 and 3 must be byte-identical to frame 1. The repeated frame is expected to carry
    // exactly the text of frame 1, -0 and all.
    EXPECT_EQ(frames[f], frames[1]) << "frame " << f;
  }
}

}  // namespace
}  // namespace quarvis
