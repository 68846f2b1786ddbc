/*
 * Stages kills on a fixed frame schedule, photographs their replays and turns the outcome into a
 * report and an exit status. The per-frame systems share one KillcamCheck resource: direct
 * advances the frame counter, resets the match at a stage's start and brings about the kill,
 * observe_shot logs rifle shots, victim_eye turns the camera, and capture takes the stills. A
 * still spans two frames, since measure fills its record and judge completes it on the next one,
 * so a single pending slot is enough. Once staging is over, finish waits for the image files,
 * writes the report and asks the app to exit.
 */
#include "client/killcam_check/killcam_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/fatal/fatal.h"
#include "client/actors/actor.h"
#include "client/actors/animate.h"
#include "client/actors/killcam.h"
#include "client/check_frame/frame.h"
#include "client/effects/effects.h"
#include "client/play/camera.h"
#include "client/play/input.h"
#include "client/play/tick.h"
#include "client/preferences/run_settings.h"
#include "client/ui/state.h"
#include "game/actors/death.h"

namespace killcam_check {

namespace {

using actors::killcam::Killcam;
using report_json::Array;
using report_json::Object;
using report_json::Value;

constexpr std::uint16_t FRESH_HEALTH = 100;
constexpr std::uint16_t FRESH_RESERVE = 30;
constexpr std::uint8_t FRESH_MAGAZINE = 5;
constexpr std::uint8_t SCOPED = 1;
constexpr std::uint8_t OBJECTIVE_STANCE = 1;
// Floor for the eye-to-head length that facing divides by; coincident points would otherwise give
// 0/0 and a not-a-number pitch.
constexpr float MIN_SIGHT = 0.001f;
constexpr std::uint64_t SPRAY_VARIANT = 0;
constexpr float SPRAY_SCALE = 1.0f;
constexpr float RAD_TO_DEG = 57.29578f;
constexpr int NO_SPOT_STATUS = 2;
constexpr std::string_view GAMEPLAY_SHOT = "gameplay shot";
constexpr std::string_view RECORDED_HIT = "recorded hit fixture";
// Indexed by enumerator value in visibility_name, so the order has to follow engine::Visibility; a
// swapped pair would mislabel the report without a compile error.
constexpr std::array<std::string_view, 3> VISIBILITY_NAMES = {"Inherited", "Hidden", "Visible"};

Value vec(glm::vec3 v) { return Array{Value(v.x), Value(v.y), Value(v.z)}; }
template <class T>
Value or_null(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
}
Value visibility_name(engine::Visibility v) { return VISIBILITY_NAMES[static_cast<std::size_t>(v)]; }

// Gives up on the run before anything is staged. Both streams are flushed by hand because
// std::_Exit need not write out buffered output, and status 2 stays distinct from the 1 that
// finish sends for a failed check.
[[noreturn]] void no_spot(std::string_view stage) {
  std::fflush(stdout);
  // A string_view need not end in a null character, so each is printed with an explicit length,
  // which the precision argument takes as an int.
  std::fprintf(stderr, "%.*s: no spot for %.*s on this map\n", static_cast<int>(OPTION.size()), OPTION.data(),
               static_cast<int>(stage.size()), stage.data());
  std::fflush(stderr);
  // Mid-frame, with the engine's threads running: no destructors, as for the fatal path.
  std::_Exit(NO_SPOT_STATUS);
}

// Replaces the whole simulation and the death records, so no score, event or reaction of the
// previous stage reaches this one. Captures and shots in the check are left alone, because the
// report gathers them over the full run.
void start_stage(ecs::World& world, KillcamCheck& check, const KillcamStage& row, const Placement& p) {
  const std::uint8_t v = row.victim;
  *world.resource_mut<simulation::Simulation>() =
      stage_match(world.resource<world::Arena>(), world.resource<Settings>().map, row, p);
  *world.resource_mut<actors::death::DeathReactions>() = actors::death::DeathReactions{};
  world.resource_mut<Settings>()->practice = true;
  ViewState& view = *world.resource_mut<ViewState>();
  view.menu_open = false;
  view.seat = v;
  Controls& controls = *world.resource_mut<Controls>();
  // A session that is already an offline duel carries over between stages; one of another kind is
  // replaced.
  if (!std::holds_alternative<play::OfflineDuelSession>(controls.session)) controls.session = play::OfflineDuelSession{};
  const simulation::Fighter& own = world.resource<simulation::Simulation>().fighters[0];
  // Drops whatever collect_input gathered for this frame and takes over fighter 0's staged look.
  // Leaving the angles at their defaults would turn fighter 0 away from the opponent that
  // stage_match made it face.
  controls.frame_input = simulation::FighterInput{};
  controls.frame_input.yaw = own.yaw;
  controls.frame_input.pitch = own.pitch;
  controls.frame_input.drone_mode = OBJECTIVE_STANCE;
  // Progress is kept per stage: a leftover taken flag would suppress this stage's still of the
  // same kind, and a leftover respawn_frame would describe the previous victim.
  check.taken = {};
  check.victim_down = false;
  check.respawn_frame.reset();
}

// Writes a kill by hand instead of simulating one: the optional rocket spray, then the death
// record, then the match result. The record and the match must change together, since the first
// holds where the blow came from and the second that the victim is dead.
void recorded_hit(ecs::World& world, const KillcamStage& row, const Placement& p) {
  const std::uint8_t v = row.victim;
  simulation::Simulation& sim = *world.resource_mut<simulation::Simulation>();
  // The victim has been strafing since the stage began, so its live position is used rather than
  // the placement it started from.
  const glm::vec3 feet = sim.fighters[v].feet;
  const RecordedKill kill = recorded_kill(row, feet, p);
  if (row.cause == KillCause::Rocket) {
    const effects::EffectAssets* assets = world.get_resource<effects::EffectAssets>();
    if (!assets) fatal::end("the kill-cam check's rocket needs the effect assets (effects::EffectAssets)");
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    effects::spawn_spray(commands, *assets, kill.origin, SPRAY_VARIANT, SPRAY_SCALE);
    // Spawning through Commands only queues the work; applying the queue here makes the spray
    // exist before the function returns.
    queue.apply(world);
  }
  const std::uint8_t head = row.headshot ? 1 : 0;
  actors::death::FighterDeath death;
  // The reaction vector runs from the blow's origin to the chest, so it points away from the
  // shooter.
  death.reaction = actors::death::ReactionRecord{0, 0.0f, kill.chest - kill.origin, head, actors::death::NO_SECOND};
  death.hit = actors::death::HitRecord{kill.origin, kill.chest, feet, static_cast<std::uint8_t>(row.cause), head};
  world.resource_mut<actors::death::DeathReactions>()->fighters[v] = death;
  write_kill(sim, row);
}

// Finds the first actor with the given slot; later matches are ignored. When none is found,
// `shown` keeps the caller's value, so the returned optional has to be tested before relying on
// it.
std::optional<ecs::Entity> actor_root(ecs::World& world, std::uint64_t slot, engine::Visibility& shown) {
  std::optional<ecs::Entity> found;
  world.query<ecs::Entity, const actors::Actor, const engine::Visibility>().each(
      [&](ecs::Entity e, const actors::Actor& a, const engine::Visibility& v) {
        if (found || a.slot != slot) return;
        found = e;
        shown = v;
      });
  return found;
}

struct Camera {
  glm::mat4 matrix{1.0f};
  float fov = 0.0f;
  float aspect = 1.0f;
};
// Reads the camera from its propagated transform, so it must run after propagation. Zero or
// several matches end the run, because a still could not be tied to one view. A projection that is
// not perspective leaves the field of view at 0.
Camera world_camera(ecs::World& world) {
  Camera out;
  std::size_t count = 0;
  world.query<const ecs::GlobalTransform, const engine::Camera, ecs::With<view::WorldCamera>>().each(
      [&](const ecs::GlobalTransform& at, const engine::Camera& cam) {
        ++count;
        out.matrix = at.matrix;
        const auto* p = std::get_if<render::Perspective>(&cam.camera.projection);
        out.fov = p ? p->fov_y : 0.0f;
      });
  if (count != 1) fatal::end("the kill-cam check needs exactly one world camera (view::WorldCamera)");
  if (const engine::PrimaryWindow* window = world.get_resource<engine::PrimaryWindow>()) {
    const glm::uvec2 size = engine::window_pixels(*window);
    // A window of zero height, or none at all, keeps the aspect at 1 and avoids a division by
    // zero.
    if (size.y > 0) out.aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  }
  return out;
}

// Measures the still's frame and builds its record; the judgement waits for the frame's drawn meshes.
PendingStill measure(ecs::World& world, KillcamCheck& check, std::size_t stage, Still still) {
  const KillcamStage& row = STAGES[stage];
  const Placement& p = check.placements[stage];
  // Fighters are numbered 0 and 1, so flipping the lowest bit gives the opponent: victim 0 has
  // killer 1, victim 1 has killer 0.
  const std::uint8_t v = row.victim, k = v ^ 1;
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const simulation::Fighter& victim = sim.fighters[v];
  const Killcam& killcam = world.resource<Killcam>();
  const world::Arena& arena = world.resource<world::Arena>();
  const std::optional<actors::killcam::Replay> replay = actors::killcam::replay_phase(killcam);
  const Camera camera = world_camera(world);
  // The fourth column of a glm transform holds the translation, here the camera's world position.
  const glm::vec3 at(camera.matrix[3]);

  Seen seen;
  seen.still = still;
  seen.rifle = rifle_stage(row);
  seen.health = victim.health;
  // The victim's actor is mandatory because its descendants are what judge counts later. The
  // killer's may be absent and is then reported as null.
  const std::optional<ecs::Entity> victim_root = actor_root(world, v, seen.victim_root);
  if (!victim_root) fatal::end("the kill-cam check needs the victim's actor (actors::Actor)");
  engine::Visibility killer_shown = engine::Visibility::Inherited;
  if (actor_root(world, k, killer_shown)) seen.killer_root = killer_shown;
  const std::optional<std::uint8_t> lead_in = actors::killcam::lead_in_scope(killcam);
  seen.lead_in = lead_in.has_value();
  seen.lead_in_zoom = lead_in.value_or(0);
  seen.scope_overlay = world.resource<ui::UiState>().scope_overlay;
  seen.fov = camera.fov;
  world.query<const actors::killcam::KillcamTracer>().each([&](const actors::killcam::KillcamTracer&) { ++seen.tracers; });
  PendingStill pending;
  collect_descendants(world, *victim_root, pending.parts);
  seen.eye_distance = glm::distance(at, simulation::eye_point(victim));

  // Both tests start as passed, so one that does not apply to a still cannot fail it. KillerView
  // checks only that the head is in frame, Respawn checks neither, and the others need the chest
  // both in frame and unobstructed.
  bool in_view = true, clear = true;
  if (still == KillerView) {
    in_view = in_frame(camera.matrix, camera.fov, camera.aspect, killcam.victim_head, HEAD_MARGIN);
  } else if (still != Respawn) {
    in_view = in_frame(camera.matrix, camera.fov, camera.aspect, killcam.victim_chest, CHEST_MARGIN);
    clear = unoccluded(arena, at, killcam.victim_chest);
  }
  // The body box is built from the positions of the victim's parts that carry a mesh, not from the
  // meshes' extents. Parts without a mesh or a propagated transform are left out.
  std::vector<glm::vec3> drawn_parts;
  for (const ecs::Entity e : pending.parts)
    if (world.has<engine::Mesh3d>(e))
      if (const ecs::GlobalTransform* placed = world.get<ecs::GlobalTransform>(e)) drawn_parts.emplace_back(placed->matrix[3]);
  const bool off_body = still == Respawn || camera_outside_body(body_box(drawn_parts), at);
  const bool finite = camera_finite(camera.matrix);
  const bool outside = camera_outside_colliders(arena, at);
  const bool above = camera_above_floor(arena, at);

  Object r;
  r["file"] = still_name(stage, still);
  r["case"] = row.name;
  r["stage"] = STILLS[still];
  // The label goes by stage index while direct chooses between a shot and a recorded hit by
  // victim, so the stage whose victim is fighter 1 has to stay first in STAGES.
  r["source"] = stage == 0 ? GAMEPLAY_SHOT : RECORDED_HIT;
  r["cause"] = cause_name(row.cause);
  r["hold"] = row.hold;
  r["victim_feet"] = vec(p.victim);
  r["shooter_feet"] = vec(p.shooter);
  // Outside a replay these entries become null, which keeps values still held by Killcam from
  // being read as measurements.
  r["killcam_stage"] = replay ? Value(PHASE_NAMES[static_cast<std::size_t>(replay->phase)]) : Value();
  r["killcam_clock"] = replay ? Value(killcam.time) : Value();
  r["impact_at"] = replay ? Value(replay->t2) : Value();
  r["fall_at"] = replay ? Value(replay->t3) : Value();
  r["down_at"] = replay ? Value(replay->t4) : Value();
  r["replayed_seconds"] = replay ? Value(killcam.flight_span) : Value();
  r["bullet"] = replay && replay->tracer ? vec(*replay->tracer) : Value();
  r["head"] = replay ? vec(killcam.victim_head) : Value();
  r["chest"] = replay ? vec(killcam.victim_chest) : Value();
  r["camera_side"] = replay ? vec(replay->side) : Value();
  r["fall_direction"] = replay ? vec(killcam.reaction) : Value();
  r["camera"] = vec(at);
  r["fov_degrees"] = camera.fov * RAD_TO_DEG;
  r["camera_finite"] = finite;
  r["camera_outside_colliders"] = outside;
  r["camera_above_floor"] = above;
  r["camera_outside_victim"] = off_body;
  r["victim_in_frame"] = in_view;
  r["victim_unoccluded"] = clear;
  r["victim_root"] = visibility_name(seen.victim_root);
  r["tracers"] = seen.tracers;
  r["scope_overlay"] = std::uint64_t{seen.scope_overlay};
  r["health"] = std::uint64_t{seen.health};
  r["killer_root"] = seen.killer_root ? visibility_name(*seen.killer_root) : Value();
  // Taken before the record is appended, so it is the index the record is about to get: with 3
  // captures stored, the new one is index 3. Captures are only ever appended, so the index stays
  // valid until judge uses it.
  pending.capture = check.captures.size();
  pending.seen = seen;
  pending.framed = clear && in_view && finite && above && outside && off_body;
  check.captures.emplace_back(std::move(r));
  return pending;
}

// The pending still's verdict, from the meshes of the victim its frame drew.
void judge(ecs::World& world, KillcamCheck& check, PendingStill& pending) {
  // Counting starts from zero here because measure could not know what would be drawn.
  pending.seen.visible_meshes = 0;
  for (const ecs::Entity e : pending.parts) {
    // A frame has passed since the parts were collected, so some may have been despawned; those
    // count as not visible.
    if (!world.alive(e)) continue;
    const engine::ViewVisibility* drawn = world.get<engine::ViewVisibility>(e);
    if (world.has<engine::Mesh3d>(e) && drawn && drawn->visible) ++pending.seen.visible_meshes;
  }
  const bool state = correct_state(pending.seen);
  // The lookup by type relies on measure having stored an Object at this index. Before this point
  // the record has no "passed" entry, which all_passed treats as a failure.
  Object& r = std::get<Object>(check.captures[pending.capture].v);
  r["visible_meshes"] = pending.seen.visible_meshes;
  r["correct_state"] = state;
  r["passed"] = state && pending.framed;
}

// Looks up the still's file name in its own record. A record without a string under "file" counts
// as missing, so a malformed entry holds up completion instead of slipping through.
bool file_on_disk(const std::filesystem::path& dir, const Value& capture) {
  const auto* o = std::get_if<Object>(&capture.v);
  if (!o) return false;
  const auto file = o->find("file");
  if (file == o->end()) return false;
  const auto* name = std::get_if<std::string>(&file->second.v);
  return name && check_frame::stills_on_disk(dir, {*name});
}

// Called on each frame after staging until the report is out, so waiting is done by returning
// early rather than by blocking the frame loop that still has images to save.
void finish(ecs::World& world, KillcamCheck& check) {
  if (check.frame < DISK_CHECK_FROM) return;
  bool complete = true;
  for (const Value& c : check.captures) complete = complete && file_on_disk(check.dir, c);
  // Missing files delay the report only up to the deadline: at frame 1689 an incomplete set
  // returns, at 1690 the report is written with files_complete false and the run fails.
  if (!complete && check.frame < DISK_DEADLINE) return;
  const bool headshot = simulated_headshot(check.shots);
  const bool passed = all_passed(complete, headshot, check.captures);
  const engine::Adapter* adapter = world.get_resource<engine::Adapter>();
  const render::AdapterInfo info = adapter && adapter->info ? *adapter->info : render::AdapterInfo{};
  Object report;
  report["all_passed"] = passed;
  report["files_complete"] = complete;
  report["simulated_headshot"] = headshot;
  report["expected_captures"] = std::uint64_t{EXPECTED_CAPTURES};
  report["renderer"] = check_frame::renderer_text(info);
  report["visual_review_required"] = REVIEW_NOTE;
  report["shots"] = Array(check.shots);
  report["captures"] = Array(check.captures);
  check_frame::write_report(check.dir, report, OPTION);
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
  // Makes capture return at once from now on; without it each further frame would write the report
  // and send the exit again.
  check.reported = true;
}

}  // namespace

// Maps the global frame to a stage by its start. Frame 450 is below 960 and 680 but not below 400,
// so it gives stage 1, local frame 50; frame 1390 gives none.
std::optional<StageFrame> stage_at(std::uint32_t frame) {
  if (frame < STAGE_START[0] || frame >= STAGING_END) return std::nullopt;
  // The early return guarantees that the frame is at least STAGE_START[0], so the loop stops at
  // index 0 at the latest and `s` cannot wrap. It also needs the starts in ascending order.
  std::size_t s = STAGE_COUNT - 1;
  while (frame < STAGE_START[s]) --s;
  return StageFrame{s, frame - STAGE_START[s]};
}

// Integer division picks the block and its parity the side: local 30 is in block 1 and gives -1,
// local 69 is in block 2 and gives +1, local 70 gives 0.
float strafe(std::uint8_t victim, std::uint32_t local) {
  if (victim != 0 || local > STRAFE_UNTIL) return 0.0f;
  return (local / STRAFE_BLOCK) % 2 == 0 ? 1.0f : -1.0f;
}

// Measures one vector from the victim's head to the shooter's eye and uses it for both fighters,
// negated for the shooter.
Facing facing(const Placement& p) {
  const glm::vec3 head = p.victim + glm::vec3(0.0f, VICTIM_HEAD, 0.0f);
  const glm::vec3 eye = p.shooter + glm::vec3(0.0f, SHOOTER_EYE, 0.0f);
  const glm::vec3 d = eye - head;
  const float length = std::max(glm::length(d), MIN_SIGHT);
  // Yaw 0 looks along -z. With the shooter 5 m away on that side, d is (0, d.y, -5), so the
  // victim's yaw is 0 and the shooter's is pi. The pitches are equal and opposite.
  return Facing{std::atan2(-d.x, -d.z), std::asin(d.y / length), std::atan2(d.x, d.z), std::asin(-d.y / length)};
}

// Starts from a newly created match and overwrites both fighters whole, so anything not set in
// `fresh` has a Fighter's default value.
simulation::Simulation stage_match(const world::Arena& arena, MapId map, const KillcamStage& stage, const Placement& p) {
  simulation::Simulation sim = simulation::Simulation::create(arena, false, map);
  const Facing look = facing(p);
  const std::uint8_t v = stage.victim, k = v ^ 1;
  const auto fresh = [](glm::vec3 feet, float yaw, float pitch, std::uint8_t scope) {
    simulation::Fighter f;
    f.feet = feet;
    f.yaw = yaw;
    f.pitch = pitch;
    f.health = FRESH_HEALTH;
    f.reserve = FRESH_RESERVE;
    f.magazine = FRESH_MAGAZINE;
    f.scope = scope;
    return f;
  };
  // The shooter is scoped in every stage, the victim only when it is fighter 0.
  sim.fighters[v] = fresh(p.victim, look.victim_yaw, look.victim_pitch, v == 0 ? SCOPED : 0);
  sim.fighters[k] = fresh(p.shooter, look.shooter_yaw, look.shooter_pitch, SCOPED);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = ROUND_SECONDS;
  // The staged kill is the stage's own: neither drone nets, rockets or smokes a fighter before it.
  sim.hold_actions = {true, true};
  return sim;
}

// Takes the victim's current feet for the chest but the shooter's placement for the eye, so the
// shooter is expected not to have moved since the stage began.
RecordedKill recorded_kill(const KillcamStage& stage, glm::vec3 victim_feet, const Placement& p) {
  RecordedKill kill;
  kill.chest = victim_feet + glm::vec3(0.0f, VICTIM_CHEST, 0.0f);
  const glm::vec3 eye = p.shooter + glm::vec3(0.0f, SHOOTER_EYE, 0.0f);
  // A rocket's blow starts close to the body: with the eye 6 m from the chest, the origin lies 0.7
  // m from the chest and 5.3 m from the eye. Other causes start at the eye. Normalizing needs the
  // two points to differ.
  kill.origin = stage.cause == KillCause::Rocket ? kill.chest + ROCKET_ORIGIN * glm::normalize(eye - kill.chest) : eye;
  return kill;
}

// Ends the round in the opponent's favour; the round timer then holds the stage's own `hold`.
// Calling it twice on one match would count the point twice.
void write_kill(simulation::Simulation& sim, const KillcamStage& stage) {
  const std::uint8_t k = stage.victim ^ 1;
  sim.fighters[stage.victim].health = 0;
  sim.phase = simulation::MatchPhase::RoundOver;
  sim.winner = k;
  sim.scores[k] += 1;
  sim.timer = stage.hold;
}

// Demands exactly one logged shot in the whole run, which works because recorded kills fire none.
// A stray second shot fails the check even if the first was a killing headshot.
bool simulated_headshot(const std::vector<Value>& shots) {
  if (shots.size() != 1) return false;
  const auto* o = std::get_if<Object>(&shots[0].v);
  if (!o) return false;
  const auto is_true = [&](std::string_view key) {
    const auto it = o->find(key);
    return it != o->end() && std::holds_alternative<bool>(it->second.v) && std::get<bool>(it->second.v);
  };
  const auto player = o->find("player");
  // The stored type matters as well as the value: observe_shot writes the player as std::uint64_t,
  // and a number held as another type would not match.
  const bool by_fighter_0 = player != o->end() && std::holds_alternative<std::uint64_t>(player->second.v) &&
                            std::get<std::uint64_t>(player->second.v) == 0;
  return by_fighter_0 && is_true("hit") && is_true("head") && is_true("victim_dead");
}

// Compares the count as well as the verdicts, since a still that was never taken leaves no failed
// record behind to reveal it.
bool all_passed(bool files_complete, bool headshot, const std::vector<Value>& captures) {
  if (!files_complete || !headshot || captures.size() != EXPECTED_CAPTURES) return false;
  for (const Value& c : captures) {
    const auto* o = std::get_if<Object>(&c.v);
    if (!o) return false;
    const auto it = o->find("passed");
    if (it == o->end() || !std::holds_alternative<bool>(it->second.v) || !std::get<bool>(it->second.v)) return false;
  }
  return true;
}

// Without a directory from the option nothing is registered, and a normal run carries no trace of
// the check.
void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  KillcamCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  // Runs after collect_input so that the staged movement and trigger overwrite the player's input
  // instead of being overwritten by it.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::FixedUpdate, ecs::systems(observe_shot).after(&play::tick));
  app.add_systems(ecs::Update, ecs::systems(victim_eye).after(&play::presentation).before(&actors::animate));
  // The camera and body checks read global transforms, which are up to date only after
  // propagation.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

// The only place that advances the frame counter, so the other systems agree on the stage and
// local frame until the next call.
void direct(ecs::World& world) {
  KillcamCheck& check = *world.resource_mut<KillcamCheck>();
  const std::uint32_t frame = ++check.frame;
  if (frame < STAGE_START[0]) return;
  // All stages are placed in one go, so a map that cannot hold one of them stops the run before
  // the first kill rather than halfway through.
  if (frame == STAGE_START[0]) {
    Placements placed = place_stages(world.resource<world::Arena>(), STAGES);
    if (placed.missing) no_spot(STAGES[*placed.missing].name);
    check.placements = std::move(placed.placements);
  }
  const std::optional<StageFrame> at = stage_at(frame);
  if (!at) return;
  const KillcamStage& row = STAGES[at->stage];
  if (at->local == 0) start_stage(world, check, row, check.placements[at->stage]);
  Controls& controls = *world.resource_mut<Controls>();
  // Written on every staged frame, including those after the strafe, so live input cannot move the
  // fighter during a replay.
  controls.frame_input.move_right = strafe(row.victim, at->local);
  controls.frame_input.move_forward = 0.0f;
  if (at->local == KILL_FRAME) {
    // Fighter 1 dies by a real trigger pull from fighter 0, whom the controls drive; fighter 0's
    // death is written straight into the match.
    if (row.victim == 1) controls.frame_input.fire = 1;  // the one simulated shot
    else recorded_hit(world, row, check.placements[at->stage]);
  }
  // Two steps are needed because the victim is also alive before the kill: first its death is
  // seen, then the first frame with health above 0 is kept as the respawn. Later frames leave that
  // value alone.
  if (world.resource<simulation::Simulation>().fighters[row.victim].health == 0) check.victim_down = true;
  else if (check.victim_down && !check.respawn_frame) check.respawn_frame = at->local;
}

// Runs after the tick in the same fixed step, so the health it reads already includes the shot's
// damage.
void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<KillcamCheck> check) {
  for (const simulation::SimEvent& e : sim->events) {
    const auto* shot = std::get_if<simulation::event::Shot>(&e);
    if (!shot) continue;
    Object r;
    r["player"] = std::uint64_t{shot->shooter};
    r["hit"] = shot->dealt_damage;
    r["head"] = shot->headshot;
    r["victim_dead"] = sim->fighters[shot->shooter == 0 ? 1 : 0].health == 0;
    r["origin"] = vec(shot->from);
    r["end"] = vec(shot->to);
    check->shots.emplace_back(std::move(r));
  }
}

