#include "deck/d3plot_deck.h"

#include <array>

#include "d3plot/d3plot_reader.h"
#include "deck/element_shapes.h"
#include "deck/part_names.h"

namespace quarvis {

namespace {

// Largest value the model's int32 id fields hold; FitsId also requires ids of at least 1.
constexpr std::int64_t kLargestId = 2147483647;

bool FitsId(std::int64_t id) { return id >= 1 && id <= kLargestId; }

}  // namespace

bool DeckFromD3plotGeometry(const std::string& root, const D3plotGeometry& g, DeckModel& model, InputError& error) {
  // Cleared first; a failed call leaves the model with the records filled before the refused one.
  model = DeckModel{};
  auto fail = [&](const std::string& expected, const std::string& found) {
    error = {root, 0, expected, found};
    return false;
  };
  model.parts.reserve(g.parts.size());
  for (const D3plotPart& p : g.parts) {
    if (!FitsId(p.id)) return fail("part ids from 1 to 2147483647", "part id " + std::to_string(p.id));
    model.parts.push_back({PartNameFromTitle(p.title, p.id), static_cast<std::int32_t>(p.id)});
    model.largest_part = std::max(model.largest_part, static_cast<std::int32_t>(p.id));
  }
  // Runs only after every part is in, because names are made unique across the whole list; the
  // returned lines go to the step log.
  model.renamed_parts = MakePartNamesUnique(model.parts);
  model.nodes.resize(g.coordinates.size());
  for (std::size_t i = 0; i < g.coordinates.size(); ++i) {
    // Nodes past the end of node_ids are numbered by position plus one: the third node without an
    // id gets 3.
    const std::int64_t id = i < g.node_ids.size() ? g.node_ids[i] : static_cast<std::int64_t>(i + 1);
    if (!FitsId(id)) return fail("node ids from 1 to 2147483647", "node id " + std::to_string(id));
    const Vec3 xyz = g.coordinates[i];
    // model.nodes keeps the geometry's order, so the node indices of elements index it directly in
    // id_of below.
    model.nodes[i] = {static_cast<std::int32_t>(id), xyz[0], xyz[1], xyz[2]};
    model.largest_node = std::max(model.largest_node, static_cast<std::int32_t>(id));
  }
  const std::size_t total = g.solids.Size() + g.thick_shells.Size() + g.beams.Size() + g.shells.Size();
  model.elements.reserve(total);
  model.element_ids.reserve(total);
  model.element_kinds.reserve(total);
  model.element_lines.assign(total, 0);

  // This table fixes the order of elements in the model, and element_kinds records the kind of
  // each one.
  const std::array<std::pair<const D3plotElements*, DeckElementKind>, 4> kinds = {{
      {&g.solids, kSolidElement}, {&g.thick_shells, kThickShellElement}, {&g.beams, kLineElement},
      {&g.shells, kShellElement}}};
  for (const auto& [elements, kind] : kinds) {
    for (std::size_t e = 0; e < elements->Size(); ++e) {
      // Missing element ids are numbered by position within their kind, so each kind counts from 1
      // again.
      const std::int64_t id = e < elements->ids.size() ? elements->ids[e] : static_cast<std::int64_t>(e + 1);
      if (!FitsId(id)) return fail("element ids from 1 to 2147483647", "element id " + std::to_string(id));
      const std::int32_t part = elements->parts[e];
      // part indexes g.parts, which matches model.parts position for position because the parts
      // were pushed in the same order.
      if (part < 0 || static_cast<std::size_t>(part) >= g.parts.size())
        return fail("elements of the parts the database lists", "part index " + std::to_string(part));
      const std::int32_t* n = elements->Nodes(e);
      // id_of reads model.nodes unchecked; it is called only after the loop below has checked
      // every node index of the element.
      auto id_of = [&](int k) { return model.nodes[static_cast<std::size_t>(n[k])].number; };
      for (int k = 0; k < elements->nodes_per_element; ++k)
        if (n[k] < 0 || static_cast<std::size_t>(n[k]) >= model.nodes.size())
          return fail("node indices of the database's nodes", "node index " + std::to_string(n[k]));
      ElementRecord r;
      // The element stores the part's number, not its index.
      r.part = model.parts[static_cast<std::size_t>(part)].number;
      if (kind == kLineElement) {
        r.code = kBeam;
        r.nodes[0] = id_of(0);
        r.nodes[1] = id_of(1);
      } else if (kind == kShellElement) {
        SetShellCorners(id_of(0), id_of(1), id_of(2), id_of(3), r);
      } else {
        SetSolidCorners({id_of(0), id_of(1), id_of(2), id_of(3), id_of(4), id_of(5), id_of(6), id_of(7)}, r);
      }
      model.elements.push_back(r);
      model.element_ids.push_back(static_cast<std::int32_t>(id));
      model.element_kinds.push_back(kind);
    }
  }
  return true;
}

bool ReadD3plotDeck(const std::string& root, DeckModel& model, InputError& error, D3plotCut cut,
                    D3plotDeckNotes* notes) {
  D3plotReader reader;
  // cut decides what to do when the family's last member ends inside a state.
  if (!reader.Open(root, D3plotUse::kModel, error, cut)) return false;
  // Notes are filled before conversion, so they describe the opened database even when the
  // conversion then fails.
  if (notes) *notes = {reader.Geometry().notes, reader.StateCount(), reader.HasPositions()};
  return DeckFromD3plotGeometry(root, reader.Geometry(), model, error);
}

}  // namespace quarvis
