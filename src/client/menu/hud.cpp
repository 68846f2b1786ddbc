/*
 * Turns the game's state into the texts and flags of the UI state, and passes the settings' sound
 * levels on to the mixer. Once a frame update_hud runs the refresh functions in turn; each
 * compares its values with what the UI already holds and reports whether it wrote something. The
 * UI resource is written through bypass() and marked changed once at the end, so a frame without
 * differences marks nothing. The order matters: refresh_hud writes the fighter labels that
 * refresh_stats later copies into its table. Room answers come from the watch's shared state, read
 * under its lock. push_mixer_levels is separate and compares against the mixer's own values.
 */
#include "client/menu/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "base/fatal/fatal.h"
#include "client/deathmatch_play/views.h"
#include "client/match_stats/stats.h"
#include "client/menu/hud_lines.h"
#include "client/ui/tree.h"
#include "client/menu/lobby.h"
#include "client/midnight/environment.h"
#include "game/ladder/ladder.h"
#include "net/servers/texts.h"
#include "client/sound/devices.h"
#include "client/sound/music.h"

namespace menu {

namespace {

// Assigns only a different value, and counts the change.
struct Writer {
  // Stays set once one assignment has differed, so a single Writer can gather the result of a
  // whole refresh.
  bool changed = false;
  template <class T>
  void operator()(T& slot, const T& value) {
    // An equal value returns before the copy, which leaves both the slot and the flag alone.
    if (slot == value) return;
    slot = value;
    changed = true;
  }
};

// Indexed by the numeric value of both the reflections and the anti-aliasing setting, so the order
// here has to follow those enums.
constexpr std::array<std::string_view, 3> QUALITY_LABELS = {"HIGH", "LOW", "OFF"};
constexpr std::string_view CLASSIC_REFLECTIONS_LABEL = "FUTURE ONLY";

// Rounds both sides to whole numbers, so 1919.6 by 1080 reads "1920 / 1080". A text too long for
// the buffer is cut, not overrun.
std::string window_label(float w, float h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f / %.0f", static_cast<double>(w), static_cast<double>(h));
  return buf;
}

}  // namespace

// Copies the settings into their UI fields and returns true when at least one differed.
// refresh_hud calls it as its last step, so its result joins that function's own.
bool refresh_settings(ui::UiState& ui, const Settings& s) {
  Writer assign;
  assign(ui.theme_label, theme_label(s.map, s.theme));
  // Reflections belong to the future look: under the classic one the row says so instead of a level.
  assign(ui.reflections_label, midnight::classic_look(s.map, s.theme)
                                   ? std::string(CLASSIC_REFLECTIONS_LABEL)
                                   : std::string(QUALITY_LABELS[static_cast<std::size_t>(s.reflections) % 3]));
  // The remainder keeps a value outside the enum inside the table: 4 would read as 1, "LOW".
  assign(ui.anti_aliasing_label, std::string(QUALITY_LABELS[static_cast<std::size_t>(s.anti_aliasing) % 3]));
  assign(ui.shadows_label, std::string(s.shadows == Shadows::High ? "HIGH" : "LOW"));
  assign(ui.kill_music_label, std::string(sound::music_label(s.kill_music)));
  // The device's label is worked out again only when the device changes.
  thread_local std::optional<std::string> labelled;
  // Starts as the label for no chosen device, matching the empty `labelled` above. The two must
  // agree from the first call, or a player without a chosen device would keep a wrong label, since
  // the comparison below finds no difference.
  thread_local std::string device_label = sound::device_label(std::nullopt);
  if (labelled != s.output_device) {
    labelled = s.output_device;
    device_label = sound::device_label(s.output_device);
  }
  if (ui.audio_device_label != device_label) assign(ui.audio_device_label, device_label);
  if (ui.window_label != window_label(s.window_width, s.window_height)) assign(ui.window_label, window_label(s.window_width, s.window_height));
  assign(ui.hud_scale, s.hud_scale);
  assign(ui.hud_opacity, s.hud_opacity);
  assign(ui.sensitivities, std::array<float, 2>{s.sensitivity, s.zoom_sensitivity_ratio});
  assign(ui.master_volume, s.volume);
  assign(ui.music_volume, s.music_volume);
  assign(ui.title_music_on, s.title_music);
  assign(ui.invert_y, s.invert_y);
  assign(ui.vsync, s.vsync);
  assign(ui.show_fps, s.show_fps);
  assign(ui.fullscreen, s.fullscreen);
  assign(ui.look, static_cast<std::uint8_t>(s.look));
  assign(ui.menu_look, static_cast<std::uint8_t>(s.menu_look));
  assign(ui.owned_rifle_finishes, s.unlocked_rifles);
  assign(ui.credits, s.credits);
  assign(ui.settings_choice, std::optional<std::uint16_t>(s.decal));
  assign(ui.equipped_outfit, static_cast<std::uint8_t>(s.outfit));
  assign(ui.owned_outfits, s.unlocked_outfits);
  assign(ui.collected_decals, s.unlocked_decals);
  assign(ui.decal_wins, s.decal_wins);
  return assign.changed;
}

// Writes the selected room's name and address lines. A selection past the end of the list, an
// empty list included, returns false and leaves the earlier texts standing.
bool refresh_browser(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch) {
  if (list.selected >= list.entries.size()) return false;
  const servers::ServerEntry& e = list.entries[list.selected];
  Writer assign;
  // Position and count among the entry-floor rooms of the selected room's pyramid, else in the whole list.
  std::size_t position = list.selected + 1, count = list.entries.size();
  const LadderSlot slot = servers::entry_slot(e);
  if (slot.pyramid < ladder::NO_PYRAMID) {
    const auto p = static_cast<Pyramid>(slot.pyramid);
    if (ladder::on_entry_floor(e.port, servers::pyramid_mode(e), p)) {
      // Counts afresh over the pyramid's entry-floor rooms. With such rooms at indices 1, 3 and 5
      // and index 3 selected, count ends at 3 and position at 2, giving "2 OF 3". The selected
      // room passed the same test above, so both end at 1 or more.
      position = count = 0;
      for (std::size_t i = 0; i < list.entries.size(); ++i) {
        if (!ladder::on_entry_floor(list.entries[i].port, servers::pyramid_mode(list.entries[i]), p)) continue;
        ++count;
        if (i <= list.selected) ++position;
      }
    }
  }
  thread_local std::string line;
  line.assign(e.name);
  // A lone room gets its plain name, since "1 OF 1" would say nothing.
  if (count >= 2) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "  /  %zu OF %zu", position, count);
    line.append(tail);
  }
  if (ui.room_name != line) assign(ui.room_name, line);
  line.assign(e.host);
  line.push_back(':');
  char port[8];
  std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(e.port));
  line.append(port);
  if (watch && watch->shared) {
    std::optional<network::StatusReply> status;
    bool probed = false;
    {
      // The lock covers just the copying of the two values; the text is put together from the
      // copies after it is released, so the watch is not held up by string work.
      const std::lock_guard<std::mutex> hold(watch->shared->lock);
      // The answers are matched to the list by index and may be fewer than the entries. A room
      // without one keeps an empty status, and `probed` goes along to status_text with it.
      if (list.selected < watch->shared->statuses.size()) status = watch->shared->statuses[list.selected];
      probed = watch->shared->probed;
    }
    line.append("  /  ");
    line.append(servers::status_text(status, probed));
  }
  if (ui.server_endpoint != line) assign(ui.server_endpoint, line);
  return assign.changed;
}

