#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/gamepad/focus.h"
#include "client/play/launch.h"
#include "client/play/records.h"
#include "client/preferences/file.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/world/arena.h"
#include "net/network/room_client.h"
#include "net/servers/server_list.h"

// The menu flow: the frame's menu actions (button presses and ENTER) carried out in order, the screens
// they move between, the offline launches they start and the preferences save after a change.
namespace menu {

// A room join in progress: the connection, the server-list entry and when it started.
struct PendingJoin {
  network::RoomClient client;
  std::size_t index = 0;
  float started = 0.0f;
};

// Where the menu returns to and what it is in the middle of; the menus own it.
struct MenuFlow {
  ui::MenuScreen screen_before_settings = ui::MenuScreen::Title;
  ui::MenuScreen screen_before_online = ui::MenuScreen::Title;
  bool name_entry = false;    // typing the player name
  bool code_entry = false;    // typing a lobby code
  bool reveal_secret = false; // the recovery code on screen
  std::uint8_t look_preview = 0;  // 1 after the menu look row changed, 0 after the match look row
  std::uint8_t browser_tab = 0;
  std::optional<std::uint8_t> seat_choice;
  bool four_seats = false;
  bool notice_set = false;  // an action of this frame wrote the settings page's notice
  gamepad::FocusEntry focus;  // the gamepad's focus on the screen on show
  std::optional<PendingJoin> pending_connect;
};

// The menu keys and pad buttons of one frame.
struct MenuKeys {
  std::int8_t vertical = 0;    // up -1, down +1 (pad or arrow keys)
  std::int8_t horizontal = 0;  // left -1, right +1 (pad, arrow or bracket keys)
  bool confirm = false;        // the pad's confirm button
  bool enter = false;
};

// Turns the frame's keys into actions by the gamepad focus, moving the focus; the frame's ENTER and map
// step come back through `enter` and `map_step`.
std::vector<ui::Action> focus_actions(MenuFlow& flow, ui::MenuScreen screen, const gamepad::FocusFlags& flags, const MenuKeys& keys,
                                      bool& enter, std::optional<bool>& map_step);
gamepad::FocusFlags focus_flags(const Controls& controls, const simulation::Simulation& sim);

// Launches the menus ask for; the kinds past the client's offline launches are not playable yet.
enum class LaunchKind : std::uint8_t { DuelVsBot, Wilds, Practice, SurvivalRun, Range, LocalDeathmatch, DeathmatchRoom, HuntRoom };

// What the action loop leaves for after it: the effects that need the world.
struct FrameFlags {
  std::optional<LaunchKind> launch;
  std::optional<MapId> chosen_map;
  std::optional<bool> map_step;  // forward or back
  bool theme_toggle = false;
  bool save = false;
  bool quit = false;
  bool window = false;  // the window's mode, present mode or size follow the settings
  bool connect = false;  // join the selected room
};

// Everything the menu actions work on.
struct MenuContext {
  ui::MenuScreen& screen;
  ui::UiState& ui;
  MenuFlow& flow;
  Controls& controls;
  ViewState& view;
  Settings& settings;
  preferences::PreferenceStore& store;
  simulation::Simulation& sim;
  world::Arena& arena;
  Feedback& feedback;
  Cues& cues;
  servers::ServerList* servers = nullptr;  // none: no browser
  float now = 0.0f;  // seconds of the application clock
};

// Carries out one action inside the loop.
void apply_action(MenuContext& c, ui::Action action, FrameFlags& flags);
// ENTER (or the pad's confirm with nothing focused) on the screen on show.
void apply_enter(MenuContext& c, FrameFlags& flags);
// After the loop: map choice and step, theme, launch, save.
void finish_frame(MenuContext& c, FrameFlags& flags);
// The whole frame over a list of actions (ENTER first when pressed).
FrameFlags run_actions(MenuContext& c, const std::vector<ui::Action>& actions, bool enter,
                       std::optional<bool> map_step = std::nullopt);

// The launch the PLAY AGAIN button chooses offline from the last launch's flags.
LaunchKind play_again_kind(const Settings& settings, bool range_active);
// The map a launch plays on, given the chosen map.
MapId launch_map(LaunchKind kind, MapId chosen);

// Update system: the frame's pressed menu buttons and keys.
void menu_actions(ecs::Query<const ui_layout::Interact, const ui::Action> buttons, ecs::ResMut<ui::MenuScreenState> screen,
                  ecs::ResMut<ui::UiState> ui, ecs::ResMut<MenuFlow> flow, ecs::ResMut<Controls> controls,
                  ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings,
                  ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<simulation::Simulation> sim,
                  ecs::ResMut<world::Arena> arena, ecs::ResMut<Feedback> feedback, ecs::ResMut<Cues> cues, ecs::OptResMut<servers::ServerList> servers,
                  ecs::OptRes<ecs::Time> time, ecs::OptRes<engine::Input> input,
                  ecs::OptResMut<engine::PrimaryWindow> window, ecs::EventWriter<ecs::AppExit> exit);

// The menu resources and systems (before the UI's own update systems).
void install(ecs::App& app);

}  // namespace menu
