// The reader against tiny hand-built roots, one control-word variant at a
// time: every variant changes where the positions and the deletion flags sit
// in a state, so a size the reader gets wrong shows in the values it reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"
#include "support/temp_folder.h"
#include "tiny_d3plot.h"

namespace quarvis {
namespace {

using test::TinyOptions;

struct Variant {
  const char* name;
  TinyOptions options;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class D3plotVariantTest : public test::InTempFolder, public ::testing::WithParamInterface<Variant> {};

TEST_P(D3plotVariantTest, ReadsGeometryPositionsAndFlags) {
  const TinyOptions& o = GetParam().options;
  test::WriteFile("d3plot", test::TinyRoot(o));
  EXPECT_TRUE(LooksLikeD3plot("d3plot"));
  D3plotReader reader;
  InputError error;
  ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
  EXPECT_EQ(reader.Format().word_size, o.word_size);
  EXPECT_EQ(reader.Format().big_endian, o.big_endian);

  const D3plotGeometry& g = reader.Geometry();
  ASSERT_EQ(g.coordinates.size(), static_cast<std::size_t>(test::kTinyNodes));
  EXPECT_EQ(g.coordinates[9], (Vec3{3, 0, 0}));
  EXPECT_EQ(g.coordinates[3], (Vec3{1, 1, 0}));
  EXPECT_EQ(g.node_ids[9], 10);
  ASSERT_EQ(g.solids.Size(), 1u);
  EXPECT_EQ(std::vector<std::int32_t>(g.solids.nodes.begin(), g.solids.nodes.end()),
            (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(g.shells.Size(), 2u);
  EXPECT_EQ(g.shells.Nodes(1)[2], 7);
  EXPECT_EQ(g.shells.parts[1], 1);
  ASSERT_EQ(g.beams.Size(), 1u);
  EXPECT_EQ(g.beams.Nodes(0)[1], 8);
  EXPECT_EQ(g.beams.parts[0], 2);
  ASSERT_EQ(g.parts.size(), 3u);
  EXPECT_EQ(g.parts[2].id, 3);
  EXPECT_EQ(g.parts[2].title, "part 3");

  ASSERT_EQ(reader.Times(), (std::vector<double>{0.0, 0.25}));
  D3plotState state;
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState) << error.Text();
    EXPECT_EQ(state.time, 0.25 * s);
    ASSERT_EQ(state.positions.size(), static_cast<std::size_t>(test::kTinyNodes));
    for (int n = 0; n < test::kTinyNodes; ++n)
      EXPECT_EQ(state.positions[n], (Vec3{test::TinyX(n, s), test::TinyY(n), test::TinyZ(n)})) << "node " << n;
    switch (o.mdlopt) {
      case 0:
        EXPECT_EQ(reader.Deletion(), D3plotDeletion::kNone);
        EXPECT_TRUE(state.solid_deleted.empty() && state.node_hidden.empty());
        break;
      case 1:
        EXPECT_EQ(reader.Deletion(), D3plotDeletion::kNodes);
        ASSERT_EQ(state.node_hidden.size(), static_cast<std::size_t>(test::kTinyNodes));
        EXPECT_EQ(state.node_hidden[2], s);
        EXPECT_EQ(state.node_hidden[3], 0);
        break;
      case 2:
        EXPECT_EQ(reader.Deletion(), D3plotDeletion::kElements);
        EXPECT_EQ(state.solid_deleted, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(s)}));
        EXPECT_EQ(state.shell_deleted, (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(s)}));
        EXPECT_EQ(state.beam_deleted, (std::vector<std::uint8_t>{0}));
        EXPECT_TRUE(state.thick_shell_deleted.empty());
        break;
    }
  }
  EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kEnd);
  reader.Rewind();
  ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState);
  EXPECT_EQ(state.time, 0.0);

  // Kept as written: floats for 4-byte coordinates, the same values; doubles
  // for 8-byte words and displacements (IU = 2), which a float cannot hold.
  reader.KeepFloatPositions(true);
  const bool floats = o.word_size == 4 && o.iu == 1;
  EXPECT_EQ(reader.FloatPositions(), floats);
  reader.Rewind();
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState) << error.Text();
    EXPECT_EQ(state.time, 0.25 * s);
    ASSERT_EQ(state.float_positions.size(), floats ? static_cast<std::size_t>(test::kTinyNodes) : 0u);
    ASSERT_EQ(state.positions.size(), floats ? 0u : static_cast<std::size_t>(test::kTinyNodes));
    for (int n = 0; n < test::kTinyNodes; ++n) {
      const Vec3 p = floats ? Vec3{state.float_positions[n][0], state.float_positions[n][1], state.float_positions[n][2]}
                            : state.positions[n];
      EXPECT_EQ(p, (Vec3{test::TinyX(n, s), test::TinyY(n), test::TinyZ(n)})) << "node " << n;
    }
    if (o.mdlopt == 2) {
      EXPECT_EQ(state.shell_deleted, (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(s)}));
    }
  }
}

