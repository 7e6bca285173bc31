#pragma once
// The model of a d3plot database as Step 0's deck: parts by their ids with
// their titles (named as keyword decks name them, part_names.h: no title
// gives "Part_<id>", parts that share a title get their ids), the nodes
// with their user ids, and the elements in the database's order (solids,
// thick shells, beams, shells) drawn as keyword decks draw them, each with
// its user id and kind so that the solver's deletion flags find it.
//
// Ids that do not fit the model file (above 2,147,483,647) and elements of a
// part the database does not list are refused with a located message.

#include <string>

#include "common/input_error.h"
#include "d3plot/d3plot_geometry.h"
#include "deck/deck_model.h"

namespace quarvis {

// Opens the family of root and fills model; false with error set.
bool ReadD3plotDeck(const std::string& root, DeckModel& model, InputError& error);

// The same from a geometry already read (root names it in messages).
bool DeckFromD3plotGeometry(const std::string& root, const D3plotGeometry& geometry, DeckModel& model,
                            InputError& error);

}  // namespace quarvis
