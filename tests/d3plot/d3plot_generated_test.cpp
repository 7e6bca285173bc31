// Families written by quarvis-generate: the four combinations of word size and
// byte order read as the same model and states, and damaged families give
// located errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "d3plot/d3plot_reader.h"
#include "d3plot/d3plot_results.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

namespace fs = std::filesystem;

struct Family {
  D3plotGeometry geometry;
  std::vector<D3plotState> states;
  std::size_t members = 0;
};

// Runs the generator binary through the command helper and fails the test if it exits nonzero. The
// generator path and folder are wrapped in single quotes so each goes through as one argument. The
// default size asks for 600 elements, 5 states and members of 30000 words. A fatal ASSERT here
// only returns from this helper, so the calling test keeps running.
void Generate(const std::string& folder, const std::string& options,
              const std::string& size = "--elements 600 --states 5 --member-words 30000") {
  const test::CommandResult r =
      test::RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH + "' d3plot '" + folder + "' " + size + " " + options);
  ASSERT_EQ(r.status, 0) << r.err;
}

// Opens the family for history, sets whether float positions are kept, asks for five results,
// copies the geometry and member count, then reads every state. The tests below index `results` by
// each name's place in this list, so the order of the names must not change.
Family Read(const std::string& root, bool float_positions = false) {
  Family f;
  D3plotReader reader;
  InputError error;
  EXPECT_TRUE(reader.Open(root, D3plotUse::kHistory, error)) << error.Text();
  reader.KeepFloatPositions(float_positions);
  std::vector<ResultRequest> requests;
  std::string message;
  EXPECT_TRUE(ParseResultNames("plastic-strain,von-mises:inner,von-mises:outer,thickness,velocity", requests, message));
  EXPECT_TRUE(reader.RequestResults(requests, message)) << message;
  f.geometry = reader.Geometry();
  f.members = reader.Members().size();
  D3plotState state;
  while (reader.NextState(state, error) == D3plotReader::Status::kState) f.states.push_back(state);
  EXPECT_FALSE(error.IsSet()) << error.Text();
  EXPECT_EQ(f.states.size(), reader.StateCount());
  return f;
}

// Two families count as the same model when they share coordinates, node and part lists for all
// four element kinds, and part ids and titles in order. Node and element ids are not compared
// here; callers check them separately where needed.
void ExpectSameModel(const D3plotGeometry& a, const D3plotGeometry& b) {
  EXPECT_EQ(a.coordinates, b.coordinates);
  // Pointers to members let one loop body check solids, thick shells, beams and shells alike.
  for (auto kind : {&D3plotGeometry::solids, &D3plotGeometry::thick_shells, &D3plotGeometry::beams,
                    &D3plotGeometry::shells}) {
    EXPECT_EQ((a.*kind).nodes, (b.*kind).nodes);
    EXPECT_EQ((a.*kind).parts, (b.*kind).parts);
  }
  // This assertion stops the helper before the loop below can index past the end of `b.parts`.
  ASSERT_EQ(a.parts.size(), b.parts.size());
  for (std::size_t p = 0; p < a.parts.size(); ++p) {
    EXPECT_EQ(a.parts[p].id, b.parts[p].id);
    EXPECT_EQ(a.parts[p].title, b.parts[p].title);
  }
}

class D3plotGeneratedTest : public test::InTempFolder {};

