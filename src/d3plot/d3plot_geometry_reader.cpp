/*
 * Reads the geometry section that follows a d3plot root's control words: material types, ALE list,
 * SPH flags, airbag header, node coordinates, the four kinds of element connectivity, user
 * numbering, rigid roads, extra nodes, then the title records. It fills D3plotGeometry, and
 * GeometryLayout with the counts and the start of the states that the state reader needs.
 * GeometryReader's WordReader starts just past the control words and each section advances it, so
 * Read must call the sections in file order. Counts are checked against the bytes left before
 * anything is allocated. Failures go through FailAt, which names the byte offset.
 */
#include "d3plot/d3plot_geometry_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "common/huge_pages.h"

namespace quarvis::d3plot_detail {

namespace {

// Title records after the geometry's end marker.
constexpr std::int64_t kHeaderTitle = 90000;
constexpr std::int64_t kPartTitles = 90001;
constexpr std::int64_t kContactTitles = 90002;
constexpr std::int64_t kIcfdTitles = 90020;
constexpr std::int64_t kCeseTitles = 90021;
// Record types of the title area; Titles also accepts an end marker after each record.
constexpr std::int64_t kPropertyKeywords = 90100;
constexpr std::uint64_t kTitleBytes = 72;  // 18 words of 4 bytes, whatever the word size

// Trailing spaces and NULs are trimmed before control bytes become spaces; in the other order,
// trailing NULs would survive as spaces. "PART 1" padded with NULs gives "PART 1".
std::string Text(const unsigned char* bytes, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(bytes), size);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return s;
}

}  // namespace

// Text for a value already known not to be finite: a NaN check first, then the sign picks the
// infinity.
std::string FiniteText(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "+infinity" : "-infinity"; }

namespace {

class GeometryReader {
 public:
  // The reader starts at byte (64 + EXTRA) times the word size: 512 for 8-byte words with EXTRA 0.
  GeometryReader(FileInput& in, const Control& c, D3plotGeometry& g, GeometryLayout& l)
      : in_(in), c_(c), g_(g), l_(l), r_(in, c.format, c.ControlWords() * c.format.word_size) {}

  void Read();

 private:
  std::uint64_t Word() const { return static_cast<std::uint64_t>(c_.format.word_size); }
  // A negative count would become a huge number here, so callers check the sign before converting.
  std::uint64_t U(std::int64_t v) const { return static_cast<std::uint64_t>(v); }
  void MaterialTypes();
  void Sph();
  void Particles();
  void Elements(std::int64_t count, int words, const int* node_words, int part_word, D3plotElements& out,
                const char* kind);
  void Coordinates();
  void Ids(std::uint64_t count, const std::string& what, int id_size, D3plotIds& out);
  void Numbering();
  void Road();
  void ExtraNodes();
  void Titles();
  void AssignTitles(const std::vector<std::pair<std::int64_t, std::string>>& titles);
  // Fail does not return, so the code after a failed check never runs on bad data.
  [[noreturn]] void FailAt(std::uint64_t byte, const std::string& expected, const std::string& found) {
    Fail(in_.Path(), byte, expected, found);
  }

