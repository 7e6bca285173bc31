#include "model/animation_frames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <system_error>

#include "common/line_fields.h"
#include "common/line_reader.h"
#include "common/number_format.h"
#include "common/worker_threads.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_model_match.h"
#include "d3plot/d3plot_reader.h"

namespace quarvis {

namespace {

// Columns of the time line's label before the time value.
constexpr std::size_t kLabelColumns = 14;

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The solver's layout of a history value after its sign, d.dddddddE+xx
// (eight digits, a two-digit exponent), taken in one go: the digits and
// the power of ten are those the general way below finds, and so is the
// double. False for anything else.
constexpr std::ptrdiff_t kFixedRealChars = 13;
bool FixedReal(const char* q, const char* end, bool negative, double& value) {
  if (end - q < kFixedRealChars || q[1] != '.' || q[9] != 'E' || (q[10] != '+' && q[10] != '-')) return false;
  if (end - q > kFixedRealChars && !IsBlank(q[kFixedRealChars])) return false;
  // The eight digits as one word, the first lowest.
  std::uint64_t word;
  std::memcpy(&word, q + 1, sizeof word);
  word = (word & ~std::uint64_t{0xff}) | static_cast<unsigned char>(q[0]);
  if ((word & 0xf0f0f0f0f0f0f0f0ull) != 0x3030303030303030ull ||
      ((word + 0x0606060606060606ull) & 0xf0f0f0f0f0f0f0f0ull) != 0x3030303030303030ull)
    return false;
  if (q[11] < '0' || q[11] > '9' || q[12] < '0' || q[12] > '9') return false;
  word -= 0x3030303030303030ull;
  word = word * 10 + (word >> 8);  // pairs of digits
  word = (((word & 0x000000ff000000ffull) * 0x000f424000000064ull) +
          (((word >> 16) & 0x000000ff000000ffull) * 0x0000271000000001ull)) >>
         32;
  const std::uint32_t digits = static_cast<std::uint32_t>(word);
  const int e = (q[11] - '0') * 10 + (q[12] - '0');
  const int exponent = (q[10] == '-' ? -e : e) - 7;
  double v = static_cast<double>(digits);
  if (digits != 0) {
    if (exponent < -22 || exponent > 22) return false;
    v = exponent < 0 ? v / kExactPow10[-exponent] : v * kExactPow10[exponent];
  }
  value = negative ? -v : v;
  return true;
}

// One blank-separated decimal token at p, for the common case only: at most
// 15 significant digits and a power of ten up to 22, where digits * 10^e (or
// digits / 10^-e) is one correctly rounded operation on exact values, hence
// the same double as the library's conversion. False for anything else
// (the caller then takes the general parser, which also reports faults).
bool FastReal(const char*& p, const char* end, double& value) {
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
  if (FixedReal(q, end, negative, value)) {
    p = q + kFixedRealChars;
    return true;
  }
  std::uint64_t digits = 0;
  int significant = 0, exponent = 0;
  bool any = false;
  for (; q < end && *q >= '0' && *q <= '9'; ++q, any = true) {
    if (digits == 0 && *q == '0') continue;
    digits = digits * 10 + static_cast<unsigned>(*q - '0');
    ++significant;
  }
  if (q < end && *q == '.') {
    for (++q; q < end && *q >= '0' && *q <= '9'; ++q, any = true) {
      --exponent;
      if (digits == 0 && *q == '0') continue;
      digits = digits * 10 + static_cast<unsigned>(*q - '0');
      ++significant;
    }
  }
  if (!any || significant > 15) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative_exponent = false;
    if (q < end && (*q == '-' || *q == '+')) negative_exponent = *q++ == '-';
    if (q == end || *q < '0' || *q > '9') return false;
    int e = 0;
    for (; q < end && *q >= '0' && *q <= '9' && e < 1000; ++q) e = e * 10 + (*q - '0');
    exponent += negative_exponent ? -e : e;
  }
  if (q < end && !IsBlank(*q)) return false;
  double v = static_cast<double>(digits);
  if (digits != 0) {
    if (exponent < -22 || exponent > 22) return false;
    v = exponent < 0 ? v / kExactPow10[-exponent] : v * kExactPow10[exponent];
  }
  value = negative ? -v : v;
  p = q;
  return true;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

// A node line "<column> number dx dy dz" of plain numbers; false for
// anything else.
bool FastNodeLine(std::string_view line, std::int32_t& number, double d[3]) {
  if (line.empty()) return false;
  const char* p = SkipBlanks(line.data() + 1, line.data() + line.size());
  const char* end = line.data() + line.size();
  bool negative = false;
  if (p < end && *p == '-') negative = true, ++p;
  const char* first = p;
  std::int64_t n = 0;
  for (; p < end && *p >= '0' && *p <= '9' && p - first < 11; ++p) n = n * 10 + (*p - '0');
  if (p == first || p - first >= 11 || (p < end && !IsBlank(*p))) return false;
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  number = static_cast<std::int32_t>(n);
  for (int k = 0; k < 3; ++k) {
    p = SkipBlanks(p, end);
    if (!FastReal(p, end, d[k])) return false;
  }
  return true;
}

// Node lines handed to a worker thread, and what it made of them.
struct NodeUpdate {
  std::int32_t slot;
  Vec3 position;
};
struct NodeBatch {
  std::string text;  // whole lines as the file holds them, each ending in a line feed
  std::size_t lines = 0;  // counted by the parsing
  std::vector<NodeUpdate> updates;  // in line order
  std::vector<Vec3> displacements;  // of each update, as listed, unscaled; when asked for
  std::size_t fault_line = 0;       // the first faulty line (1 for the first of the batch), 0 when none
  std::string expected, found;
  std::size_t model_nodes = 0;      // lines naming a node of the model
  std::int32_t first_number = 0;    // the node number of the first line