// Applies only while the victim is fighter 1. start_stage has then set the seat to 1, so the
// camera follows the victim's own yaw and pitch.
void victim_eye(ecs::Res<KillcamCheck> check, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view,
                ecs::Query<math::Transform, ecs::With<view::WorldCamera>> cameras) {
  const std::optional<StageFrame> at = stage_at(check->frame);
  if (!at || STAGES[at->stage].victim != 1) return;
  const simulation::Fighter& f = sim->fighters[view->seat == 1 ? 1 : 0];
  // The right-hand rotation acts first: pitch about the x axis, then yaw about the vertical.
  // Swapping them would roll the view whenever both angles are non-zero.
  const glm::quat turn =
      glm::angleAxis(f.yaw, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(f.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
  cameras.each([&](ecs::Mut<math::Transform> t) {
    if (t.get().rotation != turn) t->rotation = turn;
  });
}

// Settles the previous still before looking for a new one, then takes at most one still per frame.
void capture(ecs::World& world) {
  KillcamCheck& check = world.resource_mut<KillcamCheck>().bypass();
  if (check.reported || check.frame <= STAGE_START[0]) return;
  // This has to come before the end-of-staging branch, or a still taken on the last staged frame
  // would never be judged and its record would fail.
  if (check.pending) {
    judge(world, check, *check.pending);
    check.pending.reset();
  }
  if (check.frame >= STAGING_END) {
    finish(world, check);
    return;
  }
  const std::optional<StageFrame> at = stage_at(check.frame);
  if (!at) return;
  const KillcamStage& row = STAGES[at->stage];
  const Killcam& killcam = world.resource<Killcam>();
  Moment moment;
  moment.replay = actors::killcam::replay_phase(killcam);
  moment.clock = killcam.time;
  moment.replayed_seconds = killcam.flight_span;
  moment.respawn_frame = check.respawn_frame;
  moment.frame = at->local;
  const std::optional<Still> still = choose_still(row, moment, check.taken[Cut]);
  // Several frames can qualify for the same still; the flag keeps the first and ignores the rest
  // until the next stage clears it.
  if (!still || check.taken[*still]) return;
  check.taken[*still] = true;
  // Measured and requested in the same frame, so that the recorded numbers describe the image that
  // is saved.
  check.pending = measure(world, check, at->stage, *still);
  std::vector<std::string> requested;
  check_frame::queue_check_shot(*world.resource_mut<engine::Screenshots>(), check.dir, still_name(at->stage, *still), OPTION,
                                requested);
}

// The entity itself is not added, and one without children adds nothing. A root with children A
// and C, where A has child B, yields A, B, C.
void collect_descendants(const ecs::World& world, ecs::Entity entity, std::vector<ecs::Entity>& out) {
  const ecs::Children* children = world.get<ecs::Children>(entity);
  if (!children) return;
  for (const ecs::Entity child : children->list) {
    out.push_back(child);
    collect_descendants(world, child, out);
  }
}

}  // namespace killcam_check
