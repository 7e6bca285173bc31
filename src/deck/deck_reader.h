#pragma once
// Reader of LS-DYNA keyword decks in the banner layout.
//
// A pre-processor opens every section with an 80-character comment banner.
// Five sections are read: part cards, nodes, beam, shell and solid elements;
// every other line is ignored. The deck is read twice: the counting pass
// sizes the tables, the reading pass fills them, both through one scanner so
// that they always agree on the layout.
//
// Input that breaks the layout (a value that is not the number it must be, a
// file that ends inside a block, a section banner seen twice, a part or node
// number below 1, a deck that changed between the passes) stops the read
// with an InputError naming the file, the line, what was expected and what
// was found.

#include <string>
#include <string_view>

#include "common/input_error.h"
#include "common/progress.h"
#include "deck/deck_model.h"

namespace quarvis {

// True when the line opens one of the five sections (its first 80
// characters equal a section banner).
bool IsSectionBanner(std::string_view line);

bool CountDeck(const std::string& path, DeckCounts& counts, InputError& error,
               const ProgressFn& progress = {});

bool ReadDeck(const std::string& path, const DeckCounts& counts, DeckModel& model, InputError& error,
              const ProgressFn& progress = {});

}  // namespace quarvis
