#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The screen looks of the post pass, by number: 0 clean, 1 dither, 2 terminal, 3 unscoped.
inline constexpr std::array<std::string_view, 4> LOOK_NAMES = {"clean", "dither", "terminal", "unscoped"};

// The look number a name gives (trimmed, ASCII case ignored), none for any other text.
std::optional<std::uint8_t> parse_menu_look(std::string_view text);
