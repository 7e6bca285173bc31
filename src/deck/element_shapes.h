#pragma once
// Elements of the deck formats as the model file draws them.
//
// Solids and thick shells are eight corner places. A tetrahedron a b c d
// (written 1 2 3 4 4 4 4 4, or with the last places blank) is stored as
// d c c b a a a a: the repeated-node form whose five faces are its four
// triangles and one collapsed face, and whose shared faces the face search
// finds from either side. A pentahedron stays 1 2 3 4 5 5 6 6 (code 6,
// node 5 = node 6); any other solid keeps its places (code 8, or 6 when node
// 5 equals node 6).

#include <array>
#include <cstdint>

#include "deck/deck_model.h"

namespace quarvis {

// Fills code and nodes of e from a solid's eight corner places; a 0 (a blank
// place) repeats the place before it.
void SetSolidCorners(std::array<std::int32_t, 8> corners, ElementRecord& e);

// Fills code and nodes of e from a shell's corners; a triangle repeats its
// third node (a 0 fourth place counts as the third).
void SetShellCorners(std::int32_t n1, std::int32_t n2, std::int32_t n3, std::int32_t n4, ElementRecord& e);

}  // namespace quarvis
