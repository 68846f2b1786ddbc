#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "client/actors/remote_motion.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/preferences/file.h"
#include "client/preferences/writer.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// Small helpers of the client frame that the tick and the menus share.
namespace play {

inline constexpr float PREDICTED_EVENT_AGE = 0.5f;

// Forgets the predicted times older than 0.5 s, then matches up to n of the rest (oldest first) and
// answers how many of the n had no predicted twin.
std::uint32_t consume_predicted_events(std::deque<float>& times, float now, std::uint32_t n);

// The room's map while the player holds the room on the ladder ("holds" or "king"), else none.
std::optional<MapId> held_room_map(const network::RoomClient& room, std::string_view ladder_word);

// The waiting-room intake, run each step while a room waits for its players in the countdown: takes the
// message's server tick, adopts the map of its "sim" (the arena rebuilt, the warm-up range restarted on
// it), starts the warm-up range when it is not running, and sends a neutral keep-alive input. A "sim"
// that does not read is skipped.
void apply_sim_message(Controls& controls, const std::optional<network::PolledSnapshot>& message, simulation::Simulation& sim,
                       Settings& settings, world::Arena& arena, ViewState& view, actors::RemoteMotion& motion);
// `apply_sim_message` in its two parts: the intake, which packs the keep-alive into
// `Controls::outgoing_input` without sending it, and the send of that packet (when a room exists).
void take_sim_message(Controls& controls, const std::optional<network::PolledSnapshot>& message, simulation::Simulation& sim,
                      Settings& settings, world::Arena& arena, ViewState& view, actors::RemoteMotion& motion);
void send_waiting_input(Controls& controls);

// The menu banner of a room or queue status code; none for the codes that show no banner.
std::optional<std::string> room_status_text(std::string_view code);

inline constexpr std::string_view SETTINGS_SAVED = "SETTINGS SAVED";
inline constexpr std::string_view COULD_NOT_SAVE = "COULD NOT SAVE / THIS SESSION ONLY";
inline constexpr std::string_view THIS_SESSION_ONLY = "THIS SESSION ONLY";

// Hands the settings to the preferences writer when they differ from the stored copy (or an unsaved copy
// is waiting); the frame does not wait for the write. The notice text for the settings page of every
// outcome that came back meanwhile (see `take_saves`); without a preferences file, "THIS SESSION ONLY"
// when `notice` is `Always`. `notify` is `Always` or `Quiet`.
std::optional<std::string> save_settings(preferences::PreferenceStore& store, Controls& controls, const Settings& settings,
                                         preferences::SaveNotice notice);
std::optional<std::string> save_settings(preferences::PreferenceStore& store, Controls& controls, const Settings& settings,
                                         bool notify);

// Takes the outcomes of the writes since the last call: the newest failed write keeps its settings as
// `unsaved_settings` (the next save writes again), a written one clears it. The last notice the
// outcomes ask for: "SETTINGS SAVED", or "COULD NOT SAVE / THIS SESSION ONLY" (with the reason on
// standard error).
std::optional<std::string> take_saves(preferences::PreferenceStore& store, Controls& controls);

// Counts a kill in the statistics (not a drone's, an excluded one or a self-kill) and logs it.
void record_kill(Feedback& feedback, KillEntry entry);

inline constexpr std::uint32_t CREDIT_LIMIT = 99999;
// Adds credits (clamped to 99999) and records that the settings changed; the frame's end saves them.
void add_credits(Settings& settings, Controls& controls, std::uint32_t amount);

// Hands the settings to the preferences writer when the frame recorded a change (`settings_changed`),
// quietly: a failed write keeps them as `unsaved_settings` for the next save. The system runs last in every frame, after the steps and
// the menus, so the frame that ends the run still hands its change over and the writer's end writes it.
void save_if_changed(preferences::PreferenceStore& store, Controls& controls, const Settings& settings);
void save_changed_settings(ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<Controls> controls,
                           ecs::Res<Settings> settings);

// Ends online play: connections dropped, the input exchange cleared, the ladder standing and streak
// dropped (kept tickets stay), the menu opened (the caller picks its screen), music stopped, survival,
// the deathmatch and the statistics cleared, an offline duel rebuilt on the current map. Returns the new
// look yaw.
float return_to_offline(simulation::Simulation& sim, const world::Arena& arena, Controls& controls, ViewState& view,
                        Feedback& feedback, Cues& cues, MapId map, std::string status);

// The packet after a dropped room: zero, with stance 1.
network::InputPacket zero_input();

// Wraps an angle into [-pi, pi).
float wrap_angle(float a);

}  // namespace play
