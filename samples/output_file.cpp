#include "output_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quarvis::samples {

namespace {

constexpr std::size_t kBufferSize = 8u << 20;
// Room for any single formatted field, so Reserve() needs no exact sizes.
constexpr std::size_t kFieldRoom = 64;

constexpr std::int64_t kPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};

int DigitCount(std::uint64_t v) {
  int n = 1;
  while (n < 19 && v >= static_cast<std::uint64_t>(kPowersOfTen[n])) ++n;
  return n;
}

}  // namespace

std::int64_t Quantize(double v) { return std::llround(v * 1e4); }

char* FormatScientific(char* out, std::int64_t q, int scale) {
  if (q == 0) {
    std::memcpy(out, "0.0000000E+00", 13);
    return out + 13;
  }
  if (q < 0) *out++ = '-';
  // |INT64_MIN| does not fit; the grid values stay far below it.
  std::uint64_t a = q < 0 ? 0 - static_cast<std::uint64_t>(q) : static_cast<std::uint64_t>(q);
  int n = DigitCount(a);
  if (n > 8) {
    std::uint64_t cut = static_cast<std::uint64_t>(kPowersOfTen[n - 8]);
    a = (a + cut / 2) / cut;
    if (a >= 100000000u) {  // 99999999.5 rounded up to 1.0000000E+(n)
      a /= 10;
      ++n;
    }
  } else {
    a *= static_cast<std::uint64_t>(kPowersOfTen[8 - n]);
  }
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + a % 10);
    a /= 10;
  }
  *out++ = digits[0];
  *out++ = '.';
  std::memcpy(out, digits + 1, 7);
  out += 7;
  int e = n - 1 - scale;
  *out++ = 'E';
  *out++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp") {}

OutputFile::~OutputFile() {
  if (file_) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

bool OutputFile::Open(std::string& error) {
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) {
    error = "cannot create " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the buffer here is the only one
  buffer_.resize(kBufferSize + kFieldRoom);
  end_ = buffer_.data();
  limit_ = end_ + kBufferSize;
  return true;
}

void OutputFile::Flush() {
  std::size_t n = static_cast<std::size_t>(end_ - buffer_.data());
  if (n != 0 && !failed_ && std::fwrite(buffer_.data(), 1, n, file_) != n) failed_ = true;
  end_ = buffer_.data();
}

bool OutputFile::Close(std::string& error) {
  Flush();
  bool ok = !failed_;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) {
    error = "cannot write " + temp_ + ": " + std::strerror(errno);
    std::remove(temp_.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp_, path_, ec);
  if (ec) {
    error = "cannot rename " + temp_ + " to " + path_ + ": " + ec.message();
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

void OutputFile::Text(std::string_view s) {
  while (!s.empty()) {
    Reserve(kFieldRoom);
    std::size_t n = std::min(s.size(), static_cast<std::size_t>(limit_ + kFieldRoom - end_));
    std::memcpy(end_, s.data(), n);
    end_ += n;
    s.remove_prefix(n);
  }
}

void OutputFile::Pad(const char* text, const char* text_end, int width) {
  int len = static_cast<int>(text_end - text);
  int blanks = len < width ? width - len : (width > 0 ? 1 : 0);
  std::memset(end_, ' ', static_cast<std::size_t>(blanks));
  std::memcpy(end_ + blanks, text, static_cast<std::size_t>(len));
  end_ += blanks + len;
}

void OutputFile::Int(std::int64_t v, int width) {
  Reserve(kFieldRoom);
  char digits[24];
  char* e = std::to_chars(digits, digits + sizeof digits, v).ptr;
  Pad(digits, e, width);
}

void OutputFile::Real(std::int64_t q, int scale, int width) {
  Reserve(kFieldRoom);
  char text[24];
  char* e = FormatScientific(text, q, scale);
  Pad(text, e, width);
}

}  // namespace quarvis::samples
