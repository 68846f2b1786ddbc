/*
 * Splits the process's command line, as Linux exposes it under /proc, into arguments and answers
 * from a Lazy, built on the first show_stats call, whether the statistics switch is among them.
 */
#include "base/authored/switches.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/authored/once.h"

namespace authored {

std::vector<std::string> process_arguments() {
  // If the file cannot be opened, the list comes back empty and the switch reads as off.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < all.size()) args.push_back(all.substr(start));
  return args;
}

}  // namespace authored

namespace {

bool build_show_stats() { return has_show_stats(authored::process_arguments()); }
constinit authored::Lazy<bool> SHOW_STATS(build_show_stats);

}  // namespace

bool has_show_stats(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--show-stats") != args.end();
}

bool show_stats() { return SHOW_STATS.get(); }

