/*
 * Checks how the preview's directory is found among the arguments, with three outcomes kept apart:
 * switch absent, path given, or path missing.
 */
#include <gtest/gtest.h>

#include "client/hunt_preview/output_dir.h"

using hunt_preview::DirRequest;
using hunt_preview::MissingDir;

TEST(HuntPreviewOutputDir, Cases) {
  const auto dir = [](std::vector<std::string> args) { return hunt_preview::output_dir_in(args); };
  EXPECT_TRUE(std::holds_alternative<std::monostate>(dir({"vantor", "--hunt"})));
  EXPECT_EQ(std::get<std::filesystem::path>(dir({"vantor", "--hunt-preview", "out/x"})), "out/x");
  // A single dash is taken as a path, while a word such as "--map" counts as the next switch and
  // leaves the directory missing.
  EXPECT_EQ(std::get<std::filesystem::path>(dir({"vantor", "--hunt-preview", "-"})), "-");
  // The first of two uses wins.
  EXPECT_EQ(std::get<std::filesystem::path>(dir({"vantor", "--hunt-preview", "a", "--hunt-preview", "b"})), "a");
  EXPECT_TRUE(std::holds_alternative<MissingDir>(dir({"vantor", "--hunt-preview"})));
  EXPECT_TRUE(std::holds_alternative<MissingDir>(dir({"vantor", "--hunt-preview", "--map"})));
}

TEST(HuntPreviewOutputDir, ReadsTheProcessArguments) {
  // The test binary runs without "--hunt-preview".
  EXPECT_EQ(hunt_preview::output_dir(), std::nullopt);
}