  FileInput& in_;
  const Control& c_;
  D3plotGeometry& g_;
  GeometryLayout& l_;
  WordReader r_;
  // Set by Particles and used by Read after the coordinates, to skip the airbag geometry (airbags
  // times NGEOM words).
  std::int64_t airbags_ = 0, airbag_geometry_words_ = 0;
  // Made false by any slice holding an infinity or NaN; reporting waits until the node user ids
  // are known.
  bool coordinates_finite_ = true;
};

void GeometryReader::MaterialTypes() {
  const std::uint64_t at = r_.Position();
  // NUMRBE cannot exceed the shell count, because it counts shells.
  l_.rigid_shells = r_.Int("NUMRBE of the material type section");
  const std::int64_t nummat = r_.Int("NUMMAT of the material type section");
  if (l_.rigid_shells < 0 || l_.rigid_shells > c_.nel4)
    FailAt(at, "a count of rigid shells (NUMRBE) from 0 to NEL4 = " + std::to_string(c_.nel4),
           std::to_string(l_.rigid_shells));
  // Bounding NUMMAT by the words left keeps Ints from allocating for a count the file cannot hold.
  if (nummat < 0 || U(nummat) > r_.Remaining() / Word())
    FailAt(at + Word(), "a material count (NUMMAT) that fits in the file", std::to_string(nummat));
  l_.material_types = r_.Ints(U(nummat), "the material types (IRBTYP)");
}

void GeometryReader::Sph() {
  const std::uint64_t at = r_.Position();
  std::int64_t length = r_.Int("the length of the SPH flags");
  if (length < 1 || length > 1000) FailAt(at, "an SPH flag count (ISPHFG1) from 1 to 1000", std::to_string(length));
  // The first word counts itself, so length − 1 more words follow. Putting the length back in
  // front makes f[k] flag k.
  std::vector<std::int64_t> f = r_.Ints(U(length - 1), "the SPH flags");
  f.insert(f.begin(), length);
  // Only flags 1 to 10, the ones used below, are range checked.
  for (std::size_t k = 1; k < f.size() && k <= 10; ++k)
    if (f[k] < -1000000 || f[k] > 1000000) FailAt(at + k * Word(), "an SPH flag", std::to_string(f[k]));
  // The sign of a flag is ignored, and a flag beyond the written count counts as 0.
  auto flag = [&](std::size_t k) -> std::int64_t { return k < f.size() ? (f[k] < 0 ? -f[k] : f[k]) : 0; };
  // Radius, pressure, stresses, plastic strain, density, energy, neighbours,
  // strains, mass, history values, and the material number.
  std::int64_t values = 1;
  // Values per SPH particle: 1 plus flags 1 to 9, plus flag 10 when written. With flags 1 to 10
  // all 1 and a length of 11, that gives 11.
  for (std::size_t k = 1; k <= 9; ++k) values += flag(k);
  if (length > 10) values += flag(10);
  l_.sph_values = values;
}

void GeometryReader::Particles() {
  const std::uint64_t at = r_.Position();
  // The last three digits of NPEFG give the airbag count; NPEFG / 1000 == 4 adds the chamber count
  // word below.
  airbags_ = c_.npefg % 1000;
  // Each header count is bounded by the file's size in bytes, which is far more than any real
  // count.
  std::vector<std::int64_t> h = r_.Ints(4, "the airbag particle header (NGEOM, NVAR, NPART, NSTGEOM)");
  for (int k = 0; k < 4; ++k)
    if (h[k] < 0 || U(h[k]) > in_.Size())
      FailAt(at + U(k) * Word(), "an airbag particle count", std::to_string(h[k]));
  if (c_.npefg / 1000 == 4) r_.Skip(1, "the airbag chamber count");
  airbag_geometry_words_ = h[0];
  // Each variable has one type word plus eight name words, hence 9 words each.
  const std::int64_t variables = h[0] + h[1] + h[3];
  // Type codes, then eight words of name per variable.
  r_.Skip(Times(U(variables), 9), "the airbag variable types and names");
  // Particle words per state: airbags × NSTGEOM plus NPART × NVAR. With 2 airbags, NSTGEOM 3,
  // NPART 100 and NVAR 5, that gives 6 + 500 = 506.
  const std::uint64_t words = Times(U(airbags_), U(h[3])) + Times(U(h[2]), U(h[1]));
  if (words > in_.Size()) FailAt(at, "airbag particle counts that fit in a state", std::to_string(words) + " words");
  l_.particle_words = static_cast<std::int64_t>(words);
}

void GeometryReader::Elements(std::int64_t count, int words, const int* node_words, int part_word,
                              D3plotElements& out, const char* kind) {
  const std::uint64_t start = r_.Position();
  // `words` is the element's length on file. node_words lists which of those words hold its
  // nodes_per_element nodes, and part_word holds its part.
  const std::string what = std::string("the connectivities of ") + std::to_string(count) + " " + kind;
  const std::uint64_t total = Times(Times(U(count), U(words)), Word());
  if (total > r_.Remaining()) r_.Bytes(total, what);  // refused before anything is allocated
  const std::size_t per = static_cast<std::size_t>(out.nodes_per_element);
  // Filled in order: reserved, not zero-filled first.
  out.nodes.clear();
  out.parts.clear();
  // The tables are reserved, not sized; each checked block is appended to them.
  ReservePrefaulted(out.nodes, static_cast<std::size_t>(count) * per);
  ReservePrefaulted(out.parts, static_cast<std::size_t>(count));
  const std::uint64_t nodes = U(c_.numnp), parts = U(c_.Parts());
  // The words used, read in place (no call per element).
  const bool four = Word() == 4, swap = c_.format.big_endian != (std::endian::native == std::endian::big);
  const ByteBuffer* block = nullptr;
  // Reads word k of element e from the current block, in the file's width and byte order; `block`
  // is set before any element of the block is looked at.
  auto at = [&](std::size_t e, int k) -> std::int64_t {
    const unsigned char* p = block->data() + (e * static_cast<std::size_t>(words) + static_cast<std::size_t>(k)) * Word();
    if (four) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<std::int32_t>(swap ? __builtin_bswap32(v) : v);
    }
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<std::int64_t>(swap ? __builtin_bswap64(v) : v);
  };
  // A block of elements at a time, small enough that its raw words and its
  // 0-based indices stay in the cache from the read to the copy into the
  // tables: no table of every word, raw or as a 64-bit number. An index out
  // of range is only noted while converting; the block is then looked
  // through again for the first one, to name it.
  constexpr std::size_t kBlock = 4096;
  // Scratch tables for one block, reused by every block, so memory stays fixed whatever the
  // element count.
  std::vector<std::int32_t, UninitializedAllocator<std::int32_t>> block_nodes(kBlock * per), block_parts(kBlock);
  for (std::size_t first = 0; first < static_cast<std::size_t>(count); first += kBlock) {
    const std::size_t n = std::min(kBlock, static_cast<std::size_t>(count) - first);
    block = &r_.Bytes(n * U(words) * Word(), what);
    bool bad = false;
    for (std::size_t e = 0; e < n; ++e) {
      for (std::size_t k = 0; k < per; ++k) {
        // A word of 0 or less wraps to a huge unsigned index, so one comparison against NUMNP
        // catches both ends: word 0 gives 2^64 − 1, and word NUMNP gives NUMNP − 1, which is
        // accepted.
        const std::uint64_t index = U(at(e, node_words[k])) - 1;  // out of range when below 1, as unsigned
        bad |= index >= nodes;
        // A bad index is stored anyway, because the block is refused before anything is copied out
        // of it.
        block_nodes[e * per + k] = static_cast<std::int32_t>(index);
      }
      const std::uint64_t part = U(at(e, part_word)) - 1;
      bad |= part >= parts;
      block_parts[e] = static_cast<std::int32_t>(part);
    }
    // Runs only for a bad block, to find the first offending word. Its offset is start + (element
    // × words + word) × word size; for shells (5 words, 4-byte words), element 3's second node is
    // at start + 44.
    for (std::size_t e = 0; e < n && bad; ++e) {
      const std::size_t element = first + e;
      for (std::size_t k = 0; k < per; ++k)
        if (const std::int64_t v = at(e, node_words[k]); v < 1 || U(v) > nodes)
          FailAt(start + (element * U(words) + U(node_words[k])) * Word(),
                 std::string("a node index from 1 to NUMNP = ") + std::to_string(nodes) + " in " + kind + " " +
                     std::to_string(element + 1),
                 std::to_string(v));
      if (const std::int64_t v = at(e, part_word); v < 1 || U(v) > parts)
        FailAt(start + (element * U(words) + U(part_word)) * Word(),
               std::string("a part index from 1 to ") + std::to_string(parts) + " in " + kind + " " +
                   std::to_string(element + 1),
               std::to_string(v));
    }
    // Only checked blocks reach the tables.
    out.nodes.insert(out.nodes.end(), block_nodes.begin(), block_nodes.begin() + static_cast<std::ptrdiff_t>(n * per));
    out.parts.insert(out.parts.end(), block_parts.begin(), block_parts.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// Read straight into the table they are kept in, at the words' size: no
// buffer of the raw words beside it; in slices, checked while they are in
// the cache (the first coordinate that is not finite is named once the user
// ids are known).
void GeometryReader::Coordinates() {
  // Three words (x, y, z) per node.
  const std::uint64_t words = Times(U(c_.numnp), 3);
  const std::uint64_t bytes = Times(words, Word());
  if (bytes > r_.Remaining()) r_.Bytes(bytes, "the node coordinates");  // refused before anything is allocated
  D3plotNumbers<float, double>& xyz = g_.coordinates.Words();
  // Kept as floats for 4-byte words and as doubles for 8-byte words, with no conversion buffer.
  g_.coordinates.Allocate(static_cast<std::size_t>(c_.numnp), Word() == 4);
  const std::size_t count = static_cast<std::size_t>(words);
  const bool swap = c_.format.big_endian != (std::endian::native == std::endian::big);
  constexpr std::size_t kSlice = 1 << 15;
  for (std::size_t first = 0; first < count; first += kSlice) {
    const std::size_t n = std::min(kSlice, count - first);
    // Slices are read through `in_` directly, so the offset comes from the reader's position plus
    // the slice's start; the reader itself moves past all the coordinates only at the end.
    const std::uint64_t at = r_.Position() + first * Word();
    if (Word() == 4) {
      float* out = xyz.NarrowData() + first;
      in_.ReadInto(at, n * 4, out, "the node coordinates");
      HostFloats(c_.format, out, n);
      // Finiteness is AND-ed over the slices, and the node is named later by Read.
      coordinates_finite_ = AllFinite(out, n) && coordinates_finite_;
    } else {
      double* out = xyz.WideData() + first;
      in_.ReadInto(at, n * 8, out, "the node coordinates");
      // Doubles are swapped here, in place.
      if (swap)
        for (std::size_t k = 0; k < n; ++k)
          out[k] = std::bit_cast<double>(__builtin_bswap64(std::bit_cast<std::uint64_t>(out[k])));
      coordinates_finite_ = AllFinite(out, n) && coordinates_finite_;
    }
  }
  r_.Skip(words, "the node coordinates");
}

// `id_size` can be 8 while the words are 4 bytes (INUM > 1000), so the ids' width differs from the
// word size.
void GeometryReader::Ids(std::uint64_t count, const std::string& what, int id_size, D3plotIds& out) {
  const std::uint64_t bytes = Times(count, U(id_size));
  if (bytes > r_.Remaining()) r_.Bytes(bytes, what);  // refused before anything is allocated
  const bool swap = c_.format.big_endian != (std::endian::native == std::endian::big);
  const std::size_t n = static_cast<std::size_t>(count);
  out.Allocate(n, id_size == 4);
  if (id_size == 4) {
    std::int32_t* ids = out.NarrowData();
    in_.ReadInto(r_.Position(), bytes, ids, what);
    if (swap)
      for (std::size_t k = 0; k < n; ++k)
        ids[k] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(ids[k])));
  } else {
    std::int64_t* ids = out.WideData();
    in_.ReadInto(r_.Position(), bytes, ids, what);
    if (swap)
      for (std::size_t k = 0; k < n; ++k)
        ids[k] = static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(ids[k])));
  }
  // Skip counts words, so the bytes are divided by the word size: 10 wide ids in a 4-byte file
  // take 80 bytes, which is 20 words.
  r_.Skip(bytes / Word(), what);
}

