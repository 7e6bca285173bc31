/*
 * Parses the model file section by section into ModelTables: a header of seven counts, then the
 * node, element, part, time-spacing and part-set sections, each opened by a "**" title line, and
 * finally a check that nothing follows. ModelFileParser holds the tables, the error record and a
 * TokenReader. Run chains the steps with &&, so the first step that records a fault stops the
 * rest. Tables are sized from the header counts, and the node lookup is built right after the
 * nodes, so that elements can resolve node numbers to record indexes.
 */
#include "model/model_file_reader.h"

#include <algorithm>

#include "common/huge_pages.h"
#include "common/token_reader.h"

namespace quarvis {

// Bytes up to and including space, DEL, and the listed punctuation become '_'; bytes above 0x7f
// are kept. For example, "a b.c" gives "part_a_b_c".
std::string SceneName(std::string_view deck_name) {
  std::string name = "part_";
  for (char c : deck_name) {
    unsigned char u = static_cast<unsigned char>(c);
    bool unsafe = u <= 0x20 || u == 0x7f || std::string_view("\"#',.[\\]{}<>&").find(c) != std::string_view::npos;
    name += unsafe ? '_' : c;
  }
  return name;
}

namespace {

class ModelFileParser {
 public:
  ModelFileParser(ModelTables& model, InputError& error) : m_(model), error_(error) {}

  // The comma expression makes nodes_read count as true. It therefore runs only after Nodes
  // succeeds and before Elements, and it can never stop the parse.
  ModelReadStatus Run(const std::string& path, const std::function<void()>& nodes_read) {
    // kCannotOpen leaves error_ untouched; kBroken means a step has recorded its fault in error_.
    if (!in_.Open(path)) return ModelReadStatus::kCannotOpen;
    bool ok = Header() && Nodes() && (!nodes_read || (nodes_read(), true)) && Elements() && Parts() &&
              TimeSpacing() && PartSets() && End();
    return ok ? ModelReadStatus::kOk : ModelReadStatus::kBroken;
  }

 private:
  // Always returns false, so callers can return its result directly.
  bool Fail(const std::string& expected, const std::string& found) {
    in_.Fail(error_, expected, found);
    return false;
  }

  // A section title: a whole line beginning with "**". Finding a record there
  // means the section above holds more records than its count says.
  bool Title(const char* title) {
    std::string_view line;
    // Only the "**" prefix is compared; the title text appears only in the message.
    if (!in_.NextLine(line)) return Fail(std::string("the header line \"") + title + "\"", "the end of the file");
    if (line.substr(0, 2) != "**")
      return Fail(std::string("the header line \"") + title + "\" (is a count of the section above too small?)",
                  QuoteFound(line));
    return true;
  }

  // Negative counts are refused here, before anything is sized from them.
  bool Count(const char* what, std::int32_t& value) {
    if (!in_.ReadInt(what, value, error_)) return false;
    if (value < 0) return Fail(std::string(what) + " of 0 or more", QuoteFound(std::to_string(value)));
    return true;
  }

  bool Header() {
    if (!Title("** CONTROL PARAMETERS")) return false;
    std::string_view names;
    // The names line is skipped without being checked.
    if (!in_.NextLine(names)) return Fail("the names line of the control parameters", "the end of the file");
    if (!Count("NNOD", m_.NNOD) || !Count("NNOD_temp", m_.NNOD_temp) || !Count("NELE", m_.NELE) ||
        !Count("NPAT", m_.NPAT) || !Count("NPAT_temp", m_.NPAT_temp) || !Count("NTIM", m_.NTIM) ||
        !Count("NSEC", m_.NSEC))
      return false;
    // Every record takes at least two characters: refuse counts that the
    // file cannot hold before sizing any table from them.
    const std::uint64_t records = static_cast<std::uint64_t>(m_.NNOD_temp) + m_.NELE + m_.NPAT_temp + m_.NTIM +
                                  2ull * static_cast<std::uint64_t>(m_.NSEC);
    // The sum is taken in 64 bits, so large int32 counts cannot overflow. NSEC is counted twice.
    // For example, NNOD_temp 1000 and NELE 500, with the rest 0, need at least 3000 bytes.
    if (records * 2 > in_.FileSize())
      return Fail("record counts that fit in a file of " + std::to_string(in_.FileSize()) + " bytes",
                  std::to_string(records) + " records");
    in_.SkipRestOfLine();
    // Tables are sized by NNOD_temp, the record count. NNOD is only the highest node number
    // allowed.
    AssignLarge(m_.node_numbers, static_cast<std::size_t>(m_.NNOD_temp), std::int32_t{0});
    AssignLarge(m_.nodeXYZ, static_cast<std::size_t>(m_.NNOD_temp), Vec3{0.0, 0.0, 0.0});
    AssignLarge(m_.elements, static_cast<std::size_t>(m_.NELE), SceneElement{});
    m_.stepIncrement.resize(m_.NTIM);
    return true;
  }

