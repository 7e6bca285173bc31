#include "d3plot/d3plot_format.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quarvis {

namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;

std::uint32_t Load32(const unsigned char* p, bool swap) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? __builtin_bswap32(v) : v;
}

std::uint64_t Load64(const unsigned char* p, bool swap) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return swap ? __builtin_bswap64(v) : v;
}

bool Swap(const D3plotFormat& f) { return f.big_endian != kHostBig; }

// File types of the d3plot family of databases: d3plot, d3drlf, d3thdt,
// intfor, d3part, blstfor, d3cpm, d3ale, d3eigv, d3mode, d3iter, d3ssd, d3spcm,
// d3psd, d3rms, d3ftg, d3acs.
bool KnownFileType(std::int64_t word) {
  if (word < -2000 || word > 2000) return false;
  if (word < 0) word = -word;  // data reduced by the binary extent options
  if (word > 1000) word -= 1000;
  return word >= 1 && word <= 21;
}

// strict: all 64 control words present and a node count of zero or more;
// otherwise the first 16 words only, for a damaged root to be reported as
// one.
bool Plausible(const D3plotFormat& f, std::span<const unsigned char> head, bool strict) {
  const std::size_t w = static_cast<std::size_t>(f.word_size);
  if (head.size() < (strict ? 64 : 16) * w) return false;
  if (!KnownFileType(IntWord(f, head.data() + 11 * w))) return false;
  const std::int64_t ndim = IntWord(f, head.data() + 15 * w);
  if (ndim < 2 || ndim > 9) return false;
  const double version = RealWord(f, head.data() + 14 * w);
  // Versions seen are like 960.0 or 971.0; zero comes from some writers.
  if (!std::isfinite(version) || version < 0 || version > 1.0e5) return false;
  return !strict || IntWord(f, head.data() + 16 * w) >= 0;
}

}  // namespace

std::int64_t IntWord(const D3plotFormat& f, const unsigned char* p) {
  if (f.word_size == 4) return static_cast<std::int32_t>(Load32(p, Swap(f)));
  return static_cast<std::int64_t>(Load64(p, Swap(f)));
}

double RealWord(const D3plotFormat& f, const unsigned char* p) {
  if (f.word_size == 4) return std::bit_cast<float>(Load32(p, Swap(f)));
  return std::bit_cast<double>(Load64(p, Swap(f)));
}

std::optional<D3plotFormat> DetectD3plotFormat(std::span<const unsigned char> head) {
  for (bool strict : {true, false})
    for (bool big : {false, true})
      for (int size : {4, 8}) {
        D3plotFormat f{size, big};
        if (Plausible(f, head, strict)) return f;
      }
  return std::nullopt;
}

bool LooksLikeD3plot(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<unsigned char> head(kD3plotProbeBytes);
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  std::fclose(file);
  head.resize(got);
  return DetectD3plotFormat(head).has_value();
}

void ConvertInts(const D3plotFormat& f, const unsigned char* p, std::size_t count, std::int64_t* out) {
  const bool swap = Swap(f);
  if (f.word_size == 4) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(Load32(p + 4 * i, swap));
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int64_t>(Load64(p + 8 * i, swap));
  }
}

void ConvertReals(const D3plotFormat& f, const unsigned char* p, std::size_t count, double* out) {
  const bool swap = Swap(f);
  if (f.word_size == 4) {
    if (!swap) {
      for (std::size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        out[i] = v;
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) out[i] = std::bit_cast<float>(__builtin_bswap32(Load32(p + 4 * i, false)));
    }
  } else if (!swap) {
    std::memcpy(out, p, 8 * count);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = std::bit_cast<double>(__builtin_bswap64(Load64(p + 8 * i, false)));
  }
}

void HostFloats(const D3plotFormat& f, float* words, std::size_t count) {
  if (!Swap(f)) return;
  for (std::size_t i = 0; i < count; ++i)
    words[i] = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(words[i])));
}

namespace {

// Numbers are looked at kLanes at a time: a loop of a fixed count, which
// the compiler vectorizes, then the rest one at a time.
constexpr std::size_t kLanes = 64;

// An exponent of all ones (an infinity or a NaN) carries into the top bit
// when its lowest bit is added: (bits & exponent) + lowest exponent bit.
template <typename Bits, Bits kExponent, typename Value>
bool AllFiniteBits(const Value* values, std::size_t count) {
  constexpr Bits kLowest = kExponent & (~kExponent + 1);
  constexpr Bits kTop = ~(~Bits{0} >> 1);
  Bits carry = 0;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) carry |= (std::bit_cast<Bits>(values[i + k]) & kExponent) + kLowest;
  for (; i < count; ++i) carry |= (std::bit_cast<Bits>(values[i]) & kExponent) + kLowest;
  return (carry & kTop) == 0;
}

void ZeroFlags32(const unsigned char* __restrict words, std::size_t count, std::uint32_t magnitude,
                 std::uint8_t* __restrict out) {
  auto flag = [&](std::size_t k) {
    std::uint32_t v;
    std::memcpy(&v, words + 4 * k, 4);
    return static_cast<std::uint8_t>((v & magnitude) == 0);
  };
  std::size_t k = 0;
  for (; k + kLanes <= count; k += kLanes)
    for (std::size_t j = 0; j < kLanes; ++j) out[k + j] = flag(k + j);
  for (; k < count; ++k) out[k] = flag(k);
}

}  // namespace

bool AllFinite(const float* values, std::size_t count) { return AllFiniteBits<std::uint32_t, 0x7f800000u>(values, count); }
bool AllFinite(const double* values, std::size_t count) { return AllFiniteBits<std::uint64_t, 0x7ff0000000000000u>(values, count); }

void ZeroWordFlags(const D3plotFormat& f, const unsigned char* words, std::size_t count, std::uint8_t* out) {
  if (f.word_size == 4) {
    // The sign bit is the top bit of the word's first byte (big-endian) or
    // of its last (little-endian); as the host loads the word it is then
    // either bit 7 or bit 31.
    ZeroFlags32(words, count, Swap(f) ? 0xffffff7fu : 0x7fffffffu, out);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) out[k] = RealWord(f, words + k * 8) == 0.0;
}

}  // namespace quarvis
