// The reader against d3plot families written by LS-DYNA (tests/data/realdata,
// see the README.md files there for their source).

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"

namespace quarvis {
namespace {

const std::string kData = std::string(QUARVIS_SOURCE_DIR) + "/tests/data/realdata/";
const std::string kAnsys = kData + "ansys__example-data/result_files/";
const std::string kLasso = kData + "open-lasso-python__lasso-python/test/test_data/";

// Flags are 0 or 1, so their sum is the number of deleted elements.
int Count(const std::vector<std::uint8_t>& flags) { return std::accumulate(flags.begin(), flags.end(), 0); }

TEST(D3plotRealFamilies, ProjectileEightByteWordsWithDeletion) {
  D3plotReader reader;
  InputError error;
  ASSERT_TRUE(reader.Open(kAnsys + "d3plot_projectile/d3plot", D3plotUse::kHistory, error)) << error.Text();
  EXPECT_EQ(reader.Format().word_size, 8);
  EXPECT_FALSE(reader.Format().big_endian);
  // 17 members with 16 times fits a root that holds the model and one state in each of the other
  // members.
  EXPECT_EQ(reader.Members().size(), 17u);
  const D3plotGeometry& g = reader.Geometry();
  EXPECT_EQ(g.coordinates.size(), 7668u);
  EXPECT_EQ(g.solids.Size(), 5664u);
  EXPECT_EQ(g.shells.Size() + g.beams.Size() + g.thick_shells.Size(), 0u);
  ASSERT_EQ(g.parts.size(), 2u);
  EXPECT_EQ(g.parts[0].id, 1);
  EXPECT_EQ(g.parts[0].title, "Projectile");
  EXPECT_EQ(g.parts[1].id, 2);
  EXPECT_EQ(g.parts[1].title, "Plate");
  EXPECT_EQ(g.title, "Projectile Penetrating Plate");
  EXPECT_EQ(g.node_ids.back(), 7668);
  EXPECT_EQ(g.solids.ids.back(), 5664);
  EXPECT_EQ(reader.Deletion(), D3plotDeletion::kElements);

  // One state per member, about 5 microseconds apart, the last two close.
  const std::vector<double>& t = reader.Times();
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[0], 0.0);
  EXPECT_NEAR(t[1], 4.97686, 1e-4);
  EXPECT_NEAR(t[14], 69.9776, 1e-3);
  EXPECT_NEAR(t[15], 70.0279, 1e-3);
  EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));

  // Deleted counts per state: they never fall and stay at 614 for the last three states.
  const int kDeleted[16] = {0, 0, 18, 53, 93, 137, 187, 259, 353, 441, 514, 570, 605, 614, 614, 614};
  D3plotState state;
  for (int s = 0; s < 16; ++s) {
    ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState) << error.Text();
    EXPECT_EQ(state.time, t[s]);
    EXPECT_EQ(Count(state.solid_deleted), kDeleted[s]) << "state " << s;
    // The states hold current coordinates: the first equals the geometry.
    if (s == 0) {
      EXPECT_EQ(state.positions, g.coordinates);
    }
  }
  // After the loop, `state` holds the last state, whose positions have moved away from the
  // geometry.
  EXPECT_NE(state.positions, g.coordinates);
  // One more call past the last state returns kEnd.
  EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kEnd);
}

TEST(D3plotRealFamilies, FourByteWordsTwoMembers) {
  D3plotReader reader;
  InputError error;
  ASSERT_TRUE(reader.Open(kAnsys + "d3plot/d3plot", D3plotUse::kHistory, error)) << error.Text();
  EXPECT_EQ(reader.Format().word_size, 4);
  // The count includes the root as well as d3plot01 and d3plot02.
  EXPECT_EQ(reader.Members().size(), 3u);
  const D3plotGeometry& g = reader.Geometry();
  EXPECT_EQ(g.coordinates.size(), 1065u);
  EXPECT_EQ(g.solids.Size(), 548u);
  ASSERT_EQ(g.parts.size(), 1u);
  EXPECT_EQ(g.parts[0].id, 1);
  EXPECT_EQ(g.parts[0].title, "");
  const std::vector<double>& t = reader.Times();
  ASSERT_EQ(t.size(), 22u);  // 21 in d3plot01, 1 in d3plot02
  EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
  EXPECT_NEAR(t[20], 0.000999896, 1e-8);
  EXPECT_NEAR(t[21], 0.00100016, 1e-8);
  D3plotState state;
  int states = 0;
  while (reader.NextState(state, error) == D3plotReader::Status::kState) {
    EXPECT_EQ(state.time, t[states]);
    ++states;
  }
  EXPECT_EQ(states, 22);
  // The loop must have stopped at kEnd and not at an error.
  EXPECT_FALSE(error.IsSet()) << error.Text();
}

