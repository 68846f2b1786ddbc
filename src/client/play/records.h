#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "client/play/ladder_move.h"
#include "client/view/records.h"
#include "client/preferences/run_settings.h"
#include "game/simulation/simulation.h"
#include "game/survival/run.h"
#include "game/warmup/range.h"
#include "net/network/room_client.h"
#include "net/servers/server_list.h"
#include "proto/network/input_wire.h"
#include "proto/network/messages.h"

// The client's play records: the frame's controls (`Controls`) with the session that runs, one per-kind
// record of `play::Session` (started and ended in client/play/session). What presentation reads of it
// (`ViewState`, `Feedback`, `Cues`, the camera markers) lives in client/view.

namespace deathmatch_online {
struct DeathmatchPlay;
}
namespace play {
using LocalDeathmatch = deathmatch_online::DeathmatchPlay;
}

// One sent input the server has not acknowledged yet, with the jump press of its step.
struct PendingInput {
  network::InputPacket packet;
  std::uint8_t jump = 0;
};

inline constexpr std::size_t PENDING_INPUT_LIMIT = 300;

// A shot the client showed before the server confirmed it, and the times of the recent local shots.
struct PredictedShot {
  std::uint8_t state = 0;  // 0 none, 1 waiting for the server
  std::uint64_t shots = 0;  // the fighter's shot count after the shot
  float fired_at = 0.0f;
  glm::vec3 end{0.0f};
  std::deque<float> times;  // local shot times of the last 0.5 s, oldest first
};

// Distance walked by one fighter since its last online footstep.
struct FootstepTracker {
  glm::vec3 last{0.0f};
  bool valid = false;
  float walked = 0.0f;
};

// A ladder room the spectator may watch.
struct WatchRoom {
  std::string host;
  std::uint16_t port = 0;
  std::uint8_t pyramid = 255;  // 255: none
};

// The spectator's watch (present while spectating).
struct SpectatorWatch {
  bool following = false;
  std::uint64_t room_index = 0;
  bool hop_pending = false;
  std::uint64_t hop_index = 0;
  std::vector<WatchRoom> rooms;
  std::vector<std::optional<network::StatusReply>> statuses;
  std::uint8_t room_floor = 0;
  std::optional<std::string> address;  // fixed mode; none browses
  std::uint8_t pyramid_filter = 255;
  std::string follow_name;
  float next_check = 0.0f;
  bool follow_locked = false;
  bool switch_pending = false;
  std::uint8_t switch_to = 0;
  std::uint64_t followed = 0;
  float hold_until = 0.0f;
  bool banner_on = false;
  float banner_until = 0.0f;
  std::string result_line;
  std::string banner_room;
  bool new_round = false;
  bool room_full = false;
  std::string spectator_key;  // never logged
  // The browse query runs off the main thread; its answers are taken at the next evaluation.
  std::shared_ptr<std::future<std::vector<std::optional<network::StatusReply>>>> browse;
};

// A ladder seat to wait for again in the queue: the pyramid and floor, the ticket to present and the
// slug of the map to pick (both empty when none).
struct LadderRequeue {
  Pyramid kind = Pyramid::Duel;
  std::uint8_t floor = 1;
  std::string ticket;
  std::string map_slug;
  bool operator==(const LadderRequeue&) const = default;
};

// A duel or two-against-two session the tick ended, left for the menus, which own the join choices, the
// lobby and the ladder queue: they show `text` on the rooms screen (on the lobby's after a lobby match,
// whose join choices go back), or wait in the ladder queue for `queue` on the joining screen.
struct SessionEnd {
  std::string text;
  std::optional<LadderRequeue> queue;
  bool operator==(const SessionEnd&) const = default;
};

