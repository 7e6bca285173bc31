// The block-wise checks of d3plot words: finite numbers and deletion flags,
// for every length around the blocks they work in and every place of a word
// that changes the answer.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "d3plot/d3plot_format.h"

namespace quarvis {
namespace {

template <typename T>
void ExpectAllFiniteFindsEveryPlace() {
  using Limits = std::numeric_limits<T>;
  // Finite values with every exponent but the largest, and both zeros.
  const T finite[] = {T(0), -T(0), Limits::denorm_min(), Limits::min(), T(1.5), -T(3e10), Limits::max(), Limits::lowest()};
  const T bad[] = {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN(), Limits::infinity(),
                   -Limits::infinity()};
  for (std::size_t count : {0, 1, 63, 64, 65, 130, 200}) {
    std::vector<T> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = finite[i % std::size(finite)];
    EXPECT_TRUE(AllFinite(values.data(), count)) << count;
    for (std::size_t place = 0; place < count; ++place)
      for (T b : bad) {
        const T kept = values[place];
        values[place] = b;
        EXPECT_FALSE(AllFinite(values.data(), count)) << count << " " << place << " " << b;
        values[place] = kept;
      }
  }
}

TEST(D3plotFormatTest, AllFiniteFindsAnyInfinityOrNaN) {
  ExpectAllFiniteFindsEveryPlace<float>();
  ExpectAllFiniteFindsEveryPlace<double>();
}

// 0.0 and -0.0 flag a deleted element, any other word (the smallest
// denormal, words whose only other bit is in the sign's byte) does not, in
// each word size and byte order.
TEST(D3plotFormatTest, ZeroWordFlagsInEveryFormat) {
  for (int size : {4, 8})
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (big ? " big-endian" : " little-endian"));
      const D3plotFormat format{size, big};
      for (std::size_t count : {1, 63, 64, 65, 129}) {
        std::vector<unsigned char> words(count * static_cast<std::size_t>(size));
        std::vector<std::uint8_t> expected(count);
        for (std::size_t k = 0; k < count; ++k) {
          // The words cycle through 0.0, -0.0, 1.0, the smallest denormal and
          // a word with the bit next to the sign set.
          const int kind = static_cast<int>(k % 5);
          std::uint64_t bits = 0;
          const std::uint64_t sign = size == 4 ? 0x80000000u : 0x8000000000000000u;
          if (kind == 1) bits = sign;
          if (kind == 2) bits = size == 4 ? std::bit_cast<std::uint32_t>(1.0f) : std::bit_cast<std::uint64_t>(1.0);
          if (kind == 3) bits = 1;
          if (kind == 4) bits = sign >> 1;
          expected[k] = kind < 2;
          for (int b = 0; b < size; ++b) {
            const unsigned char byte = static_cast<unsigned char>(bits >> (8 * b));
            words[k * static_cast<std::size_t>(size) + static_cast<std::size_t>(big ? size - 1 - b : b)] = byte;
          }
        }
        std::vector<std::uint8_t> flags(count, 7);
        ZeroWordFlags(format, words.data(), count, flags.data());
        EXPECT_EQ(flags, expected) << count;
      }
    }
}

}  // namespace
}  // namespace quarvis
