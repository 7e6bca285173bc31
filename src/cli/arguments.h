#pragma once
// Command-line arguments: positional values and "--name value" options.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarvis::cli {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // "--name" -> value
  std::vector<std::string> flags;              // options without a value
};

// Splits args; value_options lists the options that take a value, flag_options
// those that do not. False, with error set, for an unknown option or a
// missing value.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& value_options,
                    const std::vector<std::string>& flag_options, Arguments& out, std::string& error);

bool HasFlag(const Arguments& a, const std::string& name);
std::optional<std::string> Option(const Arguments& a, const std::string& name);

// Numeric option values, with a usage message on failure.
bool RealOption(const Arguments& a, const std::string& name, double& value, std::string& error);
bool IntOption(const Arguments& a, const std::string& name, int& value, std::string& error);

// "--threads N" (N >= 1) sets the steps' worker threads; absent, all cores.
bool ThreadsOption(const Arguments& a, std::string& error);

}  // namespace quarvis::cli
