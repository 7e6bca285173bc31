/*
 * Turns a failed open into a message with the normalized path and a reason. ReadFailure looks at
 * the path again with stat and access to find the reason, and WriteFailure falls back to the
 * folder's write permission.
 */
#include "common/open_failure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvis {

namespace {

std::string Reason(int error) {
  std::string r = std::strerror(error);
  // Lowercases the first letter so that the reason reads on after the colon.
  if (!r.empty()) r[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
  return r;
}

// The path without "." and ".." steps.
std::string Shown(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

std::string ReadFailure(const std::string& path) {
  struct stat st {};
  std::string reason;
  if (::stat(path.c_str(), &st) != 0)
    reason = Reason(errno);
  else if (S_ISDIR(st.st_mode))
    reason = "is a folder, not a file";
  else if (::access(path.c_str(), R_OK) != 0)
    reason = Reason(errno);
  else
    reason = "not readable";
  return Shown(path) + ": cannot open for reading: " + reason;
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
  if (!reason.empty()) return Shown(path) + ": cannot write: " + reason;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "out.txt" has an empty parent, so the current folder is tested.
  if (folder.empty()) folder = ".";
  std::string why = ::access(folder.c_str(), W_OK) != 0 ? Reason(errno) : "unknown reason";
  return Shown(path) + ": cannot write: " + why;
}

}  // namespace quarvis
