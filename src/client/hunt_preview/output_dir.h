#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hunt_preview {

inline constexpr const char* MISSING_DIR_MESSAGE = "--hunt-preview requires an output directory";

// What the arguments say about the preview: not asked for, its folder, or the option without a folder.
struct MissingDir {};
using DirRequest = std::variant<std::monostate, std::filesystem::path, MissingDir>;

// The folder after the first exact "--hunt-preview" of `args` (program name first). The option is
// without a folder when it is last or followed by a text of two or more bytes starting with "--".
DirRequest output_dir_in(const std::vector<std::string>& args);

// output_dir_in over the process's own arguments; the option without a folder is a fatal failure.
std::optional<std::filesystem::path> output_dir();

}  // namespace hunt_preview
