// The animation check's install: nothing without its option, not even a look at the environment; with
// it the check clock, the resource and a presented resource for each cosmetics variable that names one.
#include "client/anim_check/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

struct Env {
  const char* name;
  Env(const char* n, const char* value) : name(n) { ::setenv(n, value, 1); }
  ~Env() { ::unsetenv(name); }
};

TEST(AnimInstall, WithoutItsOptionNothingIsAddedAndWithItTheNamedCosmeticsArePresented) {
  const Env outfits("ANIM_CHECK_OUTFITS", "wraith,arctic");
  const Env decal("ANIM_CHECK_DECAL", "no-such-decal");
  ecs::App off;
  anim_check::install(off, {"vantor", "--anim-checks", "x"});
  EXPECT_FALSE(off.world().has_resource<anim_check::AnimCheck>());
  EXPECT_FALSE(off.world().has_resource<anim_check::AnimCosmetics>());
  EXPECT_FALSE(off.world().resource<ecs::TimeUpdateStrategy>().manual);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor_anim_install_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ecs::App on;
  anim_check::install(on, {"vantor", "--anim-check", dir.string(), "--anim-check", "elsewhere"});
  ASSERT_TRUE(on.world().has_resource<anim_check::AnimCheck>());
  const anim_check::AnimCheck& check = on.world().resource<anim_check::AnimCheck>();
  EXPECT_EQ(check.dir, dir);
  EXPECT_EQ(check.clock, 0u);
  EXPECT_TRUE(check.captures.empty());
  EXPECT_TRUE(std::isnan(check.standing_low) && std::isnan(check.standing_high));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(on.world().resource<ecs::TimeUpdateStrategy>().manual, ecs::CHECK_FRAME_TIME);
  const anim_check::AnimCosmetics& cosmetics = on.world().resource<anim_check::AnimCosmetics>();
  EXPECT_TRUE(cosmetics.outfits && cosmetics.decal_asked);
  EXPECT_TRUE(on.world().has_resource<skins::PresentedOutfits>());
  EXPECT_FALSE(on.world().has_resource<decals::PresentedDecals>());  // the slug names no decal
  EXPECT_FALSE(on.world().has_resource<rifle_models::PresentedRifles>());
  std::filesystem::remove_all(dir);
}

}  // namespace
