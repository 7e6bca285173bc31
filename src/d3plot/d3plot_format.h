#pragma once
// Word size and byte order of a d3plot file, told from its control words, and
// the bulk conversion of its words into native numbers.
//
// A d3plot file is a sequence of words of 4 or 8 bytes, written in the byte
// order of the machine that wrote it. Neither is stored in the file, so both
// are inferred: word 11 (the file type, less 1000 when above 1000) must name a
// known file type, word 15 (NDIM) must lie between 2 and 9 and word 14
// (VERSION) must be a plausible floating point version number. Of the four
// combinations at most one passes these tests on a real file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quarvis {

struct D3plotFormat {
  int word_size = 4;  // bytes per word: 4 or 8
  bool big_endian = false;
};

// Bytes of a file's beginning that DetectD3plotFormat needs to see.
inline constexpr std::size_t kD3plotProbeBytes = 64 * 8;

// The format whose control words are plausible in `head` (the first bytes of a
// file), or nothing. A format that passes with all 64 words is preferred; a
// head that passes only on its first 16 words (a root cut short, a negative
// node count) still gives a format, so that its damage is reported as a
// d3plot's.
std::optional<D3plotFormat> DetectD3plotFormat(std::span<const unsigned char> head);

// True when the file at `path` begins like a d3plot root (or member written
// with control words): a text file such as a deck or a ".tme" history never
// does. False when it cannot be read.
bool LooksLikeD3plot(const std::string& path);

// Converts `count` words at `bytes` (in the file's format) to native numbers:
// integer words (4 or 8 bytes, two's complement) or floating point words
// (IEEE single or double precision).
void ConvertInts(const D3plotFormat& format, const unsigned char* bytes, std::size_t count, std::int64_t* out);
void ConvertReals(const D3plotFormat& format, const unsigned char* bytes, std::size_t count, double* out);

// Puts `count` single precision words read as they lie in the file into the
// host's byte order, in place (a file of 4-byte words).
void HostFloats(const D3plotFormat& format, float* words, std::size_t count);

// True when every one of `count` host-order numbers is finite (no infinity
// or NaN). Looks only at the exponent bits, in blocks the compiler turns into
// vector instructions, so that checking a state's positions costs little
// beside reading them.
bool AllFinite(const float* values, std::size_t count);
bool AllFinite(const double* values, std::size_t count);

// Deletion flags: out[k] = 1 where word k is 0.0 or -0.0 (all bits but the
// sign clear), 0 otherwise, for `count` words in the file's format.
void ZeroWordFlags(const D3plotFormat& format, const unsigned char* words, std::size_t count, std::uint8_t* out);

// One word at `bytes`.
std::int64_t IntWord(const D3plotFormat& format, const unsigned char* bytes);
double RealWord(const D3plotFormat& format, const unsigned char* bytes);

}  // namespace quarvis
