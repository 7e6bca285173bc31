#pragma once
// Element deletion: elements whose deformation ratio exceeds the deformation
// index at some time step are taken out of their part and gathered, per deck
// part and time step, into deletion groups that become parts of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "deck/deck_model.h"
#include "deck/node_table.h"

namespace quarvis {

// Deformation ratio of one element: for beams the ratio of deformed to deck
// length (0 for a zero-length beam); for shells and hexahedra the largest ratio
// of squared diagonal lengths (a zero-length diagonal gives infinity when it
// grows, and a NaN that never counts when it stays zero); 0 for wedges.
// slots holds the element's node slots in the node table.
double DeformationRatio(std::int32_t code, const std::int32_t* slots, const std::vector<Vec3>& deck,
                        const std::vector<Vec3>& deformed);

struct DeletionState {
  std::vector<std::int32_t> step;  // per element: step index of deletion, -1 while intact
};

// Tests every element not yet deleted against the index at step t.
void ApplyDeletionTest(const std::vector<ElementRecord>& elements, const std::vector<std::int32_t>& slots,
                       const std::vector<Vec3>& deck, const std::vector<Vec3>& deformed, double index,
                       std::int32_t t, DeletionState& state);

struct DeletionGroup {
  std::size_t deck_part = 0;  // index into DeckModel::parts
  std::int32_t step = 0;      // time step index k, from 0
  std::int32_t number = 0;    // largest deck part number + group index
  double time = 0.0;          // 0.0 for k = 0, else the time of step k - 1
  std::string Name(const DeckModel& deck) const;
};

struct DeletionGroups {
  std::vector<DeletionGroup> groups;     // deck part order, then step order
  std::int64_t deleted_elements = 0;
  std::int32_t parts_with_groups = 0;    // NSEC
};

// Forms the deletion groups from the deletion states and moves every deleted
// element into its group by giving it the group's number as part number.
// Fails only when group numbers would not fit in 32 bits.
bool GroupDeletions(DeckModel& deck, const DeletionState& state, const std::vector<double>& times,
                    DeletionGroups& result, InputError& error);

}  // namespace quarvis
