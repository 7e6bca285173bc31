// The scene's control layer: the clock, the four global scripts the HTML
// page's applet talks to, and the per-part script groups.

#include <string_view>

#include "vrml/vrml_sections.h"

namespace quarvis {

namespace {

// The applet drives IsReverse; an eventIn cannot be read as a variable, so
// the handler keeps the direction in a field of its own.
constexpr std::string_view kClockControl =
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
    "}\n\n";

// Receives a hovered part's name from the routes of each _TextVisible script and passes it on as
// PartNameText; init starts it as the empty string, so no name shows before the first hover.
constexpr std::string_view kViewPartName =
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
    "}\n\n";

// enabled starts TRUE, so touch sensors work until the applet sends FALSE; the routes forward each
// change to every part's _BodyTouch.set_enabled.
constexpr std::string_view kTouchControl =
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
    "}\n\n";

// Closes the last open function and the url string: each per-part writer leaves its final function
// open and ends with this text, then adds the node's closing brace itself.
constexpr std::string_view kScriptEnd =
    "\t}\n"
    "\t\"\n";

void WriteInputData(TextOutput& out, const SceneArguments& scene) {
  out.Put(
      "DEF InputData Script {\n"
      "\tfield SFInt32 numberOfParts 0\n"
      "\tfield MFString partName []\n"
      "\turl \"javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tnumberOfParts = ");
  // The count comes from NPAT_temp, not from the number of named slots whose names follow.
  out.PutInt(scene.NPAT_temp);
  out.Put(";\n");
  // Names are numbered from 0 in the order of the slot table, the same order the groups and routes
  // use.
  long long j = 0;
  for (const PartSlot& part : NamedParts(scene)) {
    out.Put("\t\tpartName[");
    out.PutInt(j++);
    out.Put("] = '");
    out.Put(part.name);
    out.Put("';\n");
  }
  out.Put(kScriptEnd);
  out.Put("}\n\n");
}

// Sends the part's own name while the pointer is over the part, and the empty string when it
// leaves; ViewPartName receives it through a route.
void WriteTextVisible(TextOutput& out, const std::string& name) {
  out.Put("DEF ");
  out.Put(name);
  out.Put(
      "_TextVisible Script {\n"
      "\teventIn SFBool isOver\n"
      "\teventOut SFString partName\n"
      "\turl \"javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tpartName = '';\n"
      "\t}\n"
      "\tfunction isOver(value, time) {\n"
      "\t\tif (value == TRUE) partName = '");
  out.Put(name);
  out.Put(
      "';\n"
      "\t\telse partName = '';\n");
  out.Put(kScriptEnd);
  out.Put("}\n\n");
}

// Each touch advances output through 0 and 1 (number is 2): 0, 1, 0 and so on. The routes feed
// output to the part's Switch, where 0 shows the body and 1 selects the empty second choice.
void WriteBodyVisible(TextOutput& out, const std::string& name) {
  out.Put("DEF ");
  out.Put(name);
  out.Put(
      "_BodyVisible Script {\n"
      "\teventIn SFTime touchTime\n"
      "\tfield SFInt32 number 2\n"
      "\teventOut SFInt32 output\n"
      "\turl \"javascript:\n"
      "\tfunction initialize() {\n"
      "\t\toutput = 0;\n"
      "\t}\n"
      "\tfunction touchTime(value, time) {\n"
      "\t\tif (output == number - 1) output = 0;\n"
      "\t\telse ++output;\n");
  out.Put(kScriptEnd);
  out.Put("}\n");
}

// Hides the part once the clock passes deleteFraction. Example: delete_time 3 and end_time 10 give
// 0.3, so fractions up to 0.3 show the part and 0.31 hides it. The fraction comes from
// ClockControl, so running in reverse shows the part again.
void WriteDelete(TextOutput& out, const std::string& name, double deleteFraction) {
  out.Put("DEF ");
  out.Put(name);
  out.Put(
      "_DELETE Script {\n"
      "\teventIn SFFloat set_fraction\n"
      "\teventOut SFInt32 output\n"
      "\tfield SFFloat deleteFraction ");
  out.PutReal(deleteFraction);
  out.Put(
      "\n"
      "\turl \"javascript:\n"
      "\tfunction initialize() {\n"
      "\t\toutput = 0;\n"
      "\t}\n"
      "\tfunction set_fraction(value, time) {\n"
      "\t\tif (value <= deleteFraction) output = 0;\n"
      "\t\tif (value > deleteFraction) output = 1;\n");
  out.Put(kScriptEnd);
  out.Put("}\n");
}

// Opens a named Group; CloseGroup ends its children list and the Group, so every OpenGroup needs a
// matching CloseGroup.
void OpenGroup(TextOutput& out, std::string_view name) {
  out.Put("DEF ");
  out.Put(name);
  out.Put(" Group {\n  children [\n\n");
}

void CloseGroup(TextOutput& out) { out.Put("\n  ]\n}\n\n"); }

}  // namespace

// The TimeSensor's cycleInterval is cycle_time; its fraction reaches the interpolators and delete
// scripts only through ClockControl.
void WriteVrmlGlobalScripts(TextOutput& out, const SceneArguments& scene) {
  out.Put("DEF Clock TimeSensor {\n\tcycleInterval ");
  out.PutReal(scene.cycle_time);
  out.Put("\n}\n\n");
  out.Put(kClockControl);
  out.Put(kViewPartName);
  out.Put(kTouchControl);
  WriteInputData(out, scene);
}

// Writes the three groups in a fixed order (text, body, delete), each with one script per named
// slot; the delete group holds only slots whose delete_flag is 1 and may be empty.
void WriteVrmlScriptGroups(TextOutput& out, const SceneArguments& scene) {
  const std::vector<PartSlot>& parts = NamedParts(scene);

  out.Put("\n\n");
  OpenGroup(out, "AllTextVisibleScript");
  for (const PartSlot& part : parts) WriteTextVisible(out, part.name);
  CloseGroup(out);

  out.Put("\n\n");
  OpenGroup(out, "AllBodyVisibleScript");
  for (const PartSlot& part : parts) WriteBodyVisible(out, part.name);
  CloseGroup(out);

  // Written in static scenes too; only the dynamic routes drive them.
  out.Put("\n\n");
  OpenGroup(out, "AllDeleteScript");
  for (const PartSlot& part : parts)
    if (part.delete_flag == 1) WriteDelete(out, part.name, part.delete_time / scene.end_time);
  CloseGroup(out);
}

}  // namespace quarvis
