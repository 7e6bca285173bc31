#pragma once
// Reader of a d3plot family (an LS-DYNA binary result database): the model
// from the root file, the time table, then the states one at a time.
//
// Open() finds the family's members (d3plot_family.h), tells the word size
// (4 or 8 bytes) and the byte order from the control words, reads the
// geometry with user ids and part titles, and walks the members once, reading
// only each state's time word, to build the time table. A state never spans
// two members; a member's states end at the end marker (-999999.0), at the
// zero padding after its last state (a zero tail up to the end of the file),
// or at the end of the file. The last member of a run that was stopped or is
// still running may end inside a state: its complete states are kept and
// CutShort() says where it ends, unless the family is opened strictly.
//
// NextState() then reads one state at a time into the caller's D3plotState,
// whose vectors keep their size, so memory does not grow with the number of
// states: the time, the node positions (IU = 1: the coordinates as written;
// IU = 2: the geometry's coordinates plus the displacements) and the deletion
// flags (MDLOPT 2: per element; MDLOPT 1: per node), the first three global
// words, and the results asked for with RequestResults (d3plot_results.h),
// reading only the words those results need: a kind's element block only
// when a result of that kind is asked for.
//
// Every fault is an InputError naming the member file, the byte offset,
// what was expected there and what was found: a file that is not a d3plot, a
// FEMZIP-compressed file, unsupported variants (see d3plot_control.h), counts
// that do not fit the file, node or part indices out of range, a state cut
// off by the end of a member other than the last, a missing member, a node
// coordinate, global word or result word that is not a finite number.

#include <array>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "common/vec3.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_geometry.h"
#include "d3plot/d3plot_input.h"
#include "d3plot/d3plot_results.h"

namespace quarvis {

namespace d3plot_detail {
struct Control;
class FileInput;
}  // namespace d3plot_detail

// What the family is opened for: a history must hold node positions
// (IU = 1 or 2); a model need not.
enum class D3plotUse { kModel, kHistory };

// What Open does with a family whose last member ends inside a state.
enum class D3plotCut { kKeepCompleteStates, kRefuse };

// Where a family's last member ends inside a state.
struct D3plotCutShort {
  std::string member;
  std::uint64_t state_byte = 0;  // where the incomplete state begins
  std::uint64_t size = 0;        // the member's size
  std::uint64_t state_bytes = 0;
  std::size_t states_kept = 0;
  // One line for the terminal and the step log.
  std::string Notice() const;
};

// The control words that say which values each state holds, as written
// (see d3plot_contents.h for what they name).
struct D3plotWords {
  std::int64_t it = 0, iu = 0, iv = 0, ia = 0;
  std::int64_t nv3d = 0, nv3dt = 0, nv1d = 0, nv2d = 0;
  std::int64_t maxint = 0;  // shell integration points (MDLOPT taken off)
  std::int64_t neiph = 0, neips = 0;
  std::int64_t ioshl[4] = {};
  std::int64_t idtdt = 0;
};

// Which deletion data the states hold.
enum class D3plotDeletion { kNone, kNodes, kElements };

struct D3plotState {
  double time = 0;
  std::vector<Vec3> positions;  // per node; empty when the file holds none (IU = 0)
  // In place of `positions` when the reader keeps float positions (see
  // D3plotReader::KeepFloatPositions): the coordinates as written.
  std::vector<std::array<float, 3>> float_positions;
  // MDLOPT 2: 1 for each element deleted in this state, per kind in the
  // geometry's order; empty otherwise.
  std::vector<std::uint8_t> solid_deleted, thick_shell_deleted, shell_deleted, beam_deleted;
  // MDLOPT 1: 1 for each node not visible in this state; empty otherwise.
  std::vector<std::uint8_t> node_hidden;
  // One per request of RequestResults, in its order (NextState only);
  // displacement requests stay empty: the caller has the positions.
  std::vector<D3plotResultValues> results;
  // KE, IE and TE (zero where the state writes fewer global words).
  D3plotGlobals globals;
};

// While one lives (on its thread), a family opened again with its member
// files unchanged (the same files, sizes and modification times) and the
// same D3plotCut takes the geometry and time table of the last opening
// instead of reading them again: the steps of one conversion open the same
// database several times (as a deck, as Step 0's and as Step 1's history).
// The geometry is then held until the cache ends.
class D3plotOpenCache {
 public:
  D3plotOpenCache();
  ~D3plotOpenCache();
  D3plotOpenCache(const D3plotOpenCache&) = delete;
  D3plotOpenCache& operator=(const D3plotOpenCache&) = delete;

  struct Entry;

 private:
  friend class D3plotReader;
  static D3plotOpenCache*& Active();
  D3plotOpenCache* outer_ = nullptr;
  std::unique_ptr<Entry> entry_;
};

class D3plotReader {
 public:
  enum class Status { kState, kEnd, kError };

  D3plotReader();
  ~D3plotReader();
  D3plotReader(const D3plotReader&) = delete;
  D3plotReader& operator=(const D3plotReader&) = delete;

