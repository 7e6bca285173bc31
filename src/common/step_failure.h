#pragma once
// What a failed step was doing when it stopped, for callers that tell the
// user (the desktop dialog): which of its files the failure concerns, and
// where in the step log's messages the failure's own lines begin. The
// messages before them are warnings and notes written while the step still
// went well; the last message says why it stopped.

#include <cstddef>
#include <string>

namespace quarvis {

struct StepFailure {
  // "deck", "history file", "model file", "scene file" or "page"; empty when
  // the failure concerns no one file (an option out of range).
  std::string role;
  std::string file;               // that file, as the step named it
  std::size_t first_message = 0;  // the failure's first line in the messages
};

}  // namespace quarvis