void write_fighter_label(std::string& out, const std::array<std::string, 2>& names, std::uint8_t bot_mask,
                         std::string_view follow_name, std::size_t seat) {
  const std::size_t i = seat == 1 ? 1 : 0;
  if (!names[i].empty()) {
    out.assign(names[i]);
  } else if ((bot_mask >> i & 1u) != 0) {
    out.assign("DASK");  // a bot is never the king
    return;
  } else {
    out.assign(i == 0 ? "FIGHTER 1" : "FIGHTER 2");
  }
  const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  // Compares with the followed name, ignoring the case of ASCII letters only. The length test has
  // to come first: std::equal is given no end for follow_name and would read past a shorter one.
  const bool king = !follow_name.empty() && follow_name.size() == out.size() &&
                    std::equal(out.begin(), out.end(), follow_name.begin(), [&](char a, char b) { return fold(a) == fold(b); });
  if (king) out.append(" [KING]");
}

// A spectator sees seats 0 and 1 in fixed order. A player sees the own seat first, so for seat 1
// `own` takes names[1] and `rival` takes names[0].
void write_fighter_labels(std::string& own, std::string& rival, const Controls& controls, std::uint64_t seat,
                          std::uint8_t bot_mask) {
  const std::array<std::string, 2>& names = controls.session_texts;
  if (controls.watch()) {
    write_fighter_label(own, names, bot_mask, controls.watch()->follow_name, 0);
    write_fighter_label(rival, names, bot_mask, controls.watch()->follow_name, 1);
    return;
  }
  const std::size_t mine = seat == 1 ? 1 : 0;
  const std::size_t theirs = 1 - mine;
  own.assign(names[mine].empty() ? std::string_view("YOU") : std::string_view(names[mine]));
  rival.assign(!names[theirs].empty()           ? std::string_view(names[theirs])
               : (bot_mask >> theirs & 1u) != 0 ? std::string_view("DASK")
                                                : std::string_view("RIVAL"));
}

