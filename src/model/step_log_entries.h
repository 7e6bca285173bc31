#pragma once
// Step 1's trace in the step log: each part's compacted surface and the
// animation frame times.

#include <vector>

#include "common/text_output.h"
#include "model/part_geometry.h"

namespace quarvis {

// "in DebugOUT", the part index and scene name, the faces as node-table
// positions and the node numbers, then an empty line.
void DebugOUT(TextOutput& log, const PartGeometry& part);

// "in animationTIME:NTIM = " NTIM, then the frame times in fixed notation,
// ten to a line in fields of 10 characters.
void WriteFrameTimes(TextOutput& log, const std::vector<double>& frameTime);

}  // namespace quarvis
