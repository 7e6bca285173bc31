#include "deck/keyword_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/file_lookup.h"
#include "common/huge_pages.h"
#include "common/id_index.h"
#include "common/line_reader.h"
#include "common/vec3.h"
#include "deck/deck_reader.h"
#include "deck/element_shapes.h"
#include "deck/id_set.h"
#include "deck/keyword_cards.h"
#include "deck/keyword_fields.h"
#include "deck/part_names.h"
#include "deck/plain_cards.h"
#include "deck/split_work.h"

namespace quarvis {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargestId = 2147483647;

// Deck files are read a few megabytes at a time, so that runs of plain
// cards come in texts large enough to split among the worker threads.
constexpr std::size_t kDeckChunk = std::size_t{1} << 20;
// Below this a text is parsed by one thread: starting another costs more.
constexpr std::size_t kSplitAbove = std::size_t{1} << 18;

// The text cut at line ends into about equal pieces.
std::vector<std::string_view> SplitAtLines(std::string_view text, std::size_t count) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t i = 1; i < count && from < text.size(); ++i) {
    const std::size_t nl = text.find('\n', std::max(from, text.size() * i / count));
    if (nl == std::string_view::npos) break;
    parts.push_back(text.substr(from, nl + 1 - from));
    from = nl + 1;
  }
  if (from < text.size() || parts.empty()) parts.push_back(text.substr(from));
  return parts;
}

// Affine map of coordinates: p' = m p + t.
struct Transform {
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> t{0, 0, 0};
  bool identity = true;

  Vec3 Apply(const Vec3& p) const {
    if (identity) return p;
    return {m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2] + t[0],
            m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2] + t[1],
            m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2] + t[2]};
  }
  // This map after first: p -> this(first(p)).
  Transform After(const Transform& first) const {
    if (first.identity) return *this;
    if (identity) return first;
    Transform r;
    r.identity = false;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        r.m[i][j] = 0;
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * first.m[k][j];
      }
      r.t[i] = t[i];
      for (int k = 0; k < 3; ++k) r.t[i] += m[i][k] * first.t[k];
    }
    return r;
  }
};

// What an *INCLUDE_TRANSFORM does to the file it includes (and its includes).
struct IncludeContext {
  std::int64_t node_offset = 0;
  std::int64_t element_offset = 0;
  std::int64_t part_offset = 0;
  Transform transform;
};

struct Parameter {
  char type = 'R';  // R, I or C
  std::string text;
  double real = 0;
  bool expression = false;  // defined only by *PARAMETER_EXPRESSION
};

// Where a record was read: file index and line.
struct Place {
  std::uint16_t file = 0;
  std::uint32_t line = 0;
};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

enum class ElementKind { kSolid, kThickShell, kShell, kBeam, kDiscrete, kSeatbelt, kKindCount };
constexpr std::array<const char*, 6> kElementKindNames = {"solid", "thick shell", "shell",
                                                          "beam", "discrete", "seatbelt"};

class KeywordReader {
 public:
  KeywordReader(DeckModel& model, KeywordDeckSummary& summary, InputError& error, const ProgressFn& progress)
      : model_(model), summary_(summary), error_(error), progress_(progress) {}

  bool Run(const std::string& path);

 private:
  // One open file: its lines, and whether the current line is still to be
  // handled (a keyword line that ended the previous block).
  struct Cursor {
    LineReader in;
    std::uint16_t file = 0;
    std::string folder;
    std::string_view line;
    bool have = false;     // line holds a line
    bool pending = false;  // line is not yet consumed
    long card_line = 0;
  };

  bool ReadFile(const std::string& path, const IncludeContext& context, const Cursor* from);
  bool Advance(Cursor& c);
  bool NextCard(Cursor& c, std::string_view& card);
  bool RequireCard(Cursor& c, std::string_view& card, const char* what);
  void SkipBlock(Cursor& c);

  bool Fail(const Cursor& c, const std::string& expected, const std::string& found);
  std::string Where(Place p) const;

  // Field values; a blank field gives its default.
  bool IntField(const Cursor& c, const CardFields& f, int i, const char* what, std::int64_t fallback,
                std::int64_t& value);
  bool IdField(const Cursor& c, const CardFields& f, int i, const char* what, std::int64_t offset,
               std::int32_t& value);
  bool RealField(const Cursor& c, const CardFields& f, int i, const char* what, double fallback, double& value);
  bool Substitute(const Cursor& c, std::string_view& text, bool& negate, std::string& holder, const char* what);
  struct FieldValue {
    std::string_view original, text;  // as written; with a parameter's value in place of its reference
    bool negate = false;              // "-&name"
    std::string holder;               // owns a parameter's value
  };
  bool FieldText(const Cursor& c, const CardFields& f, int i, const char* what, FieldValue& v);

  std::size_t CardsLeft(const Cursor& c, std::size_t card_length) const;
  bool Nodes(Cursor& c, CardFormat format, const IncludeContext& context);
  bool AddNode(const Cursor& c, NodeRecord node, const IncludeContext& context);
  template <typename Parse, typename Add>
  bool PlainCardRun(Cursor& c, Parse parse, Add add);
  bool Parts(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context);
  bool Elements(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context);
  bool Include(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context);
  bool IncludePaths(Cursor& c, bool relative);
  bool Transformation(Cursor& c, CardFormat format, bool titled);
  bool Parameters(Cursor& c, const BlockLayout& layout, CardFormat format);
  bool FileName(Cursor& c, std::string& name, const char* what);
  bool AddElement(const Cursor& c, ElementKind kind, std::int32_t id, std::int32_t part,
                  std::array<std::int32_t, 10> nodes, int corner_count, bool solid_like);
  bool Finish();
  void Report(const Cursor& c);

  DeckModel& model_;
  KeywordDeckSummary& summary_;
  InputError& error_;
  const ProgressFn& progress_;

  CardFormat deck_format_ = CardFormat::kStandard;
  std::vector<std::string> open_files_;  // include stack, canonical paths
  std::vector<std::string> include_paths_;
  std::map<std::string, Parameter> parameters_;
  std::map<std::int64_t, Transform> transforms_;
  std::map<std::string, std::size_t> skipped_index_;

