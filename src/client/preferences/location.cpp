/*
 * Derives the two preferences paths from environment variables and path arithmetic, without
 * touching the file system.
 */
#include "client/preferences/location.h"

#include <cstdlib>

namespace preferences {

namespace {

constexpr const char* CONFIG_HOME_VAR = "XDG_CONFIG_HOME";
constexpr const char* HOME_VAR = "HOME";
constexpr const char* HOME_CONFIG_FOLDER = ".config";
constexpr const char* PRODUCT_FOLDER = "Vantor";
constexpr const char* PREFERENCES_FILE = "preferences.json";
constexpr const char* UNLOCKS_ENDING = ".unlocks.json";

}  // namespace

std::optional<std::filesystem::path> folder_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> default_path() {
  std::optional<std::filesystem::path> config = folder_from_env(CONFIG_HOME_VAR);
  // An unset, empty or relative XDG_CONFIG_HOME falls through to HOME and is not an error.
  if (!config) {
    const std::optional<std::filesystem::path> home = folder_from_env(HOME_VAR);
    if (!home) return std::nullopt;
    config = *home / HOME_CONFIG_FOLDER;
  }
  return *config / PRODUCT_FOLDER / PREFERENCES_FILE;
}

std::filesystem::path unlocks_path(const std::filesystem::path& preferences_path) {
  // The stem keeps names without a dot, names whose only dot leads, and ".." whole.
  std::filesystem::path name = preferences_path.filename().stem();
  // `+=` extends the file name itself, where `/` would add a folder level. Only the last extension
  // is dropped: "a/prefs.v2.json" gives "a/prefs.v2.unlocks.json".
  name += UNLOCKS_ENDING;
  return preferences_path.parent_path() / name;
}

}  // namespace preferences
