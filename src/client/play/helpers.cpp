/*
 * Shared helpers for the play steps: matching predicted events, running the practice range while a
 * room waits, wording room statuses, saving settings, recording kills and going back offline.
 * Settings reach the store in two ways: a caller saves directly, or code such as add_credits
 * raises settings_changed and save_changed_settings writes later. Saves to a file are handed over
 * and their outcome is read back through take_saves, which keeps failed settings in Controls so
 * that the next save is not skipped as unchanged.
 */
#include "client/play/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/maps/assembly.h"
#include "game/simulation/snapshot.h"
#include "net/queue/pass.h"
#include "proto/network/snapshot_wire.h"

namespace play {

// Returns how many of n reported events were not already predicted here. Times must be in order,
// oldest first, since expiry stops at the first entry young enough to keep. With 2 predictions
// left and n at 3, both are used up and 1 is returned; with n at 1, one prediction remains for a
// later call.
std::uint32_t consume_predicted_events(std::deque<float>& times, float now, std::uint32_t n) {
  while (!times.empty() && now - times.front() > PREDICTED_EVENT_AGE) times.pop_front();
  const auto matched = static_cast<std::uint32_t>(std::min<std::size_t>(n, times.size()));
  times.erase(times.begin(), times.begin() + matched);
  return n - matched;
}

std::optional<MapId> held_room_map(const network::RoomClient& room, std::string_view ladder_word) {
  // Any status that contains "waiting" passes, so both waiting texts are accepted along with
  // "connected".
  if (room.status != "connected" && room.status.find("waiting") == std::string::npos) return std::nullopt;
  if (ladder_word != "holds" && ladder_word != "king") return std::nullopt;
  return maps::map_from_index(room.room_map);
}

// Runs the local warmup range while the room waits. A snapshot is used here only for its tick and
// its map; its fighters are not copied into the simulation. The outgoing packet is prepared but
// not sent, which apply_sim_message does right after.
void take_sim_message(Controls& controls, const std::optional<network::PolledSnapshot>& message, simulation::Simulation& sim,
                      Settings& settings, world::Arena& arena, ViewState& view, actors::RemoteMotion& motion) {
  bool map_changed = false;
  if (message) {
    controls.last_snapshot_tick = message->tick;
    const wire::Value* sim_value = message->snapshot.is_object() ? message->snapshot.find("sim") : nullptr;
    if (sim_value)
      if (wire::Result<network::SimWire> wire = network::read_sim_wire(*sim_value)) {
        const MapId map = simulation::from_wire(std::move(*wire)).map;
        if (map != settings.map) {
          settings.map = map;
          arena = maps::build_arena(map);
          controls.arena_rebuilt = true;
          map_changed = true;
        }
      }
  }
  // A restart is needed when the range is not running yet or when its map was replaced under it.
  // Pending inputs, the predicted shot and remote motion belong to the old simulation and would be
  // wrong in the new one.
  if (map_changed || !controls.warmup.active) {
    sim = warmup::restart(controls.warmup, arena, settings.map);
    controls.snapshot_applied = false;
    controls.pending_inputs.clear();
    controls.predicted_shot = PredictedShot{};
    motion.clear();
    // The view is turned to the new spawn before the packet below copies yaw and pitch from it.
    controls.frame_input.yaw = sim.fighters[0].yaw;
    controls.frame_input.pitch = sim.fighters[0].pitch;
    // The menu closes as the range starts; clearing it every step would leave the pause menu out of
    // reach for as long as the room waits.
    view.menu_open = false;
  }
  network::InputPacket& out = controls.outgoing_input;
  // The sequence number advances on every call although movement and buttons are zeroed, so each
  // waiting packet is still newer than the last.
  ++out.seq;
  out.movement = {0.0f, 0.0f};
  out.look = {controls.frame_input.yaw, controls.frame_input.pitch};
  out.buttons = 0;
  out.view_tick = 0;
  view.seat = 0;
  view.piloting = false;
}

void send_waiting_input(Controls& controls) {
  if (controls.room()) network::send_input(*controls.room(), controls.outgoing_input);
}

void apply_sim_message(Controls& controls, const std::optional<network::PolledSnapshot>& message, simulation::Simulation& sim,
                       Settings& settings, world::Arena& arena, ViewState& view, actors::RemoteMotion& motion) {
  take_sim_message(controls, message, sim, settings, arena, view, motion);
  send_waiting_input(controls);
}

// No value means there is nothing to report, while an empty string is a real answer with no words,
// as for room_reset. The lookup runs in order: quiet codes, the table, the queue's own texts, then
// the code itself in capitals.
std::optional<std::string> room_status_text(std::string_view code) {
  struct Row {
    std::string_view code;
    std::string_view text;
  };
  static constexpr Row ROWS[] = {
      {"room_reset", ""},
      {"room_full", "ROOM FULL"},
      {"high_ping", "PING TOO HIGH  /  OVER 150 MS"},
      {"invalid_seat", "THAT ROLE IS NOT AVAILABLE IN THIS ROOM"},
      {"seat_unavailable", "THAT ROLE IS NOT AVAILABLE IN THIS ROOM"},
      {"name_in_room", "ALREADY IN THIS ROOM"},
      {"disconnected", "TIMED OUT"},
      {"spectator_full", "SPECTATOR FULL"},
      {"spectator_denied", "SPECTATOR KEY REJECTED"},
      {"protocol_mismatch", "UPDATE REQUIRED  /  VANTOR.GAME"},
      {"map_update_required", "UPDATE GAME FOR THIS MAP"},
      {"human_drone_room_required", "2V2 HUMAN DRONE / REQUIRES A FOUR-SEAT HOST"},
      {"human_drone_update_required", "UPDATE GAME FOR HUMAN DRONE ROOMS"},
      {"not_a_deathmatch_room", "NOT A DEATHMATCH ROOM"},
      {"not_a_hunt_room", "NOT A HUNT ROOM"},
      {"hunt_update_required", "THAT IS A HUNT ROOM"},
      {"deathmatch_update_required", "UPDATE GAME FOR DEATHMATCH ROOMS"},
  };
  for (std::string_view quiet : {"connected", "connecting", "waiting for opponent", "waiting for four players"})
    if (code == quiet) return std::nullopt;
  for (const Row& row : ROWS)
    if (row.code == code) return std::string(row.text);
  for (std::string_view queued : {"queue_closed", "couldnt_join", "queue_required", "already_seated", "already_queued"})
    if (code == queued)
      if (std::optional<std::string> text = queue::status_text(code)) return text;
  std::string upper(code);
  // Only ASCII letters change, so an unknown "bad_key" is shown as "BAD_KEY" with its underscore.
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

std::optional<std::string> save_settings(preferences::PreferenceStore& store, Controls& controls, const Settings& settings,
                                         preferences::SaveNotice notice) {
  // The equality test covers only the stored part of the settings. A waiting unsaved record forces
  // another write even when the values match, which is how a failed save gets retried.
  const StoredSettings& stored = settings;
  // A float that is not a number never compares equal, so such a record is always written.
  if (stored == store.settings && !controls.unsaved_settings) return std::nullopt;
  // Without a file path the store itself is the only copy. It is updated at once, and the player
  // is told that it lasts for this session only if the caller asked for a notice.
  if (!store.path) {
    store.settings = preferences::sanitize(stored.clone());
    controls.unsaved_settings.reset();
    if (notice != preferences::SaveNotice::Always) return std::nullopt;
    return std::string(THIS_SESSION_ONLY);
  }
  // The save is only handed over here, so the text returned comes from whichever reports are ready
  // now and may concern an earlier save.
  preferences::save_later(store, stored.clone(), notice);
  return take_saves(store, controls);
}

std::optional<std::string> save_settings(preferences::PreferenceStore& store, Controls& controls, const Settings& settings,
                                         bool notify) {
  return save_settings(store, controls, settings, notify ? preferences::SaveNotice::Always : preferences::SaveNotice::Quiet);
}

// Drains the finished saves and returns the text of the last one worth showing. Failures are shown
// unless the save was Quiet; successes are shown only for Always.
std::optional<std::string> take_saves(preferences::PreferenceStore& store, Controls& controls) {
  std::optional<std::string> shown;
  for (preferences::SaveReport& report : preferences::take_reports(store)) {
    // Only the newest document handed over says whether the settings still wait to be written.
    if (report.ticket == store.saves_handed_over) {
      // If tickets 4 and 5 were handed over and 4 failed, its settings are not kept, because
      // ticket 5 carries newer ones.
      if (report.error) {
        Settings waiting;
        static_cast<StoredSettings&>(waiting) = std::move(report.settings);
        controls.unsaved_settings = std::move(waiting);
      } else {
        controls.unsaved_settings.reset();
      }
    }
    if (report.notice == preferences::SaveNotice::Quiet) continue;
    if (report.error) {
      std::fprintf(stderr, "Could not save Vantor preferences: %s\n", report.error->text.c_str());
      shown = std::string(COULD_NOT_SAVE);
    } else if (report.notice == preferences::SaveNotice::Always) {
      shown = std::string(SETTINGS_SAVED);
    }
  }
  return shown;
}

void record_kill(Feedback& feedback, KillEntry entry) {
  const auto bump = [](std::uint16_t& v) {
    if (v < 65535) ++v;
  };
  // Statistics exist only for slots 0 and 1. Drone kills, excluded entries and self-kills leave
  // them unchanged, including the victim's streak, yet are still logged and counted in
  // kills_recorded below.
  if (!entry.excluded && !entry.drone && entry.killer < 2 && entry.victim < 2 && entry.killer != entry.victim) {
    PlayerStats& killer = feedback.player_stats[entry.killer];
    PlayerStats& victim = feedback.player_stats[entry.victim];
    bump(killer.kills);
    // The streak rises before the best is compared, so the current kill is included. Counters stop
    // at 65535 instead of wrapping to 0.
    bump(killer.streak);
    killer.best_streak = std::max(killer.best_streak, killer.streak);
    bump(victim.deaths);
    victim.streak = 0;
  }
  ++feedback.kills_recorded;
  feedback.match_log.push_front(std::move(entry));
  while (feedback.match_log.size() > MATCH_LOG_LIMIT) feedback.match_log.pop_back();
}

void add_credits(Settings& settings, Controls& controls, std::uint32_t amount) {
  // Added in 64 bits, since a 32-bit sum could wrap to a small number before the limit is applied.
  const std::uint64_t sum = std::uint64_t{settings.credits} + amount;
  settings.credits = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, CREDIT_LIMIT));
  controls.settings_changed = true;
}

