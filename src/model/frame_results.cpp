#include "model/frame_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/huge_pages.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"
#include "d3plot/d3plot_root_results.h"
#include "model/faces.h"

namespace quarvis {

namespace {

const std::vector<float>& ValuesOf(const D3plotResultValues& v, D3plotKind kind) {
  switch (kind) {
    case D3plotKind::kSolid: return v.solids;
    case D3plotKind::kThickShell: return v.thick_shells;
    case D3plotKind::kShell: return v.shells;
    default: {
      static const std::vector<float> kNone;
      return kNone;
    }
  }
}

const std::vector<std::uint8_t>& DeletedOf(const D3plotState& s, D3plotKind kind) {
  switch (kind) {
    case D3plotKind::kSolid: return s.solid_deleted;
    case D3plotKind::kThickShell: return s.thick_shell_deleted;
    case D3plotKind::kBeam: return s.beam_deleted;
    default: return s.shell_deleted;
  }
}

std::size_t Flagged(const std::vector<std::uint8_t>& flags) {
  return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), std::uint8_t{1}));
}

std::string DisplacementNames() { return "displacement, displacement-x, displacement-y, displacement-z"; }

// The first request a .tme history cannot give, or null.
const ResultRequest* NotFromText(const std::vector<ResultRequest>& requests) {
  for (const ResultRequest& r : requests)
    if (!IsDisplacementResult(r.quantity)) return &r;
  return nullptr;
}

// The reader's reason without the file it begins with.
std::string WithoutFile(const std::string& why, const std::string& path) {
  const std::string prefix = path + ": ";
  return why.compare(0, prefix.size(), prefix) == 0 ? why.substr(prefix.size()) : why;
}

InputError TextHistoryError(const std::string& path, const ResultRequest& r) {
  return {path, 0, "a result a .tme history holds (" + DisplacementNames() + ")",
          "\"" + ResultName(r) + "\": a .tme history holds node displacements only"};
}

}  // namespace

FrameResults::FrameResults(const ModelTables& model, const std::vector<PartGeometry>& parts,
                           const std::vector<ResultRequest>& requests, std::size_t frames)
    : model_(model), parts_(parts), frames_(frames) {
  first_.assign(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p) first_[p + 1] = first_[p] + parts[p].records.size();
  part_of_vertex_.resize(first_.back());
  for (std::size_t p = 0; p < parts.size(); ++p)
    std::fill(part_of_vertex_.begin() + static_cast<std::ptrdiff_t>(first_[p]),
              part_of_vertex_.begin() + static_cast<std::ptrdiff_t>(first_[p + 1]), static_cast<std::int32_t>(p));
  bool elements = false;
  for (const ResultRequest& r : requests) {
    ResultSeries s;
    s.request = r;
    AssignLarge(s.values, first_.back() * frames, 0.0f);
    s.covered.assign(parts.size(), 0);
    series_.push_back(std::move(s));
    elements = elements || IsElementResult(r.quantity);
  }
  if (!elements) return;
  // Each element's corners as vertices of its own part: a node twice in an
  // element counts once, a node the part does not draw (inside a solid
  // block) not at all.
  const ElementsByPart groups = GroupElementsByPart(model);
  AssignLarge(corner_vertex_, model.elements.size() * 8, std::int32_t{-1});
  std::vector<std::int32_t> stamp(model.nodeXYZ.size(), -1), vertex(model.nodeXYZ.size(), -1);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::int32_t mark = static_cast<std::int32_t>(p);
    for (std::size_t i = 0; i < parts[p].records.size(); ++i) {
      const std::size_t r = static_cast<std::size_t>(parts[p].records[i]);
      stamp[r] = mark;
      vertex[r] = static_cast<std::int32_t>(first_[p] + i);
    }
    for (std::int32_t at = groups.first[p]; at < groups.first[p + 1]; ++at) {
      const std::size_t e = static_cast<std::size_t>(groups.order[static_cast<std::size_t>(at)]);
      const SceneElement& element = model.elements[e];
      for (int k = 0; k < 8; ++k) {
        const std::int32_t r = element.nodes[k];
        if (r < 0 || stamp[static_cast<std::size_t>(r)] != mark) continue;
        bool repeated = false;
        for (int j = 0; j < k; ++j) repeated = repeated || element.nodes[j] == r;
        if (!repeated) corner_vertex_[e * 8 + static_cast<std::size_t>(k)] = vertex[static_cast<std::size_t>(r)];
      }
    }
  }
}

