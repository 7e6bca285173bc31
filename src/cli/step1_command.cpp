/*
 * Runs step 1 alone and the combined convert command, which share option lists and settings.
 * ReadStep1Settings turns the flags into the numeric conversion (1 static, 2 dynamic) and browser
 * codes passed to ConvertModelToScene, ReadResults and CheckHistoryResults vet --result, and the
 * report helpers print failures and summaries. Convert adds step 0's options, may use a d3plot
 * deck as its own history, and runs ConvertDeckToModel then ConvertModelToScene in the deck's
 * folder, with the second step appending to the same step log. As in step 0, paths are resolved
 * before moving into the working folder and checked after it.
 */
#include "cli/step1_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/arguments.h"
#include "cli/deck_summary.h"
#include "cli/progress_display.h"
#include "cli/working_folder.h"
#include "common/file_lookup.h"
#include "common/step_log.h"
#include "d3plot/d3plot_reader.h"
#include "deck/convert_deck_to_model.h"
#include "model/frame_results.h"
#include "scene/convert_model_to_scene.h"

namespace quarvis::cli {

namespace fs = std::filesystem;

// Printed to standard output for --help and to standard error after a parse error.
const char* const kStep1Usage =
    "usage: quarvis step1 BASE [--history TME] [--static|--dynamic] [--scale-factor S]\n"
    "                          [--object-size R] [--format vrml|x3d|gltf] [--compact]\n"
    "                          [--duration SECONDS] [--result NAME[,NAME...]] [--plugin-page URL]\n"
    "                          [--strict] [--threads N]\n"
    "\n"
    "Reads the model file BASE.DAT and writes the scene BASE.wrl (BASE.x3d with\n"
    "--format x3d, BASE.glb with --format gltf) and the page BASE.htm beside it.\n"
    "--compact makes the glTF scene smaller: quantized positions, meshopt-coded\n"
    "buffers; --duration: seconds one pass of the glTF animation lasts, whatever\n"
    "the model's time unit (default 5); --result: the values of these results at\n"
    "every frame (displacement, displacement-x|-y|-z, velocity, acceleration,\n"
    "temperature, plastic-strain, von-mises, pressure, thickness; shells' surface\n"
    "as von-mises:mid|inner|outer), the first colouring the parts (glTF scenes\n"
    "of a history only; a .tme history holds the displacement results).\n"
    "A dynamic scene (the default when --history is given) morphs through the\n"
    "history's states, displacements multiplied by S (default 1.0); R is the\n"
    "model's size in the browser (default 5.0).\n"
    "--plugin-page (or the environment variable QUARVIS_PLUGIN_PAGE) sets the\n"
    "plug-in download address the page names. --strict refuses a d3plot history\n"
    "whose last member is cut short (by default its complete states are used).\n"
    "--threads: how many threads the step may use (default: all cores).\n";

// Convert accepts step 1's options plus step 0's, so this text joins both option sets.
const char* const kConvertUsage =
    "usage: quarvis convert DECK [--history TME] [--output BASE] [--deformation-index X]\n"
    "                            [--deleted-part-color 1|2] [--deck-layout auto|banner|keyword]\n"
    "                            [--deletion solver|ratio]\n"
    "                            [--static|--dynamic]\n"
    "                            [--scale-factor S] [--object-size R] [--format vrml|x3d|gltf]\n"
    "                            [--compact] [--duration SECONDS] [--result NAME[,NAME...]]\n"
    "                            [--plugin-page URL] [--strict] [--threads N]\n"
    "\n"
    "Runs step 0 and step 1 on the deck: writes BASE.DAT, BASE.wrl (or .x3d, .glb) and BASE.htm\n"
    "(default: in the deck's folder; a relative BASE counts from the current folder), one step\n"
    "log imsi.dbg for both steps in the deck's folder, and prints the paths of the outputs.\n";

namespace {

// The settings are passed field by field to ConvertModelToScene; the numeric defaults match the
// usage text.
struct Step1Settings {
  // 1 is a static scene, 2 a dynamic one morphing through the history.
  int conversion = 1;
  int browser = 1;  // 1 VRML, 2 X3D, 3 glTF
  double scale = 1.0;
  double size = 5.0;
  // ReadStep1Settings and ReadResults fill the compact, strict, duration, plug-in page, progress
  // and results fields, and convert also sets append_step_log.
  Step1Options options;
};

// The options taking a value. Convert copies this list and adds step 0's options.
const std::vector<std::string> kStep1Values = {"--history", "--scale-factor", "--object-size", "--format",
                                               "--duration", "--plugin-page", "--threads", "--result"};
// Both commands share the same flags.
const std::vector<std::string> kStep1Flags = {"--static", "--dynamic", "--compact", "--strict", "--help"};

// Returns false with error set at the first conflict. has_history decides the default scene kind.
bool ReadStep1Settings(const Arguments& a, bool has_history, Step1Settings& s, std::string& error) {
  if (HasFlag(a, "--static") && HasFlag(a, "--dynamic")) {
    error = "choose one of --static and --dynamic";
    return false;
  }
  // Dynamic when asked for, or when a history is given without --static. For example, "--history
  // a.tme" alone gives 2, the same with --static gives 1, and no history gives 1.
  s.conversion = HasFlag(a, "--dynamic") || (has_history && !HasFlag(a, "--static")) ? 2 : 1;
  // Reached when --dynamic is given without a history; a dynamic scene has no states to morph
  // through.
  if (s.conversion == 2 && !has_history) {
    error = "a dynamic scene needs --history";
    return false;
  }
  if (!RealOption(a, "--scale-factor", s.scale, error) || !RealOption(a, "--object-size", s.size, error) ||
      !ThreadsOption(a, error))
    return false;
  // Written as a negation so that NaN is refused as well as zero and negative sizes.
  if (!(s.size > 0)) {
    error = "option --object-size expects a size above 0";
    return false;
  }
  const std::string format = Option(a, "--format").value_or("vrml");
  if (format != "vrml" && format != "x3d" && format != "gltf") {
    error = "option --format expects vrml, x3d or gltf, found \"" + format + "\"";
    return false;
  }
  // Maps the format name to the browser code: vrml 1, x3d 2, gltf 3.
  s.browser = format == "vrml" ? 1 : format == "x3d" ? 2 : 3;
  s.options.compact = HasFlag(a, "--compact");
  s.options.strict = HasFlag(a, "--strict");
  if (s.options.compact && s.browser != 3) {
    error = "--compact applies to --format gltf only";
    return false;
  }
  // Without --duration, gltf_duration keeps whatever value Step1Options gives it.
  if (Option(a, "--duration")) {
    if (s.browser != 3) {
      error = "--duration applies to --format gltf only";
      return false;
    }
    if (!RealOption(a, "--duration", s.options.gltf_duration, error)) return false;
    // Accepts 0 < duration ≤ 1e6; the negation also refuses NaN.
    if (!(s.options.gltf_duration > 0) || s.options.gltf_duration > 1e6) {
      error = "option --duration expects seconds above 0 (at most 1e6), found \"" + *Option(a, "--duration") + "\"";
      return false;
    }
  }
  // The environment variable is read first, so --plugin-page on the command line overrides it. An
  // empty variable is ignored.
  if (const char* env = std::getenv("QUARVIS_PLUGIN_PAGE"); env && *env) s.options.plugin_page = env;
  if (auto page = Option(a, "--plugin-page")) s.options.plugin_page = *page;
  // Convert reuses this progress display for step 0 as well.
  s.options.progress = TerminalProgress();
  return true;
}

// --result: the names parsed, then refused for a scene that cannot carry
// them (VRML, X3D, static) or a history that does not hold them. False with
// error set.
bool ReadResults(const Arguments& a, Step1Settings& s, std::string& error) {
  // Without --result, results stays empty and CheckHistoryResults passes at once.
  const std::optional<std::string> names = Option(a, "--result");
  if (!names) return true;
  std::string why;
  // The names are parsed before the scene checks, so a misspelt name is reported even for a VRML
  // or static scene.
  if (!ParseResultNames(*names, s.options.results, why)) {
    error = "--result: " + why;
    return false;
  }
  if (s.browser != 3) {
    error = "--result: results are written in glTF scenes only; add --format gltf";
    return false;
  }
  if (s.conversion != 2) {
    error = "--result: a static scene carries no results; results need a history (--history)";
    return false;
  }
  return true;
}

// Passes without opening the history when no results were asked for. Otherwise the history is
// looked up with case-insensitive matching, so this must run after EnterFolder, where a bare
// history name resolves.
bool CheckHistoryResults(const std::string& history, const Step1Settings& s, std::string& error) {
  if (s.options.results.empty()) return true;
  std::string why;
  if (CheckResultsHeld(ResolveInputPath(history), s.options.results, why)) return true;
  error = "--result: " + why;
  return false;
}

// Returns exit status 1, so a caller can return its result directly.
int ReportStep1Failure(const Step1Result& r, const std::string& folder) {
  std::cerr << "quarvis: step 1 failed (step log " << ShownPath(folder, kStepLogName) << "):\n";
  for (const std::string& m : r.messages) std::cerr << "  " << m << "\n";
  return 1;
}

// Each notice goes to standard error, prefixed with the command's name.
void PrintStep1Notices(const char* command, const Step1Result& r) {
  for (const std::string& line : r.notices) std::cerr << "quarvis " << command << ": " << line << "\n";
}

// The first line ends with "static" when the scene has no frames. For example, 3 parts, 10 faces,
// 8 points and no frames print "3 parts, 10 faces, 8 points, static".
void PrintStep1Summary(const Step1Result& r, const std::string& folder) {
  std::printf("Step 1: %s, %s, %s, %s\n", Counted(r.parts, "part").c_str(), Counted(r.faces, "face").c_str(),
              Counted(r.points, "point").c_str(), r.frames > 0 ? Counted(r.frames, "frame").c_str() : "static");
  // Parts without shells, solids or beams (SPH, discrete elements) are
  // listed in every scene format but show nothing.
  if (r.empty_parts > 0)
    std::printf("  %s nothing to draw (listed in the scene without a shape)\n",
                (Counted(r.empty_parts, "part") + (r.empty_parts == 1 ? " has" : " have")).c_str());
  // Scene and page are shown joined to the working folder, as step 0 shows its model file.
  std::printf("  scene             %s\n", ShownPath(folder, r.scene_file).c_str());
  std::printf("  page              %s\n", ShownPath(folder, r.page_file).c_str());
}

}  // namespace

// Parses and checks the options, moves into BASE's folder, checks the history there, then converts
// the model file into a scene.
int RunStep1Command(const std::vector<std::string>& args) {
  Arguments a;
  std::string error;
  if (!ParseArguments(args, kStep1Values, kStep1Flags, a, error)) {
    std::cerr << "quarvis step1: " << error << "\n" << kStep1Usage;
    return 2;
  }
  if (HasFlag(a, "--help")) {
    std::cout << kStep1Usage;
    return 0;
  }
  if (a.positional.size() != 1) {
    std::cerr << "quarvis step1: expected one base name\n" << kStep1Usage;
    return 2;
  }
  // Resolved before moving into BASE's folder, so a history path with a folder counts from the
  // starting folder.
  const std::string history = HistoryFromInvocation(Option(a, "--history").value_or(""));
  Step1Settings s;
  if (!ReadStep1Settings(a, !history.empty(), s, error)) {
    std::cerr << "quarvis step1: " << error << "\n";
    return 2;
  }
  if (!ReadResults(a, s, error)) {
    std::cerr << "quarvis step1: " << error << "\n";
    return 1;
  }
  // BASE is not looked up as a file: LocateDeck makes it absolute against the starting folder and
  // splits it. For example, "runs/car" gives the folder runs (under the starting folder) and the
  // name "car".
  const DeckLocation base = LocateDeck(a.positional[0]);
  if (!EnterFolder(base.folder, error)) {
    std::cerr << "quarvis step1: " << error << "\n";
    return 1;
  }
  // Only after the move, where a bare history name resolves.
  if (!RefuseFolder(history, "the history", error)) {
    std::cerr << "quarvis step1: " << error << "\n";
    return 2;
  }
  if (!CheckHistoryResults(history, s, error)) {
    std::cerr << "quarvis step1: " << error << "\n";
    return 1;
  }
  // BASE's bare name is passed, since the current folder is now BASE's folder.
  Step1Result r = ConvertModelToScene(history, base.name, s.conversion, s.scale, s.size, s.browser, s.options);
  EndProgress();
  PrintStep1Notices("step1", r);
  if (!r.ok) return ReportStep1Failure(r, base.folder);
  PrintStep1Summary(r, base.folder);
  return 0;
}

// Runs step 0 then step 1 on one deck. Every option is checked before step 0 writes anything.
int RunConvertCommand(const std::vector<std::string>& args) {
  // A d3plot database as the deck and the history is opened by each step:
  // its geometry and time table are read once.
  D3plotOpenCache opened;
  Arguments a;
  std::string error;
  // Step 0's value options are added to step 1's; the flags are the same for both.
  std::vector<std::string> values = kStep1Values;
  values.insert(values.end(), {"--output", "--deformation-index", "--deleted-part-color", "--deck-layout", "--deletion"});
  if (!ParseArguments(args, values, kStep1Flags, a, error)) {
    std::cerr << "quarvis convert: " << error << "\n" << kConvertUsage;
    return 2;
  }
  if (HasFlag(a, "--help")) {
    std::cout << kConvertUsage;
    return 0;
  }
  if (a.positional.size() != 1) {
    std::cerr << "quarvis convert: expected one deck file\n" << kConvertUsage;
    return 2;
  }
  double index = 3.0;
  int colour = 1;
  // Unlike step 0, --threads is not read here, because ReadStep1Settings reads it below.
  if (!RealOption(a, "--deformation-index", index, error) || !IntOption(a, "--deleted-part-color", colour, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 2;
  }
  DeckLayout layout = DeckLayout::kAuto;
  DeletionRule deletion = DeletionRule::kAuto;
  if (!DeckLayoutOption(a, layout, error) || !DeletionOption(a, deletion, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 2;
  }
  if (colour != 1 && colour != 2) {
    std::cerr << "quarvis convert: option --deleted-part-color expects 1 or 2, found " << colour << "\n";
    return 2;
  }
  std::string history = HistoryFromInvocation(Option(a, "--history").value_or(""));
  // A d3plot database as the deck is its own history, unless --static.
  std::string static_reason;
  // Without --history and without --static, DatabaseAsHistory may offer the deck itself as the
  // history. When it gives nothing, static_reason holds the reason.
  if (history.empty() && !HasFlag(a, "--static"))
    history = DatabaseAsHistory(FileFromInvocation(a.positional[0]), &static_reason);
  // The reason is reported only when --dynamic was asked for; otherwise the scene simply falls
  // back to static.
  if (history.empty() && HasFlag(a, "--dynamic") && !static_reason.empty()) {
    std::cerr << "quarvis convert: --dynamic: " << static_reason << "\n";
    return 2;
  }
  Step1Settings s;
  // has_history now counts a deck used as its own history, so a d3plot deck defaults to a dynamic
  // scene.
  if (!ReadStep1Settings(a, !history.empty(), s, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 2;
  }
  if (!ReadResults(a, s, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 1;
  }
  // Checked in the starting folder, where a relative deck name resolves.
  if (!RefuseFolder(a.positional[0], "the deck", error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 2;
  }
  const DeckLocation deck = LocateDeck(FileFromInvocation(a.positional[0]));
  // Computed before EnterFolder, since a relative --output counts from the starting folder.
  const std::string base = OutputBase(Option(a, "--output"), deck);
  if (base.empty()) {
    std::cerr << "quarvis convert: no output base name (the deck's name without its extension, or --output BASE)\n";
    return 2;
  }
  if (!EnterFolder(deck.folder, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 1;
  }
  // After the move, where a bare history name resolves; an empty history passes.
  if (!RefuseFolder(history, "the history", error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 2;
  }
  // Before step 0 writes the model file.
  if (!CheckHistoryResults(history, s, error)) {
    std::cerr << "quarvis convert: " << error << "\n";
    return 1;
  }
  // Step 0 gets the progress display and the --strict flag from the step 1 settings read earlier.
  Step0Result r0 = ConvertDeckToModel(deck.name, history, base, index, colour, s.options.progress, layout, deletion,
                                      s.options.strict);
  EndProgress();
  PrintNotices("convert", r0);
  if (!r0.ok) {
    std::cerr << "quarvis convert: step 0 failed (step log " << ShownPath(deck.folder, kStepLogName) << "):\n";
    for (const std::string& m : r0.messages) std::cerr << "  " << m << "\n";
    return 1;
  }
  // A one-line step 0 summary, shorter than the one the step0 command prints.
  std::printf("Step 0: %s, %s, %s, %s in %s\n", Counted(r0.parts, "part").c_str(),
              Counted(r0.elements, "element").c_str(), Counted(r0.time_steps, "time step").c_str(),
              Counted(r0.deleted_elements, "deleted element").c_str(),
              Counted(r0.deletion_groups, "deletion group").c_str());
  PrintDeckLayout(r0);
  std::printf("  model file        %s\n", ShownPath(deck.folder, r0.model_file).c_str());
  s.options.append_step_log = true;  // one step log for both steps
  // The same history and base are passed, so step 1 reads the model file step 0 has just written.
  // The base is either a bare name in the deck's folder or an absolute path.
  Step1Result r1 = ConvertModelToScene(history, base, s.conversion, s.scale, s.size, s.browser, s.options);
  EndProgress();
  if (!r1.ok) return ReportStep1Failure(r1, deck.folder);
  PrintStep1Summary(r1, deck.folder);
  return 0;
}

}  // namespace quarvis::cli
