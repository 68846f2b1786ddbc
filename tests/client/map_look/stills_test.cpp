#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "client/map_look/reference_check.h"
#include "client/map_look/stills.h"
#include "client/forest_look/look.h"
#include "client/maps/forest.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_life.h"
#include "client/maps/scene.h"
#include "client/tonemap/single_tonemap.h"
#include "client/view/records.h"
#include "game/maps/forest_dens.h"
#include "engine/engine/engine.h"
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

  // A failed match says where the pixels off lie.
  EXPECT_EQ(map_look_check::where_off(a, a), "no pixel is off by more than 8");
  b.rgba[4 * 6 + 2] = 255;  // a second pixel off, in the second row
  EXPECT_EQ(map_look_check::where_off(a, b), "2 pixels off lie in x 0-2, y 0-1 of 4 x 2");
  EXPECT_EQ(map_look_check::where_off(a, half), "the sizes differ");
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

// lantern_wilds from each of its views in the game's LOW frame, and the start in its HIGH frame, matches
// its looked-at reference, every forest surface dressed.
TEST(MapLookStills, EveryForestStillMatchesItsReference) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const std::optional<map_look::ForestShaders> shaders = map_look::prepare_forest(rig->renderer);
  ASSERT_TRUE(shaders);
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "vantor-map-look";
  for (const map_look::ForestStill& shown : map_look::forest_stills()) {
    const std::string name = map_look::forest_still_name(shown);
    SCOPED_TRACE(name);
    const map_look::Still still = map_look::forest_still(rig->renderer, *shaders, shown);
    EXPECT_TRUE(still.renderer_errors.empty()) << still.renderer_errors.front();
    EXPECT_TRUE(still.models_dressed);
    ASSERT_EQ(still.pixels.size, map_look::still_size);
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(
        still.pixels, references(), name, out, " (map_stills --references regenerates the references)"));
  }
}