FrameStateReading FrameResults::Reading(const std::string& history_path) {
  FrameStateReading reading;
  for (const ResultSeries& s : series_) reading.displacements = reading.displacements || IsDisplacementResult(s.request.quantity);
  std::vector<ResultRequest> requests;
  for (const ResultSeries& s : series_) requests.push_back(s.request);
  reading.opened_text = [history_path, requests](InputError& error) {
    if (const ResultRequest* r = NotFromText(requests)) {
      error = TextHistoryError(history_path, *r);
      return false;
    }
    return true;
  };
  reading.opened_d3plot = [this, history_path, requests](D3plotReader& reader, InputError& error) {
    std::string why;
    if (!reader.RequestResults(requests, why)) {
      error = {history_path, 0, "the results asked for (--result) in the states", WithoutFile(why, history_path)};
      return false;
    }
    globals_.any = true;
    deletion_ = reader.Deletion();
    geometry_ = &reader.Geometry();
    const D3plotGeometry& g = reader.Geometry();
    bool nodal = false, elements = false;
    for (const ResultRequest& r : requests) {
      elements = elements || IsElementResult(r.quantity);
      nodal = nodal || (!IsElementResult(r.quantity) && !IsDisplacementResult(r.quantity));
    }
    if (nodal) {
      database_node_.assign(model_.nodeXYZ.size(), -1);
      for (std::size_t i = 0; i < g.coordinates.size(); ++i) {
        const std::int64_t id = i < g.node_ids.size() ? g.node_ids[i] : static_cast<std::int64_t>(i + 1);
        if (id < 1 || id > std::numeric_limits<std::int32_t>::max()) continue;
        const std::int32_t r = model_.NodeRecord(static_cast<std::int32_t>(id));
        if (r >= 0) database_node_[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(i);
      }
    }
    if (elements) match_ = MatchD3plotElements(model_, g);
    return true;
  };
  reading.each_state = [this](const D3plotState& s) {
    globals_.times.push_back(s.time);
    globals_.kinetic_energy.push_back(s.globals.kinetic_energy);
    globals_.internal_energy.push_back(s.globals.internal_energy);
    globals_.total_energy.push_back(s.globals.total_energy);
    if (deletion_ != D3plotDeletion::kNone)
      globals_.deleted.push_back(Flagged(s.node_hidden) + Flagged(s.solid_deleted) + Flagged(s.thick_shell_deleted) +
                                 Flagged(s.shell_deleted) + Flagged(s.beam_deleted));
  };
  return reading;
}

bool FrameResults::Take(std::size_t t, const FrameState& s) {
  if (t >= frames_) return true;
  for (std::size_t r = 0; r < series_.size(); ++r) {
    const ResultQuantity q = series_[r].request.quantity;
    // Values a frame does not give stay as they were in the frame before.
    if (t > 0)
      for (std::size_t p = 0; p < parts_.size(); ++p)
        std::memcpy(Block(r, p, t), Block(r, p, t - 1), (first_[p + 1] - first_[p]) * sizeof(float));
    if (IsDisplacementResult(q)) {
      if (s.displacements) TakeDisplacement(r, t, *s.displacements);
    } else if (s.state && r < s.state->results.size()) {
      if (IsElementResult(q))
        TakeElementResult(r, t, *s.state);
      else
        TakeNodalResult(r, t, *s.state);
    }
  }
  return true;
}

void FrameResults::TakeDisplacement(std::size_t r, std::size_t t, const std::vector<Vec3>& d) {
  const ResultQuantity q = series_[r].request.quantity;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    const std::vector<std::int32_t>& slots = parts_[p].frame_slots;
    float* out = Block(r, p, t);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const Vec3& v = d[static_cast<std::size_t>(slots[i])];
      switch (q) {
        case ResultQuantity::kDisplacementX: out[i] = static_cast<float>(v[0]); break;
        case ResultQuantity::kDisplacementY: out[i] = static_cast<float>(v[1]); break;
        case ResultQuantity::kDisplacementZ: out[i] = static_cast<float>(v[2]); break;
        default: out[i] = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
      }
    }
    if (!slots.empty()) series_[r].covered[p] = 1;
  }
}

void FrameResults::TakeNodalResult(std::size_t r, std::size_t t, const D3plotState& state) {
  const std::vector<float>& values = state.results[r].nodes;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    const std::vector<std::int32_t>& records = parts_[p].records;
    float* out = Block(r, p, t);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::int32_t n = database_node_.empty() ? -1 : database_node_[static_cast<std::size_t>(records[i])];
      if (n < 0 || static_cast<std::size_t>(n) >= values.size() || !std::isfinite(values[static_cast<std::size_t>(n)]))
        continue;
      out[i] = values[static_cast<std::size_t>(n)];
      series_[r].covered[p] = 1;
    }
  }
}

