#include "common/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>

namespace quarvis {
namespace {

TEST(NumberFormat, GeneralNotationMatchesSixSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},           {0.5, "0.5"},         {-2.25, "-2.25"},       {123456.0, "123456"},
      {1234567.0, "1.23457e+06"}, {0.0001, "0.0001"}, {0.00001234, "1.234e-05"}, {100.0, "100"},
      {1e100, "1e+100"},    {0.0, "0"},           {-0.0, "-0"},           {3.14159265, "3.14159"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
}

TEST(NumberFormat, GeneralNotationAgreesWithPrintfOverManyValues) {
  // The model file's readers in other tools read what printf's %g writes.
  double v = 1.0e-7;
  for (int i = 0; i < 2000; ++i, v *= -1.0137) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g", v);
    ASSERT_EQ(FormatGeneral(v), expected);
  }
}

TEST(NumberFormat, GeneralNotationAgreesWithPrintfOnRandomAndTieValues) {
  // Values of every magnitude, values with few digits (exact ties after
  // rounding, such as 2.5e-05 or 100000.5), and values next to powers of ten.
  std::uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  char expected[64], field[64];
  auto check = [&](double v) {
    std::snprintf(expected, sizeof expected, "%g", v);
    ASSERT_EQ(FormatGeneral(v), expected) << std::hexfloat << v;
    // In place in a field, as the scenes' point lines write it; the widths
    // around the longest text (13 chars) too.
    for (int width : {20, 13, 12}) {
      std::snprintf(expected, sizeof expected, "%*g", width, v);
      ASSERT_EQ(std::string(field, WriteGeneralRightAligned(field, v, width)), expected)
          << std::hexfloat << v << " in " << width;
    }
  };
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = next();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) check(v);
    const double scale = std::pow(10.0, static_cast<int>(next() % 44) - 22);
    check(static_cast<double>(static_cast<std::int64_t>(next() % 20000001) - 10000000) * scale);
    check(static_cast<double>(next() % 2000001) / 2.0 * scale);
  }
  for (int e = -20; e <= 22; ++e) {
    const double p = std::pow(10.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p * 0.9999995, p * 0.99999949999,
                     p * 0.99999950001, -p})
      check(v);
  }
}

TEST(NumberFormat, RightAlignment) {
  std::string s;
  AppendRightAligned(s, "42", 5);
  AppendRightAligned(s, "123456", 3);
  EXPECT_EQ(s, "   42123456");
  // Numbers written in place as printf's %*g writes them.
  for (double v : {0.0, -0.0, 1.5, -123456789.0, 2.5e-05, -1.7976931348623157e308, 4.9406564584124654E-324}) {
    for (int width : {0, 8, 13, 20}) {
      char expected[64], buf[64];
      std::snprintf(expected, sizeof expected, "%*g", width, v);
      EXPECT_EQ(std::string(buf, WriteGeneralRightAligned(buf, v, width)), expected) << v << " in " << width;
    }
  }
}

TEST(NumberFormat, ParsesIntegersAndRejectsEverythingElse) {
  std::int32_t v = 7;
  EXPECT_TRUE(ParseInt32("12", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(ParseInt32("-3", v));
  EXPECT_EQ(v, -3);
  EXPECT_TRUE(ParseInt32("+5", v));
  EXPECT_EQ(v, 5);
  for (const char* bad : {"", "1.5", "12abc", "abc", "2147483648", "+-1", "0x10", "+"}) {
    v = 99;
    EXPECT_FALSE(ParseInt32(bad, v)) << bad;
    EXPECT_EQ(v, 99) << bad;
  }
}

TEST(NumberFormat, ParsesFiniteRealsOnly) {
  struct Case {
    const char* text;
    double value;
  } good[] = {{"1", 1.0}, {"-2.5", -2.5}, {"1.0E+02", 100.0}, {"3e-3", 0.003}, {".5", 0.5}, {"+7.25", 7.25}, {"1.", 1.0}};
  for (const Case& c : good) {
    double v = 0;
    EXPECT_TRUE(ParseReal(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  for (const char* bad : {"", "nan", "inf", "-inf", "1e999", "1.0x", "e5", "--1", "0x1p3"}) {
    double v = 42;
    EXPECT_FALSE(ParseReal(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace quarvis
