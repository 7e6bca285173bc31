#pragma once
// Work over an index range split into contiguous pieces, one per worker
// thread (WorkerThreads()), the calling thread taking the first (and any
// piece whose thread the system could not start). Each piece must touch
// only its own elements, so the result does not depend on the number of
// threads.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "common/worker_threads.h"

namespace quarvis {

// Calls work(piece, begin, end) for pieces covering [0, count) in order;
// ranges shorter than min_piece are not split further. Returns the number
// of pieces.
template <typename Work>
std::size_t SplitWork(std::size_t count, std::size_t min_piece, Work&& work) {
  std::size_t pieces = std::max<std::size_t>(1, WorkerThreads());
  pieces = std::max<std::size_t>(1, std::min(pieces, count / std::max<std::size_t>(min_piece, 1)));
  std::vector<std::thread> helpers(pieces - 1);
  for (std::size_t i = 1; i < pieces; ++i)
    StartThreadOrRun(helpers[i - 1], [&work, i, pieces, count] { work(i, count * i / pieces, count * (i + 1) / pieces); });
  work(std::size_t{0}, std::size_t{0}, count / pieces);
  for (std::thread& t : helpers)
    if (t.joinable()) t.join();
  return pieces;
}

}  // namespace quarvis
