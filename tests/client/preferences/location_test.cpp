/*
 * Checks where default_path puts the preferences for given values of XDG_CONFIG_HOME and HOME, and
 * how unlocks_path names the companion. The environment belongs to the whole process, so the
 * fixture records both variables before a test and restores them after it. The companion cases
 * only compute paths and touch no files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "client/preferences/location.h"

namespace {

// Sets or unsets the two variables for one test and puts them back afterwards.
class PreferencesLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // Copies the text, because a later setenv may invalidate the pointer from getenv. nullopt
      // keeps an unset variable apart from an empty one, so each is restored as it was.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(PreferencesLocation, ConfigHomeFirstThenHome) {
  set("XDG_CONFIG_HOME", "/cfg");
  set("HOME", "/home/p");
  EXPECT_EQ(preferences::default_path(), std::filesystem::path("/cfg/Vantor/preferences.json"));
  // An empty or relative XDG_CONFIG_HOME counts as unset, and HOME decides.
  for (const char* unusable : {"", "relative/cfg"}) {
    set("XDG_CONFIG_HOME", std::string(unusable));
    EXPECT_EQ(preferences::default_path(), std::filesystem::path("/home/p/.config/Vantor/preferences.json"));
  }
  set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(preferences::default_path(), std::filesystem::path("/home/p/.config/Vantor/preferences.json"));
  set("HOME", std::string("home"));
  // A relative HOME is refused as well, which leaves no folder to use.
  EXPECT_EQ(preferences::default_path(), std::nullopt);
  set("HOME", std::nullopt);
  EXPECT_EQ(preferences::default_path(), std::nullopt);
  EXPECT_EQ(preferences::folder_from_env("HOME"), std::nullopt);
}

TEST(PreferencesUnlocks, CompanionBesideTheFile) {
  using preferences::unlocks_path;
  EXPECT_EQ(unlocks_path("/c/Vantor/preferences.json"), std::filesystem::path("/c/Vantor/preferences.unlocks.json"));
  // Only the last extension gives way, so "my.settings" survives.
  EXPECT_EQ(unlocks_path("/c/my.settings.json"), std::filesystem::path("/c/my.settings.unlocks.json"));
  EXPECT_EQ(unlocks_path("/c/prefs"), std::filesystem::path("/c/prefs.unlocks.json"));
  // A leading dot starts a hidden name, not an extension, so the whole name is kept and the suffix
  // added.
  EXPECT_EQ(unlocks_path("/c/.prefs"), std::filesystem::path("/c/.prefs.unlocks.json"));
  EXPECT_EQ(unlocks_path("/c/.."), std::filesystem::path("/c/...unlocks.json"));
  EXPECT_EQ(unlocks_path("prefs.json"), std::filesystem::path("prefs.unlocks.json"));
}

}  // namespace
