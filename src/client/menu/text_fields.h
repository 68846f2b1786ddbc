#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "client/menu/actions.h"

// The menus' three text fields: the lobby pass on the browser, the player name on the settings page and
// the lobby code on the lobby page; typed key by key, committed with Enter, dropped with Escape.
namespace menu {

inline constexpr std::size_t CODE_CHARS = 4;
inline constexpr std::size_t NAME_CHARS = 16;
inline constexpr std::string_view NAME_RULE_TEXT = "NAME MUST BE 3-16: A-Z 0-9 _ -";
inline constexpr std::string_view BAD_CODE_TEXT = "A CODE IS 4 LETTERS OR DIGITS";

// Appends the code characters of `typed` (letters raised; A-Z and 2-9 only) up to four.
void type_code(std::string& text, std::string_view typed);
// Appends the name characters of `typed` (A-Z, a-z, 0-9, "_", "-") up to sixteen.
void type_name(std::string& text, std::string_view typed);

// The editing keys of one frame.
struct FieldKeys {
  std::string_view typed;
  bool backspace = false;
  bool enter = false;
  bool escape = false;
};

// What the field used of the frame's keys: Enter and Escape are then hidden from the other systems; a
// changed name asks for the preferences save.
struct FieldOutcome {
  bool took_enter = false;
  bool took_escape = false;
  bool save = false;
};

// What the fields read and write.
struct FieldContext {
  ui::MenuScreen screen;
  ui::UiState& ui;
  MenuFlow& flow;
  Controls& controls;
  const ViewState& view;
  Settings& settings;
};

// Serves the first field being edited on the screen on show (nothing while the menu is closed).
FieldOutcome text_field_keys(FieldContext c, const FieldKeys& keys);

// Pre-update system: the frame's typed text and editing keys into the field being edited.
void settings_name_keys(ecs::Res<ui::MenuScreenState> screen, ecs::ResMut<ui::UiState> ui, ecs::ResMut<MenuFlow> flow,
                        ecs::ResMut<Controls> controls, ecs::Res<ViewState> view, ecs::ResMut<Settings> settings,
                        ecs::ResMut<preferences::PreferenceStore> store, ecs::OptResMut<engine::Input> input);

}  // namespace menu
