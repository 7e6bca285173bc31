// Databases as runs leave them: a family whose last member is cut short (a
// run stopped or still running), coordinates that are not finite numbers,
// part titles whose ids are not the parts', roots whose control words are
// damaged.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "tiny_d3plot.h"

namespace quarvis {
namespace {

namespace fs = std::filesystem;
using test::TinyOptions;

constexpr std::size_t kStateBytes = 4 * test::kTinyStateWords;

void PutReal(std::string& bytes, std::size_t offset, float value) { std::memcpy(&bytes[offset], &value, 4); }

class D3plotDamageTest : public test::InTempFolder {};

// The root's second state cut at several places: the first state is kept
// (unless strict), and the notice says where the member ends.
TEST_F(D3plotDamageTest, CutShortRootKeepsItsCompleteStates) {
  const std::string root = test::TinyRoot({});
  const std::size_t second = test::TinyStatesEnd(root, 4) - kStateBytes;
  for (std::size_t keep : {std::size_t{3}, std::size_t{4}, kStateBytes - 4}) {
    SCOPED_TRACE(keep);
    test::WriteFile("d3plot", root.substr(0, second + keep));
    D3plotReader reader;
    InputError error;
    ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
    ASSERT_TRUE(reader.CutShort());
    EXPECT_EQ(reader.CutShort()->member, "d3plot");
    EXPECT_EQ(reader.CutShort()->state_byte, second);
    EXPECT_EQ(reader.CutShort()->states_kept, 1u);
    EXPECT_EQ(reader.CutShort()->Notice(),
              "d3plot is cut short at byte " + std::to_string(second + keep) + " (a state of " +
                  std::to_string(kStateBytes) + " bytes begins at byte " + std::to_string(second) +
                  "): the run was stopped or is still running; 1 complete state kept");
    EXPECT_EQ(reader.Times(), std::vector<double>{0.0});
    D3plotState state;
    ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState) << error.Text();
    EXPECT_EQ(state.positions[9], (Vec3{test::TinyX(9, 0), 0, 0}));
    EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kEnd);

    D3plotReader strict;
    ASSERT_FALSE(strict.Open("d3plot", D3plotUse::kHistory, error, D3plotCut::kRefuse));
    EXPECT_NE(error.Text().find("d3plot: expected a"), std::string::npos) << error.Text();
    EXPECT_NE(error.Text().find("at byte " + std::to_string(second) + ", found the end of the file after " +
                                std::to_string(keep) + " bytes"),
              std::string::npos)
        << error.Text();
  }
  // Whole states only: nothing is cut short.
  test::WriteFile("d3plot", root.substr(0, second + kStateBytes));
  D3plotReader reader;
  InputError error;
  ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kHistory, error, D3plotCut::kRefuse)) << error.Text();
  EXPECT_FALSE(reader.CutShort());
  EXPECT_EQ(reader.StateCount(), 2u);
}

