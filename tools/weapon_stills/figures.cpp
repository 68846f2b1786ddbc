// The figure stills: DIR/skeletons.png (the pose builder's figure at the end of each scripted run, as
// bones and joints with the rifle as a bar), DIR/ragdoll-<ground>-<k>.png (frames of a fall on flat ground
// and down a hillside), DIR/shapes-kit.png and DIR/shapes-rifle.png (the figure shapes the client builds at
// start) and DIR/surface-grid.png and DIR/surface-dash.png (the view model's two pictures, four times
// enlarged).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/figure/render_mesh.h"
#include "client/rifle/hands.h"
#include "client/rifle/surfaces.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "game/actors/ragdoll.h"
#include "game/figure/shapes.h"
#include "game/poses/figure_pose.h"
#include "game/world/arena.h"
#include "stills.h"

namespace weapon_stills {
namespace {

using poses::FigurePose;

// The bones of a figure pose, joint to joint.
using Joint = glm::vec3 FigurePose::*;
constexpr std::pair<Joint, Joint> SKELETON[] = {
    {&FigurePose::pelvis, &FigurePose::abdomen},       {&FigurePose::abdomen, &FigurePose::chest},
    {&FigurePose::chest, &FigurePose::neck_base},      {&FigurePose::neck_base, &FigurePose::neck},
    {&FigurePose::neck, &FigurePose::head},            {&FigurePose::neck_base, &FigurePose::shoulder_l},
    {&FigurePose::neck_base, &FigurePose::shoulder_r}, {&FigurePose::shoulder_l, &FigurePose::elbow_l},
    {&FigurePose::shoulder_r, &FigurePose::elbow_r},   {&FigurePose::elbow_l, &FigurePose::wrist_l},
    {&FigurePose::elbow_r, &FigurePose::wrist_r},      {&FigurePose::pelvis, &FigurePose::hip_l},
    {&FigurePose::pelvis, &FigurePose::hip_r},         {&FigurePose::hip_l, &FigurePose::knee_l},
    {&FigurePose::hip_r, &FigurePose::knee_r},         {&FigurePose::knee_l, &FigurePose::ankle_l},
    {&FigurePose::knee_r, &FigurePose::ankle_r},
};
// The rifle as a bar in its own frame, butt (+z) to muzzle (-z), as the fall's rifle points span it.
constexpr glm::vec3 RIFLE_BAR_CENTRE{0.0f, -0.03f, -0.235f};
constexpr glm::vec3 RIFLE_BAR_SIZE{0.04f, 0.09f, 1.39f};
constexpr float BONE_RADIUS = 0.018f;
constexpr float JOINT_RADIUS = 0.035f;

// The shared meshes and materials of the stick figures.
struct Sticks {
  render::Handle<render::Mesh> bone, joint, bar;
  render::Handle<render::StandardMaterial> body, rifle, ground;
};

render::Handle<render::StandardMaterial> flat_material(engine::Assets& assets, float r, float g, float b) {
  render::StandardMaterial m;
  m.base_color = render::srgb(r, g, b);
  m.perceptual_roughness = 0.8f;
  return assets.materials.add(m);
}

Sticks make_sticks(engine::Assets& assets) {
  return {assets.meshes.add(render::cylinder(BONE_RADIUS, 1.0f, 12)),
          assets.meshes.add(render::uv_sphere(JOINT_RADIUS, 12, 8)),
          assets.meshes.add(render::cuboid(RIFLE_BAR_SIZE)),
          flat_material(assets, 0.85f, 0.62f, 0.30f),
          flat_material(assets, 0.10f, 0.11f, 0.12f),
          flat_material(assets, 0.45f, 0.47f, 0.44f)};
}

void spawn_at(ecs::World& w, render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material,
              const math::Transform& at) {
  w.spawn(engine::mesh3d(mesh, material), at, ecs::GlobalTransform{math::to_matrix(at)});
}

// A bone from a to b and a joint at each end, in the frame `place`.
void bone(ecs::World& w, const Sticks& s, const math::Transform& place, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 wa = place.translation + place.rotation * (place.scale * a);
  const glm::vec3 wb = place.translation + place.rotation * (place.scale * b);
  const float length = glm::distance(wa, wb);
  if (length > 1e-4f) {
    const math::Transform at{0.5f * (wa + wb), rifle::segment_rotation(wb - wa, glm::vec3(0, 0, 1)),
                             glm::vec3(1.0f, length, 1.0f)};
    spawn_at(w, s.bone, s.body, at);
  }
  for (const glm::vec3 p : {wa, wb}) spawn_at(w, s.joint, s.body, {p, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
}

void draw_pose(ecs::World& w, const Sticks& s, const math::Transform& place, const FigurePose& p) {
  for (const auto& [a, b] : SKELETON) bone(w, s, place, p.*a, p.*b);
  const math::Transform bar = math::combine(place, math::combine(p.rifle, {RIFLE_BAR_CENTRE, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}));
  spawn_at(w, s.bar, s.rifle, bar);
}

// A scripted run of the pose builder: the figure's state at frame f, time t.
struct Run {
  const char* name;
  float speed = 0;       // m/s along -z
  bool crouched = false;
  float jump_from = -1;  // seconds; airborne from then on (a throw up at 4 m/s)
  float reload_from = -1, gesture_from = -1;
};
constexpr Run RUNS[] = {{"stand"},
                        {"walk", 1.4f},
                        {"run", 4.5f},
                        {"crouch", 0.8f, true},
                        {"jump", 2.0f, false, 1.25f},
                        {"reload", 0.0f, false, -1.0f, 0.2f},
                        {"gesture", 0.0f, false, -1.0f, -1.0f, 1.25f}};
constexpr float RUN_DT = 1.0f / 60.0f;
constexpr int RUN_FRAMES = 90;
constexpr float JUMP_SPEED = 4.0f, GRAVITY = 9.81f;
constexpr float RELOAD_TIME = 3.7f;

poses::FigureInput run_input(const Run& run, float t) {
  poses::FigureInput in;
  in.health = 100;
  in.dt = RUN_DT;
  in.crouched = run.crouched ? 1 : 0;
  in.position = {0.0f, 0.0f, -run.speed * t};
  const float air = run.jump_from >= 0.0f ? t - run.jump_from : -1.0f;
  in.grounded = air > 0.0f ? 0 : 1;
  if (air > 0.0f) in.position.y = std::max(JUMP_SPEED * air - 0.5f * GRAVITY * air * air, 0.0f);
  if (run.reload_from >= 0.0f && t >= run.reload_from) in.reload_time = std::max(RELOAD_TIME - (t - run.reload_from), 0.0f);
  if (run.gesture_from >= 0.0f && t >= run.gesture_from) in.hand_time = std::max(poses::GESTURE_TIME - (t - run.gesture_from), 0.0f);
  return in;
}

// The pose at the run's last frame, and how high its feet are then.
std::pair<FigurePose, float> end_of(const Run& run) {
  actors::motion::Motion motion;
  FigurePose pose;
  poses::FigureInput in;
  for (int f = 0; f < RUN_FRAMES; ++f) {
    in = run_input(run, static_cast<float>(f) * RUN_DT);
    pose = poses::figure_pose(motion, in, [](glm::vec3) { return 0.0f; });
  }
  return {pose, in.position.y};
}

struct Stage {
  ecs::App app;
  Sticks sticks;
};
std::unique_ptr<Stage> stage() {
  auto s = std::make_unique<Stage>();
  s->app.insert_resource(engine::Assets{});
  s->sticks = make_sticks(*s->app.world().resource_mut<engine::Assets>());
  ui_layout::light_still_day(s->app.world(), false, WORLD_LAYER);
  return s;
}

constexpr float FIGURE_SPACING = 1.1f;
int skeletons(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  const auto s = stage();
  ecs::World& w = s->app.world();
  const float width = FIGURE_SPACING * static_cast<float>(std::size(RUNS) - 1);
  for (std::size_t i = 0; i < std::size(RUNS); ++i) {
    // Each figure faces the camera's right (its -z turned onto +x), side on.
    const auto [pose, height] = end_of(RUNS[i]);
    const math::Transform place{{-0.5f * width + FIGURE_SPACING * static_cast<float>(i), height, 0.0f},
                                glm::angleAxis(-1.5707964f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
    draw_pose(w, s->sticks, place, pose);
  }
  ui_layout::spawn_still_ground(w, {0.0f, -0.05f, 0.0f}, {width + 2.0f, 0.1f, 2.0f});
  camera(w, {0.0f, 1.4f, 5.6f}, {0.0f, 0.8f, 0.0f}, WORLD_LAYER, 0.9f);
  s->app.update();
  return write(rig, w, dir / "skeletons.png") ? 0 : 1;
}

// A fall: the standing figure shot in the chest along `shot`, on flat ground or a hillside rising along +x
// (shot down it), seen side on from `eye`.
struct Fall {
  const char* name;
  float slope;
  glm::vec3 shot, eye, target;
};
constexpr Fall FALLS[] = {{"flat", 0.0f, {0.0f, 0.0f, 1.0f}, {3.6f, 1.6f, 0.3f}, {0.0f, 0.4f, 0.3f}},
                          {"hillside", 0.4f, {-1.0f, 0.0f, 0.0f}, {-0.4f, 1.6f, 3.6f}, {-0.6f, 0.2f, 0.0f}}};
constexpr float FALL_TIMES[] = {0.0f, 0.3f, 0.6f, 1.2f};
constexpr float CHEST_HIT_HEIGHT = 1.3f;  // above the feet
constexpr glm::vec3 SLAB_SIZE{8.0f, 0.1f, 4.0f};

world::Arena fall_arena(float slope) {
  world::Arena arena;
  if (slope == 0.0f) return arena;
  constexpr std::uint32_t N = 41;
  constexpr float ORIGIN = -20.0f, CELL = 1.0f;
  std::vector<float> h(N * N);
  for (std::uint32_t j = 0; j < N; ++j)
    for (std::uint32_t i = 0; i < N; ++i) h[j * N + i] = slope * (ORIGIN + CELL * static_cast<float>(i));
  arena.terrain = world::HeightField{std::make_shared<const std::vector<float>>(std::move(h)), N, ORIGIN, CELL};
  return arena;
}

int ragdoll(ui_layout::StillRig& rig, const std::filesystem::path& dir, const Fall& fall) {
  const world::Arena arena = fall_arena(fall.slope);
  const FigurePose pose = end_of(RUNS[0]).first;
  actors::ragdoll::RagdollCause cause;
  cause.kind = 1;
  cause.hit_height = CHEST_HIT_HEIGHT;
  cause.direction = fall.shot;
  const actors::ragdoll::RagdollRecord record = actors::ragdoll::step(arena, glm::vec3(0.0f), 0.0f, pose, std::nullopt, cause);
  int failures = 0;
  for (std::size_t k = 0; k < std::size(FALL_TIMES); ++k) {
    const auto s = stage();
    ecs::World& w = s->app.world();
    // The fallen figure as the game plays the record back.
    draw_pose(w, s->sticks, math::Transform{}, actors::ragdoll::from_pose(record, pose, FALL_TIMES[k]));
    // The ground: a slab whose top runs through the origin at the hillside's slope.
    const float tilt = std::atan(fall.slope);
    const glm::quat turn = glm::angleAxis(tilt, glm::vec3(0, 0, 1));
    spawn_at(w, s->app.world().resource_mut<engine::Assets>()->meshes.add(render::cuboid(SLAB_SIZE)), s->sticks.ground,
             {turn * glm::vec3(0.0f, -0.5f * SLAB_SIZE.y, 0.0f), turn, glm::vec3(1.0f)});
    camera(w, fall.eye, fall.target, WORLD_LAYER, 0.9f);
    s->app.update();
    const std::string name = std::string("ragdoll-") + fall.name + "-" + std::to_string(k) + ".png";
    failures += write(rig, w, dir / name) ? 0 : 1;
  }
  return failures;
}

std::vector<figure::Mesh> kit_shapes() {
  std::vector<figure::Mesh> shapes = {figure::kit_shape_a(),         figure::kit_shape_b(), figure::kit_shape_sided(-1.0f),
                                      figure::kit_shape_sided(1.0f), figure::kit_shape_c(), figure::kit_shape_d(),
                                      figure::kit_shape_e(),         figure::kit_shape_f()};
  for (const figure::KitProfile& p : figure::kit_profiles())
    shapes.push_back(figure::into_mesh(figure::revolve(p.rows, p.tall, p.segments, p.steps, p.squareness)));
  return shapes;
}

std::vector<figure::Mesh> rifle_shapes() {
  std::vector<figure::Mesh> shapes = {figure::rifle_shape_a(), figure::rifle_shape_b()};
  for (std::size_t t = 0; t < figure::RIFLE_TABLE_COUNT; ++t) shapes.push_back(figure::from_table(figure::rifle_table(t)));
  for (figure::Mesh m : {figure::rifle_shape_c(), figure::rifle_shape_d(), figure::shell(0.045f, 0.06f, 0.054f)})
    shapes.push_back(std::move(m));
  return shapes;
}

// The shapes on a grid, each centred in its cell, seen from the front right above.
int shapes(ui_layout::StillRig& rig, const std::filesystem::path& path, std::vector<figure::Mesh> meshes, std::size_t columns) {
  const auto s = stage();
  ecs::World& w = s->app.world();
  engine::Assets& assets = *w.resource_mut<engine::Assets>();
  float cell = 0.0f;
  std::vector<glm::vec3> centres;
  for (const figure::Mesh& m : meshes) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3 p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    centres.push_back(0.5f * (lo + hi));
    cell = std::max(cell, 1.25f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}));
  }
  const std::size_t rows = (meshes.size() + columns - 1) / columns;
  const render::Handle<render::StandardMaterial> material = flat_material(assets, 0.55f, 0.58f, 0.50f);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const glm::vec3 slot{cell * (static_cast<float>(i % columns) - 0.5f * static_cast<float>(columns - 1)),
                         cell * (0.5f * static_cast<float>(rows - 1) - static_cast<float>(i / columns)), 0.0f};
    spawn_at(w, assets.meshes.add(figure::to_render_mesh(std::move(meshes[i]))), material,
             {slot - centres[i], glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  }
  const float span = cell * static_cast<float>(std::max(columns, rows));
  camera(w, glm::vec3(0.35f, 0.3f, 1.0f) * (1.1f * span), glm::vec3(0.0f), WORLD_LAYER, 0.7f);
  s->app.update();
  return write(rig, w, path) ? 0 : 1;
}

// A surface picture at four times its size, each pixel a 4 x 4 block.
constexpr std::uint32_t SURFACE_ENLARGED = 4;
int surface(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels) {
  const std::uint32_t side = rifle::SURFACE_SIDE * SURFACE_ENLARGED;
  render::Pixels out{{side, side}, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x)
      for (std::uint32_t c = 0; c < 4; ++c)
        out.rgba[(std::size_t{y} * side + x) * 4 + c] =
            pixels[(std::size_t{y / SURFACE_ENLARGED} * rifle::SURFACE_SIDE + x / SURFACE_ENLARGED) * 4 + c];
  std::string error;
  if (render::write_png(path, out, error)) return 0;
  std::fprintf(stderr, "weapon_stills: %s: %s\n", path.c_str(), error.c_str());
  return 1;
}

}  // namespace

int figures(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  int failures = skeletons(rig, dir);
  for (const Fall& fall : FALLS) failures += ragdoll(rig, dir, fall);
  failures += shapes(rig, dir / "shapes-kit.png", kit_shapes(), 6);
  failures += shapes(rig, dir / "shapes-rifle.png", rifle_shapes(), 3);
  failures += surface(dir / "surface-grid.png", rifle::grid_surface_pixels());
  failures += surface(dir / "surface-dash.png", rifle::dash_surface_pixels());
  return failures;
}

}  // namespace weapon_stills
