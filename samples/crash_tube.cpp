// The bundled sample: a square tube crushed between a moving impactor block
// and a mount plate standing on a rigid wall.
//
// Geometry (mm, s): the tube runs along x from the mount (x = 0) to its free
// end (x = 400), 80 x 80 mm, 8 mm shells, split into rear, middle and front
// sections. The impactor (hexahedra with a chamfer of wedges) starts 10 mm in
// front of the tube and is held back by three tether cables (beams) whose
// short weak links snap one after another as it moves on.
//
// Motion: the impactor decelerates uniformly. Once it touches the tube, the
// crushed length c folds into a stack a quarter as long, the folded rows
// bulging in and out by about 6 mm (a symmetric folding mode). Those lobes
// stretch the shell diagonals by at most ~1.5x, below the deletion threshold.
// Every third node row carries a tear: when the fold has passed it, some of
// its four corner nodes are flung outwards, tearing the four shells around
// each; the tear rows reach the middle section towards the end.

#include "models.h"

#include <array>
#include <filesystem>
#include <vector>

#include "deck_layout.h"
#include "deck_writer.h"

namespace quarvis::samples {

namespace {

constexpr double kPitch = 8.0;
constexpr double kHalfWidth = 40.0;
constexpr int kPerSide = 10;
constexpr int kAround = 4 * kPerSide;
constexpr int kRows = 50;  // element rows; node rows 0..kRows
constexpr double kLength = kRows * kPitch;
constexpr int kFrontFirstRow = 32;   // element rows 32..49
constexpr int kMiddleFirstRow = 16;  // element rows 16..31

constexpr int kStates = 21;
constexpr std::int64_t kStepNs = 1'000'000;  // 1 ms
constexpr double kGap = 10.0;
constexpr double kSpeed = 11000.0;         // mm/s
constexpr double kDeceleration = 242500.0;  // mm/s^2
constexpr double kStackRatio = 0.25;       // folded length over crushed length
constexpr double kElasticStrain = 0.0015;  // of the uncrushed tube while in contact
constexpr double kLobe = 6.0;
constexpr double kLobeScatter = 0.15;
constexpr double kTear = 28.0;
constexpr double kInvSqrt2 = 0.70710678118654752;

constexpr std::int32_t kTubeNodeBase = 1001;
constexpr std::int32_t kImpactorNodeBase = 5001;
constexpr std::int32_t kMountNodeBase = 7001;
constexpr std::int32_t kTetherNodeBase = 9001;
constexpr std::int32_t kFreeNodeBase = 9901;

enum PartNumber : std::int32_t { kFront = 1, kMiddle = 2, kRear = 5, kImpactor = 7, kMount = 9, kTether = 12 };

// Id ranges of the sparse numbering: one per part in deck order, the tube's
// nodes in the front section's, and one more for the free nodes.
enum Range : std::int32_t {
  kFrontRange = 1,
  kMiddleRange,
  kRearRange,
  kImpactorRange,
  kMountRange,
  kTetherRange,
  kFreeRange,
};

// The sample's own numbering, or each part's ids in its own range.
struct Ids {
  std::int64_t range = 0;  // sparse: range k holds k * range + 1 …; 0: the sample's numbering

  std::int32_t FirstNode(Range r, std::int32_t own) const {
    return range ? static_cast<std::int32_t>(r * range + 1) : own;
  }
  // The id before the part's first element.
  std::int32_t ElementBase(Range r, PartNumber part) const {
    return range ? static_cast<std::int32_t>(r * range) : part * 100000;
  }
};

enum class Role { kTube, kMoving, kFixed };

struct Node {
  std::int32_t id;
  double x, y, z;
  Role role;
  int row = 0;  // tube nodes: node row (0 at the mount) and place around
  int around = 0;
  double lobe = 0.0;  // lobe amplitude of this node
  bool tears = false;
};

struct Element {
  std::int32_t id;
  std::int32_t part;
  std::array<std::int32_t, 8> nodes;
};

// A block of hexahedra on a regular grid; the cells of the top layer at one
// x end become wedges (their top face collapsed onto its other x edge).
struct Block {
  std::int32_t node_base;
  double x0, y0, z0, step;
  int nx, ny, nz;
  int chamfer_cell;  // x index of the wedge cells

