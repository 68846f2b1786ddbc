/*
 * Plays a fixed sequence of posed cases through the live client, films stills of them and ends the
 * process with a verdict. One clock in `AnimCheck` drives it all: `count` advances or holds it
 * before the update, `direct` turns it into a case and frame and writes that pose into the
 * simulation and cameras, and `capture` takes the stills due once transforms are final. All three
 * see the same clock value within a frame, so a still shows the pose written for it. After the
 * last case `capture` hands over to `finish`, which waits for the files, writes the report and
 * sends the exit code.
 */
#include "client/anim_check/run.h"

#include <cmath>
#include <cstdlib>

#include "base/anim_check/look.h"
#include "client/actors/actor.h"
#include "client/actors/animate.h"
#include "client/actors/outfit.h"
#include "client/actors/world_rifle.h"
#include "client/anim_check/cases.h"
#include "client/check_frame/frame.h"
#include "client/figure/render_mesh.h"
#include "client/play/camera.h"
#include "client/play/input.h"
#include "client/skins/presenters.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/rifle_models/presented_model.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace anim_check {

namespace {

constexpr const char* OUTFITS_VARIABLE = "ANIM_CHECK_OUTFITS";
constexpr const char* DECAL_VARIABLE = "ANIM_CHECK_DECAL";
constexpr const char* RIFLES_VARIABLE = "ANIM_CHECK_RIFLES";
constexpr std::uint8_t OBJECTIVE_STANCE = 1;
constexpr std::uint8_t SCOPED = 1;

// An unset variable gives nullopt, while one set to empty text still gives a value, which is
// enough to count as asking for a decal. The text is copied because the pointer from getenv may
// not outlive later environment calls.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The case begins: a fresh duel on the courtyard, the local fighter waiting aside, the controls at rest.
void reset_stage(ecs::World& world) {
  const world::Arena& arena = world.resource<world::Arena>();
  // The whole simulation is replaced, so no timers, hits or positions carry over from the case
  // before. Only fighter 0 is set up here; the pose functions write fighter 1 right after.
  simulation::Simulation sim = simulation::Simulation::create(arena, true, MapId::Courtyard, false);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_SECONDS;
  sim.fighters[0] = simulation::Fighter{};
  sim.fighters[0].feet = LOCAL_WAIT;
  sim.fighters[0].yaw = PI;
  world.insert_resource(std::move(sim));
  world.resource_mut<Settings>()->practice = true;
  ViewState& view = *world.resource_mut<ViewState>();
  view.seat = 0;
  view.menu_open = false;
  Controls& controls = *world.resource_mut<Controls>();
  simulation::FighterInput& in = controls.frame_input;
  in.move_right = in.move_forward = 0.0f;
  in.yaw = PI;
  in.pitch = 0.0f;
  in.drone_mode = OBJECTIVE_STANCE;
  in.crouch = in.walk = in.jump = in.fire = in.scope = in.reload = in.swap = 0;
  // The session is started only when another kind is running, so later cases keep the one already
  // there.
  if (play::session_kind(controls) != play::SessionKind::OfflineDuel) play::start_session(controls, play::OfflineDuelSession{});
}

// Looks at the current state first and takes write access only where the flag differs, so
// unchanged cameras are not touched each frame.
void set_gun_cameras(ecs::World& world, bool active) {
  world.query<engine::Camera, ecs::With<view::GunCamera>>().each([&](ecs::Mut<engine::Camera> camera) {
    if (camera.read().camera.active != active) camera->camera.active = active;
  });
}

// Moves the world cameras to the still's view. The field of view is set only on perspective
// projections that do not have it yet; any other projection keeps its own settings.
void place_world_cameras(ecs::World& world, CameraView view, glm::vec3 feet, float yaw, bool crouched) {
  const Eye at = camera_eye(view, feet, yaw, crouched);
  const math::Transform placed{at.eye, look_along(at.target - at.eye), glm::vec3(1.0f)};
  world.query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>().each(
      [&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
        transform.set_if_neq(placed);
        if (const auto* p = std::get_if<render::Perspective>(&camera.read().camera.projection); p && p->fov_y != STILL_FOV)
          std::get<render::Perspective>(camera->camera.projection).fov_y = STILL_FOV;
      });
}

// Poses fighter 0 from `p`, the pose of this frame, with `q`, the pose one frame earlier, used for
// the velocity alone. The pitch is the fixed first-person one and the scope stays off, whatever
// the case's pose says about either.
void pose_first_person(ecs::World& world, const CasePose& p, const CasePose& q) {
  simulation::Simulation& sim = *world.resource_mut<simulation::Simulation>();
  sim.fighters[1].feet = RIVAL_WAIT;
  simulation::Fighter& f = sim.fighters[0];
  f.feet = STAGE_ORIGIN + p.position;
  // Velocity is the position change over one frame: a step of 0.1 along an axis gives 0.1 * 60 = 6
  // per second. At frame 0 both poses are taken at t = 0, so it is zero.
  f.velocity = (p.position - q.position) / FRAME_SECONDS;
  f.yaw = p.yaw;
  f.pitch = FIRST_PERSON_PITCH;
  f.bolt_timer = p.bolt_timer;
  f.reload_timer = p.reload_timer;
  f.grounded = p.grounded;
  f.scope = 0;
  Controls& controls = *world.resource_mut<Controls>();
  // The input gets the same yaw and pitch as the fighter, so that the two agree on where the view
  // points.
  controls.frame_input.yaw = p.yaw;
  controls.frame_input.pitch = FIRST_PERSON_PITCH;
  set_gun_cameras(world, true);
}

// Poses the rival, fighter 1, and films it from outside. `c` and `frame` serve only to choose the
// view; the cameras are placed from the feet just written, so they follow the figure as it moves.
void pose_third_person(ecs::World& world, const AnimCase& c, std::uint32_t frame, const CasePose& p, const CasePose& q) {
  simulation::Simulation& sim = *world.resource_mut<simulation::Simulation>();
  simulation::Fighter& f = sim.fighters[1];
  f.hits_taken = p.hits;
  f.feet = STAGE_ORIGIN + p.position;
  f.velocity = (p.position - q.position) / FRAME_SECONDS;
  f.yaw = p.yaw;
  f.pitch = p.pitch;
  f.bolt_timer = p.bolt_timer;
  f.reload_timer = p.reload_timer;
  f.health = p.health;
  f.scope = p.scoped ? SCOPED : 0;
  f.crouched = p.crouched;
  f.grounded = p.grounded;
  // A zero offset means the pose has no shooter, and fighter 0 then stays where it last stood: at
  // its waiting place since the reset, or at the last shooter position of this case.
  if (p.shooter_offset != glm::vec3(0.0f)) sim.fighters[0].feet = shooter_position(f.feet, f.yaw, p.shooter_offset);
  place_world_cameras(world, view_at(c, frame), f.feet, p.yaw, p.crouched);
  set_gun_cameras(world, false);
}

// The figure of a fighter: the root of the actor that shows it.
std::optional<ecs::Entity> figure_of(ecs::World& world, std::uint64_t slot) {
  // The first actor with the slot wins and later matches are ignored. Without a match the result
  // is empty, which `take_shot` records as a still that is not finite.
  std::optional<ecs::Entity> found;
  world.query<ecs::Entity, const actors::Actor>().each([&](ecs::Entity e, const actors::Actor& a) {
    if (!found && a.slot == slot) found = e;
  });
  return found;
}

// The world heights of every mesh vertex below `root`, less `feet`.
void mesh_heights(const ecs::World& world, ecs::Entity root, const engine::Assets& assets, float feet, std::vector<float>& out) {
  // Recurses through the children at every depth. A mesh on the starting entity itself is not
  // read, and a child without a mesh is still descended into, since its own children may have one.
  const ecs::Children* children = world.get<ecs::Children>(root);
  if (!children) return;
  for (const ecs::Entity child : children->list) {
    const engine::Mesh3d* drawn = world.get<engine::Mesh3d>(child);
    const ecs::GlobalTransform* placed = world.get<ecs::GlobalTransform>(child);
    const render::Mesh* mesh = drawn ? assets.meshes.get(drawn->item.mesh) : nullptr;
    // A mesh whose vertex lists went to the GPU has nothing left to measure.
    if (mesh && placed && !mesh->positions.empty())
      for (const glm::vec3& v : figure::mesh_positions(*mesh)) out.push_back(placed->transform_point(v).y - feet);
    mesh_heights(world, child, assets, feet, out);
  }
}

// Measures the rival's height above its feet from the mesh vertices. The fields are written only
// when the lowest value is finite; otherwise they stay as they are, and the next still of the
// first case tries again.
void measure_standing(ecs::World& world, AnimCheck& check, ecs::Entity figure) {
  std::vector<float> heights;
  const float feet = world.resource<simulation::Simulation>().fighters[1].feet.y;
  mesh_heights(world, figure, world.resource<engine::Assets>(), feet, heights);
  const std::optional<Span> span = height_span(heights);
  if (span && std::isfinite(span->low)) {
    check.standing_low = span->low;
    check.standing_high = span->high;
  }
}

// Records one still: which figure it shows, whether its parts sit at finite positions and how high
// they span. The figure is slot 0 in first-person cases and slot 1 otherwise. Only the root's
// direct children are looked at here, unlike the full descent in `mesh_heights`.
void take_shot(ecs::World& world, AnimCheck& check, std::size_t case_index, const AnimShot& shot) {
  const AnimCase& c = CASES[case_index];
  const std::optional<ecs::Entity> figure = figure_of(world, c.first_person ? 0 : 1);
  bool finite = figure.has_value();
  std::vector<float> parts;
  if (figure)
    if (const ecs::Children* children = world.get<ecs::Children>(*figure))
      for (const ecs::Entity part : children->list)
        if (const ecs::GlobalTransform* placed = world.get<ecs::GlobalTransform>(part)) {
          const glm::vec3 at = placed->translation();
          finite = finite && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
          parts.push_back(at.y);
        }
  // Standing heights come from the first case alone and are taken once: NaN in `standing_low`
  // means not measured yet.
  if (figure && case_index == 0 && !std::isfinite(check.standing_low)) measure_standing(world, check, *figure);
  const std::string file = still_name(case_index, shot);
  check.captures.push_back(capture_record(file, c.name, shot.label, finite, height_span(parts)));
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().write(), check.dir, file, OPTION, check.files);
}

