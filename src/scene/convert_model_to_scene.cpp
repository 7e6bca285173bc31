#include "scene/convert_model_to_scene.h"

#include "common/file_lookup.h"
#include "common/input_error.h"
#include "common/line_reader.h"
#include "common/open_failure.h"
#include "common/step_log.h"
#include "common/text_file_writer.h"
#include "gltf/gltf_writer.h"
#include "model/animation_frames.h"
#include "model/faces.h"
#include "model/framing.h"
#include "model/model_file_reader.h"
#include "model/part_geometry.h"
#include "model/step_log_entries.h"
#include "vrml/vrml_writer.h"
#include "x3d/x3d_writer.h"

#include <functional>

namespace quarvis {

namespace {

// One PartGeometry per named part slot, in slot order, dumped into the log.
std::vector<PartGeometry> BuildPartGeometry(const ModelTables& model, StepLog& log) {
  const FaceMarks marks = MarkSharedFaces(model);
  const ElementsByPart groups = GroupElementsByPart(model);
  std::vector<std::int32_t> collect_stamp(model.nodeXYZ.size(), 0), compact_stamp(model.nodeXYZ.size(), 0);
  std::vector<std::int32_t> position_of(model.nodeXYZ.size(), 0);
  std::vector<PartGeometry> parts(model.parts.size());
  for (std::size_t p = 0; p < model.parts.size(); ++p) {
    const std::int32_t stamp = static_cast<std::int32_t>(p) + 1;
    PartFaces collected = CollectPartFaces(model, marks, groups, p, collect_stamp, stamp);
    PartGeometry& part = parts[p];
    part.kPAT = model.parts[p].index;
    // A named part without elements is drawn as an empty surface.
    part.iTYPE = collected.iTYPE == 0 ? 2 : collected.iTYPE;
    part.kpartNAME = model.parts[p].name;
    part.in_set = 0;
    CompactNodes(model, collected, part, compact_stamp, position_of, stamp);
    DebugOUT(log.Text(), part);
  }
  return parts;
}

// Gives every node that some part draws a slot in the animation frames.
std::vector<std::int32_t> AssignFrameSlots(std::vector<PartGeometry>& parts, std::size_t records) {
  std::vector<std::int32_t> slot_of_record(records, -1);
  std::vector<std::int32_t> surface_records;
  for (PartGeometry& part : parts) {
    part.frame_slots.resize(part.records.size());
    for (std::size_t n = 0; n < part.records.size(); ++n) {
      std::int32_t& slot = slot_of_record[part.records[n]];
      if (slot < 0) {
        slot = static_cast<std::int32_t>(surface_records.size());
        surface_records.push_back(part.records[n]);
      }
      part.frame_slots[n] = slot;
    }
  }
  return surface_records;
}

// One family of scene writers: VRML or X3D. The part and set writers of both
// take the same arguments.
struct SceneWriters {
  std::function<void(TextOutput&, const SceneArguments&, int)> scene;
  void (*part)(TextOutput&, const PartGeometry&, int, PointTable, const std::vector<double>&, double);
  void (*set_appearance)(TextOutput&, const PartSet&, int, std::int32_t, std::int32_t);
};

SceneWriters VrmlWriters() { return {WriteVrmlScene, WriteVrmlPart, WriteVrmlSetAppearance}; }

SceneWriters X3dWriters(const std::string& scene_file_name) {
  return {[scene_file_name](TextOutput& out, const SceneArguments& scene, int section) {
            WriteX3dScene(out, scene, section, scene_file_name);
          },
          WriteX3dPart, WriteX3dSetAppearance};
}

class SceneSequence {
 public:
  SceneSequence(TextOutput& out, const SceneWriters& writers, const ModelTables& model,
                std::vector<PartGeometry>& parts, double k, const AnimationFrames* frames)
      : out_(out), w_(writers), model_(model), parts_(parts), k_(k), frames_(frames) {}

  // Part sets first (members with their set's appearance), then every part
  // that no set has written, then the scene tail.
  void Write(const SceneArguments& scene, StepLog& log) {
    w_.scene(out_, scene, 1);
    for (const PartSet& set : model_.part_sets) {
      for (std::int32_t member : set.members) {
        const std::int32_t p = model_.PartPosition(member);
        if (p < 0) {
          log.Write("part set " + set.name + ": part " + std::to_string(member + 1) +
                    " has no part line; the member is skipped");
          continue;
        }
        PartGeometry& part = parts_[p];
        part.in_set = 1;
        WritePart(part, &set);
      }
    }
    for (PartGeometry& part : parts_)
      if (part.in_set == 0) WritePart(part, nullptr);
    w_.scene(out_, scene, 2);
  }

 private:
  void WritePart(const PartGeometry& part, const PartSet* set) {
    static const std::vector<double> kNoFrames;
    const std::vector<double>& times = frames_ ? frames_->time : kNoFrames;
    const PointTable initial{model_.nodeXYZ.data(), part.records.data()};
    w_.part(out_, part, 1, initial, times, k_);
    if (set)
      w_.set_appearance(out_, *set, 3, part.kPAT, part.iTYPE);
    else
      w_.part(out_, part, 2, initial, times, k_);
    w_.part(out_, part, 3, initial, times, k_);
    if (frames_) {
      w_.part(out_, part, 4, initial, times, k_);
      for (const std::vector<Vec3>& frame : frames_->points)
        w_.part(out_, part, 5, PointTable{frame.data(), part.frame_slots.data()}, times, k_);
      w_.part(out_, part, 6, initial, times, k_);
    }
    w_.part(out_, part, 7, initial, times, k_);
  }

