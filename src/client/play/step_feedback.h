#pragma once

#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "client/play/cues.h"
#include "client/play/tick.h"

// What every session's step turns its events into: the sounds of the cue table, the hit marker and the
// kill and hurt flashes, the kill music and a shot's trail. The duel's, the range's and the deathmatch's
// steps share them.
namespace play {

inline constexpr float HIT_MARKER_SECONDS = 0.48f;
inline constexpr float HURT_FLASH_SECONDS = 0.72f;
inline constexpr float OUTCOME_FLASH_SECONDS = 1.55f;
inline constexpr float IMPACT_RANGE = 149.8f;  // a shot ending farther off struck nothing heard

inline std::uint8_t local_seat(const ViewState& view) { return view.seat == 1 ? 1 : 0; }

// A fighter's sound: unplaced for the local fighter, at its eye for the other.
inline void cue_for_fighter(TickContext& c, std::uint16_t id, std::size_t fighter, float volume, float range) {
  if (fighter == local_seat(c.view)) play_own(c.cues, id, volume, range);
  else play_at(c.cues, id, simulation::eye_point(c.sim.fighters[fighter]), volume, range);
}

// The cue table's row of an event kind that makes a sound (a kind without one does not compile).
template <simulation::SimEventKind KIND>
constexpr const EventCue& sound_of() {
  constexpr const EventCue* row = event_cue(KIND);
  static_assert(row != nullptr, "the event makes no sound in the cue table");
  return *row;
}

// An event's sound made by a fighter: its own sound for the local fighter, at its eye for the other.
template <simulation::SimEventKind KIND>
inline void fighter_sound(TickContext& c, std::size_t fighter) {
  const EventCue& row = sound_of<KIND>();
  if (fighter == local_seat(c.view)) play_own(c.cues, row.id, row.own_volume, row.own_range);
  else play_at(c.cues, row.id, simulation::eye_point(c.sim.fighters[fighter]), row.volume, row.range);
}

// An event's sound at its place.
template <simulation::SimEventKind KIND>
inline void sound_at(TickContext& c, glm::vec3 at) {
  const EventCue& row = sound_of<KIND>();
  play_at(c.cues, row.id, at, row.volume, row.range);
}

// The sound of an event of the local fighter's alone, unplaced.
template <simulation::SimEventKind KIND>
inline void own_sound(TickContext& c) {
  const EventCue& row = sound_of<KIND>();
  play_cue(c.cues, row.id, row.own_volume);
}

// The settings' kill music starts (unless it is "off").
void kill_music(TickContext& c);

// The local fighter struck someone: the hit marker, on a kill the kill flash and sounds (and the kill
// music unless the flash was already on); `confirm_sound` adds the confirming tick.
void hit_confirm(TickContext& c, bool head, bool killed, bool confirm_sound, float kill_volume = 0.8f);

// The local fighter was hurt: the hurt flash, on its death the outcome flash, and the hurt sound.
void local_hurt(TickContext& c);

// The kill music for the local fighter's death this step, unless its kill flash already started it.
void death_music(TickContext& c, std::uint16_t health_before);

// A shot striking the world at `point`.
void impact_cue(TickContext& c, glm::vec3 point);

// What a shot leaves: its tracer and strike effects (`missed`: it struck no one) and, when it struck the
// world within reach, the impact's sound.
void shot_trail(TickContext& c, glm::vec3 from, glm::vec3 to, bool missed, bool struck_world);

}  // namespace play
