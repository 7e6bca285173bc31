#include "cli/arguments.h"

#include <algorithm>
#include <cstdint>

#include "common/number_format.h"
#include "common/worker_threads.h"

namespace quarvis::cli {

namespace {
bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& value_options,
                    const std::vector<std::string>& flag_options, Arguments& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out.positional.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    bool has_value = false;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (Contains(flag_options, name) && !has_value) {
      out.flags.push_back(name);
    } else if (Contains(value_options, name)) {
      if (!has_value) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        value = args[++i];
      }
      out.options[name] = value;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

bool HasFlag(const Arguments& a, const std::string& name) { return Contains(a.flags, name); }

std::optional<std::string> Option(const Arguments& a, const std::string& name) {
  auto it = a.options.find(name);
  if (it == a.options.end()) return std::nullopt;
  return it->second;
}

bool RealOption(const Arguments& a, const std::string& name, double& value, std::string& error) {
  auto text = Option(a, name);
  if (!text) return true;
  if (!ParseReal(*text, value)) {
    error = "option " + name + " expects a number, found \"" + *text + "\"";
    return false;
  }
  return true;
}

bool IntOption(const Arguments& a, const std::string& name, int& value, std::string& error) {
  auto text = Option(a, name);
  if (!text) return true;
  std::int32_t v = 0;
  if (!ParseInt32(*text, v)) {
    error = "option " + name + " expects a whole number, found \"" + *text + "\"";
    return false;
  }
  value = v;
  return true;
}

bool ThreadsOption(const Arguments& a, std::string& error) {
  auto text = Option(a, "--threads");
  if (!text) return true;
  std::int32_t v = 0;
  if (!ParseInt32(*text, v) || v < 1 || v > 1024) {
    error = "option --threads expects a whole number from 1 to 1024, found \"" + *text + "\"";
    return false;
  }
  SetWorkerThreads(static_cast<unsigned>(v));
  return true;
}

}  // namespace quarvis::cli
