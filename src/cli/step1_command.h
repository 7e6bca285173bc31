#pragma once
#include <string>
#include <vector>

namespace quarvis::cli {

extern const char* const kStep1Usage;
extern const char* const kConvertUsage;

// "quarvis step1 BASE [options]" and "quarvis convert DECK [options]":
// return the process exit status.
int RunStep1Command(const std::vector<std::string>& args);
int RunConvertCommand(const std::vector<std::string>& args);

}  // namespace quarvis::cli
