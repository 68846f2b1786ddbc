/*
 * Checks two strict number readers that take the whole text or nothing: stray spaces, a second
 * sign or trailing characters give nullopt.
 */
#include <gtest/gtest.h>

#include "base/text/decimal.h"

TEST(ReadDecimal, DigitsWithAnOptionalPlusWithinTheLimit) {
  const struct {
    std::string_view text;
    // The limit is inclusive: with max 10, "10" is read and "11" is refused.
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 10, 0},
      {"+7", 10, 7},
      {"007", 10, 7},
      {"10", 10, 10},
      {"11", 10, std::nullopt},
      {"65535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"", 10, std::nullopt},
      {"+", 10, std::nullopt},
      {"++1", 10, std::nullopt},
      {"-1", 10, std::nullopt},
      {" 1", 10, std::nullopt},
      {"1 ", 10, std::nullopt},
      {"1e3", 10000, std::nullopt},
      {"5", 3, std::nullopt},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"99999999999999999999999", UINT64_MAX, std::nullopt},
  };
  // Overflow has to be detected, not wrapped: 18446744073709551616 is 2^64, which would wrap to 0
  // and pass the limit.
  for (const auto& c : cases) EXPECT_EQ(text::read_decimal(c.text, c.max), c.value) << c.text << " max " << c.max;
}

TEST(ReadFiniteFloat, TheWholeTextAsAFiniteNumber) {
  const struct {
    std::string_view text;
    std::optional<float> value;
  } cases[] = {
      {"0.5", 0.5f}, {"+2", 2.0f},        {"-1.25", -1.25f},       {"1e1", 10.0f},          {"", std::nullopt},
      {"+", std::nullopt}, {"++1", std::nullopt}, {"1 ", std::nullopt}, {" 1", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"1e99", std::nullopt}, {"0x1", std::nullopt},
  };
  // Exact comparison works because 0.5, 2, -1.25 and 10 have exact float forms.
  for (const auto& c : cases) EXPECT_EQ(text::read_finite_float(c.text), c.value) << c.text;
}