// Runs each frame after the last case until it reports. With every file on disk at clock 3000 it
// still waits for 3040; with one missing at 3100 it keeps waiting, and at 3280 it reports
// regardless, with `files_complete` false and so a failed verdict.
void finish(ecs::World& world, AnimCheck& check) {
  const bool complete = check_frame::stills_on_disk(check.dir, check.files);
  if (!(check.clock >= REPORT_AT && complete) && check.clock < GIVE_UP_AT) return;
  // Makes `capture` return early from now on, so the report and the exit event go out once even if
  // more frames run before the app stops.
  check.reported = true;
  const engine::Adapter* adapter = world.get_resource<engine::Adapter>();
  const std::string renderer = check_frame::renderer_text(adapter && adapter->info ? *adapter->info : render::AdapterInfo{});
  // Either resource may be absent, giving a null pointer; `report` then writes the default names.
  const report_json::Value out = report(check, complete, world.get_resource<skins::PresentedOutfits>(),
                                        world.get_resource<rifle_models::PresentedRifles>(), renderer);
  check_frame::write_report(check.dir, out, OPTION);
  const bool passed = all_passed(complete, check.captures, standing_heights_hold(check.standing_low, check.standing_high));
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace

// Parses without touching the app. A pair is dropped when its local id is unknown, while text such
// as "a,b,c" uses only a and b. `decal_asked` follows the variable being set and `decal` the id
// being found, so the first can be true with the second empty.
AnimCosmetics read_cosmetics(const CosmeticsEnv& env) {
  AnimCosmetics out;
  if (env.outfits) out.outfits = parse_pair<OutfitId>(*env.outfits, actors::outfit::parse_outfit);
  out.decal_asked = env.decal.has_value();
  if (env.decal) out.decal = decals::find_decal(*env.decal);
  if (env.rifles) out.rifles = parse_pair<RifleId>(*env.rifles, rifle_models::parse_rifle);
  return out;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  // Leaves before any resource or system is added, so a normal run is unaffected.
  if (!dir) return;
  AnimCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  app.add_systems(ecs::PreUpdate, ecs::systems(count).after(&play::collect_input));
  // After the presentation, so the staged state is what remains, and before the animation, so the
  // figure is posed from this frame's values.
  app.add_systems(ecs::Update, ecs::systems(direct).after(&play::presentation).before(&actors::animate));
  // World positions are read from the propagated transforms; measuring earlier would give the
  // previous frame's.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
  const AnimCosmetics cosmetics =
      read_cosmetics(CosmeticsEnv{env_text(OUTFITS_VARIABLE), env_text(DECAL_VARIABLE), env_text(RIFLES_VARIABLE)});
  // Inserted even when no variable is set, because `count` reads it every frame.
  app.insert_resource(cosmetics);
  // Each after the settings' own presenter, so that the environment's choice is the one applied.
  if (cosmetics.outfits) {
    // The presenting system needs this resource to exist. The system is added only when the pair
    // is set, which is what lets `present_outfits` dereference it unchecked; the rifles follow the
    // same rule.
    app.init_resource<skins::PresentedOutfits>();
    app.add_systems(ecs::Update, ecs::systems(present_outfits)
                                     .after(&actors::animate)
                                     .after(&skins::present_offline_outfits)
                                     .before(&actors::outfit::dress));
  }
  if (cosmetics.decal) {
    app.init_resource<decals::PresentedDecals>();
    app.add_systems(ecs::Update, ecs::systems(present_decal)
                                     .after(&skins::present_offline_decals)
                                     .before(&actors::paint::want_for_holders));
  }
  if (cosmetics.rifles) {
    app.init_resource<rifle_models::PresentedRifles>();
    app.add_systems(ecs::Update, ecs::systems(present_rifles)
                                     .after(&actors::animate)
                                     .after(&rifle_models::present_offline_rifles)
                                     .before(&actors::world_rifle::swap));
  }
}

// Decides whether this frame moves the check on. Both reasons to hold draw on the one
// `held_frames` counter, which lives across frames and is never reset: 1000 frames spent loading
// leave 3000 for painting. Once it is used up the clock runs whatever is still unfinished.
void count(ecs::ResMut<AnimCheck> check, ecs::Res<AnimCosmetics> cosmetics, ecs::Query<const actors::paint::BodyPaint> bodies,
           ecs::Query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>> loading, ecs::ResMut<ecs::TimeUpdateStrategy> time,
           ecs::Local<std::uint32_t> held_frames) {
  // While scenes load the world's time stands too, so every animation is where the clock says.
  const bool waiting = scenes_held(loading.count() > 0, *held_frames);
  // Loading stops the world's time as well as the clock. A decal hold, further down, stops only
  // the clock and leaves time running at the normal check step.
  const ecs::Duration step = waiting ? ecs::Duration{0} : ecs::CHECK_FRAME_TIME;
  if (time->manual != step) time->manual = step;
  if (waiting) {
    ++*held_frames;
    return;
  }
  std::vector<PaintState> paint;
  if (cosmetics->decal_asked)
    bodies.each([&](const actors::paint::BodyPaint& b) {
      // A body matches when its finished decal equals the wanted one, and two empty values are
      // equal too. It is pending while either a job or a stage exists.
      paint.push_back(PaintState{b.want.has_value(), b.done == b.want, b.job.has_value() || b.stage.has_value()});
    });
  if (clock_held(check.get().clock, cosmetics->decal_asked, *held_frames, bodies_settled(paint))) {
    ++*held_frames;
    return;
  }
  ++check->clock;
}

// Stages the clock's current case anew each frame. In the warm-up and after the last case it does
// nothing, so the last pose written stays in place.
void direct(ecs::World& world) {
  const std::optional<CaseFrame> at = case_at(world.resource<AnimCheck>().clock);
  if (!at) return;
  // Must come before posing, since the reset replaces the simulation the pose is written into.
  if (at->frame == 0) reset_stage(world);
  const AnimCase& c = CASES[at->index];
  // Time comes from the frame number and not from a running sum, so a frame gets the same pose in
  // every run: frame 30 is t = 0.5, with the earlier pose at about 0.483.
  const float t = static_cast<float>(at->frame) / 60.0f;
  const CasePose p = c.pose(t);
  const CasePose q = c.pose(std::max(0.0f, t - FRAME_SECONDS));
  // Refilled every frame so that the match phase does not run down while a case plays.
  world.resource_mut<simulation::Simulation>()->timer = PHASE_SECONDS;
  if (c.first_person) pose_first_person(world, p, q);
  else pose_third_person(world, c, at->frame, p, q);
}

// Takes every still whose frame equals the current one; shots sharing a frame each get their own
// record. From clock 2980 on there is no case, so the list of stills no longer grows while
// `finish` waits for the files.
void capture(ecs::World& world) {
  AnimCheck& check = world.resource_mut<AnimCheck>().write();
  if (check.clock < WARM_UP_END || check.reported) return;
  if (const std::optional<CaseFrame> at = case_at(check.clock))
    for (const AnimShot& shot : CASES[at->index].shots)
      if (shot.frame == at->frame) take_shot(world, check, at->index, shot);
  if (check.clock >= CASES_END) finish(world, check);
}

void present_outfits(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<skins::PresentedOutfits> presented) {
  presented->pair = {cosmetics->outfits->first, cosmetics->outfits->second};
}

// One decal is asked for, and both fighters wear it.
void present_decal(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<decals::PresentedDecals> presented) {
  presented->pair = {cosmetics->decal, cosmetics->decal};
}

void present_rifles(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<rifle_models::PresentedRifles> presented,
                    ecs::ResMut<Settings> settings) {
  const auto [local, rival] = *cosmetics->rifles;
  presented->local = static_cast<std::uint8_t>(local);
  presented->rival = static_cast<std::uint8_t>(rival);
  // The local rifle is also a setting, which is written only when it differs, so the settings do
  // not count as changed every frame.
  if (settings.get().rifle_model != local) settings->rifle_model = local;
}

// Builds the report from its arguments alone. The verdict uses the same tests as the exit code in
// `finish`, so the two agree.
report_json::Value report(const AnimCheck& check, bool files_complete, const skins::PresentedOutfits* outfits,
                          const rifle_models::PresentedRifles* rifles, const std::string& renderer) {
  report_json::Object o;
  const bool standing_held = standing_heights_hold(check.standing_low, check.standing_high);
  o["all_passed"] = all_passed(files_complete, check.captures, standing_held);
  o["files_complete"] = files_complete;
  o["expected_captures"] = static_cast<std::uint64_t>(SHOT_COUNT);
  o["outfit"] = outfits ? actors::outfit::outfit_name(outfits->pair[0]) : DEFAULT_OUTFIT;
  // The stored number is checked against the catalogue's size before it becomes an id; a number
  // outside it reports the default name.
  o["rifle"] = rifles && rifles->local < rifle_models::RIFLE_COUNT ? rifle_models::text_id(static_cast<RifleId>(rifles->local))
                                                                   : DEFAULT_RIFLE;
  // Heights never measured stay NaN, which makes the span NaN and the standing test fail. With 0
  // and 1.85 expected, -0.05 and 1.90 hold, while a top of 2.00 is 0.15 off and does not.
  o["standing_low"] = check.standing_low;
  o["standing_high"] = check.standing_high;
  o["standing_span"] = check.standing_high - check.standing_low;
  // What the heights are held to: the body's, within the tolerance.
  o["standing_expected"] = report_json::Array{STANDING_LOW_EXPECTED, standing_high_expected()};
  o["standing_held"] = standing_held;
  o["standing_tolerance"] = STANDING_TOLERANCE;
  o["renderer"] = renderer;
  o["visual_review_required"] = VISUAL_REVIEW;
  o["captures"] = check.captures;
  return o;
}

}  // namespace anim_check
