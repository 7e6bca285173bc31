/*
 * Finds an input file whose name on disk differs from the given one only in letter case.
 */
#include "common/file_lookup.h"

#include <filesystem>
#include <system_error>

namespace quarvis {

namespace {
// Folds only the ASCII letters A to Z; other bytes must match exactly.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

std::string ResolveInputPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  // An empty or existing path is returned unchanged, so the folder is scanned only when the exact
  // name is missing.
  if (path.empty() || fs::exists(p, ec)) return path;
  fs::path folder = p.parent_path();
  std::string name = p.filename().string();
  // An unreadable or missing folder leaves the path as given.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return path;
  std::string match;
  int matches = 0;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (EqualIgnoringCase(candidate, name)) {
      ++matches;
      match = candidate;
    }
  }
  // With no match, or several (such as "Deck.k" and "deck.K"), the path is returned unchanged
  // rather than guessing.
  if (matches != 1) return path;
  return folder.empty() ? match : (folder / match).string();
}

}  // namespace quarvis