  // Ids read so far, for the duplicate checks; the earlier place of a
  // duplicate is looked up only for its message.
  IdSet node_ids_;
  // Where the nodes were read, by runs of nodes on consecutive lines of one
  // file: a deck's node cards rarely leave that order.
  struct NodeRun {
    std::size_t first = 0;  // node index
    Place place;            // of the first
  };
  std::vector<NodeRun> node_runs_;
  Place NodePlace(std::size_t node) const;
  // The file of an element's line; the table is kept only once an element
  // comes from an include.
  std::uint16_t ElementFile(std::size_t element) const {
    return model_.element_files.empty() ? std::uint16_t{0} : model_.element_files[element];
  }
  std::array<IdSet, static_cast<int>(ElementKind::kKindCount)> element_ids_;
  // Discrete and seatbelt elements (index, ElementKind), in element order:
  // the model's kinds tell every other element's kind.
  std::vector<std::pair<std::size_t, std::uint8_t>> other_line_kinds_;
  ElementKind KindRead(std::size_t element) const;
  std::array<std::vector<PlainCards>, 2> plain_;  // one per worker thread, twice
  IdIndex part_ids_;
  std::vector<Place> part_places_;
  std::uint64_t bytes_done_ = 0;
  long run_line_ = 0;  // PlainCardRun: the line before the piece being added
};

bool KeywordReader::Run(const std::string& path) {
  model_ = DeckModel{};
  if (!ReadFile(path, IncludeContext{}, nullptr)) return false;
  if (!summary_.missing_includes.empty()) {
    error_ = summary_.missing_includes.back();
    return false;
  }
  return Finish();
}

std::string KeywordReader::Where(Place p) const {
  return model_.source_files[p.file] + ", line " + std::to_string(p.line);
}

bool KeywordReader::Fail(const Cursor& c, const std::string& expected, const std::string& found) {
  error_ = {c.in.Path(), c.card_line ? c.card_line : c.in.LineNumber(), expected, found};
  return false;
}

void KeywordReader::Report(const Cursor& c) {
  if (progress_) progress_("reading deck", bytes_done_ + c.in.BytesConsumed(), 0);
}

bool KeywordReader::Advance(Cursor& c) {
  c.have = c.in.Next(c.line);
  c.pending = c.have;
  if (!c.have) c.line = {};
  if (progress_ && (c.in.LineNumber() & 0xffff) == 0) Report(c);
  return c.have;
}

// The next data card of the block: false at the next keyword line (left
// pending) or at the end of the file. Comment lines are passed over.
bool KeywordReader::NextCard(Cursor& c, std::string_view& card) {
  for (;;) {
    if (!c.pending && !Advance(c)) return false;
    if (!c.have) return false;
    if (!c.line.empty() && c.line[0] == '$') {
      c.pending = false;
      continue;
    }
    if (!c.line.empty() && c.line[0] == '*') return false;
    card = c.line;
    c.card_line = c.in.LineNumber();
    c.pending = false;
    return true;
  }
}

bool KeywordReader::RequireCard(Cursor& c, std::string_view& card, const char* what) {
  if (NextCard(c, card)) return true;
  c.card_line = c.in.LineNumber();
  return Fail(c, what, c.have ? "the keyword line " + QuoteFound(c.line) : "the end of the file");
}

void KeywordReader::SkipBlock(Cursor& c) {
  std::string_view card;
  while (NextCard(c, card)) {
  }
}

bool KeywordReader::Substitute(const Cursor& c, std::string_view& text, bool& negate, std::string& holder,
                               const char* what) {
  negate = false;
  std::string_view t = text;
  if (t.size() >= 2 && t[0] == '-' && t[1] == '&') {
    negate = true;
    t.remove_prefix(1);
  }
  if (t.empty() || t[0] != '&') return true;
  std::string name = Upper(TrimBlanks(t.substr(1)));
  auto it = parameters_.find(name);
  if (it == parameters_.end())
    return Fail(c, std::string(what) + " (parameter &" + name + " is not defined by a *PARAMETER)",
                QuoteFound(text));
  if (it->second.expression)
    return Fail(c, std::string(what) + " (parameter &" + name +
                       " is defined only by *PARAMETER_EXPRESSION, whose expressions are not evaluated)",
                QuoteFound(text));
  holder = it->second.text;
  text = holder;
  return true;
}

// The text of field i with a parameter reference replaced by its value;
// false with error_ set for an unknown parameter. empty tells a blank field.
bool KeywordReader::FieldText(const Cursor& c, const CardFields& f, int i, const char* what, FieldValue& v) {
  v.original = v.text = f.Field(i);
  if (v.text.empty()) return true;
  return Substitute(c, v.text, v.negate, v.holder, what);
}

bool KeywordReader::IntField(const Cursor& c, const CardFields& f, int i, const char* what, std::int64_t fallback,
                             std::int64_t& value) {
  FieldValue t;
  if (!FieldText(c, f, i, what, t)) return false;
  if (t.original.empty()) {
    value = fallback;
    return true;
  }
  std::int64_t v = 0;
  if (!ParseDeckInteger(t.text, v)) {
    // A real-valued parameter in an integer field counts when it is whole.
    double r = 0;
    if (t.text.data() != t.original.data() && ParseDeckReal(t.text, r) && r == std::floor(r) && std::fabs(r) < 9e18) {
      v = static_cast<std::int64_t>(r);
    } else {
      return Fail(c, what, QuoteFound(t.original));
    }
  }
  value = t.negate ? -v : v;
  return true;
}

bool KeywordReader::IdField(const Cursor& c, const CardFields& f, int i, const char* what, std::int64_t offset,
                            std::int32_t& value) {
  std::int64_t v = 0;
  if (!IntField(c, f, i, what, 0, v)) return false;
  if (v < 1 || v > kLargestId)
    return Fail(c, std::string(what) + " from 1 to 2147483647",
                f.Field(i).empty() ? "a blank field" : QuoteFound(f.Field(i)));
  v += offset;
  if (v < 1 || v > kLargestId)
    return Fail(c, std::string(what) + " from 1 to 2147483647 after the include's id offset",
                std::to_string(v));
  value = static_cast<std::int32_t>(v);
  return true;
}

bool KeywordReader::RealField(const Cursor& c, const CardFields& f, int i, const char* what, double fallback,
                              double& value) {
  FieldValue t;
  if (!FieldText(c, f, i, what, t)) return false;
  if (t.original.empty()) {
    value = fallback;
    return true;
  }
  double v = 0;
  if (!ParseDeckReal(t.text, v)) return Fail(c, what, QuoteFound(t.original));
  value = t.negate ? -v : v;
  return true;
}

