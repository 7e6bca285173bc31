#include "common/worker_threads.h"

#include <atomic>
#include <thread>

namespace quarvis {

namespace {

std::atomic<unsigned> chosen_threads{0};
std::atomic<bool> refuse_threads{false};

unsigned MachineThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace

unsigned WorkerThreads() {
  const unsigned n = chosen_threads.load(std::memory_order_relaxed);
  return n == 0 ? MachineThreads() : n;
}

void SetWorkerThreads(unsigned count) { chosen_threads.store(count, std::memory_order_relaxed); }

bool NewThreadsAllowed() { return !refuse_threads.load(std::memory_order_relaxed); }

void RefuseNewThreadsForTesting(bool refuse) { refuse_threads.store(refuse, std::memory_order_relaxed); }

}  // namespace quarvis
