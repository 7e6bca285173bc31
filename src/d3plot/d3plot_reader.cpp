#include "d3plot/d3plot_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/huge_pages.h"
#include "d3plot/d3plot_contents.h"
#include "d3plot/d3plot_control.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_geometry_reader.h"
#include "d3plot/d3plot_input.h"
#include "d3plot/d3plot_result_records.h"

namespace quarvis {

using d3plot_detail::Fail;
using d3plot_detail::Fault;
using d3plot_detail::FileInput;
using d3plot_detail::Times;
using d3plot_detail::ElementKind;
using d3plot_detail::RecordLayout;

namespace {

std::uint64_t U(std::int64_t v) { return static_cast<std::uint64_t>(v); }

// Words of one state, in the order they are written: time, global values,
// nodal block, thermal solid values, solids, thick shells, beams, deformable
// shells, SPH nodes, deletion flags, airbag particles, rigid road surfaces.
// The nodal block holds, each for every node in turn: temperatures (IT: 1
// or 3 per node, then 3 flux values for IT 2 and 3), mass scaling (IT 1x),
// dT/dt and residual forces and moments (IDTDT), then coordinates (IU),
// velocities (IV) and accelerations (IA). Saturates instead of overflowing.
struct StateLayout {
  std::uint64_t words = 0;
  std::uint64_t positions = 0;
  std::uint64_t temperature = 0, velocity = 0, acceleration = 0;
  std::uint64_t elements[3] = {};  // solids, thick shells, shells
  std::uint64_t deletion = 0;
};

StateLayout LayoutOf(const d3plot_detail::Control& c, const d3plot_detail::GeometryLayout& g) {
  StateLayout s;
  auto add = [&](std::uint64_t n) { s.words = s.words + n < s.words ? UINT64_MAX : s.words + n; };
  const std::uint64_t nodes = U(c.numnp);
  add(1);
  add(U(c.nglbv));
  s.temperature = s.words;
  const std::int64_t t = c.it % 10;
  add(Times(nodes, t == 1 ? 1 : t == 2 ? 4 : t == 3 ? 6 : 0));
  if ((c.it / 10) % 10 == 1) add(nodes);
  if (c.idtdt % 10 == 1) add(nodes);
  if ((c.idtdt / 10) % 10 == 1) add(Times(nodes, 6));
  s.positions = s.words;
  if (c.iu != 0) add(Times(nodes, 3));
  s.velocity = s.words;
  if (c.iv != 0) add(Times(nodes, 3));
  s.acceleration = s.words;
  if (c.ia != 0) add(Times(nodes, 3));
  add(Times(U(c.nt3d), U(c.nel8)));
  s.elements[0] = s.words;
  add(Times(U(c.nel8), U(c.nv3d)));
  s.elements[1] = s.words;
  add(Times(U(c.nelt), U(c.nv3dt)));
  add(Times(U(c.nel2), U(c.nv1d)));
  s.elements[2] = s.words;
  add(Times(U(c.nel4 - g.rigid_shells), U(c.nv2d)));
  add(Times(U(c.nmsph), U(g.sph_values)));
  s.deletion = s.words;
  if (c.mdlopt == 1) add(U(c.numnp));
  if (c.mdlopt == 2) add(U(c.nel8 + c.nelt + c.nel4 + c.nel2));
  add(U(g.particle_words));
  add(Times(U(g.road_surfaces), 6));
  return s;
}

}  // namespace

std::string D3plotCutShort::Notice() const {
  return member + " is cut short at byte " + std::to_string(size) + " (a state of " + std::to_string(state_bytes) +
         " bytes begins at byte " + std::to_string(state_byte) + "): the run was stopped or is still running; " +
         std::to_string(states_kept) + (states_kept == 1 ? " complete state" : " complete states") + " kept";
}

namespace {

// What tells a member file unchanged.
struct MemberStamp {
  std::string path;  // canonical
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  bool operator==(const MemberStamp&) const = default;
};

// The stamps of the members; empty when one cannot be taken.
std::vector<MemberStamp> StampsOf(const std::vector<std::string>& members) {
  std::vector<MemberStamp> stamps;
  for (const std::string& m : members) {
    std::error_code ec;
    MemberStamp stamp;
    stamp.path = std::filesystem::weakly_canonical(m, ec).string();
    if (!ec) stamp.size = std::filesystem::file_size(m, ec);
    if (!ec) stamp.time = std::filesystem::last_write_time(m, ec);
    if (ec) return {};
    stamps.push_back(std::move(stamp));
  }
  return stamps;
}

}  // namespace

struct D3plotOpenCache::Entry {
  std::vector<MemberStamp> stamps;
  D3plotCut cut = D3plotCut::kKeepCompleteStates;
  D3plotReader opened;
};

D3plotOpenCache::D3plotOpenCache() : outer_(Active()) { Active() = this; }
D3plotOpenCache::~D3plotOpenCache() { Active() = outer_; }

D3plotOpenCache*& D3plotOpenCache::Active() {
  thread_local D3plotOpenCache* active = nullptr;
  return active;
}

D3plotReader::D3plotReader() = default;
D3plotReader::~D3plotReader() = default;

void D3plotReader::CopyOpening(const D3plotReader& from) {
  members_ = from.members_;
  format_ = from.format_;
  geometry_ = from.geometry_;
  times_ = from.times_;
  states_ = from.states_;
  deletion_ = from.deletion_;
  words_ = from.words_;
  cut_short_ = from.cut_short_;
  has_positions_ = from.has_positions_;
  displacements_ = from.displacements_;
  state_bytes_ = from.state_bytes_;
  positions_word_ = from.positions_word_;
  deletion_word_ = from.deletion_word_;
  globals_ = from.globals_;
  temperature_word_ = from.temperature_word_;
  velocity_word_ = from.velocity_word_;
  acceleration_word_ = from.acceleration_word_;
  for (int k = 0; k < 3; ++k) element_word_[k] = from.element_word_[k];
  material_types_ = from.material_types_;
  rigid_shells_ = from.rigid_shells_;
}

bool D3plotReader::Open(const std::string& root, D3plotUse use, InputError& error, D3plotCut cut) {
  std::vector<std::string> members;
  if (!FindD3plotMembers(root, members, error)) return false;
  return OpenMembers(members, use, error, cut);
}

bool D3plotReader::OpenMembers(const std::vector<std::string>& members, D3plotUse use, InputError& error,
                               D3plotCut cut) {
  D3plotOpenCache* const cache = D3plotOpenCache::Active();
  std::vector<MemberStamp> stamps;
  if (cache) stamps = StampsOf(members);
  if (cache && cache->entry_ && !stamps.empty() && cache->entry_->stamps == stamps && cache->entry_->cut == cut &&
      (use != D3plotUse::kHistory || cache->entry_->opened.has_positions_)) {
    CopyOpening(cache->entry_->opened);
    members_ = members;  // as this caller names them, for its messages
    if (cut_short_) cut_short_->member = members_.back();
    next_ = 0;
    file_.reset();
    requests_.clear();
    request_kinds_.clear();
    shell_record_.clear();
    return true;
  }
  if (!OpenFiles(members, use, error, cut)) return false;
  if (cache && !stamps.empty()) {
    cache->entry_ = std::make_unique<D3plotOpenCache::Entry>();
    cache->entry_->stamps = std::move(stamps);
    cache->entry_->cut = cut;
    cache->entry_->opened.CopyOpening(*this);
  }
  return true;
}

bool D3plotReader::OpenFiles(const std::vector<std::string>& members, D3plotUse use, InputError& error,
                             D3plotCut cut) {
  members_ = members;
  cut_short_.reset();
  geometry_ = std::make_shared<const D3plotGeometry>();
  times_.clear();
  states_.clear();
  next_ = 0;
  file_.reset();
  if (members_.empty()) {
    error = {"", 0, "a d3plot root file", "no file"};
    return false;
  }
  const std::string& root = members_[0];
  try {
    FileInput in;
    in.Open(members_[0]);
    const d3plot_detail::Control c = d3plot_detail::ReadControl(in);
    // A model without nodes has nothing to show; its states could be a
    // single word each, and the time table as large as the file many times.
    if (c.numnp == 0) Fail(root, 16 * U(c.format.word_size), "at least one node (NUMNP, word 16)", "0");
    if (use == D3plotUse::kHistory && c.iu == 0)
      Fail(root, 20 * U(c.format.word_size), "node positions in the states (IU = 1 or 2, word 20)",
           "IU = 0: the file holds no node positions");
    d3plot_detail::GeometryLayout g;
    auto geometry = std::make_shared<D3plotGeometry>();
    d3plot_detail::ReadGeometry(in, c, *geometry, g);
    geometry_ = std::move(geometry);
    format_ = c.format;
    has_positions_ = c.iu != 0;
    words_ = {c.it, c.iu, c.iv, c.ia, c.nv3d, c.nv3dt, c.nv1d, c.nv2d, 0, c.neiph, c.neips, {}, c.idtdt};
    words_.maxint = c.mdlopt == 2 ? -c.maxint - 10000 : c.mdlopt == 1 ? -c.maxint : c.maxint;
    for (int k = 0; k < 4; ++k) words_.ioshl[k] = c.ioshl[k];
    displacements_ = c.iu == 2;
    deletion_ = c.mdlopt == 1 ? D3plotDeletion::kNodes : c.mdlopt == 2 ? D3plotDeletion::kElements : D3plotDeletion::kNone;
    const StateLayout s = LayoutOf(c, g);
    state_bytes_ = d3plot_detail::Times(s.words, U(c.format.word_size));
    positions_word_ = s.positions;
    deletion_word_ = s.deletion;
    globals_ = U(c.nglbv);
    temperature_word_ = s.temperature;
    velocity_word_ = s.velocity;
    acceleration_word_ = s.acceleration;
    for (int k = 0; k < 3; ++k) element_word_[k] = s.elements[k];
    material_types_ = g.material_types;
    rigid_shells_ = g.rigid_shells;
    requests_.clear();
    request_kinds_.clear();
    shell_record_.clear();
    BuildTimeTable(g.states_start, cut);
  } catch (const Fault& f) {
    error = f.error;
    members_.clear();
    times_.clear();
    states_.clear();
    cut_short_.reset();
    return false;
  }
  return true;
}

void D3plotReader::BuildTimeTable(std::uint64_t root_states_start, D3plotCut cut) {
  const std::uint64_t w = U(format_.word_size);
  d3plot_detail::ByteBuffer word;
  for (std::size_t m = 0; m < members_.size(); ++m) {
    FileInput in;
    in.Open(members_[m]);
    std::uint64_t p = m == 0 ? root_states_start : 0;
    const std::uint64_t end = in.ContentEnd(p);
    // Only the last member may end inside a state: the run stopped there.
    const bool last = m + 1 == members_.size();
    auto cut_short = [&] {
      if (!last || cut == D3plotCut::kRefuse) return false;
      cut_short_ = D3plotCutShort{members_[m], p, in.Size(), state_bytes_, times_.size()};
      return true;
    };
    while (p < end) {
      if (in.Size() - p < w) {
        if (cut_short()) break;
        Fail(in.Path(), p, "a state's time word", "the end of the file after " + std::to_string(in.Size() - p) + " bytes");
      }
      in.ReadAt(p, w, word, "a state's time word");
      if (d3plot_detail::IsEndMarker(format_, word.data())) break;
      const double time = RealWord(format_, word.data());
      if (!std::isfinite(time)) Fail(in.Path(), p, "a state's time word", "a value that is not a finite number");
      if (state_bytes_ > in.Size() - p) {
        if (cut_short()) break;
        Fail(in.Path(), p,
             "a state of " + std::to_string(state_bytes_) + " bytes (time " + std::to_string(time) + ")",
             "the end of the file after " + std::to_string(in.Size() - p) + " bytes" +
                 (last ? "" : " (a member cut short before the last one)"));
      }
      times_.push_back(time);
      states_.push_back({static_cast<std::uint32_t>(m), p});
      p += state_bytes_;
    }
  }
}

D3plotReader::Status D3plotReader::NextState(D3plotState& state, InputError& error) {
  if (!has_positions_ && !members_.empty()) {
    error = {members_[0], 0, "node positions in the states (IU = 1 or 2, word 20)",
             "IU = 0: the file holds no node positions"};
    return Status::kError;
  }
  if (next_ >= states_.size()) return Status::kEnd;
  try {
    ReadState(state, true);
  } catch (const Fault& f) {
    error = f.error;
    return Status::kError;
  }
  ++next_;
  return Status::kState;
}

D3plotReader::Status D3plotReader::NextFlags(D3plotState& state, InputError& error) {
  if (next_ >= states_.size()) return Status::kEnd;
  try {
    ReadState(state, false);
  } catch (const Fault& f) {
    error = f.error;
    return Status::kError;
  }
  ++next_;
  return Status::kState;
}

void D3plotReader::ReadPositions(D3plotState& state, const StateAt& at) {
  const std::size_t w = static_cast<std::size_t>(format_.word_size);
  const std::size_t nodes = geometry_->coordinates.size();
  file_->ReadAt(at.offset, (positions_word_ + 3 * nodes) * w, buffer_, "a state's time and node positions");
  const unsigned char* words = buffer_.data();
  state.time = RealWord(format_, words);
  ReadGlobals(state);
  ReservePrefaulted(state.positions, nodes);
  state.positions.resize(nodes);
  if (nodes > 0) ConvertReals(format_, words + positions_word_ * w, 3 * nodes, state.positions.front().data());
  const bool finite = nodes == 0 || AllFinite(state.positions.front().data(), 3 * nodes);
  for (std::size_t n = 0; n < nodes && !finite; ++n)
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(state.positions[n][a]))
        Fail(members_[at.member], at.offset + (positions_word_ + 3 * n + static_cast<std::size_t>(a)) * w,
             std::string("a finite ") + "xyz"[a] + (displacements_ ? " displacement" : " coordinate") + " of node " +
                 std::to_string(geometry_->node_ids[n]) + " in the state at time " + std::to_string(state.time),
             d3plot_detail::FiniteText(state.positions[n][a]));
  if (displacements_)
    for (std::size_t n = 0; n < nodes; ++n) {
      const Vec3 initial = geometry_->coordinates[n];
      for (int a = 0; a < 3; ++a) state.positions[n][a] += initial[a];
    }
}