void GeometryReader::Numbering() {
  const std::uint64_t start = r_.Position();
  std::vector<std::int64_t> h = r_.Ints(10, "the user numbering header (NSORT ... NSRTD)");
  // A negative NSORT means six more header words follow, 16 in all.
  const bool long_header = h[0] < 0;
  std::int64_t parts = c_.Parts();
  if (long_header) {
    std::vector<std::int64_t> more = r_.Ints(6, "the user numbering header (NSRMA ... NMMAT)");
    // more[3] is header word 13.
    if (more[3] != parts)
      FailAt(start + 13 * Word(), "a part count (NSRTM) equal to NMMAT = " + std::to_string(parts),
             std::to_string(more[3]));
  }
  // The header's id counts must match the control words, because Ids reads exactly these counts.
  const std::int64_t expected[5] = {c_.numnp, c_.nel8, c_.nel2, c_.nel4, c_.nelt};
  static const char* const kNames[5] = {"NSORTD (nodes)", "NSRHD (solids)", "NSRBD (beams)", "NSRSD (shells)",
                                        "NSRTD (thick shells)"};
  for (int k = 0; k < 5; ++k)
    if (h[5 + k] != expected[k])
      FailAt(start + U(5 + k) * Word(), std::string("a user id count ") + kNames[k] + " of " + std::to_string(expected[k]),
             std::to_string(h[5 + k]));
  const int id_size = c_.wide_ids ? 8 : c_.format.word_size;
  Ids(U(c_.numnp), "the node user ids", id_size, g_.node_ids);
  Ids(U(c_.nel8), "the solid user ids", id_size, g_.solids.ids);
  Ids(U(c_.nel2), "the beam user ids", id_size, g_.beams.ids);
  Ids(U(c_.nel4), "the shell user ids", id_size, g_.shells.ids);
  Ids(U(c_.nelt), "the thick shell user ids", id_size, g_.thick_shells.ids);
  // Part ids in the order of the internal part indices, then sorted, then
  // the cross references.
  std::vector<std::int64_t> ids = r_.Ints(U(parts), "the part user ids", id_size);
  // The sorted part ids and cross references are two more tables of `parts` ids each, skipped in
  // words.
  r_.Skip(Times(U(parts), 2 * U(id_size)) / Word(), "the sorted part ids and cross references");
  // This overrides the 1, 2, … ids Read gave the parts.
  for (std::size_t p = 0; p < g_.parts.size(); ++p) g_.parts[p].id = ids[p];
  // NARBS may count words this reader does not use, never fewer.
  const std::uint64_t used = (r_.Position() - start) / Word();
  if (used > U(c_.narbs))
    FailAt(start, "a user numbering section within its " + std::to_string(c_.narbs) + " words (NARBS)",
           "counts that need " + std::to_string(used) + " words");
  r_.Skip(U(c_.narbs) - used, "the rest of the user numbering section");
}

