#pragma once

// The state of one duel, payload (crossload) or two-against-two match. The same record runs on the
// dedicated server and in offline play, and holds the client's view of an online match rebuilt from each
// snapshot. All floats are 32-bit; lengths in metres, times in seconds, angles in radians, +Y up.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/simulation/hit_zone.h"

namespace world {
struct Arena;
}

namespace simulation {

// Every step of a match, of its prediction and of every replayed input is exactly this long.
inline constexpr float STEP_SECONDS = 0.0069444445f;  // 1/144 s
inline constexpr std::uint32_t STEPS_PER_SECOND = 144;

// A fighter's eye and chest above its feet, per stance.
inline constexpr float EYE_HEIGHT_STANDING = 1.6256f;
inline constexpr float EYE_HEIGHT_CROUCHED = 1.05f;
inline constexpr float CHEST_HEIGHT_STANDING = 1.25f;
inline constexpr float CHEST_HEIGHT_CROUCHED = 0.8f;

// What a fighter's movement tells others: standing on the ground with the rifle out and unscoped, it is
// heard when faster than the run speed; slower than the still speed it counts as holding still.
inline constexpr float AUDIBLE_RUN_SPEED = 3.8608f;
// With the scope up, or the knife out, the speed past which a fighter is heard.
inline constexpr float AUDIBLE_SCOPED_SPEED = 1.9304f;
inline constexpr float AUDIBLE_KNIFE_SPEED = 4.05384f;
inline constexpr float STILL_SPEED = 0.8636f;
// The highest step up that a walked path takes (bots plan no higher ledge).
inline constexpr float CLIMB_HEIGHT = 1.05f;

// Spawn state of a fighter.
inline constexpr std::uint16_t SPAWN_HEALTH = 100;
inline constexpr std::uint16_t SPAWN_RESERVE = 30;
inline constexpr std::uint8_t SPAWN_MAGAZINE = 5;

// Caps of the per-round lists (the oldest entry is dropped first).
inline constexpr std::size_t MAX_KNIFE_MARKS = 2;
inline constexpr std::size_t MAX_SMOKE_MARKS = 6;
inline constexpr std::size_t MAX_BLASTS = 6;
inline constexpr std::size_t CHEST_HISTORY_LENGTH = 44;  // two-against-two only

// A segment is blocked by smoke when it passes within this distance of a cloud's centre.
inline constexpr float SMOKE_RADIUS = 3.2f;

inline constexpr glm::vec3 CARGO_START{0.0f, 3.39f, 0.0f};
inline constexpr std::uint8_t DRONE_SPAWN_HIT_POINTS = 100;
inline constexpr float BOT_REACTION_AT_ROUND_START = 2.1f;

enum class MatchPhase : std::uint8_t { Warmup = 0, Active = 1, RoundOver = 2, MatchOver = 3 };

enum class DroneOrder : std::uint8_t { Guard = 0, Scout = 1, Retreat = 2, Haul = 3 };

// A drone action; also the action slot order of the drone's first four cooldowns (net, smoke, rocket, emp).
enum class DroneAction : std::uint8_t {
  Net = 0,
  SmokeOwner = 1,
  SmokeEnemy = 2,
  Rocket = 3,
  Emp = 4,
  RocketDrone = 5,
  None = 255,
};

// Cooldown slots of `Drone::cooldowns`.
enum class DroneSlot : std::uint8_t { Net = 0, Smoke = 1, Rocket = 2, Emp = 3 };
inline constexpr std::size_t DRONE_SLOT_COUNT = 4;

// One fighter's controls for one step. Buttons are 1 when pressed this step; `crouch`, `walk` and `ascend`
// are held. A movement-style drone pilot input uses the same record: the axes steer, `yaw` turns, `jump`
// (the client's own prediction) or the held `ascend` (what a room's drone seat carries) climbs and `crouch`
// descends.
struct FighterInput {
  float move_right = 0.0f;    // -1..1, positive to the right
  float move_forward = 0.0f;  // -1..1, positive forward
  float yaw = 0.0f;           // view angles to adopt
  float pitch = 0.0f;
  std::uint8_t drone_mode = 0;
  std::uint8_t crouch = 0;
  std::uint8_t walk = 0;
  std::uint8_t jump = 0;
  std::uint8_t fire = 0;
  std::uint8_t scope = 0;
  std::uint8_t reload = 0;
  std::uint8_t swap = 0;  // knife toggle
  std::uint8_t ascend = 0;  // third held flag: the jump key held (a fighter ignores it)