  void Reset() {
    text.clear();
    updates.clear();
    displacements.clear();
    lines = 0;
    fault_line = 0;
    model_nodes = 0;
    first_number = 0;
  }
};
// A batch is handed over once its text holds this many bytes (about 32,000
// node lines).
constexpr std::size_t kBatchBytes = std::size_t{2} << 20;
// The history is read in chunks of this size; a batch holds at most one
// more than kBatchBytes.
constexpr std::size_t kHistoryChunk = std::size_t{1} << 20;

void ParseNodeBatch(NodeBatch& b, const ModelTables& model, const std::vector<std::int32_t>& slot_of_record,
                    double scale, bool displacements) {
  std::size_t at = 0, i = 0;
  std::size_t run = 0;  // the lines list the nodes mostly in the order of their records
  for (; at < b.text.size(); ++i) {
    const std::size_t end = b.text.find('\n', at);
    std::string_view line(b.text.data() + at, end - at);
    at = end + 1;
    // A carriage return before the line feed is no part of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::int32_t number = 0;
    double d[3];
    if (!FastNodeLine(line, number, d)) {
      LineFields fields(line.empty() ? line : line.substr(1));
      std::string_view token;
      const char* fault = nullptr;
      if (!fields.NextToken(token) || !ParseInt32(token, number)) fault = "a node number after the first column";
      for (int k = 0; k < 3 && !fault; ++k)
        if (!fields.NextToken(token) || !ParseReal(token, d[k])) fault = "three displacements after the node number";
      if (fault) {
        b.fault_line = i + 1;
        b.lines = i + 1;
        b.expected = fault;
        b.found = QuoteFound(line);
        return;
      }
    }
    if (i == 0) b.first_number = number;
    const std::int32_t r = model.NodeRecord(number, run);
    if (r >= 0) ++b.model_nodes;
    if (r < 0 || slot_of_record[r] < 0) continue;
    const Vec3& p = model.nodeXYZ[r];
    b.updates.push_back({slot_of_record[r], {d[0] * scale + p[0], d[1] * scale + p[1], d[2] * scale + p[2]}});
    if (displacements) b.displacements.push_back({d[0], d[1], d[2]});
  }
  b.lines = i;
}

// The offset in text (whole lines) of the first line beginning with "*";
// npos when none does. Node lines hold no "*".
std::size_t StateEnd(std::string_view text) {
  for (std::size_t at = 0;; ++at) {
    at = text.find('*', at);
    if (at == std::string_view::npos || at == 0 || text[at - 1] == '\n') return at;
  }
}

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
  // gets initial + scale * displacement. The lines are taken a chunk of
  // whole lines at a time, parsed in batches on the worker threads and
  // applied here in file order, so that a node listed twice takes its later
  // line and the first fault in the file is reported.
  bool Nodes(const ModelTables& model, const std::vector<std::int32_t>& slot_of_record, double scale,
             std::vector<Vec3>* points, std::vector<Vec3>* displacements) {
    const unsigned threads = WorkerThreads();
    std::deque<std::future<std::unique_ptr<NodeBatch>>> pending;
    std::unique_ptr<NodeBatch> batch;
    // The batches' lines are counted as they are parsed, and taken into the
    // line number as they are applied.
    const long first_line = in_.LineNumber() + 1;
    long applied_lines = 0;
    auto apply = [&](NodeBatch& b) {
      if (listed_ == 0) first_listed_ = b.first_number;
      listed_ += b.lines;
      const long batch_line = first_line + applied_lines;
      applied_lines += static_cast<long>(b.lines);
      in_.Consume(0, static_cast<long>(b.lines));
      model_nodes_ += b.model_nodes;
      for (const NodeUpdate& u : b.updates) (*points)[u.slot] = u.position;
      if (displacements)
        for (std::size_t i = 0; i < b.updates.size(); ++i) (*displacements)[b.updates[i].slot] = b.displacements[i];
      if (b.fault_line == 0) return true;
      error_ = {in_.Path(), batch_line + static_cast<long>(b.fault_line) - 1, b.expected, b.found};
      return false;
    };
    auto apply_pending = [&](std::size_t keep) {
      while (pending.size() > keep) {
        std::unique_ptr<NodeBatch> done = pending.front().get();
        pending.pop_front();
        if (!apply(*done)) return false;
        spare_.push_back(std::move(done));
      }
      return true;
    };
    const bool want_displacements = displacements != nullptr;
    auto submit = [&]() {
      if (!batch || batch->text.empty()) return true;
      if (threads <= 1) {
        ParseNodeBatch(*batch, model, slot_of_record, scale, want_displacements);
        const bool ok = apply(*batch);
        spare_.push_back(std::move(batch));
        return ok;
      }
      // The batch is owned by whichever call of parse runs: a thread's, or
      // this thread's when taking its result, if the system cannot start one.
      NodeBatch* const raw = batch.release();
      auto parse = [raw, &model, &slot_of_record, scale, want_displacements] {
        std::unique_ptr<NodeBatch> b(raw);
        ParseNodeBatch(*b, model, slot_of_record, scale, want_displacements);
        return b;
      };
      std::future<std::unique_ptr<NodeBatch>> parsed;
      if (NewThreadsAllowed()) {
        try {
          parsed = std::async(std::launch::async, parse);
        } catch (const std::system_error&) {
        }
      }
      if (!parsed.valid()) parsed = std::async(std::launch::deferred, parse);
      pending.push_back(std::move(parsed));
      return apply_pending(2 * threads);
    };
    for (;;) {
      std::string_view text;
      if (!in_.PeekLines(text)) {
        if (points && (!submit() || !apply_pending(0))) return false;
        return Fail("a node line or a line beginning with \"*\" that ends the state", "the end of the file");
      }
      // The node lines of the chunk: those before a line beginning with "*".
      const std::size_t end = StateEnd(text);
      const std::string_view lines = text.substr(0, end == std::string_view::npos ? text.size() : end);
      if (!points) {
        // A state passed over. A last line of the file without a line end
        // counts as a line.
        in_.Consume(lines.size(), static_cast<long>(std::count(lines.begin(), lines.end(), '\n')) +
                                      (!lines.empty() && lines.back() != '\n' ? 1 : 0));
      } else if (!lines.empty()) {
        if (!batch) {
          if (spare_.empty()) {
            batch = std::make_unique<NodeBatch>();
            batch->text.reserve(kBatchBytes + kHistoryChunk + 1);
          } else {
            batch = std::move(spare_.back());
            spare_.pop_back();
          }
          batch->Reset();
        }
        batch->text.append(lines);
        if (lines.back() != '\n') batch->text.push_back('\n');
        in_.Consume(lines.size(), 0);
      }
      if (end != std::string_view::npos) {
        std::string_view star;
        in_.Next(star);  // the line that ends the state
        return !points || (submit() && apply_pending(0));
      }
      if (points && batch && batch->text.size() >= kBatchBytes && !submit()) return false;
    }
  }

