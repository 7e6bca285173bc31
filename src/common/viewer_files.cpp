#include "common/viewer_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef QUARVIS_DATA_FROM_BIN
#error "QUARVIS_DATA_FROM_BIN is the installed data folder relative to the programs' folder (CMakeLists.txt)"
#endif

namespace quarvis {

std::string InstalledDataFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return (program.parent_path() / QUARVIS_DATA_FROM_BIN).lexically_normal().string();
}

std::string ViewerFilesFolder(const char* variable, const char* installed, const char* source_folder) {
  if (const char* configured = std::getenv(variable); configured && *configured) return configured;
  if (const std::string data = InstalledDataFolder(); !data.empty()) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(data) / installed;
    if (std::filesystem::is_directory(folder, ec)) return folder.string();
  }
  return source_folder;
}

}  // namespace quarvis