bool KeywordReader::ReadFile(const std::string& path, const IncludeContext& context, const Cursor* from) {
  std::error_code ec;
  std::string canonical = fs::weakly_canonical(fs::path(path), ec).string();
  if (ec) canonical = path;
  if (std::find(open_files_.begin(), open_files_.end(), canonical) != open_files_.end()) {
    std::string chain;
    for (const std::string& f : open_files_) chain += fs::path(f).filename().string() + " -> ";
    chain += fs::path(canonical).filename().string();
    return Fail(*from, "an include that does not include itself", "an include cycle: " + chain);
  }
  if (model_.source_files.size() >= 65535) return Fail(*from, "at most 65535 files", "more includes");

  auto cursor = std::make_unique<Cursor>();
  Cursor& c = *cursor;
  if (!c.in.Open(path, kDeckChunk)) {
    if (from) return Fail(*from, "a readable include file", QuoteFound(path) + " cannot be opened");
    error_ = {path, 0, "a readable deck", "a file that cannot be opened"};
    return false;
  }
  if (!from && c.in.FileSize() == 0) {
    error_ = {path, 0, "a keyword deck", "an empty file"};
    return false;
  }
  if (!CheckTextFile(path, from ? "an include file of keyword text" : "a keyword deck", error_)) return false;
  c.file = static_cast<std::uint16_t>(model_.source_files.size());
  // Named in messages without "." and ".." steps (the file is read by the
  // name it was found under).
  model_.source_files.push_back(fs::path(path).lexically_normal().string());
  summary_.files.push_back(model_.source_files.back());
  c.folder = fs::path(path).parent_path().string();
  open_files_.push_back(canonical);

  while (true) {
    if (!c.pending && !Advance(c)) break;
    std::string_view line = c.line;
    c.pending = false;
    if (line.empty() || line[0] != '*') continue;  // comments, and lines outside any block
    c.card_line = c.in.LineNumber();

    // "*NAME[+|-|%] [more]": the name, its format suffix, the rest.
    std::size_t end = 1;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
    std::string name = Upper(line.substr(1, end - 1));
    std::string_view rest = TrimBlanks(line.substr(end));
    CardFormat format = deck_format_;
    auto suffix = [&](char s) {
      if (s == '+') format = CardFormat::kLong;
      else if (s == '-') format = CardFormat::kStandard;
      else if (s == '%') format = CardFormat::kI10;
    };
    if (!name.empty() && (name.back() == '+' || name.back() == '-' || name.back() == '%')) {
      suffix(name.back());
      name.pop_back();
    } else if (rest.size() == 1 && (rest[0] == '+' || rest[0] == '-' || rest[0] == '%')) {
      suffix(rest[0]);
    }

    BlockLayout layout = LayoutOf(name);
    if (!layout.refusal.empty())
      return Fail(c, "a keyword option whose cards are known",
                  "the option " + layout.refusal + " of *" + PrintableExcerpt(name, 40));
    bool ok = true;
    switch (layout.kind) {
      case BlockKind::kEnd:
        open_files_.pop_back();
        bytes_done_ += c.in.BytesConsumed();
        return true;
      case BlockKind::kKeyword: {
        std::string upper = Upper(rest);
        std::size_t at = upper.find("LONG=");
        if (at != std::string::npos && at + 5 < upper.size()) {
          char v = upper[at + 5];
          deck_format_ = v == 'Y' ? CardFormat::kLong : CardFormat::kStandard;
        }
        SkipBlock(c);
        break;
      }
      case BlockKind::kNode: ok = Nodes(c, format, context); break;
      case BlockKind::kPart: ok = Parts(c, layout, format, context); break;
      case BlockKind::kShell:
      case BlockKind::kSolid:
      case BlockKind::kThickShell:
      case BlockKind::kBeam:
      case BlockKind::kDiscrete:
      case BlockKind::kSeatbelt: ok = Elements(c, layout, format, context); break;
      case BlockKind::kInclude:
      case BlockKind::kIncludeTransform: ok = Include(c, layout, format, context); break;
      case BlockKind::kIncludePath: ok = IncludePaths(c, false); break;
      case BlockKind::kIncludePathRelative: ok = IncludePaths(c, true); break;
      case BlockKind::kTransformation: ok = Transformation(c, format, name.ends_with("_TITLE")); break;
      case BlockKind::kParameter:
      case BlockKind::kParameterExpression: ok = Parameters(c, layout, format); break;
      case BlockKind::kSkip: {
        auto [it, added] = skipped_index_.emplace(name, summary_.skipped.size());
        if (added) summary_.skipped.push_back({PrintableExcerpt(name, 40), 0});
        ++summary_.skipped[it->second].second;
        SkipBlock(c);
        break;
      }
    }
    if (!ok) return false;
  }
  if (c.in.Failed()) return Fail(c, "a readable file", "a read error");
  open_files_.pop_back();
  bytes_done_ += c.in.BytesConsumed();
  return true;
}

// About how many cards like this one the rest of the file holds, at most one
// per 32 bytes and 16 million: room reserved for them up front spares the
// tables their copies as they grow, and pages never written cost no memory.
std::size_t KeywordReader::CardsLeft(const Cursor& c, std::size_t card_length) const {
  const std::uint64_t left = c.in.FileSize() > c.in.BytesConsumed() ? c.in.FileSize() - c.in.BytesConsumed() : 0;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(left / std::max<std::uint64_t>(card_length + 1, 32), std::uint64_t{1} << 24));
}

bool KeywordReader::Nodes(Cursor& c, CardFormat format, const IncludeContext& context) {
  const int id = IdWidth(format), real = RealWidth(format);
  const int widths[4] = {id, real, real, real};
  std::string_view card;
  bool first = true;
  while (NextCard(c, card)) {
    if (IsBlankLine(card)) continue;
    if (first) {
      const std::size_t more = 1 + CardsLeft(c, card.size());
      ReserveLarge(model_.nodes, model_.nodes.size() + more);
      first = false;
    }
    CardFields f(card, widths, 4);
    NodeRecord node;
    if (!IdField(c, f, 0, "a node id", context.node_offset, node.number) ||
        !RealField(c, f, 1, "an x coordinate", 0.0, node.x) || !RealField(c, f, 2, "a y coordinate", 0.0, node.y) ||
        !RealField(c, f, 3, "a z coordinate", 0.0, node.z) || !AddNode(c, node, context))
      return false;
    // The plain cards that follow, in bulk.
    const bool run = PlainCardRun(
        c, [&](std::string_view text, PlainCards& out) { ParsePlainNodeCards(text, id, real, context.node_offset, out); },
        [&](const PlainCards& cards) -> bool {
          for (const PlainNode& n : cards.nodes) {
            c.card_line = run_line_ + n.line;
            if (!AddNode(c, NodeRecord{n.number, n.x, n.y, n.z}, context)) return false;
          }
          return true;
        });
    if (!run) return false;
  }
  return true;
}