  bool Fail(const std::string& expected, const std::string& found) {
    error_ = {in_.Path(), in_.LineNumber(), expected, found};
    return false;
  }

  // False, with the error set, when the node lines read name no node of the
  // model: the history of another model.
  const D3plotState* State() const { return nullptr; }
  const std::vector<std::array<float, 3>>* Written() const { return nullptr; }

  bool NamedModelNodes() {
    if (listed_ == 0 || model_nodes_ > 0) return true;
    error_ = {in_.Path(), 0, "node numbers of the model's nodes in the history",
              "none of its " + std::to_string(listed_) + " node lines read names one (the first names node " +
                  std::to_string(first_listed_) + "): the history of another model"};
    return false;
  }

 private:
  LineReader& in_;
  InputError& error_;
  std::size_t listed_ = 0, model_nodes_ = 0;
  std::int32_t first_listed_ = 0;
  std::vector<std::unique_ptr<NodeBatch>> spare_;  // parsed batches' buffers, for the next ones
};

// The states of a d3plot database, read like those of a history: each
// state's positions of the surface nodes (matched by node id) become
// initial + scale * (position - initial).
class D3plotStates {
 public:
  D3plotStates(D3plotReader& reader, const ModelTables& model, InputError& error,
               const std::function<void(const D3plotState&)>& each_state)
      : reader_(reader), error_(error), each_state_(each_state) {
    const D3plotGeometry& g = reader.Geometry();
    record_of_node_.assign(g.coordinates.size(), -1);
    for (std::size_t i = 0; i < g.coordinates.size(); ++i) {
      const std::int64_t id = i < g.node_ids.size() ? g.node_ids[i] : static_cast<std::int64_t>(i + 1);
      if (id >= 1 && id <= 2147483647) record_of_node_[i] = model.NodeRecord(static_cast<std::int32_t>(id));
    }
  }

