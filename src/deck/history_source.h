#pragma once
// Where Step 0 takes the states of a run from: a displacement history
// (".tme", text) or a d3plot database, told apart by content. Either gives
// the states in order, each as the time and the deformed positions of the
// deck's nodes (matched by node id; nodes the source does not list keep
// their position of the state before), one state at a time.
//
// A d3plot database also tells which elements the solver deleted (MDLOPT 2:
// per element, matched to the deck's elements by kind and id; MDLOPT 1: per
// node, an element being deleted when all its nodes are).
//
// A history of another model is refused: a d3plot database holds every node
// of its model, so one that lacks a node the deck's elements use is not this
// deck's; a ".tme" history none of whose node ids the deck defines is not
// either (one that lists some of them is read as before).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "common/progress.h"
#include "d3plot/d3plot_reader.h"
#include "deck/deck_model.h"
#include "deck/node_table.h"

namespace quarvis {

class HistorySource {
 public:
  enum class Status { kState, kEnd, kError };
  virtual ~HistorySource() = default;

  // Reads the next state into time and deformed (sized like the node table,
  // holding the previous state's positions).
  virtual Status NextState(const NodeTable& nodes, std::vector<Vec3>& deformed, double& time, InputError& error) = 0;

  // Whether the states say which elements the solver deleted, and can say it
  // for this deck (its elements carry ids, or the flags are per node).
  virtual bool HasSolverDeletion() const { return false; }
  // After NextState: for each deck element, 1 when the solver has deleted it
  // by this state.
  virtual void SolverDeleted(std::vector<std::uint8_t>& deleted) const { deleted.clear(); }
  // Where a d3plot family whose last member ends inside a state was cut
  // short (its complete states are read); empty otherwise.
  virtual std::string CutShortNotice() const { return {}; }
};

// Opens path as a d3plot database when its content is one, else as a
// displacement history. Null with error set when it cannot be read.
// deck and nodes must outlive the source. cut: what to do with a d3plot
// family whose last member ends inside a state.
std::unique_ptr<HistorySource> OpenHistorySource(const std::string& path, const DeckModel& deck,
                                                 const NodeTable& nodes, const std::vector<std::int32_t>& slots,
                                                 const ProgressFn& progress, InputError& error,
                                                 D3plotCut cut = D3plotCut::kKeepCompleteStates);

}  // namespace quarvis
