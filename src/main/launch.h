#pragma once

#include <string>
#include <vector>

namespace launch {

// Runs the process's role for the given argument list (program name first); returns the exit status.
int run_main(const std::vector<std::string>& args);

}  // namespace launch
