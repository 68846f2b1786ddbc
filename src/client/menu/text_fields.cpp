/*
 * Turns one frame's typed text and editing keys into changes to the menu field being edited, and
 * commits or drops that field. settings_name_keys gathers the keys from the input frame and hands
 * them to text_field_keys, which picks the field by screen and entry flag and reports back through
 * FieldOutcome. The system then acts on the outcome, removing the used keys from the frame and
 * saving the preferences. Drafts and entry flags live in MenuFlow, so a half-typed field carries
 * over from frame to frame.
 */
#include "client/menu/text_fields.h"

#include "client/play/helpers.h"
#include "client/preferences/stored.h"
#include "proto/lobby/codes.h"

namespace menu {

namespace {

bool code_char(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '2' && ch <= '9'); }

bool name_char(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
}

// Typed text may carry several characters a frame (a paste, fast typing); multi-byte characters never
// match the ASCII rules and fall away byte by byte.
template <typename Accept>
void append_accepted(std::string& text, std::string_view typed, std::size_t limit, Accept accept) {
  for (char ch : typed) {
    if (text.size() >= limit) return;
    if (accept(ch)) text.push_back(ch);
  }
}

}  // namespace

void type_code(std::string& text, std::string_view typed) {
  // The character is taken by reference so that the raised letter is what gets appended: "a0b1"
  // becomes "AB", since 0 and 1 are not code characters.
  append_accepted(text, typed, CODE_CHARS, [&](char& ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return code_char(ch);
  });
}

void type_name(std::string& text, std::string_view typed) { append_accepted(text, typed, NAME_CHARS, name_char); }

FieldOutcome text_field_keys(FieldContext c, const FieldKeys& keys) {
  FieldOutcome out;
  if (!c.view.menu_open) return out;
  const auto edit = [&](std::string& text, bool code) {
    if (code) type_code(text, keys.typed);
    else type_name(text, keys.typed);
    // Backspace comes after the typing, so it can remove a character typed in the same frame. On a
    // full "ABCD", typing E together with Backspace refuses the E and leaves "ABC".
    if (keys.backspace && !text.empty()) text.pop_back();
  };
  if (c.screen == ui::MenuScreen::Servers && c.flow.pass_entry) {
    edit(c.flow.pass_text, true);
    if (keys.enter) {
      const std::string code = lobby::normalize_code(c.flow.pass_text);
      // Committing an empty code drops the pass kept from before.
      c.flow.typed_pass = code.empty() ? std::nullopt : std::optional<std::string>(code);
      c.flow.pass_text = code;
      c.flow.pass_entry = false;
      out.took_enter = true;
    } else if (keys.escape) {
      c.flow.pass_entry = false;
      // Escape goes back to the last committed pass, or to an empty field when there is none.
      c.flow.pass_text = c.flow.typed_pass.value_or("");
    }
    return out;
  }
  if (c.screen == ui::MenuScreen::Settings && c.flow.name_entry) {
    edit(c.flow.name_text, false);
    if (keys.enter) {
      // An empty name is accepted without the rule check. An invalid one keeps the field open with
      // its draft and leaves took_enter false.
      if (!c.flow.name_text.empty() && !preferences::valid_name(c.flow.name_text)) {
        c.ui.preferences_notice = NAME_RULE_TEXT;
        c.ui.notice_alert = true;
        return out;
      }
      out.took_enter = true;
      c.flow.name_entry = false;
      if (c.flow.name_text != c.settings.player_name) {
        // The setting is written first because the rename below sends the name from it.
        c.settings.player_name = c.flow.name_text;
        if (c.controls.room()) network::rename(*c.controls.room(), c.settings.player_name, c.settings.player_secret);
        out.save = true;
      }
    } else if (keys.escape) {
      c.flow.name_entry = false;
      c.flow.name_text = c.settings.player_name;
      c.ui.notice_alert = false;
    }
    return out;
  }
  if (c.screen == ui::MenuScreen::Lobby && c.flow.code_entry) {
    edit(c.flow.code_text, true);
    if (keys.enter) {
      const std::string code = lobby::normalize_code(c.flow.code_text);
      if (code.empty()) c.flow.lobby_status = BAD_CODE_TEXT;
      else c.flow.pending_lobby_code = code;
      c.flow.code_entry = false;
      out.took_enter = true;
    } else if (keys.escape) {
      c.flow.code_entry = false;
      // Just the field's own two messages are cleared, so a status about something else survives
      // Escape.
      if (c.flow.lobby_status == "ENTER JOINS  /  ESC CANCELS" || c.flow.lobby_status == BAD_CODE_TEXT) c.flow.lobby_status.clear();
      out.took_escape = true;
    }
  }
  return out;
}

void settings_name_keys(ecs::Res<ui::MenuScreenState> screen, ecs::ResMut<ui::UiState> ui, ecs::ResMut<MenuFlow> flow,
                        ecs::ResMut<Controls> controls, ecs::Res<ViewState> view, ecs::ResMut<Settings> settings,
                        ecs::ResMut<preferences::PreferenceStore> store, ecs::OptResMut<engine::Input> input) {
  if (!input || !view.get().menu_open) return;
  const MenuFlow& f = flow.get();
  if (!f.name_entry && !f.code_entry && !f.pass_entry) return;
  platform::InputFrame& in = input.bypass().frame;
  using platform::Key;
  // keys.typed is a view into in.text, so the text may be cleared only after text_field_keys has
  // read it.
  FieldKeys keys{in.text, platform::key_just_pressed(in, Key::Backspace),
                 platform::key_just_pressed(in, Key::Enter) || platform::key_just_pressed(in, Key::NumpadEnter),
                 platform::key_just_pressed(in, Key::Escape)};
  if (keys.typed.empty() && !keys.backspace && !keys.enter && !keys.escape) return;
  const FieldOutcome out = text_field_keys(FieldContext{screen.get().screen, *ui, *flow, *controls, *view, *settings}, keys);
  if (out.took_enter) {
    // Either Enter key sets keys.enter, so both are withdrawn together.
    in.keys.just_pressed.reset(static_cast<std::size_t>(Key::Enter));
    in.keys.just_pressed.reset(static_cast<std::size_t>(Key::NumpadEnter));
  }
  if (out.took_escape) in.keys.just_pressed.reset(static_cast<std::size_t>(Key::Escape));
  // Text typed into a field is not also a menu key this frame.
  in.text.clear();
  if (out.save) {
    show_save_notice(*ui, play::save_settings(*store, *controls, *settings, true));
  }
}

}  // namespace menu
