#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/play/ladder_move.h"
#include "client/preferences/run_settings.h"
#include "engine/render/frame.h"
#include "game/simulation/simulation.h"
#include "game/survival/run.h"
#include "game/warmup/range.h"
#include "net/network/room_client.h"
#include "net/servers/server_list.h"
#include "proto/network/input_wire.h"
#include "proto/network/messages.h"

// The client's shared play records: the frame's controls with the whole play session (`Controls`), the
// view state (`ViewState`), the presentation feedback of the frame (`Feedback`), and the camera markers.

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

// The weapon state the cues compare against.
struct WeaponMemory {
  float reload_timer = 0.0f;
  float bolt_timer = 0.0f;
  std::uint8_t magazine = 0;
  std::uint8_t scope = 0;
  bool filled = false;
};

// Seven saturating counters per fighter.
struct PlayerStats {
  std::uint16_t kills = 0;
  std::uint16_t deaths = 0;
  std::uint16_t shots = 0;
  std::uint16_t hits = 0;
  std::uint16_t head_hits = 0;
  std::uint16_t streak = 0;
  std::uint16_t best_streak = 0;
  bool operator==(const PlayerStats&) const = default;
};

// One kill for the match log (cause: 0 rifle, 2 knife, 3 blast).
struct KillEntry {
  std::uint64_t killer = 0;
  std::uint64_t victim = 0;
  std::uint8_t cause = 0;
  bool head = false;
  std::optional<std::uint8_t> drone;  // the side of a destroyed drone
  bool excluded = false;
  std::string killer_name;
  std::string victim_name;
  bool operator==(const KillEntry&) const = default;
};

inline constexpr std::size_t MATCH_LOG_LIMIT = 4;

// A fighter that just died and how it falls.
struct DeathReaction {
  bool pending = false;
  glm::vec3 push{0.0f};
  bool head = false;
  glm::vec3 blow_from{0.0f};
  glm::vec3 blow_to{0.0f};
  bool operator==(const DeathReaction&) const = default;
};

// A sound the frame asks for; the audio thread plays them (`sound::Sound` takes them when it lands).
struct CueRequest {
  std::uint16_t cue = 0;
  float volume = 1.0f;
  std::optional<glm::vec3> at;  // none: not placed in space
  float range = 0.0f;
  bool own = false;  // the local fighter's own sound: centred, with the room's reflections around the listener
  bool operator==(const CueRequest&) const = default;
};

// The frame's cue requests and music changes, drained by the audio side.
struct Cues {
  std::vector<CueRequest> requests;
  std::vector<std::pair<glm::vec3, glm::vec3>> flybys;  // other fighters' shots (origin, end), heard if they pass by
  std::optional<std::string> music;  // a music track to start
  bool stop_music = false;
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

struct Controls {
  simulation::FighterInput frame_input;  // movement, look (yaw, pitch), stance and this step's presses

  std::optional<network::RoomClient> room;
  std::optional<SpectatorWatch> watch;
  bool match_started = false;
  bool in_play = false;
  std::string status_line;
  std::optional<SessionEnd> session_end;  // taken by the menus
  play::LadderRecord ladder;  // the ladder room's moves: banner, streak, kept tickets
  bool chat_held = false;  // the chat prompt is open or used a key this frame: game input is held back

  std::shared_ptr<play::LocalDeathmatch> deathmatch;  // the deathmatch against bots, or in a deathmatch or hunt room
  bool deathmatch_live = false;

  warmup::Range warmup;
  survival::Run survival;
  bool range_active = false;
  std::uint32_t range_step_rate = 0;  // steps a second of the drone range (the HUD's "Hz"); 0 outside it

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
  std::array<std::array<std::uint8_t, 2>, 3> presented_pairs{{{0, 0}, {0, 0}, {2, 2}}};

  std::uint8_t ascend_held = 0;
  std::uint8_t pilot_net_press = 0;
  std::uint8_t pilot_emp_press = 0;

  std::optional<Settings> unsaved_settings;

  // Bind capture on the settings page: the action slot being bound (255: none), armed once no mouse
  // button is held, and the refusal shown beside it.
  std::uint8_t capture_slot = 255;
  bool capture_armed = false;
  std::string capture_status;
};

struct ViewState {
  std::uint64_t seat = 0;  // the local fighter, 0 or 1
  bool piloting = false;   // the local player flies a drone
  bool menu_open = false;  // a menu is over the game: local play pauses and no input is sent
};

struct Feedback {
  std::array<PlayerStats, 2> player_stats{};
  std::deque<KillEntry> match_log;  // newest first
  std::uint64_t kills_recorded = 0;  // every entry ever logged, so readers of the log can tell new ones
  float hit_marker = 0.0f;
  float hurt_flash = 0.0f;
  float outcome_flash = 0.0f;
  std::uint8_t hit_was_head = 0;
  std::uint8_t outcome_is_kill = 0;
  WeaponMemory weapon_memory;
  std::array<DeathReaction, 2> death_reactions{};
};

// Marker of the world camera and of the first-person weapon camera (which draws render layer 1).
struct WorldCamera {};
struct GunCamera {};
// Marker of the first-person view model under the gun camera.
struct ViewModel {};

inline constexpr render::RenderLayers WORLD_LAYER = 1u << 0;
inline constexpr render::RenderLayers WEAPON_LAYER = 1u << 1;