Place KeywordReader::NodePlace(std::size_t node) const {
  const auto run = std::prev(std::upper_bound(node_runs_.begin(), node_runs_.end(), node,
                                              [](std::size_t n, const NodeRun& r) { return n < r.first; }));
  return {run->place.file, static_cast<std::uint32_t>(run->place.line + (node - run->first))};
}

bool KeywordReader::AddNode(const Cursor& c, NodeRecord node, const IncludeContext& context) {
  if (!node_ids_.Insert(node.number)) {
    std::size_t earlier = 0;
    while (model_.nodes[earlier].number != node.number) ++earlier;
    return Fail(c, "a node id not defined before",
                "node " + std::to_string(node.number) + ", defined already at " + Where(NodePlace(earlier)));
  }
  Vec3 p = context.transform.Apply({node.x, node.y, node.z});
  node.x = p[0], node.y = p[1], node.z = p[2];
  const std::uint32_t line = static_cast<std::uint32_t>(c.card_line);
  if (node_runs_.empty() || node_runs_.back().place.file != c.file ||
      node_runs_.back().place.line + (model_.nodes.size() - node_runs_.back().first) != line)
    node_runs_.push_back({model_.nodes.size(), {c.file, line}});
  model_.nodes.push_back(node);
  model_.largest_node = std::max(model_.largest_node, node.number);
  return true;
}

// Takes the plain cards at the front of the rest of the file: each text of
// whole lines is cut into one piece per worker thread, parse(piece, out)
// takes the plain cards off each piece's front, and add(out) adds them in
// file order (with run_line_ the line before the piece); false with error_
// set stops the read. With more than one thread, a text's cards are added
// on a thread of their own while the next text is parsed. A piece that
// stops early ends the run, and the line it stopped at is left to the
// general path, as is every piece after it: what is read, and the first
// fault reported, is what a card-by-card read gives.
template <typename Parse, typename Add>
bool KeywordReader::PlainCardRun(Cursor& c, Parse parse, Add add) {
  if (c.pending) return true;
  const std::size_t threads = std::max(1u, WorkerThreads());
  for (std::vector<PlainCards>& buffer : plain_)
    if (buffer.size() < threads) buffer.resize(threads);
  std::thread adder;
  bool added = true;
  auto add_pieces = [&](std::size_t buffer, std::vector<long> lines_before) {
    for (std::size_t i = 0; i < lines_before.size() && added; ++i) {
      run_line_ = lines_before[i];
      added = add(plain_[buffer][i]);
    }
  };
  auto finish = [&] {
    if (adder.joinable()) adder.join();
    return added;
  };
  for (std::size_t buffer = 0;; buffer ^= 1) {
    std::string_view text;
    if (!c.in.PeekLines(text)) return finish();
    const std::vector<std::string_view> parts = SplitAtLines(text, text.size() < kSplitAbove ? 1 : threads);
    std::vector<PlainCards>& cards = plain_[buffer];
    SplitWork(parts.size(), 1, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) parse(parts[i], cards[i]);
    });
    // The pieces up to the first that stopped, and the line before each.
    std::vector<long> lines_before;
    bool stopped = false;
    for (std::size_t i = 0; i < parts.size() && !stopped; ++i) {
      lines_before.push_back(c.in.LineNumber());
      c.in.Consume(cards[i].bytes, cards[i].lines);
      stopped = cards[i].stopped;
    }
    Report(c);
    if (!finish()) return false;
    if (threads == 1) {
      add_pieces(buffer, std::move(lines_before));
      if (!added) return false;
    } else {
      StartThreadOrRun(adder, [&add_pieces, buffer, lines = std::move(lines_before)] { add_pieces(buffer, lines); });
    }
    if (stopped) return finish();
  }
}

bool KeywordReader::Parts(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context) {
  const int w = WideWidth(format);
  const int widths[8] = {w, w, w, w, w, w, w, w};
  std::string_view card;
  // Several parts may follow one another in one block; each starts with its
  // title card, which may be blank.
  while (NextCard(c, card)) {
    std::string title(TrimBlanks(card.substr(0, std::min<std::size_t>(card.size(), 80))));
    if (!NextCard(c, card)) {
      if (title.empty()) return true;  // a blank line closing the block
      c.card_line = c.in.LineNumber();
      return Fail(c, "the part's card with its id (PID SECID MID …)",
                  c.have ? "the keyword line " + QuoteFound(c.line) : "the end of the file");
    }
    CardFields f(card, widths, 8);
    PartRecord part;
    if (!IdField(c, f, 0, "a part id", context.part_offset, part.number)) return false;
    const long id_line = c.card_line;
    if (layout.part_inertia) {
      if (!RequireCard(c, card, "the inertia card (XC YC ZC TM IRCS NODEID)")) return false;
      CardFields inertia(card, widths, 8);
      std::int64_t ircs = 0;
      if (!IntField(c, inertia, 4, "IRCS (0 or 1)", 0, ircs)) return false;
      const int more = 2 + (ircs == 1 ? 1 : 0);
      for (int k = 0; k < more; ++k)
        if (!RequireCard(c, card, "the next inertia card of the part")) return false;
    }
    for (int k = 0; k < layout.part_extra_cards; ++k)
      if (!RequireCard(c, card, ("the option card of *" + layout.name).c_str())) return false;
    if (layout.part_composite) SkipBlock(c);  // layer cards up to the next keyword

    part.name = PartNameFromTitle(title, part.number);
    const std::int32_t position = static_cast<std::int32_t>(model_.parts.size());
    const std::int32_t earlier = part_ids_.Insert(part.number, position);
    if (earlier >= 0) {
      c.card_line = id_line;
      return Fail(c, "a part id not defined before",
                  "part " + std::to_string(part.number) + ", defined already at " + Where(part_places_[earlier]));
    }
    model_.parts.push_back(part);
    summary_.part_titles.push_back(title);
    part_places_.push_back({c.file, static_cast<std::uint32_t>(id_line)});
    model_.largest_part = std::max(model_.largest_part, part.number);
  }
  return true;
}

