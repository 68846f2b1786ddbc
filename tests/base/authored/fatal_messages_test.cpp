// A broken built-in document ends the program (status 101) with its fixed message and the reader's
// description; each case runs in a child process.
#include <gtest/gtest.h>

#include <zstd.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "game/maps/forest_manifest.h"
#include "game/maps/forest_sky.h"
#include "game/maps/sky.h"
#include "game/maps/surfaces.h"
#include "game/poses/rig.h"

namespace {

// The buffer starts at zstd's worst-case size, so compression has room, and is then cut to the
// byte count that was written.
std::vector<std::uint8_t> frame(const std::string& text) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(text.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

using BrokenDocumentDeathTest = ::testing::Test;

// The patterns are matched against the child's error output, and the leading ^ requires the fixed
// message to come first. The exit status is checked as well.
TEST(BrokenDocumentDeathTest, MessagesNameTheDocumentAndTheFault) {
  EXPECT_EXIT(poses::decode_pose_table(R"({"gait":{"walk":[],"run":[],"crouch":[]},"digits":[]})"),
              ::testing::ExitedWithCode(101), "^authored pose table: missing field `digit_curls` at line 1 column ");
  EXPECT_EXIT(maps::forest_look::decode_forest_sky(R"({"sky_size":1536,"specular_size":512,"specular_mips":10.0})"),
              ::testing::ExitedWithCode(101),
              "^embedded forest sky.json: invalid type: floating point `10.0`, expected u32 at line 1");
  // The frame is valid zstd, so this failure comes from the JSON inside; the next case passes raw
  // bytes and already stops at decompression.
  EXPECT_EXIT(maps::forest::decode_manifest(frame(R"({"version":-1})")), ::testing::ExitedWithCode(101),
              "^embedded forest manifest: invalid value: integer `-1`, expected u32");
  EXPECT_EXIT(maps::forest::decode_manifest(std::vector<std::uint8_t>{'{', '}', ' ', ' '}), ::testing::ExitedWithCode(101),
              "^valid embedded zstd stream: ");
  // Left open after the last key, so a case can append its own value and closing brace.
  const std::string night = R"({"sky_size": 0, "specular_size": 512, "specular_mips": 10, "diffuse_size": )";
  // A size that is fractional, negative or absent ends with the same message, with no reader
  // description after it. Leaving out the brace is a parse fault instead and does carry one.
  EXPECT_EXIT(maps::sky::night_sizes(night + "32.5}"), ::testing::ExitedWithCode(101), "^night sky.json size\n");
  EXPECT_EXIT(maps::sky::night_sizes(night + "-32}"), ::testing::ExitedWithCode(101), "^night sky.json size\n");
  EXPECT_EXIT(maps::sky::night_sizes(R"({"specular_size": 512, "specular_mips": 10})"), ::testing::ExitedWithCode(101),
              "^night sky.json size\n");
  EXPECT_EXIT(maps::sky::night_sizes(night + "32"), ::testing::ExitedWithCode(101),
              "^embedded night sky.json: EOF while parsing an object");
  EXPECT_EXIT(maps::surfaces::decode_surface_sizes(R"({"a": [1, 2]} x)"), ::testing::ExitedWithCode(101),
              "^assets/maps/surfaces/surfaces.json must parse: trailing characters");
}

// Shows that the helper and the fixture form are sound, so the deaths above come from the broken
// values. The extra "note" key is skipped, not refused.
TEST(BrokenDocument, WellFormedFixturesDecode) {
  const auto manifest = maps::forest::decode_manifest(frame(
      R"({"version":3,"materials":[],"meshes":[],"objects":[],"obstacles":[{"kind":"rock","min":[0,0,0],"max":[1,1,1]}],)"
      R"("grass_points":0,"source_tree_count":0,"source_nest_count":0,"note":"skipped"})"));
  EXPECT_EQ(manifest.version, 3u);
  EXPECT_EQ(manifest.obstacles.at(0).kind, "rock");
  // Without an argument the shipped night description is read.
  const auto night = maps::sky::night_sizes();
  EXPECT_EQ(night.specular_size, 512u);
  EXPECT_EQ(night.specular_mips, 10u);
  EXPECT_EQ(night.diffuse_size, 32u);
  // Its sky size, of any value or none, changes nothing.
  EXPECT_EQ(maps::sky::night_sizes(R"({"specular_size": 512, "specular_mips": 10, "diffuse_size": 32, "sky_size": 1.5})")
                .diffuse_size, 32u);
}

}  // namespace
