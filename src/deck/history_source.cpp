/*
 * Supplies a run's states from either a text displacement history or a d3plot database through one
 * HistorySource interface. OpenHistorySource chooses by content: a d3plot root becomes a
 * D3plotHistory, a member of a d3plot family is refused with its root named, and anything else is
 * opened as a text history. On Open, D3plotHistory maps database nodes to deck slots by id,
 * refuses a database that lacks a node the deck's elements use, and for per-element deletion
 * matches deck elements to database elements by kind and id. Each NextState then writes one state
 * into deformed, and SolverDeleted reads the flags of the state last read, so it must follow
 * NextState.
 */
#include "deck/history_source.h"

#include <algorithm>
#include <array>

#include "common/id_index.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_model_match.h"
#include "d3plot/d3plot_reader.h"
#include "deck/history_reader.h"

namespace quarvis {

namespace {

// Passes each HistoryReader status through unchanged; progress is handed to the reader before the
// file is opened.
class TmeHistory : public HistorySource {
 public:
  bool Open(const std::string& path, const ProgressFn& progress) {
    reader_.SetProgress(progress);
    return reader_.Open(path);
  }
  Status NextState(const NodeTable& nodes, std::vector<Vec3>& deformed, double& time, InputError& error) override {
    switch (reader_.NextState(nodes, deformed, time, error)) {
      case HistoryReader::Status::kState: return Status::kState;
      case HistoryReader::Status::kEnd: return Status::kEnd;
      // kError leaves the switch and reaches the shared return below, which also covers any value
      // outside the three.
      case HistoryReader::Status::kError: break;
    }
    return Status::kError;
  }

 private:
  HistoryReader reader_;
};

// deck and slots are held by reference and must outlive this object; slots holds eight entries per
// deck element, element e's nodes at 8 * e + i.
class D3plotHistory : public HistorySource {
 public:
  D3plotHistory(const DeckModel& deck, const std::vector<std::int32_t>& slots) : deck_(deck), slots_(slots) {}

  bool Open(const std::string& root, const NodeTable& nodes, const ProgressFn& progress, InputError& error,
            D3plotCut cut) {
    progress_ = progress;
    if (!reader_.Open(root, D3plotUse::kHistory, error, cut)) return false;
    reader_.KeepFloatPositions(true);  // widened here, once, for the deck's nodes only
    const D3plotGeometry& g = reader_.Geometry();
    // Database nodes to deck slots by user id.
    slot_of_node_.assign(g.coordinates.size(), -1);
    d3plot_of_slot_.assign(nodes.Size(), -1);
    for (std::size_t i = 0; i < g.coordinates.size(); ++i) {
      // Without a node id list, database node i is numbered i + 1; ids that do not fit a positive
      // int32 cannot be deck numbers and keep -1.
      const std::int64_t id = i < g.node_ids.size() ? g.node_ids[i] : static_cast<std::int64_t>(i + 1);
      if (id < 1 || id > 2147483647) continue;
      const std::int32_t slot = nodes.Slot(static_cast<std::int32_t>(id));
      if (slot < 0) continue;
      slot_of_node_[i] = slot;
      // If two database nodes share an id, both map to the slot and d3plot_of_slot_ keeps the
      // later index.
      d3plot_of_slot_[slot] = static_cast<std::int32_t>(i);
    }
    // Must run after the loop above, since the check reads d3plot_of_slot_.
    if (!HoldsDeckNodes(root, nodes, error)) return false;
    // Deck elements to the database's elements by kind and id.
    if (reader_.Deletion() == D3plotDeletion::kElements && !deck_.element_ids.empty()) {
      // This order gives the kind codes 0 solid, 1 thick shell, 2 shell, 3 beam, which the switch
      // below and the flag array in SolverDeleted both use.
      const std::array<const D3plotElements*, 4> by_kind = {&g.solids, &g.thick_shells, &g.shells, &g.beams};
      std::array<IdIndex, 4> index;
      for (int k = 0; k < 4; ++k) {
        const D3plotElements& el = *by_kind[k];
        index[k].Reserve(el.Size());
        for (std::size_t e = 0; e < el.Size(); ++e) {
          const std::int64_t id = e < el.ids.size() ? el.ids[e] : static_cast<std::int64_t>(e + 1);
          if (id >= 1 && id <= 2147483647) index[k].Insert(static_cast<std::int32_t>(id), static_cast<std::int32_t>(e));
        }
      }
      // Filled only for per-element deletion on a deck whose elements carry ids; left empty
      // otherwise, which HasSolverDeletion relies on.
      match_.assign(deck_.elements.size(), {0, -1});
      for (std::size_t e = 0; e < deck_.elements.size(); ++e) {
        int k = 0;
        switch (deck_.element_kinds[e]) {
          case kSolidElement: k = 0; break;
          case kThickShellElement: k = 1; break;
          case kShellElement: k = 2; break;
          // Every other element kind is looked up among the beams.
          default: k = 3; break;
        }
        match_[e] = {static_cast<std::uint8_t>(k), index[k].Find(deck_.element_ids[e])};
      }
    }
    return true;
  }

