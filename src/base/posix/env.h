#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace posix {

// The variable's value when it is set and is valid UTF-8 (it may be empty); none otherwise.
std::optional<std::string> env_var(const char* name);

// The full path of the running executable, none when the system cannot say.
std::optional<std::filesystem::path> executable_path();

bool is_valid_utf8(std::string_view text);

// The process's peak resident set so far (VmHWM in /proc/self/status), in bytes; none when unreadable.
std::optional<std::uint64_t> peak_resident_bytes();

}  // namespace posix
