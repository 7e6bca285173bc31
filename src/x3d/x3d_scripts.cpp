// The scene's control layer: the clock, the four global scripts the HTML
// page's applet talks to, and the per-part script groups. Script programs
// stand in CDATA sections, so their text needs no XML escaping; part names
// that go into DEF attributes do.

#include <string_view>

#include "x3d/x3d_sections.h"

namespace quarvis {

namespace {

// The applet drives IsReverse; an inputOnly field cannot be read as a
// variable, so the handler keeps the direction in a field of its own.
constexpr std::string_view kClockControl =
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
    "  </Script>\n\n";

// Holds the name shown for the part under the pointer: init clears it and each partName event,
// routed from a part's _TextVisible script, copies the string to PartNameText.
constexpr std::string_view kViewPartName =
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
    "  </Script>\n\n";

// Starts enabled; its enabled output is routed to every part's _BodyTouch set_enabled, so one
// TouchEnabled event turns all touch sensors on or off together.
constexpr std::string_view kTouchControl =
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
    "  </Script>\n\n";

// numberOfParts is taken from scene.NPAT_temp, while the partName entries come one per slot of
// X3dNamedParts; with no slot table the script sets the count and no names.
void WriteInputData(TextOutput& out, const SceneArguments& scene) {
  out.Put(
      "  <Script DEF=\"InputData\">\n"
      "    <field name=\"partName\" type=\"MFString\" value='' accessType=\"initializeOnly\"/>\n"
      "    <field name=\"numberOfParts\" type=\"SFInt32\" value=\"0\" accessType=\"initializeOnly\"/>\n"
      "    <![CDATA[javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tnumberOfParts = ");
  out.PutInt(scene.NPAT_temp);
  out.Put(";\n");
  // Indices start at 0 and follow the slot order, the same order the script groups and routes use.
  long long j = 0;
  for (const PartSlot& part : X3dNamedParts(scene)) {
    out.Put("\t\tpartName[");
    out.PutInt(j++);
    out.Put("] = '");
    out.Put(part.name);
    out.Put("';\n");
  }
  out.Put(
      "\t}\n"
      "    ]]>\n"
      "  </Script>\n\n");
}

// The name is escaped where it forms the DEF attribute but written as it is inside the script's
// CDATA text; isOver true sets partName to the name, false clears it, and a route carries it on to
// ViewPartName.
void WriteTextVisible(TextOutput& out, std::string_view name) {
  out.Put("      <Script DEF=\"");
  PutXmlEscaped(out, name);
  out.Put(
      "_TextVisible\">\n"
      "        <field name=\"partName\" type=\"SFString\" accessType=\"outputOnly\"/>\n"
      "        <field name=\"isOver\" type=\"SFBool\" accessType=\"inputOnly\"/>\n"
      "        <![CDATA[javascript:\n"
      "\tfunction initialize() {\n"
      "\t\tpartName = '';\n"
      "\t}\n"
      "\tfunction isOver(value, time) {\n"
      "\t\tif (value == TRUE) partName = '");
  out.Put(name);
  out.Put(
      "';\n"
      "\t\telse partName = '';\n"
      "\t}\n"
      "        ]]>\n"
      "      </Script>\n\n");
}

// Each touchTime event steps output through 0 to number - 1 and back: with number 2 it goes 0, 1,
// 0, 1. The output feeds the part's Switch whichChoice, whose only child is the Transform, so 1
// selects no child and a touch hides the part, the next shows it again.
void WriteBodyVisible(TextOutput& out, std::string_view name) {
  out.Put("      <Script DEF=\"");
  PutXmlEscaped(out, name);
  out.Put(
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
      "      </Script>\n");
}

}  // namespace

// The TimeSensor's cycleInterval is scene.cycle_time; the Clock and these four scripts must
// precede the routes that name them, which section 2 writes at the end.
void WriteX3dGlobalScripts(TextOutput& out, const SceneArguments& scene) {
  out.Put("  <TimeSensor  DEF=\"Clock\"  cycleInterval=\"");
  out.PutReal(scene.cycle_time);
  out.Put("\"/>\n\n");
  out.Put(kClockControl);
  out.Put(kViewPartName);
  out.Put(kTouchControl);
  WriteInputData(out, scene);
}

// Both groups walk the same slot list, so every named part gets exactly one _TextVisible and one
// _BodyVisible script, matching the names the routes use. With no slots both Groups are written
// empty.
void WriteX3dScriptGroups(TextOutput& out, const SceneArguments& scene) {
  // A reference to the scene's own table or to the static empty list, so it stays valid through
  // both loops.
  const std::vector<PartSlot>& parts = X3dNamedParts(scene);
  out.Put("\n\n  <Group  DEF=\"AllTextVisibleScript\" >\n");
  for (const PartSlot& part : parts) WriteTextVisible(out, part.name);
  out.Put("  </Group>\n\n\n");

  out.Put("  <Group  DEF=\"AllBodyVisibleScript\" >\n");
  for (const PartSlot& part : parts) WriteBodyVisible(out, part.name);
  out.Put("  </Group>\n\n\n");
}

}  // namespace quarvis