void D3plotReader::ReadFloatPositions(D3plotState& state, const StateAt& at) {
  const std::size_t nodes = geometry_->coordinates.size();
  file_->ReadAt(at.offset, (1 + std::min<std::uint64_t>(globals_, 3)) * 4, buffer_, "a state's time and global values");
  state.time = RealWord(format_, buffer_.data());
  ReadGlobals(state);
  state.positions.clear();
  ReservePrefaulted(state.float_positions, nodes);
  state.float_positions.resize(nodes);
  if (nodes == 0) return;
  float* xyz = state.float_positions.front().data();
  // Read in slices that stay in the cache while they are checked, rather
  // than checking the whole state in a second pass over memory.
  constexpr std::size_t kSlice = 1 << 18;
  bool finite = true;
  for (std::size_t first = 0; first < 3 * nodes; first += kSlice) {
    const std::size_t count = std::min(kSlice, 3 * nodes - first);
    float* slice = xyz + first;
    file_->ReadInto(at.offset + (positions_word_ + first) * 4, 4 * count, slice, "a state's node positions");
    HostFloats(format_, slice, count);
    finite = AllFinite(slice, count) && finite;
  }
  if (finite) return;
  const std::size_t bad = static_cast<std::size_t>(std::find_if(xyz, xyz + 3 * nodes, [](float v) { return !std::isfinite(v); }) - xyz);
  Fail(members_[at.member], at.offset + (positions_word_ + bad) * 4,
       std::string("a finite ") + "xyz"[bad % 3] + " coordinate of node " + std::to_string(geometry_->node_ids[bad / 3]) +
           " in the state at time " + std::to_string(state.time),
       d3plot_detail::FiniteText(xyz[bad]));
}

