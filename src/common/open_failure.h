#pragma once
// Why a file cannot be opened, in words a user can act on: the path and the
// system's reason ("no such file or directory", "is a folder", "permission
// denied").

#include <string>

namespace quarvis {

// "PATH: cannot open for reading: REASON" (PATH without "." and ".." steps)
std::string ReadFailure(const std::string& path);
// "PATH: cannot write: REASON" (reason as the writer found it, or from the
// folder the file would go into)
std::string WriteFailure(const std::string& path, const std::string& reason = {});

}  // namespace quarvis
