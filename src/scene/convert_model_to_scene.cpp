#include "scene/convert_model_to_scene.h"

#include "common/file_lookup.h"
#include "common/huge_pages.h"
#include "common/input_error.h"
#include "common/line_reader.h"
#include "common/open_failure.h"
#include "common/step_log.h"
#include "common/text_file_writer.h"
#include "common/uninitialized_allocator.h"
#include "common/worker_threads.h"
#include "gltf/gltf_writer.h"
#include "model/animation_frames.h"
#include "model/deletion_times.h"
#include "model/faces.h"
#include "model/frame_results.h"
#include "model/framing.h"
#include "model/model_file_reader.h"
#include "model/part_frames.h"
#include "model/part_geometry.h"
#include "scene/ordered_chunks.h"
#include "model/step_log_entries.h"
#include "vrml/vrml_writer.h"
#include "x3d/x3d_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <thread>

namespace quarvis {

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

namespace {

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

// The scene's text in pieces of about this size, formatted on the worker
// threads and written in order.
constexpr std::size_t kPieceBytes = 1 << 20;
// Bytes of one point line, for the sizes of the pieces.
constexpr std::size_t kPointLineBytes = 70;

// The frames the scene writers take: a store of each part's frames, or every
// node record's positions per frame (read beside the part building).
struct SceneFrames {
  const PartFrames* by_part = nullptr;
  const Vec3* by_record = nullptr;  // frame after frame
  std::size_t records = 0;          // points of a frame in by_record
  bool Any() const { return by_part || by_record; }
};

class SceneSequence {
 public:
  SceneSequence(TextOutput& out, const SceneWriters& writers, const ModelTables& model,
                std::vector<PartGeometry>& parts, double k, const std::vector<double>* times, SceneFrames frames)
      : out_(out), w_(writers), model_(model), parts_(parts), k_(k), frames_(frames),
        times_(times ? *times : kNoFrames) {
    std::size_t largest = 0;
    for (const PartGeometry& part : parts_) largest = std::max(largest, part.records.size());
    in_order_.resize(largest);
    for (std::size_t i = 0; i < largest; ++i) in_order_[i] = static_cast<std::int32_t>(i);
  }

  // Part sets first (members with their set's appearance), then every part
  // that no set has written, then the scene tail. False with error set when
  // the frames cannot be read back.
  bool Write(const SceneArguments& scene, StepLog& log, std::string& error) {
    OrderedChunks chunks(out_, WorkerThreads());
    Add(chunks, [this, &scene](TextOutput& out) { w_.scene(out, scene, 1); }, 0);
    for (const PartSet& set : model_.part_sets) {
      for (std::int32_t member : set.members) {
        const std::int32_t p = model_.PartPosition(member);
        if (p < 0) {
          log.Write("part set " + set.name + ": part " + std::to_string(member + 1) +
                    " has no part line; the member is skipped");
          continue;
        }
        parts_[p].in_set = 1;
        if (!WritePart(chunks, static_cast<std::size_t>(p), &set, error)) return false;
      }
    }
    for (std::size_t p = 0; p < parts_.size(); ++p)
      if (parts_[p].in_set == 0 && !WritePart(chunks, p, nullptr, error)) return false;
    Add(chunks, [this, &scene](TextOutput& out) { w_.scene(out, scene, 2); }, 0);
    Flush(chunks);
    chunks.Finish();
    return true;
  }

 private:
  using Piece = OrderedChunks::Piece;

  // Small pieces are gathered until they make one of about kPieceBytes.
  void Add(OrderedChunks& chunks, Piece piece, std::size_t bytes) {
    batch_.push_back(std::move(piece));
    batch_bytes_ += bytes;
    if (batch_bytes_ >= kPieceBytes) Flush(chunks);
  }
  void Flush(OrderedChunks& chunks) {
    if (batch_.empty()) return;
    chunks.Submit([batch = std::move(batch_)](TextOutput& out) {
      for (const Piece& piece : batch) piece(out);
    });
    batch_.clear();
    batch_bytes_ = 0;
  }

