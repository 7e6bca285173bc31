// quarvis: the command line of the converter, for batch work.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/info_command.h"
#include "cli/publish_command.h"
#include "cli/step0_command.h"
#include "cli/step1_command.h"

namespace {

const char* const kUsage =
    "usage: quarvis COMMAND [arguments]\n"
    "\n"
    "Turns LS-DYNA keyword decks and displacement histories into model files\n"
    "and interactive 3D scenes.\n"
    "\n"
    "commands:\n"
    "  convert DECK [options] both steps: deck (and history) to scene and page\n"
    "  step0 DECK [options]   deck (and history) to the model file BASE.DAT\n"
    "  step1 BASE [options]   model file (and history) to the scene BASE.wrl and\n"
    "                         the page BASE.htm\n"
    "  publish BASE [options] a folder that shows the scene BASE.wrl (or .x3d)\n"
    "                         on the web, with the viewer and its control panel\n"
    "  info FILE [--json]     what a d3plot database or a keyword deck holds\n"
    "\n"
    "  quarvis COMMAND --help shows a command's options.\n"
    "  quarvis --version      shows the version.\n";

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit a write must fail with an error the steps report,
  // not end the process half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "quarvis " << QUARVIS_VERSION << "\n";
    return 0;
  }
  if (command == "step0") return quarvis::cli::RunStep0Command(args);
  if (command == "step1") return quarvis::cli::RunStep1Command(args);
  if (command == "convert") return quarvis::cli::RunConvertCommand(args);
  if (command == "info") return quarvis::cli::RunInfoCommand(args);
  if (command == "publish") return quarvis::cli::RunPublishCommand(args);
  std::cerr << "quarvis: unknown command \"" << command << "\"\n" << kUsage;
  return 2;
}
