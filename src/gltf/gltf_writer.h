#pragma once
// The glTF 2.0 scene writer: one binary file (BASE.glb) holding the parts of
// the model as meshes under one root node, their materials, the seven
// viewpoints as cameras and, for a dynamic scene, one morph target per frame
// with an animation of the weights and of the deleted parts' scale.
//
// The file goes through TextFileWriter: it replaces an earlier file only when
// complete. The binary chunk and the text of the views and accessors go to
// temporary files beside it while the scene is built (one part's buffers
// are held at a time) and are copied into it at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "gltf/gltf_ids.h"
#include "common/vec3.h"
#include "model/frame_results.h"
#include "model/model_tables.h"
#include "model/part_frames.h"
#include "model/part_geometry.h"
#include "model/scene_arguments.h"

namespace quarvis {

// A dynamic scene's frames: each part's points frame after frame (read one
// part at a time, from memory or from the store's file), the frame times,
// and the box of every point in every frame in the scene's framing (k times
// the model's), taken as the frames were stored: the compact scene's grid
// covers it and must be known before the first part is written.
struct GltfFrames {
  const PartFrames* points = nullptr;
  std::vector<double> time;  // one per frame
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};
};

struct GltfScene {
  const ModelTables* model = nullptr;
  const std::vector<PartGeometry>* parts = nullptr;  // one per named part slot, slot order
  // The part set that gives each part its appearance (index into
  // model->part_sets), -1 for the part's palette colour.
  std::vector<std::int32_t> set_of_part;
  const GltfFrames* frames = nullptr;  // null for a static scene
  // The results' values at every frame (docs/gltf-results.md); null for none.
  const FrameResults* results = nullptr;
  // The elements' ids for picking (gltf_ids.h); null: their numbers in the
  // model file.
  const GltfElementIds* element_ids = nullptr;
  SceneArguments scene;
  bool compact = false;  // quantized positions, meshopt-compressed buffers
  double duration = 5.0;  // seconds one pass of the animation lasts, whatever the model's time unit
};

// Writes the scene to path. False with error set when the file cannot be
// written, the scene does not fit the format (a binary chunk over 4 GiB) or
// the duration is not above 0.
bool WriteGltfScene(const std::string& path, const GltfScene& scene, std::string& error);

}  // namespace quarvis
