#pragma once
// Reader of nodal displacement histories (".tme"), one state block at a time.
//
// A state block is:
//   a line beginning with "*KEYWORD";
//   the time line: a 13-character label, then the time value;
//   two lines of any content;
//   node lines: a first character that is not "*" and not part of the number
//     (a blank in practice), then node number, dx, dy, dz; the rest is ignored;
//   a line beginning with "*", which ends the block.
// Blank lines between blocks are skipped. Only one state is held at a time:
// each block updates the deformed positions of the nodes it lists (deck
// position plus displacement); unlisted nodes keep their previous position.
// Node numbers that the deck does not define are skipped; a history none of
// whose node lines names a node of the deck is another model's, and its end
// is an InputError. Long runs of node
// lines are parsed on the worker threads (WorkerThreads()); the positions
// and the fault reported are the same for any number of threads.
//
// Anything else (a value that is not a number, a block cut off by the end of
// the file, a line where "*KEYWORD" must stand) is an InputError naming the
// file and line.

#include <string>
#include <utility>
#include <vector>

#include "common/input_error.h"
#include "common/line_reader.h"
#include "common/progress.h"
#include "deck/node_table.h"

namespace quarvis {

class HistoryReader {
 public:
  enum class Status { kState, kEnd, kError };

  // False when the file cannot be opened.
  bool Open(const std::string& path);

  // Reads the next state block into time and deformed (sized like the node
  // table, holding the previous state's positions).
  Status NextState(const NodeTable& nodes, std::vector<Vec3>& deformed, double& time, InputError& error);

  void SetProgress(const ProgressFn& progress) { progress_ = progress; }

 private:
  Status Fail(InputError& error, const std::string& expected, std::string found);

  // What one thread found in its piece of node lines.
  struct NodeLines {
    enum class Stop { kText, kEndLine, kError } stop = Stop::kText;
    std::size_t bytes = 0;           // before the line it stopped at (all, for kText)
    long lines = 0;                  // lines in those bytes
    std::size_t end_line_bytes = 0;  // kEndLine: the "*" line with its line end
    long matched = 0;                // lines naming a node of the deck
    std::int32_t first_number = 0;   // the node number of the first line, when lines > 0
    std::string expected, found;     // kError
    std::vector<std::pair<std::int32_t, Vec3>> updates;  // slot, deformed position
  };
  static void ParseNodeLines(std::string_view text, const NodeTable& nodes, std::vector<Vec3>* deformed,
                             NodeLines& out);

  LineReader in_;
  ProgressFn progress_;
  std::vector<NodeLines> pieces_;
  long listed_ = 0, matched_ = 0;  // node lines read, and those naming a deck node
  std::int32_t first_listed_ = 0;
};

// Columns of the time line's label that Step 0 skips before the time value.
inline constexpr std::size_t kTimeLabelWidth = 13;

}  // namespace quarvis