// A card of *ELEMENT_SHELL_COMPOSITE after the element card: a layer card
// holds a real thickness in columns 11-20 (the second field when free), an
// element card only integers.
bool IsLayerCard(std::string_view card) {
  std::string_view thick;
  if (card.find(',') != std::string_view::npos) {
    std::size_t a = card.find(',');
    std::size_t b = card.find(',', a + 1);
    thick = card.substr(a + 1, b == std::string_view::npos ? b : b - a - 1);
  } else if (card.size() > 10) {
    thick = card.substr(10, 10);
  }
  return thick.find_first_of(".eEdD") != std::string_view::npos;
}

bool KeywordReader::Elements(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context) {
  const int id = IdWidth(format);
  const int widths[10] = {id, id, id, id, id, id, id, id, id, id};
  ElementKind kind = ElementKind::kShell;
  switch (layout.kind) {
    case BlockKind::kSolid: kind = ElementKind::kSolid; break;
    case BlockKind::kThickShell: kind = ElementKind::kThickShell; break;
    case BlockKind::kBeam: kind = ElementKind::kBeam; break;
    case BlockKind::kDiscrete: kind = ElementKind::kDiscrete; break;
    case BlockKind::kSeatbelt: kind = ElementKind::kSeatbelt; break;
    default: break;
  }
  const bool line_element = kind == ElementKind::kBeam || kind == ElementKind::kDiscrete || kind == ElementKind::kSeatbelt;
  // Elements of one card each can be read in bulk.
  const bool plain_layout = layout.fixed_extra_cards == 0 && !layout.thickness_card && !layout.composite_layers &&
                            layout.node_cards == 0 && !layout.two_card_solid;
  PlainElementLayout plain;
  plain.id_width = id;
  plain.node_fields = line_element ? 2 : 8;
  plain.required = line_element ? 2 : kind == ElementKind::kShell ? 3 : 4;
  plain.solid = kind == ElementKind::kSolid;
  plain.id_offset = context.element_offset;
  plain.part_offset = context.part_offset;
  plain.node_offset = context.node_offset;
  std::string_view card;
  bool have_card = NextCard(c, card);
  if (have_card) {
    const std::size_t more = 1 + CardsLeft(c, card.size());
    ReserveLarge(model_.elements, model_.elements.size() + more);
    ReserveLarge(model_.element_lines, model_.element_lines.size() + more);
    ReserveLarge(model_.element_ids, model_.element_ids.size() + more);
    ReserveLarge(model_.element_kinds, model_.element_kinds.size() + more);
  }
  while (have_card) {
    if (IsBlankLine(card)) {
      have_card = NextCard(c, card);
      continue;
    }
    CardFields f(card, widths, 10);
    std::int32_t eid = 0, pid = 0;
    if (!IdField(c, f, 0, "an element id", context.element_offset, eid) ||
        !IdField(c, f, 1, "a part id", context.part_offset, pid))
      return false;
    const long element_line = c.card_line;
    std::array<std::int32_t, 10> nodes{};
    int node_count = line_element ? 2 : kind == ElementKind::kShell ? 8 : 8;
    int corners = kind == ElementKind::kSolid ? layout.corner_count : 8;

    // Solids in the two-card form: "EID PID", then up to ten nodes (the
    // ten-node tetrahedron, or eight nodes of a hexahedron); higher-order
    // solids: "EID PID" then node cards of ten.
    const bool node_cards = kind == ElementKind::kSolid &&
                            (layout.node_cards > 0 || layout.two_card_solid || f.Field(2).empty());
    if (node_cards) {
      const int cards = std::max(1, layout.node_cards);
      int filled = 0;
      std::array<std::int32_t, 10> first{};
      for (int k = 0; k < cards; ++k) {
        if (!RequireCard(c, card, "a card of the solid's node ids")) return false;
        CardFields nf(card, widths, 10);
        for (int i = 0; i < 10; ++i) {
          std::int64_t v = 0;
          if (!IntField(c, nf, i, "a node id", 0, v)) return false;
          if (k == 0) first[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, kLargestId));
          if (v != 0) filled = k * 10 + i + 1;
        }
      }
      nodes = first;
      if (layout.node_cards == 0) {
        // Ten nodes given: a quadratic tetrahedron, drawn by its corners.
        corners = (nodes[8] != 0 || nodes[9] != 0) ? 4 : 8;
      }
      (void)filled;
      c.card_line = element_line;
    } else {
      const int first_node = 2;
      for (int i = 0; i < (line_element ? 2 : 8); ++i) {
        std::int64_t v = 0;
        if (!IntField(c, f, first_node + i, "a node id", 0, v)) return false;
        nodes[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, kLargestId));
      }
      if (kind == ElementKind::kDiscrete || kind == ElementKind::kSeatbelt) node_count = 2;
    }
    (void)node_count;

    // Node ids: 0 only where the layout lets a node be left out.
    const int required = line_element ? 2 : kind == ElementKind::kShell ? 3 : 4;
    for (int i = 0; i < required; ++i) {
      if (nodes[i] < 1) {
        c.card_line = element_line;
        return Fail(c, "node " + std::to_string(i + 1) + " of the " + kElementKindNames[static_cast<int>(kind)] +
                           " element as an id from 1 to 2147483647",
                    nodes[i] == 0 ? "a blank field" : std::to_string(nodes[i]));
      }
    }
    for (std::int32_t& n : nodes) {
      if (n < 0) {
        c.card_line = element_line;
        return Fail(c, "node ids from 1 to 2147483647", std::to_string(n));
      }
      if (n > 0) {
        std::int64_t shifted = static_cast<std::int64_t>(n) + context.node_offset;
        if (shifted > kLargestId) return Fail(c, "node ids up to 2147483647 after the include's offset",
                                              std::to_string(shifted));
        n = static_cast<std::int32_t>(shifted);
      }
    }

    // Cards that follow the element card.
    int extra = layout.fixed_extra_cards;
    if (layout.thickness_card) extra += (kind == ElementKind::kShell && nodes[4] != 0) ? 2 : 1;
    for (int k = 0; k < extra; ++k)
      if (!RequireCard(c, card, ("the option card of *" + layout.name).c_str())) return false;
    c.card_line = element_line;
    if (!AddElement(c, kind, eid, pid, nodes, corners, kind == ElementKind::kSolid || kind == ElementKind::kThickShell))
      return false;
    // One-card elements that follow, in bulk.
    if (plain_layout) {
      const bool run = PlainCardRun(
          c, [&](std::string_view text, PlainCards& out) { ParsePlainElementCards(text, plain, out); },
          [&](const PlainCards& cards) -> bool {
            for (const PlainElement& e : cards.elements) {
              c.card_line = run_line_ + e.line;
              if (!AddElement(c, kind, e.id, e.part, e.nodes, kind == ElementKind::kSolid ? layout.corner_count : 8,
                              kind == ElementKind::kSolid || kind == ElementKind::kThickShell))
                return false;
            }
            return true;
          });
      if (!run) return false;
    }
    have_card = NextCard(c, card);
    if (layout.composite_layers)
      while (have_card && (IsBlankLine(card) || IsLayerCard(card))) have_card = NextCard(c, card);
  }
  return true;
}

