/*
 * Checks that parse_menu_look trims outer spaces and ignores case, but gives nullopt for blank
 * text, inner spaces or extra characters.
 */
#include <gtest/gtest.h>

#include "client/preferences/look_names.h"

TEST(ParseMenuLook, Cases) {
  const struct {
    std::string_view text;
    std::optional<std::uint8_t> look;
  } cases[] = {
      {" Dither ", 1}, {"TERMINAL", 2}, {"clean", 0}, {"unscoped", 3},
      {"unscoped.", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"dith er", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_menu_look(c.text), c.look) << c.text;
}
