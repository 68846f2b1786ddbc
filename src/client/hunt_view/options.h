#pragma once

#include <string>
#include <string_view>

namespace hunt_view {

inline constexpr std::string_view VIEW_AT_OPTION = "--hunt-view-at";

// Ends the program (the ordinary fatal path, status 101) with "--hunt-view-at: " and the reader's error.
[[noreturn]] void fail_view_spec(std::string error);

}  // namespace hunt_view
