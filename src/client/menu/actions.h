#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/gamepad/focus.h"
#include "client/play/launch.h"
#include "client/play/records.h"
#include "client/preferences/file.h"
#include "client/sound/sound.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/world/arena.h"
#include "net/lobby/client.h"
#include "net/network/room_client.h"
#include "net/servers/room_watch.h"
#include "net/servers/server_list.h"

// The menu flow: the frame's menu actions (button presses and ENTER) carried out in order, the screens
// they move between, the offline launches they start and the preferences save after a change.
namespace menu {

// Where a join comes from: the browser, a lobby's start or the ladder queue's seat search.
enum class JoinFrom : std::uint8_t { Browser, Lobby, Ladder };

// A room join in progress: the connection, the server-list entry, where the join came from, the rooms
// already tried after "room_full" refusals and when it started.
struct PendingJoin {
  network::RoomClient client;
  std::size_t index = 0;
  JoinFrom from = JoinFrom::Browser;
  LadderSlot slot;  // the room's ladder kind and floor (kind ladder::NO_PYRAMID: no ladder room)
  std::uint8_t retries = 0;
  std::vector<std::size_t> tried;
  float started = 0.0f;
};

// The browser's join choices a lobby match replaced, put back when the lobby match is over.
struct SavedServer {
  std::optional<std::uint8_t> seat_choice;
  std::string server_label;
  bool four_seats = false;
};

// Waiting in the ladder queue for a free room of a kind and floor (the ticket and map pick go with the join).
struct LadderWait {
  Pyramid kind = Pyramid::Duel;
  std::uint8_t floor = 1;
  std::string ticket;
  std::string map_pick;
};

// The lobby service's last start order and when it arrived (seconds of the application clock).
struct LobbyStartOrder {
  lobby::Start start;
  float arrived = 0.0f;
};

// Where the menu returns to and what it is in the middle of; the menus own it.
struct MenuFlow {
  ui::MenuScreen screen_before_settings = ui::MenuScreen::Title;
  ui::MenuScreen screen_before_online = ui::MenuScreen::Title;
  bool name_entry = false;    // typing the player name
  bool code_entry = false;    // typing a lobby code
  bool pass_entry = false;    // typing a lobby pass on the browser
  std::string name_text;      // the name being typed
  std::string pass_text;
  std::optional<std::string> typed_pass;  // the committed lobby pass
  bool reveal_secret = false; // the recovery code on screen
  std::uint8_t look_preview = 0;  // 1 after the menu look row changed, 0 after the match look row
  std::uint8_t browser_tab = 255;  // 0 duel, 1 payload, 2 two-against-two; 255 until chosen
  // The pyramid with the most waiting rooms after the watch's first pass (servers::busiest_pyramid); its
  // entry floor is offered first. 255 until chosen.
  std::uint8_t busiest_pyramid = 255;
  bool browser_chosen = false;     // the player moved the browser's selection since opening it
  std::uint64_t watch_rounds_seen = 0;  // the room watch's passes the browser has followed
  std::optional<std::uint8_t> seat_choice;
  bool four_seats = false;
  bool notice_set = false;  // an action of this frame wrote the settings page's notice
  gamepad::FocusEntry focus;  // the gamepad's focus on the screen on show
  std::optional<PendingJoin> pending_connect;
  std::string server_label;  // the label of the chosen room or party, sent with a join
  bool party_mark = false;
  std::string party_label;
  std::optional<SavedServer> saved_server;
  std::optional<LadderWait> ladder;
  // The party lobby: its connection, the notice under it, the start order to follow, the pass its match
  // hands the room, the code being typed and a typed code to join with.
  std::optional<lobby::LobbyClient> lobby;
  std::string lobby_status;
  std::optional<LobbyStartOrder> lobby_start;
  std::optional<network::LobbyEntry> lobby_pass;
  std::string lobby_party;  // a two-against-two start's side code, sent with the lobby join
  std::string code_text;
  std::optional<std::string> pending_lobby_code;
  std::string dm_address;  // the deathmatch room a lobby start names
  std::string climb_offer;  // the banner of a climb offer waiting for its key, empty for none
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
                                      bool& enter, std::optional<bool>& map_step, bool map_pick_open = false);
gamepad::FocusFlags focus_flags(const Controls& controls, const simulation::Simulation& sim);

// Launches the menus ask for.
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
  const servers::RoomWatch* watch = nullptr;  // none: no room watch
  const sound::Sound* sound = nullptr;        // none: no mixer
  bool climb_key = false;                      // the key that takes a climb offer went down this frame
};

