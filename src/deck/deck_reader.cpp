/*
 * Reads a keyword deck in the banner layout with DeckScanner, a line-by-line scanner that runs in
 * one of two passes. CountDeck runs the counting pass, which only counts part, node and element
 * lines. ReadDeck reserves the tables from those counts and runs the reading pass, which parses
 * each record and fails when a count goes past the counted one or ends different from it. Run
 * skips every line except comment lines that match one of the five banners, and hands each section
 * to PartCards or DataBlock. Those return with line_ on the first line after the section, which
 * Run then examines. Every failure fills the caller's InputError with the path, the current line
 * number, what was expected and what was found.
 */
#include "deck/deck_reader.h"

#include <array>
#include <string_view>

#include "common/line_fields.h"
#include "common/huge_pages.h"
#include "common/line_reader.h"
#include "common/number_format.h"
#include "deck/plain_numbers.h"

namespace quarvis {

namespace {

// kNoSection equals kSectionCount, so it lies past the end of the banner arrays and marks a line
// that is no banner.
enum Section { kPartCards, kNodes, kBeams, kShells, kSolids, kSectionCount, kNoSection = kSectionCount };

// Each banner is exactly 80 characters: "$", blanks, the title, blanks, "$".
constexpr std::array<std::string_view, kSectionCount> kBanners = {
    "$                                  PART CARDS                                  $",
    "$                               NODE INFORMATION                               $",
    "$                                BEAM ELEMENTS                                 $",
    "$                                SHELL ELEMENTS                                $",
    "$                                SOLID ELEMENTS                                $",
};
// Section words used inside error messages, indexed like kBanners.
constexpr std::array<const char*, kSectionCount> kSectionNames = {"part cards", "node", "beam element",
                                                                  "shell element", "solid element"};

// Banners and the lines that end data blocks are both comment lines, recognised by a leading '$'.
bool IsComment(std::string_view line) { return !line.empty() && line[0] == '$'; }

Section BannerOf(std::string_view line) {
  // A shorter line cannot be a banner; a longer one is compared on its first 80 characters, so
  // text after the banner is allowed.
  if (line.size() < 80) return kNoSection;
  std::string_view head = line.substr(0, 80);
  for (int s = 0; s < kSectionCount; ++s)
    if (head == kBanners[s]) return static_cast<Section>(s);
  return kNoSection;
}

// Characters 2 to 5 of a keyword line ("*PART", "*NODE").
bool HasKeyword(std::string_view line, std::string_view keyword) {
  // Only characters 2 to 5 are compared, so "*PART_CONTACT" matches "PART" as well, and the first
  // character is not checked.
  return line.size() >= 5 && line.substr(1, 4) == keyword;
}

enum class Pass { kCount, kRead };

class DeckScanner {
 public:
  // error and progress are held by reference and must outlive Run.
  DeckScanner(Pass pass, InputError& error, const ProgressFn& progress)
      : pass_(pass), error_(error), progress_(progress) {}

  bool Run(const std::string& path, const DeckCounts* capacity, DeckCounts& counts, DeckModel* model);

 private:
  bool Next();
  bool NextInside(const char* what);
  bool Fail(const std::string& expected, std::string found);
  bool FailHere(const std::string& expected) { return Fail(expected, QuoteFound(line_)); }
  bool ReadInt(LineFields& fields, const char* what, std::int32_t& value);
  bool ReadReal(LineFields& fields, const char* what, double& value);
  bool PartCards();
  bool DataBlock(Section section);
  bool NodeLine();
  bool ElementLine(Section section);
  void Report();

