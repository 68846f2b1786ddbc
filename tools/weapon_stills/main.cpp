// weapon_stills DIR: draws the weapons and the figure motion headless as PNGs: DIR/rifle-held.png (the
// procedural view model in first person, its hands pinned on the grip and the fore-end), DIR/rifle-side.png
// (the procedural rifle alone, from its right), DIR/rifle-grip.png and DIR/rifle-fore.png (close to the
// trigger hand and to the off hand), DIR/rifle-<moment>.png (the view model with the chosen rifle's model and
// the glTF gloves held in first person at rest, mid-bolt and mid-reload, posed by the held rifle's motion as
// the view pin stages it, the arms in the vanguard outfit), DIR/arms-<outfit>.png (the same at rest in the
// glacier and freight outfits' arms), DIR/sleeves-<outfit>.png (the same at rest with the procedural sleeves
// standing in for the glTF arms); the arm wear (glove plates, sleeves) is dressed in the outfit's materials as
// in the game, DIR/knives-held-<kind>.png (each of the six kinds in the first-person hand),
// DIR/knives-flying.png (six knives in flight, tumbling) and DIR/knives-stuck.png (six knives stuck in the
// ground); the thirteen rifles (rifles.cpp) and the skeletons, falls, figure shapes and surface pictures
// (figures.cpp). Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/outfit.h"
#include "client/knife/held.h"
#include "client/knife/thrown.h"
#include "client/rifle/animate.h"
#include "client/rifle/parts.h"
#include "client/rifle_models/presented_model.h"
#include "client/rifle/spawn.h"
#include "client/view_arms/view_arms.h"
#include "client/view_gloves/view_gloves.h"
#include "engine/ui_layout/still.h"
#include "stills.h"