// Refreshes everything that follows from the match itself, then the settings. Returns true when
// some field was written; the caller does the marking.
bool refresh_hud(ui::UiState& ui, ui::MenuScreen screen, const Controls& controls, const ViewState& view,
                 const Settings& settings, const simulation::Simulation& sim, const Feedback& feedback,
                 std::string_view climb_offer, float now, bool dedicated_look) {
  Writer assign;
  // The match lines; the scores, health and rounds come from the play mirror.
  thread_local HudLines lines;
  // match_lines has to run first: the deathmatch and two-against-two calls work on the same
  // HudLines after it, and the fields are copied to the UI only once all of them are done.
  match_lines(lines, sim, controls, view, feedback, now, dedicated_look);
  if (controls.deathmatch()) deathmatch_lines(lines, *controls.deathmatch());
  const bool two_vs_two = two_vs_two_lines(lines, sim, controls, view, settings.binds);
  assign(ui.next_map, ladder_next_map(controls, sim));
  assign(ui.link_state, lines.mode);
  assign(ui.status_line, lines.status);
  assign(ui.clock_label, lines.phase);
  assign(ui.round_clock, lines.clock);
  // A climb offer waiting for its key takes the banner over the match's own notice.
  if (!climb_offer.empty()) {
    // Compared as a view first, so an offer that stays up for many frames builds no new string
    // each time.
    if (ui.banner != climb_offer) assign(ui.banner, std::string(climb_offer));
  } else {
    assign(ui.banner, lines.notice);
  }
  assign(ui.clock_alert, lines.low_time);
  assign(ui.match_over, lines.match_over);
  assign(ui.deathmatch, lines.deathmatch);
  if (ui.result_line != lines.standing) assign(ui.result_line, lines.standing);
  assign(ui.connect_status, controls.status_line);
  DroneLineFrame drone;
  drone.seat = view.seat;
  // A deathmatch or hunt, in a room or on this machine, has no support drone of the duel.
  drone.hidden = controls.warmup.active != 0 || (controls.survival.active != 0 && controls.survival.over == 0) ||
                 (controls.deathmatch() && controls.deathmatch()->active);
  drone.spectating = controls.watch() != nullptr;
  drone.practice = settings.practice;
  drone.stance = static_cast<std::uint8_t>(settings.drone_stance);
  thread_local std::string drone_line;
  // The writers below receive the line now on screen, not what the scratch string held after an
  // earlier call.
  drone_line.assign(ui.drone_line);
  // The range flies side 0's drone.
  if (two_vs_two && view.piloting) write_pilot_drone_line(drone_line, sim.drones[view.seat == 1 ? 1 : 0]);
  else if (flying_the_range(controls, view)) write_range_drone_line(drone_line, sim.drones[0], controls.range_step_rate());
  else write_drone_line(drone_line, sim, drone);
  if (ui.drone_line != drone_line) assign(ui.drone_line, drone_line);
  // The room's bot seats (bit i: seat i is a bot); the rival of a two-against-two room is its drone seat.
  const std::uint8_t bots = controls.room() ? controls.room()->ai_value : 0;
  const std::uint8_t mine = view.seat == 1 ? 1 : 0;
  // With a human drone seat the rival's bit is 3 for seat 0 and 2 for seat 1; otherwise it is the
  // opposite fighter's, 1 or 0. For seat 0 in such a room, a bot mask of binary 1000 therefore
  // marks the rival as a bot, while binary 0010 does not.
  const unsigned rival_bit = controls.room() && controls.room()->human_drone ? 3u - mine : 1u - mine;
  assign(ui.bot_mask, bots);
  assign(ui.rival_is_bot, (bots >> rival_bit & 1u) != 0);
  // This remains the opposing fighter's seat, 0 or 1, even where the bot test above looked at a
  // drone seat.
  assign(ui.rival_seat, static_cast<std::uint8_t>(1 - mine));
  thread_local std::string own, rival;
  write_fighter_labels(own, rival, controls, view.seat, bots);
  if (ui.own_label != own) assign(ui.own_label, own);
  if (ui.rival_label != rival) assign(ui.rival_label, rival);
  assign(ui.menu_open, view.menu_open);
  assign(ui.screen, screen);
  assign(ui.map, static_cast<std::uint8_t>(settings.map));
  // A finished match cannot be resumed; before that, either a started match or a held room is
  // enough.
  assign(ui.can_resume, sim.phase != simulation::MatchPhase::MatchOver && (controls.match_started || controls.room() != nullptr));
  assign(ui.piloting, view.piloting);
  assign(ui.online_match, controls.room() != nullptr);
  assign(ui.practice, settings.practice);
  assign(ui.survival, settings.survival);
  // The drones downed in this survival run; the score and the result line show this count.
  assign(ui.survival_count, controls.survival.kills);
  // The call stands on the left because || stops at the first true value; the other way round, a
  // changed HUD line would hold back the settings for that frame.
  return refresh_settings(ui, settings) || assign.changed;
}

