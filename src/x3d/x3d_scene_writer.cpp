// Document frame: prolog, document type, head, the Scene element and the
// viewpoint group here; the scripts and routes in their own files.

#include <string_view>

#include "model/framing.h"
#include "x3d/x3d_sections.h"
#include "x3d/x3d_writer.h"

namespace quarvis {

namespace {

// The fixed text around one Viewpoint element; the computed position is written between opening
// and orientation, so each element reads opening, position, orientation, description.
struct ViewpointText {
  std::string_view opening, orientation, description;
};

// Same order as Viewpoints(): Normal, Front, Rear, Top, Bottom, Right_Side,
// Left_Side. Normal comes first, so a browser binds it at load.
constexpr ViewpointText kViewpointText[7] = {
    {"      <Viewpoint  DEF=\"Normal\" ", "orientation=\"0.99999999 0 0 1.55079899\" ",
     "description=\"Normal View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Front\" ", "orientation=\"0.57735026 0.57735026 0.57735026  2.0943952\" ",
     "description=\"Front View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Rear\" ", "orientation=\"0.57735026 -0.57735026 -0.57735026 2.09439510\" ",
     "description=\"Rear View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Top\" ", "orientation=\"1.0 0.0 0.0  0.0\" ",
     "description=\"Top View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Bottom\" ", "orientation=\"1.0 0.0 0.0  3.1415927\" ",
     "description=\"Bottom View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Right_Side\" ", "orientation=\"-4.286131E-17 -0.7000014 -0.7141414  3.1415927\" ",
     "description=\"Right View\" fieldOfView=\"0.78\"/>\n"},
    {"      <Viewpoint  DEF=\"Left_Side\" ", "orientation=\"1.0 0.0 0.0  1.550799\" ",
     "description=\"Left View\" fieldOfView=\"0.78\"/>\n"},
};

// Writes everything up to and including the closed viewpoint Group; the Group must be closed here
// because WriteX3dScene puts the clock and global scripts straight after it, outside the Group.
void WriteHeadAndViewpoints(TextOutput& out, const SceneArguments& scene, const std::string& scene_file_name) {
  out.Put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.0//EN\" "
      "\"http://www.web3d.org/specifications/x3d-3.0.dtd\">\n"
      "<X3D profile=\"Full\">\n"
      "  <head>\n"
      "    <meta name=\"filename\" content=\"");
  // The file name stands in an attribute value, so quotes, angle brackets and ampersands in it
  // become entities.
  PutXmlEscaped(out, scene_file_name);
  out.Put(
      "\"/>\n"
      "  </head>\n"
      "  <Scene>\n"
      "  <Group >\n");

  // Positions come from Viewpoints(scene.dimension, scene.k) and pair with the table by index; at
  // most seven are written, since the text table has seven rows, and fewer if Viewpoints returns
  // fewer.
  const std::vector<Viewpoint> viewpoints = Viewpoints(scene.dimension, scene.k);
  for (std::size_t v = 0; v < viewpoints.size() && v < 7; ++v) {
    const ViewpointText& text = kViewpointText[v];
    const Vec3& p = viewpoints[v].position;
    out.Put(text.opening);
    out.Put("position=\"");
    out.PutReal(p[0]);
    out.Put(' ');
    out.PutReal(p[1]);
    out.Put(' ');
    out.PutReal(p[2]);
    out.Put("\" ");
    out.Put(text.orientation);
    out.Put(text.description);
  }
  out.Put("  </Group>\n\n");
}

}  // namespace

// Runs of ordinary characters go out whole; names and addresses are short
// and seldom hold a special character.
void PutXmlEscaped(TextOutput& out, std::string_view text) {
  // from marks the start of the run not yet written; each special character flushes that run,
  // writes its entity and moves from one past itself. For "a<b" this puts "a", "&lt;", then "b".
  // Empty text puts one empty run.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&apos;"; break;
      default: continue;
    }
    out.Put(text.substr(from, i - from));
    out.Put(entity);
    from = i + 1;
  }
  // The tail after the last special character, or the whole text when there is none.
  out.Put(text.substr(from));
}

// Section 1 opens the document and section 2 closes it, so the caller must write 1 before any part
// and 2 after the last part; the routes in section 2 name nodes that the parts and script groups
// define, so they are written after both.
void WriteX3dScene(TextOutput& out, const SceneArguments& scene, int section, const std::string& scene_file_name) {
  switch (section) {
    case 1:
      WriteHeadAndViewpoints(out, scene, scene_file_name);
      WriteX3dGlobalScripts(out, scene);
      break;
    case 2:
      WriteX3dScriptGroups(out, scene);
      WriteX3dRoutes(out, scene);
      out.Put("  </Scene>\n</X3D>\n");
      break;
    default:
      break;
  }
}

}  // namespace quarvis
