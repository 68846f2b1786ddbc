#pragma once

#include <string>
#include <string_view>

// Upper case by the whole Unicode table, for labels written in capitals: full mappings, so a character
// may grow ("ß" is "SS", "ﬃ" is "FFI"), and no dependence on the process's locale.
namespace text {

// Appends the UTF-8 upper case of one code point.
void append_upper(std::string& out, char32_t code);
// The upper case of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::string upper(std::string_view utf8);

}  // namespace text
