#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// A count or a port as typed on a command line or in an environment variable: one optional leading
// "+", then decimal digits only (leading zeros allowed), at most `max`. Anything else, the empty text
// included, reads as nothing.
std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max = UINT64_MAX);

}  // namespace text
