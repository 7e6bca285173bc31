#include "deck/history_reader.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/line_fields.h"
#include "common/number_format.h"
#include "common/worker_threads.h"
#include "deck/plain_numbers.h"

namespace quarvis {

namespace {

// Node lines are read a few megabytes at a time; each such text is split at
// line ends among the worker threads.
constexpr std::size_t kHistoryChunk = std::size_t{8} << 20;
// Below this a text is parsed by one thread: starting another costs more.
constexpr std::size_t kSplitAbove = std::size_t{1} << 18;

}  // namespace

bool HistoryReader::Open(const std::string& path) { return in_.Open(path, kHistoryChunk); }

HistoryReader::Status HistoryReader::Fail(InputError& error, const std::string& expected, std::string found) {
  error = {in_.Path(), in_.LineNumber(), expected, std::move(found)};
  return Status::kError;
}

// Parses node lines from the front of text up to the line that ends the
// state (one beginning with "*"), a faulty line, or the end of text. Each
// listed node's deformed position goes into deformed when it is given, else
// into the updates, in line order.
void HistoryReader::ParseNodeLines(std::string_view text, const NodeTable& nodes, std::vector<Vec3>* deformed,
                                   NodeLines& out) {
  out.stop = NodeLines::Stop::kText;
  out.updates.clear();
  out.expected.clear();
  out.found.clear();
  out.matched = 0;
  const std::vector<Vec3>& deck = nodes.Positions();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  long count = 0;
  // Histories list nodes in number order, the order of the slots: the slot
  // after the last one found is tried before the index.
  std::size_t next_slot = 0;
  auto stop = [&](NodeLines::Stop why) {
    out.stop = why;
    out.bytes = static_cast<std::size_t>(p - begin);
    out.lines = count;
  };
  static const char* const kAxis[3] = {"an x displacement", "a y displacement", "a z displacement"};
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = nl ? nl : end;
    std::string_view line(p, static_cast<std::size_t>(line_end - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] == '*') {
      stop(NodeLines::Stop::kEndLine);
      out.end_line_bytes = static_cast<std::size_t>((nl ? nl + 1 : end) - p);
      return;
    }
    // The first column is not part of the node number.
    LineFields fields(line.empty() ? line : line.substr(1));
    std::string_view token;
    std::int32_t number = 0;
    if (!fields.NextToken(token) || !(ParsePlainInt32(token, number) || ParseInt32(token, number))) {
      stop(NodeLines::Stop::kError);
      out.expected = "a node number after the first column";
      out.found = QuoteFound(line);
      return;
    }
    Vec3 d{};
    for (int k = 0; k < 3; ++k) {
      if (!fields.NextToken(token)) {
        stop(NodeLines::Stop::kError);
        out.expected = kAxis[k];
        out.found = "the end of the line in " + QuoteFound(line);
        return;
      }
      if (!ParsePlainReal(token, d[k]) && !ParseReal(token, d[k])) {
        stop(NodeLines::Stop::kError);
        out.expected = kAxis[k];
        out.found = QuoteFound(token);
        return;
      }
    }
    if (count++ == 0) out.first_number = number;
    p = nl ? nl + 1 : end;
    const std::int32_t slot =
        next_slot < nodes.Size() && nodes.Number(next_slot) == number ? static_cast<std::int32_t>(next_slot) : nodes.Slot(number);
    if (slot < 0) continue;
    ++out.matched;
    next_slot = static_cast<std::size_t>(slot) + 1;
    const Vec3& q = deck[static_cast<std::size_t>(slot)];
    const Vec3 moved{q[0] + d[0], q[1] + d[1], q[2] + d[2]};
    if (deformed)
      (*deformed)[static_cast<std::size_t>(slot)] = moved;
    else
      out.updates.push_back({slot, moved});
  }
  out.bytes = text.size();
  out.lines = count;
}

