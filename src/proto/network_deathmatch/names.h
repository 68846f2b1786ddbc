#pragma once

#include <string>
#include <string_view>

namespace network_deathmatch {

// A player name as rooms and lobbies show it: ASCII letters, digits, space, "-" and "_" kept (letters
// upper-cased), everything else dropped, cut after 16 kept characters, then trimmed of spaces. May be
// empty; callers that need a name supply their own default.
std::string sanitize_name(std::string_view text);

}  // namespace network_deathmatch
