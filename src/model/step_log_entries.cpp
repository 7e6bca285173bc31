#include "model/step_log_entries.h"

#include <charconv>
#include <string_view>

#include "common/number_format.h"

namespace quarvis {

namespace {

// Lines of numbers formatted into a block on the stack and put out a block
// at a time: a call to the output per number would cost more than the
// formatting. line(p, i) writes item i's line at p and returns its end;
// a line takes at most kLongestLine bytes.
constexpr std::size_t kLongestLine = 4 * 13 + 1;
template <typename Line>
void PutLines(TextOutput& log, std::size_t count, Line line) {
  constexpr std::size_t kBlock = 1 << 14;
  char block[kBlock];
  char* p = block;
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::size_t>(block + kBlock - p) < kLongestLine) {
      log.Put(std::string_view(block, static_cast<std::size_t>(p - block)));
      p = block;
    }
    p = line(p, i);
  }
  log.Put(std::string_view(block, static_cast<std::size_t>(p - block)));
}

char* PutNumber(char* p, std::int32_t v) { return std::to_chars(p, p + 11, v).ptr; }

}  // namespace

void DebugOUT(TextOutput& log, const PartGeometry& part) {
  log.Put("in DebugOUT\nkPAT, kpartNAME =");
  log.PutInt(part.kPAT);
  log.Put(' ');
  log.Put(part.kpartNAME);
  log.Put("\nnumber_SF=");
  log.PutInt(part.number_SF());
  log.Put('\n');
  PutLines(log, part.faces.size(), [&](char* p, std::size_t f) {
    for (std::int32_t position : part.faces[f]) {
      p = PutNumber(p, position);
      *p++ = ' ';
      *p++ = ' ';
    }
    *p++ = '\n';
    return p;
  });
  log.Put("number_ND=");
  log.PutInt(part.number_ND());
  log.Put('\n');
  PutLines(log, part.nodes.size(), [&](char* p, std::size_t n) {
    p = PutNumber(p, part.nodes[n]);
    *p++ = '\n';
    return p;
  });
  log.Put('\n');
}

void WriteFrameTimes(TextOutput& log, const std::vector<double>& frameTime) {
  const std::size_t ntim = frameTime.empty() ? 0 : frameTime.size() - 1;
  log.Put("in animationTIME:NTIM = ");
  log.PutInt(static_cast<long long>(ntim));
  log.Put('\n');
  for (std::size_t i = 0; i < frameTime.size(); ++i) {
    char buf[400];
    char* end = std::to_chars(buf, buf + sizeof buf, frameTime[i], std::chars_format::fixed, 6).ptr;
    std::string text;
    AppendRightAligned(text, std::string_view(buf, end - buf), 10);
    log.Put(text);
    if (i % 10 == 9) log.Put('\n');
  }
  log.Put('\n');
}

}  // namespace quarvis
