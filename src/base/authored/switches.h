#pragma once

// The process arguments and the "--show-stats" switch, read once.

#include <string>
#include <vector>

// "--show-stats" is one of the process arguments (the program name included).
bool show_stats();
bool has_show_stats(const std::vector<std::string>& args);

namespace authored {

// The process arguments, the program name first.
std::vector<std::string> process_arguments();

}  // namespace authored
