/*
 * Checks how the view slots become ready, first in an app with no renderer and then with a real
 * one. The fixture opens a hidden 64x64 window, builds one program a frame and hands out a ViewGpu
 * whose shared record the plugin's systems update. A test spawns pieces into slots, runs
 * app.update() until a slot latches, and reads the slot's state under the record's lock. The
 * parking tests add a system that moves pieces by their slot's readiness, which closes the loop
 * from drawing to placement.
 */
#include <gtest/gtest.h>

#include "client/play/records.h"
#include "client/view_gpu/warmup.h"

namespace view_gpu {
namespace {

TEST(Warmup, WithoutARenderWorldOnlyTrackRunsAndEverySlotReadsReady) {
  ecs::App app;
  app.init_resource<engine::Assets>();
  app.add_plugins(ViewGpuPlugin{});
  ASSERT_TRUE(app.world().has_resource<ViewGpu>());
  // A copy of the resource is enough: the copy shares the record, so what the later update writes
  // is visible through it.
  const ViewGpu gpu = app.world().resource<ViewGpu>();
  EXPECT_FALSE(gpu.shared->renderer);
  engine::Assets& a = app.world().resource_mut<engine::Assets>().bypass();
  const auto mesh = a.meshes.add(render::cube(0.1f));
  const auto material = a.materials.add(render::StandardMaterial{});
  app.world().spawn(ViewMesh{ViewSlot::Rifle}, engine::mesh3d(mesh, material));
  app.update();
  for (const ViewSlot s : {ViewSlot::Gloves, ViewSlot::Arms, ViewSlot::Rifle}) EXPECT_TRUE(slot_ready(gpu, s));
  const std::lock_guard guard(gpu.shared->lock);
  // The needs are gathered even with no renderer to act on them. Index 2 is the rifle's slot, and
  // slot 0 stays empty because no piece was spawned for the gloves.
  EXPECT_EQ(gpu.shared->slots[2].needs.meshes, std::vector{mesh});
  EXPECT_EQ(gpu.shared->slots[2].visible.size(), 1u);
  EXPECT_TRUE(gpu.shared->slots[0].needs.meshes.empty());
}

TEST(Warmup, ParkedPiecesStandFarAlongZUntilReady) {
  const Parking p{math::Transform{{1, 2, 3}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)), {2, 2, 2}}, ViewSlot::Arms};
  EXPECT_EQ(park_target(p, true), p.place);
  const math::Transform away = park_target(p, false);
  // Only z moves, by 10000: 3 becomes 10003. Rotation and scale must stay as they are, since the
  // piece is drawn with them while it is parked.
  EXPECT_EQ(away.translation, glm::vec3(1, 2, 10003));
  EXPECT_EQ(away.rotation, p.place.rotation);
  EXPECT_EQ(away.scale, p.place.scale);
}