// buffer_ holds the state's first words: the time, then the global values.
// The energies only feed plots: one that is not a finite number is kept as
// NaN (a gap in the plot) rather than stopping a run whose positions are
// sound.
void D3plotReader::ReadGlobals(D3plotState& state) {
  const std::size_t w = static_cast<std::size_t>(format_.word_size);
  double* energies[3] = {&state.globals.kinetic_energy, &state.globals.internal_energy, &state.globals.total_energy};
  for (std::size_t k = 0; k < 3; ++k) {
    *energies[k] = k < globals_ ? RealWord(format_, buffer_.data() + (1 + k) * w) : 0.0;
    if (!std::isfinite(*energies[k])) *energies[k] = std::numeric_limits<double>::quiet_NaN();
  }
}

void D3plotReader::ReadState(D3plotState& state, bool positions) {
  const StateAt at = states_[next_];
  if (!file_ || file_member_ != at.member) {
    if (!file_) file_ = std::make_unique<FileInput>();
    file_->Open(members_[at.member]);
    file_member_ = at.member;
  }
  // Only the time, the positions (when asked for) and the deletion flags are read; the rest
  // of the state is passed over.
  const std::size_t w = static_cast<std::size_t>(format_.word_size);
  const std::size_t nodes = geometry_->coordinates.size();
  if (!positions) {
    file_->ReadAt(at.offset, (1 + std::min<std::uint64_t>(globals_, 3)) * w, buffer_, "a state's time and global values");
    state.time = RealWord(format_, buffer_.data());
    ReadGlobals(state);
    state.positions.clear();
    state.results.clear();
  } else {
    if (FloatPositions())
      ReadFloatPositions(state, at);
    else
      ReadPositions(state, at);
    ReadResults(state, at);
  }

  const D3plotGeometry& g = *geometry_;
  const std::size_t flag_words = deletion_ == D3plotDeletion::kNodes      ? nodes
                                 : deletion_ == D3plotDeletion::kElements ? g.solids.Size() + g.thick_shells.Size() +
                                                                               g.shells.Size() + g.beams.Size()
                                                                          : 0;
  if (flag_words == 0) return;
  // Each kind's flags in blocks of words: no buffer of all the state's flag
  // words beside the flags.
  constexpr std::size_t kBlock = 1 << 18;
  std::uint64_t word = deletion_word_;
  auto read = [&](std::size_t count, std::vector<std::uint8_t>& out) {
    ReservePrefaulted(out, count);
    out.resize(count);
    for (std::size_t first = 0; first < count; first += kBlock) {
      const std::size_t n = std::min(kBlock, count - first);
      file_->ReadAt(at.offset + (word + first) * w, n * w, flag_buffer_, "a state's deletion flags");
      ZeroWordFlags(format_, flag_buffer_.data(), n, out.data() + first);
    }
    word += count;
  };
  if (deletion_ == D3plotDeletion::kNodes) {
    read(nodes, state.node_hidden);
  } else {
    read(g.solids.Size(), state.solid_deleted);
    read(g.thick_shells.Size(), state.thick_shell_deleted);
    read(g.shells.Size(), state.shell_deleted);
    read(g.beams.Size(), state.beam_deleted);
  }
}