// Formats the profile as, for instance, "ANN / 120 PTS / RUNG 4", with at most 64 bytes of the
// name. The result points into `buffer` or at a literal, so it must not be used after the buffer
// is gone. `size` must be at least 1.
std::string_view identity_line(char* buffer, std::size_t size, const Settings& settings) {
  if (settings.profile_name.empty()) return "UNNAMED / SET A NAME IN SETTINGS";
  const int n = std::snprintf(buffer, size, "%.64s / %u PTS / RUNG %u", settings.profile_name.c_str(),
                              static_cast<unsigned>(settings.profile_points), static_cast<unsigned>(settings.profile_rung));
  // snprintf returns the length the full text would have had, which can exceed the buffer.
  // Limiting it to size - 1 keeps the view on characters really written, and an error gives an
  // empty view.
  return std::string_view(buffer, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), size - 1));
}

// Refreshes the texts that come from the menu's own state: name field, recovery code, identity,
// seat and party choices, and the lobby card.
bool refresh_menu_flow(ui::UiState& ui, ui::MenuScreen screen, const ViewState& view, const MenuFlow& flow,
                       const Settings& settings) {
  Writer assign;
  // The name field: the typed text with its cursor while editing, else the name, else the hint.
  if (flow.name_entry) {
    // Tests for "typed text plus underscore" without building it: for "ANN" the field must have 4
    // characters, begin with "ANN" and end in "_".
    const bool same = ui.name_entry.size() == flow.name_text.size() + 1 && ui.name_entry.starts_with(flow.name_text) &&
                      ui.name_entry.back() == '_';
    if (!same) assign(ui.name_entry, flow.name_text + "_");
  } else {
    const std::string_view shown = settings.player_name.empty() ? std::string_view("SET NAME") : std::string_view(settings.player_name);
    if (ui.name_entry != shown) assign(ui.name_entry, std::string(shown));
  }
  // The recovery code reaches the UI only while the player has it revealed.
  assign(ui.recovery_revealed, flow.reveal_secret);
  // Hiding the code overwrites the UI's copy with an empty text, so it does not linger there
  // behind a cleared flag.
  const std::string_view code = flow.reveal_secret ? std::string_view(settings.player_secret) : std::string_view();
  if (ui.recovery_code != code) assign(ui.recovery_code, std::string(code));
  char identity[160];
  const std::string_view line = identity_line(identity, sizeof identity, settings);
  if (ui.identity_line != line) assign(ui.identity_line, std::string(line));
  assign(ui.seat_choice, flow.seat_choice);
  assign(ui.party_mode, flow.four_seats);
  const std::string& label = flow.party_mark ? flow.party_label : flow.server_label;
  if (ui.party_code != label) assign(ui.party_code, label);
  // The card is built only while one of the two screens that need it is open; on other screens the
  // last card stays in place.
  if (view.menu_open && (screen == ui::MenuScreen::Play || screen == ui::MenuScreen::Lobby)) {
    ui::LobbyCard card = lobby_card(flow);
    if (!(ui.lobby == card)) assign(ui.lobby, card);
  }
  return assign.changed;
}

