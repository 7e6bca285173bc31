#pragma once
// The deletion times of the model file against the frames of a history.
//
// A deletion group's time is the time of the last state in which the solver
// still has its elements, written with six significant digits. Where those
// digits round the state's time down, a scene would hide the group at that
// very state's key. Matching the time to the frame restores the state's
// exact time, so the deletion fraction and the key agree.

#include <vector>

#include "model/model_tables.h"

namespace quarvis {

// Gives every deletion group whose time equals a frame time to six
// significant digits that frame's exact time (the nearest such frame when
// several match). Other times stay as they are.
void MatchDeletionTimesToFrames(std::vector<PartSlot>& parts, const std::vector<double>& frame_time);

}  // namespace quarvis
