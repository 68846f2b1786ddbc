// The dressing systems of the door fields, light shafts and windows: one shared material per kind,
// made at the first slot and given to every later one; unmarked meshes are left alone.
#include <gtest/gtest.h>

#include <cstring>

#include "client/midnight/door_field.h"
#include "client/midnight/shaft.h"
#include "client/midnight/windows.h"

namespace midnight {
namespace {

// The three dressing systems with their shader resources. The ids 4, 5 and 6 differ so that a
// material made with another kind's shader would show.
struct World {
  ecs::App app;
  World() {
    app.insert_resource(engine::Assets{});
    app.insert_resource(door_field::DoorFieldShader{render::ExtensionId{4}});
    app.insert_resource(shaft::ShaftShader{render::ExtensionId{5}});
    app.insert_resource(windows::WindowsShader{render::ExtensionId{6}});
    app.add_systems(ecs::Update, ecs::systems(door_field::dress, shaft::dress, windows::dress));
  }
  engine::Assets& assets() { return app.world().resource_mut<engine::Assets>().bypass(); }
  template <class Slot>
  ecs::Entity spawn(Slot slot) {
    const auto mesh = assets().meshes.add(shaft::cone_mesh(0.1f, 1.0f, 2.0f));
    // The mesh's shape plays no part here. The empty second argument leaves the material handle
    // without an asset, which is what the dressing has to fill in.
    return app.world().spawn(engine::mesh3d(mesh, {}), slot);
  }
  // The same mesh without a slot, as the control: its handle must still find no material after the
  // systems ran.
  ecs::Entity spawn_plain() {
    const auto mesh = assets().meshes.add(shaft::cone_mesh(0.1f, 1.0f, 2.0f));
    return app.world().spawn(engine::mesh3d(mesh, {}));
  }
  render::Handle<render::StandardMaterial> material(ecs::Entity e) { return app.world().get<engine::Mesh3d>(e)->item.material; }
  // Dereferences the lookup, so a test first asserts that the material exists.
  const render::StandardMaterial& look(ecs::Entity e) { return *assets().materials.get(material(e)); }
};

// Reads a material's uniform bytes back as the struct of its shader kind, so a test can check
// single fields.
template <class Block>
Block block_of(const render::StandardMaterial& m) {
  Block b;
  EXPECT_EQ(m.extension->uniforms.size(), sizeof(Block));
  // Copied rather than cast, because a plain byte list gives no promise of the alignment Block
  // needs; Block has to be trivially copyable.
  std::memcpy(&b, m.extension->uniforms.data(), sizeof(Block));
  return b;
}

TEST(ShaderMaterialDress, EachKindSharesOneMaterialMadeAtItsFirstSlot) {
  World w;
  const ecs::Entity door = w.spawn(door_field::DoorFieldSlot{});
  const ecs::Entity cone = w.spawn(shaft::ShaftSlot{});
  const ecs::Entity band = w.spawn(windows::WindowSlot{});
  const ecs::Entity plain = w.spawn_plain();
  // One update runs the three systems once over the slots spawned before it.
  w.app.update();
  ASSERT_TRUE(w.assets().materials.get(w.material(door)));
  ASSERT_TRUE(w.assets().materials.get(w.material(cone)));
  ASSERT_TRUE(w.assets().materials.get(w.material(band)));
  EXPECT_FALSE(w.assets().materials.get(w.material(plain)));

  const render::StandardMaterial& d = w.look(door);
  EXPECT_TRUE(d.unlit);
  EXPECT_TRUE(d.fog_enabled);
  EXPECT_EQ(d.extension->id, render::ExtensionId{4});
  EXPECT_EQ(block_of<door_field::DoorField>(d).chamfer, 0.43f);

  const render::StandardMaterial& s = w.look(cone);
  EXPECT_TRUE(s.unlit);
  EXPECT_FALSE(s.fog_enabled);
  EXPECT_EQ(s.alpha_mode, render::AlphaMode::Premultiplied);
  EXPECT_EQ(s.extension->id, render::ExtensionId{5});
  EXPECT_EQ(block_of<shaft::ShaftLight>(s).near_fade, 5.0f);

  const render::StandardMaterial& g = w.look(band);
  EXPECT_FALSE(g.unlit);
  EXPECT_FLOAT_EQ(g.perceptual_roughness, 0.34f);
  EXPECT_FLOAT_EQ(g.reflectance, 0.3f);
  EXPECT_EQ(g.extension->id, render::ExtensionId{6});
  EXPECT_EQ(block_of<windows::Windows>(g).occupancy, 0.72f);

  // Later slots, later frames: the same assets.
  const auto first_door = w.material(door), first_cone = w.material(cone), first_band = w.material(band);
  const std::size_t materials = w.assets().materials.slots.size();
  // A frame with no new slot comes first, to show that the systems don't make materials again;
  // then the new slots must take the handles recorded above.
  w.app.update();
  const ecs::Entity door2 = w.spawn(door_field::DoorFieldSlot{});
  const ecs::Entity cone2 = w.spawn(shaft::ShaftSlot{});
  const ecs::Entity band2 = w.spawn(windows::WindowSlot{});
  w.app.update();
  EXPECT_EQ(w.material(door2), first_door);
  EXPECT_EQ(w.material(cone2), first_cone);
  EXPECT_EQ(w.material(band2), first_band);
  // Equal handles alone would miss a spare material made and left unused; the slot count catches
  // that.
  EXPECT_EQ(w.assets().materials.slots.size(), materials);
  // The entities hold what they draw with.
  EXPECT_EQ(w.app.world().get<engine::Mesh3d>(door2)->held_material.id(), first_door);
}

// No shader resource is inserted here. The dressing must still give the slot a material, with the
// extension id at its default value.
TEST(ShaderMaterialDress, WithoutARendererTheMaterialsStillCome) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_systems(ecs::Update, door_field::dress);
  engine::Assets& assets = app.world().resource_mut<engine::Assets>().bypass();
  const ecs::Entity door = app.world().spawn(engine::mesh3d(assets.meshes.add(shaft::cone_mesh(0.1f, 1.0f, 2.0f)), {}),
                                             door_field::DoorFieldSlot{});
  app.update();
  const render::StandardMaterial* m = assets.materials.get(app.world().get<engine::Mesh3d>(door)->item.material);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->extension->id, render::ExtensionId{});
}

}  // namespace
}  // namespace midnight