TEST(D3plotRealFamilies, ShellsWithSparseNodeIds) {
  D3plotReader reader;
  InputError error;
  ASSERT_TRUE(reader.Open(kLasso + "simple_d3plot/d3plot", D3plotUse::kHistory, error)) << error.Text();
  const D3plotGeometry& g = reader.Geometry();
  EXPECT_EQ(g.coordinates.size(), 4915u);
  EXPECT_EQ(g.shells.Size(), 4696u);
  EXPECT_EQ(g.solids.Size(), 0u);
  // 4915 nodes whose last id is 5321, so the ids have gaps, yet they stay sorted.
  EXPECT_EQ(g.node_ids.back(), 5321);
  EXPECT_TRUE(std::is_sorted(g.node_ids.begin(), g.node_ids.end()));
  ASSERT_EQ(g.parts.size(), 1u);
  EXPECT_EQ(g.parts[0].title, "Zugprobe");
  ASSERT_EQ(reader.StateCount(), 1u);
  D3plotState state;
  ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState) << error.Text();
  EXPECT_EQ(state.positions, g.coordinates);
  EXPECT_EQ(Count(state.shell_deleted), 0);
}

TEST(D3plotRealFamilies, MembersOrderedByNumberNotName) {
  const std::string root = kLasso + "order_d3plot/d3plot";
  // 01 02 10 11 12 22 100: the numbering has gaps, which the family lookup refuses ...
  D3plotReader reader;
  InputError error;
  EXPECT_FALSE(reader.Open(root, D3plotUse::kHistory, error));
  EXPECT_NE(error.Text().find("d3plot03"), std::string::npos) << error.Text();
  // ... and a caller that takes the members as they are gets them by number.
  std::vector<std::string> members;
  std::vector<long> numbers;
  ASSERT_TRUE(ListD3plotMembers(root, members, numbers, error)) << error.Text();
  // Members are ordered by number: by name, d3plot100 would sort before d3plot11.
  EXPECT_EQ(numbers, (std::vector<long>{1, 2, 10, 11, 12, 22, 100}));
  // Clears the error left by the failed Open before the reader is used again.
  error = {};
  ASSERT_TRUE(reader.OpenMembers(members, D3plotUse::kHistory, error)) << error.Text();
  // In this data each state's time equals the number of its member.
  EXPECT_EQ(reader.Times(), (std::vector<double>{1, 2, 10, 11, 12, 22, 100}));
  ASSERT_EQ(reader.Geometry().parts.size(), 4u);
  EXPECT_EQ(reader.Geometry().parts[3].id, 4000);
  EXPECT_EQ(reader.Geometry().parts[3].title, "shell_mat_2");
  D3plotState state;
  int states = 0;
  while (reader.NextState(state, error) == D3plotReader::Status::kState) ++states;
  EXPECT_EQ(states, 7);
  EXPECT_FALSE(error.IsSet()) << error.Text();
}

// The compressed file passes the LooksLikeD3plot check, but OpenMembers refuses it with a message
// that names the file and byte 204 and asks for it to be uncompressed first.
TEST(D3plotRealFamilies, FemzipFileRefused) {
  const std::string path = kLasso + "femzip/d3plot.fz";
  EXPECT_TRUE(LooksLikeD3plot(path));
  D3plotReader reader;
  InputError error;
  std::vector<std::string> members{path};
  ASSERT_FALSE(reader.OpenMembers(members, D3plotUse::kModel, error));
  EXPECT_EQ(error.file, path);
  EXPECT_NE(error.Text().find("FEMZIP-compressed"), std::string::npos) << error.Text();
  EXPECT_NE(error.Text().find("uncompressed first"), std::string::npos) << error.Text();
  EXPECT_NE(error.Text().find("at byte 204"), std::string::npos) << error.Text();
}

// The two binary roots look like d3plot; the text inputs, a README and a path that does not exist
// do not.
TEST(D3plotRealFamilies, TextInputsDoNotLookLikeD3plot) {
  EXPECT_TRUE(LooksLikeD3plot(kAnsys + "d3plot/d3plot"));
  EXPECT_TRUE(LooksLikeD3plot(kAnsys + "d3plot_projectile/d3plot"));
  const std::string sample = std::string(QUARVIS_SOURCE_DIR) + "/samples/crash_tube/crash_tube.";
  EXPECT_FALSE(LooksLikeD3plot(sample + "dyn"));
  EXPECT_FALSE(LooksLikeD3plot(sample + "tme"));
  EXPECT_FALSE(LooksLikeD3plot(kAnsys + "d3plot_projectile/README.md"));
  EXPECT_FALSE(LooksLikeD3plot(kAnsys + "no such file"));
}

}  // namespace
}  // namespace quarvis