  bool operator==(const FighterInput&) const = default;
};

// A human drone pilot's command for one step.
struct PilotCommand {
  float move_right = 0.0f;
  float move_forward = 0.0f;
  float climb = 0.0f;  // -1..1
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::uint8_t weapon = 3;  // 0 rocket, 1 net, 2 emp, 3 none
  std::uint8_t spot = 0;    // spotting ping requested
  bool pressed = false;     // `weapon` and `spot` apply this step (clear: steering only)

  bool operator==(const PilotCommand&) const = default;
};

// One sniper. The snapshot record carries the same fields in the same order.
struct Fighter {
  std::uint64_t shots = 0;  // kept across rounds: seeds the shot spread
  std::uint64_t hits_taken = 0;
  std::uint64_t knives_thrown = 0;  // also the serial of each thrown knife
  std::uint64_t knife_hits_taken = 0;
  std::uint64_t blast_hits_taken = 0;
  glm::vec3 feet{0.0f};
  glm::vec3 velocity{0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float bolt_timer = 0.0f;
  float reload_timer = 0.0f;
  float scope_settle = 0.0f;
  float recoil = 0.0f;
  float stride = 0.0f;
  glm::vec3 last_shot_from{0.0f};
  glm::vec3 last_shot_to{0.0f};
  float sway = 0.0f;
  float swap_timer = 0.0f;
  float throw_cooldown = 0.0f;
  std::uint16_t health = SPAWN_HEALTH;  // 0 = dead
  std::uint16_t reserve = SPAWN_RESERVE;
  std::uint8_t magazine = SPAWN_MAGAZINE;
  std::uint8_t scope = 0;
  std::uint8_t scope_after_bolt = 0;
  bool crouched = false;
  bool grounded = true;
  bool last_hit_head = false;
  bool knife_out = false;
  bool netted = false;  // cannot move until cut free
  bool hidden = false;  // only in a view snapshot: a frozen copy of an unseen opponent

  bool operator==(const Fighter&) const = default;
};

struct Drone {
  std::array<float, DRONE_SLOT_COUNT> cooldowns{};  // seconds until each slot is usable again
  std::uint64_t action_serial = 0;                  // kept across rounds
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float yaw = 0.0f;
  float stun = 0.0f;
  float stagger = 0.0f;  // no actions, cannot carry
  float exposed = 0.0f;  // open to a knife after a rifle hit (duel)
  float pitch = 0.0f;
  float spawn_protection = 0.0f;
  std::uint8_t hits = 0;        // kept across rounds, wrapping
  std::uint8_t rifle_hits = 0;  // this life, saturating; the third destroys the drone
  std::uint8_t hit_points = DRONE_SPAWN_HIT_POINTS;
  DroneAction last_action = DroneAction::None;
  DroneOrder order = DroneOrder::Guard;
  bool active = false;
  bool hidden = false;  // only in a view snapshot: a frozen copy
  bool piloted = false;

  bool operator==(const Drone&) const = default;
};

// The payload case.
struct Cargo {
  glm::vec3 position{0.0f};
  bool carried = false;
  std::uint8_t carrier = 0;  // side whose drone holds it

  bool operator==(const Cargo&) const = default;
};

struct Knife {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;

  bool operator==(const Knife&) const = default;
};

// A knife stuck in the arena.
struct KnifeMark {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 point{0.0f};
  glm::vec3 direction{0.0f};  // its flight direction