// The little-endian 4-byte family is the reference. Its content is checked against what the
// generator builds, then the other three format combinations must read back to exactly the same
// geometry, states and results.
TEST_F(D3plotGeneratedTest, WordSizesAndByteOrdersReadIdentically) {
  Generate("le4", "--deletion");
  const Family first = Read("le4/d3plot");
  const D3plotGeometry& g = first.geometry;
  ASSERT_EQ(first.states.size(), 5u);
  EXPECT_GT(first.members, 2u);
  EXPECT_GT(g.solids.Size(), 0u);
  EXPECT_GT(g.thick_shells.Size(), 0u);
  EXPECT_GT(g.beams.Size(), 0u);
  EXPECT_GT(g.shells.Size(), 0u);
  ASSERT_EQ(g.parts.size(), 12u);
  EXPECT_EQ(g.parts[0].id, 101);
  EXPECT_EQ(g.parts[0].title, "FLOOR FRONT");
  EXPECT_EQ(g.parts[9].title, "BUMPER");
  EXPECT_EQ(g.node_ids[1], 13);  // sparse user ids
  EXPECT_EQ(g.shells.ids[1], 3);
  EXPECT_EQ(g.solids.ids[0], 3'000'000);
  // The body moves back and elements are deleted as the crush goes on.
  EXPECT_LT(first.states[4].positions[0][0], first.states[0].positions[0][0]);
  // The first state holds the undeformed positions, so it equals the model's coordinates.
  EXPECT_EQ(first.states[0].positions, g.coordinates);
  // Sums the deletion flags of all four kinds. Each flag is 0 or 1, so the sum is the number of
  // deleted elements.
  auto deleted = [](const D3plotState& s) {
    int n = 0;
    for (auto* v : {&s.solid_deleted, &s.thick_shell_deleted, &s.shell_deleted, &s.beam_deleted})
      for (std::uint8_t f : *v) n += f;
    return n;
  };
  EXPECT_EQ(deleted(first.states[0]), 0);
  EXPECT_GT(deleted(first.states[4]), deleted(first.states[1]));
  // Results: the plastic strain grows as the crush goes on, in every kind;
  // the shells thin where they yield and bend (inner above outer); the
  // kinetic energy goes into internal energy.
  auto largest = [](const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()); };
  // For every state, the largest plastic strain of solids, thick shells and shells is positive
  // exactly when the state is not the first one.
  for (std::size_t s = 0; s < first.states.size(); ++s) {
    const D3plotState& st = first.states[s];
    ASSERT_EQ(st.results.size(), 5u);
    for (const std::vector<float>* v : {&st.results[0].solids, &st.results[0].thick_shells, &st.results[0].shells})
      EXPECT_EQ(largest(*v) > 0, s > 0) << s;
    if (s > 0) {
      EXPECT_GT(largest(st.results[0].shells), largest(first.states[s - 1].results[0].shells));
      EXPECT_LT(st.globals.kinetic_energy, first.states[s - 1].globals.kinetic_energy);
    }
    // The energies are compared exactly, not within a tolerance.
    EXPECT_EQ(st.globals.kinetic_energy + st.globals.internal_energy, st.globals.total_energy);
    // Checks each shell: inner stress must be at least outer stress (with 0.01 of slack), and
    // thickness must lie in (1.7, 2.0].
    for (std::size_t e = 0; e < st.results[3].shells.size(); ++e) {
      EXPECT_GE(st.results[1].shells[e] + 0.01f, st.results[2].shells[e]);  // rounding of tiny stresses
      EXPECT_LE(st.results[3].shells[e], 2.0f);
      EXPECT_GT(st.results[3].shells[e], 1.7f);
    }
  }
  auto smallest = [](const std::vector<float>& v) { return *std::min_element(v.begin(), v.end()); };
  // Thickness starts at exactly 2.0 everywhere and has dropped below 1.9 somewhere by the last
  // state.
  EXPECT_EQ(smallest(first.states[0].results[3].shells), 2.0f);
  EXPECT_LT(smallest(first.states.back().results[3].shells), 1.9f);
  EXPECT_EQ(first.states[0].globals.kinetic_energy, 1.0e6);
  EXPECT_GT(largest(first.states.back().results[1].shells), 200);  // MPa at the inner surface

  // Folder names come from the option length, so each format gets its own folder: "--big-endian"
  // gives other12, "--word-size 8" gives other13, and both together give other26.
  for (const char* options : {"--big-endian", "--word-size 8", "--word-size 8 --big-endian"}) {
    SCOPED_TRACE(options);
    const std::string folder = std::string("other") + std::to_string(std::strlen(options));
    Generate(folder, std::string("--deletion ") + options);
    const Family other = Read(folder + "/d3plot");
    ExpectSameModel(g, other.geometry);
    EXPECT_EQ(other.geometry.node_ids, g.node_ids);
    EXPECT_EQ(other.members, first.members);  // member sizes count words
    ASSERT_EQ(other.states.size(), first.states.size());
    for (std::size_t s = 0; s < first.states.size(); ++s) {
      // Values read from 8-byte words must equal those from 4-byte words exactly, not just
      // approximately.
      EXPECT_EQ(other.states[s].time, first.states[s].time);
      EXPECT_EQ(other.states[s].positions, first.states[s].positions);
      EXPECT_EQ(other.states[s].solid_deleted, first.states[s].solid_deleted);
      EXPECT_EQ(other.states[s].thick_shell_deleted, first.states[s].thick_shell_deleted);
      EXPECT_EQ(other.states[s].shell_deleted, first.states[s].shell_deleted);
      EXPECT_EQ(other.states[s].beam_deleted, first.states[s].beam_deleted);
      for (std::size_t r = 0; r < first.states[s].results.size(); ++r) {
        EXPECT_EQ(other.states[s].results[r].nodes, first.states[s].results[r].nodes);
        EXPECT_EQ(other.states[s].results[r].solids, first.states[s].results[r].solids);
        EXPECT_EQ(other.states[s].results[r].thick_shells, first.states[s].results[r].thick_shells);
        EXPECT_EQ(other.states[s].results[r].shells, first.states[s].results[r].shells);
      }
      EXPECT_EQ(other.states[s].globals.internal_energy, first.states[s].globals.internal_energy);
    }
    // Members are whole blocks of 512 words.
    const std::uint64_t block = 512u * (std::strstr(options, "8") ? 8 : 4);
    for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(fs::file_size(entry) % block, 0u);
  }
}

