#pragma once

// The fall of a dead figure. At the moment of death `step` builds a particle model of the figure and its
// carried rifle from the last pose, the way it was killed and the arena around it, simulates the whole
// fall ahead of time at 120 steps a second (position-based dynamics with rigid clusters, joints and
// contacts) and returns the recording; `from_pose` then rebuilds a figure pose from the recording at the
// figure's ragdoll clock every frame it is shown.
//
// Everything is in the actor frame of the figure at death: metres, +X right, +Y up, -Z forward, origin at
// the figure's root position, axes turned by its yaw. Pure computation: no state survives a call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "game/poses/pose.h"
#include "game/world/arena.h"

namespace actors::ragdoll {

// The pose builder's record of one soldier figure in its actor frame: the fall reads and rebuilds it.
using FigurePose = poses::FigurePose;

inline constexpr std::size_t PARTICLES = 23;
using Points = std::array<glm::vec3, PARTICLES>;

// Particle indices; every list below uses them.
enum Particle : std::size_t {
  HEAD, NECK_BASE, CHEST, SHOULDER_L, SHOULDER_R, ABDOMEN, HIP_L, HIP_R, ELBOW_L, ELBOW_R, WRIST_L, WRIST_R,
  KNEE_L, KNEE_R, ANKLE_L, ANKLE_R, RIFLE_0, RIFLE_1, RIFLE_2, RIFLE_3, RIFLE_4, RIFLE_5, RIFLE_6,
};
inline constexpr std::size_t BODY_PARTICLES = RIFLE_0;  // 0 .. 15 are the body, 16 .. 22 the rifle

inline constexpr std::array<float, PARTICLES> MASSES = {5, 3, 16, 5, 5, 12, 7, 7, 2, 2, 1.6f, 1.6f,
                                                        7, 7, 4, 4, 1.5f, 1.5f, 1, 1, 1, 1, 0.5f};
inline constexpr std::array<float, PARTICLES> RADII = {0.16f, 0.06f, 0.16f, 0.16f, 0.16f, 0.12f, 0.14f, 0.14f,
                                                       0.05f, 0.05f, 0.04f, 0.04f, 0.11f, 0.11f, 0.05f, 0.05f,
                                                       0.04f, 0.04f, 0.035f, 0.04f, 0.035f, 0.04f, 0.02f};
inline constexpr float TOTAL_MASS = 96.7f;

inline constexpr float STEP = 1.0f / 120.0f;
inline constexpr float STEPS_PER_SECOND = 120.0f;
inline constexpr float LONGEST_FALL = 4.0f;  // seconds: at most 480 frames

// How the figure was killed.
inline constexpr std::uint8_t NO_ZONE = 255;
struct RagdollCause {
  std::uint32_t kind = 0;    // 0: no hit point; otherwise `hit_height` is known
  float hit_height = 0.0f;   // height of the hit point above the figure's feet
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  std::uint8_t head_hit = 0;
  std::uint8_t zone = NO_ZONE;  // 0, 1, 2, or NO_ZONE; any other value counts as NO_ZONE
};

struct PoseSnapshot {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  FigurePose pose;
};

// The two newest pose snapshots before death: they give the figure's motion at death.
struct PosePair {
  PoseSnapshot older;
  PoseSnapshot newer;
  float seconds = 0.0f;
};

struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit
  float offset = 0.0f;                 // inside: normal . p - offset < 0
};
struct RagdollHull {
  std::vector<Plane> planes;
};
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};

// The arena as the fall sees it, in world coordinates: the hulls of the boxes and ramps near the body, the
// holes in the ground, and the terrain where the arena has one (else the ground is the plane y = 0).
struct RagdollWorld {
  glm::quat yaw{1, 0, 0, 0};
  std::vector<RagdollHull> hulls;
  std::vector<Bounds> bounds;  // entry i belongs to hull i
  std::vector<world::HoleRect> holes;
  glm::vec3 root{0.0f};
  std::optional<world::HeightField> terrain;
};

struct RagdollFrame {
  glm::quat pelvis{1, 0, 0, 0};
  glm::quat torso{1, 0, 0, 0};
  glm::quat rifle{1, 0, 0, 0};
  Points positions{};
};

struct RagdollRecord {
  std::vector<RagdollFrame> frames;  // frame i is the state i / 120 s after death; never empty
  Points rest{};                     // the particles as taken from the pose
  float settle_time = 0.0f;          // when the body came to the ground, seconds
};

// Constraint lists.
struct Link {
  std::size_t a = 0, b = 0;
  float length = 0.0f;
};
struct Separation {
  std::size_t particle = 0, start = 0, end = 0;
  float minimum = 0.0f;
  std::uint8_t apart = 0;
};
struct ConeJoint {
  float a = 0.0f, b = 0.0f;  // half-angles about the reference axis and about rest direction x reference
  std::size_t parent = 0, child = 0;
};

inline constexpr std::size_t SEPARATIONS = 65;
inline constexpr std::size_t CONES = 5;

// How a step picks the hulls its contact queries look at: those whose bounds come near the body, and of
// those the ones near each particle or bone; or every hull of the world in every query (the plain scan, which
// gives the same fall more slowly).
enum class HullScan : std::uint8_t { Prefiltered, Every };