  bool operator==(const KnifeMark&) const = default;
};

// A smoke cloud.
struct Mark {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 centre{0.0f};
  float seconds_left = 0.0f;

  bool operator==(const Mark&) const = default;
};

struct Rocket {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;
  bool at_drone = false;        // launched at the enemy drone
  std::uint8_t from_pilot = 0;  // 1 fired by a human pilot; the launch routine reports 2 for "no rocket made"

  bool operator==(const Rocket&) const = default;
};

struct Net {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float seconds_left = 0.0f;

  bool operator==(const Net&) const = default;
};

struct Blast {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 point{0.0f};

  bool operator==(const Blast&) const = default;
};

// A human drone pilot's spotting ping.
struct SpotMark {
  std::uint32_t active = 0;  // 0 or 1
  glm::vec3 point{0.0f};
  float seconds_left = 0.0f;
  std::uint16_t serial = 0;

  bool operator==(const SpotMark&) const = default;
};

// A fighter as the opposing shooter saw it (lag compensation); also the body test record of the hit zones.
struct RewoundPose {
  glm::vec3 feet{0.0f};
  float yaw = 0.0f;
  bool crouched = false;

  bool operator==(const RewoundPose&) const = default;
};

struct RewoundDrone {
  std::uint32_t valid = 0;  // bit 0
  glm::vec3 position{0.0f};

  bool operator==(const RewoundDrone&) const = default;
};

// The built-in duel bot's state for one fighter.
struct BotAimState {
  float reaction = BOT_REACTION_AT_ROUND_START;
  float clock = 0.0f;
  float hold = 0.0f;
  float strafe_timer = 0.0f;
  bool strafe_left = false;

