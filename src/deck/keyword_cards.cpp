/*
 * Turns a keyword name (without its "*") into a BlockLayout telling the deck reader how to read
 * that block's cards. Fixed keywords are matched by exact name; *PART and *ELEMENT_ names are
 * split at underscores, the first element word choosing the family and each later word adding
 * cards, setting a flag or being recorded as the refused option. Keywords that match nothing come
 * back with the layout's default kind, so the reader skips them. IdWidth, RealWidth and WideWidth
 * give a card format's field widths.
 */
#include "deck/keyword_cards.h"

#include <algorithm>
#include <array>

namespace quarvis {

namespace {

// Empty words from doubled or trailing underscores are dropped, so "SHELL__THICKNESS_" gives
// {"SHELL", "THICKNESS"}; an empty name gives no words.
std::vector<std::string_view> SplitWords(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('_', start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) words.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// substr clamps to the string's length, so a string shorter than prefix compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Higher-order solids written as "EID PID" and then node cards of ten:
// how many node cards, and which corners are drawn.
struct HigherOrderSolid {
  std::string_view option;
  int node_cards;
  int corners;
};
// Example: H20 has 20 nodes, written on two cards of ten, of which the first 8 corners are drawn;
// TET10 fits on one card and draws 4.
constexpr std::array<HigherOrderSolid, 8> kHigherOrderSolids = {{
    {"H20", 2, 8}, {"H27", 3, 8}, {"H64", 7, 8}, {"T15", 2, 4},
    {"T20", 2, 4}, {"P21", 3, 6}, {"P40", 4, 6}, {"TET10", 1, 4},
}};

// Element keywords that are not elements of the mesh, or not drawable:
// skipped like any other keyword.
bool IsOtherElementKeyword(std::string_view rest) {
  // Matching is by prefix; "SEATBELT_" keeps its underscore so that a bare SEATBELT falls through
  // to its own case.
  static constexpr std::array<std::string_view, 14> kOthers = {
      "SHELL_NURBS_PATCH", "SHELL_BEXT_PATCH", "SHELL_SOURCE_SINK", "SOLID_NURBS_PATCH", "SOLID_PERI",
      "SOLID_REFERENCE",   "BEAM_PULLEY",      "BEAM_SOURCE",       "DISCRETE_SPHERE",   "SEATBELT_",
      "TSHELL_NURBS",      "SHELL_REFERENCE",  "BEAM_REFERENCE",    "SOLID_SOURCE"};
  for (std::string_view o : kOthers)
    if (StartsWith(rest, o)) return true;
  return false;
}

// Keeps the first unknown option only, so the name reported is the earliest one in the keyword.
void Refuse(BlockLayout& layout, std::string_view word) {
  if (layout.refusal.empty()) layout.refusal = std::string(word);
}

BlockLayout ShellLayout(BlockLayout layout, const std::vector<std::string_view>& options) {
  layout.kind = BlockKind::kShell;
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::string_view o = options[i];
    // These share one thickness card: SHELL_THICKNESS_BETA sets the flag once and adds no second
    // card.
    if (o == "THICKNESS" || o == "BETA" || o == "MCID") {
      layout.thickness_card = true;
    } else if (o == "OFFSET" || o == "DOF") {
      ++layout.fixed_extra_cards;
    } else if (o == "COMPOSITE") {
      layout.composite_layers = true;
    } else if (o == "LONG" && layout.composite_layers) {
    } else if (o == "SHL4" && i + 2 < options.size() && options[i + 1] == "TO" && options[i + 2] == "SHL8") {
      i += 2;
    } else {
      Refuse(layout, o);
    }
  }
  return layout;
}

BlockLayout SolidLayout(BlockLayout layout, const std::vector<std::string_view>& options) {
  layout.kind = BlockKind::kSolid;
  for (std::string_view o : options) {
    if (o == "ORTHO") {
      // ORTHO adds two cards per element.
      layout.fixed_extra_cards += 2;
    } else if (o == "DOF") {
      ++layout.fixed_extra_cards;
    } else if (o == "FORMAT2") {
      layout.two_card_solid = true;
    } else if (o == "TET4TOTET10" || o == "H8TOH20" || o == "H8TOH27" || o == "H8TOH64" || o == "P6TOP21" ||
               o == "T4TOT10" || o == "T4TOT15") {
      // Given by their low-order corners; the solver adds the other nodes.
    } else {
      auto it = std::find_if(kHigherOrderSolids.begin(), kHigherOrderSolids.end(),
                             [&](const HigherOrderSolid& h) { return h.option == o; });
      if (it == kHigherOrderSolids.end()) {
        Refuse(layout, o);
        continue;
      }
      // When two such options appear, the later one sets the counts.
      layout.node_cards = it->node_cards;
      layout.corner_count = it->corners;
    }
  }
  return layout;
}

BlockLayout ThickShellLayout(BlockLayout layout, const std::vector<std::string_view>& options) {
  layout.kind = BlockKind::kThickShell;
  for (std::string_view o : options) {
    // Unlike on shells, BETA here adds its own card.
    if (o == "BETA")
      ++layout.fixed_extra_cards;
    else if (o == "COMPOSITE")
      layout.composite_layers = true;
    else
      Refuse(layout, o);
  }
  return layout;
}

BlockLayout BeamLayout(BlockLayout layout, const std::vector<std::string_view>& options) {
  layout.kind = BlockKind::kBeam;
  // Each of these words adds one card, and a repeated word adds another.
  static constexpr std::array<std::string_view, 9> kOneCard = {"THICKNESS", "SECTION", "SCALAR", "SCALR",
                                                                "OFFSET",    "ORIENTATION", "PID", "ELBOW",
                                                                "WARPAGE"};
  for (std::string_view o : options) {
    if (std::find(kOneCard.begin(), kOneCard.end(), o) != kOneCard.end())
      ++layout.fixed_extra_cards;
    else
      Refuse(layout, o);
  }
  return layout;
}

BlockLayout PartLayout(BlockLayout layout, const std::vector<std::string_view>& options) {
  // *PART_MOVE, *PART_MODES, *PART_DUPLICATE … are other keywords that name
  // parts without defining them.
  BlockLayout part = layout;
  part.kind = BlockKind::kPart;
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::string_view o = options[i];
    if (o == "INERTIA") {
      part.part_inertia = true;
    } else if (o == "CONTACT" || o == "PRINT" || o == "REPOSITION") {
      ++part.part_extra_cards;
    } else if (o == "ATTACHMENT" && i + 1 < options.size() && options[i + 1] == "NODES") {
      ++part.part_extra_cards;
      ++i;
    } else if (o == "COMPOSITE") {
      part.part_composite = true;
    } else if ((o == "TSHELL" || o == "LONG") && part.part_composite) {
    } else if (o == "TITLE" || o == "AVERAGED") {
    } else {
      return layout;  // not a part definition: skipped
    }
  }
  return part;
}

}  // namespace

