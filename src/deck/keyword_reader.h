#pragma once
// Reader of LS-DYNA keyword decks in the general format of the keyword
// manual, as every pre-processor writes them and as engineers edit them.
//
// Read: *NODE; *PART and its defining variants; the elements *ELEMENT_SHELL,
// _SOLID, _TSHELL, _BEAM, _DISCRETE and _SEATBELT with their options;
// *INCLUDE (nested, with *INCLUDE_PATH and *INCLUDE_PATH_RELATIVE),
// *INCLUDE_TRANSFORM with *DEFINE_TRANSFORMATION; *PARAMETER; *KEYWORD's
// LONG= and the per-keyword format suffixes "+", "-" and "%"; *END. Every
// other keyword is skipped and counted.
//
// The result is the same DeckModel as the banner reader's: parts in deck
// order (then parts that elements name but no *PART defines, as
// "Part_<id>", with a warning), nodes and elements in deck order with the
// includes expanded in place. Element kinds map to the model file's codes:
// beams, discrete and seatbelt elements 2; shells 4 (a triangle repeats its
// third node); solids and thick shells 8, or 6 when node 5 equals node 6
// (pentahedra as 1 2 3 4 5 5 6 6); a tetrahedron a b c d is stored as
// d c c b a a a a, the repeated-node form whose faces the face search
// matches; higher-order elements keep their corner nodes.
//
// Input that breaks the format stops the read with an InputError naming the
// file (an include's own name), the line, what was expected and what was
// found: a non-number in a number field, an id out of 1 … 2,147,483,647, a
// card too short for its required fields, a duplicate node, element or part
// id (both places named), an include cycle, a parameter that is not defined, a transformation that is not
// defined or not supported, a block cut off by the end of a file, a file
// that is not text. Missing includes (each with the folders searched) are
// collected in the summary while the read goes on; the read then fails with
// the last of them as its error, or with a fault met later.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/input_error.h"
#include "common/progress.h"
#include "deck/deck_model.h"

namespace quarvis {

struct KeywordDeckSummary {
  std::vector<std::pair<std::string, std::int64_t>> skipped;  // keyword, blocks; first seen first
  std::vector<std::string> warnings;
  std::vector<std::string> files;  // the deck, then every include in the order opened
  // The *PART titles as written, one per part of the model in its order
  // (empty for a part no *PART card defines).
  std::vector<std::string> part_titles;
  // Includes not found, in deck order: the read goes on past each (to name
  // them all in one run), then fails.
  std::vector<InputError> missing_includes;
};

bool ReadKeywordDeck(const std::string& path, DeckModel& model, KeywordDeckSummary& summary, InputError& error,
                     const ProgressFn& progress = {});

// True when a line of the deck opens one of the sections of the banner
// layout (the first 80 characters equal a section banner).
bool HasBannerSection(const std::string& path);

}  // namespace quarvis