  std::int32_t Node(int i, int j, int k) const { return node_base + (k * (ny + 1) + j) * (nx + 1) + i; }
};

struct Model {
  std::vector<Node> nodes;
  std::vector<Element> shells, solids, beams;
};

// Outward normal (y, z) of side 0 (bottom), 1 (right), 2 (top), 3 (left).
constexpr double kNormal[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

void AddTube(Model& m, Random& random, const Ids& ids) {
  const std::int32_t base = ids.FirstNode(kFrontRange, kTubeNodeBase);
  for (int row = 0; row <= kRows; ++row) {
    // Tear rows: every third node row counting from the free end, from its
    // first inner row on.
    bool tear_row = (kRows - row) % 3 == 1;
    for (int a = 0; a < kAround; ++a) {
      int side = a / kPerSide, p = a % kPerSide;
      double t = -kHalfWidth + p * kPitch;  // along the side, corner first
      double y = 0, z = 0;
      switch (side) {
        case 0: y = t, z = -kHalfWidth; break;
        case 1: y = kHalfWidth, z = t; break;
        case 2: y = -t, z = kHalfWidth; break;
        default: y = -kHalfWidth, z = -t; break;
      }
      Node n{base + row * kAround + a, row * kPitch, y, z, Role::kTube};
      n.row = row;
      n.around = a;
      n.lobe = kLobe * (1.0 + kLobeScatter * random.Symmetric());
      n.tears = tear_row && p == 0 && random.Chance(0.75);
      m.nodes.push_back(n);
    }
  }
  auto node = [base](int row, int a) { return base + row * kAround + a % kAround; };
  struct Section {
    PartNumber part;
    Range range;
    int first, end;
  };
  for (Section s : {Section{kFront, kFrontRange, kFrontFirstRow, kRows},
                    Section{kMiddle, kMiddleRange, kMiddleFirstRow, kFrontFirstRow},
                    Section{kRear, kRearRange, 0, kMiddleFirstRow}}) {
    std::int32_t id = ids.ElementBase(s.range, s.part);
    for (int row = s.first; row < s.end; ++row)
      for (int a = 0; a < kAround; ++a)
        m.shells.push_back({++id, s.part, {node(row, a), node(row, a + 1), node(row + 1, a + 1), node(row + 1, a)}});
  }
}

void AddBlock(Model& m, const Block& b, PartNumber part, std::int32_t first_element, Role role) {
  for (int k = 0; k <= b.nz; ++k)
    for (int j = 0; j <= b.ny; ++j)
      for (int i = 0; i <= b.nx; ++i)
        m.nodes.push_back({b.Node(i, j, k), b.x0 + i * b.step, b.y0 + j * b.step, b.z0 + k * b.step, role});
  std::int32_t id = first_element;
  for (int k = 0; k < b.nz; ++k)
    for (int j = 0; j < b.ny; ++j)
      for (int i = 0; i < b.nx; ++i) {
        std::array<std::int32_t, 8> n = {b.Node(i, j, k),         b.Node(i + 1, j, k),         b.Node(i + 1, j + 1, k),
                                         b.Node(i, j + 1, k),     b.Node(i, j, k + 1),         b.Node(i + 1, j, k + 1),
                                         b.Node(i + 1, j + 1, k + 1), b.Node(i, j + 1, k + 1)};
        if (k == b.nz - 1 && i == b.chamfer_cell) {
          int keep = i == 0 ? i + 1 : i;  // the top edge that remains
          n[4] = n[5] = b.Node(keep, j, k + 1);
          n[6] = n[7] = b.Node(keep, j + 1, k + 1);
        }
        m.solids.push_back({++id, part, n});
      }
}

Block ImpactorBlock(const Ids& ids) {
  return {ids.FirstNode(kImpactorRange, kImpactorNodeBase), kLength + kGap, -60, -60, 20, 3, 6, 6, 2};
}
Block MountBlock(const Ids& ids) { return {ids.FirstNode(kMountRange, kMountNodeBase), -20, -80, -80, 20, 1, 8, 8, 0}; }

// Three cables from the impactor's back face: five 20 mm segments moving with
// it, then a weak link to a fixed anchor. A link of length l snaps (stretch
// ratio above 3) once the impactor has moved 2 l.
void AddTethers(Model& m, const Block& impactor, const Ids& ids, std::int32_t orientation_node) {
  const double back = impactor.x0 + impactor.nx * impactor.step;
  const int mid = impactor.ny / 2;
  struct Tether {
    int k;
    double link;
  };
  std::int32_t node = ids.FirstNode(kTetherRange, kTetherNodeBase);
  std::int32_t id = ids.ElementBase(kTetherRange, kTether);
  for (Tether t : {Tether{3, 10.0}, Tether{5, 25.0}, Tether{1, 45.0}}) {
    double z = impactor.z0 + t.k * impactor.step;
    std::int32_t previous = impactor.Node(impactor.nx, mid, t.k);
    for (int s = 1; s <= 6; ++s) {
      double x = s <= 5 ? back + 20.0 * s : back + 100.0 + t.link;
      m.nodes.push_back({node, x, 0.0, z, s <= 5 ? Role::kMoving : Role::kFixed});
      m.beams.push_back({++id, kTether, {previous, node, orientation_node}});
      previous = node++;
    }
  }
}

Model BuildModel(const Ids& ids) {
  Random random(0x51ab'7ebe'c0de'2024ULL);
  Model m;
  AddTube(m, random, ids);
  const Block impactor = ImpactorBlock(ids);
  AddBlock(m, impactor, kImpactor, ids.ElementBase(kImpactorRange, kImpactor), Role::kMoving);
  AddBlock(m, MountBlock(ids), kMount, ids.ElementBase(kMountRange, kMount), Role::kFixed);
  const std::int32_t free_nodes = ids.FirstNode(kFreeRange, kFreeNodeBase);
  AddTethers(m, impactor, ids, free_nodes);
  // Nodes no element uses: the cables' orientation node, an accelerometer
  // on the impactor and the corners of the rigid wall.
  m.nodes.push_back({free_nodes, kLength + 100.0, 0.0, 200.0, Role::kFixed});
  m.nodes.push_back({free_nodes + 1, kLength + kGap + 30.0, 0.0, 70.0, Role::kMoving});
  const double wall[4][2] = {{-150, -150}, {150, -150}, {150, 150}, {-150, 150}};
  for (int c = 0; c < 4; ++c) m.nodes.push_back({free_nodes + 2 + c, -20.0, wall[c][0], wall[c][1], Role::kFixed});
  return m;
}

struct Motion {
  double impactor = 0;  // displacement towards the mount
  double crushed = 0;   // tube length crushed, from the free end
  double strain = 0;    // elastic shortening of the rest
};

Motion MotionAt(double t) {
  Motion m;
  m.impactor = kSpeed * t - 0.5 * kDeceleration * t * t;
  if (m.impactor > kGap) {
    m.strain = kElasticStrain;
    // impactor = gap + c (1 - ratio) + strain (length - c)
    double c = (m.impactor - kGap - m.strain * kLength) / (1.0 - kStackRatio - m.strain);
    m.crushed = c > 0 ? c : 0;
  }
  return m;
}

void Displace(const Node& n, const Motion& m, double d[3]) {
  d[0] = d[1] = d[2] = 0;
  switch (n.role) {
    case Role::kFixed:
      return;
    case Role::kMoving:
      d[0] = -m.impactor;
      return;
    case Role::kTube:
      break;
  }
  double s = kLength - n.x;  // distance from the free end
  if (s >= m.crushed) {
    d[0] = -m.strain * n.x;
    return;
  }
  d[0] = (s - m.crushed) * (1.0 - kStackRatio) - m.strain * (kLength - m.crushed);
  double depth = m.crushed - s;  // how far the fold has passed this row
  int side = n.around / kPerSide;
  if (n.around % kPerSide == 0) {
    if (n.tears && depth >= 2 * kPitch) {
      // A corner tears open: flung outwards along the corner's diagonal.
      int before = (side + 3) % 4;
      double grow = depth - 2 * kPitch < 12.0 ? depth - 2 * kPitch : 12.0;
      double r = (kTear + grow) * kInvSqrt2;
      d[1] = r * (kNormal[side][0] + kNormal[before][0]);
      d[2] = r * (kNormal[side][1] + kNormal[before][1]);
    }
    return;  // corners stay in line otherwise
  }
  double grown = depth < 2 * kPitch ? depth / (2 * kPitch) : 1.0;
  double sign = ((n.row & 1) ? 1.0 : -1.0) * ((side & 1) ? -1.0 : 1.0);
  double w = sign * n.lobe * grown;
  d[1] = w * kNormal[side][0];
  d[2] = w * kNormal[side][1];
}

void WriteElements(DeckWriter& deck, const std::vector<Element>& elements, int node_count) {
  for (const Element& e : elements) deck.Element(e.id, e.part, e.nodes.data(), node_count);
  deck.EndBlock();
}

void WriteDeck(DeckWriter& out, const Model& m) {
  out.Line("$# LS-DYNA Keyword file written by quarvis-generate");
  out.Keyword("*KEYWORD");
  out.Keyword("*TITLE");
  out.Line("Square tube crushed by an impactor against a rigid wall");
  out.Line("$# units: mm, s, t");
  out.Keyword("*CONTROL_TERMINATION");
  out.Line("$#  endtim    endcyc     dtmin    endeng    endmas");
  out.Line("     0.020         0       0.0       0.0       0.0");
  out.Keyword("*DATABASE_BINARY_D3PLOT");
  out.Line("$#      dt      lcdt      beam     npltc    psetid");
  out.Line("     0.001         0         0         0         0");
  out.Line(kRule);

  out.BeginParts();
  out.Part("Tube.front rail section", true, kFront, 1, 1);
  out.Part("Tube.middle rail section", false, kMiddle, 1, 1);
  out.Part("Tube.rear rail at the mount", true, kRear, 1, 1);
  out.Part("Impactor block (rigid)", false, kImpactor, 2, 2);
  out.Part("Mount plate", false, kMount, 2, 3);
  out.Part("Tether cables with weak links", true, kTether, 3, 4);
  out.EndParts();

  out.Keyword("*SECTION_SHELL");
  out.Line("$#   secid    elform      shrf       nip     propt");
  out.Line("         1         2     0.833         5         1");
  out.Line("$#      t1        t2        t3        t4");
  out.Line("       1.5       1.5       1.5       1.5");
  out.Keyword("*SECTION_SOLID");
  out.Line("         2         1");
  out.Keyword("*SECTION_BEAM");
  out.Line("         3         1     0.833         2         1");
  out.Line("       4.0       4.0");
  out.Line(kRule);

  out.BeginNodes("tube, impactor, mount, tethers, free nodes");
  for (const Node& n : m.nodes) out.Node(n.id, n.x, n.y, n.z);
  out.EndBlock();

  out.BeginElements(Section::kShells, "tube sections: front, middle, rear");
  WriteElements(out, m.shells, 4);
  out.Keyword("*MAT_PIECEWISE_LINEAR_PLASTICITY");
  out.Line("$#     mid        ro         e        pr      sigy      etan      fail      tdel");
  out.Line("         1  7.85E-09  210000.0       0.3     355.0    1200.0       0.0       0.0");
  out.Keyword("*MAT_RIGID");
  out.Line("         2  7.85E-09  210000.0       0.3");
  out.Keyword("*MAT_ELASTIC");
  out.Line("         3  7.85E-09  210000.0       0.3");
  out.Line("         4  7.85E-09  200000.0       0.3");
  out.Line(kRule);

  out.BeginElements(Section::kSolids, "impactor and mount; the chamfer cells are wedges");
  WriteElements(out, m.solids, 8);
  out.Keyword("*RIGIDWALL_PLANAR");
  out.Line("$#    nsid    nsidex     boxid    offset     birth     death     rwksf");
  out.Line("         0         0         0       0.0       0.0       0.0       1.0");
  out.Line("$#      xt        yt        zt        xh        yh        zh      fric");
  out.Line("     -20.0       0.0       0.0      10.0       0.0       0.0       0.0");
  out.Line(kRule);

  out.BeginElements(Section::kBeams, "tether cables (third node: orientation)");
  WriteElements(out, m.beams, 3);
  out.Keyword("*END");
}

void WriteHistory(OutputFile& out, const Model& m) {
  for (int state = 0; state < kStates; ++state) {
    std::int64_t ns = state * kStepNs;
    Motion motion = MotionAt(static_cast<double>(ns) * 1e-9);
    BeginHistoryState(out, ns);
    for (const Node& n : m.nodes) {
      double d[3];
      Displace(n, motion, d);
      HistoryNode(out, n.id, d[0], d[1], d[2]);
    }
    EndHistoryState(out);
  }
}

}  // namespace

bool WriteCrashTube(const std::string& folder, const DeckOptions& options, std::string& error) {
  Ids ids;
  if (options.sparse_ids) ids.range = SparseRangeSize(kFreeRange);
  const Model model = BuildModel(ids);
  const std::filesystem::path base = std::filesystem::path(folder) / "crash_tube";
  DeckWriter deck(folder, "crash_tube", options,
                  static_cast<std::int64_t>(model.nodes.size() + model.shells.size() + model.solids.size() +
                                            model.beams.size()));
  if (!deck.Open(error)) return false;
  WriteDeck(deck, model);
  if (!deck.Close(error)) return false;
  OutputFile history(base.string() + ".tme");
  if (!history.Open(error)) return false;
  WriteHistory(history, model);
  return history.Close(error);
}

}  // namespace quarvis::samples
