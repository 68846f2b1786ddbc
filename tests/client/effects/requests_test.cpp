/*
 * Drives spawn_requested through an app: a test puts requests on the Requests list, one update
 * turns them into pieces and empties the list. Shots are fitted to entities marked BoxSurface. A
 * separate test covers build_assets, which inserts the effect assets and an overlay root through
 * the command queue.
 */
#include <gtest/gtest.h>

#include "client/effects/stage.h"
#include "engine/ecs/app.h"
#include "engine/ui_layout/node.h"

namespace effects {
namespace {

// The frame's requests in an application with the update system, a wall marked as a box surface.
struct Frame {
  ecs::App app;

  explicit Frame(bool with_assets) {
    engine::Assets assets;
    // Has to come before the assets are moved into the app, since it fills their meshes and
    // materials.
    if (with_assets) app.insert_resource(make_assets(assets.meshes, assets.materials));
    app.insert_resource(std::move(assets));
    app.insert_resource(Requests{});
    app.add_systems(ecs::Update, spawn_requested);
    const math::Transform wall{{0, 1.5f, -10}, glm::quat(1, 0, 0, 0), {6, 3, 0.4f}};
    // The global matrix is written by hand, as the only system added here is spawn_requested.
    app.world().spawn(BoxSurface{}, wall, ecs::GlobalTransform{math::to_matrix(wall)});
  }
  void ask(const Request& r) { app.world().resource_mut<Requests>()->list.push_back(r); }
  // The wall has no mesh, so it does not add to the count.
  std::size_t pieces() { return app.world().query<const engine::Mesh3d>().count(); }
  const Requests& requests() { return app.world().resource<Requests>(); }
};

TEST(EffectRequests, AShotLandsOnTheBoxSurfaceShownAndTheListEmpties) {
  Frame f(true);
  // The shot ends in the middle of the 0.4 thick wall, 0.2 behind its front face at -9.8.
  Request shot{Kind::Shot, {0, 1.5f, 0}, {0, 1.5f, -10.0f}};
  shot.viewer = shot.from;
  f.ask(shot);
  Request muzzle{Kind::Muzzle, {0, 1.6f, 0}, {0, 0, -1}};
  f.ask(muzzle);
  f.app.update();
  EXPECT_TRUE(f.requests().list.empty());
  std::size_t marks = 0;
  f.app.world().query<const Mark, const math::Transform>().each([&](const Mark&, const math::Transform& at) {
    ++marks;
    EXPECT_NEAR(at.translation.z, -9.8f + (at.scale.x > 0.05f ? 0.003f : 0.005f), 1e-4f);  // on the wall's face
  });
  EXPECT_EQ(marks, 2u);
  EXPECT_EQ(f.pieces(), 24u + 6u);  // the surface impact with its tracer, and the muzzle flash
}

// The list is emptied even when nothing can be drawn, so requests do not pile up until assets
// exist.
TEST(EffectRequests, WithoutTheAssetsTheRequestsAreDroppedUnshown) {
  Frame f(false);
  f.ask(Request{Kind::Shot, {0, 1.5f, 0}, {0, 1.5f, -10.0f}});
  f.app.update();
  EXPECT_TRUE(f.requests().list.empty());
  EXPECT_EQ(f.pieces(), 0u);
}

TEST(EffectAssets, StartUpInsertsTheAssetsAndTheOverlayRootOverTheWeaponCamera) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  const ecs::Entity camera = world.spawn(math::Transform{});
  build_assets(commands, assets.meshes, assets.materials, camera);
  // build_assets only records commands; the resource and the root appear when the queue is
  // applied.
  queue.apply(world);
  EXPECT_TRUE(world.has_resource<EffectAssets>());
  std::size_t roots = 0;
  world.query<const ui_layout::Node, const ui_layout::TargetCamera, const ui_layout::GlobalZ>().each(
      [&](const ui_layout::Node& n, const ui_layout::TargetCamera& t, const ui_layout::GlobalZ& z) {
        ++roots;
        EXPECT_EQ(t.camera, camera);
        EXPECT_EQ(z.z, 7);
        EXPECT_EQ(n.style.width, ui_layout::pct(100.0f));
        EXPECT_EQ(n.style.height, ui_layout::pct(100.0f));
      });
  // Proves that the checks inside the query ran, and for a single root.
  EXPECT_EQ(roots, 1u);
}

}  // namespace
}  // namespace effects