MixLevels mix_levels(const Settings& s) {
  MixLevels levels;
  levels.master = std::isfinite(s.volume) ? std::clamp(s.volume, 0.0f, 1.0f) : 1.0f;
  levels.music = sound::music_volume_or_default(s.music_volume);
  return levels;
}

// Sends the mixer only what differs from the values it already holds, so an unchanged frame makes
// no set calls. Without a sound resource, or without its shared state, nothing is done.
void push_mixer_levels(ecs::Res<Settings> settings, ecs::OptRes<sound::Sound> sound, ecs::OptRes<ViewState> view,
                       ecs::OptRes<ui::MenuScreenState> screen, ecs::OptRes<MenuFlow> flow,
                       ecs::OptRes<Controls> controls, ecs::OptResMut<TitleMusicMachine> music) {
  if (!sound) return;
  const MixLevels want = mix_levels(*settings);
  const std::shared_ptr<sound::Shared>& shared = sound->shared();
  if (!shared) return;
  if (shared->master_volume.load(std::memory_order_relaxed) != want.master) sound->set_master_volume(want.master);
  if (shared->music_volume.load(std::memory_order_relaxed) != want.music) sound->set_music_volume(want.music);
  // The volumes are already sent at this point, so they follow the settings even when the menu
  // resources below are absent.
  if (!view || !screen || !flow || !controls) return;
  const bool title = title_menus_show(view->menu_open, screen->screen, flow->screen_before_settings);
  const AmbienceContext ambience = ambience_context(*settings, title);
  // The three values are sent together, so a difference in one of them is enough to send the whole
  // context.
  if (shared->ambience_variant.load(std::memory_order_relaxed) != (ambience.classic ? 1u : 0u) ||
      shared->ambience_setting.load(std::memory_order_relaxed) != ambience.preset ||
      shared->ambience_level.load(std::memory_order_relaxed) != ambience.level)
    sound->set_ambience_context(ambience.classic, ambience.preset, ambience.level);
  if (music) {
    // The machine is stepped through bypass() and marked changed only when the step yields a
    // switch; otherwise running this system would mark it every time.
    const std::optional<MusicSwitch> turn =
        title_music_step(music.bypass(), title_music_allowed(*settings, *controls), title, waiting_in_room(*controls));
    if (turn) {
      sound->set_bed(turn->on, std::isfinite(turn->fade) ? turn->fade : 0.0f);
      music.set_changed();
    }
  }
}

// Adds up the entry-floor rooms of each ladder; `statuses` is matched to the list by index and may
// be shorter. The two counts overlap: a room for 2 with 1 player is both free and waiting, with 0
// players only free, and with 2 neither.
LadderSummary ladder_summary(const servers::ServerList& list, std::span<const std::optional<network::StatusReply>> statuses) {
  LadderSummary out{};
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const LadderSlot slot = servers::entry_slot(list.entries[i]);
    // Keeps the slot's number within the summary's array, and so drops rooms that belong to no
    // ladder in it.
    if (slot.pyramid >= out.size()) continue;
    const auto kind = static_cast<Pyramid>(slot.pyramid);
    if (slot.floor != ladder::first_floor(kind)) continue;
    LadderRooms& rooms = out[slot.pyramid];
    // Set before the answer is looked at, so a listed ladder whose rooms are all silent still
    // shows a count of 0.
    rooms.listed = true;
    if (i >= statuses.size() || !statuses[i]) continue;
    const network::StatusReply& r = *statuses[i];
    if (r.capacity > 0 && r.players < r.capacity) ++rooms.free;
    if (r.players == 1 && r.capacity > 1) ++rooms.waiting;
  }
  return out;
}

