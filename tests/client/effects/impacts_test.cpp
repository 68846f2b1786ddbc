/*
 * Fires single shots into a Stage and checks what they leave behind: tracer, marks, chips, dust
 * and body bursts. spawn_shot_effects first moves the simulated end onto the drawn box surface,
 * then queues the pieces and returns the moved end. The pieces exist in the world only after
 * Stage::apply, so counts come after it. The helpers surface_kind and surface_normal, which pick
 * the material and the facing, are also tested directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/effects/stage.h"

namespace effects {
namespace {

using testing::Stage;

constexpr std::uint8_t COURTYARD = 0, SWITCHYARD = 1, LANTERN_WILDS = 13;

const glm::vec3 UP(0.0f, 1.0f, 0.0f);

// The viewer stands at the muzzle unless a test moves it.
ShotEffect shot(glm::vec3 origin, glm::vec3 end) {
  ShotEffect s;
  s.origin = origin;
  s.end = end;
  s.viewer = origin;
  return s;
}

// Size is the full edge length, since the matrix scales a unit cube reaching 0.5 to each side. The
// default turn is the identity, with w given first.
glm::mat4 box(glm::vec3 centre, glm::vec3 size, glm::quat turn = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
  return math::to_matrix(math::Transform{centre, turn, size});
}

// The tracer's transform, when the shot drew one.
std::optional<math::Transform> tracer(Stage& s) {
  std::optional<math::Transform> found;
  s.world.query<const engine::Mesh3d, const math::Transform>().each([&](const engine::Mesh3d& m, const math::Transform& at) {
    // A tracer has no component of its own here; it is told apart by its material.
    if (m.item.material == s.a.tracer_material.id()) found = at;
  });
  return found;
}

// The drawn rows fit a streak of the shot's length minus 4, capped at 20: 5.2 gives 1.2 and 30
// gives 20. At 5.0 the streak would be 1 and none is drawn.
TEST(ShotTracer, ReachesBackFromTheImpactUpToTwentyMetres) {
  const struct {
    float length;
    std::optional<float> streak;
  } cases[] = {{5.0f, std::nullopt}, {5.2f, 1.2f}, {30.0f, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Stage s;
    ShotEffect sh = shot({0, 5, 0}, {c.length, 5, 0});
    // Without an impact the tracer stands alone, so nothing else can disturb the check.
    sh.no_impact = true;
    spawn_shot_effects(s.commands, s.a, world::Arena{}, {}, sh);
    s.apply();
    const std::optional<math::Transform> t = tracer(s);
    ASSERT_EQ(t.has_value(), c.streak.has_value());
    if (!t) continue;
    // The scale holds half the streak because the mesh reaches one unit to each side of its
    // centre. For 5.2 that is 0.6 around x = 4.6, which ends at 5.2.
    EXPECT_NEAR(t->scale.z, *c.streak * 0.5f, 1e-5f);
    // Its far end is the impact.
    EXPECT_NEAR(t->translation.x + t->scale.z, c.length, 1e-4f);
    EXPECT_NEAR(t->scale.x, 0.011f, 1e-7f);
  }
}

TEST(SurfaceKind, FollowsTheMapsStyleHeightAndSteepness) {
  const glm::vec3 wall(1, 0, 0), floor(0, 1, 0);
  // The same flag gives different kinds by map, height and slope. An unflagged switchyard floor is
  // kind 3 at height 0 but kind 0 at 1.45, so the limit itself is already outside. A flagged
  // lantern floor changes from 2 at 0.2 to 1 at 2.0. The last normal, with y = 0.44, is neither a
  // plain wall nor a floor.
  const struct {
    std::uint8_t map;
    bool flag;
    float height;
    glm::vec3 normal;
    std::uint8_t kind;
  } cases[] = {
      {COURTYARD, false, 0.0f, floor, 0},     {COURTYARD, false, 1.0f, wall, 0},      {COURTYARD, true, 1.0f, wall, 4},
      {COURTYARD, true, 0.0f, floor, 1},      {SWITCHYARD, false, 0.0f, floor, 3},    {SWITCHYARD, true, 1.0f, wall, 0},
      {SWITCHYARD, false, 1.45f, floor, 0},   {LANTERN_WILDS, true, 0.2f, floor, 2},  {LANTERN_WILDS, true, 1.0f, wall, 4},
      {LANTERN_WILDS, true, 2.0f, floor, 1},  {LANTERN_WILDS, false, 2.0f, wall, 0},  {7, false, 0.3f, {0, 0.44f, 0.9f}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.map) << " flag " << c.flag << " at " << c.height);
    EXPECT_EQ(surface_kind(c.map, c.flag, {0, c.height, 0}, c.normal), c.kind);
  }
}

TEST(SurfaceImpact, GlowingChipsComeOnlyOffMetalAndRust) {
  const struct {
    std::uint8_t map;
    bool flag;
    std::size_t glow;
    // Index into both chip_materials and glow_materials, which share the surface kinds' numbering.
    std::size_t chip_kind;
  } cases[] = {{COURTYARD, false, 4, 0}, {COURTYARD, true, 0, 1}, {SWITCHYARD, false, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.map));
    Stage s;
    ShotEffect sh = shot({0, 1, 0}, {0, 0, -10});  // a floor hit below 1.45 m
    sh.map = c.map;
    sh.surface_flag = c.flag;
    spawn_shot_effects(s.commands, s.a, world::Arena{}, {}, sh);
    s.apply();
    EXPECT_EQ(s.count<Mark>(), 2u);
    EXPECT_EQ(s.drawn_in(s.a.flash_material), 1u);
    EXPECT_EQ(s.drawn_in(s.a.spark_material), 4u);
    EXPECT_EQ(s.drawn_in(s.a.dust_material), 5u);
    EXPECT_EQ(s.drawn_in(s.a.chip_materials[c.chip_kind]), 7u);
    EXPECT_EQ(s.drawn_in(s.a.glow_materials[c.chip_kind]), c.glow);
    // In order: tracer, two mark discs, flash, sparks, dust, chips and glowing chips. The shot is
    // about 10.05 long, enough for a tracer.
    EXPECT_EQ(s.pieces(), 1u + 2u + 1u + 4u + 5u + 7u + c.glow);
  }
}

// The point lies on a face of the unit cube that `m` places.
void expect_on_face(const glm::mat4& m, glm::vec3 end) {
  // Taking the point back into the box's own space makes the test the same for moved, scaled and
  // turned boxes: on the surface the largest coordinate is 0.5 in size.
  const glm::vec3 local = glm::vec3(glm::inverse(m) * glm::vec4(end, 1.0f));
  const glm::vec3 a = glm::abs(local);
  EXPECT_NEAR(std::max({a.x, a.y, a.z}), 0.5f, 1e-4f) << "local " << local.x << " " << local.y << " " << local.z;
}

TEST(ShotImpact, TheEndLandsOnTheFaceOfTheBoxSurfaceShown) {
  // Each end lies a little inside the drawn box and has to come back to its face. The kit box's
  // front is at -10 + 0.5 = -9.5, so -9.7 moves by 0.2; the car's side is at -0.5 - 1.3 = -1.8, so
  // -1.3 moves by 0.5.
  const struct {
    const char* name;
    glm::mat4 drawn;
    glm::vec3 origin, end;
  } cases[] = {
      // A layout box of a kit map: the collider's end lies 0.2 behind the drawn face.
      {"kit box", box({0, 1, -10}, {4, 2, 1}), {0, 1, 0}, {0, 1, -9.7f}},
      // A turned block, entered on its turned face at z = -9.025.
      {"turned block", box({0, 1, -10}, {2, 2, 2}, glm::angleAxis(0.5f, UP)), {0.3f, 1.2f, 0}, {0.3f, 1.2f, -9.3f}},
      // The moving car, drawn 0.5 nearer than the step had it (its side then at x = -1.3).
      {"moving car", box({-0.5f, 1.2f, -20}, {2.6f, 1.6f, 12}), {-10, 1.2f, -19}, {-1.3f, 1.2f, -19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    // The first box is far off the line of fire, so the search has to pass over a surface that is
    // not hit.
    const std::vector<glm::mat4> surfaces = {box({40, 0, 0}, glm::vec3(1)), c.drawn};
    const glm::vec3 end = spawn_shot_effects(s.commands, s.a, world::Arena{}, surfaces, shot(c.origin, c.end));
    s.apply();
    const glm::vec3 dir = glm::normalize(c.end - c.origin);
    expect_on_face(c.drawn, end);
    EXPECT_NE(end, c.end);
    // The cross product with the unit direction has the length of the sideways offset from the
    // line of fire.
    EXPECT_NEAR(glm::length(glm::cross(end - c.origin, dir)), 0.0f, 1e-3f);  // moved along the shot only
    // The two discs of the mark lie just off the face, facing the shooter.
    EXPECT_EQ(s.count<Mark>(), 2u);
    s.world.query<const Mark, const math::Transform>().each([&](const Mark&, const math::Transform& at) {
      const glm::vec3 n = at.rotation * glm::vec3(0, 0, 1);
      EXPECT_LT(glm::dot(n, dir), 0.0f);
      // The wide disc floats 0.003 off the face and the small one 0.005, so the small one lies in
      // front and neither shares the face's plane.
      EXPECT_NEAR(glm::dot(at.translation - end, n), at.scale.x > 0.05f ? 0.003f : 0.005f, 1e-4f);
    });
  }
}

// The entry is 2.0 short of the end, while the 0.5 of the moving car is still accepted. Beyond the
// tolerance the end comes back unchanged, hence the exact comparison. The returned value is
// enough, so the queue is not applied.
TEST(ShotImpact, ABoxEnteredFarFromTheSimulatedEndIsIgnored) {
  Stage s;
  const std::vector<glm::mat4> surfaces = {box({0, 1, -8}, {4, 2, 1})};  // entered at 7.5, the shot ends at 9.5
  const glm::vec3 end = spawn_shot_effects(s.commands, s.a, world::Arena{}, surfaces, shot({0, 1, 0}, {0, 1, -9.5f}));
  EXPECT_EQ(end, glm::vec3(0, 1, -9.5f));
}

TEST(ShotImpact, AShotBeyondReachShowsNothing) {
  Stage s;
  world::Arena cover;
  // The board stands across the line of fire, so the empty result shows that cover marks are
  // dropped too, not just the tracer and the impact.
  cover.boxes.push_back({{-1, 0, -20}, {1, 3, -19.9f}, true});
  spawn_shot_effects(s.commands, s.a, cover, {}, shot({0, 1, 0}, {0, 1, -149.9f}));
  s.apply();
  EXPECT_EQ(s.pieces(), 0u);
}

// A thin cover board across the shot at z = -5.
world::Arena board() {
  world::Arena a;
  a.boxes.push_back({{-2, 0, -5.05f}, {2, 3, -4.95f}, true});
  return a;
}

TEST(ShotImpact, ABodyHitBurstsThrowsDebrisBackAndMarksOnlyTheCoverCrossed) {
  Stage s;
  ShotEffect sh = shot({0, 1, 0}, {0, 1, -12});
  sh.body_hit = true;
  spawn_shot_effects(s.commands, s.a, board(), {}, sh);
  s.apply();
  EXPECT_EQ(s.drawn_in(s.a.halo_material), 1u);
  EXPECT_EQ(s.count<Swell>(), 6u);
  EXPECT_EQ(s.drawn_in(s.a.droplet_material), 12u);
  EXPECT_EQ(s.drawn_in(s.a.debris_material), 7u);
  // The board's two faces, marked with the courtyard's metal and its glowing chips; none at the body.
  EXPECT_EQ(s.count<Mark>(), 4u);
  // Each of the two faces gives four glowing chips, as a hit on kind 0 does.
  EXPECT_EQ(s.drawn_in(s.a.glow_materials[0]), 8u);
  s.world.query<const Mark, const math::Transform>().each(
      [&](const Mark&, const math::Transform& at) { EXPECT_NEAR(std::abs(at.translation.z), 5.0f, 0.06f); });
  // The debris flies back towards the shooter.
  s.world.query<const engine::Mesh3d, const Particle>().each([&](const engine::Mesh3d& m, const Particle& p) {
    // Only the debris is bound to a direction; other particles of the burst may fly forward.
    if (m.item.material == s.a.debris_material.id()) {
      EXPECT_GT(p.velocity.z, 0.0f);
    }
  });
  // Tracer, body burst (halo and droplets included), debris, cover marks and glowing chips.
  EXPECT_EQ(s.pieces(), 1u + 27u + 7u + 4u + 8u);
}

TEST(ShotImpact, WithNoImpactOnlyTheTracerAndTheCoverMarksShow) {
  Stage s;
  ShotEffect sh = shot({0, 1, 0}, {0, 1, -12});
  sh.no_impact = true;
  spawn_shot_effects(s.commands, s.a, board(), {}, sh);
  s.apply();
  EXPECT_EQ(s.drawn_in(s.a.tracer_material), 1u);
  EXPECT_EQ(s.count<Mark>(), 4u);
  // The body burst and debris are gone; the tracer, the marks on both faces and their chips
  // remain.
  EXPECT_EQ(s.pieces(), 1u + 4u + 8u);
}

TEST(SurfaceNormal, GroundFacesAndRamps) {
  world::Arena a;
  a.boxes.push_back({{-1, 0, -1}, {1, 2, 1}, false});
  // The ramp climbs from 0 to 2 between x = 10 and x = 14, a slope of 0.5. Its height at x = 12 is
  // 1, where the ramp case probes, and its normal is (-0.5, 1, 0) before normalizing.
  a.ramps.push_back({world::RAMP_WEDGE, 0.0f, 10, 14, -1, 1, 0, 2});
  const glm::vec3 along(1, 0, 0);
  // The nearest surface wins: in the fifth case the box face is 0.01 away and the ground 0.05.
  // With nothing near, the normal is the reversed direction, and a zero direction has to give zero
  // rather than the NaN that normalizing it would produce.
  const struct {
    const char* name;
    glm::vec3 p, d, normal;
  } cases[] = {
      {"ground", {5, 0.02f, 5}, {0, -1, 0}, UP},
      {"nothing near", {5, 5, 5}, along, -along},
      {"box side", {1.01f, 1, 0}, -along, along},
      {"box top", {0.2f, 2.0f, 0.3f}, {0, -1, 0}, UP},
      {"a box face nearer than the ground", {0.5f, 0.05f, 0.99f}, along, {0, 0, 1}},
      {"ramp", {12, 1, 0}, {0, -1, 0}, glm::normalize(glm::vec3(-0.5f, 1, 0))},
      {"zero direction in the air", {5, 5, 5}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec3 n = surface_normal(a, c.p, c.d);
    EXPECT_NEAR(glm::distance(n, c.normal), 0.0f, 1e-5f) << n.x << " " << n.y << " " << n.z;
  }
}

TEST(SurfaceNormal, ARampWithoutRunStillGivesAUnitNormal) {
  world::Arena a;
  // Both x bounds are 3, so rise over run would divide 0.5 by zero.
  a.ramps.push_back({world::RAMP_WEDGE, 0.0f, 3, 3, -1, 1, 1.0f, 1.5f});
  const glm::vec3 n = surface_normal(a, {3, 1.02f, 0}, {0, -1, 0});
  ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
  EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  EXPECT_LT(n.x, -0.99f);  // a riser facing back down the slope
}

}  // namespace
}  // namespace effects
