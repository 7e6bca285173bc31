#pragma once
// How many threads the steps may use for work that splits (parsing states,
// formatting numbers in ordered chunks). Outputs never depend on it.

namespace quarvis {

// The number of threads; by default every core the machine reports (at least 1).
unsigned WorkerThreads();

// Sets the number of threads; 0 goes back to the default.
void SetWorkerThreads(unsigned count);

}  // namespace quarvis
