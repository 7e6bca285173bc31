/*
 * Runs step 0 from the command line: it parses and checks the options, resolves the deck, history
 * and output base against the folder the command started in, moves into the deck's folder, then
 * calls ConvertDeckToModel and prints its counts. Paths are resolved before the move because
 * --output and any history with a folder count from the starting folder. After the move, inputs
 * are checked there. Exit status 2 marks a usage error, 1 a failed folder change or conversion,
 * and 0 success.
 */
#include "cli/step0_command.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/arguments.h"
#include "cli/deck_summary.h"
#include "cli/progress_display.h"
#include "cli/working_folder.h"
#include "common/step_log.h"
#include "d3plot/d3plot_reader.h"
#include "deck/convert_deck_to_model.h"

namespace quarvis::cli {

// Printed to standard output for --help and to standard error after a usage error.
const char* const kStep0Usage =
    "usage: quarvis step0 DECK [--history TME] [--output BASE] [--deformation-index X]\n"
    "                         [--deleted-part-color 1|2] [--deck-layout auto|banner|keyword]\n"
    "                         [--deletion solver|ratio] [--strict] [--threads N]\n"
    "\n"
    "Reads the keyword deck DECK and, with --history, the displacement history TME;\n"
    "elements whose deformation ratio exceeds X (default 3.0) at some time step are\n"
    "split off into deletion groups. Writes the model file BASE.DAT (default: the\n"
    "deck's name without its extension, in the deck's folder; a relative BASE\n"
    "counts from the current folder) and the step log imsi.dbg in the deck's\n"
    "folder. --deleted-part-color: 1 (default) deleted elements keep their part's\n"
    "colour, 2 they get colours of their own. --deck-layout: the deck's format,\n"
    "banner (sections opened by comment banners) or keyword (the general LS-DYNA\n"
    "keyword format, with includes); auto (default) takes banner when a line of the\n"
    "deck opens a banner section. DECK may also be the root file of a d3plot\n"
    "database (the model from its geometry), and TME a d3plot root (told apart by\n"
    "content). --deletion solver takes deleted elements from the database's\n"
    "deletion flags (the default when it has them), ratio from the deformation.\n"
    "A family whose last member is cut short (a run stopped or still running)\n"
    "gives its complete states, with a notice; --strict refuses it instead.\n"
    "--threads: how many threads the step may use (default: all cores).\n";

int RunStep0Command(const std::vector<std::string>& args) {
  D3plotOpenCache opened;  // a d3plot database as the deck and the history: read once
  Arguments a;
  std::string error;
  // The first list names the options that take a value, the second the bare flags.
  if (!ParseArguments(args, {"--history", "--output", "--deformation-index", "--deleted-part-color", "--deck-layout", "--deletion", "--threads"}, {"--help", "--strict"}, a,
                      error)) {
    std::cerr << "quarvis step0: " << error << "\n" << kStep0Usage;
    return 2;
  }
  if (HasFlag(a, "--help")) {
    std::cout << kStep0Usage;
    return 0;
  }
  // Exactly one positional argument, the deck; none or several is a usage error.
  if (a.positional.size() != 1) {
    std::cerr << "quarvis step0: expected one deck file\n" << kStep0Usage;
    return 2;
  }
  // Defaults from the usage text; they hold unless the options below replace them.
  double index = 3.0;
  int colour = 1;
  if (!RealOption(a, "--deformation-index", index, error) || !IntOption(a, "--deleted-part-color", colour, error) ||
      !ThreadsOption(a, error)) {
    std::cerr << "quarvis step0: " << error << "\n";
    return 2;
  }
  DeckLayout layout = DeckLayout::kAuto;
  DeletionRule deletion = DeletionRule::kAuto;
  if (!DeckLayoutOption(a, layout, error) || !DeletionOption(a, deletion, error)) {
    std::cerr << "quarvis step0: " << error << "\n";
    return 2;
  }
  // IntOption accepts any integer, so the allowed range is checked here.
  if (colour != 1 && colour != 2) {
    std::cerr << "quarvis step0: option --deleted-part-color expects 1 or 2, found " << colour << "\n";
    return 2;
  }

  // Checked while still in the starting folder, where a relative deck name resolves.
  if (!RefuseFolder(a.positional[0], "the deck", error)) {
    std::cerr << "quarvis step0: " << error << "\n";
    return 2;
  }
  // An existing deck becomes absolute, so LocateDeck splits it into the deck's folder and its bare
  // file name.
  const DeckLocation deck = LocateDeck(FileFromInvocation(a.positional[0]));
  // Resolved now: a history path with a folder counts from the starting folder, while a bare name
  // stays bare and is found in the deck's folder.
  const std::string history = HistoryFromInvocation(Option(a, "--history").value_or(""));
  // Must precede EnterFolder, since a relative --output counts from the starting folder.
  const std::string base = OutputBase(Option(a, "--output"), deck);
  if (base.empty()) {
    std::cerr << "quarvis step0: no output base name (the deck's name without its extension, or --output BASE)\n";
    return 2;
  }
  // From here on, relative names resolve in the deck's folder, where the outputs and the step log
  // are written.
  if (!EnterFolder(deck.folder, error)) {
    std::cerr << "quarvis step0: " << error << "\n";
    return 1;
  }
  // Only after the move, because a bare history name refers to the deck's folder; an empty history
  // passes.
  if (!RefuseFolder(history, "the history", error)) {
    std::cerr << "quarvis step0: " << error << "\n";
    return 2;
  }

  // The terminal progress display runs during the conversion, and EndProgress closes it before any
  // summary or message is printed.
  Step0Result r = ConvertDeckToModel(deck.name, history, base, index, colour, TerminalProgress(), layout, deletion,
                                     HasFlag(a, "--strict"));
  EndProgress();
  PrintNotices("step0", r);
  if (!r.ok) {
    std::cerr << "quarvis step0: step 0 failed (step log " << ShownPath(deck.folder, kStepLogName) << "):\n";
    for (const std::string& m : r.messages) std::cerr << "  " << m << "\n";
    return 1;
  }
  std::printf("Step 0: %s\n", deck.name.c_str());
  std::printf("  parts             %lld\n", static_cast<long long>(r.parts));
  std::printf("  nodes             %lld (%lld used by elements)\n", static_cast<long long>(r.nodes),
              static_cast<long long>(r.used_nodes));
  std::printf("  elements          %lld\n", static_cast<long long>(r.elements));
  PrintDeckLayout(r);
  // Without a history there are no time steps, so the deletion counts are left out.
  if (history.empty()) {
    std::printf("  time steps        none (no history)\n");
  } else {
    std::printf("  time steps        %lld\n", static_cast<long long>(r.time_steps));
    std::printf("  deleted elements  %lld\n", static_cast<long long>(r.deleted_elements));
    std::printf("  deletion groups   %lld (in %s)\n", static_cast<long long>(r.deletion_groups),
                Counted(r.part_sets, "part set").c_str());
  }
  // The model file is shown joined to the deck's folder, with "." and ".." removed.
  std::printf("  model file        %s\n", ShownPath(deck.folder, r.model_file).c_str());
  return 0;
}

}  // namespace quarvis::cli
