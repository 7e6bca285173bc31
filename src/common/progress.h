#pragma once
// Progress of a long read, for callers that show it (the command line on a
// terminal). done and total are bytes; total is 0 when unknown.

#include <cstdint>
#include <functional>
#include <string_view>

namespace quarvis {

using ProgressFn = std::function<void(std::string_view what, std::uint64_t done, std::uint64_t total)>;

}  // namespace quarvis
