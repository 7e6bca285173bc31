#include "model/animation_frames.h"

#include "common/line_fields.h"
#include "common/line_reader.h"
#include "common/number_format.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"

namespace quarvis {

namespace {

// Columns of the time line's label before the time value.
constexpr std::size_t kLabelColumns = 14;

class StateReader {
 public:
  StateReader(LineReader& in, InputError& error) : in_(in), error_(error) {}

  // Reads the next state's "*KEYWORD" line and time; false at the end of the
  // file (end set) or on a fault (error set).
  bool Begin(double& time, bool& end) {
    std::string_view line;
    end = false;
    do {
      if (!in_.Next(line)) {
        end = true;
        return false;
      }
    } while (FirstWord(line).empty());
    if (line.substr(0, 8) != "*KEYWORD") return Fail("a line beginning with \"*KEYWORD\"", QuoteFound(line));
    if (!in_.Next(line)) return Fail("the time line after \"*KEYWORD\"", "the end of the file");
    LineFields fields(line.size() > kLabelColumns ? line.substr(kLabelColumns) : std::string_view{});
    std::string_view token;
    if (!fields.NextToken(token) || !ParseReal(token, time))
      return Fail("a time value after the 14-column label", QuoteFound(line));
    for (int i = 0; i < 2; ++i)
      if (!in_.Next(line)) return Fail("two lines after the time line", "the end of the file");
    return true;
  }

  // Node lines up to the line beginning with "*"; each listed surface node
  // gets initial + scale * displacement.
  bool Nodes(const ModelTables& model, const std::vector<std::int32_t>& slot_of_record, double scale,
             std::vector<Vec3>* points) {
    std::string_view line;
    for (;;) {
      if (!in_.Next(line))
        return Fail("a node line or a line beginning with \"*\" that ends the state", "the end of the file");
      if (!line.empty() && line[0] == '*') return true;
      if (!points) continue;  // a state passed over
      LineFields fields(line.empty() ? line : line.substr(1));
      std::string_view token;
      std::int32_t number = 0;
      double d[3];
      if (!fields.NextToken(token) || !ParseInt32(token, number))
        return Fail("a node number after the first column", QuoteFound(line));
      for (int k = 0; k < 3; ++k)
        if (!fields.NextToken(token) || !ParseReal(token, d[k]))
          return Fail("three displacements after the node number", QuoteFound(line));
      const std::int32_t r = model.NodeRecord(number);
      if (r < 0 || slot_of_record[r] < 0) continue;
      const Vec3& p = model.nodeXYZ[r];
      (*points)[slot_of_record[r]] = {d[0] * scale + p[0], d[1] * scale + p[1], d[2] * scale + p[2]};
    }
  }

  bool Fail(const std::string& expected, const std::string& found) {
    error_ = {in_.Path(), in_.LineNumber(), expected, found};
    return false;
  }

 private:
  LineReader& in_;
  InputError& error_;
};

// The states of a d3plot database, read like those of a history: each
// state's positions of the surface nodes (matched by node id) become
// initial + scale * (position - initial).
class D3plotStates {
 public:
  D3plotStates(D3plotReader& reader, const ModelTables& model, InputError& error) : reader_(reader), error_(error) {
    const D3plotGeometry& g = reader.Geometry();
    record_of_node_.assign(g.coordinates.size(), -1);
    for (std::size_t i = 0; i < g.coordinates.size(); ++i) {
      const std::int64_t id = i < g.node_ids.size() ? g.node_ids[i] : static_cast<std::int64_t>(i + 1);
      if (id >= 1 && id <= 2147483647) record_of_node_[i] = model.NodeRecord(static_cast<std::int32_t>(id));
    }
  }

  bool Begin(double& time, bool& end) {
    end = false;
    switch (reader_.NextState(state_, error_)) {
      case D3plotReader::Status::kEnd: end = true; return false;
      case D3plotReader::Status::kError: return false;
      case D3plotReader::Status::kState: break;
    }
    time = state_.time;
    return true;
  }

