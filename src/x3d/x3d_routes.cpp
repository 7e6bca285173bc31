// The scene's routes: clock to the interpolators, touch sensors to the
// visibility scripts and on to the switches.

#include <string_view>

#include "x3d/x3d_sections.h"

namespace quarvis {

namespace {

// One ROUTE element. Each node is a part name (escaped, since it stands in an
// attribute) followed by a fixed suffix, or a fixed name alone with an empty
// part name.
void Route(TextOutput& out, std::string_view from_part, std::string_view from_suffix, std::string_view from_field,
           std::string_view to_part, std::string_view to_suffix, std::string_view to_field) {
  out.Put("<ROUTE fromNode=\"");
  PutXmlEscaped(out, from_part);
  out.Put(from_suffix);
  out.Put("\" fromField=\"");
  out.Put(from_field);
  out.Put("\" toNode=\"");
  PutXmlEscaped(out, to_part);
  out.Put(to_suffix);
  out.Put("\" toField=\"");
  out.Put(to_field);
  out.Put("\"/>\n");
}

}  // namespace

void WriteX3dRoutes(TextOutput& out, const SceneArguments& scene) {
  out.Put("<ROUTE fromNode=\"Clock\" fromField=\"fraction_changed\" toNode=\"ClockControl\" toField=\"set_fraction\"/>\n\n");
  const bool dynamic = scene.conversion_option == 2;
  for (const PartSlot& part : X3dNamedParts(scene)) {
    const std::string_view n = part.name;
    if (dynamic) {
      Route(out, "", "ClockControl", "fraction_changed", n, "_Morph", "set_fraction");
      Route(out, n, "_Morph", "value_changed", n, "_Coordinate", "set_point");
    }
    Route(out, n, "_BodyTouch", "isOver", n, "_TextVisible", "isOver");
    Route(out, n, "_TextVisible", "partName", "", "ViewPartName", "partName");
    Route(out, "", "TouchControl", "enabled", n, "_BodyTouch", "set_enabled");
    Route(out, n, "_BodyTouch", "touchTime", n, "_BodyVisible", "touchTime");
    Route(out, n, "_BodyVisible", "output", n, "_BodySwitch", "whichChoice");
  }
}

}  // namespace quarvis
