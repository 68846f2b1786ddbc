/*
 * Stages a fixed hunt scene, shoots a row of stills from it and ends the run. install reads the
 * option and registers the systems; set_up then chooses the spots, starts the offline hunt and
 * inserts the HuntPreview resource, which the other two systems wait for. From there the
 * resource's frame count is the clock: stage raises it and poses the view, and capture reads the
 * same number later in the frame to queue a still or to decide on the ending.
 */
#include "client/hunt_preview/preview.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/anim_check/look.h"
#include "base/fatal/fatal.h"
#include "client/actors/creature.h"
#include "client/check_frame/frame.h"
#include "client/check_frame/sight.h"
#include "client/hunt_preview/output_dir.h"
#include "client/hunt_view/options.h"
#include "client/play/camera.h"
#include "client/play/deathmatch_step.h"
#include "client/play/helpers.h"
#include "client/play/session.h"
#include "client/play/setup.h"
#include "client/ui/update.h"
#include "game/maps/forest_ground.h"
#include "game/simulation/monster.h"

namespace hunt_preview {

namespace {

namespace ndm = network_deathmatch;

constexpr float CAMERA_RADIUS = 12.0f;     // the camera spots round the pad
constexpr std::uint32_t CAMERA_SPOTS = 8;
constexpr float CAMERA_TURN = 0.4f;        // the first spot's angle
constexpr std::uint32_t HEADINGS = 72;
// 72 headings of 5° make one full turn, so a change to either constant needs the other changed
// with it.
constexpr float HEADING_STEP = 0.0872664600610733f;  // 5°
constexpr float TWO_PI = 6.2831853071795864f;
constexpr float MATRIARCH_HEIGHT = 9.0f;
constexpr float PAD_TARGET_HEIGHT = 1.0f;
constexpr float MONSTERS_TARGET_HEIGHT = 3.0f;

// A spot `ahead` along f and `aside` along r from the camera spot, on the ground.
struct Offset {
  float ahead;
  float aside;
};
constexpr Offset STRIDER_SPOT{46.0f, 5.0f};
constexpr Offset MATRIARCH_SPOT{52.0f, -6.0f};
constexpr std::array<Offset, 3> TROPHY_SPOTS = {{{11.0f, 3.0f}, {14.0f, -2.5f}, {8.0f, -6.0f}}};
// The heights above those spots that must be seen: the strider's body and head, the matriarch's centre
// and top, each trophy.
constexpr float STRIDER_SEEN[] = {1.6f, 8.0f};
// Measured from the matriarch's own point, which place has already lifted by 9 m: the rays end 9 m
// and 10.5 m above the ground there.
constexpr float MATRIARCH_SEEN[] = {0.0f, 1.5f};
constexpr float TROPHY_SEEN = 0.5f;

struct CreatureRow {
  MonsterKind kind;
  std::string_view clip;
  float share;   // of the clip's length
  float health;
};
constexpr CreatureRow STRIDER_ROW{MonsterKind::Strider, "walk", 0.4f, 0.82f};
constexpr CreatureRow MATRIARCH_ROW{MonsterKind::Matriarch, "fly", 0.3f, 0.45f};
// Paired by index with TROPHY_SPOTS: the trophy 11 m ahead is worth 15.
constexpr std::array<std::uint16_t, 3> TROPHY_VALUES = {15, 10, 4};

float ground(const world::Arena& arena, float x, float z) { return arena.terrain_height(x, z); }

// The ground height is taken at the shifted point, not at the camera, so each target follows the
// terrain under it.
glm::vec3 on_ground(const world::Arena& arena, glm::vec3 camera, glm::vec2 f, glm::vec2 r, Offset at) {
  const float x = camera.x + at.ahead * f.x + at.aside * r.x;
  const float z = camera.z + at.ahead * f.y + at.aside * r.y;
  return glm::vec3(x, ground(arena, x, z), z);
}

// Lays the whole scene out from one camera spot and one heading. The result's `clear` stays false;
// find_spots sets it after the sight test.
Spots place(const world::Arena& arena, glm::vec3 camera, float phi) {
  // In (x, z), phi = 0 gives f = (0, -1) and r = (-1, 0). A positive `aside` is therefore on the
  // left of someone looking along f, with y up.
  const glm::vec2 f(-std::sin(phi), -std::cos(phi));
  const glm::vec2 r(-std::cos(phi), std::sin(phi));
  Spots s;
  s.camera_ground = camera;
  s.strider = on_ground(arena, camera, f, r, STRIDER_SPOT);
  s.matriarch = on_ground(arena, camera, f, r, MATRIARCH_SPOT) + glm::vec3(0.0f, MATRIARCH_HEIGHT, 0.0f);
  for (std::size_t t = 0; t < TROPHY_SPOTS.size(); ++t) s.trophies[t] = on_ground(arena, camera, f, r, TROPHY_SPOTS[t]);
  return s;
}

// Every target seen from the eye, tested in order (the first hidden one ends the test).
bool all_seen(const world::Arena& arena, const Spots& s) {
  // The same eye point as in camera_for, so what passes this test is judged from where the stills
  // are shot. The two must change together.
  const glm::vec3 eye = s.camera_ground + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
  const auto seen = [&](glm::vec3 at, float up) { return check_frame::in_clear(arena, eye, at + glm::vec3(0.0f, up, 0.0f)); };
  for (const float up : STRIDER_SEEN)
    if (!seen(s.strider, up)) return false;
  for (const float up : MATRIARCH_SEEN)
    if (!seen(s.matriarch, up)) return false;
  for (const glm::vec3& t : s.trophies)
    if (!seen(t, TROPHY_SEEN)) return false;
  return true;
}

ndm::MonsterWire monster(const CreatureRow& row, glm::vec3 at, glm::vec3 camera) {
  const simulation::monster::MonsterModel& model = simulation::monster::model(row.kind);
  const std::optional<std::size_t> clip = model.clip_index(row.clip);
  // The index is dereferenced below, so a model that lacks the clip has to end the run here.
  if (!clip) fatal::end(row.clip);
  ndm::MonsterWire m;
  m.kind = static_cast<std::uint8_t>(row.kind);
  m.clip = static_cast<std::uint8_t>(*clip);
  // The share scales with the clip: at 0.4, a clip of 2 s would stand at 0.8 s.
  m.clip_time = row.share * model.clips[*clip].seconds;
  m.position = {at.x, at.y, at.z};
  // The angle of the line from camera to monster. With the heading convention of place, where phi
  // faces (-sin phi, -cos phi), this points the monster back at the camera: one straight along +x
  // gets atan2(46, 0), about 1.57, and faces -x.
  m.heading = std::atan2(at.x - camera.x, at.z - camera.z);
  m.health = row.health;
  m.dying = false;
  return m;
}

void say(std::string_view line) {
  // Flushing stdout first keeps earlier output ahead of this line when both streams go to the same
  // place.
  std::fflush(stdout);
  // A string_view need not end in a NUL, so the length is passed along with the pointer.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace

// Tries up to 8 x 72 = 576 layouts and takes the first clear one, so the result depends on the
// loop order. The heading decides where the targets are laid, not whether the pad is in view,
// which is not tested.
Spots find_spots(const world::Arena& arena, glm::vec3 pad) {
  for (std::uint32_t k = 0; k < CAMERA_SPOTS; ++k) {
    // 0.125 is one over CAMERA_SPOTS and must follow it. The first spot is at 0.4 rad, about 11.05
    // m along x and 4.67 m along z from the pad; the next is 45° further.
    const float theta = static_cast<float>(k) * TWO_PI * 0.125f + CAMERA_TURN;
    const float x = pad.x + CAMERA_RADIUS * std::cos(theta);
    const float z = pad.z + CAMERA_RADIUS * std::sin(theta);
    const glm::vec3 camera(x, ground(arena, x, z), z);
    for (std::uint32_t i = 0; i < HEADINGS; ++i) {
      Spots s = place(arena, camera, static_cast<float>(i) * HEADING_STEP);
      if (!all_seen(arena, s)) continue;
      s.clear = true;
      return s;
    }
  }
  // No layout was clear. Here phi is atan2(12, 0), a quarter turn, which makes f = (-1, 0): the
  // scene is laid from the camera across the pad. `clear` stays false, which arrange reports.
  const glm::vec3 camera(pad.x + CAMERA_RADIUS, ground(arena, pad.x + CAMERA_RADIUS, pad.z), pad.z);
  return place(arena, camera, std::atan2(camera.x - pad.x, camera.z - pad.z));
}

HuntPreset preset_for(const Spots& spots) {
  HuntPreset p;
  p.monsters = {monster(STRIDER_ROW, spots.strider, spots.camera_ground), monster(MATRIARCH_ROW, spots.matriarch, spots.camera_ground)};
  for (std::size_t t = 0; t < spots.trophies.size(); ++t) {
    const glm::vec3 at = spots.trophies[t];
    // Trophy numbers start at 1, so they run 1, 2, 3 for the indices 0, 1, 2.
    p.trophies.push_back(ndm::TrophyWire{static_cast<std::uint32_t>(t + 1), {at.x, at.y, at.z}, TROPHY_VALUES[t]});
  }
  // The feed's lines, oldest first, their seat numbers the lines' sequence.
  p.feed = {ndm::Banked{0, 12}, ndm::HunterKilledMonster{wire::MonsterKind::Strider, 1},
            ndm::MonsterKilledHunter{wire::MonsterKind::Matriarch, 2}};
  p.board = std::nullopt;
  return p;
}

Arranged arrange(deathmatch_play::DeathmatchPlay& play, const world::Arena& arena, const std::filesystem::path& dir) {
  const glm::vec3 pad = maps::forest_start_point();
  const Spots spots = find_spots(arena, pad);
  // A blocked view is reported but does not stop the run; the stills are still taken from the
  // fallback spot.
  if (!spots.clear) say(NO_CLEAR_VIEW);
  HuntPreview preview;
  preview.dir = dir;
  preview.preset = preset_for(spots);
  preview.camera_ground = spots.camera_ground;
  preview.pad = pad;
  preview.strider_at = spots.strider;
  preview.matriarch_at = spots.matriarch;
  preview.trophies_at = spots.trophies;
  // Reads preview.preset, so this call has to come before preview is moved into the result.
  simulation::Simulation sim =
      deathmatch_play::start_local_hunt(play, arena, spots.camera_ground, preview.preset, network::monotonic_now());
  return Arranged{std::move(sim), std::move(preview)};
}

std::optional<std::size_t> staged_row(std::uint32_t frame) {
  // The subtraction below is unsigned: without this test frame 29 would wrap to a huge number
  // instead of being early.
  if (frame < FIRST_STAGE_FRAME) return std::nullopt;
  // Frames 30 to 33 give row 0, 34 to 37 row 1 and 38 to 41 row 2; frame 42 would be row 3, past
  // the table, and gives nothing.
  const std::size_t row = (frame - FIRST_STAGE_FRAME) / FRAMES_PER_STILL;
  if (row >= std::size(STILLS)) return std::nullopt;
  return row;
}

std::optional<std::size_t> still_row(std::uint32_t frame) {
  const std::optional<std::size_t> row = staged_row(frame);
  // True for frames 33, 37 and 41, so each view has been staged for three frames before the one
  // that is shot.
  if (!row || (frame - FIRST_STAGE_FRAME) % FRAMES_PER_STILL != FRAMES_PER_STILL - 1) return std::nullopt;
  return row;
}

Ending ending(std::uint32_t frame, bool stills_on_disk, std::size_t stills) {
  // Success is tested before the deadline, so stills found complete at frame 643 still count as
  // done. Frame 642 waits, and 643 without them fails.
  if (stills_on_disk && stills == std::size(STILLS)) return Ending::Done;
  return frame > DISK_DEADLINE ? Ending::Failed : Ending::Wait;
}

math::Transform camera_for(const HuntPreview& preview, const PreviewStill& row) {
  const glm::vec3 eye = preview.camera_ground + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
  const glm::vec3 a = preview.strider_at, b = preview.matriarch_at;
  const glm::vec3 target = row.look_at_pad ? preview.pad + glm::vec3(0.0f, PAD_TARGET_HEIGHT, 0.0f)
                                           : glm::vec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f + MONSTERS_TARGET_HEIGHT, (a.z + b.z) * 0.5f);
  math::Transform at;
  at.translation = eye;
  at.rotation = anim_check::look_along(target - eye);
  return at;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  const DirRequest request = output_dir_in(args);
  if (std::holds_alternative<std::monostate>(request)) return;
  if (std::holds_alternative<MissingDir>(request)) fatal::end(MISSING_DIR_MESSAGE);
  const std::filesystem::path dir = std::get<std::filesystem::path>(request);
  // An empty folder text names no directory to create, so that step is skipped for it.
  if (!dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) fatal::end(check_frame::directory_message(TAG), error.message());
  }
  check_frame::use_check_frames(app);
  // set_up replaces the simulation and the session state, so it must come after the client's own
  // setup has run.
  app.add_systems(ecs::Startup, ecs::systems(set_up).after(&play::setup));
  // Running after these two lets the staged camera and HUD values stand over whatever they set in
  // the same frame.
  app.add_systems(ecs::Update, ecs::systems(stage)
                                   .after(&play::presentation)
                                   .after(&ui::update)
                                   .before(&actors::creature::draw)
                                   .run_if(ecs::resource_exists<HuntPreview>()));
  app.add_systems(ecs::PostUpdate,
                  ecs::systems(capture).after(ecs::TransformSystem::Propagate).run_if(ecs::resource_exists<HuntPreview>()));
}

void set_up(ecs::Commands commands, ecs::ResMut<Controls> controls, ecs::ResMut<ViewState> view,
            ecs::ResMut<simulation::Simulation> sim, ecs::Res<world::Arena> arena, ecs::ResMut<Feedback> feedback) {
  // The folder comes from the process's own arguments here, not from the list given to install.
  // Without one the resource is never inserted, and stage and capture stay idle.
  const std::optional<std::filesystem::path> dir = output_dir();
  if (!dir) return;
  auto match = std::make_shared<play::LocalDeathmatch>();
  Arranged arranged = arrange(*match, *arena, *dir);
  *sim = std::move(arranged.sim);
  play::start_session(*controls, play::LocalDeathmatchSession{std::move(match)});
  controls->deathmatch_live = true;
  controls->match_started = true;
  controls->in_play = true;
  // Read after the simulation was replaced above, so the input starts from the new hunter's own
  // angles.
  controls->frame_input.yaw = sim->fighters[0].yaw;
  controls->frame_input.pitch = sim->fighters[0].pitch;
  *feedback = Feedback{};
  view->menu_open = false;
  // Comes last because this resource is what lets stage and capture run.
  commands.insert_resource(std::move(arranged.preview));
}

void stage(ecs::ResMut<HuntPreview> preview, ecs::ResMut<Feedback> feedback, ecs::ResMut<ViewState> view,
           ecs::Res<Controls> controls,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::Camera, ecs::With<view::GunCamera>> guns,
           ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> hud) {
  HuntPreview& p = *preview;
  // Raised before any use, so the first run works on frame 1.
  ++p.frame;
  if (view.get().menu_open) view->menu_open = false;
  if (!p.started) {
    p.started = true;
    const play::LocalDeathmatch* match = controls->deathmatch();
    // Without a deathmatch in the session, seat 0 stands for the local player when the feed lines
    // are worded.
    const std::size_t local = match ? match->local_slot : 0;
    for (const ndm::HuntLine& line : p.preset.feed) play::record_kill(*feedback, play::hunt_entry(line, local));
  }
  const std::optional<std::size_t> row = staged_row(p.frame);
  if (!row) return;
  const PreviewStill& still = STILLS[*row];
  const math::Transform at = camera_for(p, still);
  cameras.each([&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
    transform.set_if_neq(at);
    // The field of view is written just when it differs, and a camera without a perspective
    // projection is left as it is.
    if (const auto* persp = std::get_if<render::Perspective>(&camera.get().camera.projection); persp && persp->fov_y != FIELD_OF_VIEW)
      std::get<render::Perspective>(camera->camera.projection).fov_y = FIELD_OF_VIEW;
  });
  // The gun cameras go off with the first staged frame, and nothing here turns them on again.
  guns.each([&](ecs::Mut<engine::Camera> camera) {
    if (camera.get().camera.active) camera->camera.active = false;
  });
  const ui_layout::Visible shown{still.show_hud ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden};
  hud.each([&](ecs::Mut<ui_layout::Visible> v) { v.set_if_neq(shown); });
}

void capture(ecs::World& world) {
  HuntPreview& p = world.resource_mut<HuntPreview>().bypass();
  // Before the first staged frame there is nothing to shoot, and staged_row alone could not tell
  // this from the time after the last still.
  if (p.frame < FIRST_STAGE_FRAME) return;
  // Every staged frame returns here, whether or not it takes a still, so the ending is judged from
  // frame 42 on.
  if (staged_row(p.frame)) {
    if (const std::optional<std::size_t> row = still_row(p.frame))
      check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), p.dir, STILLS[*row].file, TAG, p.stills);
    return;
  }
  // Checked again each frame from the same list that was handed to the shot queue, until the
  // stills are on disk or the deadline has passed.
  switch (ending(p.frame, check_frame::stills_on_disk(p.dir, p.stills), p.stills.size())) {
    case Ending::Wait: return;
    case Ending::Done: world.resource_mut<ecs::Events<ecs::AppExit>>()->send(ecs::AppExit::success()); return;
    case Ending::Failed: hunt_view::fail(TAG, STILLS_MISSING);
  }
}

}  // namespace hunt_preview
