#pragma once
// Step 0: keyword deck (and optional displacement history) to model file.
//
// File names are resolved against the current working directory, where the
// model file BASE.DAT and the step log "imsi.dbg" are written. Failures go to
// the step log, one message a line; an input that cannot be read or breaks
// its layout leaves no model file behind, and an older model file keeps its
// content.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "common/step_failure.h"

namespace quarvis {

// Which reader takes the deck: the banner layout of one pre-processor, or
// the general keyword format; auto takes the banner reader when a line of
// the deck opens one of its sections.
enum class DeckLayout { kAuto, kBanner, kKeyword };

// How elements are found deleted: by the deformation ratio of each state,
// or by the deletion flags a d3plot database holds; auto takes the flags
// when the history has them.
enum class DeletionRule { kAuto, kRatio, kSolver };

struct Step0Result {
  bool ok = false;  // the model file was written
  std::int64_t parts = 0;
  std::int64_t nodes = 0;       // deck nodes
  std::int64_t used_nodes = 0;  // node records written (nodes used by elements)
  std::int64_t elements = 0;
  std::int64_t time_steps = 0;
  std::int64_t deleted_elements = 0;
  std::int64_t deletion_groups = 0;
  std::int64_t part_sets = 0;
  std::string deck_layout;             // "banner", "keyword" or "d3plot": the reader that read the deck
  std::string deletion_rule;           // "ratio" or "solver", with a history
  std::vector<std::pair<std::string, std::int64_t>> skipped_keywords;  // keyword reader: blocks skipped
  std::vector<std::string> warnings;   // also in the step log
  // Also in the step log, and for the terminal: a d3plot family cut short
  // (the states kept), a database whose states hold no node positions,
  // titles paired with parts in order.
  std::vector<std::string> notices;
  std::int64_t renamed_part_names = 0;  // names that several parts shared (each renamed, in the step log)
  std::string model_file;             // the file written, when ok
  std::vector<std::string> messages;  // what went to the step log
  StepFailure failure;                // when not ok: the file it concerns
};

Step0Result ConvertDeckToModel(const std::string& deck_file, const std::string& history_file,
                               const std::string& output_base, double deformation_index,
                               std::int32_t deleted_part_color, const ProgressFn& progress = {},
                               DeckLayout layout = DeckLayout::kAuto, DeletionRule deletion = DeletionRule::kAuto,
                               bool strict = false);

}  // namespace quarvis
