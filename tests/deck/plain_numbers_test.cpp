/*
 * Tests the plain real and int32 parsers against the general ParseReal and ParseInt32. Any text a
 * plain parser accepts must also be accepted by the general one, with the same value, bit for bit
 * for reals. One test runs a fixed list of edge texts; the other runs 200000 random reals printed
 * in fixed and exponent form.
 */
#include "deck/plain_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/number_format.h"

namespace quarvis {
namespace {

// The plain parsers stand in for the general ones: where they take a text,
// the value must be the general parser's to the bit, and they must take
// nothing the general parser refuses.
void ExpectAsGeneral(const std::string& text) {
  double plain = 0, general = 0;
  if (ParsePlainReal(text, plain)) {
    ASSERT_TRUE(ParseReal(text, general)) << text;
    // memcmp compares the bits, so -0 against 0 counts as a difference, which == would miss.
    EXPECT_EQ(std::memcmp(&plain, &general, sizeof plain), 0) << text << ": " << plain << " against " << general;
  }
  std::int32_t i = 0, j = 0;
  if (ParsePlainInt32(text, i)) {
    ASSERT_TRUE(ParseInt32(text, j)) << text;
    EXPECT_EQ(i, j) << text;
  }
}

TEST(PlainNumbers, TakeOnlyWhatTheGeneralParserReadsAlike) {
  for (const char* text :
       {"0", "-0", "-0.0000000E+00", "0.0000000E+00", "1.5", "+1.5", "-.5", ".5", "5.", "1e5", "1E-5", "-9.0000000E+02",
        "5.5624000E+00", "123456789", "+123456789", "1234567890", "2147483647", "9007199254740993", "1.7976931348623157e308",
        "4.9e-324", "1e22", "1e23", "123456789012345678901", "0.1", "0.3", "1e", "1e+", "e5", ".", "-", "+", "+-1", "1.0.0",
        "1,5", " 1", "1 ", "1.5d3", "1.5-3", "inf", "nan", "0x10", "1e99999", "00000000000000000001.5"})
    ExpectAsGeneral(text);
  // Beyond matching, "1e" with no exponent digits must be refused outright.
  EXPECT_FALSE([] { double v; return ParsePlainReal("1e", v); }());
  EXPECT_FALSE([] { std::int32_t v; return ParsePlainInt32("1234567890", v); }()) << "ten digits may not fit";
}

TEST(PlainNumbers, RandomRealsInTheDeckFormatsParseToTheSameBits) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30), digits(1, 17);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    // Values span about 1e-30 to 1e31 with either sign; for example, 5.0 times 10^-3 gives 0.005.
    const double v = mantissa(random) * std::pow(10.0, exponent(random));
    const int d = digits(random);
    // Odd i prints in exponent form and even i in fixed form, each with d digits after the point.
    std::snprintf(text, sizeof text, i % 2 ? "%.*E" : "%.*f", d, v);
    ExpectAsGeneral(text);
  }
}

}  // namespace
}  // namespace quarvis
