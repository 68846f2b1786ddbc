// The rows of the effect HUD and the nets: hud (hit marker, damage edges, a headshot kill notice, the
// reload bar half way, over the whole window's weapon camera), hud-viewport (the same HUD following a weapon
// camera that draws into an inset of the window), net-flight-bundle and net-flight-open (a thrown net 0.05 s and 0.5 s after it
// appeared), net-fall (a released net a quarter second into its fall), overlay-hip and overlay-scoped (the netted
// player's pictures with the prompt).
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "client/effects/effects.h"
#include "client/effects/flights.h"
#include "client/effects/hud.h"
#include "client/net_fx/mesh.h"
#include "client/net_fx/net_fx.h"
#include "client/net_overlay/overlay.h"
#include "engine/ui_layout/systems.h"
#include "rows.h"

namespace effects_stills {

namespace {

constexpr glm::uvec2 SIZE{960, 540};
constexpr render::Viewport HUD_INSET{{240, 90}, {600, 360}};  // the weapon camera's picture in hud-viewport

// A windowless client frame: the scene and weapon cameras over a ground, the effect HUD under the overlay
// root that effects::build_assets spawns over the weapon camera, the UI root with the net overlay, and the
// systems under test, stepped at 60 frames a second.
struct Scene {
  ecs::App app;
  explicit Scene(std::optional<render::Viewport> gun_viewport = std::nullopt) {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    ecs::World& w = app.world();
    ui_layout::insert_ui_resources(w);
    w.insert_resource(ui_layout::UiSurface{glm::vec2(SIZE), 1.0f});
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    w.insert_resource(sim);
    ViewState view;
    view.menu_open = false;
    w.insert_resource(view);
    w.insert_resource(Feedback{});
    w.insert_resource(effects::DuelFlights{});
    ui::UiState ui_state;
    ui_state.menu_open = false;
    w.insert_resource(ui_state);
    w.insert_resource(Settings{});
    ui_layout::light_still_day(w, true);
    ui_layout::spawn_still_ground(w, glm::vec3(0.0f, -0.05f, -8.0f), glm::vec3(40.0f, 0.1f, 50.0f));
    render::Camera c;
    c.projection = render::Perspective{0.87f, 0.05f, 120.0f};
    const math::Transform at = math::looking_at(glm::vec3(0.0f, 1.7f, 3.0f), glm::vec3(0.0f, 1.4f, -4.0f));
    w.spawn(WorldCamera{}, engine::Camera{c}, at, ecs::GlobalTransform{math::to_matrix(at)});
    render::Camera gun;
    gun.order = 1;
    gun.clear = render::ClearMode::None;
    gun.viewport = gun_viewport;
    const ecs::Entity gun_camera =
        w.spawn(GunCamera{}, engine::Camera{gun}, engine::RenderLayers{WEAPON_LAYER}, at, ecs::GlobalTransform{math::to_matrix(at)});
    ecs::run_once(w, [gun_camera](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
      effects::build_assets(commands, assets->meshes, assets->materials, gun_camera);
      ui_layout::Style full;
      full.width = full.height = ui_layout::pct(100);
      commands.spawn(ui_layout::Node{full}).with_children([](ecs::ChildBuilder& b) { net_overlay::spawn_overlay(b); });
    });
    app.add_systems(ecs::Startup, net_fx::setup);
    app.add_systems(ecs::Update, ecs::systems(effects::hud, net_fx::fly, net_fx::fall, net_overlay::update));
    app.add_systems(ecs::PostUpdate, ecs::systems(ui_layout::layout, ui_layout::draw).chain());
  }
  ecs::World& world() { return app.world(); }
  simulation::Simulation& sim() { return world().resource_mut<simulation::Simulation>().bypass(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  bool write(const std::filesystem::path& path) { return ui_layout::write_world_still(*rig, world(), SIZE, path, "effects_stills"); }
  ui_layout::StillRig* rig = nullptr;
};

int hud(ui_layout::StillRig& rig, const std::filesystem::path& dir, std::optional<render::Viewport> gun_viewport,
        const char* name) {
  Scene s(gun_viewport);
  s.rig = &rig;
  Feedback& f = s.world().resource_mut<Feedback>().bypass();
  f.hit_marker = 0.48f;
  f.hurt_flash = 0.72f;
  f.outcome_flash = 1.55f;
  f.outcome_is_kill = 1;
  f.hit_was_head = 1;
  s.sim().fighters[0].reload_timer = 1.85f;
  s.frames(2);
  return s.write(dir / name) ? 0 : 1;
}

int net_flight(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  Scene s;
  s.rig = &rig;
  s.frames(1);
  int failures = 0;
  // A duel drone's net thrown across the view, shown from the duel flights.
  s.world().resource_mut<effects::DuelFlights>()->nets.push_back(effects::Flight{1, 1, {-1.2f, 1.8f, -3.5f}, {6.0f, -0.5f, 3.0f}, 1.0f});
  s.frames(3);
  failures += s.write(dir / "net-flight-bundle.png") ? 0 : 1;
  s.frames(27);
  failures += s.write(dir / "net-flight-open.png") ? 0 : 1;
  return failures;
}

int net_fall(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  Scene s;
  s.rig = &rig;
  s.frames(1);
  engine::Assets& assets = s.world().resource_mut<engine::Assets>().bypass();
  const net_fx::NetAssets& net_assets = s.world().resource<net_fx::NetAssets>();
  // A released wrap: the net wound half round a figure, from its knees to above its head, weights at the hem.
  render::Mesh wound = net_fx::build_mesh(net_fx::net_buffers());
  for (glm::vec3& p : wound.positions) {
    const float turn = p.x / 0.8f * 1.6f;
    const float radius = 0.4f - p.z;
    p = glm::vec3(radius * std::sin(turn), 1.2f + p.y, radius * std::cos(turn));
  }
  const render::Handle<render::Mesh> wrap = assets.meshes.add(std::move(wound));
  math::Transform root;
  root.translation = glm::vec3(0.0f, 0.0f, -3.0f);
  const std::array<glm::vec3, 4> weights{glm::vec3(-0.4f, 0.4f, 0.1f), glm::vec3(0.4f, 0.4f, 0.1f), glm::vec3(0.4f, 2.0f, 0.1f),
                                         glm::vec3(-0.4f, 2.0f, 0.1f)};
  ecs::run_once(s.world(), [&](ecs::Commands commands) {
    net_fx::drop_net(commands, net_assets, assets.meshes, assets.materials, wrap, root, weights);
  });
  assets.meshes.remove(wrap);
  s.frames(15);
  return s.write(dir / "net-fall.png") ? 0 : 1;
}

int overlays(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  Scene s;
  s.rig = &rig;
  // Painted ahead of time as the game does while the overlay is hidden (a still has no window).
  for (const net_overlay::Variant v : {net_overlay::Variant::Hip, net_overlay::Variant::Scoped}) {
    net_overlay::ImageCache cache;
    net_overlay::ensure_image(cache, SIZE.x, SIZE.y, v, s.world().resource_mut<engine::Assets>().bypass().images,
                              s.world().resource_mut<ui_layout::ImageIds>().bypass());
  }
  s.sim().fighters[0].netted = true;
  s.frames(12);
  int failures = s.write(dir / "overlay-hip.png") ? 0 : 1;
  s.sim().fighters[0].scope = 1;
  s.frames(2);
  failures += s.write(dir / "overlay-scoped.png") ? 0 : 1;
  return failures;
}

}  // namespace

int write_net_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  return hud(rig, dir, std::nullopt, "hud.png") + hud(rig, dir, HUD_INSET, "hud-viewport.png") + net_flight(rig, dir) + net_fall(rig, dir) + overlays(rig, dir);
}

}  // namespace effects_stills
