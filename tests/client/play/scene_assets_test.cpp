#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "client/maps/models.h"
#include "client/maps/paints.h"
#include "client/maps/scene.h"
#include "client/play/setup.h"
#include "engine/render/gl_state.h"
#include "engine/ui_layout/still.h"

namespace {

// What the stores hold and what the renderer keeps on the GPU, entry by entry.
struct Held {
  std::size_t meshes = 0, images = 0, materials = 0, inverse_binds = 0;
  std::size_t gpu_meshes = 0, gpu_images = 0, gpu_materials = 0;
  std::size_t drawn = 0;  // Mesh3d entities
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
  return out << "stores " << h.meshes << "/" << h.images << "/" << h.materials << "/" << h.inverse_binds << ", gpu " << h.gpu_meshes
             << "/" << h.gpu_images << "/" << h.gpu_materials << ", drawn " << h.drawn;
}

struct MapChanges {
  ui_layout::StillRig& rig;
  ecs::App app;

  explicit MapChanges(ui_layout::StillRig& r) : rig(r) {
    app.insert_resource(engine::Assets{});
    app.init_resource<Controls>();
    Settings settings;
    settings.theme = Theme::Future;
    app.insert_resource(settings);
    maps::kit::install(app);
    app.add_systems(ecs::Update, play::rebuild_map_scene);
    app.add_systems(ecs::Last, engine::collect_unused_assets);
    render::Camera camera;
    camera.projection = render::Perspective{1.0f, 0.05f, 800.0f};
    const math::Transform eye = maps::overview_camera(MapId::Gallery);
    app.world().spawn(engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  }

  void frame() {
    app.update();
    const engine::Assets& assets = app.world().resource<engine::Assets>();
    render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(app.world()), {160, 90});
  }

  // The map's scene built through a map change, its model loaded, dressed and merged.
  void change_to(MapId map) {
    app.world().resource_mut<Settings>()->map = map;
    app.world().resource_mut<Controls>()->arena_rebuilt = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      frame();
      ecs::World& world = app.world();
      const bool loading = world.query<const maps::kit::MapKit, ecs::Without<maps::kit::MergedPieces>>().count() > 0;
      const bool dressing = world.query<const gltf::MaterialName, ecs::Without<maps::kit::Dressed>>().count() > 0;
      if (!loading && !dressing) break;
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the model of map " << static_cast<int>(map) << " never settled";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The frees of the last frame reach the GPU copies in the next one.
    for (int i = 0; i < 2; ++i) frame();
  }

  Held held() {
    const engine::Assets& a = app.world().resource<engine::Assets>();
    const render::RendererState& gpu = *rig.renderer.state;
    return {a.meshes.size(), a.images.size(), a.materials.size(), a.inverse_binds.size(), gpu.meshes.size(), gpu.images.size(),
            gpu.materials.size(), app.world().query<const engine::Mesh3d>().count()};
  }
};

// Five map changes (through a kit map without a model, the night city, the forest and a model map)
// back to the first map leave the stores and the GPU copies at one scene's: each rebuild frees what
// the previous map's scene held.
TEST(SceneAssets, FiveMapChangesLeaveStoresAndGpuCopiesAtOneScenes) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  MapChanges changes(*rig);
  changes.change_to(MapId::Gallery);
  const Held one = changes.held();
  EXPECT_GT(one.gpu_meshes, 0u);
  EXPECT_GT(one.gpu_images, 0u);
  for (const MapId map : {MapId::Breakwater, MapId::Courtyard, MapId::LanternWilds, MapId::NightShuttle, MapId::Gallery}) {
    changes.change_to(map);
    if (::testing::Test::HasFatalFailure()) return;
    // Only a model map keeps a paint table: the previous map's paints go with its scene.
    EXPECT_EQ(changes.app.world().has_resource<maps::kit::KitPaint>(), maps::kit::has_model(map)) << static_cast<int>(map);
  }
  EXPECT_EQ(changes.held(), one);
}

}  // namespace

namespace {

// Each map's scene, built a second time after the other four, has the renderer hold the bytes it held
// the first time: its textures, buffers, shadow maps and targets, none left over from another map.
TEST(SceneAssets, RendererHoldsTheSameBytesEachTimeAMapComesBack) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  MapChanges changes(*rig);
  const std::array<MapId, 5> maps = {MapId::Gallery, MapId::Breakwater, MapId::Courtyard, MapId::LanternWilds, MapId::NightShuttle};
  std::array<render::HeldBytes, 5> first{};
  for (std::size_t i = 0; i < maps.size(); ++i) {
    changes.change_to(maps[i]);
    if (::testing::Test::HasFatalFailure()) return;
    first[i] = render::held_bytes(rig->renderer);
    EXPECT_GT(first[i].textures, 0u) << static_cast<int>(maps[i]);
  }
  for (std::size_t i = 0; i < maps.size(); ++i) {
    changes.change_to(maps[i]);
    if (::testing::Test::HasFatalFailure()) return;
    const render::HeldBytes again = render::held_bytes(rig->renderer);
    EXPECT_EQ(again.textures, first[i].textures) << static_cast<int>(maps[i]);
    EXPECT_EQ(again.buffers, first[i].buffers) << static_cast<int>(maps[i]);
    EXPECT_EQ(again.shadow_maps, first[i].shadow_maps) << static_cast<int>(maps[i]);
    EXPECT_EQ(again.targets, first[i].targets) << static_cast<int>(maps[i]);
  }
}

}  // namespace
