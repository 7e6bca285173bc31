#pragma once
// Card layouts of the LS-DYNA keywords that carry the model's geometry, as
// the keyword manual gives them: which block a keyword opens, how many cards
// each of its options adds, and the widths of the fields that are read.
// Every other keyword is skipped by the reader.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvis {

enum class BlockKind {
  kSkip,            // data lines ignored until the next keyword
  kKeyword,         // *KEYWORD (format options)
  kEnd,             // *END: ends the file it is in
  kNode,
  kPart,
  kShell,
  kSolid,
  kThickShell,
  kBeam,            // *ELEMENT_BEAM, drawn as a line
  kDiscrete,        // *ELEMENT_DISCRETE, drawn as a line
  kSeatbelt,        // *ELEMENT_SEATBELT, drawn as a line
  kInclude,
  kIncludePath,
  kIncludePathRelative,
  kIncludeTransform,
  kTransformation,  // *DEFINE_TRANSFORMATION
  kParameter,
  kParameterExpression,
};

// Field widths of one card in a given format.
enum class CardFormat { kStandard, kI10, kLong };

// What a keyword line asks for, once its name is split into the keyword and
// its options.
struct BlockLayout {
  BlockKind kind = BlockKind::kSkip;
  std::string name;  // the keyword as written, upper case, without format suffix
  std::string refusal;  // when set, the keyword is known but cannot be read (an option named here)

  // Element blocks: cards that follow the element's first card.
  int fixed_extra_cards = 0;      // options that add one card each (offsets, orientations …)
  bool thickness_card = false;    // _THICKNESS / _BETA / _MCID: one card, two for 8-node shells
  bool composite_layers = false;  // _COMPOSITE: layer cards until the next element card
  int node_cards = 0;             // solids: cards of node numbers after "EID PID" (0: one-card form or
                                  // detected from the first card)
  int corner_count = 8;           // solids given by node cards: 8 hexahedron, 6 pentahedron, 4 tetrahedron
  bool two_card_solid = false;    // _FORMAT2: "EID PID" then the nodes

  // Part blocks.
  bool part_inertia = false;     // three or four cards
  int part_extra_cards = 0;      // _CONTACT, _PRINT, _ATTACHMENT_NODES, _REPOSITION …
  bool part_composite = false;   // layer cards until the next keyword
};

// Splits a keyword line's first word (without "*", upper case, format suffix
// removed) into its layout.
BlockLayout LayoutOf(std::string_view keyword);

// Widths of the integer fields of element and node cards (8, or 10 with "%",
// 20 in long format) and of real fields (16, 20 in long format).
int IdWidth(CardFormat format);
int RealWidth(CardFormat format);
// Width of the 10-column fields of part, parameter and include cards.
int WideWidth(CardFormat format);

}  // namespace quarvis