// Between two matches of a ladder room the player keeps, the map step chooses the next map.
bool ladder_map_pick_open(const Controls& controls, const simulation::Simulation& sim);
// The map after (or before) `current` among the maps a ladder kind offers, wrapping; the first offered
// map when `current` is not one of them.
MapId next_ladder_map(Pyramid kind, MapId current, bool forward);

// The pause menu opens over a finished duel, offline or in a room; not over a deathmatch room's end, and
// not for a spectator.
bool match_over_opens_menu(const simulation::Simulation& sim, const Controls& controls, const ViewState& view);

// A name, a lobby code or a lobby pass is being typed.
bool typing_text(const MenuFlow& flow);

// Carries out one action inside the loop.
void apply_action(MenuContext& c, ui::Action action, FrameFlags& flags);
// ENTER (or the pad's confirm with nothing focused) on the screen on show.
void apply_enter(MenuContext& c, FrameFlags& flags);
// After the loop: map choice and step, theme, launch, save.
void finish_frame(MenuContext& c, FrameFlags& flags);
// The whole frame over a list of actions (ENTER first when pressed).
FrameFlags run_actions(MenuContext& c, const std::vector<ui::Action>& actions, bool enter,
                       std::optional<bool> map_step = std::nullopt);

// A session the tick ended (`Controls::session_end`, taken): the rooms screen with its banner, the lobby's
// after a lobby match (its join choices put back, "OUT OF THE ROOM  /  {}"), or the ladder queue.
void follow_session_end(MenuContext& c);

// Every frame, menus open or not: a join in progress, the ladder queue's seat search, the lobby's typed
// code, replies and start order.
void online_upkeep(MenuContext& c, const network::Instant& now);

// The launch the PLAY AGAIN button chooses offline from the last launch's flags.
LaunchKind play_again_kind(const Settings& settings, bool range_active);
// The drone range of a map: the practice duel with both drones in the air.
simulation::Simulation range_simulation(const world::Arena& arena, MapId map);
// The map a launch plays on, given the chosen map.
MapId launch_map(LaunchKind kind, MapId chosen);

// Update system: the frame's pressed menu buttons and keys.
void menu_actions(ecs::Query<const ui_layout::Interact, const ui::Action> buttons, ecs::ResMut<ui::MenuScreenState> screen,
                  ecs::ResMut<ui::UiState> ui, ecs::ResMut<MenuFlow> flow, ecs::ResMut<Controls> controls,
                  ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings,
                  ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<simulation::Simulation> sim,
                  ecs::ResMut<world::Arena> arena, ecs::ResMut<Feedback> feedback, ecs::ResMut<Cues> cues, ecs::OptResMut<servers::ServerList> servers,
                  ecs::OptRes<servers::RoomWatch> watch, ecs::OptRes<ecs::Time> time, ecs::OptRes<engine::Input> input,
                  ecs::OptResMut<engine::PrimaryWindow> window, ecs::EventWriter<ecs::AppExit> exit,
                  ecs::OptRes<sound::Sound> sound);

// The menu resources and systems (before the UI's own update systems).
// Puts a save's notice on the settings page (an alert when the save went wrong); none changes nothing.
void show_save_notice(ui::UiState& ui, const std::optional<std::string>& notice);

// Each frame: the outcomes the preferences writer reported, their notices on the settings page.
void show_saves(ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<Controls> controls, ecs::ResMut<ui::UiState> ui);

void install(ecs::App& app);

}  // namespace menu
