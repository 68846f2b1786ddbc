/*
 * Holds the camera at one viewpoint after another and requests a still of each once it has been
 * held long enough. `install` creates the `Stills` record and registers two systems that share it:
 * `stage` poses the scene and counts frames, then `capture` uses up that count, requests the file
 * and moves to the next viewpoint. After the last request the same record drives a wait for the
 * files, ending in success when all exist or in failure when time runs out.
 */
#include "client/hunt_view/stills.h"

#include <cmath>
#include <system_error>

#include "base/fatal/fatal.h"
#include "base/math/transform.h"
#include "client/check_frame/frame.h"
#include "client/actors/creature.h"
#include "client/play/camera.h"
#include "client/preferences/run_settings.h"
#include "client/ui/update.h"

namespace hunt_view {

namespace {

constexpr float DEG = 0.017453292f;
// These are half angles: `field_of_view` doubles the result after the squeeze.
constexpr float SCOPE_ANGLES[3] = {45.0f * DEG, 20.0f * DEG, 5.0f * DEG};
constexpr float FOV_SQUEEZE = 0.75f;

// The error argument makes a missing or unreadable path give false instead of throwing, so it can
// be polled each frame.
bool regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// ["a", "b"]
std::string path_list(const std::vector<std::filesystem::path>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + paths[i].string() + "\"";
  }
  return out + "]";
}

}  // namespace

float field_of_view(std::uint8_t scope) {
  // A scope outside the table falls back to entry 0. For scope 0 the tangent is 1, so the result
  // is 2·atan(0.75), about 1.287 radians or 73.7°.
  const float a = SCOPE_ANGLES[scope < 3 ? scope : 0];
  return 2.0f * std::atan(FOV_SQUEEZE * std::tan(a));
}

math::Transform camera_at(const ViewSpec& spec, const world::Arena* arena) {
  const bool ground = arena && arena->terrain;
  // The ground is sampled separately under the camera and under the target. With an eye height of
  // 1.7, ground at 3 and target ground at 5, the camera sits at 4.7 and looks at height 6.6.
  const float g0 = ground ? arena->terrain->height_at(spec.x, spec.z) : 0.0f;
  const float g1 = ground ? arena->terrain->height_at(spec.tx, spec.tz) : 0.0f;
  return math::looking_at({spec.x, g0 + spec.eye, spec.z}, {spec.tx, g1 + TARGET_HEIGHT, spec.tz});
}

bool seconds_passed(Instant from, Instant now, float s) {
  return std::chrono::duration<float>(now - from).count() >= s;
}