// Builds a card text such as "DUEL 3", adding " · 1 WAITING" only when the card is not the
// selected one and somebody waits. An unknown or unlisted mode leaves `out` empty, which
// refresh_mode_cards uses as its sign to fall back to the plain word.
void write_mode_card_line(std::string& out, const LadderSummary& rooms, std::uint8_t selected, std::uint8_t mode) {
  static constexpr std::array<std::string_view, 3> WORDS = {"DUEL", "PAYLOAD", "2V2"};
  out.clear();
  if (mode >= rooms.size() || !rooms[mode].listed) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*s %u", static_cast<int>(WORDS[mode].size()), WORDS[mode].data(), rooms[mode].free);
  out.append(buf);
  if (mode != selected && rooms[mode].waiting != 0) {
    std::snprintf(buf, sizeof buf, " \u00b7 %u WAITING", rooms[mode].waiting);
    out.append(buf);
  }
}

// Refreshes the mode cards and decides whether the tabs are shown. Without a watch there are no
// counts to show: the tabs are hidden and the card texts stay as they were.
bool refresh_mode_cards(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch,
                        std::uint8_t selected) {
  Writer assign;
  if (!watch || !watch->shared) {
    assign(ui.browser_tabs_shown, false);
    return assign.changed;
  }
  LadderSummary rooms;
  {
    // The summary is a value of its own, so the lock can be released before the texts are written.
    const std::lock_guard<std::mutex> hold(watch->shared->lock);
    rooms = ladder_summary(list, watch->shared->statuses);
  }
  std::uint32_t free = 0;
  for (const LadderRooms& r : rooms) free += r.free;
  // The sum runs over all ladders, so one free duel room and one free payload room are enough.
  assign(ui.browser_tabs_shown, free >= 2);
  static constexpr std::array<std::string_view, 3> WORDS = {"DUEL", "PAYLOAD", "2V2"};
  thread_local std::string line;
  for (std::uint8_t mode = 0; mode < 3; ++mode) {
    write_mode_card_line(line, rooms, selected, mode);
    // A ladder the list does not name keeps its plain word on the card.
    if (line.empty()) line.assign(WORDS[mode]);
    if (ui.mode_names[mode] != line) assign(ui.mode_names[mode], line);
  }
  return assign.changed;
}

// Keeps the stats table and its visibility up to date. `was_over` carries the match phase from one
// call to the next, and `seat` must be 0 or 1 because it indexes the two-player stats.
bool refresh_stats(ui::UiState& ui, Feedback& feedback, bool& was_over, const StatsFrame& frame, const Settings& settings,
                   const Controls& controls, const simulation::Simulation& sim, std::size_t seat) {
  const bool over = sim.phase == simulation::MatchPhase::MatchOver;
  // The numbers are cleared on leaving the finished phase, not on entering it, so the table of a
  // finished match can still be read until the next one begins. This runs before the visibility
  // test and so does not depend on the table being open.
  if (!over && was_over) feedback.player_stats = {};
  was_over = over;
  Writer assign;
  // When Tab is bound to an action, holding it does not open the table; `pinned` decides instead.
  const bool tab_bound = binds_contain(settings.binds, Bind{platform::Key::Tab}).has_value();
  const bool shown = !frame.menu_open && (tab_bound ? frame.pinned : frame.tab_held);
  assign(ui.stats_shown, shown);
  // A hidden table is not rebuilt; the UI keeps its last rows behind the cleared flag.
  if (!shown) return assign.changed;

  ui::StatsTable table;
  const deathmatch_online::DeathmatchPlay* dm = controls.deathmatch();
  if (dm && dm->active) {
    table.title = "DEATHMATCH  /  ";
    table.title.append(maps::display_name(dm->sim.map));
    for (const std::size_t slot : dm->sim.standings()) {
      // Rows follow the standings' order, so the cap cuts off the end of that order.
      if (table.rows.size() >= match_stats::STATS_ROWS) break;
      const auto& p = dm->sim.player(slot);
      table.rows.push_back({std::string(deathmatch_play::seat_name(*dm, slot)), p.kills, p.deaths, p.shots_fired, p.hits,
                            p.headshots, p.streak, p.best_streak, slot == dm->local_slot});
    }
  } else {
    table.title = "MATCH STATS  /  ";
    table.title.append(maps::display_name(settings.map));
    // The local player's row comes first whichever seat it is: seat 1 gives the order 1, 0.
    for (const std::size_t side : {seat, 1 - seat}) {
      const PlayerStats& p = feedback.player_stats[side];
      // The labels are those refresh_hud wrote, so it has to run earlier in the frame.
      table.rows.push_back({side == seat ? ui.own_label : ui.rival_label, p.kills, p.deaths, p.shots, p.hits, p.head_hits,
                            p.streak, p.best_streak, side == seat});
    }
  }
  if (!(ui.match_stats == table)) assign(ui.match_stats, table);
  return assign.changed;
}