struct Drawn {
  ecs::App app;
  ViewGpu gpu;
  ecs::Entity camera;
  Drawn() {
    platform::WindowDesc desc;
    desc.size = {64, 64};
    desc.visible = false;
    // ViewGpuPlugin inserts ViewGpu, so the resource can be read only after this call.
    app.add_plugins(engine::WindowPlugin(desc), engine::RenderPlugin(render::RendererDesc{1}), ViewGpuPlugin{});
    gpu = app.world().resource<ViewGpu>();
    render::Camera c;
    c.projection = render::Orthographic{0.0f, 100.0f, 2.0f};
    // The same layer mask as piece() gives its meshes; with no layer in common the camera would
    // draw none of them and no slot could latch.
    c.layers = render::RenderLayers{1u << 1};
    camera = app.world().spawn(GunCamera{}, engine::Camera{c}, math::Transform{}, ecs::GlobalTransform{});
  }
  // Spawns a visible piece in front of the camera. The global transform is filled in from the same
  // matrix as the local one, so the two agree from the start.
  ecs::Entity piece(ViewSlot slot, float x, render::StandardMaterial material) {
    engine::Assets& a = app.world().resource_mut<engine::Assets>().bypass();
    engine::Mesh3d m = engine::mesh3d(a.meshes.add(render::cuboid({0.3f, 0.3f, 0.1f})), a.materials.add(material));
    const math::Transform at{{x, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    return app.world().spawn(ViewMesh{slot}, m, engine::RenderLayers{render::RenderLayers{1u << 1}}, at,
                             ecs::GlobalTransform{math::to_matrix(at)});
  }
  // Returns a copy taken under the lock. The lock is released on return, so a caller can run
  // app.update() next without holding it.
  SlotState state(ViewSlot s) {
    const std::lock_guard guard(gpu.shared->lock);
    return gpu.shared->slots[static_cast<std::size_t>(s)].state;
  }
};

// Under a budget of one program a frame: the gloves and the arms (three programs between them) come
// ready only after their programs are built and two frames drew them; the rifle, whose only mesh is
// hidden, never does.
TEST(Warmup, SlotsLatchFromTheDrawnFrameAndFollowResidency) {
  Drawn d;
  ASSERT_TRUE(d.gpu.shared->renderer);
  ASSERT_EQ(d.app.sub_app(ecs::RenderApp)->world.resource<ViewGpu>().shared, d.gpu.shared);  // one record
  render::StandardMaterial unlit;
  unlit.unlit = true;
  d.piece(ViewSlot::Gloves, -0.5f, render::StandardMaterial{});
  d.piece(ViewSlot::Arms, 0.0f, unlit);
  render::StandardMaterial tinted;
  tinted.base_color = render::Color{0.2f, 0.4f, 0.6f, 1.0f};
  tinted.double_sided = true;
  d.piece(ViewSlot::Arms, 0.5f, tinted);
  const ecs::Entity rifle = d.piece(ViewSlot::Rifle, 0.9f, render::StandardMaterial{});
  d.app.world().insert(rifle, engine::Visibility::Hidden);
  int frames = 0;
  // The cap of 30 ends the loop if a slot never latches; the checks after it then fail instead of
  // the test hanging.
  for (; frames < 30 && !(d.state(ViewSlot::Gloves).ready && d.state(ViewSlot::Arms).ready); ++frames) d.app.update();
  EXPECT_TRUE(d.state(ViewSlot::Gloves).ready);
  EXPECT_TRUE(d.state(ViewSlot::Arms).ready);
  // Three programs at one a frame take at least three updates.
  EXPECT_GE(frames, 3);
  EXPECT_FALSE(d.state(ViewSlot::Rifle).ready);
  // Its list of shown meshes is empty, which all_drawn counts as not drawn, so the streak never
  // begins.
  EXPECT_FALSE(d.state(ViewSlot::Rifle).queued);
  EXPECT_TRUE(slot_ready(d.gpu, ViewSlot::Gloves));
  EXPECT_FALSE(slot_ready(d.gpu, ViewSlot::Rifle));

  // A new multisample count on the gun camera makes every program worthless: all slots start over.
  d.app.world().get_mut<engine::Camera>(d.camera)->camera.msaa_samples = 4;
  d.app.update();
  const SlotState after = d.state(ViewSlot::Gloves);
  EXPECT_FALSE(after.ready);
  // One update can add at most one good frame after the reset, and latching takes two in a row.
  EXPECT_LE(after.streak, 1);
}

// A piece parked 10000 units away is drawn all the same as its owner spawns it, so it latches while
// parked; a plain culled mesh parked there never would.
TEST(Warmup, AParkedPieceLatchesOutOfView) {
  Drawn d;
  d.app.add_systems(ecs::Update, [](ecs::Res<ViewGpu> gpu, ecs::Query<const Parking, math::Transform> parked) {
    park(ViewSlot::Gloves, slot_ready(*gpu, ViewSlot::Gloves), parked);
    park(ViewSlot::Arms, slot_ready(*gpu, ViewSlot::Arms), parked);
  });
  engine::Assets& a = d.app.world().resource_mut<engine::Assets>().bypass();
  const auto mesh = a.meshes.add(render::cuboid({0.3f, 0.3f, 0.1f}));
  const auto material = a.materials.add(render::StandardMaterial{});
  const math::Transform place{{0.0f, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  // The spawn place comes from the same function the park system uses, so the pieces are out of
  // view from their first frame and not only after the system has run.
  const math::Transform away = park_target(Parking{place, ViewSlot::Gloves}, false);
  engine::Mesh3d culled = engine::mesh3d(mesh, material);
  // Given the weapon layer by hand, so that it is culling, and not a missing layer, that keeps the
  // arms from latching.
  culled.item.layers = WEAPON_LAYER;
  const struct {
    ViewSlot slot;
    engine::Mesh3d mesh;
  } pieces[] = {{ViewSlot::Gloves, view_mesh(mesh, material)}, {ViewSlot::Arms, culled}};
  std::vector<ecs::Entity> spawned;
  for (const auto& p : pieces) {
    spawned.push_back(d.app.world().spawn(ViewMesh{p.slot}, p.mesh, Parking{place, p.slot}, away,
                                          ecs::GlobalTransform{math::to_matrix(away)}));
  }
  for (int frames = 0; frames < 30 && !d.state(ViewSlot::Gloves).ready; ++frames) d.app.update();
  EXPECT_TRUE(d.state(ViewSlot::Gloves).ready);
  EXPECT_FALSE(d.state(ViewSlot::Arms).ready);
  // A streak of 0 shows that the last frame was not a good one, so the arms are not merely one
  // frame behind.
  EXPECT_EQ(d.state(ViewSlot::Arms).streak, 0);
  d.app.update();  // ready: the park step brings the gloves into place, the arms stay away
  EXPECT_EQ(*d.app.world().get<math::Transform>(spawned[0]), place);
  EXPECT_EQ(*d.app.world().get<math::Transform>(spawned[1]), away);
}

}  // namespace
}  // namespace view_gpu
