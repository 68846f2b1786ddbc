/*
 * Checks the numbers that place ambient sound around a listener: drone pitch, level and pan,
 * motion estimated from successive positions, map emitters and the timer for distant calls.
 * Surface classes and device labels, both derived from text, are checked as well. The tracker and
 * the timer carry state from call to call, so the steps within their tests depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/sound/ambience.h"
#include "client/sound/devices.h"
#include "client/sound/drone.h"
#include "client/sound/forest_floor.h"
#include "game/world/arena.h"

namespace {

TEST(DroneVoice, MotionTerms) {
  const glm::vec3 right{1, 0, 0};
  const auto pitch = [&](glm::vec3 v, glm::vec3 a = {}) { return sound::drone_voice({0, 0, -10}, right, {v, a}, 1, 0, false, false).pitch; };
  EXPECT_FLOAT_EQ(pitch({0, 0, 0}), 0.0f);
  EXPECT_NEAR(pitch({9, 0, 0}), 1.0f, 1e-6);
  // Speed counts against 9 m/s but is held at 1.3 times that: 20 / 9 = 2.22 becomes 1.3, and
  // 1.3^0.7 is about 1.2.
  EXPECT_NEAR(pitch({20, 0, 0}), std::pow(1.3f, 0.7f), 1e-5);
  EXPECT_NEAR(pitch({0, 9, 0}), 0.45f, 1e-6);
  EXPECT_NEAR(pitch({0, -9, 0}), -0.18f, 1e-6);
  EXPECT_FLOAT_EQ(sound::drone_voice({}, right, {}, 0, 0, false, false).pitch, -1.0f);
}

TEST(DroneVoice, DistanceAndPan) {
  const glm::vec3 right{1, 0, 0};
  const auto at = [&](glm::vec3 r) { return sound::drone_voice(r, right, {}, 1, 2, false, false); };
  // The level is 0.45 / (1 + d / 8): at 40 that is 0.45 / 6. At 65 it is halved as well, and at 70
  // nothing is left.
  EXPECT_NEAR(at({0, 0, -40}).level, 0.45f / 6, 1e-6);
  EXPECT_FLOAT_EQ(at({0, 0, -40}).far, 1.0f);
  EXPECT_NEAR(at({0, 0, -65}).level, 0.45f * 0.5f / 9.125f, 1e-6);
  EXPECT_EQ(at({0, 0, -70}).level, 0.0f);
  EXPECT_NEAR(at({10, 0, 0}).pan, 0.85f, 1e-6);
  EXPECT_NEAR(at({0, 0, -10}).pan, 0.0f, 1e-6);
  // With the last flag set the level is a flat 0.3; by distance alone, at 5, it would be 0.45 /
  // 1.625, about 0.28.
  const auto own = sound::drone_voice({5, 0, 0}, right, {}, 1, 3, false, true);
  EXPECT_FLOAT_EQ(own.level, 0.3f);
  EXPECT_EQ(own.kind, 3);
}

TEST(DroneTracker, ResetsAndLimits) {
  sound::DroneTracker t;
  sound::track_drone_motion(t, {0, 0, 0}, nullptr, 0.01f);
  const auto kept = sound::track_drone_motion(t, {0.1f, 0, 0}, nullptr, 0.0f);
  EXPECT_EQ(kept.velocity, glm::vec3(0));
  const glm::vec3 v{5, 0, 0};
  // Moving 3.4 in 0.01 s is taken as a jump, not as flight: the given velocity is used at once and
  // the acceleration starts at zero.
  const auto jump = sound::track_drone_motion(t, {3.5f, 0, 0}, &v, 0.01f);
  EXPECT_EQ(jump.velocity, v);
  EXPECT_EQ(jump.acceleration, glm::vec3(0));
  // A change of 30 m/s in one frame counts as 9 / dt.
  sound::DroneTracker u;
  const glm::vec3 still{0, 0, 0}, fast{30 / 0.4f * 0.04f / 0.01f, 0, 0};
  sound::track_drone_motion(u, {0, 0, 0}, &still, 0.01f);
  const glm::vec3 big{3000, 0, 0};
  const auto m = sound::track_drone_motion(u, {0.01f, 0, 0}, &big, 0.01f);
  // 9 / 0.01 = 900, and each of the two smoothing factors is 0.01 / 0.06 = 1/6, so about 25 is
  // expected.
  EXPECT_NEAR(m.acceleration.x, 9 / 0.01f * (0.01f / 0.06f) * (0.01f / 0.06f), 1e-2);
  (void)fast;
}

TEST(Ambience, EmittersOfTheMaps) {
  const world::Arena open;
  const auto seven = sound::ambience::emitters(7, open);
  ASSERT_EQ(seven.size(), 1u);
  const auto layers = sound::ambience::sorted_emitters(open, {{0, 1.7f, 0}, 0}, seven);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_NEAR(layers[0].gain, 0.55f / (1 + 1.4f / 6), 1e-5);
  EXPECT_EQ(sound::ambience::emitters(3, open).size(), 2u);
  EXPECT_TRUE(sound::ambience::emitters(4, open).empty());
  world::Arena gate;
  gate.boxes = {{{0, 0, 0}, {1, 1, 1}}, {{-11, 1, -23}, {-9, 2.6f, -21}, true}};
  EXPECT_TRUE(sound::ambience::emitters(4, gate).empty());  // still at its starting place
  // Both ends move by 5, so the box keeps its size and only its place differs from the start; that
  // is what switches the emitter on.
  gate.boxes[1].min.x += 5;
  gate.boxes[1].max.x += 5;
  ASSERT_EQ(sound::ambience::emitters(4, gate).size(), 1u);
  EXPECT_EQ(sound::ambience::emitters(4, gate)[0].loop, 1);
  // Inside the box: the point is the listener, centred.
  const auto inside = sound::ambience::sorted_emitters(open, {{0, 0.3f, 0}, 0}, seven);
  EXPECT_FLOAT_EQ(inside[0].pan, 0.0f);
}

TEST(Ambience, CallTimer) {
  sound::ambience::CallTimer t{12345, 0.5f, std::nullopt};
  EXPECT_FALSE(sound::ambience::next_ambience_cue(t, 0.25f, false, 0, {}));
  EXPECT_FLOAT_EQ(t.seconds, 0.25f);
  EXPECT_FALSE(sound::ambience::next_ambience_cue(t, NAN, false, 0, {}));
  EXPECT_FLOAT_EQ(t.seconds, 0.25f);
  // 0.25 s were left, so the call is due and a new wait of 11 to 26 s is drawn.
  const auto call = sound::ambience::next_ambience_cue(t, 5.0f, false, 0, {0, 0, 0});  // counts 1 s at most
  ASSERT_TRUE(call);
  EXPECT_LE(call->index, 3);
  EXPECT_GE(t.seconds, 11.0f);
  EXPECT_LT(t.seconds, 26.0f);
  const float d = std::hypot(call->position.x, call->position.z);
  EXPECT_GE(d, 39.9f);
  // Setting 2: one entry, repeats allowed; settings 1: alternate picks never repeat the last call.
  std::uint8_t last = 255;
  for (int i = 0; i < 40; ++i) {
    t.seconds = 0;
    const auto c = sound::ambience::next_ambience_cue(t, 0.1f, true, 1, {});
    ASSERT_TRUE(c);
    EXPECT_NE(c->index, last);
    last = c->index;
  }
  const auto seeded = sound::ambience::seed_call_timer(123456789);
  EXPECT_GE(seeded.seconds, 8.0f);
  EXPECT_LT(seeded.seconds, 23.0f);
}

TEST(ForestFloor, SurfaceClasses) {
  EXPECT_EQ(sound::forest_floor::surface_class("bark ridge", false), 0);
  EXPECT_EQ(sound::forest_floor::surface_class("BASALT", false), 1);
  EXPECT_EQ(sound::forest_floor::surface_class("LEAF LITTER", false), 2);
  EXPECT_EQ(sound::forest_floor::surface_class("moss", true), 3);
  EXPECT_EQ(sound::forest_floor::surface_class("moss", false), 255);
}

TEST(DeviceLabel, TrimsCutsAndUpperCases) {
  EXPECT_EQ(sound::device_label(std::nullopt), "SYSTEM DEFAULT");
  EXPECT_EQ(sound::device_label(std::string("   ")), "SYSTEM DEFAULT");
  EXPECT_EQ(sound::device_label(std::string("abcdefghijklmnopqrstuvwx")), "ABCDEFGHIJKLMNOPQRSTUVWX");
  // 25 letters exceed the limit of 24, so 22 are kept and two dots fill the rest.
  EXPECT_EQ(sound::device_label(std::string("abcdefghijklmnopqrstuvwxy")), "ABCDEFGHIJKLMNOPQRSTUV..");
  // The literals are split because a hex escape would swallow the following e as one more digit.
  // Upper-casing may lengthen a name: one letter becomes SS.
  EXPECT_EQ(sound::device_label(std::string(" stra\xC3\x9F" "e ")), "STRASSE");
  EXPECT_EQ(sound::device_label(std::string("\xC3\xA9" "cran")), "\xC3\x89" "CRAN");
  // The whole Unicode table, whatever the process's locale: Greek, Cyrillic and a ligature.
  EXPECT_EQ(sound::device_label(std::string("ηχεία ᾳ")), "ΗΧΕΊΑ ΑΙ");
  EXPECT_EQ(sound::device_label(std::string("наушники ﬃ")), "НАУШНИКИ FFI");
}

}  // namespace
