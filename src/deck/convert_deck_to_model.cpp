#include "deck/convert_deck_to_model.h"

#include <algorithm>
#include <memory>

#include "common/file_lookup.h"
#include "common/huge_pages.h"
#include "common/input_error.h"
#include "common/line_reader.h"
#include "common/open_failure.h"
#include "common/step_log.h"
#include "common/text_file_writer.h"
#include "deck/deck_reader.h"
#include "deck/element_deletion.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "deck/d3plot_deck.h"
#include "deck/history_reader.h"
#include "deck/history_source.h"
#include "deck/keyword_reader.h"
#include "deck/model_file_writer.h"
#include "deck/node_table.h"
#include "deck/split_work.h"

namespace quarvis {

namespace {

bool CanOpen(const std::string& path) {
  LineReader probe;
  return probe.Open(path);
}

// Node slots of every element, eight per element; false (with the element's
// deck line) when an element names a node that the node section lacks.
bool ResolveElementNodes(const std::string& deck_path, const DeckModel& deck, const NodeTable& nodes,
                         std::vector<std::int32_t>& slots, InputError& error) {
  AssignLarge(slots, deck.elements.size() * 8, 0);
  // Split among the threads; the first faulty element is reported.
  std::vector<std::size_t> first_fault(std::max(1u, WorkerThreads()), deck.elements.size());
  SplitWork(deck.elements.size(), 1 << 13, [&](std::size_t piece, std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end; ++e) {
      const ElementRecord& el = deck.elements[e];
      const int n = NodeFieldCount(el.code);
      for (int i = 0; i < n; ++i) {
        const std::int32_t slot = nodes.Slot(el.nodes[i]);
        if (slot < 0) {
          first_fault[piece] = e;
          return;
        }
        slots[8 * e + i] = slot;
      }
    }
  });
  const std::size_t e = *std::min_element(first_fault.begin(), first_fault.end());
  if (e == deck.elements.size()) return true;
  const ElementRecord& el = deck.elements[e];
  int i = 0;
  while (nodes.Slot(el.nodes[i]) >= 0) ++i;
  const std::string& file = deck.element_files.empty() ? deck_path : deck.source_files[deck.element_files[e]];
  error = {file, static_cast<long>(deck.element_lines[e]), "node numbers that the node section defines",
           "node " + std::to_string(el.nodes[i]) + " (node " + std::to_string(i + 1) + " of the element)"};
  return false;
}

bool WriteModel(StepLog& log, const std::string& path, const DeckModel& deck, const NodeTable& nodes,
                const std::vector<std::int64_t>& usage, const HistoryOutcome* history) {
  TextFileWriter out(path);
  if (!out.Open()) {
    log.Write("outDAT file open fail !!");
    log.Write(WriteFailure(path, out.Error()));
    return false;
  }
  WriteModelFile(out, deck, nodes, usage, history);
  if (!out.Commit()) {
    log.Write("outDAT file write fail !! " + out.Error());
    return false;
  }
  return true;
}

}  // namespace

