/*
 * These tests hold the key table to its names and to SDL's scancodes, in both directions. A name
 * must lead to a key and back to the same name, and a key to a scancode and back to the same key.
 * Whatever has no place in the table must give an empty result or Key::Unidentified.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "engine/platform/keys.h"
#include "engine/platform/window.h"

namespace platform {
namespace {

// The key names the game's binds store.
constexpr std::array<std::string_view, 39> kBindableOthers = {
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Equal", "Minus", "Period",
    "Quote", "Semicolon", "Slash", "AltLeft", "AltRight", "Backspace", "CapsLock", "ControlLeft",
    "ControlRight", "Enter", "ShiftLeft", "ShiftRight", "Space", "Tab", "Delete", "End", "Home",
    "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "NumpadAdd",
    "NumpadDecimal", "NumpadDivide", "NumpadEnter", "NumpadMultiply", "NumpadSubtract", "Escape"};

// The total comes from 39 listed names, 26 letters, 10 digits, 10 numpad digits and 12 function
// keys, which makes 97. Since the names go into a set, one listed twice would make the count fall
// short.
TEST(Keys, EveryBindableNameIsAKey) {
  std::set<std::string> names(kBindableOthers.begin(), kBindableOthers.end());
  for (char c = 'A'; c <= 'Z'; ++c) names.insert(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c) {
    names.insert(std::string("Digit") + c);
    names.insert(std::string("Numpad") + c);
  }
  for (int f = 1; f <= 12; ++f) names.insert("F" + std::to_string(f));
  ASSERT_EQ(names.size(), 97u);
  for (const std::string& name : names) {
    const auto key = key_from_name(name);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_EQ(key_name(*key), name);
  }
}

// Lookup is by exact text, so a change of case or a trailing space is refused. "Unidentified" is a
// name that key_name gives out but key_from_name doesn't accept, so it can't be stored as a bind
// and read back as a key.
TEST(Keys, NamesAreExactAndUnique) {
  EXPECT_FALSE(key_from_name("keyw"));
  EXPECT_FALSE(key_from_name("KeyW "));
  EXPECT_FALSE(key_from_name(""));
  EXPECT_FALSE(key_from_name("Unidentified"));
  EXPECT_EQ(key_name(Key::Unidentified), "Unidentified");
  EXPECT_EQ(key_name(static_cast<Key>(60000)), "Unidentified");
  std::set<std::string_view> seen;
  // The loop leaves out value 0 and asks every other value for a name of its own that leads back
  // to it. A key added without a name would come out as "Unidentified" and fail the second check.
  for (std::size_t i = 1; i < key_count; ++i) {
    const Key key = static_cast<Key>(i);
    EXPECT_TRUE(seen.insert(key_name(key)).second) << key_name(key);
    EXPECT_EQ(key_from_name(key_name(key)), key);
  }
}

TEST(Keys, ScancodesMapBothWays) {
  struct Case {
    std::string_view name;
    SDL_Scancode scancode;
  };
  const Case cases[] = {
      {"KeyW", SDL_SCANCODE_W},           {"Space", SDL_SCANCODE_SPACE},
      {"ShiftLeft", SDL_SCANCODE_LSHIFT}, {"ControlLeft", SDL_SCANCODE_LCTRL},
      {"ArrowUp", SDL_SCANCODE_UP},       {"Digit1", SDL_SCANCODE_1},
      {"Digit0", SDL_SCANCODE_0},         {"Numpad7", SDL_SCANCODE_KP_7},
      {"Backquote", SDL_SCANCODE_GRAVE},  {"Quote", SDL_SCANCODE_APOSTROPHE},
      {"Enter", SDL_SCANCODE_RETURN},     {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"F11", SDL_SCANCODE_F11},          {"Escape", SDL_SCANCODE_ESCAPE},
      {"MediaPlayPause", SDL_SCANCODE_AUDIOPLAY},
  };
  for (const Case& c : cases) {
    const Key key = *key_from_name(c.name);
    EXPECT_EQ(key_to_scancode(key), c.scancode) << c.name;
    EXPECT_EQ(key_from_scancode(c.scancode), key) << c.name;
  }
  // This round trip also demands a different scancode for each key: if two keys shared one, the
  // way back could name only one of them.
  for (std::size_t i = 1; i < key_count; ++i) {
    const Key key = static_cast<Key>(i);
    EXPECT_EQ(key_from_scancode(key_to_scancode(key)), key) << key_name(key);
  }
  EXPECT_EQ(key_from_scancode(SDL_SCANCODE_UNKNOWN), Key::Unidentified);
  // This is a real SDL scancode for which there is no Key. The next two values lie just outside
  // SDL's range, below zero and at its end, and must be turned away as well.
  EXPECT_EQ(key_from_scancode(SDL_SCANCODE_KP_HEXADECIMAL), Key::Unidentified);
  EXPECT_EQ(key_from_scancode(-3), Key::Unidentified);
  EXPECT_EQ(key_from_scancode(SDL_NUM_SCANCODES), Key::Unidentified);
}

}  // namespace
}  // namespace platform