  // The node table is unused: the node mapping was fixed by Open.
  Status NextState(const NodeTable&, std::vector<Vec3>& deformed, double& time, InputError& error) override {
    switch (reader_.NextState(state_, error)) {
      case D3plotReader::Status::kEnd: return Status::kEnd;
      case D3plotReader::Status::kError: return Status::kError;
      case D3plotReader::Status::kState: break;
    }
    time = state_.time;
    const std::vector<std::array<float, 3>>& q = state_.float_positions;
    // Only mapped nodes are written, so other slots keep the previous state's positions; float
    // positions go first and double positions, when present, overwrite them.
    for (std::size_t i = 0; i < slot_of_node_.size() && i < q.size(); ++i)
      if (slot_of_node_[i] >= 0) deformed[static_cast<std::size_t>(slot_of_node_[i])] = {q[i][0], q[i][1], q[i][2]};
    for (std::size_t i = 0; i < slot_of_node_.size() && i < state_.positions.size(); ++i)
      if (slot_of_node_[i] >= 0) deformed[static_cast<std::size_t>(slot_of_node_[i])] = state_.positions[i];
    ++read_;
    // Progress counts states read against the database's state count.
    if (progress_) progress_("reading d3plot states", read_, reader_.StateCount());
    return Status::kState;
  }

  std::string CutShortNotice() const override {
    return reader_.CutShort() ? reader_.CutShort()->Notice() : std::string();
  }

  // Per-node flags always count; per-element flags only when Open matched the deck's elements.
  bool HasSolverDeletion() const override {
    return reader_.Deletion() == D3plotDeletion::kNodes ||
           (reader_.Deletion() == D3plotDeletion::kElements && !match_.empty());
  }

  void SolverDeleted(std::vector<std::uint8_t>& deleted) const override {
    // Every element starts undeleted, and stays so for any other deletion mode.
    deleted.assign(deck_.elements.size(), 0);
    if (reader_.Deletion() == D3plotDeletion::kElements) {
      const std::array<const std::vector<std::uint8_t>*, 4> flags = {
          &state_.solid_deleted, &state_.thick_shell_deleted, &state_.shell_deleted, &state_.beam_deleted};
      for (std::size_t e = 0; e < match_.size(); ++e) {
        const auto [kind, index] = match_[e];
        if (index < 0) continue;
        const std::vector<std::uint8_t>& f = *flags[kind];
        // An index past the end of the flag list reads as not deleted.
        deleted[e] = static_cast<std::size_t>(index) < f.size() ? f[static_cast<std::size_t>(index)] : 0;
      }
      return;
    }
    if (reader_.Deletion() != D3plotDeletion::kNodes) return;
    // Per node: an element is gone when every one of its nodes is.
    for (std::size_t e = 0; e < deck_.elements.size(); ++e) {
      // Example: a four-node shell is deleted only when all four of its nodes are hidden; a node
      // with no database match (index -1) keeps the element.
      const int n = NodeFieldCount(deck_.elements[e].code);
      bool all = true;
      for (int i = 0; i < n && all; ++i) {
        const std::int32_t d = d3plot_of_slot_[static_cast<std::size_t>(slots_[8 * e + i])];
        all = d >= 0 && static_cast<std::size_t>(d) < state_.node_hidden.size() && state_.node_hidden[d] != 0;
      }
      deleted[e] = all ? 1 : 0;
    }
  }

 private:
  // Every node the deck's elements use must be in the database, where the
  // deck puts it.
  bool HoldsDeckNodes(const std::string& root, const NodeTable& nodes, InputError& error) const {
    // Only nodes that elements use are checked; unused deck nodes may be absent from the database.
    std::vector<std::uint8_t> used(nodes.Size(), 0);
    for (std::size_t e = 0; e < deck_.elements.size(); ++e) {
      const int n = NodeFieldCount(deck_.elements[e].code);
      for (int i = 0; i < n; ++i) used[static_cast<std::size_t>(slots_[8 * e + i])] = 1;
    }
    std::vector<ModelNode> wanted;
    wanted.reserve(static_cast<std::size_t>(std::count(used.begin(), used.end(), std::uint8_t{1})));
    for (std::size_t s = 0; s < used.size(); ++s)
      if (used[s]) wanted.push_back({nodes.Number(s), nodes.Positions()[s], d3plot_of_slot_[s]});
    // Each wanted node carries its number, deck position and database index (-1 when unmatched);
    // an empty result means every one matched.
    const std::string unmatched =
        UnmatchedModelNodes(wanted, reader_.Geometry(), "the deck's", "nodes used by elements");
    if (unmatched.empty()) return true;
    error = {root, 0, "a d3plot database of the deck's model, holding every node its elements use where the deck puts it",
             unmatched + ": the history of another model"};
    return false;
  }

  const DeckModel& deck_;
  const std::vector<std::int32_t>& slots_;
  D3plotReader reader_;
  D3plotState state_;
  std::vector<std::int32_t> slot_of_node_;
  std::vector<std::int32_t> d3plot_of_slot_;
  std::vector<std::pair<std::uint8_t, std::int32_t>> match_;
  ProgressFn progress_;
  std::uint64_t read_ = 0;
};

}  // namespace

std::unique_ptr<HistorySource> OpenHistorySource(const std::string& path, const DeckModel& deck,
                                                 const NodeTable& nodes, const std::vector<std::int32_t>& slots,
                                                 const ProgressFn& progress, InputError& error, D3plotCut cut) {
  if (LooksLikeD3plot(path)) {
    auto d3plot = std::make_unique<D3plotHistory>(deck, slots);
    if (!d3plot->Open(path, nodes, progress, error, cut)) return nullptr;
    return d3plot;
  }
  // Checked before the text path so that a family member is not parsed as a text history.
  if (const std::string root = D3plotRootOfMember(path); !root.empty()) {
    error = {path, 0, "a displacement history or the root file of a d3plot family",
             "a member of the family of " + root + ": give the root file " + root + " as the history"};
    return nullptr;
  }
  auto tme = std::make_unique<TmeHistory>();
  if (!tme->Open(path, progress)) {
    error = {path, 0, "a readable history", "a file that cannot be opened"};
    return nullptr;
  }
  return tme;
}

}  // namespace quarvis
