#pragma once
// Shared by the fuzz targets: every input goes to a file in a private
// folder (the steps read files and write beside them), and the steps run in
// that folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarvis::fuzz {

// Moves into a fresh folder under /dev/shm (or /tmp) once per process.
inline void EnterScratchFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/quarvis-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
}

inline void WriteBytes(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

inline void WriteText(const char* name, const std::string& text) {
  WriteBytes(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Splits an input at the first occurrence of a separator line, so that one
// input can carry two files.
inline std::pair<std::string, std::string> SplitInput(const std::uint8_t* data, std::size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  static const std::string kSeparator = "\n#####\n";
  std::size_t at = all.find(kSeparator);
  if (at == std::string::npos) return {all, std::string()};
  return {all.substr(0, at + 1), all.substr(at + kSeparator.size())};
}

}  // namespace quarvis::fuzz