Step0Result ConvertDeckToModel(const std::string& deck_file, const std::string& history_file,
                               const std::string& output_base, double deformation_index,
                               std::int32_t deleted_part_color, const ProgressFn& progress, DeckLayout layout,
                               DeletionRule deletion, bool strict) {
  const D3plotCut cut = strict ? D3plotCut::kRefuse : D3plotCut::kKeepCompleteStates;
  Step0Result result;
  StepLog log(kStepLogName);
  auto finish = [&](bool ok) {
    result.ok = ok;
    result.messages = log.Messages();
    if (ok) result.failure = {};
    return result;
  };
  // What a failure from here on concerns: the file being read or written.
  auto working_on = [&](const char* role, const std::string& file) {
    result.failure = {role, file, log.Messages().size()};
  };
  auto fail_input = [&](const InputError& error) {
    log.Write(error.Text());
    return finish(false);
  };
  auto notice = [&](const std::string& line) {
    log.Write(line);
    result.notices.push_back(line);
  };

  const std::string deck_path = ResolveInputPath(deck_file);
  working_on("deck", deck_path);
  if (!CanOpen(deck_path)) {
    log.Write("inDYN file open fail !!");
    log.Write(ReadFailure(deck_path));
    return finish(false);
  }
  InputError error;
  DeckModel deck;
  const bool d3plot = LooksLikeD3plot(deck_path);
  if (!d3plot) {
    // A numbered member holds states only; the family is opened by its root.
    const std::string root = D3plotRootOfMember(deck_path);
    if (!root.empty())
      return fail_input({deck_path, 0, "a deck or the root file of a d3plot family",
                         "a member of the family of " + root + ": give the root file " + root + " as the deck"});
  }
  if (!d3plot && !CheckTextFile(deck_path, "a keyword deck (text) or a d3plot database", error))
    return fail_input(error);
  const bool banner =
      !d3plot && (layout == DeckLayout::kBanner || (layout == DeckLayout::kAuto && HasBannerSection(deck_path)));
  result.deck_layout = d3plot ? "d3plot" : banner ? "banner" : "keyword";
  if (d3plot) {
    D3plotDeckNotes notes;
    if (!ReadD3plotDeck(deck_path, deck, error, cut, &notes)) return fail_input(error);
    for (const std::string& line : notes.lines) notice("warning: " + line);
    if (history_file.empty() && !notes.positions && notes.states > 0)
      notice("note: " + deck_path + ": the database's " + std::to_string(notes.states) +
             (notes.states == 1 ? " state holds" : " states hold") +
             " no node positions (IU = 0, word 20), so the model is static");
  } else if (banner) {
    DeckCounts counts;
    if (!CountDeck(deck_path, counts, error, progress)) return fail_input(error);
    if (!ReadDeck(deck_path, counts, deck, error, progress)) return fail_input(error);
  } else {
    KeywordDeckSummary summary;
    if (!ReadKeywordDeck(deck_path, deck, summary, error, progress)) {
      // Every missing include, then the fault that stopped the read when it
      // is another.
      for (const InputError& missing : summary.missing_includes) log.Write(missing.Text());
      if (!summary.missing_includes.empty() && error.Text() == summary.missing_includes.back().Text())
        return finish(false);
      return fail_input(error);
    }
    for (const std::string& w : summary.warnings) log.Write("warning: " + w);
    if (!summary.skipped.empty()) {
      std::string line = "skipped keywords (blocks):";
      for (const auto& [keyword, blocks] : summary.skipped) line += " *" + keyword + " " + std::to_string(blocks);
      log.Write(line);
    }
    result.skipped_keywords = std::move(summary.skipped);
    result.warnings = std::move(summary.warnings);
    working_on("deck", deck_path);  // after its notes
  }
  for (const std::string& line : deck.renamed_parts) log.Write(line);
  result.renamed_part_names = static_cast<std::int64_t>(deck.renamed_parts.size());
  // A model without elements draws nothing: say so rather than write an
  // empty model file.
  if (deck.elements.empty())
    return fail_input({deck_path, 0,
                       d3plot   ? "a d3plot database with elements"
                       : banner ? "a deck with elements (banner layout: a beam, shell or solid elements section)"
                                : "a keyword deck with elements (*ELEMENT_SHELL, *ELEMENT_SOLID, *ELEMENT_BEAM …)",
                       "no elements"});

  NodeTable nodes(deck.nodes);
  std::vector<std::int32_t> slots;
  if (!ResolveElementNodes(deck_path, deck, nodes, slots, error)) return fail_input(error);
  const std::vector<std::int64_t> usage = CountNodeUsage(deck.elements, slots, nodes.Size());

  result.parts = static_cast<std::int64_t>(deck.parts.size());
  result.nodes = static_cast<std::int64_t>(deck.nodes.size());
  for (std::int64_t u : usage) result.used_nodes += u > 0;
  result.elements = static_cast<std::int64_t>(deck.elements.size());
  const std::string model_path = output_base + ".DAT";

  if (history_file.empty()) {
    working_on("model file", model_path);
    if (!WriteModel(log, model_path, deck, nodes, usage, nullptr)) return finish(false);
    result.model_file = model_path;
    return finish(true);
  }

  const std::string history_path = ResolveInputPath(history_file);
  working_on("history file", history_path);
  if (!CanOpen(history_path)) {
    log.Write("inTME file open fail !!");
    log.Write(ReadFailure(history_path));
    return finish(false);
  }
  std::unique_ptr<HistorySource> history =
      OpenHistorySource(history_path, deck, nodes, slots, progress, error, cut);
  if (!history) return fail_input(error);
  if (const std::string cut_short = history->CutShortNotice(); !cut_short.empty()) notice("note: " + cut_short);
  if (deletion == DeletionRule::kSolver && !history->HasSolverDeletion())
    return fail_input({history_path, 0,
                       "deletion flags that match the deck's elements (a d3plot database with element deletion, and a "
                       "keyword deck or the database itself as the deck) for --deletion solver",
                       "none"});
  const bool solver = deletion == DeletionRule::kSolver || (deletion == DeletionRule::kAuto && history->HasSolverDeletion());
  result.deletion_rule = solver ? "solver" : "ratio";

  // One state at a time: read its positions, then find the elements deleted
  // in it (by the solver's flags, or by the deformation ratio).
  HistoryOutcome outcome;
  outcome.deleted_part_color = deleted_part_color;
  DeletionState state;
  state.step.assign(deck.elements.size(), -1);
  std::vector<Vec3> deformed = nodes.Positions();
  std::vector<std::uint8_t> flags;
  for (;;) {
    double time = 0.0;
    HistorySource::Status status = history->NextState(nodes, deformed, time, error);
    if (status == HistorySource::Status::kError) return fail_input(error);
    if (status == HistorySource::Status::kEnd) break;
    outcome.times.push_back(time);
    const std::int32_t t = static_cast<std::int32_t>(outcome.times.size() - 1);
    if (solver) {
      history->SolverDeleted(flags);
      for (std::size_t e = 0; e < flags.size(); ++e)
        if (flags[e] && state.step[e] < 0) state.step[e] = t;
    } else {
      ApplyDeletionTest(deck.elements, slots, nodes.Positions(), deformed, deformation_index, t, state);
    }
  }
  result.time_steps = static_cast<std::int64_t>(outcome.times.size());

  working_on("deck", deck_path);
  if (!GroupDeletions(deck, state, outcome.times, outcome.deletions, error)) {
    error.file = deck_path;
    return fail_input(error);
  }
  working_on("", "");
  if (!outcome.deletions.groups.empty() && !ColourModeWord(deleted_part_color)) {
    log.Write("deleted-part colour option: expected 1 (same colour) or 2 (other colour), found " +
              std::to_string(deleted_part_color));
    return finish(false);
  }
  result.deleted_elements = outcome.deletions.deleted_elements;
  result.deletion_groups = static_cast<std::int64_t>(outcome.deletions.groups.size());
  result.part_sets = outcome.deletions.parts_with_groups;
  working_on("model file", model_path);
  if (!WriteModel(log, model_path, deck, nodes, usage, &outcome)) return finish(false);
  result.model_file = model_path;
  return finish(true);
}

}  // namespace quarvis