  bool operator==(const BotAimState&) const = default;
};

// Events of one step, for the presentation, the sounds and the kill feed. The variant index is the
// event's kind byte (0..18), so the alternatives must stay in this order.
namespace event {
struct Shot {
  bool dealt_damage = false;
  bool headshot = false;
  bool struck_drone = false;
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  std::uint8_t shooter = 0;
  bool operator==(const Shot&) const = default;
};
struct BoltClosing { std::uint8_t fighter = 0; bool operator==(const BoltClosing&) const = default; };
struct ReloadStarted { std::uint8_t fighter = 0; bool operator==(const ReloadStarted&) const = default; };
struct Footstep { std::uint8_t fighter = 0; bool operator==(const Footstep&) const = default; };
struct ScopeChanged { std::uint8_t fighter = 0; bool operator==(const ScopeChanged&) const = default; };
struct DryFire { std::uint8_t fighter = 0; bool operator==(const DryFire&) const = default; };
struct Hurt { std::uint8_t fighter = 0; bool operator==(const Hurt&) const = default; };
struct MatchStarted { bool operator==(const MatchStarted&) const = default; };
struct KnifeThrown { std::uint8_t thrower = 0; bool operator==(const KnifeThrown&) const = default; };
struct WeaponSwapped { std::uint8_t fighter = 0; bool operator==(const WeaponSwapped&) const = default; };
struct KnifeStuck { glm::vec3 point{0.0f}; bool operator==(const KnifeStuck&) const = default; };
struct KnifeHit { std::uint8_t thrower = 0; bool operator==(const KnifeHit&) const = default; };
struct DroneDown { std::uint8_t side = 0; bool operator==(const DroneDown&) const = default; };
struct DroneActed {
  DroneAction action = DroneAction::None;
  std::uint8_t side = 0;
  bool operator==(const DroneActed&) const = default;
};
struct Exploded { glm::vec3 point{0.0f}; bool operator==(const Exploded&) const = default; };
struct Netted { std::uint8_t victim = 0; bool operator==(const Netted&) const = default; };
struct NetCut { std::uint8_t fighter = 0; bool operator==(const NetCut&) const = default; };
// Source of drone damage: 0 rocket of an unpiloted drone, 1 rocket of a pilot, 2 rifle, 3 knife.
struct DroneHurt {
  std::uint8_t amount = 0;
  std::uint8_t source = 0;
  std::uint8_t side = 0;
  bool operator==(const DroneHurt&) const = default;
};
struct Spotted { std::uint8_t side = 0; bool operator==(const Spotted&) const = default; };
}  // namespace event

enum class SimEventKind : std::uint8_t {
  Shot = 0,
  BoltClosing = 1,
  ReloadStarted = 2,
  Footstep = 3,
  ScopeChanged = 4,
  DryFire = 5,
  Hurt = 6,
  MatchStarted = 7,
  KnifeThrown = 8,
  WeaponSwapped = 9,
  KnifeStuck = 10,
  KnifeHit = 11,
  DroneDown = 12,
  DroneActed = 13,
  Exploded = 14,
  Netted = 15,
  NetCut = 16,
  DroneHurt = 17,
  Spotted = 18,
};

using SimEvent =
    std::variant<event::Shot, event::BoltClosing, event::ReloadStarted, event::Footstep, event::ScopeChanged,
                 event::DryFire, event::Hurt, event::MatchStarted, event::KnifeThrown, event::WeaponSwapped,
                 event::KnifeStuck, event::KnifeHit, event::DroneDown, event::DroneActed, event::Exploded,
                 event::Netted, event::NetCut, event::DroneHurt, event::Spotted>;

inline SimEventKind kind_of(const SimEvent& e) { return static_cast<SimEventKind>(e.index()); }

// Drone parameters of one mode.
struct DroneTuning {
  std::array<float, DRONE_SLOT_COUNT> cooldowns;  // net, smoke, rocket, emp
  float cruise_speed;
  float climb_speed;
  float velocity_response;
  float ceiling;
  float hit_radius;  // rifle and knife
  float net_range;
  float smoke_enemy_range;
  float smoke_duration;
  float rocket_speed;
  float rocket_range;
  float rocket_gravity;
  float rocket_life;
  float rocket_drone_hit_radius;
  float emp_range;
  float emp_stun;
};

inline constexpr DroneTuning DUEL_DRONE{{14, 16, 11, 20}, 9, 4.5f, 4, 7.5f, 0.45f, 28, 32, 9, 26, 45, 2, 3, 0.75f, 16, 6};
inline constexpr DroneTuning TWO_V_TWO_DRONE{{14, 16, 11, 20}, 9, 4.5f, 4, 7.5f, 0.55f, 28, 32, 9, 26, 45, 2, 3, 0.65f, 16, 6};
inline constexpr DroneTuning PILOTED_DRONE{{16, 16, 10, 22}, 7, 3.5f, 6, 7.5f, 0.55f, 22, 32, 9, 30, 45, 1, 1.5f, 0.65f, 12, 6};

// The duel table without two-against-two; otherwise the piloted or unpiloted table by the drone's flag.
inline const DroneTuning& drone_tuning(bool two_v_two, bool piloted) {
  if (!two_v_two) return DUEL_DRONE;
  return piloted ? PILOTED_DRONE : TWO_V_TWO_DRONE;
}

// Damage by zone, indexed by `HitZone` (Head, Body, Legs).
inline constexpr std::array<std::uint16_t, 3> RIFLE_DAMAGE{400, 115, 85};
inline constexpr std::array<std::uint16_t, 3> KNIFE_DAMAGE{95, 40, 25};

// A drone's stagger after its first and its second rifle hit.
inline constexpr std::array<float, 2> DRONE_RIFLE_STAGGER{0.5f, 1.0f};

struct DroneCommand {
  DroneOrder order = DroneOrder::Guard;
  DroneAction action = DroneAction::None;
  bool operator==(const DroneCommand&) const = default;
};

struct Simulation {
  std::vector<SimEvent> events;  // of the current step; emptied at the start of every step
  std::vector<Knife> knives;
  std::vector<KnifeMark> knife_marks;  // at most MAX_KNIFE_MARKS
  std::vector<Mark> marks;             // smoke clouds, at most MAX_SMOKE_MARKS
  std::vector<Rocket> rockets;
  std::vector<Net> nets;
  std::vector<Blast> blasts;                             // at most MAX_BLASTS
  std::array<std::deque<glm::vec3>, 2> chest_history{};  // oldest at the front
  std::array<RewoundDrone, 2> rewound_drones{};          // cleared at the end of every step
  std::array<SpotMark, 2> spot_marks{};
  Cargo cargo{};
  std::array<Drone, 2> drones{};
  std::array<Fighter, 2> fighters{};
  std::array<std::optional<RewoundPose>, 2> rewound_poses{};  // cleared at the end of every step
  std::array<std::optional<PilotCommand>, 2> pilot_commands{};
  std::array<std::optional<FighterInput>, 2> pilot_moves{};
  std::uint64_t winner = 0;
  std::uint64_t tick = 0;
  std::array<float, 2> fire_hold{};
  std::array<float, 2> unseen{};
  std::array<float, 2> pickup_timers{};
  std::array<float, 2> drone_respawn{};
  std::array<float, 2> landing{};
  std::array<float, 2> spot_cooldown{};
  std::array<float, 2> exposure{};
  std::array<DroneCommand, 2> drone_orders{};
  float timer = 0.0f;
  float elapsed = 0.0f;
  std::array<BotAimState, 2> bot_aim_states{};
  float cargo_idle = 0.0f;
  std::array<std::uint16_t, 2> spot_serials{};
  std::array<bool, 2> hold_actions{};
  std::array<std::uint8_t, 2> drone_modes{1, 1};
  std::array<std::uint8_t, 2> scores{};
  std::array<std::uint8_t, 2> kills{};
  std::array<std::uint8_t, 2> spawn_index{};
  std::array<std::uint8_t, 2> drone_respawns{};
  bool draw = false;
  bool fixed_spawns = false;
  bool sides_swapped = false;
  bool swap_notice = false;
  bool payload = false;
  bool two_v_two = false;
  MatchPhase phase = MatchPhase::Warmup;
  MapId map = MapId::Courtyard;