  // A database holds every node of its model, where the model puts it.
  bool HoldsModelNodes(const std::string& path, const ModelTables& model) {
    std::vector<ModelNode> wanted(model.nodeXYZ.size());
    for (std::size_t r = 0; r < wanted.size(); ++r) wanted[r] = {model.node_numbers[r], model.nodeXYZ[r], -1};
    for (std::size_t i = 0; i < record_of_node_.size(); ++i)
      if (record_of_node_[i] >= 0) wanted[static_cast<std::size_t>(record_of_node_[i])].database_index = static_cast<std::int32_t>(i);
    const std::string unmatched = UnmatchedModelNodes(wanted, reader_.Geometry(), "the model's", "nodes");
    if (unmatched.empty()) return true;
    error_ = {path, 0, "a d3plot database of the model, holding every node of the model file where it puts it",
              unmatched + ": the history of another model"};
    return false;
  }

  bool Begin(double& time, bool& end) {
    end = false;
    switch (reader_.NextState(state_, error_)) {
      case D3plotReader::Status::kEnd: end = true; return false;
      case D3plotReader::Status::kError: return false;
      case D3plotReader::Status::kState: break;
    }
    time = state_.time;
    if (each_state_) each_state_(state_);
    return true;
  }

  // Keeps the positions as written (Written()) instead of computing the
  // frames' points, when the reader gives float positions and every surface
  // slot has a node of the database, so that each state writes all of them.
  void KeepWritten(const std::vector<std::int32_t>& slot_of_record, std::size_t slots) {
    reader_.KeepFloatPositions(true);
    if (!reader_.FloatPositions()) {
      reader_.KeepFloatPositions(false);
      return;
    }
    std::vector<std::uint8_t> covered(slots, 0);
    std::size_t count = 0;
    for (const std::int32_t r : record_of_node_)
      if (r >= 0 && slot_of_record[r] >= 0 && !covered[slot_of_record[r]]) covered[slot_of_record[r]] = 1, ++count;
    if (count != slots) {
      reader_.KeepFloatPositions(false);
      return;
    }
    written_.resize(slots);
    keep_written_ = true;
  }