ElementKind KeywordReader::KindRead(std::size_t element) const {
  switch (model_.element_kinds[element]) {
    case kSolidElement: return ElementKind::kSolid;
    case kThickShellElement: return ElementKind::kThickShell;
    case kShellElement: return ElementKind::kShell;
    default: break;
  }
  const auto other = std::lower_bound(other_line_kinds_.begin(), other_line_kinds_.end(),
                                      std::pair<std::size_t, std::uint8_t>{element, 0});
  return other != other_line_kinds_.end() && other->first == element ? static_cast<ElementKind>(other->second)
                                                                      : ElementKind::kBeam;
}

bool KeywordReader::AddElement(const Cursor& c, ElementKind kind, std::int32_t id, std::int32_t part,
                               std::array<std::int32_t, 10> n, int corner_count, bool solid_like) {
  const std::uint8_t deck_kind = kind == ElementKind::kSolid        ? kSolidElement
                                 : kind == ElementKind::kThickShell ? kThickShellElement
                                 : kind == ElementKind::kShell      ? kShellElement
                                                                    : kLineElement;
  if (!element_ids_[static_cast<int>(kind)].Insert(id)) {
    // The earlier element of this kind and id (discrete, seatbelt and beam
    // elements share one deck kind but not their ids).
    std::size_t earlier = 0;
    while (model_.element_ids[earlier] != id || KindRead(earlier) != kind)
      ++earlier;
    Place p{ElementFile(earlier), model_.element_lines[earlier]};
    return Fail(c, std::string("a ") + kElementKindNames[static_cast<int>(kind)] +
                                            " element id not defined before",
                "element " + std::to_string(id) + ", defined already at " + Where(p));
  }
  ElementRecord e;
  e.part = part;
  if (!solid_like && (kind == ElementKind::kBeam || kind == ElementKind::kDiscrete || kind == ElementKind::kSeatbelt)) {
    e.code = kBeam;
    e.nodes[0] = n[0];
    e.nodes[1] = n[1];
  } else if (kind == ElementKind::kShell) {
    // 6-node triangle: corners 1-3, mid-side nodes 4-6; 8-node shell:
    // corners 1-4; a triangle repeats node 3 (or leaves node 4 blank).
    const bool six_node = n[4] != 0 && n[5] != 0 && n[6] == 0 && n[7] == 0;
    SetShellCorners(n[0], n[1], n[2], six_node ? n[2] : n[3], e);
  } else {
    // Higher-order solids and the ten-node tetrahedron keep their corners.
    if (corner_count == 4)
      SetSolidCorners({n[0], n[1], n[2], n[3], n[3], n[3], n[3], n[3]}, e);
    else if (corner_count == 6)
      SetSolidCorners({n[0], n[1], n[2], n[3], n[4], n[4], n[5], n[5]}, e);
    else
      SetSolidCorners({n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]}, e);
  }
  model_.elements.push_back(e);
  model_.element_ids.push_back(id);
  model_.element_kinds.push_back(deck_kind);
  if (kind == ElementKind::kDiscrete || kind == ElementKind::kSeatbelt)
    other_line_kinds_.emplace_back(model_.elements.size() - 1, static_cast<std::uint8_t>(kind));
  model_.element_lines.push_back(static_cast<std::uint32_t>(c.card_line));
  if (c.file != 0 || !model_.element_files.empty()) {
    if (model_.element_files.empty()) {  // the first element from an include
      ReserveLarge(model_.element_files, model_.elements.capacity());
      model_.element_files.assign(model_.elements.size() - 1, 0);
    }
    model_.element_files.push_back(c.file);
  }
  return true;
}

bool KeywordReader::FileName(Cursor& c, std::string& name, const char* what) {
  std::string_view card;
  if (!RequireCard(c, card, what)) return false;
  name.clear();
  // A long name continues on the next card after " +".
  for (;;) {
    std::string_view t = TrimBlanks(card);
    if (t.size() >= 2 && t.back() == '+' && (t[t.size() - 2] == ' ')) {
      name += std::string(TrimBlanks(t.substr(0, t.size() - 1)));
      if (!RequireCard(c, card, "the rest of the file name")) return false;
      continue;
    }
    name += std::string(t);
    return true;
  }
}

