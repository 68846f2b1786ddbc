/*
 * Checks keyframe curves at two levels. The first tests build curves by hand and pass them
 * straight to sample and curve_fault. The later ones go through Rig, which sets up a world with a
 * clip, a graph and a bound player; a test then starts a node, steps the player by a chosen delta
 * and reads the hand's x. Time moves by those deltas alone, so the expected positions follow from
 * the keys by plain arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animation.h"

namespace {

using animation::Curve;
using animation::Interpolation;
using animation::Property;

// Quaternion stored as x, y, z, w, built from the half angle: a turn of pi gives (0, 0, 1, about
// 0).
glm::vec4 turn_z(float radians) { return {0.0f, 0.0f, std::sin(radians / 2), std::cos(radians / 2)}; }

// The curve drives target 0 of its clip. Step and linear curves need one value per time, cubic
// ones three (in-tangent, value, out-tangent).
Curve translation(Interpolation interpolation, std::vector<float> times, std::vector<glm::vec4> values) {
  return Curve{0, Property::Translation, interpolation, std::move(times), std::move(values)};
}

TEST(Animation, SamplingAtBetweenAndOutsideKeys) {
  // The gaps between keys differ (1 s, then 2 s), so a sampler must divide by the right gap:
  // linear at 3.0 is (3 - 2) / (4 - 2) = 0.5 of the way from 10 to 20, which is 15.
  const Curve step = translation(Interpolation::Step, {1.0f, 2.0f, 4.0f}, {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
  const Curve linear = translation(Interpolation::Linear, {1.0f, 2.0f, 4.0f}, {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
  // Cubic keys (in, value, out): value 0 leaving at 3 units/s, value 1 arriving at 0 units/s over one second.
  const Curve cubic = translation(Interpolation::CubicSpline, {0.0f, 1.0f},
                                  {{9, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {9, 0, 0, 0}});
  // The 9s in the cubic curve are the tangents outside its two keys. They must not enter the
  // blend, and any result that used them would miss the expected values.
  const struct {
    const char* name;
    const Curve* curve;
    float time;
    float x;
  } cases[] = {
      {"step before the first key", &step, 0.0f, 0.0f},
      {"step at a key", &step, 2.0f, 10.0f},
      {"step between keys holds the earlier", &step, 3.9f, 10.0f},
      {"step after the last key", &step, 9.0f, 20.0f},
      {"linear before the first key", &linear, -5.0f, 0.0f},
      {"linear at a key", &linear, 2.0f, 10.0f},
      {"linear half way", &linear, 3.0f, 15.0f},
      {"linear after the last key", &linear, 4.5f, 20.0f},
      // Hermite at t = 0.5: 0.5 p0 + 0.125 m0 + 0.5 p1 - 0.125 m1 = 0.375 + 0.5.
      {"cubic half way takes the out- and in-tangents", &cubic, 0.5f, 0.875f},
      {"cubic at its keys", &cubic, 1.0f, 1.0f},
      {"cubic a quarter in", &cubic, 0.25f, 0.140625f * 3.0f + 0.15625f * 1.0f},  // h10 m0 + h01 p1
  };
  for (const auto& c : cases) EXPECT_NEAR(animation::sample(*c.curve, c.time).x, c.x, 1e-5f) << c.name;
}

TEST(Animation, RotationsTakeTheShorterWayAndComeOutNormalised) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // 170 degrees to -170 degrees about z: the short way passes 180, not 0.
  const glm::vec4 a = turn_z(kPi * 170 / 180), b = turn_z(-kPi * 170 / 180);
  // The half angles are 85 and -85 degrees, so the dot product of a and b is cos 170, about
  // -0.985. A blend that left the signs alone would cancel z and give the identity, a turn of 0
  // instead of 180 degrees.
  const Curve curve{0, Property::Rotation, Interpolation::Linear, {0.0f, 1.0f}, {a, b}};
  const glm::vec4 mid = animation::sample(curve, 0.5f);
  // The sample holds w last, while the glm::quat constructor takes it first.
  const glm::quat q(mid.w, mid.x, mid.y, mid.z);
  // q and -q are the same turn, so the absolute dot product is compared: 1 means equal rotations.
  EXPECT_NEAR(std::abs(glm::dot(q, glm::quat(turn_z(kPi).w, 0, 0, turn_z(kPi).z))), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(mid), 1.0f, 1e-5f);
  // The same keys with the second one's sign flipped describe the same turn: the same answer.
  const Curve flipped{0, Property::Rotation, Interpolation::Linear, {0.0f, 1.0f}, {a, -b}};
  EXPECT_NEAR(std::abs(glm::dot(mid, animation::sample(flipped, 0.5f))), 1.0f, 1e-4f);
  // Cubic rotations are normalised after the blend.
  const Curve cubic{0, Property::Rotation, Interpolation::CubicSpline, {0.0f, 1.0f},
                    {glm::vec4(0), turn_z(0), glm::vec4(0), glm::vec4(0), turn_z(kPi / 2), glm::vec4(0)}};
  // With zero tangents the weights at 0.3 are 0.784 and 0.216, and the raw blend has a length of
  // about 0.949. The check fails unless the result is normalised.
  EXPECT_NEAR(glm::length(animation::sample(cubic, 0.3f)), 1.0f, 1e-5f);
}

TEST(Animation, CurvesThatCannotPlayAreNamed) {
  const float nan = std::nanf("");
  const struct {
    const char* name;
    Curve curve;
    bool playable;
  } cases[] = {
      {"good", translation(Interpolation::Linear, {0, 1}, {glm::vec4(0), glm::vec4(1)}), true},
      {"no keys", translation(Interpolation::Linear, {}, {}), false},
      {"a time that is not a number", translation(Interpolation::Linear, {0, nan}, {glm::vec4(0), glm::vec4(1)}), false},
      {"times that repeat", translation(Interpolation::Linear, {0, 0}, {glm::vec4(0), glm::vec4(1)}), false},
      {"times that fall", translation(Interpolation::Linear, {1, 0}, {glm::vec4(0), glm::vec4(1)}), false},
      {"too few values", translation(Interpolation::Linear, {0, 1}, {glm::vec4(0)}), false},
      {"cubic without tangents", translation(Interpolation::CubicSpline, {0, 1}, {glm::vec4(0), glm::vec4(1)}), false},
      {"a value that is not a number", translation(Interpolation::Step, {0}, {glm::vec4(nan)}), false},
  };
  // An empty fault means the curve can play. The wording of a fault is not compared, just whether
  // there is one.
  for (const auto& c : cases) EXPECT_EQ(animation::curve_fault(c.curve).empty(), c.playable) << c.name;
}

// A two-entity hierarchy "arm" / "hand" under a player, a clip moving the hand.
struct Rig {
  ecs::World world;
  ecs::Entity player, arm, hand;
  render::Handle<animation::AnimationClip> clip;
  std::uint32_t node = 0;

  Rig() {
    // The resource has to exist before resource_mut asks for it below.
    world.insert_resource(animation::Animations{});
    player = world.spawn(math::Transform{}, ecs::GlobalTransform{});
    arm = world.spawn(math::Transform{}, ecs::GlobalTransform{}, ecs::Name{"arm"});
    hand = world.spawn(math::Transform{}, ecs::GlobalTransform{}, ecs::Name{"hand"});
    // These links and the names above form the path "arm/hand", so they must be in place before
    // bind_player runs.
    world.set_parent(arm, player);
    world.set_parent(hand, arm);
    animation::AnimationClip c;
    // A curve's first field is an index into this list: 0 moves the hand, 1 points at a path that
    // no entity has.
    c.targets = {{"arm", "hand"}, {"arm", "missing"}};
    // From 0 to 4 over 2 s, so the hand's x is twice the clip time. The tests below count on this.
    c.curves = {translation(Interpolation::Linear, {0.0f, 2.0f}, {glm::vec4(0), glm::vec4(4, 0, 0, 0)}),
                Curve{1, Property::Scale, Interpolation::Step, {0.0f}, {glm::vec4(2)}}};
    c.duration = 2.0f;
    auto& animations = world.resource_mut<animation::Animations>().bypass();
    // The clip is stored first because the graph node needs its handle, and the graph is finished
    // before it is moved into the resource.
    clip = animations.clips.add(std::move(c));
    animation::AnimationGraph graph;
    node = animation::add_clip(graph, clip);
    world.insert(player, animation::AnimationPlayer{}, animation::AnimationGraphHandle{animations.graphs.add(std::move(graph))});
    animation::bind_player(world, player);
  }
  float hand_x() const { return world.get<math::Transform>(hand)->translation.x; }
  // Calls the animation step directly, with no App or schedule around it, so the clock moves by
  // delta seconds and nothing else.
  void step(float delta) { animation::animate_player(world, world.resource<animation::Animations>(), player, delta); }
  animation::AnimationPlayer& player_of() { return *world.get<animation::AnimationPlayer>(player); }
};

TEST(Animation, ThePlayerPlaysPausesSeeksAndClampsToTheClip) {
  Rig rig;
  animation::play(rig.player_of(), rig.node);
  rig.step(0.5f);
  EXPECT_NEAR(rig.hand_x(), 1.0f, 1e-5f);
  EXPECT_EQ(animation::playing_count(rig.player_of()), 1u);

  animation::pause(rig.player_of(), rig.node);
  rig.step(0.5f);
  EXPECT_NEAR(rig.hand_x(), 1.0f, 1e-5f);  // paused: time stands still

  // A paused seek poses that frame; the earlier time is kept as the last seek.
  animation::seek(rig.player_of(), rig.node, 1.5f);
  // The delta of 0.5 must not be added while paused: x is 2 * 1.5 = 3, where a running clip would
  // have reached 2.0 s and x = 4.
  rig.step(0.5f);
  EXPECT_NEAR(rig.hand_x(), 3.0f, 1e-5f);
  const animation::ActiveAnimation* a = animation::find(rig.player_of(), rig.node);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->seek_time, 1.5f);
  EXPECT_FLOAT_EQ(a->last_seek_time, 0.5f);

  // Past the clip: the last frame.
  animation::seek(rig.player_of(), rig.node, 99.0f);
  // A delta of 0 shows that the clamp to the 2 s duration comes from posing the seek time, not
  // from advancing it.
  rig.step(0.0f);
  EXPECT_NEAR(rig.hand_x(), 4.0f, 1e-5f);

  // Stopping removes the entry altogether, unlike pause, so find returns null afterwards.
  animation::stop_all(rig.player_of());
  EXPECT_EQ(animation::playing_count(rig.player_of()), 0u);
  EXPECT_EQ(animation::find(rig.player_of(), rig.node), nullptr);
}

TEST(Animation, TargetsAreFoundByNamePathAndUnknownOnesAreSkipped) {
  Rig rig;
  // Paths start below the player and leave out its own name; a bare "hand" is therefore no key.
  const auto& bindings = *rig.world.get<animation::AnimationBindings>(rig.player);
  EXPECT_EQ(bindings.by_path.at("arm/hand"), rig.hand);
  EXPECT_EQ(bindings.by_path.at("arm"), rig.arm);
  EXPECT_EQ(bindings.by_path.count("hand"), 0u);
  animation::play(rig.player_of(), rig.node);
  rig.step(1.0f);
  EXPECT_NEAR(rig.hand_x(), 2.0f, 1e-5f);
  EXPECT_EQ(rig.world.get<math::Transform>(rig.arm)->scale, glm::vec3(1.0f));  // the scale curve names no entity
}

TEST(Animation, TwoNodesBlendByTheirWeights) {
  Rig rig;
  auto& animations = rig.world.resource_mut<animation::Animations>().bypass();
  animation::AnimationClip still;
  still.targets = {{"arm", "hand"}};
  still.curves = {translation(Interpolation::Step, {0.0f}, {glm::vec4(-4, 0, 0, 0)})};
  animation::AnimationGraph graph;
  const std::uint32_t moving = animation::add_clip(graph, rig.clip, 3.0f);
  const std::uint32_t held = animation::add_clip(graph, animations.clips.add(std::move(still)), 1.0f);
  // The player now uses this graph, so the node index kept in the Rig no longer applies; the two
  // new ones are played instead.
  rig.world.get<animation::AnimationGraphHandle>(rig.player)->graph = animations.graphs.add(std::move(graph));
  animation::play(rig.player_of(), moving);
  animation::play(rig.player_of(), held);
  // At 2 s the moving clip gives 4 and the held one -4. The weights are divided by their sum: (12
  // - 4) / 4 = 2, not the plain sum of 8.
  rig.step(2.0f);
  EXPECT_NEAR(rig.hand_x(), (3.0f * 4.0f + 1.0f * -4.0f) / 4.0f, 1e-5f);
}

}  // namespace
