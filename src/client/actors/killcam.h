#pragma once

// The kill-cam: when the local fighter dies in a duel's round-over, the last moments are replayed from
// the pose histories of both fighters: an optional lead-in through the killer's scope, the bullet's
// flight with a tracer, a short impact beat, and a slow aftermath in which the camera swings around the
// falling body. The actor frame records the histories, arms the replay, advances its clock and draws
// the victim from its history; `drive` moves the camera, the tracer, the impact and the clean-up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/effects/effects.h"
#include "client/pyro/pyro.h"
#include "client/sound/sound.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/poses/pose.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace actors::killcam {

inline constexpr float WAIT = 0.12f;            // replay seconds before anything moves
inline constexpr float IMPACT_BEAT = 0.06f;     // replay seconds between the flight and the aftermath
inline constexpr float HISTORY_SPAN = 0.75f;    // seconds of poses kept
inline constexpr float HISTORY_GAP = 0.25f;     // an entry older than this before the new one empties the history
inline constexpr float TELEPORT = 2.0f;         // metres: a jump this long empties the history
inline constexpr std::uint8_t NO_LEAD_IN = 2;   // the lead-in target without a lead-in
inline constexpr std::uint8_t RIFLE_HIT = 0;
inline constexpr std::uint8_t BLAST_HIT = 2;    // a kill without a rifle shot
inline constexpr std::uint8_t NO_HIT = 255;
inline constexpr std::uint32_t ARMED = 0;
inline constexpr std::uint32_t FILMING = 1;      // armed, a camera written
inline constexpr std::uint32_t DISARMED = 2;

struct HistoryEntry {
  poses::FigurePose pose;
  float time = 0.0f;  // elapsed seconds
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};

// Oldest first.
struct PoseHistory {
  std::deque<HistoryEntry> entries;
};