CaptureStep capture_step(Stills& st, Instant now, bool (*on_disk)(const std::filesystem::path&)) {
  CaptureStep out;
  const std::size_t count = st.specs.size();
  if (st.index < count) {
    // Only the first viewpoint waits for the warm-up. `started` is set by `stage`, so nothing is
    // requested before that system has run.
    if (st.index == 0 && (!st.started || !seconds_passed(*st.started, now, WARM_UP_SECONDS))) return out;
    if (st.staged_frames < STAGED_FRAMES) return out;
    // The path is built before the index moves on, and the frame count returns to zero so that the
    // next viewpoint has to be held for its own full count.
    out.still = st.dir / (st.specs[st.index].name + ".png");
    st.requested.push_back(*out.still);
    ++st.index;
    st.staged_frames = 0;
    // The time limit for the files starts at the last request. The early return leaves the first
    // look at the disk to the next call.
    if (st.index == count) st.finished = now;
    return out;
  }
  std::vector<std::filesystem::path> missing;
  for (const std::filesystem::path& p : st.requested)
    if (!on_disk(p)) missing.push_back(p);
  // Complete files win even after the limit has passed. If neither branch is taken, both `done`
  // and `failure` stay unset and the caller polls again next frame.
  if (missing.empty()) {
    out.done = true;
  } else if (st.finished && seconds_passed(*st.finished, now, ON_DISK_WITHIN)) {
    out.failure = "not on disk after " + std::to_string(static_cast<int>(ON_DISK_WITHIN)) + " s: " + path_list(missing);
  }
  return out;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  ParsedPlan parsed = read_plan(args);
  Plan* plan = std::get_if<Plan>(&parsed);
  if (!plan) return;  // the option errors ended the run at start-up
  if (!app.world().has_resource<Settings>()) fatal::end("--hunt-view is installed after the settings");
  Settings* settings = &app.world().resource_mut<Settings>().bypass();
  std::error_code error;
  std::filesystem::create_directories(plan->dir, error);
  if (error) fatal::end("Cannot create hunt-view directory", error.message());
  settings->show_fps = false;
  Stills stills;
  stills.dir = plan->dir;
  stills.specs = std::move(plan->specs);
  stills.rifle = plan->rifle;
  app.insert_resource(std::move(stills));
  app.insert_resource(engine::PixelFrames{true});  // the run's pictures are its stills
  // Running after the presentation and the interface update gives `stage` the last word over what
  // they set in the frame, and running before the creature drawing lets that use the posed camera.
  app.add_systems(ecs::Update, ecs::systems(stage).after(&play::presentation).after(&ui::update).before(&actors::creature::draw));
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void stage(ecs::ResMut<Stills> stills, ecs::OptRes<world::Arena> arena, ecs::ResMut<view::ViewState> view,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::RenderLayers, ecs::With<view::GunCamera>> guns,
           ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> hud,
           ecs::Query<ecs::Entity, ecs::Opt<ui_layout::Visible>, ecs::With<effects::DamageEdge>> edges, ecs::Commands commands) {
  Stills& st = stills.bypass();
  const Instant now = std::chrono::steady_clock::now();
  // The warm-up counts from the first staged frame, not from `install`.
  if (!st.started) st.started = now;
  if (view.get().menu_open) view->menu_open = false;
  // After the last request the index equals the number of viewpoints, so it is clamped and the
  // camera stays at the last one while the files are awaited. The list must not be empty, or the
  // subtraction would wrap.
  const ViewSpec& spec = st.specs[std::min(st.index, st.specs.size() - 1)];
  const math::Transform at = camera_at(spec, arena ? &*arena : nullptr);
  const float fov = field_of_view(spec.scope);
  cameras.each([&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
    transform.set_if_neq(at);
    // The value is compared through a read first and written only when it differs, so an unchanged
    // camera is not marked as changed. Cameras with another projection are left alone.
    if (const auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != fov)
      std::get<render::Perspective>(camera->camera.projection).fov_y = fov;
  });
  if (!st.rifle) {
    // A mask with only this one bit replaces the gun camera's layers, so it no longer draws the
    // layers it had.
    const render::RenderLayers only = render::RenderLayers{1} << HIDDEN_GUN_LAYER;
    guns.each([&](ecs::Mut<engine::RenderLayers> layers) {
      if (layers.get().mask != only) layers->mask = only;
    });
  }
  const ui_layout::Visible hidden{ui_layout::Visibility::Hidden};
  hud.each([&](ecs::Mut<ui_layout::Visible> v) { v.set_if_neq(hidden); });
  edges.each([&](ecs::Entity e, ecs::Mut<ui_layout::Visible> v) {
    // An edge without the component gets it through a command, while the others are updated in
    // place. The query runs every frame, so edges that appear later are hidden too.
    if (!v) commands.entity(e).insert(hidden);
    else v.set_if_neq(hidden);
  });
  // Frames count only while a viewpoint is pending, and for the first one only after the warm-up.
  // The first still thus needs 14 seconds and then 60 frames, later ones 60 frames each.
  if (st.index < st.specs.size() && (st.index > 0 || seconds_passed(*st.started, now, WARM_UP_SECONDS))) {
    ++st.staged_frames;
    stills.set_changed();
  }
}

void capture(ecs::ResMut<Stills> stills, ecs::ResMut<engine::Screenshots> shots, ecs::EventWriter<ecs::AppExit> exit) {
  Stills& st = stills.bypass();
  const CaptureStep step = capture_step(st, std::chrono::steady_clock::now(), &regular_file);
  if (step.still) {
    // The old file has to go before the request: a leftover from an earlier run would pass the
    // disk check and end this run before the new still is written.
    clear_old_still(*step.still, TAG);
    shots->requested.push_back(*step.still);
    stills.set_changed();
  }
  if (step.failure) fail(TAG, *step.failure);
  if (step.done) exit.send(ecs::AppExit::success());
}

}  // namespace hunt_view
