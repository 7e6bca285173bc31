/*
 * Runs one shell command line with stdin from /dev/null, collects stdout through a pipe and stderr
 * through a temporary file named after this process's id, then reads and removes that file.
 * Quarvis() wraps the CLI path in single quotes for use in such lines.
 */
#pragma once
// Runs a shell command line and collects its exit status, stdout and stderr.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace quarvis::test {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline CommandResult RunCommand(const std::string& command) {
  auto err_path = std::filesystem::temp_directory_path() / ("quarvis-stderr-" + std::to_string(::getpid()));
  CommandResult r;
  std::FILE* pipe = ::popen((command + " 2>'" + err_path.string() + "' </dev/null").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int raw = ::pclose(pipe);
  // A child ended by a signal leaves status at -1, as a failed popen does.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(err_path);
  std::filesystem::remove(err_path);
  return r;
}

inline std::string Quarvis() { return std::string("'") + QUARVIS_CLI_PATH + "'"; }

}  // namespace quarvis::test