BlockLayout LayoutOf(std::string_view keyword) {
  BlockLayout layout;
  layout.name = std::string(keyword);
  if (keyword == "KEYWORD") {
    layout.kind = BlockKind::kKeyword;
    return layout;
  }
  if (keyword == "END") {
    layout.kind = BlockKind::kEnd;
    return layout;
  }
  if (keyword == "NODE") {
    layout.kind = BlockKind::kNode;
    return layout;
  }
  if (keyword == "INCLUDE") {
    layout.kind = BlockKind::kInclude;
    return layout;
  }
  if (keyword == "INCLUDE_PATH") {
    layout.kind = BlockKind::kIncludePath;
    return layout;
  }
  if (keyword == "INCLUDE_PATH_RELATIVE") {
    layout.kind = BlockKind::kIncludePathRelative;
    return layout;
  }
  if (keyword == "INCLUDE_TRANSFORM") {
    layout.kind = BlockKind::kIncludeTransform;
    return layout;
  }
  if (keyword == "DEFINE_TRANSFORMATION" || keyword == "DEFINE_TRANSFORMATION_TITLE") {
    layout.kind = BlockKind::kTransformation;
    return layout;
  }
  if (keyword == "PARAMETER" || keyword == "PARAMETER_LOCAL") {
    layout.kind = BlockKind::kParameter;
    return layout;
  }
  if (keyword == "PARAMETER_EXPRESSION" || keyword == "PARAMETER_EXPRESSION_LOCAL") {
    layout.kind = BlockKind::kParameterExpression;
    return layout;
  }
  // substr(4) leaves "_INERTIA" and the like, whose leading underscore SplitWords drops; a name
  // such as "PARTICLE" lacks the "PART_" prefix and is not a part.
  if (keyword == "PART" || StartsWith(keyword, "PART_")) {
    std::vector<std::string_view> words = SplitWords(keyword.substr(4));
    return PartLayout(layout, words);
  }
  if (!StartsWith(keyword, "ELEMENT_")) return layout;
  std::string_view rest = keyword.substr(8);
  if (IsOtherElementKeyword(rest)) return layout;
  std::vector<std::string_view> words = SplitWords(rest);
  // Empty when the keyword is "ELEMENT_" followed by nothing but underscores.
  if (words.empty()) return layout;
  std::vector<std::string_view> options(words.begin() + 1, words.end());
  if (words[0] == "SHELL") return ShellLayout(layout, options);
  if (words[0] == "SOLID") return SolidLayout(layout, options);
  if (words[0] == "TSHELL") return ThickShellLayout(layout, options);
  if (words[0] == "BEAM") return BeamLayout(layout, options);
  if (words[0] == "DISCRETE") {
    layout.kind = BlockKind::kDiscrete;
    for (std::string_view o : options) {
      if (o == "LCO")
        ++layout.fixed_extra_cards;
      else
        Refuse(layout, o);
    }
    return layout;
  }
  // Only bare ELEMENT_SEATBELT is read; seatbelt variants were skipped above.
  if (words[0] == "SEATBELT" && options.empty()) {
    layout.kind = BlockKind::kSeatbelt;
    return layout;
  }
  // Any other element family keeps the default kind and is skipped.
  return layout;
}

// The long format widens every field to 20; I10 widens only ids to 10, reals staying 16; otherwise
// ids are 8, reals 16 and wide fields 10.
int IdWidth(CardFormat format) { return format == CardFormat::kLong ? 20 : format == CardFormat::kI10 ? 10 : 8; }
int RealWidth(CardFormat format) { return format == CardFormat::kLong ? 20 : 16; }
int WideWidth(CardFormat format) { return format == CardFormat::kLong ? 20 : 10; }

}  // namespace quarvis
