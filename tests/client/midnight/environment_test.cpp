#include <gtest/gtest.h>

#include "client/midnight/environment.h"

namespace midnight {
namespace {

TEST(CameraEffects, ByLookAndAntiAliasing) {
  const struct {
    bool classic;
    Quality aa;
    std::uint32_t samples;
    bool fxaa;
    bool bloom;
  } cases[] = {
      {true, Quality::High, 4, false, false}, {true, Quality::Low, 1, true, false}, {true, Quality::Off, 1, false, false},
      {false, Quality::High, 1, true, true},  {false, Quality::Low, 1, true, true}, {false, Quality::Off, 1, false, true},
  };
  for (const auto& c : cases) {
    const CameraEffects e = camera_effects(c.classic, c.aa);
    EXPECT_EQ(e.samples, c.samples) << c.classic << int(c.aa);
    EXPECT_EQ(e.gun_fxaa, c.fxaa) << c.classic << int(c.aa);
    EXPECT_EQ(e.world_bloom.has_value(), c.bloom) << c.classic << int(c.aa);
  }
  EXPECT_FLOAT_EQ(camera_effects(false, Quality::High).world_bloom->intensity, 0.17f);
}

TEST(CameraEffects, FixedLooksOfCourtyardAndForest) {
  EXPECT_FALSE(classic_look(MapId::Courtyard, Theme::Classic));
  EXPECT_TRUE(classic_look(MapId::LanternWilds, Theme::Future));
  EXPECT_TRUE(classic_look(MapId::Gallery, Theme::Classic));
  EXPECT_FALSE(classic_look(MapId::Gallery, Theme::Future));
}

}  // namespace
}  // namespace midnight
