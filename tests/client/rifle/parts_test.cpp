#include "client/rifle/parts.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewModelHolders, StartEmptyWithNoOutfitShown) {
  const rifle::ViewArms arms;
  EXPECT_TRUE(arms.scenes.empty());
  EXPECT_FALSE(arms.ready);
  EXPECT_FALSE(arms.scene.has_value());
  EXPECT_EQ(arms.outfit, rifle::NO_OUTFIT);
  for (const glm::vec3& p : arms.rest) EXPECT_EQ(p, glm::vec3(0.0f));
  const rifle::ViewGloves gloves;
  EXPECT_FALSE(gloves.leather.has_value());
  EXPECT_FALSE(gloves.scene.has_value());
  EXPECT_FALSE(gloves.ready);
}

TEST(ViewModelMarkers, ArmFlagsStartOnTheTriggerArm) {
  EXPECT_FALSE(rifle::HandPart{}.off_arm);
  EXPECT_FALSE(rifle::UpperArmPart{}.off_arm);
  EXPECT_FALSE(rifle::CuffPart{}.off_arm);
  EXPECT_EQ(alignof(rifle::GloveDigit), 16u);
}

}  // namespace