void GeometryReader::Road() {
  const std::uint64_t at = r_.Position();
  std::vector<std::int64_t> h = r_.Ints(4, "the rigid road header (NNODE, NSEG, NSURF, MOTION)");
  for (int k = 0; k < 3; ++k)
    if (h[k] < 0 || U(h[k]) > in_.Size()) FailAt(at + U(k) * Word(), "a rigid road count", std::to_string(h[k]));
  // Four words per road node.
  r_.Skip(Times(U(h[0]), 4), "the rigid road nodes and coordinates");
  for (std::int64_t s = 0; s < h[2]; ++s) {
    // Points at the segment count, the second of the two words read next.
    const std::uint64_t seg_at = r_.Position() + Word();
    std::vector<std::int64_t> surface = r_.Ints(2, "a rigid road surface id and segment count");
    if (surface[1] < 0 || U(surface[1]) > in_.Size()) FailAt(seg_at, "a rigid road segment count", std::to_string(surface[1]));
    r_.Skip(Times(U(surface[1]), 4), "the rigid road segments");
  }
  // Only the surface count is kept; the road data itself is skipped.
  l_.road_surfaces = h[2];
}

void GeometryReader::ExtraNodes() {
  // 2 extra node words per 10-node solid, 5 per 8-node shell, 13 per 20-node solid, in this order.
  if (c_.ten_node_solids) r_.Skip(Times(U(c_.nel8), 2), "the extra nodes of 10-node solids");
  r_.Skip(Times(U(c_.nel48), 5), "the extra nodes of 8-node shells");
  r_.Skip(Times(U(c_.nel20), 13), "the extra nodes of 20-node solids");
}

