#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/cargo/cargo.h"
#include "client/play/records.h"
#include "client/sound/drone.h"
#include "client/sound/ambience.h"
#include "client/sound/reverb.h"
#include "client/sound/sound.h"
#include "engine/ecs/ecs.h"

// The frame's side of positional audio: the drone engine voices, the listener, room, ambience beds and
// calls placed against the world camera, and the rifle's handling foley. These systems only publish state
// and queue cues; the audio thread renders.
namespace play {

// One of the eight drone voice slots of a frame: slots 0 and 1 are the match drones, 2 to 7 the range or
// survival drones.
struct DroneSlot {
  enum class Presence : std::uint8_t { Absent, Position, Moving };
  Presence presence = Presence::Absent;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float level = 0.0f;
  bool muffled = false;  // the player's own drone on autopilot
  bool cockpit = false;  // the player flies it
  std::uint8_t kind = 0;
  std::uint8_t active = 0;
};

struct DroneAudioState {
  std::array<sound::DroneTracker, 8> trackers{};
  std::array<std::uint8_t, 8> was_active{};
  std::uint8_t mode = 255;  // 255: none yet
};

// What the frame's drones sound like, and where a drone coming into play is heard.
struct DroneFrame {
  std::vector<sound::DroneVoice> rows;  // eight
  std::optional<glm::vec3> arrival;
};

// The camera, the spectator still connecting, or a menu silence the drones and the ambience.
bool audio_silent(std::size_t world_cameras, const Controls& controls, const ViewState& view);
// The match drones sit where the screen shows them (`presented`) when given, else at the simulation's.
std::array<DroneSlot, 8> drone_slots(const simulation::Simulation& sim, const ViewState& view, const Controls& controls,
                                     const cargo::PresentedDrones* presented = nullptr);
// 1 range, 2 survival, 0 offline or a synced room, 3 a room not yet synced.
std::uint8_t drone_mode(const Controls& controls);
DroneFrame drone_frame(DroneAudioState& state, const std::array<DroneSlot, 8>& slots, std::uint8_t mode, glm::vec3 camera,
                       glm::vec3 right, float dt);
// A silent frame: every tracker forgets and the mode is none, so the next frame queues no arrival.
void silence_drones(DroneAudioState& state);

struct AmbienceState {
  std::optional<std::vector<sound::BedLayer>> beds;
  glm::vec3 bed_listener{0.0f};
  float bed_yaw = 0.0f;
  glm::vec3 bed_anchor{0.0f};
  std::uint8_t bed_map = 255;
  std::size_t probe_colliders = 0;
  glm::vec3 probe_listener{0.0f};
  std::uint8_t probe_map = 255;  // 255: no probe cached
  sound::reverb::Room room;
  sound::ambience::CallTimer calls;
  bool calls_seeded = false;
};

// The point the map's beds hang from (the shuttle car moves), none where the map has no beds.
std::optional<glm::vec3> bed_anchor(MapId map, const world::Arena& arena);
// The room around the listener, probed again only when the map, the arena or the listener changed.
const sound::reverb::Room& probed_room(AmbienceState& state, MapId map, const world::Arena& arena, glm::vec3 listener);
// The map's bed layers for the listener, recomputed only when the listener, its yaw or the anchor moved.
const std::vector<sound::BedLayer>& beds_for(AmbienceState& state, MapId map, const world::Arena& arena,
                                            const sound::ListenerPose& listener);

struct FoleyMarks {
  float bolt = 0.0f;    // elapsed seconds of the bolt cycle last frame
  float reload = 0.0f;  // elapsed seconds of the reload last frame
};
// Queues the bolt and reload foley the local rifle's timers passed since the last step.
void weapon_foley_cues(FoleyMarks& marks, const simulation::Simulation& sim, const ViewState& view, Cues& cues);

// Update, after the camera is placed: the eight drone engine voices and a drone's arrival cue.
void drone_audio(ecs::World& world);
// Update, after the camera is placed: listener, room, beds and ambience calls.
void ambience_audio(ecs::World& world);
// Fixed step, after the tick: the rifle's handling foley.
void weapon_foley(ecs::World& world);

void add_audio_frame(ecs::App& app);

}  // namespace play