// Resource.
struct Killcam {
  std::array<PoseHistory, 2> histories;  // by duel fighter
  std::uint64_t victim = 0;
  std::uint64_t serial = 0;  // the arming counter after arming: seeds the replay's variations
  std::uint64_t killer = 0;
  glm::vec3 origin{0.0f};  // the lead-in camera position
  std::uint8_t scope_level = 0;
  std::uint8_t lead_in_target = NO_LEAD_IN;  // otherwise the kill's head-hit flag (1 head, 0 chest)
  float lead_in = 0.0f;          // L, replay seconds
  float flight_span = 0.0f;      // F, history seconds the bullet's flight covers
  float flight_speed = 0.0f;     // S, history seconds per replay second in the flight
  float aftermath_rate = 0.0f;   // A, ragdoll seconds per replay second in the aftermath
  float aftermath_span = 0.0f;   // D, ragdoll seconds shown slowed
  float time = 0.0f;
  float previous_time = 0.0f;
  float kill_time = 0.0f;
  glm::vec3 tracer_start{0.0f};
  glm::vec3 anchor{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  glm::vec3 side{1.0f, 0.0f, 0.0f};
  glm::vec3 reaction{0.0f};
  glm::vec3 victim_head{0.0f};
  glm::vec3 victim_chest{0.0f};
  std::uint32_t state = DISARMED;
  glm::vec3 camera{0.0f};
  glm::vec3 look_target{0.0f};
  std::uint8_t hit_kind = NO_HIT;
  std::uint8_t head_hit = 0;
  std::uint8_t impact_done = 0;
  std::uint8_t lead_in_shot_done = 0;
  std::uint8_t cleared = 0;
  std::uint64_t arming_counter = 0;
  bool enabled = false;  // written every frame by the play frame

  bool armed() const { return state != DISARMED; }
};

// Marks the replay's tracer entity.
struct KillcamTracer {};

// --- The actor frame's hooks ---------------------------------------------------------------------------

// The replay clock, first thing every frame: an armed replay keeps running only in the round-over phase
// while the local fighter is dead (or is no duel fighter), the replay is enabled and the local fighter is
// still the victim; the clock then grows by the frame's delta (not with a non-finite delta or the menu
// open). Otherwise the replay is disarmed.
void advance_clock(Killcam& killcam, const simulation::Simulation& sim, const view::ViewState& view, float delta);

// One entry of a duel fighter's history, while disarmed (the caller checks).
void record(PoseHistory& history, const poses::FigurePose& pose, float now, glm::vec3 position, float yaw);

struct HistorySample {
  poses::FigurePose pose;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};
// Fighter `fighter`'s history at history time `at`: clamped to its ends, blended between the entries
// around it. None past the duel fighters or with an empty history.
std::optional<HistorySample> sample(const Killcam& killcam, std::uint64_t fighter, float at);
// Two poses blended field by field: rotations along the shorter arc, everything else linearly.
poses::FigurePose blend(const poses::FigurePose& a, const poses::FigurePose& b, float u);

// A pose point carried into the world by the figure's yaw and position.
glm::vec3 world_point(glm::vec3 local, glm::vec3 position, float yaw);

// The kill as the actor frame hands it over, in the frame the local fighter's fall starts.
struct Shot {
  std::uint8_t kind = RIFLE_HIT;  // RIFLE_HIT or BLAST_HIT
  glm::vec3 origin{0.0f};
  glm::vec3 point{0.0f};
  std::uint8_t head_hit = 0;
};
struct Arming {
  std::uint64_t victim = 0;
  std::optional<Shot> shot;       // the hit record; none without one
  glm::vec3 hit_vector{0.0f};     // the victim's position minus the blow's source
  float hit_height = 0.0f;        // of the hit point above the victim's feet
  float settle_time = 0.0f;       // of the fall's record
  std::size_t fall_frames = 1;    // frames of the fall's record, 120 a second
  glm::vec3 start_position{0.0f};
  float start_yaw = 0.0f;
  poses::FigurePose last_pose;    // the victim's last live pose
  glm::vec3 reaction{0.0f};       // the fall's reaction direction in the world
  std::uint8_t scope_level = 0;   // the larger of the killer's scope zooms
};
// Arms the replay for the local fighter's death (disarmed first; armed only in the round-over phase with
// the replay enabled). `round_timer` is the seconds left of the round-over phase.
void arm(Killcam& killcam, const Arming& arming, bool round_over, float round_timer, const world::Arena& arena);

// The history time the victim is drawn at while armed (held at the first replayed moment during the
// wait); none once the ragdoll takes over.
std::optional<float> victim_history_time(const Killcam& killcam);
// The victim's ragdoll clock increment this frame: frozen until the impact beat ends, then slowed, then
// real time.
float ragdoll_increment(const Killcam& killcam);
// The killer is hidden during the lead-in (armed with a lead-in and WAIT ≤ t < L + WAIT).
bool killer_hidden(const Killcam& killcam, std::uint64_t actor);
// The scope level while the lead-in runs.
std::optional<std::uint8_t> lead_in_scope(const Killcam& killcam);

// --- Timeline ------------------------------------------------------------------------------------------

enum class Phase : std::uint8_t { Wait = 0, LeadIn = 1, Flight = 2, Impact = 3, Aftermath = 4, Done = 5 };
struct Replay {
  Phase phase = Phase::Wait;
  float value = 0.0f;
  float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t4 = 0.0f;
  std::optional<glm::vec3> tracer;  // where the tracer is drawn
  glm::vec3 anchor{0.0f}, direction{0.0f}, side{0.0f}, tracer_start{0.0f};
};
std::optional<Replay> replay_phase(const Killcam& killcam);

// --- Camera geometry -----------------------------------------------------------------------------------

struct Framing {
  glm::vec3 camera{0.0f};
  glm::vec3 look_target{0.0f};
};
// The aftermath's camera around `target`: swings from the flight's side toward the horizontal reaction
// (`reaction_x`, `reaction_z`) and out to 2.8 m as `progress` goes 0..1, then orbits slowly.
Framing frame_camera(glm::vec3 target, glm::vec3 direction, glm::vec3 side, float reaction_x, float reaction_z,
                     float progress);
// The wanted camera pulled in front of the geometry between it and `target`, and above the floor.
glm::vec3 camera_standoff(const world::Arena& arena, glm::vec3 target, glm::vec3 wanted);
// The kill-cam's own stand-off: where the geometry would pull the camera nearer than 1.2 m to `target`
// (nearer than the wanted camera, when that is nearer), the wanted camera swings about the vertical
// through `target` in 15° steps, either way by turns, to the first heading that keeps the whole wanted
// distance; with none, the heading that keeps the most.
glm::vec3 framing_standoff(const world::Arena& arena, glm::vec3 target, glm::vec3 wanted);
// How much of the way from `target` to the chase camera on `side` is free of geometry (0..1).
float camera_clearance(const world::Arena& arena, glm::vec3 target, glm::vec3 shot, glm::vec3 side,
                       float horizontal_x, float horizontal_z);

// --- The drive ------------------------------------------------------------------------------------------

// Update, after the world camera's presentation: the replay's camera, tracer, impact and clean-up.
void drive(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
           ecs::Res<world::Arena> arena, ecs::ResMut<Killcam> killcam, ecs::OptRes<effects::EffectAssets> effect_assets,
           ecs::OptRes<pyro::PyroAssets> pyro_assets, ecs::OptRes<sound::Sound> sound,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<ecs::Entity, math::Transform, ecs::With<KillcamTracer>> tracers,
           ecs::Query<ecs::Entity, const math::Transform,
                      ecs::Or<ecs::With<effects::Particle>, ecs::With<pyro::Particle>, ecs::With<pyro::Shard>, ecs::With<pyro::Flare>>>
               particles);

// The tracer's two pieces (head and trail) from the effects' shapes.
void drive_children(ecs::ChildBuilder& children, const effects::EffectAssets& assets);

}  // namespace actors::killcam