// A family with wide ids must match the plain one except that its ids are shifted. For example,
// node id 13 becomes 6,000,000,013.
TEST_F(D3plotGeneratedTest, WideIdsAndAllStatesInTheRoot) {
  Generate("plain", "");
  // Unlike Generate's default size, this command has no --member-words, and the test expects a
  // single member holding the model and all five states.
  const test::CommandResult r = test::RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                                 "' d3plot wide --elements 600 --states 5 --wide-ids");
  ASSERT_EQ(r.status, 0) << r.err;
  const Family plain = Read("plain/d3plot");
  const Family wide = Read("wide/d3plot");
  EXPECT_EQ(wide.members, 1u);
  ExpectSameModel(plain.geometry, wide.geometry);
  ASSERT_EQ(wide.geometry.node_ids.size(), plain.geometry.node_ids.size());
  EXPECT_EQ(wide.geometry.node_ids[1], 6'000'000'013);
  EXPECT_EQ(wide.geometry.beams.ids.back() - 6'000'000'000, plain.geometry.beams.ids.back());
  ASSERT_EQ(wide.states.size(), plain.states.size());
  EXPECT_EQ(wide.states.back().positions, plain.states.back().positions);
  // The plain family was made without --deletion, so its deletion flags are empty vectors rather
  // than all zeros.
  EXPECT_TRUE(plain.states.back().solid_deleted.empty());
}

// Two runs with the same arguments must write byte-identical files. Each file in "a" is compared
// with the file of the same name in "b", and there must be at least three files.
TEST_F(D3plotGeneratedTest, SameBytesForTheSameArguments) {
  Generate("a", "--deletion --word-size 8");
  Generate("b", "--deletion --word-size 8");
  int files = 0;
  for (const auto& entry : fs::directory_iterator("a")) {
    ++files;
    EXPECT_EQ(test::ReadFile(entry.path()), test::ReadFile(fs::path("b") / entry.path().filename()))
        << entry.path().filename();
  }
  EXPECT_GT(files, 2);
}

// Overwrites the 4-byte little-endian word at `word`.
void PatchWord(const fs::path& file, std::uint64_t word, std::int32_t value) {
  // Opening with in|out overwrites bytes in place and does not truncate the file.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  // Word `word` starts at byte 4 * word, so the offset only matches families with 4-byte words.
  f.seekp(static_cast<std::streamoff>(4 * word));
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  f.write(bytes, 4);
}

// Each kind of damage must make Open fail with a message that names the file, what was expected,
// the byte and what was found.
TEST_F(D3plotGeneratedTest, DamagedFamiliesGiveLocatedErrors) {
  Generate("good", "--deletion");
  const Family good = Read("good/d3plot");
  // At least four members are needed so that d3plot02 and d3plot03 both exist for the member
  // cases.
  ASSERT_GE(good.members, 4u);
  const std::uint64_t numnp = good.geometry.coordinates.size();
  struct Case {
    const char* name;
    void (*damage)(const fs::path& folder, std::uint64_t numnp);
    D3plotUse use;
    std::vector<std::string> expected;  // parts of the message
  };
  // Word 16 of the root is NUMNP, and 1 << 30 is the 1073741824 named in the message. The
  // coordinates take three words per node from word 64, so 64 + 3n + 2 is the third node of solid
  // 1. The member cases open with kHistory and still expect Open itself to fail.
  const Case cases[] = {
      {"truncated member",
       [](const fs::path& d, std::uint64_t) { fs::resize_file(d / "d3plot02", fs::file_size(d / "d3plot02") / 2); },
       D3plotUse::kHistory,
       {"d3plot02: expected a state of ", " at byte ", "found the end of the file after "}},
      {"missing member", [](const fs::path& d, std::uint64_t) { fs::remove(d / "d3plot02"); }, D3plotUse::kHistory,
       {"d3plot02: expected family member d3plot02 (member d3plot03 exists), found no such file"}},
      {"node count beyond the file", [](const fs::path& d, std::uint64_t) { PatchWord(d / "d3plot", 16, 1 << 30); },
       D3plotUse::kModel,
       {"d3plot: expected a count that fits in a file of ", " in word 16 at byte 64, found 1073741824"}},
      {"no nodes", [](const fs::path& d, std::uint64_t) { PatchWord(d / "d3plot", 16, 0); }, D3plotUse::kModel,
       {"d3plot: expected at least one node (NUMNP, word 16) at byte 64, found 0"}},
      {"no plausible control words", [](const fs::path& d, std::uint64_t) { PatchWord(d / "d3plot", 15, 0); },
       D3plotUse::kModel,
       {"d3plot: expected the control words of a d3plot file", "at byte 0", "no plausible combination"}},
      {"node index out of range",
       [](const fs::path& d, std::uint64_t n) { PatchWord(d / "d3plot", 64 + 3 * n + 2, 0); }, D3plotUse::kModel,
       {"expected a node index from 1 to NUMNP = ", " in solid 1 at byte ", ", found 0"}},
  };
  // Each case starts from a fresh copy of the undamaged family, so damage from one case never
  // carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("bad");
    fs::copy("good", "bad");
    c.damage("bad", numnp);
    D3plotReader reader;
    InputError error;
    ASSERT_FALSE(reader.Open("bad/d3plot", c.use, error));
    for (const std::string& part : c.expected) EXPECT_NE(error.Text().find(part), std::string::npos) << error.Text();
    // The input is binary, so errors are located by byte and the line stays 0.
    EXPECT_EQ(error.line, 0);
  }
}