bool KeywordReader::Include(Cursor& c, const BlockLayout& layout, CardFormat format, const IncludeContext& context) {
  for (;;) {
    std::string_view peek;
    // Each card names one file; *INCLUDE_TRANSFORM's file is followed by
    // four cards of offsets, factors and the transformation.
    if (!NextCard(c, peek)) return true;
    c.pending = true;  // read it again as the file name
    std::string name;
    if (!FileName(c, name, "an include file name")) return false;
    if (name.empty()) continue;
    const long include_line = c.card_line;
    IncludeContext inner = context;
    if (layout.kind == BlockKind::kIncludeTransform) {
      const int w = WideWidth(format);
      const int widths[8] = {w, w, w, w, w, w, w, w};
      std::string_view card;
      if (!RequireCard(c, card, "the id offsets card (IDNOFF IDEOFF IDPOFF …)")) return false;
      CardFields offsets(card, widths, 8);
      std::int64_t node_off = 0, element_off = 0, part_off = 0;
      if (!IntField(c, offsets, 0, "IDNOFF (a node id offset)", 0, node_off) ||
          !IntField(c, offsets, 1, "IDEOFF (an element id offset)", 0, element_off) ||
          !IntField(c, offsets, 2, "IDPOFF (a part id offset)", 0, part_off))
        return false;
      if (!RequireCard(c, card, "the card of further offsets (IDROFF …)")) return false;
      if (!RequireCard(c, card, "the factors card (FCTMAS FCTTIM FCTLEN …)")) return false;
      CardFields factors(card, widths, 8);
      double length = 1.0;
      if (!RealField(c, factors, 2, "FCTLEN (a length factor)", 1.0, length)) return false;
      // A fixed-column field cannot tell 0.0 from blank: pre-processors
      // write 0.0 for the default 1.0, and no mesh is meant to collapse.
      if (length == 0.0) length = 1.0;
      if (!RequireCard(c, card, "the transformation card (TRANID)")) return false;
      CardFields tran(card, widths, 8);
      std::int64_t tranid = 0;
      if (!IntField(c, tran, 0, "TRANID (a transformation id)", 0, tranid)) return false;
      Transform t;
      if (length != 1.0) {
        t.identity = false;
        for (int i = 0; i < 3; ++i) t.m[i][i] = length;
      }
      if (tranid != 0) {
        auto it = transforms_.find(tranid);
        if (it == transforms_.end())
          return Fail(c, "a transformation that a *DEFINE_TRANSFORMATION before it defines",
                      "TRANID " + std::to_string(tranid));
        t = it->second.After(t);
      }
      inner.node_offset += node_off;
      inner.element_offset += element_off;
      inner.part_offset += part_off;
      inner.transform = context.transform.After(t);
    }

    // Relative to the including file, then the include paths.
    std::vector<fs::path> folders;
    fs::path p(name);
    if (p.is_absolute()) {
      folders.push_back(p.parent_path());
      p = p.filename();
    } else {
      folders.push_back(c.folder);
      for (const std::string& dir : include_paths_) folders.push_back(dir);
    }
    std::string found;
    for (const fs::path& folder : folders) {
      std::string resolved = ResolveInputPath((folder / p).string());
      std::error_code ec;
      if (fs::is_regular_file(resolved, ec)) {
        found = resolved;
        break;
      }
    }
    c.card_line = include_line;
    if (found.empty()) {
      // Reported with every other missing include once the deck is read.
      std::vector<std::string> shown;
      for (const fs::path& folder : folders) {
        std::error_code ec;
        std::string text = fs::absolute(folder.empty() ? fs::path(".") : folder, ec).lexically_normal().string();
        if (text.size() > 1 && text.back() == '/') text.pop_back();
        if (std::find(shown.begin(), shown.end(), text) == shown.end()) shown.push_back(text);
      }
      std::string list;
      for (const std::string& folder : shown) list += (list.empty() ? "" : ", ") + folder;
      summary_.missing_includes.push_back(
          {c.in.Path(), include_line, "an include file that exists (searched " + list + ")", QuoteFound(name)});
      continue;
    }
    if (!ReadFile(found, inner, &c)) return false;
  }
}

bool KeywordReader::IncludePaths(Cursor& c, bool relative) {
  std::string_view card;
  while (NextCard(c, card)) {
    std::string dir(TrimBlanks(card));
    if (dir.empty()) continue;
    if (relative && !fs::path(dir).is_absolute()) dir = (fs::path(c.folder) / dir).string();
    include_paths_.push_back(dir);
  }
  return true;
}

bool KeywordReader::Transformation(Cursor& c, CardFormat format, bool titled) {
  const int w = WideWidth(format);
  const int widths[8] = {w, w, w, w, w, w, w, w};
  std::string_view card;
  if (titled && !RequireCard(c, card, "the transformation's title card")) return false;
  if (!RequireCard(c, card, "the transformation id card (TRANID)")) return false;
  CardFields head(card, widths, 8);
  std::int64_t id = 0;
  if (!IntField(c, head, 0, "TRANID (a transformation id)", 0, id)) return false;
  if (id < 1) return Fail(c, "a transformation id of 1 or more", QuoteFound(head.Field(0)));
  Transform total;
  while (NextCard(c, card)) {
    if (IsBlankLine(card)) continue;
    CardFields f(card, widths, 8);
    std::string option = Upper(f.Field(0));
    double a[7];
    for (int i = 0; i < 7; ++i)
      if (!RealField(c, f, i + 1, "a transformation parameter", 0.0, a[i])) return false;
    Transform step;
    step.identity = false;
    if (option == "TRANSL") {
      step.t = {a[0], a[1], a[2]};
    } else if (option == "SCALE") {
      step.m = {{{a[0], 0, 0}, {0, a[1], 0}, {0, 0, a[2]}}};
    } else if (option == "ROTATE") {
      // Axis direction a1-a3 through the point a4-a6, angle a7 in degrees.
      double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      if (len == 0) return Fail(c, "a rotation axis of non-zero length (A1 A2 A3)", QuoteFound(card));
      const double x = a[0] / len, y = a[1] / len, z = a[2] / len;
      const double th = a[6] * std::numbers::pi / 180.0, co = std::cos(th), si = std::sin(th), t = 1 - co;
      step.m = {{{t * x * x + co, t * x * y - si * z, t * x * z + si * y},
                 {t * x * y + si * z, t * y * y + co, t * y * z - si * x},
                 {t * x * z - si * y, t * y * z + si * x, t * z * z + co}}};
      for (int i = 0; i < 3; ++i) step.t[i] = a[3 + i] - (step.m[i][0] * a[3] + step.m[i][1] * a[4] + step.m[i][2] * a[5]);
    } else {
      return Fail(c, "a transformation TRANSL, SCALE or ROTATE", "the option " + QuoteFound(f.Field(0)));
    }
    total = step.After(total);
  }
  transforms_[id] = total;
  return true;
}

