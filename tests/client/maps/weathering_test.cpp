#include <gtest/gtest.h>

#include <map>

#include "client/maps/weathering.h"

namespace {

using maps::kit::WearKind;
using maps::kit::WearMark;

maps::layout::Layout with_boxes(MapId map, std::vector<maps::layout::LayoutPiece> pieces) {
  maps::layout::Layout layout;
  layout.map = map;
  layout.half_extents = {40.0f, 40.0f};
  layout.pieces = std::move(pieces);
  return layout;
}

TEST(Weathering, AFreightCarGetsItsMarksInOrderMirroredOnTheOtherSide) {
  const struct {
    float x, y, z;
    WearKind kind;
    bool turned;
  } want[] = {
      {8.86f, 0.016f, 0.6f, WearKind::OilStain, false},   {8.86f, 0.016f, 9.8f, WearKind::OilStain, false},
      {10.0f, 0.016f, 2.82f, WearKind::OilStain, true},   {8.98f, 1.25f, -0.2f, WearKind::WallWash, false},
      {8.98f, 1.25f, 3.8f, WearKind::WallWash, false},    {8.98f, 1.25f, 7.8f, WearKind::WallWash, false},
      {8.98f, 1.25f, 11.2f, WearKind::WallWash, false},   {11.02f, 1.35f, 6.0f, WearKind::WallWash, false},
      {9.6f, 2.528f, 0.8f, WearKind::OxideStain, true},   {10.5f, 2.528f, 8.6f, WearKind::OxideStain, false},
      {10.0f, 0.011f, 2.76f, WearKind::Gutter, false},
  };
  for (const float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    const auto marks = maps::kit::wear_marks(with_boxes(MapId::Switchyard, {{"freight car", {10 * side, 1, 5}, {2, 3, 4}}}));
    ASSERT_EQ(marks.size(), std::size(want));
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_NEAR(marks[i].position.x, want[i].x * side, 1e-4f) << i;
      EXPECT_NEAR(marks[i].position.y, want[i].y, 1e-4f) << i;
      EXPECT_NEAR(marks[i].position.z, want[i].z, 1e-4f) << i;
      EXPECT_EQ(marks[i].kind, want[i].kind) << i;
      EXPECT_EQ(marks[i].turned, want[i].turned) << i;
    }
  }
}

TEST(Weathering, TheSignOfZeroPicksTheSideAndOtherNamesGetNothing) {
  const auto plus = maps::kit::wear_marks(with_boxes(MapId::Switchyard, {{"survey crate", {0.0f, 0.5f, 0}, {2, 1, 2}}}));
  const auto minus = maps::kit::wear_marks(with_boxes(MapId::Switchyard, {{"survey crate", {-0.0f, 0.5f, 0}, {2, 1, 2}}}));
  ASSERT_EQ(plus.size(), 2u);
  ASSERT_EQ(minus.size(), 2u);
  EXPECT_NEAR(plus[0].position.x, -1.018f, 1e-5f);
  EXPECT_NEAR(minus[0].position.x, 1.018f, 1e-5f);
  // "low tidal baffle" shares the tidal baffle's rule.
  EXPECT_EQ(maps::kit::wear_marks(with_boxes(MapId::Switchyard, {{"low tidal baffle", {3, 0.5f, 1}, {1, 1, 1}}})).size(), 2u);
  for (const char* name : {"shuttle car", "Freight Car", "freight car ", "wall"}) {
    EXPECT_TRUE(maps::kit::wear_marks(with_boxes(MapId::Switchyard, {{name, {3, 1, 3}, {2, 2, 2}}})).empty()) << name;
  }
  // The breakwater alone adds its 18 salt lines, two boxes each.
  const auto salt = maps::kit::wear_marks(with_boxes(MapId::Breakwater, {}));
  ASSERT_EQ(salt.size(), 18u);
  EXPECT_EQ(maps::kit::wear_boxes(salt).size(), 36u);
  EXPECT_EQ(salt.front().position, glm::vec3(-27.02f, 1.05f, -32.0f));
  EXPECT_EQ(salt.back().position, glm::vec3(27.02f, 1.05f, 32.0f));
}

TEST(Weathering, EachKindMakesItsFixedNumberOfBoxes) {
  const std::map<WearKind, std::size_t> counts = {{WearKind::OilStain, 3}, {WearKind::OxideStain, 3}, {WearKind::WallWash, 2}, {WearKind::Gutter, 2},
                                                   {WearKind::Hatch, 2},    {WearKind::SaltRosette, 7}, {WearKind::SaltLine, 2}};
  for (const auto& [kind, count] : counts) {
    for (const bool turned : {false, true}) {
      EXPECT_EQ(maps::kit::wear_boxes({WearMark{{1, 0, 2}, kind, turned}}).size(), count) << static_cast<int>(kind);
    }
  }
  // A turned wash swaps its extents and moves its oil streak along x.
  const auto wash = maps::kit::wear_boxes({WearMark{{1, 1, 2}, WearKind::WallWash, true}});
  EXPECT_EQ(wash[0].size.x, 2.805f);
  EXPECT_EQ(wash[0].size.z, 0.04f);
  EXPECT_NEAR(wash[1].centre.x, 1.4125f, 1e-6f);
  EXPECT_EQ(wash[1].centre.z, 2.0f);
  // Rosette bars point away from the centre: the bar's long x axis turned by -theta lies along the radius.
  const auto rosette = maps::kit::wear_boxes({WearMark{{0, 0, 0}, WearKind::SaltRosette, false}});
  for (std::size_t k = 1; k < rosette.size(); ++k) {
    const glm::vec3 along = rosette[k].rotation * glm::vec3(1, 0, 0);
    const glm::vec3 radial = glm::normalize(glm::vec3(rosette[k].centre.x, 0, rosette[k].centre.z));
    EXPECT_NEAR(glm::dot(along, radial), 1.0f, 1e-5f) << k;
  }
}

TEST(Weathering, MarksVaryWithPositionAndKindOnly) {
  const WearMark a{{3.01f, 0.0f, 4.0f}, WearKind::OilStain, false};
  const WearMark same{{3.0f, 0.5f, 4.01f}, WearKind::OilStain, false};  // the same cell of 1/20 m
  const WearMark other{{3.0f, 0.0f, 4.0f}, WearKind::OxideStain, false};
  for (std::uint32_t salt = 0; salt < 16; ++salt) {
    EXPECT_EQ(maps::kit::wear_hash(a, salt), maps::kit::wear_hash(same, salt));
    EXPECT_NE(maps::kit::wear_hash(a, salt), maps::kit::wear_hash(other, salt));
    const float h = maps::kit::wear_hash(a, salt);
    EXPECT_GE(h, 0.0f);
    EXPECT_LE(h, 1.0f);
  }
  // Out-of-range and NaN positions saturate instead of overflowing.
  const WearMark far{{1e30f, 0, -1e30f}, WearKind::Hatch, false}, nan{{NAN, 0, NAN}, WearKind::Hatch, false};
  EXPECT_GE(maps::kit::wear_hash(far, 3), 0.0f);
  EXPECT_EQ(maps::kit::wear_hash(nan, 3), maps::kit::wear_hash(WearMark{{0, 0, 0}, WearKind::Hatch, false}, 3));
}

}  // namespace
