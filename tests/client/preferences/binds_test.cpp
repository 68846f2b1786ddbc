/*
 * Checks the table that gives each action one key or mouse button, from the stored JSON to the
 * questions asked of an input frame. read_binds takes the stored names it can parse, gives the
 * other actions their defaults and finds a new key for a default that a stored bind has taken.
 * Names are the stored form and must parse back, while labels are only for show. The press
 * functions look up an action's bind in the table and ask the InputFrame, where begin_input_frame
 * turns a new press into a held one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/preferences/binds.h"

using platform::Key;
using platform::MouseButton;
using platform::MouseButtonKind;

namespace {

// parse throws on malformed text, so the cases hold valid JSON whose content is wrong. read_binds
// takes a pointer because a null one stands for nothing stored.
Binds read(const char* text) {
  const nlohmann::json doc = nlohmann::json::parse(text);
  return read_binds(&doc);
}

Bind of(BindAction action, const Binds& binds) { return binds[static_cast<std::size_t>(action)]; }

}  // namespace

TEST(ReadBinds, NotAnObjectGivesTheDefaults) {
  EXPECT_EQ(read_binds(nullptr), default_binds());
  for (const char* stored : {"3", "\"KeyW\"", "[\"KeyW\"]", "null"}) EXPECT_EQ(read(stored), default_binds()) << stored;
}

TEST(ReadBinds, EdgeTable) {
  // A stored bind beats another action's default. With jump on KeyW, forward loses its key and
  // gets KeyG, or KeyV if reload has stored KeyG. KeyF stored for knife_alt is read as KeyQ,
  // unless another action holds KeyQ; then KeyF stays.
  const struct {
    const char* stored;
    BindAction action;
    Bind expected;
  } cases[] = {
      {R"({"fire": "mouseleft"})", BindAction::Fire, MouseButton{MouseButtonKind::Left}},
      {R"({"fire": 3})", BindAction::Fire, MouseButton{MouseButtonKind::Left}},
      {R"({"fire": "MouseMiddle"})", BindAction::Fire, MouseButton{MouseButtonKind::Middle}},
      {R"({"jump": "KeyW"})", BindAction::Forward, Key::KeyG},
      {R"({"jump": "KeyW"})", BindAction::Jump, Key::KeyW},
      {R"({"jump": "KeyW", "reload": "KeyG"})", BindAction::Forward, Key::KeyV},
      {R"({"knife_alt": "KeyF"})", BindAction::KnifeAlt, Key::KeyQ},
      {R"({"knife_alt": "KeyF", "reload": "KeyQ"})", BindAction::KnifeAlt, Key::KeyF},
      {R"({"reload": "F13"})", BindAction::Reload, Key::KeyR},      // a key outside the bindable ones
      {R"({"pause": "Numpad7", "nonsense": "KeyZ"})", BindAction::Pause, Key::Numpad7},
  };
  for (const auto& c : cases) EXPECT_EQ(of(c.action, read(c.stored)), c.expected) << c.stored;
}

TEST(ReadBinds, TwoActionsReadOnOneBindResetTheWholeTable) {
  // Neither of two stored claims to KeyS can be preferred, so the table is reset as a whole and
  // even the valid KeyF for fire is lost.
  EXPECT_EQ(read(R"({"forward": "KeyS", "back": "KeyS", "fire": "KeyF"})"), default_binds());
}

TEST(Binds, WritingAndReadingTheDefaultsReproducesThem) {
  nlohmann::json stored = nlohmann::json::object();
  const auto names = bind_names(default_binds());
  // Each default bind must have a name, or the dereference would be invalid. Two actions with the
  // same name would overwrite each other here and leave fewer than 17 entries.
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) stored[std::string(BIND_ACTIONS[i].name)] = std::string(*names[i]);
  EXPECT_EQ(stored.size(), 17u);
  EXPECT_EQ(read_binds(&stored), default_binds());
}

TEST(Binds, LabelsAndNames) {
  // A bind that can't be stored has no name and shows a question mark. Among the function keys F12
  // still has a name and F13 has none.
  const struct {
    Bind bind;
    std::string_view label;
    std::optional<std::string_view> name;
  } cases[] = {
      {Key::Numpad7, "NUM7", "Numpad7"},
      {Key::Backquote, "`", "Backquote"},
      {Key::Backslash, "\\", "Backslash"},
      {Key::ControlLeft, "LCTRL", "ControlLeft"},
      {Key::NumpadEnter, "NUMENT", "NumpadEnter"},
      {Key::KeyW, "W", "KeyW"},
      {Key::F12, "F12", "F12"},
      {Key::AudioVolumeMute, "?", std::nullopt},
      {Key::F13, "?", std::nullopt},
      {Key::Unidentified, "?", std::nullopt},
      {MouseButton{MouseButtonKind::Back}, "MB4", "MouseBack"},
      {MouseButton{MouseButtonKind::Forward}, "MB5", "MouseForward"},
      {MouseButton{MouseButtonKind::Other, 7}, "?", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bind_label(c.bind), c.label) << c.label;
    EXPECT_EQ(bind_name(c.bind), c.name) << c.label;
  }
}

TEST(Binds, EveryBindableKeyHasANameThatParsesBack) {
  std::size_t bindable = 0;
  for (std::size_t i = 0; i < platform::key_count; ++i) {
    const auto key = static_cast<Key>(i);
    const auto name = key_code_label(key);
    // Nameless keys are skipped, so it takes the count after the loop to notice a key that gained
    // or lost its name.
    if (!name) continue;
    ++bindable;
    EXPECT_EQ(parse_bind(*name), std::optional<Bind>(key)) << *name;
    EXPECT_NE(bind_label(key), "?") << *name;
  }
  EXPECT_EQ(bindable, BINDABLE_KEY_COUNT);
  // Names are matched with their exact case.
  EXPECT_EQ(parse_bind("keyw"), std::nullopt);
  EXPECT_EQ(parse_bind("MouseLeft"), std::optional<Bind>(MouseButton{MouseButtonKind::Left}));
}

TEST(Binds, ContainFindsTheFirstAction) {
  EXPECT_EQ(binds_contain(default_binds(), Key::KeyQ), std::optional(BindAction::KnifeAlt));
  EXPECT_EQ(binds_contain(default_binds(), Key::KeyF), std::nullopt);
  EXPECT_EQ(binds_contain(default_binds(), MouseButton{MouseButtonKind::Right}), std::optional(BindAction::Scope));
}

TEST(Binds, SanitizeReplacesUnnamedBindsWithTheirDefaults) {
  Binds binds = default_binds();
  binds[static_cast<std::size_t>(BindAction::Fire)] = MouseButton{MouseButtonKind::Other, 9};
  binds[static_cast<std::size_t>(BindAction::Reload)] = Key::F20;
  // KeyJ has a name and is free, so it must survive while the two nameless binds around it go back
  // to their defaults.
  binds[static_cast<std::size_t>(BindAction::Jump)] = Key::KeyJ;
  Binds expected = default_binds();
  expected[static_cast<std::size_t>(BindAction::Jump)] = Key::KeyJ;
  EXPECT_EQ(sanitize_binds(binds), expected);
}

TEST(Binds, HeldAndJustPressedFollowTheInputFrame) {
  platform::InputFrame input;
  platform::press_key(input, Key::KeyW);
  platform::press_mouse(input, MouseButton{MouseButtonKind::Left});
  const Binds binds = default_binds();
  EXPECT_TRUE(bind_held(binds, BindAction::Forward, input));
  EXPECT_TRUE(bind_just_pressed(binds, BindAction::Fire, input));
  EXPECT_FALSE(bind_held(binds, BindAction::Back, input));
  // A new frame clears the presses but not what is held down.
  platform::begin_input_frame(input);
  EXPECT_TRUE(bind_held(binds, BindAction::Fire, input));
  EXPECT_FALSE(bind_just_pressed(binds, BindAction::Fire, input));
}

TEST(Binds, FirstPressedTakesTheFirstPairInListOrder) {
  const Binds binds = default_binds();
  const std::array<std::pair<BindAction, std::uint8_t>, 3> stances = {
      {{BindAction::DroneOffensive, 0}, {BindAction::DroneObjective, 1}, {BindAction::DroneDefensive, 2}}};
  platform::InputFrame input;
  EXPECT_EQ(first_pressed(stances, binds, input), NONE_PRESSED);
  platform::press_key(input, std::get<Key>(binds[static_cast<std::size_t>(BindAction::DroneDefensive)]));
  EXPECT_EQ(first_pressed(stances, binds, input), 2);
  // Both keys now count as pressed in this frame. The offensive one came later but stands first in
  // the list, so its value 0 wins: list order decides, not the order of pressing.
  platform::press_key(input, std::get<Key>(binds[static_cast<std::size_t>(BindAction::DroneOffensive)]));
  EXPECT_EQ(first_pressed(stances, binds, input), 0);
  platform::begin_input_frame(input);  // held, no longer pressed this frame
  EXPECT_EQ(first_pressed(stances, binds, input), NONE_PRESSED);
  EXPECT_EQ(first_pressed({}, binds, input), NONE_PRESSED);
}
