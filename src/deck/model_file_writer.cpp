#include "deck/model_file_writer.h"

namespace quarvis {

std::vector<std::int64_t> CountNodeUsage(const std::vector<ElementRecord>& elements,
                                         const std::vector<std::int32_t>& slots, std::size_t node_count) {
  std::vector<std::int64_t> usage(node_count, 0);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    int n = NodeFieldCount(elements[e].code);
    for (int i = 0; i < n; ++i) ++usage[slots[8 * e + i]];
  }
  return usage;
}

const char* ColourModeWord(std::int32_t option) {
  return option == 1 ? "defaultSameColor" : option == 2 ? "blank" : nullptr;
}

void WriteModelFile(TextOutput& out, const DeckModel& deck, const NodeTable& nodes,
                    const std::vector<std::int64_t>& usage, const HistoryOutcome* history) {
  const std::vector<DeletionGroup> no_groups;
  const std::vector<DeletionGroup>& groups = history ? history->deletions.groups : no_groups;

  std::int64_t used_nodes = 0;
  for (std::int64_t u : usage) used_nodes += u > 0;

  out.Put("** CONTROL PARAMETERS\n");
  out.Put("   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n");
  out.Put(' ');
  out.PutInt(deck.largest_node);
  out.Put(' ');
  out.PutInt(used_nodes);
  out.Put(' ');
  out.PutInt(static_cast<long long>(deck.elements.size()));
  out.Put(' ');
  out.PutInt(static_cast<long long>(deck.largest_part) + static_cast<long long>(groups.size()));
  out.Put(' ');
  out.PutInt(static_cast<long long>(deck.parts.size() + groups.size()));
  if (history) {
    out.Put(' ');
    out.PutInt(static_cast<long long>(history->times.size()));
    out.Put(' ');
    out.PutInt(history->deletions.parts_with_groups);
  } else {
    out.Put("   0   0");
  }
  out.Put('\n');

  out.Put("** NODE INFORMATION\n");
  for (std::size_t slot = 0; slot < nodes.Size(); ++slot) {
    if (usage[slot] == 0) continue;
    const Vec3& p = nodes.Position(slot);
    out.PutInt(nodes.Number(slot), 10);
    out.PutReal(p[0], 15);
    out.PutReal(p[1], 15);
    out.PutReal(p[2], 15);
    out.Put('\n');
  }

  out.Put("** ELEMENT INFORMATION\n");
  for (const ElementRecord& e : deck.elements) {
    out.Put(' ');
    out.PutInt(e.code);
    out.Put(' ');
    out.PutInt(e.part);
    int n = NodeFieldCount(e.code);
    for (int i = 0; i < n; ++i) {
      out.Put(' ');
      out.PutInt(e.nodes[i]);
    }
    out.Put('\n');
  }

  // Each deck part, followed by its deletion groups in step order.
  out.Put("** PART INFORMATION\n");
  std::size_t next_group = 0;
  for (std::size_t p = 0; p < deck.parts.size(); ++p) {
    out.Put(' ');
    out.Put(deck.parts[p].name);
    out.PutInt(deck.parts[p].number, 10);
    out.Put("   0  \n");
    for (; next_group < groups.size() && groups[next_group].deck_part == p; ++next_group) {
      const DeletionGroup& g = groups[next_group];
      out.Put(' ');
      out.Put(g.Name(deck));
      out.PutInt(g.number, 10);
      out.Put("    1  ");
      if (g.step == 0) {
        out.Put("  0.0");
      } else {
        out.PutReal(g.time);
      }
      out.Put('\n');
    }
  }

  out.Put("** TIME SPACING INFORMATION\n");
  if (history) {
    for (std::size_t t = 1; t <= history->times.size(); ++t) {
      out.Put(' ');
      out.PutInt(static_cast<long long>(t));
      out.Put("   1\n");
    }
  }

  out.Put("** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n");
  if (!history) return;
  const char* mode = ColourModeWord(history->deleted_part_color);
  for (std::size_t first = 0; first < groups.size();) {
    std::size_t p = groups[first].deck_part, last = first;
    while (last < groups.size() && groups[last].deck_part == p) ++last;
    out.PutInt(static_cast<long long>(last - first + 1));
    out.Put("    ");
    out.Put(deck.parts[p].name);
    out.Put("_original   ");
    out.Put(mode ? mode : "");
    out.Put('\n');
    out.PutInt(deck.parts[p].number);
    for (std::size_t g = first; g < last; ++g) {
      out.Put(' ');
      out.PutInt(groups[g].number);
    }
    out.Put('\n');
    first = last;
  }
}

}  // namespace quarvis
