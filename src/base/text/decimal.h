#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// A count or a port as typed on a command line or in an environment variable: one optional leading
// "+", then decimal digits only (leading zeros allowed), at most `max`. Anything else, the empty text
// included, reads as nothing.
std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max = UINT64_MAX);

// A decimal number as typed on a command line: one optional leading "+", then a finite float in the
// general notation using the whole text. Anything else, the empty text included, reads as nothing.
std::optional<float> read_finite_float(std::string_view text);

}  // namespace text