  bool WritePart(OrderedChunks& chunks, std::size_t p, const PartSet* set, std::string& error) {
    const PartGeometry& part = parts_[p];
    const std::size_t n = part.records.size();
    const PointTable initial{model_.nodeXYZ.data(), part.records.data()};
    Add(chunks,
        [this, &part, set, initial](TextOutput& out) {
          w_.part(out, part, 1, initial, times_, k_);
          if (set)
            w_.set_appearance(out, *set, 3, part.kPAT, part.iTYPE);
          else
            w_.part(out, part, 2, initial, times_, k_);
          w_.part(out, part, 3, initial, times_, k_);
          if (frames_.Any()) w_.part(out, part, 4, initial, times_, k_);
        },
        n * kPointLineBytes + part.faces.size() * 30);
    if (frames_.Any()) {
      // The part's frames, frame after frame; mapped from a file they are
      // held by the pieces that write them.
      std::shared_ptr<const Vec3> held;
      if (frames_.by_part) {
        held = frames_.by_part->Part(p, error);
        if (!held) return false;
      }
      const std::size_t frame_count = times_.size();
      const std::size_t per_piece = std::max<std::size_t>(1, kPieceBytes / (n * kPointLineBytes + 1));
      // A frame whose points are those of the frame before (a history that
      // starts or ends with a state repeated) is written in the same piece,
      // its text copied, up to twice the usual size of a piece: many pieces
      // in flight larger than that cost more memory than the copies save.
      std::vector<std::uint8_t> repeats(frame_count, 0);
      for (std::size_t f = 1; f < frame_count; ++f)
        repeats[f] = SamePoints(FramePoints(part, held.get(), n, f - 1), FramePoints(part, held.get(), n, f), n);
      for (std::size_t t = 0; t < frame_count;) {
        std::size_t last = std::min(frame_count, t + per_piece);
        while (last < frame_count && repeats[last] && (last + 1 - t) * n * kPointLineBytes <= 2 * kPieceBytes) ++last;
        std::vector<std::uint8_t> piece_repeats(repeats.begin() + static_cast<std::ptrdiff_t>(t),
                                                repeats.begin() + static_cast<std::ptrdiff_t>(last));
        Add(chunks,
            [this, &part, n, t, last, held, piece_repeats = std::move(piece_repeats)](TextOutput& out) {
              StringOutput* const text = dynamic_cast<StringOutput*>(&out);
              std::size_t from = 0;  // where the text of the frame before begins
              for (std::size_t f = t; f < last; ++f) {
                if (f > t && piece_repeats[f - t] && text) {
                  const std::size_t begin = text->Text().size();
                  text->PutAgain(from);
                  from = begin;
                  continue;
                }
                if (text) from = text->Text().size();
                w_.part(out, part, 5, FramePoints(part, held.get(), n, f), times_, k_);
              }
            },
            (last - t) * n * kPointLineBytes);
        t = last;
      }
    }
    Add(chunks,
        [this, &part, initial](TextOutput& out) {
          if (frames_.Any()) w_.part(out, part, 6, initial, times_, k_);
          w_.part(out, part, 7, initial, times_, k_);
        },
        0);
    return true;
  }

  // Frame f of a part of n points, from its block in the part store or from
  // the frame of every record.
  PointTable FramePoints(const PartGeometry& part, const Vec3* block, std::size_t n, std::size_t f) const {
    if (frames_.by_record) return {frames_.by_record + f * frames_.records, part.records.data()};
    return {block + f * n, in_order_.data()};
  }

  // Whether n points of two tables are the same doubles (bit for bit: -0
  // and 0 are written differently).
  static bool SamePoints(PointTable a, PointTable b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (std::memcmp(&a.positions[a.index[i]], &b.positions[b.index[i]], sizeof(Vec3)) != 0) return false;
    return true;
  }

  static inline const std::vector<double> kNoFrames;

