/*
 * Pins how raw sound settings become usable values: unknown music ids, impossible volumes and
 * blank device names fall back to a default instead of failing. The same values are stepped by
 * functions that take the current value and a flag, where true moves backwards or down. The
 * functions get their whole input as arguments here, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/sound/music.h"

TEST(MusicChoice, CanonicalValuesAndLabels) {
  const struct {
    std::string_view setting;
    std::string_view id;
    std::string_view label;
  } cases[] = {
      {"round-win-4", "round-win-4", "ROUND WIN 4"},
      {"random", "random", "RANDOM"},
      {"off", "off", "OFF"},
      {"ROUND-WIN-2", "round-win", "ROUND WIN"},
      {"round-win-7", "round-win", "ROUND WIN"},
      {"Random", "round-win", "ROUND WIN"},
      {"", "round-win", "ROUND WIN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sound::music_id(c.setting), c.id) << c.setting;
    EXPECT_EQ(sound::music_label(c.setting), c.label) << c.setting;
  }
  // The index is zero-based, so the sixth tune gives 5. "random" is a valid choice but has no
  // track of its own.
  EXPECT_EQ(sound::music_index("round-win-6"), std::optional<std::size_t>(5));
  EXPECT_EQ(sound::music_track("round-win-3")->label, "ROUND WIN 3");
  EXPECT_FALSE(sound::music_track("random"));
}

TEST(MusicChoice, CyclesTheRing) {
  EXPECT_EQ(sound::cycle_music("round-win-6", false), "random");
  EXPECT_EQ(sound::cycle_music("random", false), "off");
  EXPECT_EQ(sound::cycle_music("off", false), "round-win");
  EXPECT_EQ(sound::cycle_music("round-win", true), "off");
  EXPECT_EQ(sound::cycle_music("off", true), "random");
  // An unknown id counts as round-win before the step, so forward gives round-win-2 and backward
  // wraps to off.
  EXPECT_EQ(sound::cycle_music("junk", false), "round-win-2");
  EXPECT_EQ(sound::cycle_music("junk", true), "off");
}

TEST(MusicVolume, StepsAndDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(sound::step_music_volume(0.35f, false), 0.45f);
  EXPECT_FLOAT_EQ(sound::step_music_volume(0.95f, false), 1.0f);
  EXPECT_FLOAT_EQ(sound::step_music_volume(0.05f, true), 0.0f);
  // NaN becomes the default 0.35 before the 0.1 step, which gives 0.45.
  EXPECT_FLOAT_EQ(sound::step_music_volume(nan, false), 0.45f);
  // Rounding goes to steps of 0.05: 0.33 is 6.6 steps and becomes 7, 0.324 is 6.48 and becomes 6.
  // Values outside 0 to 1 are not clamped but give the default.
  EXPECT_EQ(sound::music_volume_or_default(0.33f), 0.35f);
  EXPECT_EQ(sound::music_volume_or_default(0.324f), 0.3f);
  EXPECT_EQ(sound::music_volume_or_default(0.024f), 0.0f);
  EXPECT_EQ(sound::music_volume_or_default(0.026f), 0.05f);
  EXPECT_EQ(sound::music_volume_or_default(1.2f), 0.35f);
  EXPECT_EQ(sound::music_volume_or_default(-0.1f), 0.35f);
  EXPECT_EQ(sound::music_volume_or_default(nan), 0.35f);
}

TEST(OutputDevice, BlankNamesAreNone) {
  EXPECT_EQ(sound::device_name_or_none(std::string("  ")), std::nullopt);
  EXPECT_EQ(sound::device_name_or_none(std::string("\t ")), std::nullopt);
  EXPECT_EQ(sound::device_name_or_none(std::string("Speakers ")), std::optional<std::string>("Speakers "));
  EXPECT_EQ(sound::device_name_or_none(std::nullopt), std::nullopt);
}

TEST(OutputDevice, CyclesThroughDefaultAndNames) {
  const std::vector<std::string> names{"A", "B", "C"};
  using O = std::optional<std::string>;
  EXPECT_EQ(sound::cycle_device(names, std::nullopt, false), O("A"));
  EXPECT_EQ(sound::cycle_device(names, O("C"), false), std::nullopt);
  EXPECT_EQ(sound::cycle_device(names, std::nullopt, true), O("C"));
  EXPECT_EQ(sound::cycle_device(names, O("A"), true), std::nullopt);
  // A name not in the list acts as if it stood after the last one: forward reaches the default,
  // backward reaches C.
  EXPECT_EQ(sound::cycle_device(names, O("Z"), false), std::nullopt);
  EXPECT_EQ(sound::cycle_device(names, O("Z"), true), O("C"));
  EXPECT_EQ(sound::cycle_device({}, O("A"), true), std::nullopt);
}