// A ball in the actor frame about a sphere's place before the solver (a particle's, or a bone's midpoint)
// within which its contact query meets nothing this step, the ground being flat: inside `sky2` (a squared
// radius; negative: nowhere) the sphere reaches no hull and, clear of the ground, stays clear; inside
// `hole2` it hangs over a hole besides. Both radii keep a margin for the rounding of the turn into the world.
struct OpenBall {
  glm::vec3 centre{0.0f};
  float sky2 = -1.0f, hole2 = -1.0f;
};

// The simulated state of one fall.
struct Body {
  RagdollWorld world;
  Points current{}, previous{}, rest{};
  glm::quat pelvis{1, 0, 0, 0}, torso{1, 0, 0, 0}, rifle{1, 0, 0, 0}, hold{1, 0, 0, 0};
  std::vector<Link> bones, grips, spacers;
  std::vector<Separation> separations;
  std::array<ConeJoint, CONES> cones{};
  std::array<float, 2> knee_offsets{};
  glm::vec3 spine_axis{0.0f, 1.0f, 0.0f};
  glm::quat pose_pelvis_rot{1, 0, 0, 0}, pose_chest_rot{1, 0, 0, 0};
  bool head_hit = false;
  float lowest_energy = 0.0f;
  float lying = 0.0f;    // how long the hips and the chest have both touched something
  float resting = 0.0f;  // how long the body has lain nearly still
  bool landed = false, impacted = false;
  float land_time = 0.0f, impact_time = 0.0f;
  HullScan scan = HullScan::Prefiltered;
  // The hulls whose bounds meet the body's reach this step, in world order, and of those the ones that meet
  // each particle's reach (and each bone's, below): particle k's run of `particle_hulls` starts at
  // `particle_hull_start[k]` and ends at `particle_hull_start[k + 1]`. A reach is the box around a particle's
  // place a step ago and its place before the solver, grown on every side.
  std::vector<std::size_t> near;
  std::vector<std::size_t> particle_hulls;
  std::array<std::size_t, PARTICLES + 1> particle_hull_start{};
  std::array<Bounds, PARTICLES> particle_reach{};
  Bounds body_reach;
  // Likewise per bone (entry j belongs to `bones[j]`), the reach being the box around both its ends'.
  std::vector<std::size_t> bone_hulls;
  std::vector<std::size_t> bone_hull_start;
  std::vector<Bounds> bone_reach;
  // Over flat ground, per particle and per bone, where this step's queries are done with before anything is
  // turned into the world (see `OpenBall`); `any_open` when some ball of this step has room, else the
  // queries skip the test. The plain scan makes none.
  std::array<OpenBall, PARTICLES> particle_open{};
  std::vector<OpenBall> bone_open;
  bool any_open = false;
};

struct Contact {
  bool hit = false;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

struct ConeMeasure {
  float measure = 0.0f;
  float limit = 0.0f;
  glm::vec3 swing_axis{1.0f, 0.0f, 0.0f};
};

// The whole fall: the set-up, then the simulation.
RagdollRecord step(const world::Arena& arena, glm::vec3 origin, float yaw, const FigurePose& pose,
                   const std::optional<PosePair>& pair, const RagdollCause& cause);

// The two halves of `step`.
Body set_up(const world::Arena& arena, glm::vec3 origin, float yaw, const FigurePose& pose,
            const std::optional<PosePair>& pair, const RagdollCause& cause);
RagdollRecord simulate(Body body);

// The record's start: frame 0 holds the rest positions with identity rotations.
RagdollRecord start_record(const Body& body);
// One step of the fall after the record's last frame: appends the next frame; false when the fall is over
// (the body lies still, or has lain long enough, or the next step would pass 4 s).
bool advance(Body& body, RagdollRecord& record);
// When the body came to the ground, from the state at the end of the fall.
float settle_time(const Body& body, const RagdollRecord& record);
// Kinetic plus potential energy, velocities from the current and previous positions.
float total_energy(const Points& current, const Points& previous);

// Two projections of a solver iteration: the spine joint between the pelvis and torso clusters removes half
// of its swing or twist past the limits; each knee is moved half-way back in front of the plane through
// its hip and ankle.
void spine_joint(Body& body);
void knee_planes(Body& body);

// The displacement of one step of a particle resting on a surface with unit normal n after friction, with
// `push` the distance the contacts of this step pushed it along their normals.
glm::vec3 rub(glm::vec3 displacement, glm::vec3 n, float push);

// The dead figure's pose at `t` seconds after death (a non-finite clock counts as 0; a record without frames
// gives back `source`).
FigurePose from_pose(const RagdollRecord& record, const FigurePose& source, float t);

Points particles_from_pose(const FigurePose& pose);
Points to_world(const Points& points, glm::vec3 position, float yaw);
ConeMeasure cone_measure(float a, float b, glm::vec3 bone, glm::vec3 axis, glm::vec3 reference);
void init_separations(std::vector<Separation>& separations, const Points& positions);

// The collision world near a figure standing at `origin` with `yaw`.
RagdollWorld make_world(const world::Arena& arena, glm::vec3 origin, float yaw);

// Keeps a sphere of radius r at p (one step earlier at `previous`) out of the world; `centre` is a point
// inside the body that tells inside from outside.
Contact collide(const RagdollWorld& world, glm::vec3 p, glm::vec3 previous, glm::vec3 centre, float r);

// Moves the particles of `cluster` onto the rigid image of their rest shape and returns its new rotation,
// refined from `rotation`.
glm::quat match_cluster(Points& current, const Points& rest, std::span<const std::size_t> cluster,
                        glm::quat rotation);

}  // namespace actors::ragdoll
