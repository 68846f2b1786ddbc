#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decals/catalogue.h"
#include "base/kill_feed/feed.h"
#include "client/preferences/binds.h"
#include "proto/wire/enums.h"

// The menu and HUD state shared by the UI trees, their systems and the client frame.
namespace ui {

// The menu screen on show. The screen bits are not in value order.
enum class MenuScreen : std::uint8_t {
  Title, Servers, Settings, Controls, Arsenal, Graphics, Connecting, Pause, Maps, Rooms, Play, Solo, Lobby
};
inline constexpr std::size_t MENU_SCREEN_COUNT = 13;

inline constexpr std::array<std::uint16_t, MENU_SCREEN_COUNT> SCREEN_BITS = {
    0x0001, 0x0002, 0x0004, 0x0020, 0x0040, 0x0080, 0x0008, 0x0010, 0x0100, 0x0200, 0x0400, 0x0800, 0x1000};

inline std::uint16_t screen_bit(MenuScreen s) {
  const auto i = static_cast<std::size_t>(s);
  return i < MENU_SCREEN_COUNT ? SCREEN_BITS[i] : 0;
}

// The menu screen as a resource (menu actions write it; the UI update shows its items).
struct MenuScreenState {
  MenuScreen screen = MenuScreen::Title;
  bool operator==(const MenuScreenState&) const = default;
};

// The action of a menu button: a kind and, for some kinds, a one-byte payload. Numbers are the kinds'
// fixed positions (17 to 20 belong to the showcase's cosmetics actions).
enum class ActionKind : std::uint8_t {
  Resume = 0, PlayAgain = 1, OpenPlay = 2, OpenSolo = 3, DuelVsBot = 4, DroneRange = 5, Survival = 6, Hunt = 7,
  DeathmatchVsBots = 8, FindMatch = 9, OnlineMode = 10, OpenSettings = 11, OpenControls = 12, OpenSkins = 13,
  OpenGraphics = 14, PickRifle = 15, PickDroneSkin = 16, PickOutfit = 17, PickDecal = 18, DecalPage = 19,
  ToggleDecals = 20, ResetBinds = 21, Rebind = 22, CycleSeat = 23, CycleParty = 24, OpenLobby = 25,
  CreateLobby = 26, JoinLobby = 27, ToggleReady = 28, PreferRole = 29, PickMode = 30, StartMatch = 31,
  LeaveLobby = 32, RemoveMember = 33, Connect = 34, PrevServer = 35, NextServer = 36, BrowserTab = 37, Back = 38,
  LeaveMatch = 39, CycleTheme = 40, ChooseMapPause = 41, ChooseMap = 42, PickMap = 43, PickDeathmatchMap = 44,
  CycleReflections = 45, CycleAntiAliasing = 46, ToggleShadows = 47, CycleLook = 48, CycleMenuLook = 49,
  HudSizeDown = 50, HudSizeUp = 51, HudPanelsDown = 52, HudPanelsUp = 53, SensitivityDown = 54,
  SensitivityUp = 55, ZoomSensDown = 56, ZoomSensUp = 57, VolumeDown = 58, VolumeUp = 59, MusicVolumeDown = 60,
  MusicVolumeUp = 61, CycleKillMusic = 62, ToggleTitleMusic = 63, CycleAudioDevice = 64, ToggleFullscreen = 65,
  CycleWindowSize = 66, ToggleInvertY = 67, ToggleVsync = 68, ToggleShowFps = 69, EditName = 70,
  ToggleRecoveryCode = 71, Quit = 72,
  None = 255,  // "no action" where an optional action is stored as a kind byte
};

struct Action {
  ActionKind kind = ActionKind::None;
  std::uint8_t value = 0;
  bool operator==(const Action&) const = default;
};

inline constexpr Action act(ActionKind kind, std::uint8_t value = 0) { return {kind, value}; }

// The decal choice's payload for wearing no decal (decal ids stop below it).
inline constexpr std::uint8_t NO_DECAL_CHOICE = 255;
// Decals on one page of the arsenal's decal picker.
inline constexpr std::uint64_t DECALS_PER_PAGE = 12;

// One seat of a lobby as the lobby page shows it.
struct CardMember {
  std::string name;
  std::string_view seat;  // "TEAM A  /  RIFLE" ...
  bool leads = false;
  bool ready = false;
  bool you = false;
  bool operator==(const CardMember&) const = default;
};

// The lobby page's state: filled by the client frame from the lobby connection. Empty: every text empty,
// every slot empty, every flag false, mode 2v2.
struct LobbyCard {
  std::string code;
  std::string headline;
  std::string detail;
  std::string notice;
  std::string entry;
  std::string leader;
  std::array<std::optional<CardMember>, 4> members;
  std::string_view start_note;
  bool in_lobby = false;
  bool entry_open = false;
  bool ready = false;
  bool prefer_drone = false;
  bool you_lead = false;
  bool can_start = false;
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;
  bool operator==(const LobbyCard&) const = default;
};

// One player's line of the match statistics panel.
struct StatsLine {
  std::string name;
  std::uint16_t kills = 0, deaths = 0, shots = 0, hits = 0, tally = 0, streak = 0, best_streak = 0;
  bool is_local = false;
  bool operator==(const StatsLine&) const = default;
};
struct StatsTable {
  std::string title;
  std::vector<StatsLine> rows;  // in display order
  bool operator==(const StatsTable&) const = default;
};

// The default game server: the host both the endpoint line and the update-required alert name.
inline constexpr std::string_view DEFAULT_SERVER_HOST = "play.vantor.games";
inline constexpr std::uint16_t DEFAULT_SERVER_PORT = 7777;

// The view model of every menu and HUD text. The client frame keeps it current; the UI systems show it.
struct UiState {
  std::string theme_label = "CLASSIC";
  std::string reflections_label = "HIGH";
  std::string anti_aliasing_label = "HIGH";
  std::string shadows_label = "HIGH";
  std::string kill_music_label = "ROUND WIN";
  std::string audio_device_label = "SYSTEM DEFAULT";
  std::string window_label = "1600 / 900";
  std::string room_name = "Vantor Room 1";
  std::string server_endpoint = std::string(DEFAULT_SERVER_HOST) + ":7777";
  std::string connect_status;
  std::string identity_line = "UNNAMED / SET A NAME IN SETTINGS";
  std::string preferences_notice;
  std::string name_entry;
  std::string recovery_code;
  std::string drone_line;
  std::string round_clock = "1:30";
  std::string clock_label = "ROUND";
  std::string status_line = "READY";
  std::string banner;
  std::string link_state = "OFFLINE";
  std::string online_hint;
  std::string result_line;
  std::string party_code;
  std::string own_label = "YOU";
  std::string rival_label = "RIVAL";
  std::array<std::string, 3> mode_names = {"DUEL", "PAYLOAD", "2V2"};
  std::vector<std::string> roster_names;
  std::optional<std::uint64_t> roster_tag;
  std::optional<std::uint64_t> pirl_fighter;
  std::uint64_t local_fighter = 0;
  // The room's bot seats (bit i: seat i is a bot; 0 without a room), whether the rival is one, and the
  // rival's seat; written by the HUD update for the labels' readers.
  std::uint8_t bot_mask = 0;
  bool rival_is_bot = false;
  std::uint8_t rival_seat = 1;
  std::optional<std::uint8_t> seat_choice;
  bool browser_spectate = false;  // the browser joins as a spectator when no seat is chosen
  StatsTable match_stats;
  LobbyCard lobby;
  std::deque<kill_feed::FeedEntry> feed;  // newest first, at most FEED_LIMIT (kill_feed::push)
  std::optional<Action> highlight_action, hint_action;
  std::uint32_t survival_count = 0;
  float hud_scale = 1.0f, hud_opacity = 1.0f;
  std::array<float, 2> sensitivities = {1.0f, 1.0f};
  float master_volume = 1.0f, music_volume = 0.35f;
  std::uint32_t owned_rifle_finishes = (1u << 2) | (1u << 3);
  std::uint32_t credits = 0;
  std::uint16_t vital = 100;
  std::uint16_t reserve_rounds = 20;
  std::uint8_t magazine_rounds = 5;
  std::uint8_t own_score = 0, rival_score = 0;
  bool menu_open = true;
  bool can_resume = false;
  bool match_over = false;
  bool online_match = false;
  bool practice = false;
  bool survival = false;
  bool deathmatch = false;
  bool stats_shown = false;
  bool notice_alert = false;
  bool full_menu = true;
  bool title_music_on = true;
  bool invert_y = false, vsync = false, show_fps = false, fullscreen = false;
  bool recovery_revealed = false;
  bool knife_in_hand = false;
  bool clock_alert = false;
  bool piloting = false;
  bool scoped = false;
  std::uint8_t scope_overlay = 0;  // the scope level the overlay is at: the kill-cam lead-in's, else the living local fighter's; 0 none
  bool join_as_pilot = false;
  std::uint8_t drone_stance = 1;
  float stance_callout_time = 0.0f;
  std::uint8_t look = 0, menu_look = 3;
  MenuScreen screen = MenuScreen::Title;
  std::uint8_t map = 0;
  std::uint8_t next_map = 255;        // 255: none chosen
  std::uint8_t capturing_bind = 255;  // 255: no bind waits for a key
  bool party_mode = false;
  bool browser_tabs_shown = false;
  bool decal_view = false;            // the arsenal's decal tab is open
  std::uint64_t decal_page = 0;       // the decal picker's page, twelve decals a page
  std::optional<std::uint16_t> settings_choice;
  Binds binds = default_binds();
  std::uint8_t equipped_outfit = 0, equipped_drone_skin = 0, equipped_rifle_finish = 2;
  std::uint8_t owned_outfits = 1, owned_drone_skins = 1;
  decals::DecalSet collected_decals;  // the worn one is settings_choice
  std::uint32_t decal_wins = 0;       // counted toward the next decal drop
};

}  // namespace ui
