// body_stills DIR: draws the duel rival headless through the game's figure systems and the body models
// (actors::animate, the glTF world rifle, then actors::body's swap, preparation, posing and cover) and writes
// DIR/body-<outfit>.png for each of the eight outfits (three quarters from the front) and
// DIR/body-fallen.png (vanguard's body settled after a head shot), and DIR/body-decal-front.png and
// DIR/body-decal-back.png (vanguard wearing a decal on its chest and back plates, painted by
// actors::paint). Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/animate.h"
#include "client/actors/body.h"
#include "client/actors/model.h"
#include "client/actors/outfit.h"
#include "client/actors/paint.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/knife/held.h"
#include "client/rifle_look/model.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 SIZE{960, 720};
constexpr glm::vec3 RIVAL_AT(0.0f);
constexpr char DECAL_SHOWN[] = "skull-bones";

void build(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  knife::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  actors::body::embed_built_in(app.world());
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
  });
  app.add_systems(ecs::Update, ecs::systems(actors::spawn_crowd, actors::animate, actors::world_knife::follow, actors::world_rifle::swap,
                                            actors::world_rifle::prepare, actors::world_rifle::follow, actors::bleed,
                                            actors::outfit::dress, actors::body::swap, actors::body::prepare_bodies, actors::body::pose, actors::body::cover,
                                            actors::paint::want_for_holders, actors::paint::paint_bodies, actors::body::finish_mips)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  ui_layout::stage_figure_still(app.world());
}

void camera(ecs::World& w, glm::vec3 eye, glm::vec3 target) { ui_layout::spawn_still_camera(w, eye, target, 0.7f); }

// `frames` frames, then until the knife scenes and the body models asked for are ready (at most 30 s),
// the clock held.
void run(ecs::App& app, int frames) {
  for (int i = 0; i < frames; ++i) app.update();
  // The frames spent waiting on workers vary from run to run: the clock stands still meanwhile, so the
  // figures are drawn as they were after `frames` frames, every time.
  app.world().insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::Duration::zero()));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto waiting = [&] {
    std::size_t busy = app.world().query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>>().count();
    app.world().query<const actors::body::BodyHolder>().each([&](const actors::body::BodyHolder& h) {
      if (h.scene && (!h.examined || h.job)) ++busy;
    });
    app.world().query<const actors::paint::BodyPaint>().each([&](const actors::paint::BodyPaint& p) {
      if (p.want != p.done || p.job || p.stage) ++busy;
    });
    return busy + app.world().query<const view_gpu::BodyMips>().count() != 0;
  };
  while (std::chrono::steady_clock::now() < until && waiting()) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  app.update();
  app.world().insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
}

bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path) {
  return ui_layout::write_world_still(rig, world, SIZE, path, "body_stills");
}

simulation::Fighter& rival(ecs::App& app) { return app.world().resource_mut<simulation::Simulation>()->fighters[1]; }

void present(ecs::App& app, OutfitId outfit) {
  app.world().insert_resource(skins::PresentedOutfits{true, {OutfitId::Vanguard, outfit}});
}

int standing(ui_layout::StillRig& rig, const std::filesystem::path& dir, OutfitId outfit) {
  ecs::App app;
  build(app);
  present(app, outfit);
  camera(app.world(), glm::vec3(1.3f, 1.45f, -2.6f), glm::vec3(0.0f, 0.95f, 0.0f));
  run(app, 90);
  const std::string name = "body-" + std::string(actors::outfit::outfit_name(outfit)) + ".png";
  return write(rig, app.world(), dir / name) ? 0 : 1;
}

int fallen(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  present(app, OutfitId::Vanguard);
  camera(app.world(), glm::vec3(1.8f, 2.3f, 3.8f), glm::vec3(0.0f, 0.15f, 0.7f));
  run(app, 60);
  const glm::vec3 from(0.0f, 1.6f, -30.0f), head(0.0f, 1.62f, 0.0f);
  rival(app).health = 0;
  app.world().resource_mut<actors::death::DeathReactions>()->fighters[1] = actors::death::shot_death(from, head, RIVAL_AT, true);
  run(app, static_cast<int>(4.5f / std::chrono::duration<float>(ecs::CHECK_FRAME_TIME).count()));
  return write(rig, app.world(), dir / "body-fallen.png") ? 0 : 1;
}

// The rival wearing the decal, seen from the front and from behind.
int decal(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  int failures = 0;
  const std::optional<decals::DecalId> worn = decals::find_decal(DECAL_SHOWN);
  for (const auto& [eye, name] : {std::pair{glm::vec3(0.35f, 1.0f, -1.2f), "body-decal-front.png"},
                                  std::pair{glm::vec3(-0.9f, 1.5f, 1.9f), "body-decal-back.png"}}) {
    ecs::App app;
    build(app);
    present(app, OutfitId::Vanguard);
    app.world().insert_resource(decals::PresentedDecals{true, {std::nullopt, worn}});
    camera(app.world(), eye, glm::vec3(0.0f, 1.2f, 0.0f));
    run(app, 90);
    failures += write(rig, app.world(), dir / name) ? 0 : 1;
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: body_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "body_stills");
  if (!rig) return 1;
  int failures = 0;
  for (std::size_t i = 0; i < actors::outfit::OUTFIT_COUNT; ++i) failures += standing(*rig, dir, static_cast<OutfitId>(i));
  failures += fallen(*rig, dir);
  failures += decal(*rig, dir);
  return failures == 0 ? 0 : 1;
}
