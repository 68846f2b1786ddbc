#pragma once

#include <string_view>

namespace version {

inline constexpr std::string_view PRODUCT = "Vantor";
inline constexpr std::string_view VERSION = "0.7.12";
// The game protocol's version; peers of another version are refused at the door.
inline constexpr int PROTOCOL = 7;

}  // namespace version
