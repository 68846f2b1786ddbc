// The knife check's install: nothing without its option; with it the folder, the check clock and a
// fresh `KnifeCheck`.
#include "client/knife_check/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

TEST(KnifeInstall, WithoutItsOptionNothingIsAddedAndWithItTheRunStartsAtFrameZero) {
  ecs::App off;
  // The folder must be the argument after the option. In the joined form "--knife-check=out" the
  // option is not recognised, so no resource is added and the clock stays automatic.
  knife_check::install(off, {"vantor", "--knife-check=out"});
  EXPECT_FALSE(off.world().has_resource<knife_check::KnifeCheck>());
  EXPECT_FALSE(off.world().resource<ecs::TimeUpdateStrategy>().manual);

  // The process id keeps two runs at once apart. Clearing the folder first means that finding it
  // at the end proves `install` created it.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor_knife_install_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ecs::App on;
  knife_check::install(on, {"vantor", "--knife-check", dir.string()});
  ASSERT_TRUE(on.world().has_resource<knife_check::KnifeCheck>());
  const knife_check::KnifeCheck& check = on.world().resource<knife_check::KnifeCheck>();
  EXPECT_EQ(check.dir, dir);
  EXPECT_EQ(check.frame, 0u);
  EXPECT_TRUE(check.files.empty() && check.states.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // The manual step gives each frame the same length, so script frames stand for fixed times.
  EXPECT_EQ(on.world().resource<ecs::TimeUpdateStrategy>().manual, ecs::CHECK_FRAME_TIME);
  std::filesystem::remove_all(dir);
}

}  // namespace
