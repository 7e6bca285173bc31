#pragma once
// The deck of a generated model in either layout: the banner layout (each
// section opened by an 80-column banner, as deck_layout.h writes it) or the
// general keyword format (fixed, free, long or I10 cards, optionally with the
// nodes and elements in include files). A model writes its parts, nodes and
// element blocks through one DeckWriter, so both layouts hold the same
// records in the same order; cards of other keywords pass through.
//
// Sparse ids: each part's nodes and elements take their own range of ids,
// range k running from k * RangeSize + 1; every id stays within eight digits
// so that the 8-column fields of the fixed format hold it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "deck_layout.h"
#include "output_file.h"

namespace quarvis::samples {

enum class KeywordFormat { kFixed, kFree, kLong, kI10 };

struct DeckOptions {
  bool keyword = false;  // general keyword format instead of the banner layout
  KeywordFormat format = KeywordFormat::kFixed;
  bool sparse_ids = false;
  int includes = 0;  // include files holding the nodes and elements
};

// Size of each id range when `ranges` ranges (numbered 1 … ranges) share the
// eight-digit ids: the largest power of ten up to 10,000,000 that fits.
std::int64_t SparseRangeSize(std::int64_t ranges);

class DeckWriter {
 public:
  // The deck goes to FOLDER/NAME.dyn, includes to FOLDER/NAME_1.k …; `records`
  // is the number of nodes and elements, which the includes share evenly.
  DeckWriter(const std::string& folder, const std::string& name, const DeckOptions& options, std::int64_t records);
  ~DeckWriter();

  bool Open(std::string& error);
  bool Close(std::string& error);

  // A comment or a card of a skipped keyword, in the main deck.
  void Line(std::string_view text);
  // The keyword line of a skipped block (in long format marked as standard
  // format with "-", since its cards keep their 10 columns); "*KEYWORD" gets
  // LONG=Y in long format.
  void Keyword(std::string_view keyword);

  void BeginParts();
  // The banner layout names a part by its heading's first word, the keyword
  // format by the whole title: the keyword deck's title is that word.
  void Part(std::string_view heading, bool heading_line, std::int32_t part, std::int32_t section,
            std::int32_t material);
  void EndParts();

  void BeginNodes(std::string_view comment);
  void Node(std::int64_t id, double x, double y, double z);
  void BeginElements(Section section, std::string_view comment);
  void Element(std::int64_t id, std::int32_t part, const std::int32_t* nodes, int count);
  // Closes a node or element block.
  void EndBlock();

 private:
  OutputFile& Data();  // the file of the next record
  void IdField(OutputFile& out, std::int64_t v, int width);
  void WideFields(OutputFile& out, std::initializer_list<std::int64_t> values);

  DeckOptions options_;
  std::string folder_, name_;
  std::int64_t records_;
  std::int64_t written_ = 0;
  std::unique_ptr<OutputFile> main_;
  std::unique_ptr<OutputFile> include_;
  int include_number_ = 0;
  bool failed_ = false;
  std::string error_;
  std::string block_header_;  // keyword line (and column comment) of the open block
  bool header_pending_ = false;
};

}  // namespace quarvis::samples
