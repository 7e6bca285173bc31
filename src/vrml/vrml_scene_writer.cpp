// Scene head and tail: header, navigation info and the viewpoint group here;
// the scripts and routes in their own files.

#include <string_view>

#include "model/framing.h"
#include "vrml/vrml_sections.h"
#include "vrml/vrml_writer.h"

namespace quarvis {

namespace {

// The fixed text of one Viewpoint node; the position line between opening and orientation is
// computed from the model.
struct ViewpointText {
  std::string_view opening, orientation, description;
};

// Same order as Viewpoints(): Normal, Front, Rear, Top, Bottom, Right_Side,
// Left_Side. The orientations turn the default view (along -z, up +y) to
// look at the model's centre.
constexpr ViewpointText kViewpointText[7] = {
    {"   DEF Normal Viewpoint {\n", "    orientation 0.99999999 0 0 1.55079899\n",
     "    description \"Normal View\"\n"},
    {"   DEF Front Viewpoint {\n", "    orientation 0.57735026 0.57735026 0.57735026 2.09439510\n",
     "    description \"Front View\"\n"},
    {"   DEF Rear Viewpoint {\n", "    orientation 0.57735026 -0.57735026 -0.57735026 2.09439510\n",
     "    description \"Rear View\"\n"},
    {"   DEF Top Viewpoint {\n", "    orientation 1 0 0 0 \n", "    description \"Top View\"\n"},
    {"   DEF Bottom Viewpoint {\n", "    orientation 1 0 0 3.14159265\n", "    description \"Bottom View\"\n"},
    {"   DEF Right_Side Viewpoint {\n", "    orientation -4.28613098e-17 -0.70000142 -0.714141442 3.14159265\n",
     "    description \"Right View\"\n"},
    {"   DEF Left_Side Viewpoint {\n", "    orientation 0.99999999 0 0 1.55079899\n",
     "    description \"Left View\"\n"},
};

// Writes the file header, a NavigationInfo, and a Group holding one Viewpoint per entry, each with
// position, orientation, fieldOfView and description in that order.
void WriteHeadAndViewpoints(TextOutput& out, const SceneArguments& scene) {
  out.Put("#VRML V2.0 utf8\n\n");
  out.Put("DEF AVATAR NavigationInfo {\n");
  // The same avatar size is used for all three avatarSize values, so it scales with the model's
  // dimension and k.
  const double avatar = AvatarSize(scene.dimension, scene.k);
  out.Put("   avatarSize [ ");
  out.PutReal(avatar);
  out.Put(" , ");
  out.PutReal(avatar);
  out.Put(" , ");
  out.PutReal(avatar);
  out.Put(" ]\n");
  out.Put("}\n");

  out.Put("Group {\n");
  out.Put(" children [\n");
  const std::vector<Viewpoint> viewpoints = Viewpoints(scene.dimension, scene.k);
  // Stops at the shorter of the computed list and the seven texts: fewer positions write fewer
  // viewpoints, and extra positions are never written.
  for (std::size_t v = 0; v < viewpoints.size() && v < 7; ++v) {
    const ViewpointText& text = kViewpointText[v];
    const Vec3& p = viewpoints[v].position;
    out.Put(text.opening);
    out.Put("    position ");
    out.PutReal(p[0]);
    out.Put(' ');
    out.PutReal(p[1]);
    out.Put(' ');
    out.PutReal(p[2]);
    out.Put('\n');
    out.Put(text.orientation);
    out.Put("    fieldOfView 0.78\n");
    out.Put(text.description);
    out.Put("   }\n");
  }
  out.Put("  ]\n");
  out.Put("}\n\n");
}

}  // namespace

// Sections 1 and 2 bracket the parts: the caller writes every part's node group after section 1
// and before section 2, since the routes in section 2 name nodes the parts define.
void WriteVrmlScene(TextOutput& out, const SceneArguments& scene, int section) {
  switch (section) {
    case 1:
      WriteHeadAndViewpoints(out, scene);
      WriteVrmlGlobalScripts(out, scene);
      break;
    case 2:
      WriteVrmlScriptGroups(out, scene);
      WriteVrmlRoutes(out, scene);
      break;
    default:
      break;
  }
}

}  // namespace quarvis
