#pragma once
#include <string>
#include <vector>

namespace quarvis::cli {

extern const char* const kStep0Usage;

// "quarvis step0 DECK [options]": returns the process exit status.
int RunStep0Command(const std::vector<std::string>& args);

}  // namespace quarvis::cli