bool KeywordReader::Parameters(Cursor& c, const BlockLayout& layout, CardFormat format) {
  const int w = WideWidth(format);
  std::string_view card;
  if (layout.kind == BlockKind::kParameterExpression) {
    const int widths[2] = {w, 70};
    while (NextCard(c, card)) {
      CardFields f(card, widths, 2);
      std::string_view field = f.Field(0);
      if (field.empty()) continue;
      std::string name = Upper(TrimBlanks(field.substr(1)));
      Parameter& p = parameters_[name];
      if (p.text.empty()) p.expression = true;
    }
    return true;
  }
  const int widths[8] = {w, w, w, w, w, w, w, w};
  while (NextCard(c, card)) {
    CardFields f(card, widths, 8);
    for (int pair = 0; pair < 4; ++pair) {
      std::string_view field = f.Field(2 * pair);
      if (field.empty()) continue;
      const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
      std::string name = Upper(TrimBlanks(field.substr(1)));
      if ((type != 'R' && type != 'I' && type != 'C') || name.empty())
        return Fail(c, "a parameter: its type R, I or C followed by its name", QuoteFound(field));
      Parameter p;
      p.type = type;
      p.text = std::string(f.Field(2 * pair + 1));
      if (type != 'C') {
        std::string_view value = p.text;
        bool negate = false;
        std::string holder;
        if (!Substitute(c, value, negate, holder, "a parameter value")) return false;
        if (!ParseDeckReal(value, p.real)) return Fail(c, "the number of parameter " + name, QuoteFound(p.text));
        if (negate) p.real = -p.real;
        p.text = std::string(value);
        if (negate) p.text = "-" + p.text;
      }
      parameters_[name] = p;
    }
  }
  return true;
}

bool KeywordReader::Finish() {
  // Every element's nodes must be deck nodes; the first element that names
  // another is reported, whatever the number of threads.
  std::vector<std::size_t> first_fault(std::max(1u, WorkerThreads()), model_.elements.size());
  SplitWork(model_.elements.size(), 1 << 13, [&](std::size_t piece, std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end && first_fault[piece] == model_.elements.size(); ++e) {
      const ElementRecord& el = model_.elements[e];
      for (int i = 0; i < NodeFieldCount(el.code); ++i)
        if (!node_ids_.Contains(el.nodes[i])) first_fault[piece] = e;
    }
  });
  const std::size_t faulty = *std::min_element(first_fault.begin(), first_fault.end());
  if (faulty < model_.elements.size()) {
    const ElementRecord& el = model_.elements[faulty];
    int i = 0;
    while (node_ids_.Contains(el.nodes[i])) ++i;
    error_ = {model_.source_files[ElementFile(faulty)], static_cast<long>(model_.element_lines[faulty]),
              "node ids that a *NODE defines", "node " + std::to_string(el.nodes[i]) + " in the element"};
    return false;
  }
  // Parts that elements name but no *PART defines.
  for (std::size_t e = 0; e < model_.elements.size(); ++e) {
    const std::int32_t pid = model_.elements[e].part;
    if (part_ids_.Find(pid) >= 0) continue;
    part_ids_.Insert(pid, static_cast<std::int32_t>(model_.parts.size()));
    model_.parts.push_back({"Part_" + std::to_string(pid), pid});
    summary_.part_titles.emplace_back();
    model_.largest_part = std::max(model_.largest_part, pid);
    summary_.warnings.push_back(model_.source_files[ElementFile(e)] + ", line " +
                                std::to_string(model_.element_lines[e]) + ": part " + std::to_string(pid) +
                                " has no *PART card; named Part_" + std::to_string(pid));
  }
  model_.renamed_parts = MakePartNamesUnique(model_.parts);
  return true;
}

}  // namespace

bool ReadKeywordDeck(const std::string& path, DeckModel& model, KeywordDeckSummary& summary, InputError& error,
                     const ProgressFn& progress) {
  summary = KeywordDeckSummary{};
  KeywordReader reader(model, summary, error, progress);
  return reader.Run(path);
}

namespace {

// Whether a banner line starts in [from, to) of the deck's text (it may end
// after to). Banners are comment lines, and "$" is rare elsewhere: the text
// is searched for it rather than walked line by line.
bool BannerIn(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = text.find('$', from); at < to; at = text.find('$', at + 1)) {
    if (at > 0 && text[at - 1] != '\n') continue;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 80 && IsSectionBanner(line)) return true;
  }
  return false;
}

// Whether a banner line starts in [from, to) of a regular file of the
// given size, read with pread in blocks (a page-cache copy costs less than
// faulting in a mapping page by page). The block holds the byte before
// each new stretch, so that a line start is seen as one; a line is checked
// once it is whole, reading on past to when needed. A read error ends the
// search: the reader then meets the error itself.
bool BannerInFile(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t size) {
  std::vector<char> block(std::size_t{1} << 20);
  std::uint64_t base = from > 0 ? from - 1 : 0;  // file offset of block[0]
  std::size_t held = 0;
  std::uint64_t scan_from = from;
  for (;;) {
    if (held == block.size()) block.resize(block.size() * 2);  // one line longer than the block
    const ssize_t got = ::pread(fd, block.data() + held, block.size() - held, static_cast<off_t>(base + held));
    if (got < 0) return false;
    held += static_cast<std::size_t>(got);
    const bool at_end = got == 0 || base + held >= size;
    const std::string_view text(block.data(), held);
    std::size_t whole = held;  // bytes of whole lines
    if (!at_end) {
      const std::size_t nl = text.rfind('\n');
      whole = nl == std::string_view::npos ? 0 : nl + 1;
    }
    if (whole > 0) {
      const std::uint64_t stop = std::min<std::uint64_t>(to, base + whole);
      if (stop > scan_from &&
          BannerIn(text.substr(0, whole), static_cast<std::size_t>(scan_from - base), static_cast<std::size_t>(stop - base)))
        return true;
      if (at_end || base + whole >= to) return false;
      // Keep the last line end and the unfinished line after it.
      const std::size_t keep = whole - 1;
      std::copy(block.begin() + static_cast<std::ptrdiff_t>(keep), block.begin() + static_cast<std::ptrdiff_t>(held),
                block.begin());
      base += keep;
      held -= keep;
      scan_from = base + 1;
    } else if (at_end) {
      return false;
    }
  }
}

}  // namespace

bool HasBannerSection(const std::string& path) {
  // A regular file is searched in one piece per worker thread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
      const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
      std::vector<char> found(std::max(1u, WorkerThreads()), 0);
      SplitWork(static_cast<std::size_t>(size), std::size_t{1} << 22,
                [&](std::size_t piece, std::size_t begin, std::size_t end) {
                  found[piece] = BannerInFile(fd, begin, end, size);
                });
      ::close(fd);
      return std::find(found.begin(), found.end(), 1) != found.end();
    }
    ::close(fd);
  }
  LineReader in;
  if (!in.Open(path, kDeckChunk)) return false;
  std::string_view text;
  while (in.PeekLines(text)) {
    if (BannerIn(text, 0, text.size())) return true;
    in.Consume(text.size(), 0);
  }
  return false;
}

}  // namespace quarvis