  TextOutput& out_;
  const SceneWriters& w_;
  const ModelTables& model_;
  std::vector<PartGeometry>& parts_;
  double k_;
  SceneFrames frames_;
  const std::vector<double>& times_;
  std::vector<std::int32_t> in_order_;  // 0, 1, 2, ...: points of a frame block in order
  std::vector<Piece> batch_;
  std::size_t batch_bytes_ = 0;
};

// The history read while the parts are built: every node record's position
// in every frame, as the surface is not known yet.
struct RecordFrameReading {
  bool ok = false;
  std::vector<double> time;
  // Frame after frame; not zero-filled, as every frame is stored before it is read.
  std::vector<Vec3, UninitializedAllocator<Vec3>> points;
  InputError error;
  std::string cut_notice;
};

// Whether the frames of every node record fit in memory_budget bytes.
bool RecordFramesFit(const ModelTables& model, std::uint64_t memory_budget) {
  const std::uint64_t frames = static_cast<std::uint64_t>(model.NTIM) + 1;
  return model.nodeXYZ.size() * frames * sizeof(Vec3) <= memory_budget;
}

// spacing_ready: see FrameStateReading.
// The room of every node record's frames (not yet backed by memory).
void SizeRecordFrames(const ModelTables& model, RecordFrameReading& reading) {
  const std::size_t records = model.nodeXYZ.size();
  const std::size_t frames = static_cast<std::size_t>(model.NTIM) + 1;
  ReserveLarge(reading.points, records * frames);
  reading.points.resize(records * frames);
}

// reading.points: sized by SizeRecordFrames.
void ReadRecordFrames(const std::string& history_path, const ModelTables& model, double scale, bool strict,
                      const std::function<bool()>& spacing_ready, RecordFrameReading& reading) {
  const std::size_t records = model.nodeXYZ.size();
  std::vector<std::int32_t> every_record(records);
  for (std::size_t r = 0; r < records; ++r) every_record[r] = static_cast<std::int32_t>(r);
  FrameStateReading how;
  how.spacing_ready = spacing_ready;
  reading.ok = ReadAnimationFrameStates(
      history_path, model, every_record, scale, reading.time,
      [&](std::size_t t, const std::vector<Vec3>& points, const FrameState&) {
        std::copy(points.begin(), points.end(), reading.points.begin() + static_cast<std::ptrdiff_t>(t * records));
        return true;
      },
      how, reading.error, strict, &reading.cut_notice);
}

// A VRML or X3D scene's history read on a thread of its own from the moment
// the model file's nodes are read, while the rest of the model file is read
// and the parts are built. The spacing factors come last in the model file:
// the reading waits for them before it passes over a state, and stops there
// when the model file turns out broken.
class EarlyHistory {
 public:
  explicit EarlyHistory(RecordFrameReading& reading) : reading_(reading) {}
  ~EarlyHistory() { Finish(false); }
  EarlyHistory(const EarlyHistory&) = delete;
  EarlyHistory& operator=(const EarlyHistory&) = delete;

  // False when no second thread is to be had: the caller reads it later.
  bool Start(const std::string& path, const ModelTables& model, double scale, bool strict) {
    if (WorkerThreads() < 2) return false;
    model_ok_ = model_read_.get_future().share();
    return TryStartThread(thread_, [this, path, &model, scale, strict] {
      ReadRecordFrames(path, model, scale, strict, [this] { return model_ok_.get(); }, reading_);
    });
  }
  // Whether the model file was read whole and sound (told once).
  void ModelRead(bool ok) {
    if (told_) return;
    told_ = true;
    model_read_.set_value(ok);
  }
  // Waits for the reading.
  void Finish(bool model_ok) {
    ModelRead(model_ok);
    if (thread_.joinable()) thread_.join();
  }

 private:
  RecordFrameReading& reading_;
  std::promise<bool> model_read_;
  std::shared_future<bool> model_ok_;
  bool told_ = false;
  std::thread thread_;
};

// The box of a frame's count points (point(i) gives each) times k: lo, hi
// (empty: +inf, -inf).
template <class PointOf>
std::pair<Vec3, Vec3> FrameBox(std::size_t count, const PointOf& point, double k) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3 p = point(i);
    for (int a = 0; a < 3; ++a) {
      const double x = k * p[a];
      lo[a] = std::min(lo[a], x);
      hi[a] = std::max(hi[a], x);
    }
  }
  return {lo, hi};
}

// The box of the first count frames' boxes; a box of no point is 0, 0.
void SpanBoxes(const std::vector<std::pair<Vec3, Vec3>>& boxes, std::size_t count, Vec3& lo, Vec3& hi) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  lo = {kInf, kInf, kInf}, hi = {-kInf, -kInf, -kInf};
  for (std::size_t t = 0; t < count && t < boxes.size(); ++t)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], boxes[t].first[a]);
      hi[a] = std::max(hi[a], boxes[t].second[a]);
    }
  if (lo[0] > hi[0]) lo = hi = {0.0, 0.0, 0.0};
}