HistoryReader::Status HistoryReader::NextState(const NodeTable& nodes, std::vector<Vec3>& deformed, double& time,
                                               InputError& error) {
  std::string_view line;
  if (in_.LineNumber() == 0 && in_.FileSize() == 0)
    return Fail(error, "a displacement history", "an empty file");
  if (in_.LineNumber() == 0 &&
      !CheckTextFile(in_.Path(), "a displacement history (.tme text, or a d3plot database)", error))
    return Status::kError;
  do {
    if (!in_.Next(line)) {
      if (in_.Failed()) return Fail(error, "a readable history", "a read error");
      if (listed_ > 0 && matched_ == 0) {
        error = {in_.Path(), 0, "node numbers of the deck's nodes in the history",
                 "none of its " + std::to_string(listed_) + " node lines names one (the first names node " +
                     std::to_string(first_listed_) + "): the history of another model"};
        return Status::kError;
      }
      return Status::kEnd;
    }
  } while (FirstWord(line).empty());
  if (line.substr(0, 8) != "*KEYWORD") return Fail(error, "a line beginning with \"*KEYWORD\"", QuoteFound(line));

  if (!in_.Next(line)) return Fail(error, "the time line after \"*KEYWORD\"", "the end of the file");
  {
    LineFields fields(line.size() > kTimeLabelWidth ? line.substr(kTimeLabelWidth) : std::string_view{});
    std::string_view token;
    if (!fields.NextToken(token) || !ParseReal(token, time))
      return Fail(error, "a time value after the 13-character label", QuoteFound(line));
  }
  for (int i = 0; i < 2; ++i)
    if (!in_.Next(line)) return Fail(error, "two lines after the time line", "the end of the file");

  // Node lines up to the line beginning with "*": each text of whole lines
  // is cut at line ends into one piece per thread. The first piece goes
  // straight into deformed, the others into lists applied after it in line
  // order, so a node listed twice ends as the later line says, and the first
  // fault in the file is the one reported, whatever the number of threads.
  const std::size_t threads = std::max(1u, WorkerThreads());
  if (pieces_.size() < threads) pieces_.resize(threads);
  for (;;) {
    std::string_view text;
    if (!in_.PeekLines(text))
      return Fail(error, "a node line or a line beginning with \"*\" that ends the state", "the end of the file");
    const std::size_t count = text.size() < kSplitAbove ? 1 : threads;
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t i = 1; i < count && from < text.size(); ++i) {
      std::size_t cut = std::max(from, text.size() * i / count);
      const std::size_t nl = text.find('\n', cut);
      if (nl == std::string_view::npos) break;
      parts.push_back(text.substr(from, nl + 1 - from));
      from = nl + 1;
    }
    if (from < text.size()) parts.push_back(text.substr(from));
    std::vector<std::thread> helpers(parts.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i)
      StartThreadOrRun(helpers[i - 1], [&, i] { ParseNodeLines(parts[i], nodes, nullptr, pieces_[i]); });
    ParseNodeLines(parts[0], nodes, &deformed, pieces_[0]);
    for (std::thread& t : helpers)
      if (t.joinable()) t.join();

    for (std::size_t i = 0; i < parts.size(); ++i) {
      const NodeLines& piece = pieces_[i];
      if (listed_ == 0 && piece.lines > 0) first_listed_ = piece.first_number;
      listed_ += piece.lines;
      matched_ += piece.matched;
      for (const auto& [slot, moved] : piece.updates) deformed[static_cast<std::size_t>(slot)] = moved;
      switch (piece.stop) {
        case NodeLines::Stop::kText:
          in_.Consume(piece.bytes, piece.lines);
          continue;
        case NodeLines::Stop::kError:
          in_.Consume(piece.bytes, piece.lines + 1);
          return Fail(error, piece.expected, piece.found);
        case NodeLines::Stop::kEndLine:
          in_.Consume(piece.bytes + piece.end_line_bytes, piece.lines + 1);
          if (progress_) progress_("reading history", in_.BytesConsumed(), in_.FileSize());
          return Status::kState;
      }
    }
    if (progress_) progress_("reading history", in_.BytesConsumed(), in_.FileSize());
  }
}

}  // namespace quarvis