  bool Nodes(const ModelTables& model, const std::vector<std::int32_t>& slot_of_record, double scale,
             std::vector<Vec3>* points, std::vector<Vec3>* displacements) {
    if (!points) return true;
    if (keep_written_) {
      const std::vector<std::array<float, 3>>& q = state_.float_positions;
      for (std::size_t i = 0; i < record_of_node_.size() && i < q.size(); ++i) {
        const std::int32_t r = record_of_node_[i];
        if (r >= 0 && slot_of_record[r] >= 0) written_[slot_of_record[r]] = q[i];
      }
      return true;
    }
    for (std::size_t i = 0; i < record_of_node_.size() && i < state_.positions.size(); ++i) {
      const std::int32_t r = record_of_node_[i];
      if (r < 0 || slot_of_record[r] < 0) continue;
      const Vec3& p = model.nodeXYZ[r];
      const Vec3& q = state_.positions[i];
      (*points)[slot_of_record[r]] = {(q[0] - p[0]) * scale + p[0], (q[1] - p[1]) * scale + p[1],
                                      (q[2] - p[2]) * scale + p[2]};
      if (displacements) (*displacements)[slot_of_record[r]] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    }
    return true;
  }

  const D3plotState* State() const { return &state_; }
  const std::vector<std::array<float, 3>>* Written() const { return keep_written_ ? &written_ : nullptr; }

 private:
  D3plotReader& reader_;
  InputError& error_;
  const std::function<void(const D3plotState&)>& each_state_;
  D3plotState state_;
  std::vector<std::int32_t> record_of_node_;
  bool keep_written_ = false;
  std::vector<std::array<float, 3>> written_;  // per surface slot, with keep_written_
};

template <class States>
bool FillFrames(States& states, const std::string& history_path, const ModelTables& model,
                const std::vector<std::int32_t>& slot_of_record, std::vector<Vec3> current, double scale,
                std::vector<double>& frame_time, const TakeFrameState& take, bool displacements,
                const std::function<bool()>& spacing_ready, InputError& error, bool& last_repeats);

}  // namespace

bool ReadAnimationFrameStates(const std::string& history_path, const ModelTables& model,
                              const std::vector<std::int32_t>& surface_records, double scale,
                              std::vector<double>& frame_time, const TakeFrameState& take,
                              const FrameStateReading& reading, InputError& error, bool strict,
                              std::string* cut_notice, bool* last_repeats) {
  bool repeats = false;
  if (last_repeats) *last_repeats = false;
  std::vector<std::int32_t> slot_of_record(model.nodeXYZ.size(), -1);
  std::vector<Vec3> initial(surface_records.size());
  for (std::size_t s = 0; s < surface_records.size(); ++s) {
    slot_of_record[surface_records[s]] = static_cast<std::int32_t>(s);
    initial[s] = model.nodeXYZ[surface_records[s]];
  }
  frame_time.assign(static_cast<std::size_t>(model.NTIM) + 1, 0.0);

  if (LooksLikeD3plot(history_path)) {
    D3plotReader reader;
    if (!reader.Open(history_path, D3plotUse::kHistory, error,
                     strict ? D3plotCut::kRefuse : D3plotCut::kKeepCompleteStates))
      return false;
    D3plotStates states(reader, model, error, reading.each_state);
    if (!states.HoldsModelNodes(history_path, model)) return false;
    if (reading.opened_d3plot && !reading.opened_d3plot(reader, error)) return false;
    if (reading.written && !reading.displacements) states.KeepWritten(slot_of_record, surface_records.size());
    if (cut_notice && reader.CutShort()) *cut_notice = reader.CutShort()->Notice();
    if (reading.frames_begin && !reading.frames_begin(states.Written() != nullptr)) return false;
    const bool ok = FillFrames(states, history_path, model, slot_of_record, std::move(initial), scale, frame_time,
                               take, reading.displacements, reading.spacing_ready, error, repeats);
    if (last_repeats) *last_repeats = repeats;
    return ok;
  }
  if (const std::string root = D3plotRootOfMember(history_path); !root.empty()) {
    error = {history_path, 0, "a displacement history or the root file of a d3plot family",
             "a member of the family of " + root + ": give the root file " + root + " as the history"};
    return false;
  }
  LineReader in;
  if (!in.Open(history_path, kHistoryChunk)) {
    error = {history_path, 0, "a readable history", "a file that cannot be opened"};
    return false;
  }
  if (!CheckTextFile(history_path, "a displacement history (.tme text, or a d3plot database)", error)) return false;
  if (reading.opened_text && !reading.opened_text(error)) return false;
  if (reading.frames_begin && !reading.frames_begin(false)) return false;
  StateReader states(in, error);
  const bool ok = FillFrames(states, history_path, model, slot_of_record, std::move(initial), scale, frame_time,
                             take, reading.displacements, reading.spacing_ready, error, repeats) &&
                  states.NamedModelNodes();
  if (last_repeats) *last_repeats = repeats;
  return ok;
}

