/*
 * Answers two information flags on standard output with status 0, and otherwise prints a message
 * to standard error and returns 1. The version flag is tested first, so it wins when both are
 * given.
 */
#include "main/launch.h"

#include <algorithm>
#include <iostream>

#include "main/version.h"

namespace launch {

namespace {

bool has_flag(const std::vector<std::string>& args, const std::string& flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

}  // namespace

int run_main(const std::vector<std::string>& args) {
  if (has_flag(args, "--version")) {
    std::cout << version::PRODUCT << ' ' << version::VERSION << '\n';
    return 0;
  }
  if (has_flag(args, "--protocol")) {
    std::cout << version::PROTOCOL << '\n';
    return 0;
  }
  std::cerr << "The game client is not available in this build.\n";
  return 1;
}

}  // namespace launch