// Under a D3plotOpenCache a family opened again shares the first opening's
// geometry and time table: by another name of the same file, with the
// caller's name in its notices; not with another D3plotCut, not once a
// member changed, not after the cache ends.
TEST_F(D3plotDamageTest, OpenCacheSharesAnUnchangedFamily) {
  const std::string root = test::TinyRoot({});
  const std::size_t second = test::TinyStatesEnd(root, 4) - kStateBytes;
  test::WriteFile("d3plot", root.substr(0, second + 9));  // cut short in its second state
  fs::create_directory("sub");
  InputError error;
  const D3plotGeometry* first_geometry = nullptr;
  {
    D3plotOpenCache cache;
    D3plotReader first, again, other_name, strict;
    ASSERT_TRUE(first.Open("d3plot", D3plotUse::kModel, error)) << error.Text();
    first_geometry = &first.Geometry();
    ASSERT_TRUE(again.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
    EXPECT_EQ(&again.Geometry(), first_geometry);
    ASSERT_TRUE(other_name.Open("sub/../d3plot", D3plotUse::kHistory, error)) << error.Text();
    EXPECT_EQ(&other_name.Geometry(), first_geometry);
    ASSERT_TRUE(other_name.CutShort());
    EXPECT_EQ(other_name.CutShort()->member, "sub/../d3plot");
    EXPECT_EQ(other_name.Times(), std::vector<double>{0.0});
    D3plotState state;
    ASSERT_EQ(other_name.NextState(state, error), D3plotReader::Status::kState) << error.Text();
    EXPECT_EQ(state.positions[9], (Vec3{test::TinyX(9, 0), 0, 0}));
    EXPECT_FALSE(strict.Open("d3plot", D3plotUse::kHistory, error, D3plotCut::kRefuse));

    // The member completed (another size): read again, with both states.
    test::WriteFile("d3plot", root);
    D3plotReader changed;
    ASSERT_TRUE(changed.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
    EXPECT_NE(&changed.Geometry(), first_geometry);
    EXPECT_FALSE(changed.CutShort());
    EXPECT_EQ(changed.StateCount(), 2u);
  }
  D3plotReader after;
  ASSERT_TRUE(after.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
  D3plotReader after_again;
  ASSERT_TRUE(after_again.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
  EXPECT_NE(&after.Geometry(), &after_again.Geometry());
}

// A family of several members: only its last member may be cut short, and
// only by its end; other damage stays an error.
TEST_F(D3plotDamageTest, OnlyTheLastMemberMayBeCutShort) {
  const test::CommandResult r = test::RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                                 "' d3plot good --elements 600 --states 5 --member-words 30000");
  ASSERT_EQ(r.status, 0) << r.err;
  InputError error;
  D3plotReader good;
  ASSERT_TRUE(good.Open("good/d3plot", D3plotUse::kHistory, error)) << error.Text();
  const std::size_t members = good.Members().size(), states = good.StateCount();
  ASSERT_GE(members, 4u);
  const std::string last = good.Members().back(), middle = good.Members()[members - 2];
  const std::string last_name = fs::path(last).filename().string();
  const std::uint64_t last_size = fs::file_size(last);

  // The last member cut in its first state: every state of the members before
  // it is kept.
  fs::copy("good", "cut");
  const std::string cut_last = "cut/" + last_name;
  fs::resize_file(cut_last, last_size / 2);
  D3plotReader reader;
  ASSERT_TRUE(reader.Open("cut/d3plot", D3plotUse::kHistory, error)) << error.Text();
  ASSERT_TRUE(reader.CutShort());
  EXPECT_EQ(reader.CutShort()->member, cut_last);
  EXPECT_EQ(reader.CutShort()->size, last_size / 2);
  EXPECT_EQ(reader.StateCount(), states - 1);
  EXPECT_EQ(reader.CutShort()->states_kept, states - 1);
  D3plotState state;
  std::size_t read = 0;
  while (reader.NextState(state, error) == D3plotReader::Status::kState) ++read;
  EXPECT_FALSE(error.IsSet()) << error.Text();
  EXPECT_EQ(read, states - 1);
  EXPECT_FALSE(D3plotReader().Open("cut/d3plot", D3plotUse::kHistory, error, D3plotCut::kRefuse));
  EXPECT_NE(error.Text().find(cut_last + ": expected a state of "), std::string::npos) << error.Text();

  // A member before the last cut short, or a last member whose time word is
  // not a number: errors however the family is opened.
  struct Case {
    const char* name;
    void (*damage)(const std::string& member);
    bool last;
    std::string message;
  };
  const Case cases[] = {
      {"member before the last cut short", [](const std::string& m) { fs::resize_file(m, fs::file_size(m) / 2); },
       false, "(a member cut short before the last one)"},
      {"last member's time word not a number",
       [](const std::string& m) {
         std::string bytes = test::ReadFile(m);
         PutReal(bytes, 0, std::numeric_limits<float>::quiet_NaN());
         test::WriteFile(m, bytes);
       },
       true, ": expected a state's time word at byte 0, found a value that is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("bad");
    fs::copy("good", "bad");
    const std::string member = "bad/" + fs::path(c.last ? last : middle).filename().string();
    c.damage(member);
    D3plotReader bad;
    EXPECT_FALSE(bad.Open("bad/d3plot", D3plotUse::kHistory, error));
    EXPECT_NE(error.Text().find(member), std::string::npos) << error.Text();
    EXPECT_NE(error.Text().find(c.message), std::string::npos) << error.Text();
  }
}

// A coordinate that is not a finite number is refused where it is, naming
// the node by its user id and the file.
TEST_F(D3plotDamageTest, NonFiniteCoordinatesAreRefused) {
  std::string root = test::TinyRoot({});
  const std::size_t y_of_node_4 = 4 * (64 + 3 * 3 + 1);
  PutReal(root, y_of_node_4, std::numeric_limits<float>::quiet_NaN());
  test::WriteFile("d3plot", root);
  D3plotReader reader;
  InputError error;
  ASSERT_FALSE(reader.Open("d3plot", D3plotUse::kModel, error));
  EXPECT_EQ(error.Text(), "d3plot: expected a finite y coordinate of node 4 at byte " + std::to_string(y_of_node_4) +
                              ", found NaN");

  root = test::TinyRoot({});
  const std::size_t x_of_node_3 = test::TinyStatesEnd(root, 4) - kStateBytes + 4 * (1 + 6 + 3 * 2);
  PutReal(root, x_of_node_3, std::numeric_limits<float>::infinity());
  test::WriteFile("d3plot", root);
  // The same fault whether the positions are widened to doubles or kept as written.
  for (bool floats : {false, true}) {
    ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kHistory, error)) << error.Text();
    reader.KeepFloatPositions(floats);
    D3plotState state;
    EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kState);
    EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kError);
    EXPECT_EQ(error.Text(), "d3plot: expected a finite x coordinate of node 3 in the state at time 0.250000 at byte " +
                                std::to_string(x_of_node_3) + ", found +infinity")
        << (floats ? "floats" : "doubles");
  }
}

