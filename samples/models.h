#pragma once
// The models quarvis-generate writes. Each writes DECK.dyn and DECK.tme into
// an existing folder; false with `error` set when a file cannot be written.

#include <cstdint>
#include <string>

namespace quarvis::samples {

// crash_tube.dyn / crash_tube.tme: the small bundled sample.
bool WriteCrashTube(const std::string& folder, std::string& error);

struct VehicleOptions {
  std::int64_t elements = 100000;  // about this many in total
  int states = 20;
  std::string name = "vehicle";
};

// NAME.dyn / NAME.tme: a vehicle-like body for benchmarks, streamed to disk.
bool WriteVehicle(const std::string& folder, const VehicleOptions& options, std::string& error);

}  // namespace quarvis::samples
