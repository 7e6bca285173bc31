/*
 * Writes the model file in this order: a line of counts, node records for used slots only, element
 * records, each part followed by its deletion groups, time spacing lines, then one set per part
 * that has groups. Node and element records go through PutRecords, which formats pieces in
 * parallel into two alternating rounds of buffers and writes a finished round on a writer thread
 * while the next round is formatted. The usage counts from CountNodeUsage decide which nodes are
 * written and give the used-node count in the header. The part and set sections walk the deletion
 * groups once, so the groups must be ordered by deck part.
 */
#include "deck/model_file_writer.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "common/number_format.h"
#include "deck/split_work.h"

namespace quarvis {

namespace {

// The node and element records, the bulk of the file, are formatted in
// pieces of this many records, one piece per worker thread at a time, and
// written in order: the bytes do not depend on the number of threads.
constexpr std::size_t kRecordsPerPiece = std::size_t{1} << 15;
// No record is longer (an 11-character integer in each field, six-digit
// reals of at most 13 characters in 15 columns).
constexpr std::size_t kLongestRecord = 160;

// Pads with spaces on the left; text longer than width is written whole, with no padding.
char* PutRightAligned(char* p, const char* text, std::size_t length, std::size_t width) {
  if (length < width) {
    std::memset(p, ' ', width - length);
    p += width - length;
  }
  std::memcpy(p, text, length);
  return p + length;
}

// Writes no padding; 24 characters hold any long long.
char* PutInt(char* p, long long v) { return std::to_chars(p, p + 24, v).ptr; }

char* PutInt(char* p, long long v, std::size_t width) {
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, v).ptr;
  return PutRightAligned(p, text, static_cast<std::size_t>(end - text), width);
}

char* PutReal(char* p, double v, std::size_t width) {
  char text[32];
  const char* end = WriteGeneral(text, v);
  return PutRightAligned(p, text, static_cast<std::size_t>(end - text), width);
}

// Formats records [0, count) with format(p, record) -> end, piece by piece
// on the worker threads, and puts the text out in record order; each
// round's text is put out (and written) on a thread of its own while the
// next round is formatted.
template <typename Format>
void PutRecords(TextOutput& out, std::size_t count, Format format) {
  struct Piece {
    std::unique_ptr<char[]> text;  // not zero-filled: it is written into
    std::size_t size = 0;
  };
  const std::size_t threads = std::max(1u, WorkerThreads());
  // While round cur is formatted, the writer may still be putting out the other round; cur flips
  // after each round.
  std::vector<Piece> rounds[2];
  for (auto& round : rounds) round.resize(threads);
  std::thread writer;
  std::size_t cur = 0;
  for (std::size_t first = 0; first < count; first += threads * kRecordsPerPiece, cur ^= 1) {
    std::vector<Piece>& pieces = rounds[cur];
    // For example, with 100,000 records and 2 threads, the first round takes 65,536 records in 2
    // pieces, and the second takes 34,464 records in pieces of 32,768 and 1,696.
    const std::size_t round = std::min(count - first, threads * kRecordsPerPiece);
    const std::size_t used = (round + kRecordsPerPiece - 1) / kRecordsPerPiece;
    SplitWork(used, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        const std::size_t from = first + k * kRecordsPerPiece;
        const std::size_t to = std::min(count, from + kRecordsPerPiece);
        Piece& piece = pieces[k];
        // Each buffer is allocated once and reused in later rounds, sized for a full piece of the
        // longest records.
        if (!piece.text) piece.text.reset(new char[kRecordsPerPiece * kLongestRecord]);
        char* p = piece.text.get();
        for (std::size_t r = from; r < to; ++r) p = format(p, r);
        piece.size = static_cast<std::size_t>(p - piece.text.get());
      }
    });
    auto put = [&out, &pieces, used] {
      for (std::size_t k = 0; k < used; ++k) out.Put(std::string_view(pieces[k].text.get(), pieces[k].size));
    };
    // The previous writer must finish first, so rounds come out in order and only one thread calls
    // out.Put.
    if (writer.joinable()) writer.join();
    // With one thread, the round is put out inline, without a writer thread.
    if (threads == 1)
      put();
    else
      StartThreadOrRun(writer, put);
  }
  // Waits for the last round before returning.
  if (writer.joinable()) writer.join();
}

}  // namespace