  TextOutput& out_;
  const SceneWriters& w_;
  const ModelTables& model_;
  std::vector<PartGeometry>& parts_;
  double k_;
  const AnimationFrames* frames_;
};

// The glTF writer's input; a part takes its appearance from the first part
// set that names it.
GltfScene GltfInput(const ModelTables& model, const std::vector<PartGeometry>& parts, const SceneArguments& scene,
                    const AnimationFrames* frames, bool compact, StepLog& log) {
  GltfScene g;
  g.model = &model;
  g.parts = &parts;
  g.frames = frames;
  g.scene = scene;
  g.compact = compact;
  g.set_of_part.assign(parts.size(), -1);
  for (const PartSet& set : model.part_sets)
    for (std::int32_t member : set.members) {
      const std::int32_t p = model.PartPosition(member);
      if (p < 0) {
        log.Write("part set " + set.name + ": part " + std::to_string(member + 1) +
                  " has no part line; the member is skipped");
        continue;
      }
      if (g.set_of_part[p] < 0) g.set_of_part[p] = set.index;
    }
  return g;
}

}  // namespace

Step1Result ConvertModelToScene(const std::string& history_file, const std::string& output_base,
                                int conversion_option, double scale_factor, double object_size, int browser_option,
                                const Step1Options& options) {
  Step1Result result;
  StepLog log(kStepLogName);
  auto finish = [&](bool ok) {
    result.ok = ok;
    result.messages = log.Messages();
    return result;
  };

  ModelTables model;
  InputError error;
  switch (ReadModelFile(ResolveInputPath(output_base + ".dat"), model, error)) {
    case ModelReadStatus::kCannotOpen:
      log.Write("inDAT file open fail !!");
      log.Write(ReadFailure(ResolveInputPath(output_base + ".dat")));
      return finish(false);
    case ModelReadStatus::kBroken:
      log.Write(error.Text());
      return finish(false);
    case ModelReadStatus::kOk:
      break;
  }

  const Dimension dimension = ComputeDimension(model.nodeXYZ);
  const double k = object_size / CharacteristicLength(dimension);
  std::vector<PartGeometry> parts = BuildPartGeometry(model, log);
  result.parts = static_cast<std::int64_t>(parts.size());
  for (const PartGeometry& part : parts) {
    result.faces += part.number_SF();
    result.points += part.number_ND();
  }

  const bool known_conversion = conversion_option == 1 || conversion_option == 2;
  if (!known_conversion)
    log.Write("conversion option: expected 1 (static) or 2 (dynamic), found " + std::to_string(conversion_option) +
              "; no scene written");
  const bool known_browser = browser_option >= 1 && browser_option <= 3;
  if (!known_browser)
    log.Write("browser option: expected 1 (VRML), 2 (X3D) or 3 (glTF), found " + std::to_string(browser_option) +
              "; no scene written");

  if (known_conversion && known_browser) {
    AnimationFrames frames;
    SceneArguments scene;
    scene.parts = &model.parts;
    scene.NPAT = model.NPAT;
    scene.NPAT_temp = model.NPAT_temp;
    scene.conversion_option = conversion_option;
    scene.k = k;
    scene.dimension = dimension;
    if (conversion_option == 2) {
      const std::string history_path = ResolveInputPath(history_file);
      {
        LineReader probe;
        if (history_file.empty() || !probe.Open(history_path)) {
          log.Write("inTME file open fail !!");
          log.Write(history_file.empty() ? "no history file given for a dynamic scene" : ReadFailure(history_path));
          return finish(false);
        }
      }
      const std::vector<std::int32_t> surface = AssignFrameSlots(parts, model.nodeXYZ.size());
      if (!ReadAnimationFrames(history_path, model, surface, scale_factor, frames, error)) {
        log.Write(error.Text());
        return finish(false);
      }
      WriteFrameTimes(log.Text(), frames.time);
      scene.cycle_time = scene.end_time = EffectiveEndTime(frames.time.back());
      result.frames = static_cast<std::int64_t>(frames.time.size());
    } else {
      scene.cycle_time = scene.end_time = 10.0;
    }

    if (browser_option == 3) {
      const std::string scene_path = output_base + ".glb";
      std::string write_error;
      if (!WriteGltfScene(scene_path,
                          GltfInput(model, parts, scene, conversion_option == 2 ? &frames : nullptr, options.compact, log),
                          write_error)) {
        log.Write("outGLB file write fail !! " + write_error);
        return finish(false);
      }
      result.scene_file = scene_path;
    } else {
      const std::string scene_path = output_base + (browser_option == 1 ? ".wrl" : ".x3d");
      const SceneWriters writers = browser_option == 1 ? VrmlWriters() : X3dWriters(scene_path);
      TextFileWriter out(scene_path);
      if (!out.Open()) {
        log.Write("outVRF file open fail !! " + out.Error());
        return finish(false);
      }
      SceneSequence(out, writers, model, parts, k, conversion_option == 2 ? &frames : nullptr).Write(scene, log);
      if (!out.Commit()) {
        log.Write("outVRF file write fail !! " + out.Error());
        return finish(false);
      }
      result.scene_file = scene_path;
    }
  }

  std::string page_error;
  if (!WriteHtmlPage(output_base, options.plugin_page, page_error)) {
    log.Write("outHTM file write fail !! " + page_error);
    return finish(false);
  }
  result.page_file = output_base + ".htm";
  return finish(!result.scene_file.empty());
}

}  // namespace quarvis