void FrameResults::TakeElementResult(std::size_t r, std::size_t t, const D3plotState& state) {
  ResultSeries& series = series_[r];
  const D3plotResultValues& values = state.results[r];
  AssignLarge(sum_, first_.back(), 0.0);
  AssignLarge(count_, first_.back(), std::uint32_t{0});
  for (std::size_t e = 0; e < match_.kind.size(); ++e) {
    const D3plotKind kind = match_.kind[e];
    if (kind == D3plotKind::kNone) continue;
    const std::size_t index = static_cast<std::size_t>(match_.index[e]);
    const std::vector<float>& of_kind = ValuesOf(values, kind);
    if (index >= of_kind.size()) continue;
    const float v = of_kind[index];
    if (!std::isfinite(v)) continue;
    const std::vector<std::uint8_t>& deleted = DeletedOf(state, kind);
    if (index < deleted.size() && deleted[index]) continue;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::int32_t vertex = corner_vertex_[e * 8 + k];
      if (vertex < 0) continue;
      sum_[static_cast<std::size_t>(vertex)] += v;
      ++count_[static_cast<std::size_t>(vertex)];
    }
    if (series.max_at.kind != D3plotKind::kNone && v <= series.max_at.value) continue;
    const std::int32_t part = model_.PartPosition(model_.elements[e].part);
    if (part < 0) continue;
    const D3plotIds& ids = D3plotElementsOf(*geometry_, kind).ids;
    series.max_at = {v, t, part, kind, index < ids.size() ? ids[index] : static_cast<std::int64_t>(index + 1), -1};
  }
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    float* out = Block(r, p, t);
    for (std::size_t v = first_[p]; v < first_[p + 1]; ++v) {
      if (count_[v] == 0) continue;
      out[v - first_[p]] = static_cast<float>(sum_[v] / count_[v]);
      series.covered[p] = 1;
    }
  }
}

void FrameResults::Finish(std::size_t frames) {
  geometry_ = nullptr;
  if (frames < frames_) {
    // Part blocks move down to their places for fewer frames.
    for (ResultSeries& s : series_) {
      for (std::size_t p = 0; p < parts_.size(); ++p) {
        const std::size_t n = first_[p + 1] - first_[p];
        std::memmove(s.values.data() + first_[p] * frames, s.values.data() + first_[p] * frames_,
                     n * frames * sizeof(float));
      }
      s.values.resize(first_.back() * frames);
      s.values.shrink_to_fit();
    }
    frames_ = frames;
  }
  for (ResultSeries& s : series_) {
    bool any = false;
    ResultMaximum top;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      if (!s.covered[p]) continue;
      const std::size_t n = first_[p + 1] - first_[p];
      for (std::size_t t = 0; t < frames_; ++t) {
        const float* block = s.values.data() + first_[p] * frames_ + t * n;
        for (std::size_t i = 0; i < n; ++i) {
          const double v = block[i];
          if (!any || v < s.min) s.min = v;
          if (!any || v > s.max) {
            s.max = v;
            top = {v, t, static_cast<std::int32_t>(p), D3plotKind::kNone, -1,
                   model_.node_numbers[static_cast<std::size_t>(parts_[p].records[i])]};
          }
          any = true;
        }
      }
    }
    if (!IsElementResult(s.request.quantity)) s.max_at = top;
  }
}

bool CheckResultsHeld(const std::string& history_path, const std::vector<ResultRequest>& requests,
                      std::string& error) {
  if (requests.empty()) return true;
  // A member of a family given for its root: the reading says so.
  if (!D3plotRootOfMember(history_path).empty()) return true;
  if (!LooksLikeD3plot(history_path)) {
    if (const ResultRequest* r = NotFromText(requests)) {
      error = TextHistoryError(history_path, *r).Text();
      return false;
    }
    return true;
  }
  // The control words say what the states hold; the states themselves are
  // checked when Step 1 reads them.
  D3plotResults held;
  InputError failure;
  if (!D3plotResultsOfRoot(history_path, held, failure)) {
    error = failure.Text();
    return false;
  }
  error = MissingD3plotResult(history_path, held, requests);
  return error.empty();
}

}  // namespace quarvis
