/*
 * Exercises the moving of gamepad focus through menus. focus_list turns a screen and four flags
 * into an ordered list of entries, focus_step moves a signed number of places through such a list,
 * and focus_check turns an entry foreign to a screen into none. The three work in a chain: a focus
 * dropped by the check is the none from which the next step starts at an end of the new list.
 */
#include <gtest/gtest.h>

#include "client/gamepad/focus.h"

namespace gamepad {
namespace {

using K = ui::ActionKind;
using ui::act;
using ui::MenuScreen;

// Compares against a single entry, so a pair fails here even if one of its two actions matches.
bool is(const FocusEntry& e, K kind, std::uint8_t value = 0) {
  return entries_equal(e, FocusEntry::single(act(kind, value)));
}

TEST(GamepadFocus, StepsWrapBothWays) {
  const std::vector<FocusEntry> title = focus_list(MenuScreen::Title, {});
  // The expectations below rest on the order OpenPlay, OpenSettings, Quit, at indices 0 to 2.
  ASSERT_EQ(title.size(), 3u);
  EXPECT_TRUE(is(focus_step(title, FocusEntry::single(act(K::Quit)), 1), K::OpenPlay));
  EXPECT_TRUE(is(focus_step(title, FocusEntry::single(act(K::OpenPlay)), -1), K::Quit));
  EXPECT_TRUE(is(focus_step(title, FocusEntry::single(act(K::OpenSettings)), 2), K::OpenPlay));  // next-to-last + 2
  EXPECT_TRUE(is(focus_step(title, FocusEntry::none(), 1), K::OpenPlay));
  // With no focus, a step back enters at the last entry, as a step forward enters at the first.
  EXPECT_TRUE(is(focus_step(title, FocusEntry::none(), -1), K::Quit));
  EXPECT_TRUE(is(focus_step(title, FocusEntry::single(act(K::OpenSettings)), 0), K::OpenSettings));
  // An empty list has no end to start from, so the result stays none.
  EXPECT_EQ(focus_step({}, FocusEntry::none(), 1).kind, FocusEntry::Kind::None);
}

TEST(GamepadFocus, CheckDropsAFocusFromAnotherScreen) {
  const FocusEntry duel = FocusEntry::single(act(K::DuelVsBot));
  EXPECT_EQ(focus_check(duel, MenuScreen::Title, {}).kind, FocusEntry::Kind::None);
  EXPECT_TRUE(is(focus_check(duel, MenuScreen::Solo, {}), K::DuelVsBot));
  // Then the next step starts from an end of the new list.
  EXPECT_TRUE(is(focus_step(focus_list(MenuScreen::Title, {}), FocusEntry::none(), 1), K::OpenPlay));
}

TEST(GamepadFocus, PairsAndPayloads) {
  const std::vector<FocusEntry> rooms = focus_list(MenuScreen::Servers, {});
  const FocusEntry tab2 = FocusEntry::single(act(K::BrowserTab, 2));
  EXPECT_FALSE(entries_equal(tab2, rooms[0]));  // a single is not the pair it belongs to
  EXPECT_TRUE(entries_equal(rooms[0], FocusEntry::pair(act(K::BrowserTab, 0), act(K::BrowserTab, 2))));
  EXPECT_FALSE(actions_equal(act(K::PickRifle, 1), act(K::PickRifle, 2)));
  EXPECT_TRUE(actions_equal(act(K::Back, 1), act(K::Back, 2)));  // the tag alone decides
  EXPECT_EQ(focus_list(MenuScreen::Arsenal, {}).size(), 13u + 4u + 8u + 1u);
  EXPECT_EQ(focus_list(MenuScreen::Maps, {}).size(), 13u + 2u + 1u + 1u);
}

TEST(GamepadFocus, ListsFollowTheFlags) {
  // The second flag alone strips the bot entries from the Solo screen and leaves Back.
  const std::vector<FocusEntry> solo_online = focus_list(MenuScreen::Solo, {false, true, false, false});
  ASSERT_EQ(solo_online.size(), 1u);
  EXPECT_TRUE(is(solo_online[0], K::Back));
  EXPECT_TRUE(is(focus_list(MenuScreen::Pause, {true, false, false, false})[0], K::Resume));
  EXPECT_TRUE(is(focus_list(MenuScreen::Pause, {false, false, true, false})[0], K::PlayAgain));
  const std::vector<FocusEntry> over_online = focus_list(MenuScreen::Pause, {false, true, true, true});
  ASSERT_EQ(over_online.size(), 6u);
  EXPECT_TRUE(is(over_online[1], K::ChooseMapPause));
  EXPECT_EQ(focus_list(MenuScreen::Pause, {false, false, false, false}).size(), 3u);
  EXPECT_EQ(focus_list(MenuScreen::Lobby, {}).size(), 15u);
}

}  // namespace
}  // namespace gamepad
