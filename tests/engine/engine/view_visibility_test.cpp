#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "engine/engine/engine.h"

namespace {

math::Transform at(float x, float y, float z) { return {glm::vec3(x, y, z), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}; }

// A real app drawing into a hidden window: the render world's culling decides, the main world reads it.
struct Drawing {
  ecs::App app;
  render::Handle<render::Mesh> cube;
  render::Handle<render::StandardMaterial> material;
  Drawing() {
    platform::WindowDesc desc;
    desc.size = {64, 48};
    desc.visible = false;
    app.add_plugins(engine::WindowPlugin(desc), engine::RenderPlugin{});
    engine::Assets& a = app.world().resource_mut<engine::Assets>().bypass();
    cube = a.meshes.add(render::cube(0.5f));
    material = a.materials.add(render::StandardMaterial{});
  }
  ecs::Entity mesh(math::Transform place) {
    return app.world().spawn(engine::mesh3d(cube, material), place, ecs::GlobalTransform{math::to_matrix(place)});
  }
  std::set<ecs::Entity> visible() {
    std::set<ecs::Entity> out;
    app.world().query<ecs::Entity, const engine::ViewVisibility>().each([&](ecs::Entity e, const engine::ViewVisibility& v) {
      if (v.visible) out.insert(e);
    });
    return out;
  }
  std::size_t marked() { return app.world().query<const engine::ViewVisibility>().count(); }
};

// Two cameras (one at the origin looking down -Z, one at z = 10 looking down +Z on layer 2): an entity
// is visible when either drew it, and the main world learns it in the next frame.
TEST(ViewVisibility, IsTheSetTheViewsDrewLastFrame) {
  Drawing d;
  ecs::World& w = d.app.world();
  const ecs::Entity ahead = d.mesh(at(0, 0, -5));
  const ecs::Entity behind = d.mesh(at(0, 0, 5));
  const ecs::Entity aside = d.mesh(at(40, 0, -5));
  const ecs::Entity unculled = d.mesh(at(0, 0, 5));
  w.get_mut<engine::Mesh3d>(unculled)->item.frustum_culled = false;
  const ecs::Entity other_layer = d.mesh(at(0, 0, -5));
  w.insert(other_layer, engine::RenderLayers{4});
  const ecs::Entity switched_off = d.mesh(at(0, 0, -5));
  w.get_mut<engine::Mesh3d>(switched_off)->visible = false;
  const ecs::Entity hidden_parent = w.spawn(engine::Visibility::Hidden, at(0, 0, 0), ecs::GlobalTransform{});
  const ecs::Entity hidden_child = d.mesh(at(0, 0, -5));
  w.insert(hidden_child, ecs::Parent{hidden_parent});
  const ecs::Entity rear_only = d.mesh(at(0, 0, 30));
  w.insert(rear_only, engine::RenderLayers{3});

  render::Camera front;
  front.layers = 1;
  const ecs::Entity front_camera = w.spawn(engine::Camera{front}, at(0, 0, 0), ecs::GlobalTransform{});
  render::Camera rear;
  rear.layers = 2;
  rear.order = 1;
  const math::Transform turned{glm::vec3(0, 0, 10), glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  w.spawn(engine::Camera{rear}, turned, ecs::GlobalTransform{math::to_matrix(turned)});

  d.app.update();  // draws the first frame; nothing was drawn before it
  EXPECT_TRUE(d.visible().empty());
  EXPECT_EQ(d.marked(), 8u);  // every mesh entity carries one
  d.app.update();
  // Left out: behind and aside the front camera's view, on no camera's layer, switched off, hidden.
  EXPECT_EQ(d.visible(), (std::set{ahead, unculled, rear_only}));

  // Turning the front camera round: what it drew before goes, what lay behind it comes, a frame later.
  const math::Transform back{glm::vec3(0), glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  *w.get_mut<math::Transform>(front_camera) = back;
  const ecs::Entity late = d.mesh(at(0, 0, 8));
  d.app.update();
  EXPECT_EQ(d.visible(), (std::set{ahead, unculled, rear_only}));  // still the frame before
  d.app.update();
  EXPECT_EQ(d.visible(), (std::set{behind, unculled, late, rear_only}));
  EXPECT_EQ(d.marked(), 9u);
}

// The main world's UploadBudget reaches the renderer: under one byte a frame, one new mesh a frame.
TEST(UploadBudget, TheRendererTakesItFromTheMainWorld) {
  Drawing d;
  ecs::World& w = d.app.world();
  w.resource_mut<engine::UploadBudget>().bypass().bytes_per_frame = 1;
  for (int i = 0; i < 3; ++i) {
    const ecs::Entity e = d.mesh(at(float(i) - 1.0f, 0, -5));
    engine::Assets& a = w.resource_mut<engine::Assets>().bypass();
    w.get_mut<engine::Mesh3d>(e)->item.mesh = a.meshes.add(render::cube(0.5f));
  }
  w.spawn(engine::Camera{}, at(0, 0, 0), ecs::GlobalTransform{});
  const auto renderer = [&]() -> const render::Renderer& {
    return d.app.sub_app(ecs::RenderApp)->world.resource<engine::RenderDevice>().renderer;
  };
  for (std::size_t frame = 1; frame <= 3; ++frame) {
    d.app.update();  // the first builds the renderer
    const std::vector<render::ItemDraw>& draws = render::last_item_draws(renderer());
    EXPECT_EQ(std::size_t(std::count(draws.begin(), draws.end(), render::ItemDraw::Drawn)), frame);
  }
  EXPECT_EQ(render::waiting_uploads(renderer()), 0u);
}

// A render-only image keeps its bytes until the renderer has its copy; the next frame lets them go
// without a new version (the copy stays in place). One that was changed after its upload keeps the new
// bytes for their own upload. An image for the main world keeps its bytes.
TEST(RenderOnlyImages, DropTheirBytesOnceUploaded) {
  Drawing d;
  ecs::World& w = d.app.world();
  const auto picture = [](bool render_only) {
    render::Image image = render::solid_image(200, 100, 50, 255);
    image.render_only = render_only;
    return image;
  };
  engine::Assets& a = w.resource_mut<engine::Assets>().bypass();
  const render::Handle<render::Image> dropped = a.images.add(picture(true)), kept = a.images.add(picture(false));
  render::StandardMaterial look;
  look.base_color_texture = dropped;
  look.emissive_texture = kept;
  const ecs::Entity e = d.mesh(at(0, 0, -5));
  w.get_mut<engine::Mesh3d>(e)->item.material = a.materials.add(look);
  w.spawn(engine::Camera{}, at(0, 0, 0), ecs::GlobalTransform{});
  const auto renderer = [&]() -> const render::Renderer& {
    return d.app.sub_app(ecs::RenderApp)->world.resource<engine::RenderDevice>().renderer;
  };
  d.app.update();  // drawn: both uploaded
  const std::uint64_t version = a.images.version_of(dropped);
  EXPECT_FALSE(a.images.get(dropped)->data.empty());
  d.app.update();
  EXPECT_TRUE(a.images.get(dropped)->data.empty());
  EXPECT_EQ(a.images.version_of(dropped), version);
  EXPECT_EQ(render::resident_mip_levels(renderer(), a.images, dropped), std::optional<std::uint32_t>(1u));
  EXPECT_FALSE(a.images.get(kept)->data.empty());
  EXPECT_TRUE(render::renderer_errors(renderer()).empty());

  // Uploaded, then changed before the next frame lets its bytes go: the new bytes stay for their upload.
  const render::Handle<render::Image> changed = a.images.add(picture(true));
  look.base_color_texture = changed;
  *a.materials.edit(w.get<engine::Mesh3d>(e)->item.material) = look;
  d.app.update();
  *a.images.edit(changed) = picture(true);
  d.app.update();  // the first upload's bytes are not dropped: they were replaced
  EXPECT_FALSE(a.images.get(changed)->data.empty());
  d.app.update();  // the second's are
  EXPECT_TRUE(a.images.get(changed)->data.empty());
  EXPECT_TRUE(render::renderer_errors(renderer()).empty());
}

// A render-only mesh's lists leave the main world once its GPU copy is up, and it is still drawn; a
// plain mesh keeps them.
TEST(RenderOnlyMeshes, ReleasedAfterTheirUploadAndStillDrawn) {
  Drawing d;
  ecs::World& w = d.app.world();
  render::Mesh only = render::cube(0.5f);
  only.render_only = true;
  const auto released = w.resource_mut<engine::Assets>().bypass().meshes.add(std::move(only));
  const ecs::Entity e = d.mesh(at(-1, 0, -5));
  w.get_mut<engine::Mesh3d>(e)->item.mesh = released;
  d.mesh(at(1, 0, -5));
  w.spawn(engine::Camera{}, at(0, 0, 0), ecs::GlobalTransform{});
  const engine::Assets& assets = w.resource<engine::Assets>();
  const std::uint64_t version = assets.meshes.version_of(released);
  for (int frame = 0; frame < 3; ++frame) d.app.update();
  EXPECT_TRUE(assets.meshes.get(released)->positions.empty());
  EXPECT_TRUE(assets.meshes.get(released)->indices.empty());
  EXPECT_EQ(assets.meshes.version_of(released), version);
  EXPECT_FALSE(assets.meshes.get(d.cube)->positions.empty());
  const render::Renderer& renderer = d.app.sub_app(ecs::RenderApp)->world.resource<engine::RenderDevice>().renderer;
  const std::vector<render::ItemDraw>& draws = render::last_item_draws(renderer);
  EXPECT_EQ(std::count(draws.begin(), draws.end(), render::ItemDraw::Drawn), 2);
  EXPECT_TRUE(render::mesh_resident(renderer, assets.meshes, released));
}

}  // namespace
