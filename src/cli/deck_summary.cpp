#include "cli/deck_summary.h"

#include <cstdio>

#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"

namespace quarvis::cli {

bool DeckLayoutOption(const Arguments& a, DeckLayout& layout, std::string& error) {
  const std::string value = Option(a, "--deck-layout").value_or("auto");
  if (value == "auto") layout = DeckLayout::kAuto;
  else if (value == "banner") layout = DeckLayout::kBanner;
  else if (value == "keyword") layout = DeckLayout::kKeyword;
  else {
    error = "option --deck-layout expects auto, banner or keyword, found \"" + value + "\"";
    return false;
  }
  return true;
}

bool DeletionOption(const Arguments& a, DeletionRule& rule, std::string& error) {
  const std::string value = Option(a, "--deletion").value_or("auto");
  if (value == "auto") rule = DeletionRule::kAuto;
  else if (value == "solver") rule = DeletionRule::kSolver;
  else if (value == "ratio") rule = DeletionRule::kRatio;
  else {
    error = "option --deletion expects solver or ratio, found \"" + value + "\"";
    return false;
  }
  return true;
}

std::string DatabaseAsHistory(const std::string& deck_path, std::string* static_reason) {
  if (!LooksLikeD3plot(deck_path)) return {};
  D3plotReader reader;
  InputError error;
  // A database that cannot be read still makes no history; Step 0 reports
  // what is wrong with it as a deck.
  if (!reader.Open(deck_path, D3plotUse::kModel, error)) return {};
  std::string reason;
  if (!reader.HasPositions())
    reason = "the database's " + std::to_string(reader.StateCount()) +
             (reader.StateCount() == 1 ? " state holds" : " states hold") +
             " no node positions (IU = 0), so the scene is static";
  else if (reader.StateCount() == 0)
    reason = "the database holds no states, so the scene is static";
  if (static_reason) *static_reason = reason;
  return reason.empty() ? deck_path : std::string();
}

void PrintNotices(const char* command, const Step0Result& r) {
  for (const std::string& line : r.notices) std::fprintf(stderr, "quarvis %s: %s\n", command, line.c_str());
}

std::string Counted(long long count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void PrintDeckLayout(const Step0Result& r) {
  std::printf("  deck layout       %s\n", r.deck_layout.c_str());
  if (!r.deletion_rule.empty()) std::printf("  deletion          %s\n", r.deletion_rule == "solver" ? "the solver's deletion flags" : "deformation ratio");
  if (r.renamed_part_names > 0)
    std::printf("  part names        %s shared by several parts, made unique with the part ids (in the step log)\n",
                Counted(r.renamed_part_names, "name").c_str());
  if (!r.skipped_keywords.empty()) {
    long long blocks = 0;
    for (const auto& k : r.skipped_keywords) blocks += k.second;
    std::printf("  skipped keywords  %s of %s:", Counted(blocks, "block").c_str(),
                Counted(static_cast<long long>(r.skipped_keywords.size()), "keyword").c_str());
    std::size_t shown = 0;
    for (const auto& [keyword, count] : r.skipped_keywords) {
      if (shown++ == 12) {
        std::printf(" … (all in the step log)");
        break;
      }
      std::printf(" *%s %lld", keyword.c_str(), static_cast<long long>(count));
    }
    std::printf("\n");
  }
  if (!r.warnings.empty()) std::printf("  warnings          %zu (in the step log)\n", r.warnings.size());
}

}  // namespace quarvis::cli
