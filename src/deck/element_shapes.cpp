/*
 * Fills an ElementRecord's code and eight node slots from corners given as node numbers, where 0
 * marks a blank place. Solids fill blanks forward; four distinct nodes are reordered into the
 * tetrahedron form, and the code follows from nodes 5 and 6.
 */
#include "deck/element_shapes.h"

#include <algorithm>

namespace quarvis {

void SetSolidCorners(std::array<std::int32_t, 8> s, ElementRecord& e) {
  // From the second place on, a 0 copies the place before it: 1 2 3 4 0 0 0 0 becomes 1 2 3 4 4 4
  // 4 4. A 0 in the first place stays.
  for (int i = 1; i < 8; ++i)
    if (s[i] == 0) s[i] = s[i - 1];
  std::array<std::int32_t, 8> distinct{};
  int count = 0;
  // Collects the distinct nodes in their order of first appearance.
  for (std::int32_t v : s)
    if (std::find(distinct.begin(), distinct.begin() + count, v) == distinct.begin() + count) distinct[count++] = v;
  if (count == 4) {
    const std::int32_t a = distinct[0], b = distinct[1], c = distinct[2], d = distinct[3];
    // Exactly four distinct nodes make a tetrahedron: 1 2 3 4 4 4 4 4 becomes 4 3 3 2 1 1 1 1,
    // whose equal slots 4 and 5 give code 6.
    s = {d, c, c, b, a, a, a, a};
  }
  for (int i = 0; i < 8; ++i) e.nodes[i] = s[i];
  e.code = e.nodes[4] == e.nodes[5] ? kWedge : kHexahedron;
}

void SetShellCorners(std::int32_t n1, std::int32_t n2, std::int32_t n3, std::int32_t n4, ElementRecord& e) {
  e.code = kShell;
  // A 0 fourth corner repeats the third: 5 6 7 0 becomes 5 6 7 7.
  e.nodes = {n1, n2, n3, n4 == 0 ? n3 : n4, 0, 0, 0, 0};
}

}  // namespace quarvis
