#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "client/lightmaps/apply.h"
#include "client/lightmaps/side_file.h"
#include "client/maps/scene.h"

namespace {

// The bake the game embeds charts the night city's 30 lit meshes (floor, frames, panels and bronze, the
// three surface batches, domes and cupolas, rings, arches, ramps, kiosk and covers), from 36 corners to
// 23,688, and the courtyard as the game builds it claims every entry without a warning.
constexpr std::size_t kEntries = 30;
constexpr std::size_t kFewestCorners = 36;
constexpr std::size_t kMostCorners = 23688;

TEST(CourtyardBake, EveryEntryIsChartedAndClaimed) {
  const lightmaps::UvTable table = lightmaps::read_side_file(lightmaps::embedded_data().uv);
  ASSERT_EQ(table.size(), kEntries);
  std::size_t fewest = SIZE_MAX, most = 0;
  for (const auto& [key, uvs] : table) {
    fewest = std::min(fewest, uvs.size());
    most = std::max(most, uvs.size());
  }
  EXPECT_EQ(fewest, kFewestCorners);
  EXPECT_EQ(most, kMostCorners);

  ::unsetenv("VANTOR_LIGHTMAPS");
  ecs::App app;
  Settings settings;
  settings.map = MapId::Courtyard;
  app.insert_resource(settings);
  app.insert_resource(engine::Assets{});
  app.insert_resource(lightmaps::embedded_data());
  app.add_systems(ecs::Update, lightmaps::apply);
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    maps::build_map_scene(commands, app.world().resource_mut<engine::Assets>().bypass(), false, MapId::Courtyard);
    queue.apply(app.world());
  }
  testing::internal::CaptureStderr();
  app.update();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::size_t lit = 0;
  app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) { lit += m.item.lightmap ? 1 : 0; });
  EXPECT_EQ(lit, kEntries);
}

}  // namespace
