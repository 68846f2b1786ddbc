#pragma once

#include <string>
#include <string_view>

// The loose matching of names typed by players or stored in files: surrounding Unicode white space is
// ignored and ASCII letters compare without case; other bytes (non-ASCII letters included) stay as they are.
namespace text {

// Length of the Unicode white-space character (White_Space property, UTF-8) that starts `s`; 0 for none.
std::size_t leading_space_length(std::string_view s);

// `s` without leading and trailing Unicode white space.
std::string_view trim_space(std::string_view s);

// True when `s` holds nothing but Unicode white space (the empty text included).
bool is_blank(std::string_view s);

// A copy with A..Z turned into a..z; every other byte unchanged.
std::string ascii_lower(std::string_view s);

// Equal lengths and equal bytes with ASCII letters compared without case, in time that depends only on
// the length: for secrets such as tickets, where an early exit would tell a guesser how much was right.
bool equal_folded_constant_time(std::string_view a, std::string_view b);

// trim_space, then ascii_lower: the key that loose lookups compare against their tables.
std::string loose_key(std::string_view s);

}  // namespace text
