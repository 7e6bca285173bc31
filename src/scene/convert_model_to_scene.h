#pragma once
// Step 1: model file (and, for an animated scene, the displacement history)
// to a scene, VRML (BASE.wrl), X3D (BASE.x3d) or binary glTF (BASE.glb), and
// the HTML page BASE.htm (which names BASE.wrl in every case).
//
// Names are resolved against the current working directory, where the scene,
// the page and the step log "imsi.dbg" are written. An input that cannot be
// read or breaks its layout stops the step with one message in the step log;
// no scene and no page are written then, and earlier ones stay as they were.

#include <cstdint>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/step_failure.h"
#include "common/step_log.h"
#include "d3plot/d3plot_results.h"
#include "model/html_page.h"
#include "model/model_tables.h"
#include "model/part_geometry.h"

namespace quarvis {

struct Step1Options {
  std::string plugin_page = kDefaultPluginPage;  // the page's plug-in download address
  bool compact = false;  // glTF only: quantized, meshopt-compressed buffers
  // A d3plot history whose last member is cut short is refused, rather than
  // read up to its last complete state.
  bool strict = false;
  double gltf_duration = 5.0;  // glTF only: seconds one pass of the animation lasts
  // glTF only, dynamic scenes only: the results whose values the scene
  // carries (the first colours the parts); see docs/gltf-results.md.
  std::vector<ResultRequest> results;
  // A dynamic scene's frames stay in memory up to this many
  // bytes, beyond it in a temporary file beside the scene (removed at once).
  std::uint64_t frame_memory = std::uint64_t{1} << 30;
  ProgressFn progress;
  // Add to the step log rather than recreate it: Step 1 run right after
  // Step 0 (convert) keeps Step 0's lines.
  bool append_step_log = false;
};

struct Step1Result {
  bool ok = false;  // the scene and the page were written
  std::int64_t parts = 0;
  std::int64_t empty_parts = 0;  // parts with nothing to draw (listed in the scene all the same)
  std::int64_t faces = 0;
  std::int64_t points = 0;
  std::int64_t frames = 0;  // 0 for a static scene
  std::string scene_file;   // empty when no scene was written
  std::string page_file;
  std::vector<std::string> messages;  // the step log's messages (not the dumps)
  std::vector<std::string> notices;   // also in the step log: a d3plot history cut short
  StepFailure failure;                // when not ok: the file it concerns
};

// One PartGeometry per named part slot, in slot order, each dumped into the
// step log (DebugOUT).
std::vector<PartGeometry> BuildPartGeometry(const ModelTables& model, StepLog& log);

// conversion_option: 1 static, 2 dynamic; browser_option: 1 VRML, 2 X3D, 3 glTF.
Step1Result ConvertModelToScene(const std::string& history_file, const std::string& output_base,
                                int conversion_option, double scale_factor, double object_size, int browser_option,
                                const Step1Options& options = {});

}  // namespace quarvis
