#include "model/step_log_entries.h"

#include <charconv>
#include <string_view>

#include "common/number_format.h"

namespace quarvis {

void DebugOUT(TextOutput& log, const PartGeometry& part) {
  log.Put("in DebugOUT\nkPAT, kpartNAME =");
  log.PutInt(part.kPAT);
  log.Put(' ');
  log.Put(part.kpartNAME);
  log.Put("\nnumber_SF=");
  log.PutInt(part.number_SF());
  log.Put('\n');
  for (const auto& face : part.faces) {
    for (std::int32_t position : face) {
      log.PutInt(position);
      log.Put("  ");
    }
    log.Put('\n');
  }
  log.Put("number_ND=");
  log.PutInt(part.number_ND());
  log.Put('\n');
  for (std::int32_t node : part.nodes) {
    log.PutInt(node);
    log.Put('\n');
  }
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
