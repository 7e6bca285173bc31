#pragma once
// Progress of long reads on stderr, shown only when stderr is a terminal.

#include "common/progress.h"

namespace quarvis::cli {

// A progress function that redraws one status line at most a few times a
// second; empty when stderr is not a terminal.
ProgressFn TerminalProgress();
// Clears the status line, if one was drawn.
void EndProgress();

}  // namespace quarvis::cli