  Pass pass_;
  InputError& error_;
  const ProgressFn& progress_;
  LineReader in_;
  std::string_view line_;
  // False after the end of the file, when line_ is also empty.
  bool have_line_ = false;
  // Null in the counting pass; only the reading pass reads capacity_ and model_.
  const DeckCounts* capacity_ = nullptr;
  DeckCounts* counts_ = nullptr;
  DeckModel* model_ = nullptr;
};

bool DeckScanner::Run(const std::string& path, const DeckCounts* capacity, DeckCounts& counts,
                      DeckModel* model) {
  capacity_ = capacity;
  counts_ = &counts;
  model_ = model;
  // Both passes start counting from zero, which the comparison in ReadDeck relies on.
  counts = DeckCounts{};
  if (!in_.Open(path)) {
    error_ = {path, 0, "a readable deck", "a file that cannot be opened"};
    return false;
  }
  // An empty file is a copy gone wrong, not a model without sections.
  if (in_.FileSize() == 0) {
    error_ = {path, 0, "a keyword deck", "an empty file"};
    return false;
  }
  // Line number of each section's banner, 0 while it has not been seen.
  std::array<long, kSectionCount> banner_line{};
  // Reads the first line; each branch of the loop leaves the next unexamined line in line_.
  Next();
  while (have_line_) {
    if (!IsComment(line_)) {
      Next();
      continue;
    }
    Section section = BannerOf(line_);
    if (section == kNoSection) {
      Next();
      continue;
    }
    if (banner_line[section] != 0)
      return Fail(std::string("each section banner once (the ") + kSectionNames[section] +
                      " banner already stands on line " + std::to_string(banner_line[section]) + ")",
                  "a second one");
    banner_line[section] = in_.LineNumber();
    // No Next after a section: the section readers already leave line_ on the line that follows
    // it.
    bool ok = section == kPartCards ? PartCards() : DataBlock(section);
    if (!ok) return false;
  }
  // The loop ends at the end of the file or on a read error; only the read error is a fault.
  if (in_.Failed()) return Fail("a readable deck", "a read error");
  // A final report gives progress the whole file once the scan is done.
  Report();
  return true;
}

bool DeckScanner::Next() {
  have_line_ = in_.Next(line_);
  if (!have_line_) line_ = {};
  if (progress_ && (in_.LineNumber() & 0xffff) == 0) Report();
  return have_line_;
}

void DeckScanner::Report() {
  if (progress_)
    progress_(pass_ == Pass::kCount ? "counting deck" : "reading deck", in_.BytesConsumed(), in_.FileSize());
}

// Reads a line that the layout requires; the end of the file there is a fault.
bool DeckScanner::NextInside(const char* what) {
  if (Next()) return true;
  return Fail(what, "the end of the file");
}

bool DeckScanner::Fail(const std::string& expected, std::string found) {
  // The located line is the current one, the line whose content failed.
  error_ = {in_.Path(), in_.LineNumber(), expected, std::move(found)};
  return false;
}

bool DeckScanner::ReadInt(LineFields& fields, const char* what, std::int32_t& value) {
  std::string_view token;
  if (!fields.NextToken(token)) return Fail(what, "the end of the line in " + QuoteFound(line_));
  // The plain parser is tried first and the general one second; only when both refuse is the token
  // quoted as found.
  if (!ParsePlainInt32(token, value) && !ParseInt32(token, value)) return Fail(what, QuoteFound(token));
  return true;
}

bool DeckScanner::ReadReal(LineFields& fields, const char* what, double& value) {
  std::string_view token;
  if (!fields.NextToken(token)) return Fail(what, "the end of the line in " + QuoteFound(line_));
  if (!ParsePlainReal(token, value) && !ParseReal(token, value)) return Fail(what, QuoteFound(token));
  return true;
}

// Banner, two free lines, then part blocks: keyword line ("*PART..."),
// optionally a "$HEADING" line, the heading (its first word is the name), a
// column comment and the data line with the part number first. The blocks end
// at the first line in a keyword line's place that is not a part keyword;
// that line is then examined like any other.
bool DeckScanner::PartCards() {
  // Skips the banner's two free lines and stops on the first part keyword line.
  for (int i = 0; i < 3; ++i)
    if (!NextInside("the part keyword line three lines below the part cards banner")) return false;
  // Ends at the end of the file or at the first line in a keyword place that is no part keyword,
  // and leaves that line for Run.
  while (have_line_ && HasKeyword(line_, "PART")) {
    if (!NextInside("the part heading after the part keyword line")) return false;
    if (FirstWord(line_) == "$HEADING" && !NextInside("the part heading after the \"$HEADING\" line"))
      return false;
    std::string_view name = FirstWord(line_);
    if (name.empty()) return FailHere("a part heading whose first word names the part");
    // Copied because line_ is replaced by the lines read next.
    std::string part_name(name);
    if (!NextInside("a comment line after the part heading")) return false;
    if (!NextInside("the part's data line (part number first)")) return false;
    LineFields fields(line_);
    std::int32_t number = 0;
    if (!ReadInt(fields, "a part number", number)) return false;
    // Checked in both passes, so the counting pass already refuses a part number below 1.
    if (number < 1) return Fail("a part number of 1 or more", QuoteFound(std::to_string(number)));
    if (pass_ == Pass::kRead) {
      // More parts than were counted means the file changed between the passes.
      if (counts_->parts >= capacity_->parts) return FailHere("the deck unchanged since it was counted");
      model_->parts.push_back({std::move(part_name), number});
      if (number > model_->largest_part) model_->largest_part = number;
    }
    ++counts_->parts;
    // Moves to the next keyword place; reaching the end of the file here ends the part cards
    // without fault.
    Next();
  }
  return true;
}

// Banner, four lines (for nodes the third is the keyword line "*NODE", without
// which the section is ignored), then one data line per record up to the first
// comment line, which is then examined like any other.
bool DeckScanner::DataBlock(Section section) {
  const char* what = section == kNodes ? "the lines between the node banner and the first node"
                                       : "the lines between the element banner and the first element";
  // After three lines line_ holds the third, where the node section needs its "*NODE" keyword.
  for (int i = 0; i < 3; ++i)
    if (!NextInside(what)) return false;
  // Without the keyword the node section is skipped; the fourth line is read and left for Run to
  // examine.
  if (section == kNodes && !HasKeyword(line_, "NODE")) {
    Next();
    return true;
  }
  // The fourth line after the banner; data lines start after it.
  if (!NextInside(what)) return false;
  for (;;) {
    // A block must end with a comment line; the end of the file inside it is a fault.
    if (!Next()) {
      return Fail(std::string("a comment line ending the ") + kSectionNames[section] + " block",
                  "the end of the file");
    }
    // The ending comment line stays in line_, so Run sees it and may take it for the next banner.
    if (IsComment(line_)) return true;
    bool ok = section == kNodes ? NodeLine() : ElementLine(section);
    if (!ok) return false;
  }
}

bool DeckScanner::NodeLine() {
  // The counting pass does not parse, so a malformed node line is reported only by the reading
  // pass.
  if (pass_ == Pass::kCount) {
    ++counts_->nodes;
    return true;
  }
  if (counts_->nodes >= capacity_->nodes) return FailHere("the deck unchanged since it was counted");
  LineFields fields(line_);
  NodeRecord node;
  if (!ReadInt(fields, "a node number", node.number) || !ReadReal(fields, "an x coordinate", node.x) ||
      !ReadReal(fields, "a y coordinate", node.y) || !ReadReal(fields, "a z coordinate", node.z))
    return false;
  if (node.number < 1) return Fail("a node number of 1 or more", QuoteFound(std::to_string(node.number)));
  model_->nodes.push_back(node);
  if (node.number > model_->largest_node) model_->largest_node = node.number;
  ++counts_->nodes;
  return true;
}

bool DeckScanner::ElementLine(Section section) {
  // A reference to the count of this section's kind, raised in either pass.
  std::int64_t& count = section == kBeams ? counts_->beams : section == kShells ? counts_->shells : counts_->solids;
  if (pass_ == Pass::kCount) {
    ++count;
    return true;
  }
  std::int64_t capacity = section == kBeams    ? capacity_->beams
                          : section == kShells ? capacity_->shells
                                               : capacity_->solids;
  if (count >= capacity) return FailHere("the deck unchanged since it was counted");
  LineFields fields(line_);
  ElementRecord e;
  // Solids start as hexahedra and become wedges below when nodes 5 and 6 are equal.
  e.code = section == kBeams ? kBeam : section == kShells ? kShell : kHexahedron;
  std::int32_t element_number = 0;
  if (!ReadInt(fields, "an element number", element_number) || !ReadInt(fields, "a part number", e.part))
    return false;
  if (e.part < 1) return Fail("a part number of 1 or more", QuoteFound(std::to_string(e.part)));
  // Two node fields for beams, four for shells and eight for solids.
  int n = NodeFieldCount(e.code);
  for (int i = 0; i < n; ++i) {
    static const char* const kNodeField[8] = {"node 1 of the element", "node 2 of the element",
                                              "node 3 of the element", "node 4 of the element",
                                              "node 5 of the element", "node 6 of the element",
                                              "node 7 of the element", "node 8 of the element"};
    if (!ReadInt(fields, kNodeField[i], e.nodes[i])) return false;
  }
  // Slots 4 and 5 hold nodes 5 and 6; for example 1 2 3 4 5 5 6 6 becomes a wedge.
  if (section == kSolids && e.nodes[4] == e.nodes[5]) e.code = kWedge;
  model_->elements.push_back(e);
  // element_lines stays parallel to elements, while element_ids and element_kinds stay empty in
  // this reader.
  model_->element_lines.push_back(static_cast<std::uint32_t>(in_.LineNumber()));
  ++count;
  return true;
}

}  // namespace

bool IsSectionBanner(std::string_view line) { return BannerOf(line) != kNoSection; }

bool CountDeck(const std::string& path, DeckCounts& counts, InputError& error, const ProgressFn& progress) {
  DeckScanner scanner(Pass::kCount, error, progress);
  // The counting pass has no capacity to check against and no model to fill.
  return scanner.Run(path, nullptr, counts, nullptr);
}

bool ReadDeck(const std::string& path, const DeckCounts& counts, DeckModel& model, InputError& error,
              const ProgressFn& progress) {
  model = DeckModel{};
  model.parts.reserve(static_cast<std::size_t>(counts.parts));
  // Tables are reserved from the counting pass, so the reading pass fills them without growing
  // them.
  ReserveLarge(model.nodes, static_cast<std::size_t>(counts.nodes));
  ReserveLarge(model.elements, static_cast<std::size_t>(counts.Elements()));
  ReserveLarge(model.element_lines, static_cast<std::size_t>(counts.Elements()));
  DeckCounts read;
  DeckScanner scanner(Pass::kRead, error, progress);
  if (!scanner.Run(path, &counts, read, &model)) return false;
  // A deck that grew is caught during the scan, a deck that shrank is caught here; elements are
  // compared only as a total.
  if (read.parts != counts.parts || read.nodes != counts.nodes || read.Elements() != counts.Elements()) {
    error = {path, 0, "the deck unchanged since it was counted", "a different number of records"};
    return false;
  }
  return true;
}

}  // namespace quarvis