// The glTF writer's input; a part takes its appearance from the first part
// set that names it.
GltfScene GltfInput(const ModelTables& model, const std::vector<PartGeometry>& parts, const SceneArguments& scene,
                    const GltfFrames* frames, const FrameResults* results, bool compact, double duration,
                    StepLog& log) {
  GltfScene g;
  g.model = &model;
  g.parts = &parts;
  g.frames = frames;
  g.results = frames ? results : nullptr;
  g.scene = scene;
  g.compact = compact;
  g.duration = duration;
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
  StepLog log(kStepLogName, options.append_step_log);
  auto finish = [&](bool ok) {
    result.ok = ok;
    result.messages = log.Messages();
    if (ok) result.failure = {};
    return result;
  };
  // What a failure from here on concerns: the file being read or written.
  auto working_on = [&](const char* role, const std::string& file) {
    result.failure = {role, file, log.Messages().size()};
  };

  // A VRML or X3D scene's history is read beside the rest of Step 1's
  // reading, into the frames of every node record, when they fit the frame
  // memory (else after, for the nodes the parts draw). Its faults are
  // reported where the reading after would report them.
  const std::string early_path = history_file.empty() ? std::string() : ResolveInputPath(history_file);
  const bool may_read_early = conversion_option == 2 && (browser_option == 1 || browser_option == 2) &&
                              options.results.empty() && !early_path.empty() && LineReader().Open(early_path);
  bool read_early = false, started_early = false;
  // Declared before the reading, which uses them until it is joined.
  ModelTables model;
  RecordFrameReading early;
  EarlyHistory early_history(early);

  InputError error;
  working_on("model file", ResolveInputPath(output_base + ".dat"));
  const auto nodes_read = [&] {
    read_early = may_read_early && RecordFramesFit(model, options.frame_memory);
    if (read_early) SizeRecordFrames(model, early);
    started_early = read_early && early_history.Start(early_path, model, scale_factor, options.strict);
  };
  switch (ReadModelFile(ResolveInputPath(output_base + ".dat"), model, error, nodes_read)) {
    case ModelReadStatus::kCannotOpen:
      log.Write("inDAT file open fail !!");
      log.Write(ReadFailure(ResolveInputPath(output_base + ".dat")));
      return finish(false);
    case ModelReadStatus::kBroken:
      log.Write(error.Text());
      return finish(false);
    case ModelReadStatus::kOk:
      early_history.ModelRead(true);
      break;
  }

  const Dimension dimension = ComputeDimension(model.nodeXYZ);
  const double k = object_size / CharacteristicLength(dimension);
  if (read_early && !started_early) ReadRecordFrames(early_path, model, scale_factor, options.strict, nullptr, early);
  std::vector<PartGeometry> parts = BuildPartGeometry(model, log);
  // The history's thread is mostly still at work here: this one takes the
  // page faults of the frames it has not reached.
  if (started_early) PrefaultBackwards(early.points.data(), early.points.size() * sizeof(Vec3));
  early_history.Finish(true);
  result.parts = static_cast<std::int64_t>(parts.size());
  for (const PartGeometry& part : parts) {
    result.faces += part.number_SF();
    result.points += part.number_ND();
    result.empty_parts += part.number_SF() == 0;
  }

  working_on("", "");
  const bool known_conversion = conversion_option == 1 || conversion_option == 2;
  if (!known_conversion)
    log.Write("conversion option: expected 1 (static) or 2 (dynamic), found " + std::to_string(conversion_option) +
              "; no scene written");
  const bool known_browser = browser_option >= 1 && browser_option <= 3;
  if (!known_browser)
    log.Write("browser option: expected 1 (VRML), 2 (X3D) or 3 (glTF), found " + std::to_string(browser_option) +
              "; no scene written");

  if (known_conversion && known_browser && !options.results.empty() && (browser_option != 3 || conversion_option != 2)) {
    log.Write(browser_option != 3 ? "results (--result) are written in glTF scenes only (--format gltf)"
                                  : "results (--result) need a history: a static scene has none");
    return finish(false);
  }

  if (known_conversion && known_browser) {
    GltfFrames gltf_frames;  // the glTF writer's frames: part_frames, their times and box
    GltfElementIds element_ids;  // the model file's numbers unless a d3plot history gives ids
    std::unique_ptr<FrameResults> results;
    std::vector<double> frame_time;
    PartFrames part_frames;  // the scene writers' frames
    SceneArguments scene;
    scene.parts = &model.parts;
    scene.NPAT = model.NPAT;
    scene.NPAT_temp = model.NPAT_temp;
    scene.conversion_option = conversion_option;
    scene.k = k;
    scene.dimension = dimension;
    if (conversion_option == 2) {
      const std::string history_path = ResolveInputPath(history_file);
      working_on("history file", history_file.empty() ? std::string() : history_path);
      {
        LineReader probe;
        if (history_file.empty() || !probe.Open(history_path)) {
          log.Write("inTME file open fail !!");
          log.Write(history_file.empty() ? "no history file given for a dynamic scene" : ReadFailure(history_path));
          return finish(false);
        }
      }
      const std::vector<std::int32_t> surface = AssignFrameSlots(parts, model.nodeXYZ.size());
      bool read = false;
      std::string cut_notice;  // a d3plot family cut short
      std::string store_error;
      const std::string folder = std::filesystem::path(output_base).parent_path().string();
      // The frames' store is a temporary file beside the scene.
      const std::string scene_path =
          output_base + (browser_option == 1 ? ".wrl" : browser_option == 2 ? ".x3d" : ".glb");
      const std::size_t frame_count = static_cast<std::size_t>(model.NTIM) + 1;
      // The glTF writer's store keeps the frames as a d3plot state wrote
      // them when the reading gives them so; it is opened once that is known.
      if (browser_option != 3 && !read_early &&
          !part_frames.Open(parts, frame_count, options.frame_memory, folder, store_error)) {
        working_on("scene file", scene_path);
        log.Write(store_error);
        return finish(false);
      }
      if (browser_option == 3) {
        FrameStateReading reading;
        if (!options.results.empty()) {
          results = std::make_unique<FrameResults>(model, parts, options.results, frame_count);
          reading = results->Reading(history_path);
        }
        // Frames of 4-byte d3plot coordinates come as written and are kept
        // so; their points are initial + scale * (written - initial).
        reading.written = true;
        const WrittenFrames written_frames{&model.nodeXYZ, scale_factor};
        reading.frames_begin = [&](bool written) {
          return part_frames.Open(parts, frame_count, options.frame_memory, folder, store_error,
                                  written ? &written_frames : nullptr);
        };
        // A d3plot history gives the elements' ids for picking.
        reading.opened_d3plot = [&element_ids, &model, then = reading.opened_d3plot](D3plotReader& reader,
                                                                                        InputError& e) {
          element_ids = D3plotElementIds(model, reader.Geometry());
          return !then || then(reader, e);
        };
        // The box of each frame's points in the scene's framing, for the
        // compact scene's grid.
        std::vector<std::pair<Vec3, Vec3>> boxes(frame_count);
        bool last_repeats = false;
        read = ReadAnimationFrameStates(
            history_path, model, surface, scale_factor, frame_time,
            [&](std::size_t t, const std::vector<Vec3>& points, const FrameState& s) {
              bool stored = false;
              if (s.written) {
                const std::vector<WrittenPosition>& w = *s.written;
                if (t < boxes.size())
                  boxes[t] = FrameBox(
                      w.size(), [&](std::size_t i) { return WrittenPoint(w[i], model.nodeXYZ[surface[i]], scale_factor); },
                      k);
                stored = part_frames.StoreWritten(t, w, store_error);
              } else {
                if (t < boxes.size()) boxes[t] = FrameBox(points.size(), [&](std::size_t i) { return points[i]; }, k);
                if (part_frames.KeepsWritten() && s.undeformed) {
                  part_frames.StoreInitial(t);
                  stored = true;
                } else {
                  stored = part_frames.Store(t, points, store_error);
                }
              }
              return stored && (!results || results->Take(t, s));
            },
            reading, error, options.strict, &cut_notice, &last_repeats);
        // One frame per state: a last frame that repeats the last state
        // would be a morph target of its own.
        if (read && last_repeats && frame_time.size() > 1) frame_time.pop_back();
        if (read) {
          gltf_frames.points = &part_frames;
          gltf_frames.time = frame_time;
          SpanBoxes(boxes, frame_time.size(), gltf_frames.lo, gltf_frames.hi);
        }
        if (read && results) {
          results->Finish(frame_time.size());
          if (results->MatchedElements())
            log.Write(std::string("results: the model file's elements matched to the database's ") +
                      (results->ElementsInOrder() ? "in its order" : "by their node numbers"));
          if (results->UnmatchedElements() > 0)
            log.Write("results: " + std::to_string(results->UnmatchedElements()) +
                      " elements of the model file have no element of the database with their nodes; they give no "
                      "element values");
        }
      } else if (read_early) {
        read = early.ok;
        error = early.error;
        cut_notice = early.cut_notice;
        frame_time = early.time;
      } else {
        read = ReadAnimationFrames(history_path, model, surface, scale_factor, frame_time,
                                   [&](std::size_t t, const std::vector<Vec3>& points) {
                                     return part_frames.Store(t, points, store_error);
                                   },
                                   error, options.strict, &cut_notice);
      }
      if (!store_error.empty()) {
        working_on("scene file", scene_path);
        log.Write(store_error);
        return finish(false);
      }
      if (!read) {
        log.Write(error.Text());
        return finish(false);
      }
      if (!cut_notice.empty()) {
        log.Write("note: " + cut_notice);
        result.notices.push_back("note: " + cut_notice);
      }
      WriteFrameTimes(log.Text(), frame_time);
      MatchDeletionTimesToFrames(model.parts, frame_time);
      scene.cycle_time = scene.end_time = EffectiveEndTime(frame_time.back());
      result.frames = static_cast<std::int64_t>(frame_time.size());
    } else {
      scene.cycle_time = scene.end_time = 10.0;
    }

    if (browser_option == 3) {
      const std::string scene_path = output_base + ".glb";
      working_on("scene file", scene_path);
      std::string write_error;
      GltfScene gltf = GltfInput(model, parts, scene, conversion_option == 2 ? &gltf_frames : nullptr, results.get(),
                                 options.compact, options.gltf_duration, log);
      gltf.element_ids = &element_ids;
      if (!WriteGltfScene(scene_path, gltf, write_error)) {
        log.Write("outGLB file write fail !! " + write_error);
        return finish(false);
      }
      result.scene_file = scene_path;
    } else {
      const std::string scene_path = output_base + (browser_option == 1 ? ".wrl" : ".x3d");
      working_on("scene file", scene_path);
      const SceneWriters writers = browser_option == 1 ? VrmlWriters() : X3dWriters(scene_path);
      // Hundreds of megabytes of text: written past the page cache.
      TextFileWriter out(scene_path, TextFileWriter::Caching::kBypass);
      if (!out.Open()) {
        log.Write("outVRF file open fail !! " + out.Error());
        return finish(false);
      }
      const bool dynamic = conversion_option == 2;
      std::string frames_error;
      SceneFrames frames;
      if (dynamic && read_early)
        frames = {nullptr, early.points.data(), model.nodeXYZ.size()};
      else if (dynamic)
        frames.by_part = &part_frames;
      if (!SceneSequence(out, writers, model, parts, k, dynamic ? &frame_time : nullptr, frames)
               .Write(scene, log, frames_error)) {
        log.Write(frames_error);
        return finish(false);
      }
      if (!out.Commit()) {
        log.Write("outVRF file write fail !! " + out.Error());
        return finish(false);
      }
      result.scene_file = scene_path;
    }
  }

  std::string page_error;
  // Without a scene (an option out of range) the failure is that option's.
  if (!result.scene_file.empty()) working_on("page", output_base + ".htm");
  if (!WriteHtmlPage(output_base, options.plugin_page, page_error)) {
    log.Write("outHTM file write fail !! " + page_error);
    return finish(false);
  }
  result.page_file = output_base + ".htm";
  return finish(!result.scene_file.empty());
}

}  // namespace quarvis
