// A part with a deletion time: its DELETE script and the routes that drive
// it, in an animated and in a static scene.

#include <gtest/gtest.h>

#include <string>

#include "scene/convert_model_to_scene.h"
#include "support/deck_text.h"
#include "support/temp_folder.h"
#include "scene/scene_text.h"

namespace quarvis {
namespace {

using namespace test;

// Door with the piece Door_ts1 split off at time 0.5, as Step 0 writes it:
// a deletion group part with flag 1 and a set of both.
const char* const kModel =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 6 6 2 2 2 2 1\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n"
    " 2 1 0 0\n"
    " 3 1 1 0\n"
    " 4 0 1 0\n"
    " 5 2 0 0\n"
    " 6 2 1 1\n"
    "** ELEMENT INFORMATION\n"
    " 4 1 1 2 3 4\n"
    " 4 2 2 5 6 3\n"
    "** PART INFORMATION\n"
    " Door         1   0  \n"
    " Door_ts1         2    1  0.5\n"
    "** TIME SPACING INFORMATION\n"
    " 1   1\n"
    " 2   1\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
    "2    Door_original   defaultSameColor\n"
    "1 2\n";

struct DeletionCase {
  const char* label;
  int conversion_option;
  const char* tail;  // the scene from the deletion group to its end
};

class DeletionScript : public InTempFolder, public ::testing::WithParamInterface<DeletionCase> {};

// Animated: states at 1 and 2 give the end time 2, deleteFraction 0.5 / 2,
// and nine routes for the piece. Static: the end time is 10, so 0.05, and
// no route reaches a morph or a DELETE script.
const DeletionCase kCases[] = {
    {"animated", 2, R"wrl(
DEF AllDeleteScript Group {
  children [

DEF part_Door_ts1_DELETE Script {
\teventIn SFFloat set_fraction
\teventOut SFInt32 output
\tfield SFFloat deleteFraction 0.25
\turl "javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction set_fraction(value, time) {
\t\tif (value <= deleteFraction) output = 0;
\t\tif (value > deleteFraction) output = 1;
\t}
\t"
}

  ]
}

ROUTE Clock.fraction_changed TO ClockControl.set_fraction

ROUTE ClockControl.fraction_changed TO part_Door_Morph.set_fraction
ROUTE part_Door_Morph.value_changed TO part_Door_Coordinate.set_point
ROUTE part_Door_BodyTouch.isOver TO part_Door_TextVisible.isOver
ROUTE part_Door_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Door_BodyTouch.set_enabled
ROUTE part_Door_BodyTouch.touchTime TO part_Door_BodyVisible.touchTime
ROUTE part_Door_BodyVisible.output TO part_Door_BodySwitch.whichChoice

ROUTE ClockControl.fraction_changed TO part_Door_ts1_Morph.set_fraction
ROUTE part_Door_ts1_Morph.value_changed TO part_Door_ts1_Coordinate.set_point
ROUTE ClockControl.fraction_changed TO part_Door_ts1_DELETE.set_fraction
ROUTE part_Door_ts1_DELETE.output TO part_Door_ts1_BodySwitch.whichChoice
ROUTE part_Door_ts1_BodyTouch.isOver TO part_Door_ts1_TextVisible.isOver
ROUTE part_Door_ts1_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Door_ts1_BodyTouch.set_enabled
ROUTE part_Door_ts1_BodyTouch.touchTime TO part_Door_ts1_BodyVisible.touchTime
ROUTE part_Door_ts1_BodyVisible.output TO part_Door_ts1_BodySwitch.whichChoice

)wrl"},
    {"static", 1, R"wrl(
DEF AllDeleteScript Group {
  children [

DEF part_Door_ts1_DELETE Script {
\teventIn SFFloat set_fraction
\teventOut SFInt32 output
\tfield SFFloat deleteFraction 0.05
\turl "javascript:
\tfunction initialize() {
\t\toutput = 0;
\t}
\tfunction set_fraction(value, time) {
\t\tif (value <= deleteFraction) output = 0;
\t\tif (value > deleteFraction) output = 1;
\t}
\t"
}

  ]
}

ROUTE Clock.fraction_changed TO ClockControl.set_fraction

ROUTE part_Door_BodyTouch.isOver TO part_Door_TextVisible.isOver
ROUTE part_Door_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Door_BodyTouch.set_enabled
ROUTE part_Door_BodyTouch.touchTime TO part_Door_BodyVisible.touchTime
ROUTE part_Door_BodyVisible.output TO part_Door_BodySwitch.whichChoice

ROUTE part_Door_ts1_BodyTouch.isOver TO part_Door_ts1_TextVisible.isOver
ROUTE part_Door_ts1_TextVisible.partName TO ViewPartName.partName
ROUTE TouchControl.enabled TO part_Door_ts1_BodyTouch.set_enabled
ROUTE part_Door_ts1_BodyTouch.touchTime TO part_Door_ts1_BodyVisible.touchTime
ROUTE part_Door_ts1_BodyVisible.output TO part_Door_ts1_BodySwitch.whichChoice

)wrl"},
};

TEST_P(DeletionScript, ScriptAndRoutes) {
  const DeletionCase& c = GetParam();
  WriteFile("door.DAT", kModel);
  WriteFile("door.tme", HistoryState("1.0", {" 5 0.1 0 0"}) + HistoryState("2.0", {" 5 0.2 0 0"}));
  ConvertModelToScene("door.tme", "door", c.conversion_option, 1.0, 1.0, 1);
  const std::string scene = ReadFile("door.wrl");
  const std::size_t at = scene.find("DEF AllDeleteScript Group {");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(scene.substr(at), Lines(c.tail));
}

INSTANTIATE_TEST_SUITE_P(Conversions, DeletionScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The group's time 1.23456 is the state at 1.2345649 to the model file's six
// digits, rounded down: the group must still show at that state's key
// (0.617282), so its fraction is the state's own.
class RoundedDeletionTime : public InTempFolder {};

TEST_F(RoundedDeletionTime, TheGroupShowsAtTheKeyOfItsLastState) {
  std::string model = kModel;
  model.replace(model.find(" 6 6 2 2 2 2 1"), 14, " 6 6 2 2 2 3 1");
  model.replace(model.find("  0.5\n"), 6, "  1.23456\n");
  model.replace(model.find(" 2   1\n"), 7, " 2   1\n 3   1\n");
  WriteFile("door.DAT", model);
  WriteFile("door.tme", HistoryState("0.0", {" 5 0 0 0"}) + HistoryState("1.2345649", {" 5 0.1 0 0"}) +
                            HistoryState("2.0", {" 5 0.2 0 0"}));
  ASSERT_TRUE(ConvertModelToScene("door.tme", "door", 2, 1.0, 1.0, 1).ok);
  const std::string scene = ReadFile("door.wrl");
  EXPECT_NE(scene.find("key [0 0.617282 1 1 ]"), std::string::npos);
  EXPECT_NE(scene.find("\tfield SFFloat deleteFraction 0.617282\n"), std::string::npos);
}

}  // namespace
}  // namespace quarvis
