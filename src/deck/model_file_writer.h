#pragma once
// Writer of the model file (BASE.DAT), the editable text that Step 1 reads.
//
// Layout: eight header lines and six record groups (control record, nodes,
// elements, parts, time spacing, part sets). Reals are in general notation
// with six significant digits; node fields are right-aligned in 10 and 15
// columns; part numbers in 10.

#include <cstdint>
#include <vector>

#include "common/text_output.h"
#include "deck/deck_model.h"
#include "deck/element_deletion.h"
#include "deck/node_table.h"

namespace quarvis {

// What a history adds to the model file: the time values, the deletion groups
// and the colour mode of their set records (1 "defaultSameColor", 2 "blank").
struct HistoryOutcome {
  std::vector<double> times;
  DeletionGroups deletions;
  std::int32_t deleted_part_color = 1;
};

// How many elements reference each node slot (a node twice in one element
// counts twice).
std::vector<std::int64_t> CountNodeUsage(const std::vector<ElementRecord>& elements,
                                         const std::vector<std::int32_t>& slots, std::size_t node_count);

// Writes the whole file; history is null for the form without history.
// The colour option must be 1 or 2 whenever there are deletion groups.
void WriteModelFile(TextOutput& out, const DeckModel& deck, const NodeTable& nodes,
                    const std::vector<std::int64_t>& usage, const HistoryOutcome* history);

// Mode word of the part-set records for a deleted-part colour option; null
// for an option other than 1 or 2.
const char* ColourModeWord(std::int32_t option);

}  // namespace quarvis