void GeometryReader::Titles() {
  // Without an end marker after the geometry, the states start right here and there are no title
  // records.
  if (!r_.SkipEndMarker()) {
    l_.states_start = r_.Position();
    return;
  }
  std::vector<std::pair<std::int64_t, std::string>> titles;  // part titles in their order
  while (r_.Remaining() >= Word()) {
    const std::uint64_t at = r_.Position();
    const std::int64_t type = r_.Int("a title record type");
    if (type == kHeaderTitle) {
      std::string t = Text(r_.Bytes(kTitleBytes, "the header title").data(), kTitleBytes);
      if (!t.empty()) g_.title = t;
    } else if (type == kPartTitles || type == kContactTitles || type == kIcfdTitles || type == kCeseTitles) {
      const std::int64_t n = r_.Int("a title count");
      const std::uint64_t entry = Word() + kTitleBytes;
      // Bounding the count by whole entries left keeps a damaged count from being read as titles.
      if (n < 0 || U(n) > r_.Remaining() / entry)
        FailAt(at + Word(), "a title count that fits in the file", std::to_string(n));
      for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t id = r_.Int("a title's id");
        std::string t = Text(r_.Bytes(kTitleBytes, "a title").data(), kTitleBytes);
        if (type == kPartTitles) titles.emplace_back(id, std::move(t));
      }
    } else if (type == kPropertyKeywords) {
      const std::int64_t n = r_.Int("a keyword line count");
      // Each keyword line takes 80 bytes.
      if (n < 0 || U(n) > r_.Remaining() / 80) FailAt(at + Word(), "a keyword line count that fits in the file", std::to_string(n));
      r_.Bytes(U(n) * 80, "the keyword lines");
    } else {
      // A word that is not a record type is taken as the start of the first state, so the states
      // begin at that word, not after it.
      l_.states_start = at;  // not a title record: the first state
      break;
    }
    // An end marker may follow each record, and the states start after the last record read.
    r_.SkipEndMarker();
    l_.states_start = r_.Position();
  }
  // When the file ends inside the title area, the states start at the end of the file.
  if (r_.Remaining() < Word()) l_.states_start = r_.Position();
  AssignTitles(titles);
}