  bool Nodes() {
    if (!Title("** NODE INFORMATION")) return false;
    // Duplicate node numbers are not refused; in the lookup built below, the later record wins.
    for (std::int32_t r = 0; r < m_.NNOD_temp; ++r) {
      std::int32_t& n = m_.node_numbers[r];
      Vec3& p = m_.nodeXYZ[r];
      if (!in_.ReadInt("a node number", n, error_)) return false;
      if (n < 1 || n > m_.NNOD)
        return Fail("a node number from 1 to NNOD = " + std::to_string(m_.NNOD), QuoteFound(std::to_string(n)));
      if (!in_.ReadReal("an x coordinate", p[0], error_) || !in_.ReadReal("a y coordinate", p[1], error_) ||
          !in_.ReadReal("a z coordinate", p[2], error_))
        return false;
    }
    // When there are no records, nothing of the section's lines was read, so nothing is skipped
    // before the next title.
    if (m_.NNOD_temp > 0) in_.SkipRestOfLine();
    // Must come before Elements, whose NodeRecord calls need the index, and before nodes_read.
    m_.BuildIndexes();
    return true;
  }

  bool PartNumber(std::int32_t& number) {
    if (!in_.ReadInt("a part number", number, error_)) return false;
    if (number < 1 || number > m_.NPAT)
      return Fail("a part number from 1 to NPAT = " + std::to_string(m_.NPAT), QuoteFound(std::to_string(number)));
    return true;
  }

  bool Elements() {
    if (!Title("** ELEMENT INFORMATION")) return false;
    static const char* const kNodeField[8] = {"node 1 of the element", "node 2 of the element",
                                              "node 3 of the element", "node 4 of the element",
                                              "node 5 of the element", "node 6 of the element",
                                              "node 7 of the element", "node 8 of the element"};
    // Shared by all elements, so consecutive elements whose nodes lie in one run of numbers skip
    // the search.
    std::size_t run_hint = 0;
    for (SceneElement& e : m_.elements) {
      if (!in_.ReadInt("an element code (2, 4, 6 or 8)", e.kNOD, error_)) return false;
      if (e.kNOD != 2 && e.kNOD != 4 && e.kNOD != 6 && e.kNOD != 8)
        return Fail("an element code (2, 4, 6 or 8)", QuoteFound(std::to_string(e.kNOD)));
      std::int32_t number = 0;
      if (!PartNumber(number)) return false;
      e.part = number - 1;
      // Codes 2 and 4 read that many node numbers; 6 and 8 both read eight.
      const int count = e.kNOD < 6 ? e.kNOD : 8;
      for (int i = 0; i < count; ++i) {
        std::int32_t node = 0;
        if (!in_.ReadInt(kNodeField[i], node, error_)) return false;
        e.nodes[i] = m_.NodeRecord(node, run_hint);
        if (e.nodes[i] < 0)
          return Fail("a node number that a node record carries",
                      "node " + std::to_string(node) + " (" + kNodeField[i] + ")");
      }
      // An 8-node element whose last two nodes resolve to one record becomes a 6-node wedge. The
      // comparison is on record indexes, so two node numbers sharing a record also count.
      if (e.kNOD == 8 && e.nodes[6] == e.nodes[7]) e.kNOD = 6;
    }
    if (m_.NELE > 0) in_.SkipRestOfLine();
    return true;
  }