namespace weapon_stills {

ecs::Entity camera(ecs::World& w, glm::vec3 eye, glm::vec3 target, render::RenderLayers layers, float fov) {
  render::Camera c;
  c.projection = render::Perspective{fov, 0.01f, 50.0f};
  c.layers = layers;
  const math::Transform at{eye, math::look_rotation(target - eye), glm::vec3(1.0f)};
  return w.spawn(engine::Camera{c}, engine::RenderLayers{layers}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path) {
  return ui_layout::write_world_still(rig, world, SIZE, path, "weapon_stills");
}

namespace {

constexpr int KINDS = static_cast<int>(knife::KIND_COUNT);

// A world with the glTF loader, the knife assets and the knife systems over a simulation.
void build(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  knife::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    knife::build_assets(commands, *assets);
  });
  app.add_systems(ecs::Update, ecs::systems(knife::animate_held, knife::sync_held_scene, knife::animate, knife::prepare_knife)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  ecs::World& w = app.world();
  ui_layout::light_still_day(w, false, WORLD_LAYER | WEAPON_LAYER);
}

// Frames until every asked-for scene is spawned and prepared; false after 30 s.
bool settle(ecs::App& app) { return gltf::settle_scenes(app, std::chrono::seconds(30)); }

// Each kind in the hand: the local fighter's knife out, with as many knives thrown as the kind's index.
int held(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  const ecs::Entity gun = camera(app.world(), glm::vec3(0.0f), glm::vec3(0, 0, -1), WEAPON_LAYER, 0.7853982f);
  app.add_systems(ecs::Startup, [gun](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    knife::spawn_held_knife(commands, *assets, gun);
  });
  int failures = 0;
  for (int k = 0; k < KINDS; ++k) {
    simulation::Fighter& f = app.world().resource_mut<simulation::Simulation>()->fighters[0];
    f.knife_out = true;
    f.knives_thrown = static_cast<std::uint64_t>(k);
    if (!settle(app)) ++failures;
    const std::string name(knife::kind_name(static_cast<knife::KnifeKind>(k)));
    failures += write(rig, app.world(), dir / ("knives-held-" + name + ".png")) ? 0 : 1;
  }
  return failures;
}

// The hands' grips in rifle space for the stills (the rifle motion places them in the game).
constexpr glm::vec3 TRIGGER_GRIP{0.035f, -0.075f, 0.135f};
constexpr glm::vec3 FORE_GRIP{-0.045f, -0.055f, -0.36f};

template <class Marker>
void set_all(ecs::World& w, engine::Visibility shown) {
  w.query<engine::Visibility, const Marker>().each([&](ecs::Mut<engine::Visibility> v, const Marker&) { *v = shown; });
}

// The arm nodes hidden (the rifle motion places and scales them), the hands at their grips or hidden.
void pin_view_model(ecs::World& w, bool hands) {
  set_all<rifle::UpperArmPart>(w, engine::Visibility::Hidden);
  set_all<rifle::SleevePart>(w, engine::Visibility::Hidden);
  set_all<rifle::ElbowPart>(w, engine::Visibility::Hidden);
  set_all<rifle::ShoulderPart>(w, engine::Visibility::Hidden);
  set_all<rifle::CuffPart>(w, engine::Visibility::Hidden);
  w.query<const rifle::HandPart, math::Transform, engine::Visibility>().each(
      [&](const rifle::HandPart& hand, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> v) {
        at->translation = hand.off_arm ? FORE_GRIP : TRIGGER_GRIP;
        *v = hands ? engine::Visibility::Inherited : engine::Visibility::Hidden;
      });
}

// The procedural view model: in first person under a gun camera, from the rifle's right side without hands,
// and close to each hand (the trigger hand from the front right, the off hand from below).
enum class ViewModelStill { Held, Side, Grip, Fore };
struct ViewModelShot {
  ViewModelStill still;
  const char* file;
};
constexpr ViewModelShot VIEW_MODEL_SHOTS[] = {{ViewModelStill::Held, "rifle-held.png"},
                                              {ViewModelStill::Side, "rifle-side.png"},
                                              {ViewModelStill::Grip, "rifle-grip.png"},
                                              {ViewModelStill::Fore, "rifle-fore.png"}};

int view_model(ui_layout::StillRig& rig, const std::filesystem::path& dir, const ViewModelShot& shot) {
  ecs::App app;
  build(app);
  ecs::World& w = app.world();
  const bool held = shot.still == ViewModelStill::Held;
  const ecs::Entity gun = held ? camera(w, glm::vec3(0.0f), glm::vec3(0, 0, -1), WEAPON_LAYER, 0.7853982f)
                               : w.spawn(math::Transform{}, ecs::GlobalTransform{});
  const math::Transform rest = rifle::rest_transform();
  const glm::vec3 centre = rest.translation + glm::vec3(-0.03f, 0.03f, -0.25f);
  const glm::vec3 grip = rest.translation + rest.rotation * TRIGGER_GRIP, fore = rest.translation + rest.rotation * FORE_GRIP;
  if (shot.still == ViewModelStill::Side) camera(w, centre + glm::vec3(1.7f, 0.2f, 0.05f), centre, WEAPON_LAYER, 0.7f);
  if (shot.still == ViewModelStill::Grip) camera(w, grip + glm::vec3(0.3f, 0.05f, -0.12f), grip, WEAPON_LAYER, 0.7f);
  if (shot.still == ViewModelStill::Fore) camera(w, fore + glm::vec3(0.25f, -0.2f, -0.1f), fore, WEAPON_LAYER, 0.7f);
  app.add_systems(ecs::Startup, [gun](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    rifle::spawn_view_model(commands, *assets, gun);
  });
  app.update();
  pin_view_model(w, shot.still != ViewModelStill::Side);
  if (!settle(app)) return 1;
  return write(rig, w, dir / shot.file) ? 0 : 1;
}

// The held rifle at a moment the view pin stages: the action, its time, and the motion values.
struct RifleMoment {
  const char* name;
  rifle::ViewPin pin;
};
constexpr RifleId STILL_RIFLE = RifleId::Shadow50;
const RifleMoment RIFLE_MOMENTS[] = {
    {"rest", {.clock = rifle::ViewPin::Clock::Ready, .breath = 1.0f}},
    {"mid-bolt", {.clock = rifle::ViewPin::Clock::Cycle, .t = 0.6f, .breath = 1.0f}},
    {"mid-reload", {.clock = rifle::ViewPin::Clock::Reload, .t = 0.3f, .breath = 1.0f}},
};

// The view model with the chosen rifle's model, posed by the held rifle's motion, in `outfit`'s arm wear and,
// with `gltf_arms`, its glTF arms (the procedural sleeves otherwise); every moment in the first outfit, at rest
// in the others.
constexpr OutfitId ARMS_OUTFITS[] = {OutfitId::Vanguard, OutfitId::Glacier, OutfitId::Freight};
int held_rifle(ui_layout::StillRig& rig, const std::filesystem::path& dir, OutfitId outfit, bool gltf_arms) {
  ecs::App app;
  build(app);
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  Settings settings;
  settings.rifle_model = STILL_RIFLE;
  app.insert_resource(settings);
  app.insert_resource(skins::PresentedOutfits{false, {outfit, outfit}});
  app.insert_resource(HeldMotion{});
  app.insert_resource(rifle::ViewArmJoints{});
  app.insert_resource(rifle::ViewGloveRig{});
  app.init_resource<rifle_models::ModelPose>();
  app.init_resource<rifle_models::ActiveModel>();
  app.add_systems(ecs::Update, ecs::systems(rifle_models::sync_model, rifle_models::prepare_models, rifle::animate,
                                            rifle_models::drive_model)
                                   .chain()
                                   .after(&gltf::spawn_scenes));
  // The glTF gloves on the hands, posed from the rifle's motion (no render world: always warm).
  app.insert_resource(view_gpu::ViewGpu{std::make_shared<view_gpu::ViewGpuShared>()});
  actors::view_gloves::install(app);
  if (gltf_arms) actors::view_arms::install(app);
  engine::Assets& assets = *app.world().resource_mut<engine::Assets>();
  app.insert_resource(actors::outfit::build_outfit_meshes(assets.meshes, assets.materials, assets.images));
  app.add_systems(ecs::Update, actors::outfit::dress_view_arms);
  ecs::World& w = app.world();
  w.resource_mut<simulation::Simulation>()->fighters[0].grounded = true;
  const ecs::Entity gun = camera(w, glm::vec3(0.0f), glm::vec3(0, 0, -1), WEAPON_LAYER, 0.7853982f);
  app.add_systems(ecs::Startup, [gun](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    rifle::spawn_view_model(commands, *assets, gun);
  });
  int failures = settle(app) ? 0 : 1;
  const std::string name(actors::outfit::outfit_name(outfit));
  for (const RifleMoment& moment : RIFLE_MOMENTS) {
    app.insert_resource(moment.pin);
    app.update();
    rifle_models::show_ocular(app.world());
    if (!gltf_arms) return failures + (write(rig, app.world(), dir / ("sleeves-" + name + ".png")) ? 0 : 1);
    if (outfit != ARMS_OUTFITS[0]) return failures + (write(rig, app.world(), dir / ("arms-" + name + ".png")) ? 0 : 1);
    failures += write(rig, app.world(), dir / ("rifle-" + std::string(moment.name) + ".png")) ? 0 : 1;
  }
  return failures;
}

// Six knives of seat 0 (serials 1..6 give the six kinds) in flight or stuck, in a row across x.
int in_world(ui_layout::StillRig& rig, const std::filesystem::path& dir, bool stuck) {
  ecs::App app;
  build(app);
  camera(app.world(), glm::vec3(0.0f, 1.0f, 1.3f), glm::vec3(0.0f, 0.4f, 0.0f), WORLD_LAYER, 0.6f);
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  for (int k = 0; k < KINDS; ++k) {
    const float x = -0.55f + 0.22f * static_cast<float>(k);
    const auto serial = static_cast<std::uint64_t>(k + 1);
    // Flying along +x a little upward, each a little further through its tumble; stuck slanting into the ground.
    if (stuck) sim.knife_marks.push_back({0, serial, {x, 0.3f, 0.0f}, {0.35f, -1.0f, -0.25f}});
    else sim.knives.push_back({0, serial, {x, 0.4f, 0.0f}, {12.0f, 1.0f, 0.0f}, 0.2f + 0.02f * static_cast<float>(k)});
  }
  if (stuck) {
    // The ground they stand in: its top at the marks' height.
    engine::Assets& assets = *app.world().resource_mut<engine::Assets>();
    render::StandardMaterial soil;
    soil.base_color = render::srgb(0.30f, 0.27f, 0.22f);
    soil.perceptual_roughness = 0.95f;
    const math::Transform ground{glm::vec3(0.0f, 0.25f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    app.world().spawn(engine::mesh3d(assets.meshes.add(render::cuboid(glm::vec3(3.0f, 0.1f, 3.0f))), assets.materials.add(soil)),
                      ground, ecs::GlobalTransform{math::to_matrix(ground)});
  }
  if (!settle(app)) return 1;
  return write(rig, app.world(), dir / (stuck ? "knives-stuck.png" : "knives-flying.png")) ? 0 : 1;
}

}  // namespace

int draw_all(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  int failures = 0;
  for (const ViewModelShot& shot : VIEW_MODEL_SHOTS) failures += view_model(rig, dir, shot);
  for (const OutfitId outfit : ARMS_OUTFITS) failures += held_rifle(rig, dir, outfit, true);
  for (const OutfitId outfit : ARMS_OUTFITS)
    if (outfit != ARMS_OUTFITS[0]) failures += held_rifle(rig, dir, outfit, false);
  failures += held(rig, dir) + in_world(rig, dir, false) + in_world(rig, dir, true);
  return failures + rifles(rig, dir) + figures(rig, dir);
}

}  // namespace weapon_stills

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: weapon_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "weapon_stills");
  if (!rig) return 1;
  return weapon_stills::draw_all(*rig, dir) == 0 ? 0 : 1;
}
