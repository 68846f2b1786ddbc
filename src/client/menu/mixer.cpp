/*
 * Works out from the settings, the menu screen and the room what the mixer should play. Most of it
 * is plain tests without state; title_music_step alone changes something, comparing the wanted
 * music with its machine and returning a switch only when one has to be sent.
 */
#include "client/menu/mixer.h"

#include <string>

namespace menu {

std::uint8_t ambience_preset(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  // A map number past the table falls back to preset 0.
  return i < AMBIENCE_PRESETS.size() ? AMBIENCE_PRESETS[i] : 0;
}

bool pause_context(ui::MenuScreen screen, ui::MenuScreen before) {
  using S = ui::MenuScreen;
  if (screen == S::Pause) return true;
  const bool settings_page = screen == S::Settings || screen == S::Controls || screen == S::Arsenal || screen == S::Graphics;
  return settings_page && before == S::Pause;
}

bool title_menus_show(bool menu_open, ui::MenuScreen screen, ui::MenuScreen before) {
  return menu_open && !pause_context(screen, before);
}

AmbienceContext ambience_context(const Settings& s, bool title_menus) {
  AmbienceContext out;
  if (s.map == MapId::Courtyard) out.classic = false;
  else if (s.map == MapId::LanternWilds) out.classic = true;
  else out.classic = s.theme == Theme::Classic;
  out.preset = ambience_preset(s.map);
  out.level = title_menus ? MENU_AMBIENCE_LEVEL : PLAY_AMBIENCE_LEVEL;
  return out;
}

bool title_music_allowed(const Settings& s, const Controls& c) {
  const bool check = s.check_dir || s.menu_check_dir || s.survival_check_dir || s.benchmark || s.theme_check ||
                     s.map_check || s.check_run || s.intro_check || s.smoke_settings || s.smoke_hero || s.smoke_skins ||
                     s.smoke_practice || s.smoke_respawn;
  const bool join_target = s.connect || s.deathmatch_connect || s.hunt_connect || s.spectate;
  const bool seated = !c.room() || c.room()->my_seat.has_value();
  return s.title_music && !check && !join_target && seated;
}

bool room_places_players(const Controls& c) {
  // This matches the word "waiting" in lower case inside the room's status text, so rewording that
  // status changes the result.
  return c.room() && (!c.snapshot_applied || c.room()->status.find("waiting") != std::string::npos);
}

bool waiting_in_room(const Controls& c) { return c.warmup.active == 0 && room_places_players(c); }

// Under the title menus music is wanted, elsewhere only while waiting, and never when not allowed.
// From silence the menus yield one switch on with a 2 s fade, then nothing on later frames. A
// pending change is sent even if the state already matches, with the 0.22 s fade.
std::optional<MusicSwitch> title_music_step(TitleMusicMachine& m, bool allowed, bool title_menus, bool waiting) {
  std::optional<MusicSwitch> out;
  if (allowed && title_menus) {
    if (!m.playing || m.pending) out = MusicSwitch{true, m.pending ? TITLE_FADE_QUICK : TITLE_FADE_IN};
  } else if (allowed) {
    if (m.playing != waiting || m.pending)
      out = MusicSwitch{waiting, m.pending ? TITLE_FADE_QUICK : waiting ? TITLE_FADE_IN : TITLE_FADE_OUT};
  } else if (m.playing || m.pending) {
    out = MusicSwitch{false, m.pending ? TITLE_FADE_QUICK : TITLE_FADE_OUT};
  }
  if (out) {
    m.playing = out->on;
    m.pending = false;
  }
  return out;
}

}  // namespace menu