bool D3plotReader::RequestResults(const std::vector<ResultRequest>& requests, std::string& error) {
  if (members_.empty()) {
    error = "no d3plot database is open";
    return false;
  }
  const D3plotResults held = D3plotResultsOf(words_, *geometry_);
  const std::vector<std::string> all = held.All();
  auto holds = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  auto listed = [&] {
    std::string text;
    for (const std::string& n : all) text += (text.empty() ? "" : ", ") + n;
    if (text.empty()) text = "no results";
    if (holds(held.shells, "von-mises") || holds(held.thick_shells, "von-mises") ||
        holds(held.shells, "plastic-strain") || holds(held.thick_shells, "plastic-strain"))
      text += " (shell and thick-shell values also at :mid, :inner or :outer)";
    return text;
  };
  std::vector<std::uint8_t> kinds(requests.size(), 0);
  bool shells = false;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const ResultRequest& r = requests[i];
    const std::string name = IsDisplacementResult(r.quantity) ? "displacement" : ResultName({r.quantity, ShellSurface::kMaximum});
    const std::vector<std::string>* per_kind[3] = {&held.solids, &held.thick_shells, &held.shells};
    for (int k = 0; k < 3; ++k)
      if (IsElementResult(r.quantity) && holds(*per_kind[k], name)) kinds[i] |= static_cast<std::uint8_t>(1 << k);
    const bool layered = (kinds[i] & 6) != 0;
    if (!holds(all, name) || (r.surface != ShellSurface::kMaximum && !layered)) {
      error = members_[0] + ": " +
              (holds(all, name) ? ResultName(r) + " chooses a shell surface, but no shells or thick shells hold " + name
                                : "the states hold no " + ResultName(r)) +
              "; they hold: " + listed();
      return false;
    }
    shells = shells || (kinds[i] & 4) != 0;
  }
  // The states skip the shells of rigid parts (NUMRBE of them): the other
  // shells' records follow each other in the geometry's order.
  std::vector<std::int64_t> records;
  if (shells) {
    records.resize(geometry_->shells.Size());
    std::int64_t next = 0;
    for (std::size_t e = 0; e < records.size(); ++e) {
      const std::size_t part = static_cast<std::size_t>(geometry_->shells.parts[e]);
      const bool rigid = part < material_types_.size() && material_types_[part] == 20;
      records[e] = rigid ? -1 : next++;
    }
    const std::int64_t rigid = static_cast<std::int64_t>(records.size()) - next;
    if (rigid != rigid_shells_) {
      error = members_[0] + ": the material types make " + std::to_string(rigid) +
              " shells rigid, but NUMRBE says " + std::to_string(rigid_shells_) +
              ": the shells' values cannot be placed";
      return false;
    }
  }
  shell_record_ = std::move(records);
  requests_ = requests;
  request_kinds_ = kinds;
  return true;
}