  // A fresh match on the map, already placed for its first round.
  static Simulation create(const world::Arena& arena, bool fixed_spawns, MapId map, bool two_v_two = false);
  // Places both sides for a new round.
  void start_round(const world::Arena& arena);
  // A fresh match on the same map with the same flags, keeping `spawn_index`.
  void restart(const world::Arena& arena);
  // One tick. `input1` is overwritten when the built-in bot drives side 1; every caller passes STEP_SECONDS.
  void step(const world::Arena& arena, const FighterInput& input0, FighterInput& input1, bool bot_drives_side1,
            float dt);
  // The built-in duel bot's controls for fighter 1 this step; updates fighter 1's BotAimState.
  FighterInput bot_aim(const world::Arena& arena, float dt);
};

inline float eye_height(bool crouched) { return crouched ? EYE_HEIGHT_CROUCHED : EYE_HEIGHT_STANDING; }
inline float chest_height(bool crouched) { return crouched ? CHEST_HEIGHT_CROUCHED : CHEST_HEIGHT_STANDING; }
inline glm::vec3 eye_point(const Fighter& f) { return f.feet + glm::vec3(0.0f, eye_height(f.crouched), 0.0f); }
inline glm::vec3 chest_point(const Fighter& f) { return f.feet + glm::vec3(0.0f, chest_height(f.crouched), 0.0f); }

// The body test record of a fighter as it stands now.
inline RewoundPose body_pose(const Fighter& f) { return RewoundPose{f.feet, f.yaw, f.crouched}; }

// A blast received in a snapshot: its point travels in thousandths.
Blast blast_from_wire(std::uint64_t owner, std::uint64_t serial, const std::array<std::int32_t, 3>& point_thousandths);

}  // namespace simulation
