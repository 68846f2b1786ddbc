#pragma once

#include <glm/vec3.hpp>

#include "client/play/records.h"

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

inline void flyby(Cues& cues, glm::vec3 from, glm::vec3 to) { cues.flybys.emplace_back(from, to); }
inline void play_cue(Cues& cues, std::uint16_t id, float volume) { cues.requests.push_back(CueRequest{id, volume, std::nullopt, 0.0f}); }
inline void play_own(Cues& cues, std::uint16_t id, float volume, float range) {
  cues.requests.push_back(CueRequest{id, volume, std::nullopt, range, true});
}
inline void play_at(Cues& cues, std::uint16_t id, glm::vec3 at, float volume, float range) {
  cues.requests.push_back(CueRequest{id, volume, at, range});
}

}  // namespace play
