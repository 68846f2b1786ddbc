#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/maps/catalogue.h"
#include "client/play/records.h"
#include "client/ui/state.h"

// What the menus tell the mixer besides the volumes: the ambience's look, preset and level, and the
// title music switched on and off with its fades.
namespace menu {

// The ambience preset of each map, in catalogue order.
inline constexpr std::array<std::uint8_t, maps::MAP_COUNT> AMBIENCE_PRESETS = {0, 1, 2, 3, 1, 2, 2, 3, 0, 2, 0, 0, 2, 2};
// The ambience level under the title menus, and over play.
inline constexpr float MENU_AMBIENCE_LEVEL = 0.58f;
inline constexpr float PLAY_AMBIENCE_LEVEL = 1.0f;

std::uint8_t ambience_preset(MapId map);

// The pause menu, or a settings page opened from it.
bool pause_context(ui::MenuScreen screen, ui::MenuScreen screen_before_settings);
// The title menus are on show (a menu outside the pause context).
bool title_menus_show(bool menu_open, ui::MenuScreen screen, ui::MenuScreen screen_before_settings);

struct AmbienceContext {
  bool classic = false;  // the look flag: courtyard 0, lantern_wilds 1, else the chosen theme
  std::uint8_t preset = 0;
  float level = PLAY_AMBIENCE_LEVEL;
  bool operator==(const AmbienceContext&) const = default;
};
AmbienceContext ambience_context(const Settings& settings, bool title_menus);

// The title music's switch: whether it plays and whether a quick change is owed.
struct TitleMusicMachine {
  bool playing = false;
  bool pending = false;
};

inline constexpr float TITLE_FADE_IN = 2.0f;
inline constexpr float TITLE_FADE_OUT = 1.5f;
inline constexpr float TITLE_FADE_QUICK = 0.22f;

// The title music may play: the setting is on, no check run or smoke output, no join target given at
// start, and a room (if any) has seated the player.
bool title_music_allowed(const Settings& settings, const Controls& controls);
// The room is placing its players: joined, and no state yet or the room says it waits (with or without
// the warm-up range playing meanwhile).
bool room_places_players(const Controls& controls);
// Waiting in a room: the room places its players and no warm-up range plays.
bool waiting_in_room(const Controls& controls);

struct MusicSwitch {
  bool on = false;
  float fade = 0.0f;
  bool operator==(const MusicSwitch&) const = default;
};
// One frame of the machine: the switch to send, if any (the machine then holds the new state).
std::optional<MusicSwitch> title_music_step(TitleMusicMachine& machine, bool allowed, bool title_menus, bool waiting);

}  // namespace menu
