// soldier_stills DIR: draws the soldier figures headless through the game's figure systems (the kit,
// actors::animate, the crowd's figures, the knife in the hand, the glTF rifle in the hands, the blood pool)
// and writes
// DIR/soldier-rival.png (the duel rival standing with its rifle, three quarters from the front),
// DIR/soldier-side.png (the same from its left),
// DIR/soldier-knife.png (its knife out), DIR/soldier-fallen.png (its fall settled after a head shot) and
// DIR/soldier-crowd.png (eight crowd soldiers, one in each outfit, vanguard to arctic from the left) and
// DIR/soldier-outfits.png (the same eight facing the camera, closer). Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/animate.h"
#include "client/actors/model.h"
#include "client/actors/outfit.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/knife/held.h"
#include "client/rifle_look/model.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 SIZE{960, 720};
constexpr glm::vec3 RIVAL_AT(0.0f);

void build(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  knife::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  simulation::Simulation sim;
  sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, -30.0f);  // the local fighter, far ahead of the rival's aim
  sim.fighters[1].feet = RIVAL_AT;
  app.insert_resource(std::move(sim));
  app.insert_resource(ViewState{});  // the local fighter is seat 0: the rival and the crowd are drawn
  app.insert_resource(world::Arena{});
  app.insert_resource(actors::RemoteMotion{});
  app.insert_resource(actors::Crowd{});
  app.init_resource<actors::death::DeathReactions>();
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    actors::build_soldier_kit(commands, *assets);
    knife::build_assets(commands, *assets);
    commands.insert_resource(effects::make_assets(assets->meshes, assets->materials));  // the blood pool's disc
  });
  app.add_systems(ecs::Update, ecs::systems(actors::spawn_crowd, actors::animate, actors::world_knife::follow,
                                            actors::world_rifle::swap, actors::world_rifle::prepare, actors::world_rifle::follow, actors::bleed,
                                            effects::animate, actors::outfit::dress)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  ui_layout::stage_figure_still(app.world());
}

void camera(ecs::World& w, glm::vec3 eye, glm::vec3 target) { ui_layout::spawn_still_camera(w, eye, target, 0.7f); }

// `frames` frames, then until the knife scenes asked for are spawned (at most 30 s), the clock held.
void run(ecs::App& app, int frames) {
  for (int i = 0; i < frames; ++i) app.update();
  // The frames spent waiting on workers vary from run to run: the clock stands still meanwhile, so the
  // figures are drawn as they were after `frames` frames, every time.
  app.world().insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::Duration::zero()));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until &&
         app.world().query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>>().count() != 0) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  app.update();
  app.world().insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
}

bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path) {
  return ui_layout::write_world_still(rig, world, SIZE, path, "soldier_stills");
}

simulation::Fighter& rival(ecs::App& app) { return app.world().resource_mut<simulation::Simulation>()->fighters[1]; }

int standing(ui_layout::StillRig& rig, const std::filesystem::path& dir, bool knife_out, glm::vec3 eye, const char* name) {
  ecs::App app;
  build(app);
  camera(app.world(), eye, glm::vec3(0.0f, 0.95f, 0.0f));
  rival(app).knife_out = knife_out;
  run(app, 90);
  return write(rig, app.world(), dir / name) ? 0 : 1;
}

int fallen(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  camera(app.world(), glm::vec3(1.8f, 2.3f, 3.8f), glm::vec3(0.0f, 0.15f, 0.7f));
  run(app, 60);
  const glm::vec3 from(0.0f, 1.6f, -30.0f), head(0.0f, 1.62f, 0.0f);
  rival(app).health = 0;
  app.world().resource_mut<actors::death::DeathReactions>()->fighters[1] = actors::death::shot_death(from, head, RIVAL_AT, true);
  run(app, static_cast<int>(4.5f / std::chrono::duration<float>(ecs::CHECK_FRAME_TIME).count()));
  return write(rig, app.world(), dir / "soldier-fallen.png") ? 0 : 1;
}

// Eight crowd soldiers in a row, slot i wearing outfit i; `facing` turns them all toward +Z and the camera
// comes closer.
int crowd(ui_layout::StillRig& rig, const std::filesystem::path& dir, bool facing, const char* name) {
  ecs::App app;
  build(app);
  rival(app).hidden = true;
  actors::Crowd& c = *app.world().resource_mut<actors::Crowd>();
  for (int i = 0; i < static_cast<int>(actors::outfit::OUTFIT_COUNT); ++i) {
    simulation::Fighter f;
    const float spacing = facing ? 0.95f : 1.2f;
    f.feet = glm::vec3(spacing * (static_cast<float>(i) - 3.5f), 0.0f, facing ? 0.0f : 0.6f * static_cast<float>(i % 2));
    f.yaw = facing ? 3.1415927f : 2.6f + 0.15f * static_cast<float>(i);
    f.crouched = !facing && i % 3 == 2;
    f.knife_out = !facing && i % 4 == 1;
    c.fighters.push_back(f);
    c.outfits.push_back(static_cast<std::uint8_t>(i));
  }
  if (facing) camera(app.world(), glm::vec3(0.0f, 1.4f, 7.6f), glm::vec3(0.0f, 0.95f, 0.0f));
  else camera(app.world(), glm::vec3(0.0f, 2.0f, 6.5f), glm::vec3(0.0f, 0.8f, 0.0f));
  run(app, 90);
  return write(rig, app.world(), dir / name) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soldier_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "soldier_stills");
  if (!rig) return 1;
  const glm::vec3 front(1.3f, 1.45f, -2.6f), side(2.9f, 1.3f, 0.2f);
  const int failures = standing(*rig, dir, false, front, "soldier-rival.png") + standing(*rig, dir, false, side, "soldier-side.png") +
                       standing(*rig, dir, true, glm::vec3(0.7f, 1.4f, -2.0f), "soldier-knife.png") + fallen(*rig, dir) +
                       crowd(*rig, dir, false, "soldier-crowd.png") + crowd(*rig, dir, true, "soldier-outfits.png");
  return failures == 0 ? 0 : 1;
}
