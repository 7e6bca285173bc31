#pragma once
// Wall time and peak memory of the running process, for the benchmark tools
// that time library calls in process.

#include <sys/resource.h>

#include <chrono>

namespace quarvis::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Peak resident memory of this process so far, in MiB.
inline long PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace quarvis::bench
