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
#include <vector>

#include "common/input_error.h"
#include "d3plot/d3plot_geometry.h"
#include "d3plot/d3plot_reader.h"
#include "deck/deck_model.h"

namespace quarvis {

// What Step 0 tells the user about a database read as the deck.
struct D3plotDeckNotes {
  std::vector<std::string> lines;  // titles paired with parts in order
  std::size_t states = 0;
  bool positions = false;  // the states hold node positions (IU = 1 or 2)
};

// Opens the family of root and fills model; false with error set. cut: what
// to do with a family whose last member ends inside a state.
bool ReadD3plotDeck(const std::string& root, DeckModel& model, InputError& error,
                    D3plotCut cut = D3plotCut::kKeepCompleteStates, D3plotDeckNotes* notes = nullptr);

// The same from a geometry already read (root names it in messages).
bool DeckFromD3plotGeometry(const std::string& root, const D3plotGeometry& geometry, DeckModel& model,
                            InputError& error);

}  // namespace quarvis
