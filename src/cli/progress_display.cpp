#include "cli/progress_display.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace quarvis::cli {

namespace {
bool g_drawn = false;
}

ProgressFn TerminalProgress() {
  if (!::isatty(STDERR_FILENO)) return {};
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  return [last](std::string_view what, std::uint64_t done, std::uint64_t total) {
    auto now = std::chrono::steady_clock::now();
    if (now - *last < std::chrono::milliseconds(200)) return;
    *last = now;
    if (total > 0)
      std::fprintf(stderr, "\r%-16.*s %3d%%  ", static_cast<int>(what.size()), what.data(),
                   static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
    else
      std::fprintf(stderr, "\r%-16.*s %llu MB  ", static_cast<int>(what.size()), what.data(),
                   static_cast<unsigned long long>(done >> 20));
    g_drawn = true;
  };
}

void EndProgress() {
  if (g_drawn) std::fprintf(stderr, "\r%40s\r", "");
  g_drawn = false;
}

}  // namespace quarvis::cli