  // Reads the family of `root`. False with `error` set on any fault; with
  // D3plotUse::kHistory a file without node positions (IU = 0) is one.
  bool Open(const std::string& root, D3plotUse use, InputError& error,
            D3plotCut cut = D3plotCut::kKeepCompleteStates);
  // The same with the members given: the root first, then the members in the
  // order their states are to be read (see ListD3plotMembers).
  bool OpenMembers(const std::vector<std::string>& members, D3plotUse use, InputError& error,
                   D3plotCut cut = D3plotCut::kKeepCompleteStates);

  const D3plotGeometry& Geometry() const { return *geometry_; }
  const std::vector<double>& Times() const { return times_; }
  std::size_t StateCount() const { return times_.size(); }
  D3plotDeletion Deletion() const { return deletion_; }
  bool HasPositions() const { return has_positions_; }
  const D3plotWords& Words() const { return words_; }
  const D3plotFormat& Format() const { return format_; }
  const std::vector<std::string>& Members() const { return members_; }
  // Set when the last member ends inside a state (and Open kept the states
  // before it).
  const std::optional<D3plotCutShort>& CutShort() const { return cut_short_; }

  // Reads the next state (the first after Open or Rewind). kEnd after the
  // last; kError with `error` set when a member cannot be read as the time
  // table promised or holds no positions.
  Status NextState(D3plotState& state, InputError& error);
  // The same reading only the time, the global energies and the deletion
  // flags (positions and results stay empty), for any IU.
  Status NextFlags(D3plotState& state, InputError& error);
  // Streams from the first state again.
  void Rewind() { next_ = 0; }

  // Asks NextState to fill D3plotState::float_positions instead of
  // positions where that loses nothing: 4-byte words holding coordinates
  // (IU = 1). Such positions are read straight into the state, never widened.
  void KeepFloatPositions(bool keep) { keep_floats_ = keep; }
  bool FloatPositions() const { return keep_floats_ && format_.word_size == 4 && has_positions_ && !displacements_; }

  // Which results NextState reads besides positions and flags (an empty
  // list: none). False with error naming the first result the states do not
  // hold and listing those they do (D3plotResultsOf); the earlier requests
  // then stay in force. A surface (von-mises:mid) needs shells or thick
  // shells that hold the result; solids give their one value for it too.
  bool RequestResults(const std::vector<ResultRequest>& requests, std::string& error);
  const std::vector<ResultRequest>& Requests() const { return requests_; }

 private:
  struct StateAt {
    std::uint32_t member;
    std::uint64_t offset;
  };
  bool OpenFiles(const std::vector<std::string>& members, D3plotUse use, InputError& error, D3plotCut cut);
  void BuildTimeTable(std::uint64_t root_states_start, D3plotCut cut);
  // Takes what `from` found opening its family (not its requests or place).
  void CopyOpening(const D3plotReader& from);
  void ReadState(D3plotState& state, bool positions);
  void ReadPositions(D3plotState& state, const StateAt& at);
  void ReadFloatPositions(D3plotState& state, const StateAt& at);
  void ReadGlobals(D3plotState& state);
  void ReadResults(D3plotState& state, const StateAt& at);
  void ReadNodeResult(const StateAt& at, ResultQuantity q, double time, std::vector<float>& out);
  void ReadElementResults(D3plotState& state, const StateAt& at, int kind);

  std::vector<std::string> members_;
  D3plotFormat format_;
  std::shared_ptr<const D3plotGeometry> geometry_ = std::make_shared<const D3plotGeometry>();
  std::vector<double> times_;
  std::vector<StateAt> states_;
  D3plotDeletion deletion_ = D3plotDeletion::kNone;
  D3plotWords words_;
  std::optional<D3plotCutShort> cut_short_;
  bool has_positions_ = false;
  bool displacements_ = false;
  bool keep_floats_ = false;
  std::uint64_t state_bytes_ = 0;
  std::uint64_t positions_word_ = 0;  // word offsets inside a state
  std::uint64_t deletion_word_ = 0;
  std::uint64_t globals_ = 0;  // global words per state (NGLBV)
  // Where the results lie (word offsets inside a state) and what they need.
  std::uint64_t temperature_word_ = 0, velocity_word_ = 0, acceleration_word_ = 0;
  std::uint64_t element_word_[3] = {};  // solids, thick shells, shells
  std::vector<std::int64_t> material_types_;  // IRBTYP per part (NDIM 5 or 7)
  std::int64_t rigid_shells_ = 0;              // NUMRBE
  std::vector<ResultRequest> requests_;
  std::vector<std::uint8_t> request_kinds_;  // per request: bit k set when kind k holds it
  std::vector<std::int64_t> shell_record_;   // per shell: its record in the state, -1 when rigid
  std::vector<double> scratch_;              // converted result words
  std::size_t next_ = 0;
  std::unique_ptr<d3plot_detail::FileInput> file_;  // the member being read
  std::uint32_t file_member_ = 0;
  d3plot_detail::ByteBuffer buffer_;       // a state's time, globals and positions
  d3plot_detail::ByteBuffer flag_buffer_;  // a state's deletion flags
  d3plot_detail::ByteBuffer result_buffer_;  // a block of result words
};

}  // namespace quarvis
