#include "d3plot_family_writer.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quarvis::samples {

namespace {

constexpr std::int64_t kBlockWords = 512;
constexpr double kEndMarker = -999999.0;

std::string MemberName(const std::string& root, int member) {
  if (member == 0) return root;
  std::string digits = std::to_string(member);
  return root + (member < 10 ? "0" + digits : digits);
}

}  // namespace

D3plotFamilyWriter::D3plotFamilyWriter(std::string root, int word_size, bool big_endian, std::int64_t member_words)
    : root_(std::move(root)), word_size_(word_size), big_endian_(big_endian), member_words_(member_words) {}

D3plotFamilyWriter::~D3plotFamilyWriter() = default;

bool D3plotFamilyWriter::Open(std::string& error) {
  out_ = std::make_unique<OutputFile>(MemberName(root_, member_));
  bytes_ = 0;
  member_has_state_ = false;
  return out_->Open(error);
}

void D3plotFamilyWriter::Put(std::uint64_t bits, int bytes) {
  for (int k = 0; k < bytes; ++k) {
    const int shift = big_endian_ ? 8 * (bytes - 1 - k) : 8 * k;
    pending_.push_back(static_cast<char>((bits >> shift) & 0xff));
  }
  bytes_ += bytes;
  if (pending_.size() >= (1 << 16)) Flush();
}

void D3plotFamilyWriter::Flush() {
  out_->Text(pending_);
  pending_.clear();
}

void D3plotFamilyWriter::Int(std::int64_t v) {
  if (word_size_ == 4) {
    Put(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
  } else {
    Put(static_cast<std::uint64_t>(v), 8);
  }
}

void D3plotFamilyWriter::Int64(std::int64_t v) { Put(static_cast<std::uint64_t>(v), 8); }

void D3plotFamilyWriter::Real(double v) {
  if (word_size_ == 4) {
    Put(std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
  } else {
    Put(std::bit_cast<std::uint64_t>(v), 8);
  }
}

void D3plotFamilyWriter::Text(std::string_view text, std::size_t bytes) {
  for (std::size_t k = 0; k < bytes; ++k) pending_.push_back(k < text.size() ? text[k] : ' ');
  bytes_ += static_cast<std::int64_t>(bytes);
}

bool D3plotFamilyWriter::EndMember(std::string& error) {
  if (member_has_state_) Real(kEndMarker);
  const std::int64_t block = kBlockWords * word_size_;
  const std::int64_t padded = (bytes_ + block - 1) / block * block;
  pending_.append(static_cast<std::size_t>(padded - bytes_), '\0');
  bytes_ = padded;
  Flush();
  return out_->Close(error);
}

bool D3plotFamilyWriter::BeginState(std::int64_t words, std::string& error) {
  if (WordsInMember() + words + 1 <= member_words_ || (member_ > 0 && !member_has_state_)) {
    member_has_state_ = true;
    return true;
  }
  if (!EndMember(error)) return false;
  ++member_;
  if (!Open(error)) return false;
  member_has_state_ = true;
  return true;
}

bool D3plotFamilyWriter::Close(std::string& error) {
  if (!EndMember(error)) return false;
  // Members left by an earlier, longer family would join this one.
  std::error_code ec;
  for (int m = member_ + 1; std::filesystem::remove(MemberName(root_, m), ec); ++m) {
  }
  return true;
}

}  // namespace quarvis::samples