  bool Nodes(const ModelTables& model, const std::vector<std::int32_t>& slot_of_record, double scale,
             std::vector<Vec3>* points) {
    if (!points) return true;
    for (std::size_t i = 0; i < record_of_node_.size() && i < state_.positions.size(); ++i) {
      const std::int32_t r = record_of_node_[i];
      if (r < 0 || slot_of_record[r] < 0) continue;
      const Vec3& p = model.nodeXYZ[r];
      const Vec3& q = state_.positions[i];
      (*points)[slot_of_record[r]] = {(q[0] - p[0]) * scale + p[0], (q[1] - p[1]) * scale + p[1],
                                      (q[2] - p[2]) * scale + p[2]};
    }
    return true;
  }

 private:
  D3plotReader& reader_;
  InputError& error_;
  D3plotState state_;
  std::vector<std::int32_t> record_of_node_;
};

template <class States>
bool FillFrames(States& states, const std::string& history_path, const ModelTables& model,
                const std::vector<std::int32_t>& slot_of_record, const std::vector<Vec3>& initial, double scale,
                AnimationFrames& frames, InputError& error);

}  // namespace

bool ReadAnimationFrames(const std::string& history_path, const ModelTables& model,
                         const std::vector<std::int32_t>& surface_records, double scale, AnimationFrames& frames,
                         InputError& error) {
  const std::size_t ntim = static_cast<std::size_t>(model.NTIM);
  std::vector<std::int32_t> slot_of_record(model.nodeXYZ.size(), -1);
  std::vector<Vec3> initial(surface_records.size());
  for (std::size_t s = 0; s < surface_records.size(); ++s) {
    slot_of_record[surface_records[s]] = static_cast<std::int32_t>(s);
    initial[s] = model.nodeXYZ[surface_records[s]];
  }
  frames.time.assign(ntim + 1, 0.0);
  frames.points.assign(ntim + 1, {});

  if (LooksLikeD3plot(history_path)) {
    D3plotReader reader;
    if (!reader.Open(history_path, D3plotUse::kHistory, error)) return false;
    D3plotStates states(reader, model, error);
    return FillFrames(states, history_path, model, slot_of_record, initial, scale, frames, error);
  }
  LineReader in;
  if (!in.Open(history_path)) {
    error = {history_path, 0, "a readable history", "a file that cannot be opened"};
    return false;
  }
  StateReader states(in, error);
  return FillFrames(states, history_path, model, slot_of_record, initial, scale, frames, error);
}

namespace {

template <class States>
bool FillFrames(States& states, const std::string& history_path, const ModelTables& model,
                const std::vector<std::int32_t>& slot_of_record, const std::vector<Vec3>& initial, double scale,
                AnimationFrames& frames, InputError& error) {
  const std::size_t ntim = static_cast<std::size_t>(model.NTIM);
  long states_read = 0;
  auto missing = [&](std::size_t needed) {
    error = {history_path, 0, std::to_string(needed) + " states for the " + std::to_string(ntim + 1) + " frames",
             std::to_string(states_read)};
    return false;
  };

  double time = 0.0;
  bool end = false;
  if (!states.Begin(time, end)) return end ? missing(ntim) : false;
  ++states_read;
  std::size_t first = 0;
  if (time > 0.0) {
    // The undeformed model becomes frame 0 at time 0.
    frames.points[0] = initial;
    first = 1;
  }
  const std::size_t needed = first == 1 ? ntim : ntim + 1;
  for (std::size_t t = first;; ++t) {
    // With NTIM 0 and a first state after 0 the state has no frame: read it
    // past without storing it.
    const bool stored = t <= ntim;
    std::vector<Vec3>* target = nullptr;
    if (stored) {
      frames.points[t] = t == 0 ? initial : frames.points[t - 1];
      frames.time[t] = time;
      target = &frames.points[t];
    }
    if (!states.Nodes(model, slot_of_record, scale, target)) return false;
    if (t >= ntim) break;
    // Pass over the states that the spacing factor skips, then read the next.
    for (std::int32_t skip = 1; skip < model.stepIncrement[t]; ++skip) {
      if (!states.Begin(time, end)) return end ? missing(needed) : false;
      ++states_read;
      if (!states.Nodes(model, slot_of_record, scale, nullptr)) return false;
    }
    if (!states.Begin(time, end)) {
      if (!end) return false;
      // One state short when the first state is at time 0: the last frame
      // repeats the last state read.
      if (first == 0 && t + 1 == ntim) {
        frames.points[ntim] = frames.points[t];
        frames.time[ntim] = frames.time[t];
        break;
      }
      return missing(needed);
    }
    ++states_read;
  }
  return true;
}

}  // namespace

}  // namespace quarvis