// The session records: each kind of session the client runs holds its own state, and `Controls::session`
// is exactly one of them. `play::start_session` and `play::end_session` change it.
namespace play {

// The duel with the bot, or practice (the settings say which); also the idle duel behind the title menu.
struct OfflineDuelSession {};
// The drone range: the player flies side 0's drone, stepped `step_rate` times a second.
struct DroneRangeSession {
  std::uint32_t step_rate = 0;
};
// Survival's waves (the run itself is `Controls::survival`).
struct SurvivalSession {};
// A deathmatch against scripted bots, or the hunt with the local hunter alone.
struct LocalDeathmatchSession {
  std::shared_ptr<LocalDeathmatch> match;
};
// A duel or two-against-two room, the local input sent each step.
struct DuelRoomSession {
  network::RoomClient room;
};
// Such a room waiting for its players in the countdown: the warm-up range plays locally.
struct WaitingRoomSession {
  network::RoomClient room;
};
// A deathmatch room: the match with its room client.
struct DeathmatchRoomSession {
  std::shared_ptr<LocalDeathmatch> match;
};
// A hunt room: the match with its room client.
struct HuntRoomSession {
  std::shared_ptr<LocalDeathmatch> match;
};
// Watching a ladder room (`room`), or choosing the next one (no room).
struct SpectatorSession {
  SpectatorWatch watch;
  std::optional<network::RoomClient> room;
};

// In the order of `SessionKind`.
using Session = std::variant<OfflineDuelSession, DroneRangeSession, SurvivalSession, LocalDeathmatchSession, DuelRoomSession,
                             WaitingRoomSession, DeathmatchRoomSession, HuntRoomSession, SpectatorSession>;

}  // namespace play

struct Controls {
  simulation::FighterInput frame_input;  // movement, look (yaw, pitch), stance and this step's presses

  // The session running now; menus, launches, requeues and drops change it through `play::start_session`
  // and `play::end_session`.
  play::Session session;

  // The duel or two-against-two room connection: a duel room's, a waiting room's or the watched room's.
  network::RoomClient* room();
  const network::RoomClient* room() const;
  // The spectator's watch, while spectating.
  SpectatorWatch* watch();
  const SpectatorWatch* watch() const;
  // The deathmatch against bots, or the match of a deathmatch or hunt room.
  play::LocalDeathmatch* deathmatch();
  const play::LocalDeathmatch* deathmatch() const;
  // The drone range runs: the player flies side 0's drone.
  bool range_active() const;
  // Steps a second of the drone range (the HUD's "Hz"); 0 outside it.
  std::uint32_t range_step_rate() const;

  bool match_started = false;
  bool in_play = false;
  std::string status_line;
  std::optional<SessionEnd> session_end;  // taken by the menus
  play::LadderRecord ladder;  // the ladder room's moves: banner, streak, kept tickets
  bool chat_held = false;  // the chat prompt is open or used a key this frame: game input is held back

  bool deathmatch_live = false;

  warmup::Range warmup;
  survival::Run survival;

  network::InputPacket outgoing_input;
  network::PilotPacket outgoing_pilot;
  std::deque<PendingInput> pending_inputs;
  PredictedShot predicted_shot;
  std::uint8_t snapshot_phase = 255;
  bool snapshot_applied = false;
  bool room_waiting = false;
  std::uint64_t last_snapshot_tick = 0;
  float last_snapshot_time = 0.0f;
  bool arena_rebuilt = false;
  std::array<std::string, 2> session_texts;
  std::array<FootstepTracker, 2> footsteps;

  std::uint8_t ascend_held = 0;
  std::uint8_t pilot_net_press = 0;
  std::uint8_t pilot_emp_press = 0;

  std::optional<Settings> unsaved_settings;
  // The frame changed the settings (credits, the profile, a drone stance): `save_if_changed` hands
  // them to the preferences writer at the frame's end, so the steps and the input never touch the file.
  bool settings_changed = false;

  // Bind capture on the settings page: the action slot being bound (255: none), armed once no mouse
  // button is held, and the refusal shown beside it.
  std::uint8_t capture_slot = 255;
  bool capture_armed = false;
  std::string capture_status;
};
