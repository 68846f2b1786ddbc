#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
inline constexpr std::uint32_t KILL_CREDITS = 20;
inline constexpr std::uint32_t PRACTICE_KILL_CREDITS = 8;
inline constexpr std::uint32_t ROUND_CREDITS = 35;
// A blast this close to a downed drone already made its explosion heard.
inline constexpr float BLAST_COVERS = 2.0f;
inline constexpr float IMPACT_RANGE = 149.8f;  // a shot ending farther off struck nothing heard
inline constexpr float BODY_ENTRY_RADIUS = 0.55f;  // a body hit shows where the shot enters this sphere round the victim

inline std::uint8_t local_seat(const ViewState& view) { return view.seat == 1 ? 1 : 0; }

// The spot whose ground class a sound at `point` carries: the simulation's map, the map's look (classic
// or future) as the default class that the coarse rule passes through, and the current arena's boxes.
GroundSpot ground_spot(const TickContext& c, glm::vec3 point);

// A fighter's sound with the ground under its feet: unplaced for the local fighter, at its eye for the
// other.
inline void cue_for_fighter(TickContext& c, std::uint16_t id, std::size_t fighter, float volume, float range) {
  const simulation::Fighter& f = c.sim.fighters[fighter];
  const GroundSpot spot = ground_spot(c, f.feet);
  if (fighter == local_seat(c.view)) play_own(c.cues, id, volume, range, spot);
  else play_at(c.cues, id, simulation::eye_point(f), volume, range, spot);
}

// The cue table's row of an event kind that makes a sound (a kind without one does not compile).
template <simulation::SimEventKind KIND>
constexpr const EventCue& sound_of() {
  constexpr const EventCue* row = event_cue(KIND);
  static_assert(row != nullptr, "the event makes no sound in the cue table");
  return *row;
}

// An event's sound made by a fighter: its own sound for the local fighter, at its eye for the other; a
// footstep carries the ground under the fighter's feet.
template <simulation::SimEventKind KIND>
inline void fighter_sound(TickContext& c, std::size_t fighter) {
  const EventCue& row = sound_of<KIND>();
  const simulation::Fighter& f = c.sim.fighters[fighter];
  std::optional<GroundSpot> spot;
  if constexpr (KIND == simulation::SimEventKind::Footstep) spot = ground_spot(c, f.feet);
  if (fighter == local_seat(c.view)) play_own(c.cues, row.id, row.own_volume, row.own_range, spot);
  else play_at(c.cues, row.id, simulation::eye_point(f), row.volume, row.range, spot);
}

// An event's sound at its place; a footstep's place is the foot, and it carries the ground there.
template <simulation::SimEventKind KIND>
inline void sound_at(TickContext& c, glm::vec3 at) {
  const EventCue& row = sound_of<KIND>();
  std::optional<GroundSpot> spot;
  if constexpr (KIND == simulation::SimEventKind::Footstep) spot = ground_spot(c, at);
  play_at(c.cues, row.id, at, row.volume, row.range, spot);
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

// A shot striking the world at `point`, with the ground class there.
void impact_cue(TickContext& c, glm::vec3 point);

// A shown shot: its ends, whether it ended in a body (with the victim's reference point, when known)
// or showed no impact (a drone's hull took it), the seed from the shooter's record, and whether its
// muzzle flash is still to show.
struct ShownShot {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  bool body_hit = false;
  bool no_impact = false;
  std::optional<glm::vec3> victim;
  std::uint64_t seed = 0;
  bool muzzle = true;
};

// The effect requests of one shot: the muzzle flash at the shooter's eye along the shot, the shot
// effects seen from the local eye.
void shot_effects(TickContext& c, const ShownShot& shot);
// A muzzle flash at `eye` along `view`, seeded by the step counter.
void muzzle_flash(TickContext& c, glm::vec3 eye, glm::vec3 view);

// What a shot leaves: its effects and, when it struck the world within reach, the impact's sound.
void shot_trail(TickContext& c, const ShownShot& shot, bool struck_world);

// Off a duel room, nothing of its presentation stays: the remote motion, the footsteps, the session
// texts, the predicted shot and the room's cosmetics.
void reset_online_presentation(TickContext& c);

// Adds to a saturating counter (at most 65535).
void bump(std::uint16_t& v, std::uint16_t by = 1);

// The spark of a shot striking a drone: on the drone when the hit lies within 0.6 of it, else just
// past the hit point along the shot.
void drone_hit_effect(TickContext& c, glm::vec3 from, glm::vec3 hit, glm::vec3 drone);

// An explosion at `point`, and the two sounds of a drone struck there.
void explosion_cue(TickContext& c, glm::vec3 point);
void drone_hit_cues(TickContext& c, glm::vec3 point);

// The sound of a drone's action at `point`; none for no action.
void action_cue_at(TickContext& c, simulation::DroneAction action, glm::vec3 point);

// The local fighter's weapon sounds from its changes since the last step (`online`: the ones a room's
// snapshot shows instead of events), then the memory they compare against.
void weapon_cues(TickContext& c, bool online);

}  // namespace play