// Title records whose ids are not the parts': paired in order when there are
// as many, with a note; by id otherwise.
TEST_F(D3plotDamageTest, TitlesWithOtherIdsArePairedInOrder) {
  struct Case {
    std::vector<int> title_ids;
    std::vector<std::string> titles;  // of parts 1, 2, 3
    bool note;
  };
  const Case cases[] = {
      {{1, 2, 3}, {"part 1", "part 2", "part 3"}, false},
      {{3, 1, 2}, {"part 2", "part 3", "part 1"}, false},  // the same ids in another order
      {{1, 2, 4}, {"part 1", "part 2", "part 3"}, true},
      {{1, 4}, {"part 1", "", ""}, false},  // fewer titles than parts
  };
  for (const Case& c : cases) {
    TinyOptions o;
    o.title_ids = c.title_ids;
    test::WriteFile("d3plot", test::TinyRoot(o));
    D3plotReader reader;
    InputError error;
    ASSERT_TRUE(reader.Open("d3plot", D3plotUse::kModel, error)) << error.Text();
    const D3plotGeometry& g = reader.Geometry();
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(g.parts[p].title, c.titles[p]) << c.title_ids.size() << " " << p;
    ASSERT_EQ(g.notes.size(), c.note ? 1u : 0u);
    if (c.note) {
      EXPECT_EQ(g.notes[0],
                "d3plot: the part titles carry ids 1, 2, 4 where the user numbering lists parts 1, 2, 3; titles and "
                "parts paired in order");
    }
  }
}

// A root that starts like a d3plot is one, however damaged its control words:
// what is wrong is said as a d3plot's fault.
TEST_F(D3plotDamageTest, DamagedControlWordsAreReportedAsSuch) {
  std::string root = test::TinyRoot({});
  std::string negative = root;
  const std::int32_t minus_five = -5;
  std::memcpy(&negative[4 * 16], &minus_five, 4);
  const std::pair<std::string, std::string> cases[] = {
      {negative, "d3plot: expected a count of zero or more in word 16 (NUMNP) at byte 64, found -5"},
      {root.substr(0, 100), "d3plot: expected the control words (256 bytes) at byte 0, found the end of the file "
                            "after 100 bytes"},
  };
  for (const auto& [bytes, message] : cases) {
    test::WriteFile("d3plot", bytes);
    EXPECT_TRUE(LooksLikeD3plot("d3plot"));
    D3plotReader reader;
    InputError error;
    EXPECT_FALSE(reader.Open("d3plot", D3plotUse::kModel, error));
    EXPECT_EQ(error.Text(), message);
  }
}

}  // namespace
}  // namespace quarvis
