#pragma once
// The steps work in one folder, the deck's: they resolve file names and write
// their outputs there. The command line moves into that folder first.

#include <optional>
#include <string>

namespace quarvis::cli {

struct DeckLocation {
  std::string folder;  // absolute folder of the deck
  std::string name;    // the deck's file name without folder
};

DeckLocation LocateDeck(const std::string& deck_argument);

// A file named on the command line: when it exists as given (relative to the
// folder the command was started in), its absolute path; otherwise the
// argument unchanged, to be resolved in the deck's folder.
std::string FileFromInvocation(const std::string& argument);

// A history named on the command line: a bare name is looked up in the
// deck's folder (where the step runs), a path with a folder is taken as
// given (relative to the current folder).
std::string HistoryFromInvocation(const std::string& argument);

// After moving into the step's folder: false, with error set, when the named
// input (resolved there) is a folder rather than a file.
bool RefuseFolder(const std::string& path, const char* role, std::string& error);

// Moves into folder; false with error set when that fails.
bool EnterFolder(const std::string& folder, std::string& error);

// Default output base name: the deck's name without its extension (from
// the last dot); a name without one is kept whole.
std::string DefaultBaseName(const std::string& deck_name);

// The output base of step0 and convert: "--output BASE" relative to the
// folder the command was started in (given before moving into the deck's
// folder), as a bare name when it lies in the deck's folder, else as an
// absolute path; without it, DefaultBaseName. Empty when BASE names a
// folder rather than a base name.
std::string OutputBase(const std::optional<std::string>& output, const DeckLocation& deck);

// A path as the command line prints it: folder / file, "." and ".."
// components taken out lexically.
std::string ShownPath(const std::string& folder, const std::string& file);

}  // namespace quarvis::cli
