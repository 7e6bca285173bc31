/*
 * Resolves command-line file names against two folders, the one the command started in and the
 * deck's, and moves the process into the deck's folder. Callers resolve the deck, history and
 * output paths before EnterFolder changes the current folder, and check them with RefuseFolder
 * afterwards.
 */
#include "cli/working_folder.h"

#include <filesystem>
#include <system_error>

#include "common/file_lookup.h"

namespace quarvis::cli {

namespace fs = std::filesystem;

DeckLocation LocateDeck(const std::string& deck_argument) {
  std::error_code ec;
  // If making the path absolute fails, the argument is split as given.
  fs::path path = fs::absolute(fs::path(deck_argument), ec);
  if (ec) path = deck_argument;
  return {path.parent_path().string(), path.filename().string()};
}

std::string FileFromInvocation(const std::string& argument) {
  if (argument.empty()) return argument;
  std::string resolved = ResolveInputPath(argument);
  std::error_code ec;
  // A file not found from the starting folder keeps its argument, so it can still be found in the
  // deck's folder after the move.
  if (!fs::exists(resolved, ec)) return argument;
  fs::path abs = fs::absolute(resolved, ec);
  return ec ? resolved : abs.string();
}

std::string HistoryFromInvocation(const std::string& argument) {
  // Only '/' marks a folder here. A name without it is returned unchanged and found later in the
  // deck's folder.
  if (argument.find('/') == std::string::npos) return argument;
  // Absolute even when missing, so that the message names the file meant.
  const std::string file = FileFromInvocation(argument);
  std::error_code ec;
  const fs::path abs = fs::absolute(file, ec);
  return ec ? file : abs.string();
}

bool RefuseFolder(const std::string& path, const char* role, std::string& error) {
  if (path.empty()) return true;
  std::error_code ec;
  // Missing files and stat errors pass here, so only an existing directory is refused.
  if (!fs::is_directory(ResolveInputPath(path), ec)) return true;
  error = std::string(role) + " " + path + " is a folder; give the file itself";
  return false;
}

bool EnterFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  // An empty folder, as for a bare deck name split without a parent, means the current folder.
  fs::current_path(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) {
    error = "cannot work in folder " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

std::string DefaultBaseName(const std::string& deck_name) {
  // The name without its extension, whatever its length (".dyn", ".k",
  // ".key"); a name without one (a d3plot root) is the base itself.
  const std::size_t dot = deck_name.rfind('.');
  // A leading dot alone keeps the name whole, so ".k" stays ".k". "car.model.k" gives "car.model".
  if (dot == std::string::npos || dot == 0) return deck_name;
  return deck_name.substr(0, dot);
}

std::string OutputBase(const std::optional<std::string>& output, const DeckLocation& deck) {
  if (!output) return DefaultBaseName(deck.name);
  // An empty --output gives an empty base, which callers refuse.
  if (output->empty()) return {};
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(*output), ec);
  if (ec) return *output;
  path = path.lexically_normal();
  // Names such as "out/", "." or ".." give no file name, so they count as folders and yield empty.
  if (!path.has_filename() || path.filename() == "." || path.filename() == "..") return {};
  // A base inside the deck's folder becomes a bare name; for example, --output pointing to run in
  // the deck's folder gives "run". Any other base stays an absolute path.
  if (path.parent_path() == fs::path(deck.folder).lexically_normal()) return path.filename().string();
  return path.string();
}

std::string ShownPath(const std::string& folder, const std::string& file) {
  return (fs::path(folder) / file).lexically_normal().string();
}

}  // namespace quarvis::cli
