#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "client/map_look/reference_check.h"
#include "client/map_look/stills.h"
#include "client/maps/forest.h"
#include "client/maps/scene.h"
#include "game/maps/forest_dens.h"
#include "engine/ui_layout/still.h"

namespace {

// When a change alters the maps' look on purpose, regenerate the references with
//   SDL_VIDEODRIVER=offscreen build/tools/map_stills/map_stills --references
// look at them and commit them.
std::filesystem::path references() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/client/map_look/references";
}

TEST(MapLookStills, HalvingAndComparing) {
  render::Pixels a{{4, 2}, std::vector<std::uint8_t>(32, 0)};
  for (std::size_t i = 0; i < 8; ++i) a.rgba[4 * i] = static_cast<std::uint8_t>(i * 30);  // red 0, 30, .. 210
  const render::Pixels half = map_look::half_size(a);
  ASSERT_EQ(half.size, glm::uvec2(2, 1));
  EXPECT_EQ(half.rgba[0], (0 + 30 + 120 + 150 + 2) / 4);
  EXPECT_EQ(half.rgba[4], (60 + 90 + 180 + 210 + 2) / 4);

  render::Pixels b = a;
  EXPECT_EQ(map_look::compare(a, b).mean, 0.0);
  b.rgba[0] += 9;  // one pixel of eight off by more than 8
  b.rgba[5] += 3;
  const map_look::Difference d = map_look::compare(a, b);
  EXPECT_TRUE(d.same_size);
  EXPECT_DOUBLE_EQ(d.share_off, 1.0 / 8.0);
  EXPECT_DOUBLE_EQ(d.mean, 12.0 / (255.0 * 3.0 * 8.0));
  EXPECT_FALSE(map_look::compare(a, half).same_size);
}

// Every layout map in both themes from its overview camera matches its looked-at reference.
TEST(MapLookStills, EveryLayoutMapMatchesItsReference) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "vantor-map-look";
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map)) continue;
    for (const bool classic : {true, false}) {
      const std::string name = map_look::still_name(map, classic);
      SCOPED_TRACE(name);
      const map_look::Still still = map_look::overview_still(rig->renderer, map, classic);
      EXPECT_TRUE(still.renderer_errors.empty()) << still.renderer_errors.front();
      EXPECT_EQ(still.non_finite, 0u);
      EXPECT_TRUE(still.models_dressed);
      EXPECT_LT(still.submitted_triangles, still.held_triangles);  // the parts out of view are left out
      ASSERT_EQ(still.pixels.size, map_look::still_size);
      ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(
          still.pixels, references(), name, out, " (map_stills --references regenerates the references)"));
    }
  }
}

// lantern_wilds from each of its views under the forest's light matches its looked-at reference.
TEST(MapLookStills, EveryForestViewMatchesItsReference) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "vantor-map-look";
  for (std::size_t v = 0; v < maps::forest::forest_views().size(); ++v) {
    const std::string name = map_look::forest_still_name(v);
    SCOPED_TRACE(name);
    const map_look::Still still = map_look::forest_still(rig->renderer, v);
    EXPECT_TRUE(still.renderer_errors.empty()) << still.renderer_errors.front();
    ASSERT_EQ(still.pixels.size, map_look::still_size);
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(still.pixels, references(), name, out, ""));
  }
}

// The den 0 view takes in the den's floor and every bird of its flock at the still's time: a view under
// or inside the flock shows the floor alone.
TEST(MapLookStills, TheDenViewTakesInTheDenAndItsFlock) {
  const auto views = maps::forest::forest_views();
  const auto view = std::find_if(views.begin(), views.end(), [](const maps::forest::ForestView& v) { return v.name == "den0"; });
  ASSERT_NE(view, views.end());
  const math::Transform eye = maps::forest::view_transform(*view);
  const float tan_y = std::tan(0.5f * view->fov);
  const float tan_x = tan_y * static_cast<float>(map_look::still_size.x) / static_cast<float>(map_look::still_size.y);
  const auto in_view = [&](glm::vec3 p) {
    const glm::vec3 local = glm::inverse(eye.rotation) * (p - eye.translation);
    const float ahead = -local.z;
    return ahead > 0.0f && std::abs(local.x) < tan_x * ahead && std::abs(local.y) < tan_y * ahead;
  };
  const maps::forest_dens::Den& den = maps::forest_dens::den_layout().dens.at(0);
  ASSERT_GT(den.birds, 0u);
  EXPECT_TRUE(in_view(den.position));
  for (std::uint32_t j = 0; j < den.birds; ++j) {
    SCOPED_TRACE(j);
    EXPECT_TRUE(in_view(maps::forest_dens::bird_pose(den, 0, j, map_look::STILL_TIME).position));
  }
}

}  // namespace
