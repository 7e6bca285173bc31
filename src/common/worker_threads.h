#pragma once
// How many threads the steps may use for work that splits (parsing states,
// formatting numbers in ordered chunks). Outputs never depend on it.

#include <system_error>
#include <thread>
#include <utility>

namespace quarvis {

// The number of threads; by default every core the machine reports (at least 1).
unsigned WorkerThreads();

// Sets the number of threads; 0 goes back to the default.
void SetWorkerThreads(unsigned count);

// Whether new threads may be started: false only while a test makes every
// start fail, as a system out of threads does.
bool NewThreadsAllowed();
void RefuseNewThreadsForTesting(bool refuse);

// Starts work on a new thread; false when the system cannot start one
// (std::system_error: the process or user is out of threads or memory).
template <typename Work>
bool TryStartThread(std::thread& thread, Work&& work) {
  if (!NewThreadsAllowed()) return false;
  try {
    thread = std::thread(std::forward<Work>(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Runs work on a new thread, or here when none can be started: the step
// then takes longer instead of ending the program. True when on a thread.
template <typename Work>
bool StartThreadOrRun(std::thread& thread, Work work) {
  if (TryStartThread(thread, work)) return true;
  work();
  return false;
}

}  // namespace quarvis