bool ReadAnimationFrames(const std::string& history_path, const ModelTables& model,
                         const std::vector<std::int32_t>& surface_records, double scale,
                         std::vector<double>& frame_time, const TakeFrame& take, InputError& error,
                         bool strict, std::string* cut_notice, bool* last_repeats) {
  return ReadAnimationFrameStates(
      history_path, model, surface_records, scale, frame_time,
      [&take](std::size_t t, const std::vector<Vec3>& points, const FrameState&) { return take(t, points); }, {},
      error, strict, cut_notice, last_repeats);
}

bool ReadAnimationFrames(const std::string& history_path, const ModelTables& model,
                         const std::vector<std::int32_t>& surface_records, double scale, AnimationFrames& frames,
                         InputError& error, bool strict, std::string* cut_notice) {
  frames.points.assign(static_cast<std::size_t>(model.NTIM) + 1, {});
  return ReadAnimationFrames(history_path, model, surface_records, scale, frames.time,
                             [&frames](std::size_t t, const std::vector<Vec3>& points) {
                               frames.points[t] = points;
                               return true;
                             },
                             error, strict, cut_notice, &frames.last_repeats);
}

namespace {

// current: the positions of the frame being filled, starting from the
// undeformed model; each state writes the nodes it lists over the frame
// before.
template <class States>
bool FillFrames(States& states, const std::string& history_path, const ModelTables& model,
                const std::vector<std::int32_t>& slot_of_record, std::vector<Vec3> current, double scale,
                std::vector<double>& frame_time, const TakeFrameState& take_state, bool displacements,
                const std::function<bool()>& spacing_ready, InputError& error, bool& last_repeats) {
  const std::size_t ntim = static_cast<std::size_t>(model.NTIM);
  // The displacements of the frame being filled, when asked for.
  std::vector<Vec3> moved(displacements ? current.size() : 0, Vec3{0.0, 0.0, 0.0});
  std::vector<Vec3>* const moved_out = displacements ? &moved : nullptr;
  // from_state: the frame shows the state read last (not the undeformed model).
  auto take = [&](std::size_t t, const std::vector<Vec3>& points, bool from_state) {
    return take_state(t, points,
                      FrameState{moved_out, states.State(), from_state ? states.Written() : nullptr, !from_state});
  };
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
    if (!take(0, current, false)) return false;
    first = 1;
  }
  const std::size_t needed = first == 1 ? ntim : ntim + 1;
  for (std::size_t t = first;; ++t) {
    // With NTIM 0 and a first state after 0 the state has no frame: read it
    // past without storing it.
    const bool stored = t <= ntim;
    if (stored) frame_time[t] = time;
    if (!states.Nodes(model, slot_of_record, scale, stored ? &current : nullptr, moved_out)) return false;
    if (stored && !take(t, current, true)) return false;
    if (t >= ntim) break;
    if (t == first && spacing_ready && !spacing_ready()) return false;
    // Pass over the states that the spacing factor skips, then read the next.
    for (std::int32_t skip = 1; skip < model.stepIncrement[t]; ++skip) {
      if (!states.Begin(time, end)) return end ? missing(needed) : false;
      ++states_read;
      if (!states.Nodes(model, slot_of_record, scale, nullptr, nullptr)) return false;
    }
    if (!states.Begin(time, end)) {
      if (!end) return false;
      // One state short when the first state is at time 0: the last frame
      // repeats the last state read.
      if (first == 0 && t + 1 == ntim) {
        frame_time[ntim] = frame_time[t];
        if (!take(ntim, current, true)) return false;
        last_repeats = true;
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
