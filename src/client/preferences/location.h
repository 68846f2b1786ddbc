#pragma once

#include <filesystem>
#include <optional>

namespace preferences {

// The folder an environment variable names when it is set, not empty and absolute; none otherwise.
std::optional<std::filesystem::path> folder_from_env(const char* name);

// "$XDG_CONFIG_HOME/Vantor/preferences.json", else "$HOME/.config/Vantor/preferences.json";
// none when neither variable names an absolute folder. Creates nothing.
std::optional<std::filesystem::path> default_path();

// The companion file beside the preferences file: its name without the last extension followed by
// ".unlocks.json" (preferences.json -> preferences.unlocks.json, .prefs -> .prefs.unlocks.json).
std::filesystem::path unlocks_path(const std::filesystem::path& preferences_path);

}  // namespace preferences