// Titles go to the parts by id. Some writers give the title records ids of
// their own (1, 2 where the numbering lists parts 1, 3): when the ids differ
// but there are as many titles as parts, they are paired in order.
void GeometryReader::AssignTitles(const std::vector<std::pair<std::int64_t, std::string>>& titles) {
  std::unordered_map<std::int64_t, const std::string*> by_id;
  // For a duplicate id, emplace keeps the first title.
  for (const auto& [id, title] : titles) by_id.emplace(id, &title);
  bool all_found = true;
  for (const D3plotPart& p : g_.parts) all_found = all_found && by_id.count(p.id) > 0;
  // Titles are paired in order only when some part has no title under its id and the counts of
  // titles and parts are equal and nonzero.
  if (!all_found && !titles.empty() && titles.size() == g_.parts.size()) {
    auto list = [](auto begin, auto end, auto id) {
      std::string s;
      int shown = 0;
      for (auto it = begin; it != end; ++it) {
        // Shows at most five ids: seven ids give "1, 2, 3, 4, 5, …".
        if (shown++ == 5) return s + ", …";
        s += (s.empty() ? "" : ", ") + std::to_string(id(*it));
      }
      return s;
    };
    g_.notes.push_back(in_.Path() + ": the part titles carry ids " +
                       list(titles.begin(), titles.end(), [](const auto& t) { return t.first; }) +
                       " where the user numbering lists parts " +
                       list(g_.parts.begin(), g_.parts.end(), [](const D3plotPart& p) { return p.id; }) +
                       "; titles and parts paired in order");
    for (std::size_t k = 0; k < titles.size(); ++k) g_.parts[k].title = titles[k].second;
    return;
  }
  // Otherwise each part takes the title with its id, and a part without one keeps an empty title.
  for (D3plotPart& p : g_.parts) {
    auto it = by_id.find(p.id);
    if (it != by_id.end()) p.title = *it->second;
  }
}

