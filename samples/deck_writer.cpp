#include "deck_writer.h"

#include <charconv>
#include <filesystem>

namespace quarvis::samples {

namespace {

constexpr std::int64_t kEightDigits = 100'000'000;

std::string_view FirstWord(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find(' ', begin);
  return text.substr(begin, end == std::string_view::npos ? end : end - begin);
}

std::string_view KeywordOf(Section section) {
  switch (section) {
    case Section::kNodes: return "*NODE";
    case Section::kBeams: return "*ELEMENT_BEAM";
    case Section::kShells: return "*ELEMENT_SHELL";
    case Section::kSolids: return "*ELEMENT_SOLID";
    case Section::kPartCards: break;
  }
  return "*PART";
}

// Column comments of the fixed format.
std::string_view ColumnsOf(Section section) {
  switch (section) {
    case Section::kNodes: return "$#   nid               x               y               z      tc      rc";
    case Section::kBeams: return "$#   eid     pid      n1      n2      n3";
    case Section::kShells: return "$#   eid     pid      n1      n2      n3      n4";
    case Section::kSolids:
      return "$#   eid     pid      n1      n2      n3      n4      n5      n6      n7      n8";
    case Section::kPartCards: break;
  }
  return "$#     pid     secid       mid     eosid      hgid      grav    adpopt      tmid";
}

}  // namespace

std::int64_t SparseRangeSize(std::int64_t ranges) {
  std::int64_t size = 10'000'000;
  while (size > 1 && (ranges + 1) * size > kEightDigits) size /= 10;
  return size;
}

DeckWriter::DeckWriter(const std::string& folder, const std::string& name, const DeckOptions& options,
                       std::int64_t records)
    : options_(options), folder_(folder), name_(name), records_(records) {
  if (!options_.keyword) options_.includes = 0;
}

DeckWriter::~DeckWriter() = default;

bool DeckWriter::Open(std::string& error) {
  main_ = std::make_unique<OutputFile>((std::filesystem::path(folder_) / (name_ + ".dyn")).string());
  return main_->Open(error);
}

bool DeckWriter::Close(std::string& error) {
  if (include_ && !failed_) {
    include_->Line("*END");
    if (!include_->Close(error)) return false;
  }
  if (failed_) {
    error = error_;
    return false;
  }
  return main_->Close(error);
}

void DeckWriter::Line(std::string_view text) { main_->Line(text); }

void DeckWriter::Keyword(std::string_view keyword) {
  main_->Text(keyword);
  if (options_.keyword && options_.format == KeywordFormat::kLong) {
    if (keyword == "*KEYWORD")
      main_->Text(" LONG=Y");
    else if (keyword != "*END")
      main_->Char('-');
  }
  main_->Char('\n');
}

void DeckWriter::BeginParts() {
  if (!options_.keyword) BeginPartCards(*main_);
}

void DeckWriter::Part(std::string_view heading, bool heading_line, std::int32_t part, std::int32_t section,
                      std::int32_t material) {
  if (!options_.keyword) {
    WritePart(*main_, heading, heading_line, part, section, material);
    return;
  }
  OutputFile& out = *main_;
  out.Line("*PART");
  if (heading_line) out.Line("$HEADING");
  out.Line(FirstWord(heading));
  if (options_.format != KeywordFormat::kFree && options_.format != KeywordFormat::kLong)
    out.Line(ColumnsOf(Section::kPartCards));
  WideFields(out, {part, section, material, 0, 0, 0, 0, 0});
}

void DeckWriter::EndParts() {
  if (!options_.keyword) main_->Line(kRule);
}

void DeckWriter::BeginNodes(std::string_view comment) { BeginElements(Section::kNodes, comment); }

void DeckWriter::BeginElements(Section section, std::string_view comment) {
  if (!options_.keyword) {
    BeginDataBlock(*main_, section, comment);
    return;
  }
  block_header_ = KeywordOf(section);
  if (options_.format == KeywordFormat::kI10) block_header_ += " %";
  block_header_ += '\n';
  if (options_.format == KeywordFormat::kFixed) {
    block_header_ += ColumnsOf(section);
    block_header_ += '\n';
  }
  header_pending_ = true;
}

void DeckWriter::EndBlock() {
  if (!options_.keyword) {
    main_->Line(kRule);
    return;
  }
  block_header_.clear();
  header_pending_ = false;
}

OutputFile& DeckWriter::Data() {
  if (!options_.keyword) return *main_;
  const std::int64_t n = options_.includes;
  // Include k (1 … n) holds records (k - 1) records / n up to k records / n.
  while (n > 0 && !failed_ && (include_number_ == 0 || written_ >= include_number_ * records_ / n) &&
         include_number_ < n) {
    std::string error;
    if (include_) {
      include_->Line("*END");
      if (!include_->Close(error)) {
        failed_ = true;
        error_ = error;
        break;
      }
    }
    ++include_number_;
    const std::string file = name_ + "_" + std::to_string(include_number_) + ".k";
    include_ = std::make_unique<OutputFile>((std::filesystem::path(folder_) / file).string());
    if (!include_->Open(error)) {
      include_.reset();
      failed_ = true;
      error_ = error;
      break;
    }
    include_->Text("$# include " + std::to_string(include_number_) + " of " + std::to_string(n) + " of " +
                   name_ + ".dyn\n");
    main_->Line("*INCLUDE");  // in the main deck, at this point of its records
    main_->Line(file);
    header_pending_ = true;
  }
  OutputFile& out = include_ ? *include_ : *main_;
  if (header_pending_) {
    out.Text(block_header_);
    header_pending_ = false;
  }
  ++written_;
  return out;
}

void DeckWriter::IdField(OutputFile& out, std::int64_t v, int width) {
  // Fixed columns: a number may fill its field, with no blank before it.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  const int length = static_cast<int>(end - digits);
  if (length > width && !failed_) {
    failed_ = true;
    error_ = "id " + std::to_string(v) + " does not fit a field of " + std::to_string(width) + " columns";
  }
  for (int i = length; i < width; ++i) out.Char(' ');
  out.Text(std::string_view(digits, static_cast<std::size_t>(length)));
}

void DeckWriter::WideFields(OutputFile& out, std::initializer_list<std::int64_t> values) {
  const bool free = options_.format == KeywordFormat::kFree;
  const int width = options_.format == KeywordFormat::kLong ? 20 : 10;
  bool first = true;
  for (std::int64_t v : values) {
    if (free && !first) out.Char(',');
    if (free)
      out.Int(v, 0);
    else
      IdField(out, v, width);
    first = false;
  }
  out.Char('\n');
}

void DeckWriter::Node(std::int64_t id, double x, double y, double z) {
  OutputFile& out = Data();
  if (!options_.keyword) {
    DeckNode(out, static_cast<std::int32_t>(id), x, y, z);
    return;
  }
  switch (options_.format) {
    case KeywordFormat::kFree:
      out.Int(id, 0);
      for (double v : {x, y, z}) {
        out.Char(',');
        out.Real(v, 0);
      }
      out.Char('\n');
      return;
    case KeywordFormat::kLong:
      IdField(out, id, 20);
      for (double v : {x, y, z}) out.Real(v, 20);
      out.Text("                   0                   0\n");
      return;
    case KeywordFormat::kI10:
      IdField(out, id, 10);
      for (double v : {x, y, z}) out.Real(v, 16);
      out.Text("         0         0\n");
      return;
    case KeywordFormat::kFixed:
      IdField(out, id, 8);
      for (double v : {x, y, z}) out.Real(v, 16);
      out.Text("       0       0\n");
      return;
  }
}

void DeckWriter::Element(std::int64_t id, std::int32_t part, const std::int32_t* nodes, int count) {
  OutputFile& out = Data();
  if (!options_.keyword) {
    out.Int(id, 8);
    out.Int(part, 8);
    for (int i = 0; i < count; ++i) out.Int(nodes[i], 8);
    out.Char('\n');
    return;
  }
  if (options_.format == KeywordFormat::kFree) {
    out.Int(id, 0);
    out.Char(',');
    out.Int(part, 0);
    for (int i = 0; i < count; ++i) {
      out.Char(',');
      out.Int(nodes[i], 0);
    }
    out.Char('\n');
    return;
  }
  const int width = options_.format == KeywordFormat::kLong ? 20 : options_.format == KeywordFormat::kI10 ? 10 : 8;
  IdField(out, id, width);
  IdField(out, part, width);
  for (int i = 0; i < count; ++i) IdField(out, nodes[i], width);
  out.Char('\n');
}

}  // namespace quarvis::samples
