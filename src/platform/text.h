#pragma once

#include <string_view>

namespace platform {

// The text without leading and trailing Unicode white space (ASCII blanks and the multi-byte
// spaces of UTF-8 such as U+00A0 and U+3000).
std::string_view trim_space(std::string_view text);

}  // namespace platform
