#include "deck/history_reader.h"

#include "common/line_fields.h"
#include "common/number_format.h"

namespace quarvis {

bool HistoryReader::Open(const std::string& path) { return in_.Open(path); }

HistoryReader::Status HistoryReader::Fail(InputError& error, const std::string& expected, std::string found) {
  error = {in_.Path(), in_.LineNumber(), expected, std::move(found)};
  return Status::kError;
}

HistoryReader::Status HistoryReader::NextState(const NodeTable& nodes, std::vector<Vec3>& deformed, double& time,
                                               InputError& error) {
  std::string_view line;
  if (in_.LineNumber() == 0 && in_.FileSize() == 0)
    return Fail(error, "a displacement history", "an empty file");
  do {
    if (!in_.Next(line)) {
      if (in_.Failed()) return Fail(error, "a readable history", "a read error");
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

  const std::vector<Vec3>& deck = nodes.Positions();
  for (;;) {
    if (!in_.Next(line))
      return Fail(error, "a node line or a line beginning with \"*\" that ends the state", "the end of the file");
    if (!line.empty() && line[0] == '*') break;
    // The first column is not part of the node number.
    LineFields fields(line.empty() ? line : line.substr(1));
    std::string_view token;
    std::int32_t number = 0;
    Vec3 d{};
    if (!fields.NextToken(token) || !ParseInt32(token, number))
      return Fail(error, "a node number after the first column", QuoteFound(line));
    static const char* const kAxis[3] = {"an x displacement", "a y displacement", "a z displacement"};
    for (int k = 0; k < 3; ++k) {
      if (!fields.NextToken(token)) return Fail(error, kAxis[k], "the end of the line in " + QuoteFound(line));
      if (!ParseReal(token, d[k])) return Fail(error, kAxis[k], QuoteFound(token));
    }
    std::int32_t slot = nodes.Slot(number);
    if (slot < 0) continue;
    const Vec3& p = deck[slot];
    deformed[slot] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
    if (progress_ && (in_.LineNumber() & 0xffff) == 0) progress_("reading history", in_.BytesConsumed(), in_.FileSize());
  }
  if (progress_) progress_("reading history", in_.BytesConsumed(), in_.FileSize());
  return Status::kState;
}

}  // namespace quarvis