void D3plotReader::ReadResults(D3plotState& state, const StateAt& at) {
  state.results.resize(requests_.size());
  bool kinds[3] = {};
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    D3plotResultValues& v = state.results[i];
    for (auto* list : {&v.nodes, &v.solids, &v.thick_shells, &v.shells}) list->clear();
    const ResultQuantity q = requests_[i].quantity;
    if (IsDisplacementResult(q)) continue;
    if (!IsElementResult(q)) {
      ReadNodeResult(at, q, state.time, v.nodes);
      continue;
    }
    for (int k = 0; k < 3; ++k) kinds[k] = kinds[k] || (request_kinds_[i] >> k & 1) != 0;
  }
  for (int k = 0; k < 3; ++k)
    if (kinds[k]) ReadElementResults(state, at, k);
}

void D3plotReader::ReadNodeResult(const StateAt& at, ResultQuantity q, double time, std::vector<float>& out) {
  const std::size_t w = static_cast<std::size_t>(format_.word_size);
  const std::size_t nodes = geometry_->coordinates.size();
  // Velocities and accelerations: 3 per node, their magnitude; temperatures:
  // 1 per node, or 3 (IT = 3: the layers of a thermal shell), the largest.
  const bool temperature = q == ResultQuantity::kTemperature;
  const std::size_t per = temperature ? (words_.it % 10 == 3 ? 3 : 1) : 3;
  const std::uint64_t word = temperature ? temperature_word_ : q == ResultQuantity::kVelocity ? velocity_word_ : acceleration_word_;
  const char* what = temperature ? "temperature" : q == ResultQuantity::kVelocity ? "velocity" : "acceleration";
  file_->ReadAt(at.offset + word * w, per * nodes * w, result_buffer_, std::string("a state's node ") + what + "s");
  scratch_.resize(per * nodes);
  if (!scratch_.empty()) ConvertReals(format_, result_buffer_.data(), scratch_.size(), scratch_.data());
  out.resize(nodes);
  for (std::size_t n = 0; n < nodes; ++n) {
    const double* v = scratch_.data() + per * n;
    for (std::size_t a = 0; a < per; ++a)
      if (!std::isfinite(v[a]))
        Fail(members_[at.member], at.offset + (word + per * n + a) * w,
             std::string("a finite ") + what + " of node " + std::to_string(geometry_->node_ids[n]) +
                 " in the state at time " + std::to_string(time),
             d3plot_detail::FiniteText(v[a]));
    out[n] = static_cast<float>(temperature ? *std::max_element(v, v + per) : std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
}

void D3plotReader::ReadElementResults(D3plotState& state, const StateAt& at, int kind) {
  static const char* const kKindNames[3] = {"solid", "thick shell", "shell"};
  const D3plotElements* elements[3] = {&geometry_->solids, &geometry_->thick_shells, &geometry_->shells};
  const D3plotElements& e = *elements[kind];
  const RecordLayout layout = d3plot_detail::RecordLayoutOf(words_, static_cast<ElementKind>(kind));
  const std::size_t w = static_cast<std::size_t>(format_.word_size);
  const bool skips = kind == d3plot_detail::kShellRecords;
  const std::size_t records = skips ? e.Size() - static_cast<std::size_t>(rigid_shells_) : e.Size();
  const std::size_t record_bytes = static_cast<std::size_t>(layout.words) * w;
  const std::uint64_t start = at.offset + element_word_[kind] * w;
  // The block is read a few megabytes at a time.
  const std::size_t chunk = std::max<std::size_t>(1, (std::size_t{1} << 22) / std::max<std::size_t>(record_bytes, 1));
  std::size_t chunk_begin = 0, chunk_end = 0;
  const std::size_t used = static_cast<std::size_t>(layout.used);
  scratch_.resize(used);
  std::vector<D3plotResultValues>& results = state.results;
  auto values = [&](std::size_t i) -> std::vector<float>& {
    return kind == 0 ? results[i].solids : kind == 1 ? results[i].thick_shells : results[i].shells;
  };
  for (std::size_t i = 0; i < requests_.size(); ++i)
    if (request_kinds_[i] >> kind & 1) values(i).assign(e.Size(), std::numeric_limits<float>::quiet_NaN());
  for (std::size_t n = 0; n < e.Size(); ++n) {
    const std::int64_t record = skips ? shell_record_[n] : static_cast<std::int64_t>(n);
    if (record < 0) continue;  // a rigid shell: no values in the state
    const std::size_t r = static_cast<std::size_t>(record);
    if (r >= chunk_end) {
      chunk_begin = r;
      chunk_end = std::min(records, r + chunk);
      file_->ReadAt(start + chunk_begin * record_bytes, (chunk_end - chunk_begin) * record_bytes, result_buffer_,
                    std::string("a state's ") + kKindNames[kind] + " values");
    }
    const d3plot_detail::RecordWords words{result_buffer_.data() + (r - chunk_begin) * record_bytes, format_};
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      if (!(request_kinds_[i] >> kind & 1)) continue;
      const double v = d3plot_detail::RecordValue(words, layout, requests_[i]);
      if (!std::isfinite(v)) {
        // The first word that is not a finite number, or the record itself
        // when only the result overflows.
        ConvertReals(format_, words.bytes, used, scratch_.data());
        std::size_t bad = 0;
        while (bad < used && (std::isfinite(scratch_[bad]) ||
                              !d3plot_detail::UsesWord(layout, requests_[i], static_cast<std::int64_t>(bad))))
          ++bad;
        Fail(members_[at.member], start + static_cast<std::uint64_t>(record) * record_bytes + (bad < used ? bad : 0) * w,
             "finite values for the " + ResultName(requests_[i]) + " of " + kKindNames[kind] + " " +
                 std::to_string(e.ids[n]) + " in the state at time " + std::to_string(state.time),
             bad < used ? d3plot_detail::FiniteText(scratch_[bad]) + " in word " + std::to_string(bad) + " of its record"
                        : "a value beyond the range of numbers");
      }
      values(i)[n] = static_cast<float>(std::clamp(v, -static_cast<double>(std::numeric_limits<float>::max()),
                                                   static_cast<double>(std::numeric_limits<float>::max())));
    }
  }
}

}  // namespace quarvis