// A forest still is drawn in the game's frame of its setting: the world camera under the forest's sky,
// image light, bloom and fog, handing its picture to the weapon camera, which grades it as the game does
// and smooths it with FXAA (anti-aliasing LOW); the volumetric fog, its sun and the ambient occlusion at
// HIGH shadows only, so that the ground fog volume the build spawns is drawn there alone. The motes
// drift about the eye, and through the scope they are gone.
TEST(MapLookStills, AForestStillIsTheGamesFrameOfItsSetting) {
  const auto views = maps::forest::forest_views();
  const auto scoped = static_cast<std::size_t>(
      std::find_if(views.begin(), views.end(), [](const maps::forest::ForestView& v) { return v.fov == maps::forest::SCOPED_FOV; }) -
      views.begin());
  ASSERT_LT(scoped, views.size());
  struct Row {
    map_look::ForestStill still;
    bool high;
    bool motes;
  };
  const Row rows[] = {
      {{0, Shadows::Low}, false, true},
      {{0, Shadows::High}, true, true},
      {{scoped, Shadows::Low}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(map_look::forest_still_name(row.still));
    const std::unique_ptr<map_look::ForestStage> stage = map_look::stage_forest({}, row.still);
    std::size_t shown = 0, motes = 0;
    stage->world.query<const maps::forest_life::Mote, const ecs::GlobalTransform>().each(
        [&](const maps::forest_life::Mote&, const ecs::GlobalTransform& at) {
          ++motes;
          shown += glm::length(glm::vec3(at.matrix[0])) > 0.0f;
        });
    EXPECT_EQ(motes, maps::forest_life::MOTE_COUNT);
    if (row.motes) {
      EXPECT_GT(shown, 0u);
    } else {
      EXPECT_EQ(shown, 0u);
    }
    const render::Frame frame = engine::extract_frame(stage->world);
    ASSERT_EQ(frame.cameras.size(), 2u);
    const auto by_order = [&](std::int32_t order) {
      return std::find_if(frame.cameras.begin(), frame.cameras.end(), [&](const render::Camera& c) { return c.order == order; });
    };
    const auto world = by_order(0), gun = by_order(1);
    ASSERT_NE(world, frame.cameras.end());
    ASSERT_NE(gun, frame.cameras.end());
    EXPECT_TRUE(world->hdr);
    EXPECT_TRUE(world->skybox.has_value());
    EXPECT_TRUE(world->environment.has_value());
    EXPECT_EQ(world->bloom, maps::forest_look::forest_bloom());
    ASSERT_TRUE(world->fog.has_value());
    EXPECT_EQ(world->fog->end, maps::forest::FOG_END);
    EXPECT_EQ(world->output, render::CameraOutput::Skip);
    EXPECT_EQ(world->volumetric_fog.has_value(), row.high);
    EXPECT_EQ(world->ambient_occlusion.has_value(), row.high);
    EXPECT_FALSE(world->taa.has_value());
    render::ColorGrading graded = maps::forest_look::forest_grading();
    graded.global.exposure += tonemap::exposure_offset(MapId::LanternWilds);
    EXPECT_EQ(gun->grading, graded);
    EXPECT_TRUE(gun->fxaa);
    EXPECT_EQ(gun->output, render::CameraOutput::Write);
    EXPECT_EQ(frame.fog_volumes.size(), 1u);
    const auto volumetric = std::count_if(frame.directional_lights.begin(), frame.directional_lights.end(),
                                          [](const render::DirectionalLight& l) { return l.volumetric; });
    EXPECT_EQ(volumetric, row.high ? 1 : 0);
    EXPECT_EQ(frame.shadow_map_size, row.high ? 4096u : 2048u);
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

// Where a point falls in a still from its world camera, as shares of the picture's half width and half
// height off its centre (beyond 1 it is out of the picture); nothing behind the eye.
std::optional<glm::vec2> in_still(ecs::World& world, glm::vec3 p) {
  std::optional<glm::vec2> at;
  world.query<const WorldCamera, const engine::Camera, const ecs::GlobalTransform>().each(
      [&](const WorldCamera&, const engine::Camera& camera, const ecs::GlobalTransform& eye) {
        const glm::vec3 local = glm::vec3(glm::inverse(eye.matrix) * glm::vec4(p, 1.0f));
        const float ahead = -local.z;
        if (!(ahead > 0.0f)) return;
        const float tan_y = std::tan(0.5f * std::get<render::Perspective>(camera.camera.projection).fov_y);
        const float tan_x = tan_y * static_cast<float>(map_look::still_size.x) / static_cast<float>(map_look::still_size.y);
        at = glm::vec2(local.x / (tan_x * ahead), local.y / (tan_y * ahead));
      });
  return at;
}

glm::vec3 eye_of(ecs::World& world) {
  glm::vec3 eye{0.0f};
  world.query<const WorldCamera, const ecs::GlobalTransform>().each(
      [&](const WorldCamera&, const ecs::GlobalTransform& at) { eye = glm::vec3(at.matrix[3]); });
  return eye;
}

// The bird close-up's world camera, staged as the still is, has den 0's bird in the middle of its picture
// where the flock poses it at the still's time, from a few metres, its wings whole inside the picture; the
// floor close-up takes in, from under two metres, at least two of the den's ring pebbles that stand out of
// its floor's lifted skin (which covers most of them).
TEST(MapLookStills, TheCloseUpsShowDenZerosBirdAndPebblesUpClose) {
  constexpr float MIDDLE = 0.1f;  // of the half width and half height
  const auto close_up = [](map_look::ForestCloseUp kind) {
    const auto stills = map_look::forest_stills();
    const auto found = std::find_if(stills.begin(), stills.end(), [&](const map_look::ForestStill& s) { return s.close_up == kind; });
    EXPECT_NE(found, stills.end());
    return found == stills.end() ? map_look::ForestStill{} : *found;
  };
  {
    SCOPED_TRACE("bird");
    const std::unique_ptr<map_look::ForestStage> stage = map_look::stage_forest({}, close_up(map_look::ForestCloseUp::DenBird));
    ecs::World& world = stage->world;
    const maps::forest_dens::Den& den = maps::forest_dens::den_layout().dens.at(map_look::CLOSE_UP_DEN);
    const glm::vec3 centre =
        maps::forest_dens::bird_pose(den, map_look::CLOSE_UP_DEN, map_look::CLOSE_UP_BIRD, map_look::STILL_TIME).position;
    std::size_t roots = 0;
    world.query<const maps::forest_dens::DenBird, const ecs::GlobalTransform>().each(
        [&](const maps::forest_dens::DenBird& bird, const ecs::GlobalTransform& at) {
          if (bird.den != map_look::CLOSE_UP_DEN || bird.bird != map_look::CLOSE_UP_BIRD) return;
          ++roots;
          EXPECT_LT(glm::distance(glm::vec3(at.matrix[3]), centre), 1e-3f);  // the flock has posed it
        });
    EXPECT_EQ(roots, 1u);
    const std::optional<glm::vec2> middle = in_still(world, centre);
    ASSERT_TRUE(middle);
    EXPECT_LT(std::abs(middle->x), MIDDLE);
    EXPECT_LT(std::abs(middle->y), MIDDLE);
    const float off = glm::distance(eye_of(world), centre);
    EXPECT_GT(off, 1.5f);
    EXPECT_LT(off, 5.0f);
    std::size_t wings = 0;
    world.query<const maps::forest_dens::DenWing, const ecs::GlobalTransform>().each(
        [&](const maps::forest_dens::DenWing& wing, const ecs::GlobalTransform& at) {
          if (wing.den != map_look::CLOSE_UP_DEN || wing.bird != map_look::CLOSE_UP_BIRD) return;
          ++wings;
          for (const glm::vec3 corner : maps::forest_dens::wing_mesh(wing.side).positions) {
            const std::optional<glm::vec2> seen = in_still(world, glm::vec3(at.matrix * glm::vec4(corner, 1.0f)));
            ASSERT_TRUE(seen);
            EXPECT_LT(std::max(std::abs(seen->x), std::abs(seen->y)), 1.0f);
          }
        });
    EXPECT_EQ(wings, 2u);
  }
  {
    SCOPED_TRACE("floor");
    const std::unique_ptr<map_look::ForestStage> stage = map_look::stage_forest({}, close_up(map_look::ForestCloseUp::DenFloor));
    ecs::World& world = stage->world;
    std::size_t shown = 0;
    for (const glm::vec2 p : map_look::standing_pebbles()) {
      const glm::vec3 pebble(p.x, maps::forest_life::ground_height(p.x, p.y), p.y);
      const std::optional<glm::vec2> at = in_still(world, pebble);
      shown += at && std::max(std::abs(at->x), std::abs(at->y)) < 0.9f && glm::distance(eye_of(world), pebble) < 2.0f;
    }
    EXPECT_GE(shown, 2u);
  }
}

}  // namespace