void save_if_changed(preferences::PreferenceStore& store, Controls& controls, const Settings& settings) {
  if (!controls.settings_changed) return;
  // Cleared before saving and not restored on failure; take_saves keeps a failed record in
  // unsaved_settings instead.
  controls.settings_changed = false;
  save_settings(store, controls, settings, false);
}

void save_changed_settings(ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<Controls> controls,
                           ecs::Res<Settings> settings) {
  if (!controls->settings_changed) return;
  // Works through bypass and marks both resources afterwards, once a save was really due.
  save_if_changed(store.bypass(), controls.bypass(), *settings);
  store.set_changed();
  controls.set_changed();
}

network::InputPacket zero_input() {
  network::InputPacket p;
  p.stance = wire::DroneStance::Objective;  // stance 1
  return p;
}

// Ends the session with the given status and leaves a fresh offline simulation with the menu open.
// Log, statistics and flashes are cleared so nothing from the room shows offline. The yaw is read
// after the new simulation exists, and the same value is returned to the caller.
float return_to_offline(simulation::Simulation& sim, const world::Arena& arena, Controls& controls, ViewState& view,
                        Feedback& feedback, Cues& cues, MapId map, std::string status) {
  end_session(controls, std::move(status));
  view = ViewState{0, false, true};
  cues.stop_music = true;
  sim = simulation::Simulation::create(arena, true, map, false);
  feedback.match_log.clear();
  feedback.player_stats = {};
  feedback.hit_marker = feedback.hurt_flash = feedback.outcome_flash = 0.0f;
  feedback.hit_was_head = feedback.outcome_is_kill = 0;
  controls.frame_input = simulation::FighterInput{};
  controls.frame_input.yaw = sim.fighters[0].yaw;
  controls.frame_input.drone_mode = 1;
  return controls.frame_input.yaw;
}

// Maps an angle in radians into the range from -pi up to, but not including, pi. For 3pi/2 the
// shifted value 5pi/2 leaves pi/2, giving -pi/2.
float wrap_angle(float a) {
  constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
  float r = std::fmod(a + std::numbers::pi_v<float>, TAU);
  // fmod keeps the sign of its input, so negative remainders are lifted by one turn: -3pi/2 gives
  // -pi/2, then 3pi/2, and finally pi/2.
  if (r < 0.0f) r += TAU;
  const float wrapped = r - std::numbers::pi_v<float>;
  // A tiny negative remainder plus a full turn can round up to exactly that turn, which would
  // yield pi; it is folded to -pi to keep the upper end excluded.
  return wrapped >= std::numbers::pi_v<float> ? -std::numbers::pi_v<float> : wrapped;
}

}  // namespace play
