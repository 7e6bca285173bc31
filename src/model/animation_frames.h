#pragma once
// Animation frames of a dynamic scene, read from the displacement history.
//
// Frame t holds, for every surface node (a node some part draws), its
// position initial + scale * displacement. When the first state is at a
// time after 0, frame 0 is the undeformed model at time 0 and the states
// fill frames 1..NTIM; otherwise the states fill frames 0..NTIM, and when
// the history holds one state less than that (as Step 0 counts them), the
// last frame repeats the last state. A node that a state does not list keeps
// its position of the frame before. A spacing factor f > 1 after frame t
// passes over f - 1 whole states.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "common/vec3.h"
#include "model/model_tables.h"

namespace quarvis {

class D3plotReader;
struct D3plotState;

struct AnimationFrames {
  std::vector<double> time;               // NTIM + 1 frame times
  std::vector<std::vector<Vec3>> points;  // per frame, per surface slot (empty for a frame in `written`)
  // A frame of a d3plot state with 4-byte coordinates may be kept as the
  // state wrote it, per surface slot, at half the memory of `points`: Point
  // then gives initial + scale * (written - initial), the value the reading
  // gives in `points`.
  std::vector<std::vector<std::array<float, 3>>> written;  // empty, or per frame
  std::vector<Vec3> initial;  // per surface slot, with `written`
  double scale = 1.0;
  bool last_repeats = false;  // the last frame repeats the last state (one state short)

  Vec3 Point(std::size_t f, std::size_t slot) const {
    if (!points[f].empty()) return points[f][slot];
    const std::array<float, 3>& q = written[f][slot];
    const Vec3& p = initial[slot];
    return {(q[0] - p[0]) * scale + p[0], (q[1] - p[1]) * scale + p[1], (q[2] - p[2]) * scale + p[2]};
  }
};

// surface_records: the node record of each surface slot.
// Returns false with error set when the history breaks its layout or holds
// fewer states than the frames need, or is a d3plot database that lacks a
// node of the model (another model's). strict: a d3plot family whose last
// member is cut short is refused rather than read up to its last complete
// state; cut_notice (when given) then says where it was cut.
bool ReadAnimationFrames(const std::string& history_path, const ModelTables& model,
                         const std::vector<std::int32_t>& surface_records, double scale, AnimationFrames& frames,
                         InputError& error, bool strict = false, std::string* cut_notice = nullptr);

// The same frames handed over one at a time, in order, as each is complete
// (frame t, its positions per surface slot), so that the caller keeps only
// what it needs of them. frame_time gets the NTIM + 1 frame times. A false
// from take stops the reading (error is then the caller's to set).
// last_repeats, when given, tells whether the last frame repeats the last
// state.
using TakeFrame = std::function<bool(std::size_t t, const std::vector<Vec3>& points)>;
bool ReadAnimationFrames(const std::string& history_path, const ModelTables& model,
                         const std::vector<std::int32_t>& surface_records, double scale,
                         std::vector<double>& frame_time, const TakeFrame& take, InputError& error,
                         bool strict = false, std::string* cut_notice = nullptr, bool* last_repeats = nullptr);

// What a frame's state gives besides the positions, for results.
struct FrameState {
  // Per surface slot: position minus initial position, unscaled (zero in a
  // frame 0 made before the first state); null unless asked for.
  const std::vector<Vec3>* displacements = nullptr;
  // The d3plot state the frame shows (for a frame 0 made before the first
  // state, the first state); null for a .tme history.
  const D3plotState* state = nullptr;
  // With FrameStateReading::written, for a frame of a state whose
  // positions can be kept as written: per surface slot, the state's
  // positions as written; the frame's points are then not computed (the
  // argument points holds nothing of the frame: see AnimationFrames::Point).
  const std::vector<std::array<float, 3>>* written = nullptr;
  // The frame shows the model before the first state (frame 0 at time 0):
  // points are the model's initial positions, and written is null.
  bool undeformed = false;
};
using TakeFrameState = std::function<bool(std::size_t t, const std::vector<Vec3>& points, const FrameState& s)>;

// What the reading asks of the history besides positions.
struct FrameStateReading {
  bool displacements = false;  // fill FrameState::displacements
  // Give the positions as written (FrameState::written) where a d3plot
  // history's 4-byte coordinates allow it, not with displacements.
  bool written = false;
  // A d3plot history, once open and before its first state is read (to ask
  // for results, to match its geometry): false stops the reading with error
  // set.
  std::function<bool(D3plotReader&, InputError&)> opened_d3plot;
  // A .tme history, before it is read: false stops with error set.
  std::function<bool(InputError&)> opened_text;
  // Every state of a d3plot history, in order, those the spacing passes
  // over too.
  std::function<void(const D3plotState&)> each_state;
  // Once the history is open, before the first frame: whether the frames of
  // its states come as written (FrameState::written); false stops the
  // reading (error is then the caller's to set).
  std::function<bool(bool written)> frames_begin;
  // Before the spacing factors (model.stepIncrement) are first read, for a
  // reading begun before the model file is read to its end: false stops the
  // reading (error is then the caller's to set).
  std::function<bool()> spacing_ready;
};

// The frames with their states, as the overload with TakeFrame gives them.
bool ReadAnimationFrameStates(const std::string& history_path, const ModelTables& model,
                              const std::vector<std::int32_t>& surface_records, double scale,
                              std::vector<double>& frame_time, const TakeFrameState& take,
                              const FrameStateReading& reading, InputError& error, bool strict = false,
                              std::string* cut_notice = nullptr, bool* last_repeats = nullptr);

}  // namespace quarvis
