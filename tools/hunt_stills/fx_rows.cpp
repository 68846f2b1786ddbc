// The rows of the hunt's scene effects: pad-0, pad-0.5, pad-1 (extraction shares) and pad-flash (a bank
// 0.1 s ago); trophy-4, trophy-15, trophy-24 (pile values); net-0, net-0.14, net-0.28 (a caught figure
// that long after the net landed) and net-falling (the figure freed 0.25 s ago). The figure is a
// mannequin of capsules on a standing soldier's pose.
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "client/actors/net_wrap.h"
#include "client/hunt_fx/hunt_fx.h"
#include "engine/ecs/command_queue.h"
#include "fx_rows.h"
#include "game/maps/forest_ground.h"
#include "game/poses/figure_pose.h"

namespace hunt_stills {

namespace {

// Builds small worlds by hand, steps them by a fixed frame time and writes a PNG of the world at
// chosen moments. Pads and trophies run in a HuntScene, where the snapshot is edited first, then
// frame() hands it to hunt_fx and updates the app. The nets run in one plain Scene with the net
// systems registered, and their four stills follow on from one another, so their order matters.
// The render rig is shared by all the stills, and failed writes are counted without stopping the
// rest.
constexpr glm::uvec2 SIZE{960, 540};
constexpr char TOOL[] = "hunt_stills";

// One app with its light, flat ground and camera already spawned. Pads and trophies make a new one
// for each still, so no effect state leaks from one picture into the next.
struct Scene {
  ecs::App app;
  explicit Scene(glm::vec3 eye, glm::vec3 target, glm::vec3 ground) {
    // Time moves by a set step per update, not by the wall clock, so a count of frames gives the
    // same effect age on a slow machine. The 1/60 s sums below count on that step.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    ecs::World& w = app.world();
    w.insert_resource(engine::Assets{});
    w.insert_resource(simulation::Simulation{});
    ui_layout::light_still_day(w, true);
    w.insert_resource(engine::AmbientLight{render::kWhite, 300.0f});
    w.insert_resource(engine::ClearColor{render::srgb(0.05f, 0.07f, 0.1f)});
    // The slab is 0.1 m thick and its centre sits 0.05 m lower, which puts its top face at
    // `ground`.
    ui_layout::spawn_still_ground(w, ground - glm::vec3(0.0f, 0.05f, 0.0f), glm::vec3(60.0f, 0.1f, 60.0f));
    render::Camera c;
    c.projection = render::Perspective{0.87f, 0.05f, 200.0f};
    const math::Transform at = math::looking_at(eye, target);
    // The global matrix is filled in at spawn, so the camera is already placed before a first
    // update.
    w.spawn(engine::Camera{c}, at, ecs::GlobalTransform{math::to_matrix(at)});
  }
  ecs::World& world() { return app.world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  // Gives 1 on failure and 0 on success, so callers can add the results up.
  int write(const std::filesystem::path& dir, const std::string& name, ui_layout::StillRig& rig) {
    return ui_layout::write_world_still(rig, world(), SIZE, dir / (name + ".png"), TOOL) ? 0 : 1;
  }
};

// The forest's ground round `centre`: a 24 m square patch of the terrain at 0.5 m.
void spawn_terrain(ecs::World& w, glm::vec3 centre) {
  // 48 cells of 0.5 m need 49 x 49 vertices. CELLS is even, so CELLS / 2 is exact and the patch
  // reaches 12 m to both sides of the centre.
  constexpr int CELLS = 48;
  constexpr float STEP = 0.5f;
  render::Mesh m;
  const auto height = [&](float x, float z) { return maps::forest::terrain_height(x, z); };
  for (int i = 0; i <= CELLS; ++i)
    for (int j = 0; j <= CELLS; ++j) {
      const float x = centre.x + STEP * static_cast<float>(j - CELLS / 2), z = centre.z + STEP * static_cast<float>(i - CELLS / 2);
      m.positions.emplace_back(x, height(x, z), z);
      // Central differences 0.1 m to either side, hence the 0.2 in y. Where the ground rises 0.1 m
      // across that span along x, the vector before normalizing is (-0.1, 0.2, 0), leaning
      // downhill. It samples the height function, not the mesh, so edge vertices need no
      // neighbours.
      m.normals.push_back(glm::normalize(glm::vec3(height(x - 0.1f, z) - height(x + 0.1f, z), 0.2f, height(x, z - 0.1f) - height(x, z + 0.1f))));
      m.uv0.emplace_back(0.0f, 0.0f);
    }
  for (int i = 0; i < CELLS; ++i)
    for (int j = 0; j < CELLS; ++j) {
      // Rows are CELLS + 1 = 49 vertices long. Cell i = 1, j = 2 has v = 51 and below = 100,
      // giving the triangles 51, 100, 101 and 51, 101, 52. Both wind counter-clockwise seen from
      // above; swapping two indices would turn the face downwards.
      const auto v = static_cast<std::uint32_t>(i * (CELLS + 1) + j), below = v + CELLS + 1;
      for (const std::uint32_t k : {v, below, below + 1, v, below + 1, v + 1}) m.indices.push_back(k);
    }
  engine::Assets& a = w.resource_mut<engine::Assets>().bypass();
  render::StandardMaterial ground;
  ground.base_color = render::srgb(0.24f, 0.27f, 0.2f);
  ground.perceptual_roughness = 0.95f;
  w.spawn(engine::mesh3d(a.meshes.add(std::move(m)), a.materials.add(ground)), math::Transform{}, ecs::GlobalTransform{});
}

// The pad and trophies through hunt_fx's frame on the forest's ground, the view from the pad's south-west.
struct HuntScene : Scene {
  // Kept between frames, since sync_frame takes it by reference and can compare a snapshot with
  // what it showed before.
  hunt_fx::FxState state;
  hunt_client::HuntSnapshots hunt;
  float now = 0.0f;
  // Both offsets are from the start point. The base's flat slab goes 3 m under that point, leaving
  // the terrain patch as the surface around the pad.
  explicit HuntScene(glm::vec3 eye_offset, glm::vec3 target_offset)
      : Scene(maps::forest_start_point() + eye_offset, maps::forest_start_point() + target_offset,
              maps::forest_start_point() - glm::vec3(0.0f, 3.0f, 0.0f)) {
    spawn_terrain(world(), maps::forest_start_point());
  }
  // Set `hunt` before calling. The sync comes before the update so that the update works on the
  // entities the sync has just changed, and `now` advances last, so the first frame is shown at
  // time 0.
  void frame() {
    engine::Assets& assets = world().resource_mut<engine::Assets>().bypass();
    ecs::run_once(world(), [&](ecs::Commands commands) { hunt_fx::sync_frame(commands, &hunt, now, assets, state, std::nullopt); });
    now += 1.0f / 60.0f;
    app.update();
  }
};

int pads(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  int failures = 0;
  for (const float x : {0.0f, 0.5f, 1.0f}) {
    HuntScene s({-6.0f, 6.5f, 7.0f}, {0.0f, 0.6f, 0.0f});
    s.hunt.current.me.extracting = x;
    s.frame();
    char name[32];
    // %g drops trailing zeros, so the names come out as pad-0, pad-0.5 and pad-1.
    std::snprintf(name, sizeof name, "pad-%g", x);
    failures += s.write(dir, name, rig);
  }
  // A frame with 3 banked comes first, so that the step to 7 is a rise between two snapshots. The
  // rise is first shown at now = 1/60 s, and the last of the six frames is drawn at 6/60 = 0.1 s.
  HuntScene s({-6.0f, 6.5f, 7.0f}, {0.0f, 0.6f, 0.0f});
  s.hunt.current.me.banked = 3;
  s.frame();
  s.hunt.current.me.banked = 7;
  for (int i = 0; i < 6; ++i) s.frame();
  return failures + s.write(dir, "pad-flash", rig);
}

int trophies(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  int failures = 0;
  for (const std::uint16_t value : {std::uint16_t{4}, std::uint16_t{15}, std::uint16_t{24}}) {
    HuntScene s({-2.2f, 1.6f, 2.6f}, {0.0f, 0.9f, 0.0f});
    // Beside the pad's ring, on its ground.
    const glm::vec3 at = maps::forest_start_point();
    s.hunt.current.trophies = {network_deathmatch::TrophyWire{1, {at.x, at.y, at.z}, value}};
    s.frame();
    failures += s.write(dir, "trophy-" + std::to_string(value), rig);
  }
  return failures;
}

// A standing soldier's pose, settled over a few frames on flat ground.
poses::FigurePose standing_pose() {
  actors::motion::Motion motion;
  poses::FigureInput in;
  in.health = 100;
  in.grounded = 1;
  in.dt = 1.0f / 60.0f;
  in.aim_back = glm::vec3(0.0f, 0.0f, 10.0f);
  poses::FigurePose pose;
  // `motion` carries over from call to call, so 30 steps of 1/60 s give the pose half a second to
  // settle. The last result is the one returned.
  for (int i = 0; i < 30; ++i) pose = poses::figure_pose(motion, in, [](glm::vec3) { return 0.0f; });
  return pose;
}

// A capsule from a to b (a unit capsule of radius 0.5 and half length 1 stretched), under the figure.
void limb(ecs::World& w, ecs::Entity figure, render::Handle<render::Mesh> unit, render::Handle<render::StandardMaterial> m,
          glm::vec3 a, glm::vec3 b, float radius) {
  const float length = glm::length(b - a);
  math::Transform t;
  t.translation = 0.5f * (a + b);
  // Radius 0.5 times 2 * radius gives the wanted radius, and half length 1 times 0.5 * length
  // gives the wanted half length. The floor is for the head, whose two ends are the same point: y
  // becomes 0.5 * 0.11 = 0.055 instead of 0.
  t.scale = glm::vec3(2.0f * radius, std::max(0.5f * length, 0.5f * radius), 2.0f * radius);
  // Coinciding ends have no direction; straight up stands in, which avoids a division by zero and
  // leaves the capsule unrotated.
  const glm::vec3 dir = length > 1e-4f ? (b - a) / length : glm::vec3(0, 1, 0);
  const float d = glm::dot(dir, glm::vec3(0, 1, 0));
  // Turns +y onto dir: for dir (1, 0, 0) that is 90 degrees about (0, 0, -1). Near-vertical limbs
  // are skipped because the cross product vanishes and normalizing it would give NaN; a capsule
  // looks the same upside down, so they need no turn.
  if (d < 0.9999f && d > -0.9999f) t.rotation = glm::angleAxis(std::acos(d), glm::normalize(glm::cross(glm::vec3(0, 1, 0), dir)));
  w.set_parent(w.spawn(engine::mesh3d(unit, m), t, ecs::GlobalTransform{}), figure);
}

int nets(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  Scene s({1.2f, 1.5f, 3.0f}, {0.0f, 0.95f, 0.0f}, glm::vec3(0.0f));
  ecs::World& w = s.world();
  s.app.add_systems(ecs::Startup, net_fx::setup);
  // Chained, so fall runs on what follow left in the same frame.
  s.app.add_systems(ecs::Update, ecs::systems(actors::net_wrap::follow, net_fx::fall).chain());
  const poses::FigurePose pose = standing_pose();
  actors::ActorPose p;
  p.present = true;
  p.joints.tag = actors::JointTag::Posed;
  p.joints.pose = pose;
  // Slot 0 ties three things together: this actor, the wrap made by of_slot(0) and fighters[0]
  // below. They have to stay the same slot. The figure's transform is the identity, so pose
  // coordinates are also world coordinates.
  const ecs::Entity figure = w.spawn(actors::Actor{0}, p, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
  engine::Assets& a = w.resource_mut<engine::Assets>().bypass();
  const render::Handle<render::Mesh> unit = a.meshes.add(render::capsule(0.5f, 1.0f, 16, 8));
  render::StandardMaterial skin;
  skin.base_color = render::srgb(0.46f, 0.44f, 0.4f);
  skin.perceptual_roughness = 0.8f;
  const render::Handle<render::StandardMaterial> m = a.materials.add(skin);
  const glm::vec3 neck = pose.neck;
  // The braced list needs all its tuples to be of one type, so both ends must be glm::vec3 and the
  // radius a float.
  for (const auto& [from, to, r] : {std::tuple{pose.pelvis, pose.chest, 0.15f}, std::tuple{pose.chest, neck, 0.13f},
                                    std::tuple{pose.head, pose.head, 0.11f}, std::tuple{pose.shoulder_l, pose.elbow_l, 0.05f},
                                    std::tuple{pose.elbow_l, pose.wrist_l, 0.045f}, std::tuple{pose.shoulder_r, pose.elbow_r, 0.05f},
                                    std::tuple{pose.elbow_r, pose.wrist_r, 0.045f}, std::tuple{pose.hip_l, pose.knee_l, 0.075f},
                                    std::tuple{pose.knee_l, pose.ankle_l, 0.06f}, std::tuple{pose.hip_r, pose.knee_r, 0.075f},
                                    std::tuple{pose.knee_r, pose.ankle_r, 0.06f}})
    limb(w, figure, unit, m, from, to, r);
  w.set_parent(w.spawn(actors::net_wrap::NetWrap::of_slot(0), math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden), figure);
  // One frame before the net lands: it runs the Startup setup and lets the systems see the figure
  // before `netted` is set.
  s.frames(1);
  simulation::Fighter& f = w.resource_mut<simulation::Simulation>().bypass().fighters[0];
  f.health = 100;
  f.netted = true;
  int failures = 0;
  s.frames(1);
  failures += s.write(dir, "net-0", rig);
  const ecs::Entity wrap = std::get<0>(*w.query<ecs::Entity, ecs::With<actors::net_wrap::NetWrap>>().single());
  for (const float at : {0.14f, 0.28f}) {
    // Moves the clock straight to the wanted age instead of playing the frames between: 0.14 -
    // 0.0167 = 0.1233, and one step brings it back to 0.14.
    w.get_mut<actors::net_wrap::NetWrap>(wrap)->timer = at - 1.0f / 60.0f;  // the next frame lands on it
    s.frames(1);
    char name[32];
    std::snprintf(name, sizeof name, "net-%g", at);
    failures += s.write(dir, name, rig);
  }
  w.resource_mut<simulation::Simulation>().bypass().fighters[0].netted = false;
  // 15 steps of 1/60 s make the 0.25 s of falling.
  s.frames(15);
  failures += s.write(dir, "net-falling", rig);
  return failures;
}

}  // namespace

int write_fx_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  // The sum runs all three groups even if one fails. C++ leaves their order open, which does no
  // harm as they build their own scenes.
  return pads(rig, dir) + trophies(rig, dir) + nets(rig, dir);
}

}  // namespace hunt_stills