// A family large enough that the reader takes its coordinates, connectivities,
// and positions in several blocks each (94,806 nodes, 76,560 shells):
// the blocks join up to what the files hold, and a fault in a late block is
// named where it is.
TEST_F(D3plotGeneratedTest, LargeTablesReadInBlocksJoinUp) {
  // 90000 elements and members of 4,000,000 words give tables large enough to be read in several
  // blocks. Each state then sits in a member of its own.
  const std::string size = "--elements 90000 --states 2 --member-words 4000000";
  Generate("le4", "--deletion", size);
  Generate("be8", "--deletion --word-size 8 --big-endian", size);
  const std::string root = test::ReadFile("le4/d3plot");
  // Reads word `w` of the 4-byte root as a host-order int32.
  auto word = [](const std::string& bytes, std::uint64_t w) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + 4 * w, 4);
    return v;
  };
  // The counts are read from fixed control words of the root: 16, 18, 23, 28, 31 and 40.
  const std::uint64_t numnp = static_cast<std::uint64_t>(word(root, 16)), nglbv = static_cast<std::uint64_t>(word(root, 18));
  const std::uint64_t nel8 = static_cast<std::uint64_t>(word(root, 23)), nel2 = static_cast<std::uint64_t>(word(root, 28));
  const std::uint64_t nel4 = static_cast<std::uint64_t>(word(root, 31)), nelt = static_cast<std::uint64_t>(word(root, 40));
  ASSERT_EQ(word(root, 57), 0);  // no extra control words: the coordinates follow at word 64
  ASSERT_GT(3 * numnp, 262144u);  // words of positions per read
  // More than 2 * 4096 shells guarantees that shell 4097 and the last shell both lie past the
  // first block of 4096.
  ASSERT_GT(nel4, 2 * 4096u);

  // The same family is read with float positions kept and with the default, and the 8-byte
  // big-endian family is read for comparison.
  const Family floats = Read("le4/d3plot", true);
  const Family doubles = Read("le4/d3plot");
  const Family other = Read("be8/d3plot");
  const D3plotGeometry& g = floats.geometry;
  ExpectSameModel(g, other.geometry);
  // The connectivities as the root holds them: 8 nodes and the part for
  // solids and thick shells, 2 nodes, 3 words and the part for beams, 4
  // nodes and the part for shells.
  struct Kind {
    const D3plotElements* elements;
    std::uint64_t count, words;
  };
  // The element tables follow the coordinates in the order solids, thick shells, beams, shells.
  // Node e, n of a kind is at word at + e * words + n, and the part is the last word of each row.
  // The file's indices are 1-based and the reader's are 0-based, hence the - 1.
  std::uint64_t at = 64 + 3 * numnp;
  for (const Kind& k : {Kind{&g.solids, nel8, 9}, Kind{&g.thick_shells, nelt, 9}, Kind{&g.beams, nel2, 6},
                        Kind{&g.shells, nel4, 5}}) {
    const std::size_t per = static_cast<std::size_t>(k.elements->nodes_per_element);
    ASSERT_EQ(k.elements->Size(), k.count);
    for (std::size_t e = 0; e < k.count; ++e) {
      for (std::size_t n = 0; n < per; ++n)
        ASSERT_EQ(k.elements->nodes[e * per + n], word(root, at + e * k.words + n) - 1) << e;
      ASSERT_EQ(k.elements->parts[e], word(root, at + e * k.words + k.words - 1) - 1) << e;
    }
    at += k.count * k.words;
  }
  EXPECT_EQ(g.coordinates.Words().size(), 3 * numnp);
  // The stored coordinate words must be the root's bytes from byte 256 (word 64) unchanged, 12
  // bytes per node.
  EXPECT_EQ(std::memcmp(g.coordinates.Words().NarrowData(), root.data() + 4 * 64, 12 * numnp), 0);

  ASSERT_EQ(floats.states.size(), 2u);
  ASSERT_EQ(doubles.states.size(), 2u);
  ASSERT_EQ(other.states.size(), 2u);
  std::size_t deleted = 0;
  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const D3plotState& f = floats.states[s];
    // Each state in a member of its own, its positions after the time and
    // the global values.
    const std::string member = test::ReadFile("le4/d3plot0" + std::to_string(s + 1));
    ASSERT_EQ(f.float_positions.size(), numnp);
    // Word 0 of a member is the time and the next nglbv words are the global values, so positions
    // start at word 1 + nglbv.
    EXPECT_EQ(std::memcmp(f.float_positions.data(), member.data() + 4 * (1 + nglbv), 12 * numnp), 0);
    // The default positions must equal the float positions widened component by component, with no
    // other change.
    for (std::size_t n = 0; n < numnp; ++n)
      ASSERT_EQ(doubles.states[s].positions[n],
                (Vec3{f.float_positions[n][0], f.float_positions[n][1], f.float_positions[n][2]}))
          << n;
    EXPECT_EQ(other.states[s].positions, doubles.states[s].positions);
    EXPECT_EQ(f.shell_deleted, other.states[s].shell_deleted);
    EXPECT_EQ(f.solid_deleted, other.states[s].solid_deleted);
    EXPECT_EQ(f.thick_shell_deleted, other.states[s].thick_shell_deleted);
    EXPECT_EQ(f.beam_deleted, other.states[s].beam_deleted);
    EXPECT_EQ(f.shell_deleted, doubles.states[s].shell_deleted);
    // Counts shells flagged as deleted over both states. At least one is required, so the deletion
    // comparisons above are not trivially true.
    deleted += static_cast<std::size_t>(std::count(f.shell_deleted.begin(), f.shell_deleted.end(), 1));
  }
  EXPECT_GT(deleted, 0u);

  // Faults past the first block of each table.
  const std::uint64_t shells = 64 + 3 * numnp + 9 * (nel8 + nelt) + 6 * nel2;
  const std::string last_node = std::to_string(g.node_ids[numnp - 1]);
  struct Case {
    const char* name;
    const char* file;
    std::uint64_t word;
    std::int32_t value;
    std::string message;  // "" for the fault of the second state's positions
  };
  // The first case is the last coordinate word, the z of the last node. Shell 4097 is index 4096,
  // and its third word gets numnp + 1, one past the valid range. The third case is the part word
  // of the last shell. The last case is the z position of the last node in the second state.
  const Case cases[] = {
      {"last node's z coordinate", "d3plot", 64 + 3 * numnp - 1,
       std::bit_cast<std::int32_t>(std::numeric_limits<float>::quiet_NaN()),
       "bad/d3plot: expected a finite z coordinate of node " + last_node + " at byte " +
           std::to_string(4 * (64 + 3 * numnp - 1)) + ", found NaN"},
      {"node of shell 4097", "d3plot", shells + 5 * 4096 + 2, static_cast<std::int32_t>(numnp + 1),
       "bad/d3plot: expected a node index from 1 to NUMNP = " + std::to_string(numnp) + " in shell 4097 at byte " +
           std::to_string(4 * (shells + 5 * 4096 + 2)) + ", found " + std::to_string(numnp + 1)},
      {"part of the last shell", "d3plot", shells + 5 * nel4 - 1, 0,
       "bad/d3plot: expected a part index from 1 to 12 in shell " + std::to_string(nel4) + " at byte " +
           std::to_string(4 * (shells + 5 * nel4 - 1)) + ", found 0"},
      {"last node's z position", "d3plot02", 1 + nglbv + 3 * numnp - 1,
       std::bit_cast<std::int32_t>(std::numeric_limits<float>::infinity()), ""},
  };
  // Model faults must make Open with kModel fail with exactly the expected text. The state fault
  // must let Open succeed, give one good state, then an error on the second state, both with and
  // without float positions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("bad");
    fs::copy("le4", "bad");
    PatchWord(fs::path("bad") / c.file, c.word, c.value);
    D3plotReader reader;
    InputError error;
    if (!c.message.empty()) {
      ASSERT_FALSE(reader.Open("bad/d3plot", D3plotUse::kModel, error));
      EXPECT_EQ(error.Text(), c.message);
      continue;
    }
    for (bool keep_floats : {false, true}) {
      // The same reader is opened again for the second pass.
      ASSERT_TRUE(reader.Open("bad/d3plot", D3plotUse::kHistory, error)) << error.Text();
      reader.KeepFloatPositions(keep_floats);
      D3plotState state;
      EXPECT_EQ(reader.NextState(state, error), D3plotReader::Status::kState);
      ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kError);
      // The byte counts from the start of d3plot02, and the time is that of the second state.
      EXPECT_EQ(error.Text(), "bad/d3plot02: expected a finite z coordinate of node " + last_node +
                                  " in the state at time " + std::to_string(reader.Times()[1]) + " at byte " +
                                  std::to_string(4 * c.word) + ", found +infinity")
          << keep_floats;
    }
  }
}

}  // namespace
}  // namespace quarvis
