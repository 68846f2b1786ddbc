#include <gtest/gtest.h>

#include "base/text/decimal.h"

TEST(ReadDecimal, DigitsWithAnOptionalPlusWithinTheLimit) {
  const struct {
    std::string_view text;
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
  for (const auto& c : cases) EXPECT_EQ(text::read_decimal(c.text, c.max), c.value) << c.text << " max " << c.max;
}
