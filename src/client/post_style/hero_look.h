#pragma once

// The readers of the look document ("hero.js"): every value has a fixed key, default and (numbers)
// range compiled in here, so a missing, mistyped or out-of-range value never breaks the look.

#include <array>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace post_style {

// The number under `key`, clamped to the key's range; its default when the document has no number
// there. A key outside the table ends the program with "a hero.js number".
float read_number(const nlohmann::json& document, std::string_view key);

// The colour under `key` as red, green, blue, alpha; the key's default when the document has no
// "#rrggbb" text there. A key outside the table ends the program with "a hero.js colour".
std::array<float, 4> read_colour(const nlohmann::json& document, std::string_view key);

}  // namespace post_style
