/*
 * Types into the menu's name, lobby code and lobby pass fields and checks what Enter commits, what
 * Escape reverts and which keys the field takes for itself. The character filters are tested
 * directly, and the rest goes through the keys helper, whose calls each stand for one batch of
 * input on a fixture that keeps its state between them.
 */
#include <gtest/gtest.h>

#include "client/menu/text_fields.h"
#include "menu_fixture.h"

namespace menu {
namespace {

using ui::MenuScreen;

// Both filters append in place, and the limits of 4 and 16 count the text already there.
TEST(TextFields, CodeAndNameCharacters) {
  const struct {
    bool code;
    std::string start;
    std::string typed;
    std::string text;
  } cases[] = {
      {true, "", "ab01c", "ABC"},            // lower case raised, 0 and 1 refused
      {true, "ABC", "DE", "ABCD"},           // a fifth character is never appended
      {true, "", "z9 \x7f\xc3\xa9", "Z9"},   // blanks, control and multi-byte characters fall away
      {false, "", "Ab_-9 .!", "Ab_-9"},
      {false, "abcdefghijklmno", "pq", "abcdefghijklmnop"},  // the 17th character is dropped
  };
  for (const auto& k : cases) {
    std::string text = k.start;
    if (k.code) type_code(text, k.typed);
    else type_name(text, k.typed);
    EXPECT_EQ(text, k.text) << k.typed;
  }
}

// The flags come in a different order here than in FieldKeys, and since all are bools a mix-up
// would still compile.
FieldOutcome keys(MenuFixture& f, std::string_view typed, bool enter = false, bool escape = false, bool backspace = false) {
  return text_field_keys(FieldContext{f.screen, f.ui, f.flow, f.controls, f.view, f.settings},
                         FieldKeys{typed, backspace, enter, escape});
}

TEST(TextFields, NameIsCheckedOnEnter) {
  const struct {
    const char* typed;
    bool accepted;
    const char* name;
  } cases[] = {{"ab", false, "Old"}, {"", true, ""}, {"New_Name", true, "New_Name"}};
  for (const auto& k : cases) {
    MenuFixture f;
    f.screen = MenuScreen::Settings;
    f.settings.player_name = "Old";
    f.flow.name_entry = true;
    keys(f, k.typed);
    const FieldOutcome out = keys(f, "", true);
    // A refused Enter is not taken and leaves the field open with the old name stored; an empty
    // name is accepted and clears it.
    EXPECT_EQ(out.took_enter, k.accepted) << k.typed;
    EXPECT_EQ(f.flow.name_entry, !k.accepted) << k.typed;
    EXPECT_EQ(f.settings.player_name, k.name);
    EXPECT_EQ(f.ui.preferences_notice, k.accepted ? "" : NAME_RULE_TEXT);
    EXPECT_EQ(out.save, k.accepted && std::string(k.name) != "Old");
  }
  // Escape gives the old name back and ends editing.
  MenuFixture f;
  f.screen = MenuScreen::Settings;
  f.settings.player_name = "Old";
  f.flow.name_entry = true;
  f.flow.name_text = "Old";
  // Typed text goes in before the backspace: Old becomes Older, then Olde. The other order would
  // give Oler.
  keys(f, "er", false, false, true);
  EXPECT_EQ(f.flow.name_text, "Olde");
  keys(f, "", false, true);
  EXPECT_FALSE(f.flow.name_entry);
  EXPECT_EQ(f.flow.name_text, "Old");
  EXPECT_EQ(f.settings.player_name, "Old");
}

TEST(TextFields, LobbyCodeCommitsOnlyAValidCode) {
  MenuFixture f;
  f.screen = MenuScreen::Lobby;
  f.flow.code_entry = true;
  keys(f, "ab2");
  FieldOutcome out = keys(f, "", true);
  // Unlike a bad name, a bad code still takes Enter and closes the field; only the status line
  // reports it.
  EXPECT_TRUE(out.took_enter);
  EXPECT_FALSE(f.flow.pending_lobby_code);
  EXPECT_EQ(f.flow.lobby_status, BAD_CODE_TEXT);
  EXPECT_FALSE(f.flow.code_entry);

  f.flow.code_entry = true;
  // Starts from an empty field, so all four letters fit.
  f.flow.code_text.clear();
  keys(f, "wxyz");
  keys(f, "", true);
  EXPECT_EQ(f.flow.pending_lobby_code, std::optional<std::string>("WXYZ"));

  // Escape cancels and is not also the back key.
  f.flow.code_entry = true;
  out = keys(f, "", false, true);
  EXPECT_TRUE(out.took_escape);
  EXPECT_FALSE(f.flow.code_entry);
}

TEST(TextFields, LobbyPassAndAClosedMenu) {
  MenuFixture f;
  f.flow.pass_entry = true;
  keys(f, "q7rs");
  keys(f, "", true);
  EXPECT_EQ(f.flow.typed_pass, std::optional<std::string>("Q7RS"));
  f.flow.pass_entry = true;
  keys(f, "", false, false, true);
  EXPECT_EQ(f.flow.pass_text, "Q7R");
  keys(f, "", false, true);
  EXPECT_EQ(f.flow.pass_text, "Q7RS");  // Escape reverts to the committed pass

  // With the menu closed neither text nor Enter reaches the field, and the entry stays open.
  MenuFixture closed;
  closed.view.menu_open = false;
  closed.screen = MenuScreen::Lobby;
  closed.flow.code_entry = true;
  keys(closed, "abcd", true);
  EXPECT_EQ(closed.flow.code_text, "");
  EXPECT_TRUE(closed.flow.code_entry);
}

}  // namespace
}  // namespace menu