  bool Parts() {
    if (!Title("** PART INFORMATION")) return false;
    // One slot per part line, NPAT_temp in all; several lines may share one part number.
    std::vector<PartSlot> lines(m_.NPAT_temp);
    std::string name;
    for (PartSlot& slot : lines) {
      if (!in_.ReadWord("a part name", name, error_)) return false;
      std::int32_t number = 0;
      if (!PartNumber(number) || !in_.ReadInt("a deletion flag", slot.delete_flag, error_)) return false;
      // A deletion time is present only when the flag is 1.
      if (slot.delete_flag == 1 && !in_.ReadReal("a deletion time", slot.delete_time, error_)) return false;
      slot.index = number - 1;
      slot.name = SceneName(name);
      slot.file_name = name;
    }
    if (m_.NPAT_temp > 0) in_.SkipRestOfLine();
    // One slot per part number; a later line for the same number wins.
    std::stable_sort(lines.begin(), lines.end(), [](const PartSlot& a, const PartSlot& b) { return a.index < b.index; });
    // Leaves parts in ascending index order, which the binary search in PartPosition needs.
    m_.parts.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size() && lines[i + 1].index == lines[i].index) continue;
      m_.parts.push_back(std::move(lines[i]));
    }
    return true;
  }

  bool TimeSpacing() {
    if (!Title("** TIME SPACING INFORMATION")) return false;
    for (std::int32_t& factor : m_.stepIncrement) {
      std::int32_t ordinal = 0;
      if (!in_.ReadInt("a time step number", ordinal, error_) || !in_.ReadInt("a spacing factor", factor, error_))
        return false;
      // The step number is read and discarded; factors below 1 are raised to 1.
      if (factor < 1) factor = 1;
    }
    if (m_.NTIM > 0) in_.SkipRestOfLine();
    return true;
  }

  bool PartSets() {
    if (!Title("** SET for PARTS INFORMATION : blank / sameColor / (texture URL)")) return false;
    // A set that is not givenSameColor takes the colour of the last given set before it, or white
    // when there was none.
    Vec3 colour{1.0, 1.0, 1.0};  // carried from one "givenSameColor" set to the next sets
    m_.part_sets.resize(m_.NSEC);
    for (std::int32_t s = 0; s < m_.NSEC; ++s) {
      PartSet& set = m_.part_sets[s];
      std::int32_t members = 0;
      if (!Count("a member count", members) || !in_.ReadWord("a set name", set.name, error_) ||
          !in_.ReadWord("a colour mode", set.mode, error_))
        return false;
      if (set.mode == "givenSameColor" &&
          !(in_.ReadReal("a red value", colour[0], error_) && in_.ReadReal("a green value", colour[1], error_) &&
            in_.ReadReal("a blue value", colour[2], error_)))
        return false;
      // Checked before the resize below, so a huge count cannot size the member table.
      if (members > static_cast<std::int64_t>(in_.FileSize()))
        return Fail("a member count that fits in the file", QuoteFound(std::to_string(members)));
      set.index = s;
      set.colour = colour;
      set.members.resize(members);
      for (std::int32_t& member : set.members) {
        std::int32_t number = 0;
        if (!PartNumber(number)) return false;
        // Members are stored as part indices (number - 1).
        member = number - 1;
      }
    }
    return true;
  }

  // Nothing but blank space may follow the last record.
  bool End() {
    std::string_view token;
    // Any further token means a count above was too small.
    if (in_.Next(token))
      return Fail("the end of the file after " + std::to_string(m_.NSEC) + " part sets (is NSEC too small?)",
                  QuoteFound(token));
    return true;
  }

  ModelTables& m_;
  InputError& error_;
  TokenReader in_;
};

}  // namespace

ModelReadStatus ReadModelFile(const std::string& path, ModelTables& model, InputError& error,
                              const std::function<void()>& nodes_read) {
  // The tables are reset first, so nothing of an earlier read survives. After a failure they hold
  // whatever was read up to the fault.
  model = ModelTables{};
  ModelFileParser parser(model, error);
  return parser.Run(path, nodes_read);
}

}  // namespace quarvis
