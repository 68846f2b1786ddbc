#pragma once

#include <array>

#include <glm/vec3.hpp>

#include "client/play/records.h"
#include "game/simulation/simulation.h"

// Cue requests of the frame. The numbers are the sound bank's cue ids.
namespace play {

namespace cue {
inline constexpr std::uint16_t BOLT = 13;
inline constexpr std::uint16_t RELOAD = 14;
inline constexpr std::uint16_t FOOTSTEP = 15;
inline constexpr std::uint16_t HIT = 16;
inline constexpr std::uint16_t CONFIRM = 17;
inline constexpr std::uint16_t CONFIRM_HEAD = 18;
inline constexpr std::uint16_t KILL = 19;
inline constexpr std::uint16_t KILL_TAIL = 20;
inline constexpr std::uint16_t SCOPE = 21;
inline constexpr std::uint16_t DRY_FIRE = 22;
inline constexpr std::uint16_t ROUND_START = 23;
inline constexpr std::uint16_t HURT = 24;
inline constexpr std::uint16_t KILL_HEAD = 25;
inline constexpr std::uint16_t BODY_FALL = 26;
inline constexpr std::uint16_t RELOADED = 27;
inline constexpr std::uint16_t SHOT = 12;
inline constexpr std::uint16_t SWAP = 31;
inline constexpr std::uint16_t IMPACT = 32;
inline constexpr std::uint16_t KNIFE_THROW = 33;
inline constexpr std::uint16_t KNIFE_STUCK = 34;
inline constexpr std::uint16_t NET_FIRED = 35;
inline constexpr std::uint16_t NETTED = 36;
inline constexpr std::uint16_t NET_CUT = 37;
inline constexpr std::uint16_t SMOKE = 38;
inline constexpr std::uint16_t ROCKET = 39;
inline constexpr std::uint16_t EXPLOSION = 40;
inline constexpr std::uint16_t EMP = 41;
inline constexpr std::uint16_t DRONE_HURT = 42;
inline constexpr std::uint16_t DRONE_HIT_A = 43;
inline constexpr std::uint16_t DRONE_HIT_B = 44;
}  // namespace cue

// The sound a simulation event makes, however the frame learnt of the event (its own step, a room's
// snapshot, a deathmatch's lists): the one place these volumes and ranges are written. A range of 0 marks
// a sound only the local fighter's own event makes, unplaced; the rest are heard at their place, and the
// local fighter's own as its own sound with `own_volume` and `own_range`.
struct EventCue {
  simulation::SimEventKind kind;
  std::uint16_t id;
  float volume;
  float range;
  float own_volume;
  float own_range;
};

inline constexpr std::array EVENT_CUES = {
    EventCue{simulation::SimEventKind::Shot, cue::SHOT, 1.0f, 35.0f, 1.0f, 35.0f},
    EventCue{simulation::SimEventKind::Footstep, cue::FOOTSTEP, 0.28f, 12.0f, 0.28f, 12.0f},
    EventCue{simulation::SimEventKind::KnifeThrown, cue::KNIFE_THROW, 0.7f, 14.0f, 0.7f, 14.0f},
    EventCue{simulation::SimEventKind::KnifeStuck, cue::KNIFE_STUCK, 0.6f, 18.0f, 0.6f, 18.0f},
    EventCue{simulation::SimEventKind::Exploded, cue::EXPLOSION, 1.0f, 40.0f, 1.0f, 40.0f},
    EventCue{simulation::SimEventKind::Netted, cue::NETTED, 0.7f, 16.0f, 0.9f, 14.0f},
    EventCue{simulation::SimEventKind::NetCut, cue::NET_CUT, 0.7f, 16.0f, 0.9f, 14.0f},
    EventCue{simulation::SimEventKind::DroneHurt, cue::DRONE_HURT, 0.9f, 28.0f, 0.9f, 28.0f},
    EventCue{simulation::SimEventKind::BoltClosing, cue::BOLT, 0.8f, 0.0f, 0.8f, 0.0f},
    EventCue{simulation::SimEventKind::ReloadStarted, cue::RELOAD, 0.7f, 0.0f, 0.7f, 0.0f},
    EventCue{simulation::SimEventKind::ScopeChanged, cue::SCOPE, 0.5f, 0.0f, 0.5f, 0.0f},
    EventCue{simulation::SimEventKind::DryFire, cue::DRY_FIRE, 0.6f, 0.0f, 0.6f, 0.0f},
    EventCue{simulation::SimEventKind::WeaponSwapped, cue::SWAP, 0.5f, 0.0f, 0.5f, 0.0f},
    EventCue{simulation::SimEventKind::MatchStarted, cue::ROUND_START, 0.5f, 0.0f, 0.5f, 0.0f},
};

// The row of an event kind; none for the kinds that make no sound of their own.
constexpr const EventCue* event_cue(simulation::SimEventKind kind) {
  for (const EventCue& row : EVENT_CUES)
    if (row.kind == kind) return &row;
  return nullptr;
}

inline void flyby(Cues& cues, glm::vec3 from, glm::vec3 to) { cues.flybys.emplace_back(from, to); }
inline void play_cue(Cues& cues, std::uint16_t id, float volume) { cues.requests.push_back(CueRequest{id, volume, std::nullopt, 0.0f}); }
inline void play_own(Cues& cues, std::uint16_t id, float volume, float range, std::uint8_t ground = 0) {
  cues.requests.push_back(CueRequest{id, volume, std::nullopt, range, true, ground});
}
inline void play_at(Cues& cues, std::uint16_t id, glm::vec3 at, float volume, float range, std::uint8_t ground = 0) {
  cues.requests.push_back(CueRequest{id, volume, at, range, false, ground});
}
// A sound whose ground class is the one at `spot` (none: class 0), read when the cue is delivered.
inline void play_own(Cues& cues, std::uint16_t id, float volume, float range, std::optional<GroundSpot> spot) {
  cues.requests.push_back(CueRequest{id, volume, std::nullopt, range, true, 0, spot});
}
inline void play_at(Cues& cues, std::uint16_t id, glm::vec3 at, float volume, float range, std::optional<GroundSpot> spot) {
  cues.requests.push_back(CueRequest{id, volume, at, range, false, 0, spot});
}

}  // namespace play
