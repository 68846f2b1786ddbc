#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "engine/render/frame.h"
#include "game/simulation/simulation.h"

// What the client's presentation reads of the play session: the view state (`ViewState`), the feedback
// of the frame (`Feedback`), the sounds the step asks for (`Cues`) and the camera markers. The look,
// effect and figure modules read these without linking the play session, which writes them.
namespace view {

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

// A line of the hunt feed in the match log: kind 0 a monster killed a hunter, 1 a hunter killed a
// monster, 2 a hunter banked loot; the creature 0 the strider, 1 the matriarch; the hunter as the log
// names fighters (0 the local one).
inline constexpr std::uint8_t HUNT_LINE_MONSTER_KILLED = 0, HUNT_LINE_HUNTER_KILLED = 1, HUNT_LINE_BANKED = 2;
struct HuntFeedLine {
  std::uint8_t kind = 0;
  std::uint8_t creature = 0;
  std::uint16_t amount = 0;  // the banked loot
  std::uint64_t hunter = 0;
  bool operator==(const HuntFeedLine&) const = default;
};

// One kill for the match log (cause: 0 rifle, 2 knife, 3 blast), or a hunt feed line.
struct KillEntry {
  std::uint64_t killer = 0;
  std::uint64_t victim = 0;
  std::uint8_t cause = 0;
  bool head = false;
  std::optional<std::uint8_t> drone;  // the side of a destroyed drone
  bool excluded = false;
  std::string killer_name;
  std::string victim_name;
  std::optional<HuntFeedLine> hunt;  // set: the entry is this hunt line (never counted)
  bool operator==(const KillEntry&) const = default;
};

inline constexpr std::size_t MATCH_LOG_LIMIT = 4;



// Where a step's footstep or impact sounded, as the step saw it: the ground class is read there when the
// cue is delivered. `map` is the simulation's map number, `theme` the look theme the step played under
// (with the map it chooses the class the look passes through), `boxes` how many collider boxes the step's
// arena held (on the forest, a list of the forest's own length is its obstacles, which never move).
struct GroundSpot {
  std::uint8_t map = 0;
  std::uint8_t theme = 0;
  glm::vec3 point{0.0f};
  std::size_t boxes = 0;
  bool operator==(const GroundSpot&) const = default;
};

// A sound the frame asks for; the audio thread plays them (`sound::Sound` takes them when it lands).
struct CueRequest {
  std::uint16_t cue = 0;
  float volume = 1.0f;
  std::optional<glm::vec3> at;  // none: not placed in space
  float range = 0.0f;
  bool own = false;  // the local fighter's own sound: centred, with the room's reflections around the listener
  std::uint8_t ground = 0;  // the ground class under a footstep, landing or impact (picks its sound)
  std::optional<GroundSpot> spot;  // set: the ground class is the one at this spot, read on delivery
  bool operator==(const CueRequest&) const = default;
};

// The frame's cue requests and music changes, drained by the audio side.
struct Cues {
  std::vector<CueRequest> requests;
  std::vector<std::pair<glm::vec3, glm::vec3>> flybys;  // other fighters' shots (origin, end), heard if they pass by
  std::optional<std::string> music;  // a music track to start
  bool stop_music = false;
};

struct ViewState {
  std::uint64_t seat = 0;  // the local fighter, 0 or 1
  bool piloting = false;   // the local player flies a drone
  bool menu_open = false;  // a menu is over the game: local play pauses and no input is sent
  bool knives_hidden = false;      // no knife is drawn (held, flying or stuck) and no knife model is asked for
  bool held_knife_hidden = false;  // the first-person knife is not drawn
};

// The warm-up range's targets and the survival run's swarm as the drone models follow them (resource,
// written by the play frame from its controls whenever they change).
struct TargetDrone {
  glm::vec3 position{0.0f};
  float heading = 0.0f;  // radians about the vertical axis
  bool live = false;
  bool operator==(const TargetDrone&) const = default;
};
struct RangeDrones {
  bool warmup_active = false;
  float warmup_clock = 0.0f;
  std::vector<TargetDrone> warmup;
  bool survival_active = false;
  bool survival_finished = false;
  float survival_clock = 0.0f;
  std::vector<TargetDrone> survival;
  bool operator==(const RangeDrones&) const = default;
};

// The held weapon's motion this frame (sway, bob, recoil, scope), in the gun camera's space: the
// first-person rifle writes it and the held knife follows it. Identity while nothing moves the rifle.
struct HeldMotion {
  math::Transform transform;
};

// The other players of a deathmatch or hunt as the figure systems draw them: one entry per player slot,
// refreshed every frame a match is on (resource).
struct Crowd {
  std::vector<std::optional<simulation::Fighter>> fighters;  // by slot; the local player's slot is empty
  std::vector<std::uint8_t> outfits;                         // by slot; kept while the slot count stays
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
};

// Marker of the world camera and of the first-person weapon camera (which draws render layer 1).
struct WorldCamera {};
struct GunCamera {};

inline constexpr render::RenderLayers WORLD_LAYER = 1u << 0;
inline constexpr render::RenderLayers WEAPON_LAYER = 1u << 1;

}  // namespace view

// The client's code names these records unqualified.
using view::WeaponMemory;
using view::PlayerStats;
using view::KillEntry;
using view::HuntFeedLine;
using view::HUNT_LINE_MONSTER_KILLED;
using view::HUNT_LINE_HUNTER_KILLED;
using view::HUNT_LINE_BANKED;
using view::MATCH_LOG_LIMIT;
using view::GroundSpot;
using view::CueRequest;
using view::Cues;
using view::ViewState;
using view::HeldMotion;
using view::RangeDrones;
using view::Feedback;
using view::WorldCamera;
using view::GunCamera;
using view::WORLD_LAYER;
using view::WEAPON_LAYER;