TinyOptions With(void (*set)(TinyOptions&)) {
  TinyOptions o;
  set(o);
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, D3plotVariantTest,
    ::testing::Values(
        Variant{"plain", TinyOptions{}},
        Variant{"eight_byte_big_endian", With([](TinyOptions& o) { o.word_size = 8, o.big_endian = true; })},
        Variant{"four_byte_big_endian", With([](TinyOptions& o) { o.big_endian = true; })},
        Variant{"displacements", With([](TinyOptions& o) { o.iu = 2; })},
        Variant{"element_deletion", With([](TinyOptions& o) { o.mdlopt = 2; })},
        Variant{"node_visibility", With([](TinyOptions& o) { o.mdlopt = 1; })},
        Variant{"material_types_rigid_shell", With([](TinyOptions& o) { o.ndim = 5, o.mdlopt = 2; })},
        Variant{"material_types_and_road", With([](TinyOptions& o) { o.ndim = 7, o.mdlopt = 2, o.word_size = 8; })},
        Variant{"ten_node_solids", With([](TinyOptions& o) { o.ten_node = true, o.mdlopt = 2; })},
        Variant{"eight_node_shells", With([](TinyOptions& o) { o.eight_node_shell = true, o.mdlopt = 2; })},
        Variant{"extra_words_nel20_nt3d", With([](TinyOptions& o) { o.extra_words = true, o.mdlopt = 2; })},
        Variant{"ale_materials", With([](TinyOptions& o) { o.ale = true, o.mdlopt = 1; })},
        Variant{"sph_node", With([](TinyOptions& o) { o.sph = true, o.mdlopt = 2; })},
        Variant{"mass_scaling", With([](TinyOptions& o) { o.mass_scaling = true, o.mdlopt = 2; })},
        Variant{"everything", With([](TinyOptions& o) {
                  o.word_size = 8, o.big_endian = true, o.ndim = 7, o.iu = 2, o.mdlopt = 2, o.ten_node = true,
                  o.eight_node_shell = true, o.extra_words = true, o.ale = true, o.sph = true, o.mass_scaling = true;
                })}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarvis

namespace quarvis {
namespace {

// Overwrites word `word` of a root built with 8-byte little-endian words.
std::string WithWord(std::string root, std::size_t word, std::int64_t value) {
  for (int k = 0; k < 8; ++k) root[8 * word + k] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * k));
  return root;
}

class D3plotExtremeWordTest : public test::InTempFolder {};

// Words at the ends of the 64-bit range are refused, not negated.
TEST_F(D3plotExtremeWordTest, SmallestIntegerInCountWords) {
  TinyOptions o;
  o.word_size = 8;
  const std::string root = test::TinyRoot(o);
  const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::size_t word;
    const char* message;
  } cases[] = {{11, "expected the control words of a d3plot file"},
               {23, "expected a solid count in word 23 (NEL8) at byte 184"},
               {28, "expected a count of zero or more in word 28 (NEL2) at byte 224"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    test::WriteFile("d3plot", WithWord(root, c.word, smallest));
    D3plotReader reader;
    InputError error;
    EXPECT_FALSE(reader.Open("d3plot", D3plotUse::kModel, error));
    EXPECT_NE(error.Text().find(c.message), std::string::npos) << error.Text();
  }
}

}  // namespace
}  // namespace quarvis

namespace quarvis {
namespace {

class D3plotWithoutPositionsTest : public test::InTempFolder {};

// IU = 0: a model, not a history.
TEST_F(D3plotWithoutPositionsTest, ServesAsModelOnly) {
  TinyOptions o;
  o.iu = 0;
  o.mdlopt = 2;
  test::WriteFile("d3plot", test::TinyRoot(o));
  D3plotReader reader;
  InputError error;
  EXPECT_FALSE(reader.Open("d3plot", D3plotUse::kHistory, error));
  EXPECT_EQ(error.Text(),
            "d3plot: expected node positions in the states (IU = 1 or 2, word 20) at byte 80, found IU = 0: the file "
            "holds no node positions");
  error = {};
  ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kModel, error)) << error.Text();
  EXPECT_FALSE(reader.HasPositions());
  EXPECT_EQ(reader.Geometry().coordinates.size(), static_cast<std::size_t>(test::kTinyNodes));
  EXPECT_EQ(reader.Times(), (std::vector<double>{0.0, 0.25}));
  D3plotState state;
  EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kError);
  EXPECT_NE(error.Text().find("holds no node positions"), std::string::npos) << error.Text();
}

}  // namespace
}  // namespace quarvis
