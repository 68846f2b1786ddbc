#pragma once

#include <string_view>

#include "game/ladder/ladder.h"

namespace version {

inline constexpr std::string_view PRODUCT = "Vantor";
inline constexpr std::string_view VERSION = "0.7.12";
// The game protocol's version; peers of another version are refused at the door.
inline constexpr int PROTOCOL = ladder::CURRENT_PROTOCOL;
// The matchmaker's protocol, printed as "q" and the number.
inline constexpr std::string_view MATCHMAKER_PROTOCOL_PREFIX = "q";
inline constexpr int MATCHMAKER_PROTOCOL = 1;

}  // namespace version