// slots holds eight entries per element, and only the first NodeFieldCount are counted; a node
// repeated within an element is counted each time.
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
  // NPAT is the largest part number plus one number per deletion group; NPAT_temp counts the parts
  // plus the groups.
  out.PutInt(static_cast<long long>(deck.largest_part) + static_cast<long long>(groups.size()));
  out.Put(' ');
  out.PutInt(static_cast<long long>(deck.parts.size() + groups.size()));
  if (history) {
    out.Put(' ');
    out.PutInt(static_cast<long long>(history->times.size()));
    out.Put(' ');
    out.PutInt(history->deletions.parts_with_groups);
  } else {
    // Without history, NTIM and NSEC are written as zero.
    out.Put("   0   0");
  }
  out.Put('\n');

  out.Put("** NODE INFORMATION\n");
  PutRecords(out, nodes.Size(), [&](char* p, std::size_t slot) {
    // An unused slot adds no bytes, so a piece can end up empty.
    if (usage[slot] == 0) return p;
    const Vec3& q = nodes.Position(slot);
    p = PutInt(p, nodes.Number(slot), 10);
    p = PutReal(p, q[0], 15);
    p = PutReal(p, q[1], 15);
    p = PutReal(p, q[2], 15);
    *p++ = '\n';
    return p;
  });

  out.Put("** ELEMENT INFORMATION\n");
  PutRecords(out, deck.elements.size(), [&](char* p, std::size_t index) {
    const ElementRecord& e = deck.elements[index];
    *p++ = ' ';
    p = PutInt(p, e.code);
    *p++ = ' ';
    p = PutInt(p, e.part);
    const int n = NodeFieldCount(e.code);
    for (int i = 0; i < n; ++i) {
      *p++ = ' ';
      p = PutInt(p, e.nodes[i]);
    }
    *p++ = '\n';
    return p;
  });

  // Each deck part, followed by its deletion groups in step order.
  out.Put("** PART INFORMATION\n");
  std::size_t next_group = 0;
  for (std::size_t p = 0; p < deck.parts.size(); ++p) {
    out.Put(' ');
    out.Put(deck.parts[p].name);
    out.PutInt(deck.parts[p].number, 10);
    out.Put("   0  \n");
    // Consumes the groups that follow in order while they belong to part p; a group out of part
    // order would be passed over.
    for (; next_group < groups.size() && groups[next_group].deck_part == p; ++next_group) {
      const DeletionGroup& g = groups[next_group];
      out.Put(' ');
      out.Put(g.Name(deck));
      out.PutInt(g.number, 10);
      out.Put("    1  ");
      // A step-0 group writes a literal 0.0 instead of its time.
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
    // Time steps are numbered from 1, one line each.
    for (std::size_t t = 1; t <= history->times.size(); ++t) {
      out.Put(' ');
      out.PutInt(static_cast<long long>(t));
      out.Put("   1\n");
    }
  }

  out.Put("** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n");
  // Without history, the set heading is the last line.
  if (!history) return;
  const char* mode = ColourModeWord(history->deleted_part_color);
  for (std::size_t first = 0; first < groups.size();) {
    std::size_t p = groups[first].deck_part, last = first;
    while (last < groups.size() && groups[last].deck_part == p) ++last;
    // The count includes the original part: a part with 3 groups writes 4, then its own number and
    // the 3 group numbers on the next line.
    out.PutInt(static_cast<long long>(last - first + 1));
    out.Put("    ");
    out.Put(deck.parts[p].name);
    out.Put("_original   ");
    // Any option other than 1 or 2 leaves the mode word empty.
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
