#pragma once
// Step 0 options and lines shared by "step0" and "convert".

#include <string>

#include "cli/arguments.h"
#include "deck/convert_deck_to_model.h"

namespace quarvis::cli {

// --deck-layout auto|banner|keyword (default auto); false with error set for
// another value.
bool DeckLayoutOption(const Arguments& a, DeckLayout& layout, std::string& error);

// --deletion solver|ratio (default: solver when the history has the
// solver's deletion flags, else ratio).
bool DeletionOption(const Arguments& a, DeletionRule& rule, std::string& error);

// The deck itself as the history when it is a d3plot database with states
// that hold node positions ("convert RUN/d3plot"); empty otherwise, with
// static_reason (when given) saying why a database makes a static scene.
std::string DatabaseAsHistory(const std::string& deck_path, std::string* static_reason = nullptr);

// Step 0's notices (a family cut short, a static database, titles paired in
// order) on stderr, each after the command's name.
void PrintNotices(const char* command, const Step0Result& r);

// "1 part", "2 parts": a count with its noun, plural when it is not 1.
std::string Counted(long long count, const std::string& noun);

// "  deck layout       keyword (skipped: *MAT_ELASTIC 2, *SECTION_SHELL 1)"
void PrintDeckLayout(const Step0Result& r);

}  // namespace quarvis::cli
