/*
 * Looks for the preview option in an argument list and sorts the answer into three cases; the
 * process's own list comes from the proc file system.
 */
#include "client/hunt_preview/output_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/fatal/fatal.h"

namespace hunt_preview {

namespace {

constexpr std::string_view OPTION = "--hunt-preview";

// The process's arguments as the kernel keeps them: NUL-separated texts.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // The min covers a last text with no NUL after it, where find gives npos. Two NULs in a row
    // yield an empty argument, so positions stay true.
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    args.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

DirRequest output_dir_in(const std::vector<std::string>& args) {
  const auto at = std::find(args.begin(), args.end(), OPTION);
  if (at == args.end()) return std::monostate{};
  const auto value = std::next(at);
  // The value must not look like another option: "--x" counts as missing, while "-x" and an empty
  // text are taken as folders.
  if (value == args.end() || (value->size() >= 2 && value->starts_with("--"))) return MissingDir{};
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> output_dir() {
  const DirRequest request = output_dir_in(process_arguments());
  if (std::holds_alternative<MissingDir>(request)) fatal::end(MISSING_DIR_MESSAGE);
  if (const auto* dir = std::get_if<std::filesystem::path>(&request)) return *dir;
  return std::nullopt;
}

}  // namespace hunt_preview
