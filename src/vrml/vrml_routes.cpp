// The scene's routes: clock to the interpolators and deletion scripts,
// touch sensors to the visibility scripts and on to the switches.

#include <string_view>

#include "vrml/vrml_sections.h"

namespace quarvis {

namespace {

// "ROUTE " from_node from_event " TO " to_node to_event: the node parts are
// a part name or empty, the event parts carry the rest of the DEF name.
void Route(TextOutput& out, std::string_view from_node, std::string_view from_event, std::string_view to_node,
           std::string_view to_event) {
  out.Put("ROUTE ");
  out.Put(from_node);
  out.Put(from_event);
  out.Put(" TO ");
  out.Put(to_node);
  out.Put(to_event);
  out.Put('\n');
}

}  // namespace

void WriteVrmlRoutes(TextOutput& out, const SceneArguments& scene) {
  out.Put("ROUTE Clock.fraction_changed TO ClockControl.set_fraction\n\n");
  const bool dynamic = scene.conversion_option == 2;
  for (const PartSlot& part : NamedParts(scene)) {
    const std::string_view n = part.name;
    if (dynamic) {
      Route(out, "", "ClockControl.fraction_changed", n, "_Morph.set_fraction");
      Route(out, n, "_Morph.value_changed", n, "_Coordinate.set_point");
      if (part.delete_flag == 1) {
        Route(out, "", "ClockControl.fraction_changed", n, "_DELETE.set_fraction");
        Route(out, n, "_DELETE.output", n, "_BodySwitch.whichChoice");
      }
    }
    Route(out, n, "_BodyTouch.isOver", n, "_TextVisible.isOver");
    Route(out, n, "_TextVisible.partName", "", "ViewPartName.partName");
    Route(out, "", "TouchControl.enabled", n, "_BodyTouch.set_enabled");
    Route(out, n, "_BodyTouch.touchTime", n, "_BodyVisible.touchTime");
    Route(out, n, "_BodyVisible.output", n, "_BodySwitch.whichChoice");
    out.Put('\n');  // an empty line between the parts' route blocks
  }
}

}  // namespace quarvis
