#pragma once
// The control words at the start of a d3plot root file (64 words, then EXTRA
// more), validated and turned into the counts and sizes the readers need.
//
// Refused with an InputError (file, byte offset of the word, what was expected
// and found): a file whose word size and byte order cannot be told, a file
// type other than d3plot, the FEMZIP indicator in NMMAT (76 893 465), packed
// connectivities (NDIM 2 or 3), rigid-body data (NDIM 8 or 9), multi-solver
// data (NCFDV1 = 67 108 864), higher-order solids other than 20-node hexahedra,
// and negative or impossible counts.

#include <cstdint>
#include <string>

#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_input.h"

namespace quarvis::d3plot_detail {

struct Control {
  D3plotFormat format;
  std::string title;       // words 0-9
  bool wide_ids = false;   // INUM > 1000: user ids are 8-byte integers
  std::int64_t ndim = 4;   // as written (4, 5, 6 or 7)
  bool material_types = false;  // NDIM 5 or 7: MATERIAL TYPE section
  bool road = false;            // NDIM 6 or 7: rigid road surfaces
  std::int64_t numnp = 0, nglbv = 0, it = 0, iu = 0, iv = 0, ia = 0;
  std::int64_t nel8 = 0;  // solids (the absolute value of the NEL8 word)
  bool ten_node_solids = false;
  std::int64_t nummat8 = 0, nv3d = 0, nel2 = 0, nummat2 = 0, nv1d = 0, nel4 = 0, nummat4 = 0, nv2d = 0;
  std::int64_t maxint = 0;
  int mdlopt = 0;  // 0 none, 1 node visibility, 2 element deletion
  std::int64_t nmsph = 0, ngpsph = 0, narbs = 0, nelt = 0, nummatt = 0, nv3dt = 0;
  std::int64_t ialemat = 0, nmmat = 0, npefg = 0, nel48 = 0, idtdt = 0, extra = 0;
  std::int64_t neiph = 0, neips = 0;  // extra values per integration point: solids, shells
  std::int64_t ioshl[4] = {};         // words 43-46: 1000 when written, 999 when not
  // Extra words.
  std::int64_t nel20 = 0, nt3d = 0;

  // Parts: NMMAT, or the per-kind material counts when NMMAT is 0.
  std::int64_t Parts() const;
  // Words per node in a state's nodal block: coordinates or displacements,
  // velocities, accelerations, temperatures and the like.
  std::int64_t NodeWordsPerNode() const;
  std::uint64_t ControlWords() const { return 64 + static_cast<std::uint64_t>(extra); }
};

// Reads and checks the control words of the root file `in`.
Control ReadControl(FileInput& in);

}  // namespace quarvis::d3plot_detail