void GeometryReader::Read() {
  g_.title = c_.title;
  // Parts get ids 1, 2, … until Numbering, when present, replaces them.
  g_.parts.resize(static_cast<std::size_t>(c_.Parts()));
  for (std::size_t p = 0; p < g_.parts.size(); ++p) g_.parts[p].id = static_cast<std::int64_t>(p) + 1;

  if (c_.material_types) MaterialTypes();
  r_.Skip(U(c_.ialemat), "the ALE material list");
  if (c_.nmsph > 0) Sph();
  if (c_.npefg > 0) Particles();

  // Kept so that a coordinate that is not finite can be reported at its byte offset.
  const std::uint64_t coordinates_at = r_.Position();
  Coordinates();
  static const int kEightNodes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static const int kBeamNodes[2] = {0, 1};
  // Solids and thick shells take 9 words each (8 nodes, then the part); beams take 6 words, with
  // the part at word 5; shells take 5 words, using the first 4 node positions and the part at word
  // 4.
  Elements(c_.nel8, 9, kEightNodes, 8, g_.solids, "solid");
  Elements(c_.nelt, 9, kEightNodes, 8, g_.thick_shells, "thick shell");
  Elements(c_.nel2, 6, kBeamNodes, 5, g_.beams, "beam");
  Elements(c_.nel4, 5, kEightNodes, 4, g_.shells, "shell");

  // Without a user numbering section, every id is its 1-based index, stored narrow while the count
  // fits in 32 bits.
  if (c_.narbs > 0) {
    Numbering();
  } else {
    auto sequential = [](D3plotIds& ids, std::size_t n) {
      ids.Allocate(n, n <= static_cast<std::size_t>(INT32_MAX));
      for (std::size_t k = 0; k < n; ++k) {
        if (ids.IsNarrow())
          ids.NarrowData()[k] = static_cast<std::int32_t>(k + 1);
        else
          ids.WideData()[k] = static_cast<std::int64_t>(k + 1);
      }
    };
    sequential(g_.node_ids, g_.coordinates.size());
    sequential(g_.solids.ids, g_.solids.Size());
    sequential(g_.thick_shells.ids, g_.thick_shells.Size());
    sequential(g_.beams.ids, g_.beams.Size());
    sequential(g_.shells.ids, g_.shells.Size());
  }
  // Checked once the user ids are known, to name the node.
  const D3plotNumbers<float, double>& xyz = g_.coordinates.Words();
  // The loop runs only when some slice was not finite. Word k belongs to node k / 3 and axis k %
  // 3: k = 7 is node index 2, axis y.
  for (std::size_t k = 0; k < xyz.size() && !coordinates_finite_; ++k)
    if (const double v = xyz[k]; !std::isfinite(v))
      FailAt(coordinates_at + k * Word(),
             std::string("a finite ") + "xyz"[k % 3] + " coordinate of node " + std::to_string(g_.node_ids[k / 3]),
             FiniteText(v));
  // Two words per SPH node.
  r_.Skip(Times(U(c_.nmsph), 2), "the SPH node and material list");
  if (c_.npefg > 0) r_.Skip(Times(U(airbags_), U(airbag_geometry_words_)), "the airbag particle geometry");
  if (c_.road) Road();
  ExtraNodes();
  Titles();
}

}  // namespace

// The reader lives for one call; geometry and layout are filled in place.
void ReadGeometry(FileInput& in, const Control& control, D3plotGeometry& geometry, GeometryLayout& layout) {
  GeometryReader(in, control, geometry, layout).Read();
}

}  // namespace quarvis::d3plot_detail