// Runs the refreshes in order and combines their results. List, watch, input and time are
// optional; the parts that need an absent one are skipped or given a neutral value, such as a time
// of 0.
void update_hud(ecs::ResMut<ui::UiState> ui, ecs::Res<ui::MenuScreenState> screen, ecs::Res<Controls> controls,
                ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                ecs::ResMut<Feedback> feedback, ecs::OptRes<servers::ServerList> servers, ecs::Res<MenuFlow> flow,
                ecs::OptRes<servers::RoomWatch> watch, ecs::OptRes<engine::Input> input, ecs::OptRes<ecs::Time> time,
                ecs::OptRes<SmokeLook> smoke_look, ecs::Local<bool> was_over) {
  // Later code indexes two-element arrays with the seat and computes 1 - seat, which for an
  // unsigned 2 would wrap to a huge number.
  if (view->seat > 1) fatal::end("the local seat is neither 0 nor 1");
  const float now = time ? time->elapsed_secs() : 0.0f;
  const bool dedicated_look = smoke_look && smoke_look->dedicated_server;
  bool changed = refresh_hud(ui.bypass(), screen->screen, *controls, *view, *settings, *sim, *feedback, flow->climb_offer, now,
                             dedicated_look);
  // In this and the following lines the call stands before `|| changed`, so each refresh runs even
  // when an earlier one has already found a difference.
  changed = refresh_menu_flow(ui.bypass(), screen->screen, *view, *flow, *settings) || changed;
  if (view->menu_open && servers && servers->selected < servers->entries.size())
    changed = refresh_browser(ui.bypass(), *servers, watch ? &*watch : nullptr) || changed;
  if (servers)
    changed = refresh_mode_cards(ui.bypass(), *servers, watch ? &*watch : nullptr, flow->browser_tab) || changed;
  if (watch && watch->active) {
    // The watch is wanted on the Rooms and Lobby screens, and on other screens only while there is
    // no ladder standing.
    const bool want = screen->screen == ui::MenuScreen::Rooms || screen->screen == ui::MenuScreen::Lobby || !controls->ladder.standing;
    if (watch->active->load(std::memory_order_relaxed) != want) watch->active->store(want, std::memory_order_relaxed);
  }
  StatsFrame stats;
  stats.menu_open = view->menu_open;
  stats.tab_held = input && platform::key_held(input->frame, platform::Key::Tab);
  // True when the stats were already blank. refresh_stats gets the feedback through bypass(), so a
  // clearing has to be noticed here: only going from filled to blank marks the resource changed.
  const bool before = feedback->player_stats == std::array<PlayerStats, 2>{};
  changed = refresh_stats(ui.bypass(), feedback.bypass(), *was_over, stats, *settings, *controls, *sim, view->seat) || changed;
  if (!before && feedback->player_stats == std::array<PlayerStats, 2>{}) feedback.set_changed();
  if (changed) ui.set_changed();
}

}  // namespace menu
