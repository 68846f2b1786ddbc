/*
 * Checks how thrown knives are drawn, first through plain functions for frame time, rotation,
 * placement and launch offset, then through frames of a small app. In the app tests a test writes
 * the simulation's knife lists by hand, updates the app and reads back the entities that stand for
 * flying and stuck knives. No system here steps the simulation, so ages and positions change just
 * where a test changes them. The fixture runs its start-up first, so the assets exist before a
 * test adds a knife.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/knife/thrown.h"

namespace knife {
namespace {

TEST(ThrownKnife, FrameTimeIsCappedAndABrokenOneCountsZero) {
  struct Row {
    float frame, dt;
  };
  // Too long a frame is cut to the cap, but infinity counts as broken and gives 0, not the cap. A
  // negative or NaN time gives 0 too, so it can't reach the following motion.
  const Row rows[] = {{0.016f, 0.016f}, {0.2f, FRAME_TIME_CAP}, {0.0f, 0.0f}, {-1.0f, 0.0f},
                      {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Row& r : rows) EXPECT_EQ(follow_dt(r.frame), r.dt) << r.frame;
}

TEST(ThrownKnife, FlightTurnsAlongTheVelocityAndTumbles) {
  struct Row {
    glm::vec3 velocity;
    float age;
    glm::vec3 forward, up;  // of the knife without its tumble
  };
  // Age 0 means no tumble yet, so these rows see the bare alignment. The NaN row must fall back
  // just as zero velocity does, or the rotation itself would turn NaN.
  const Row rows[] = {
      {{10, 0, 0}, 0.0f, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, 0.0f, {0, 0, -1}, {0, 1, 0}},     // no velocity: -z with +y up
      {{0, 5, 0}, 0.0f, {0, 1, 0}, {0, 0, 1}},      // straight up: +z is the up reference
      {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.0f, {0, 0, -1}, {0, 1, 0}},
  };
  for (const Row& r : rows) {
    const glm::quat q = flight_rotation(r.velocity, r.age);
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, -1), r.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 1, 0), r.up), 0.0f, 1e-5f);
  }
  // Tumbling end over end about the knife's own x at 18 radians a second, even with no velocity.
  const glm::quat tumbling = flight_rotation({0, 0, 0}, 0.1f);
  // 18 x 0.1 = 1.8 radians. A positive turn about +x lifts the tip first: -z goes to (0, sin 1.8,
  // -cos 1.8), about (0, 0.97, 0.23), so the tip is already past straight up.
  EXPECT_NEAR(glm::distance(tumbling * glm::vec3(0, 0, -1), glm::vec3(0, std::sin(1.8f), -std::cos(1.8f))), 0.0f, 1e-5f);
}

TEST(ThrownKnife, StuckKnivesRollBySerialWithTheGuardShortOfTheHit) {
  // The direction has length 2 on purpose: the placement has to normalise it, or the 0.09 offset
  // would come out wrong.
  simulation::KnifeMark mark{0, 0, {1, 2, 3}, {0, 0, -2}};
  // Flown level along -z, it stands 0.6 steeper, tip down into the hit, the guard 0.09 short of it.
  const glm::vec3 stands{0, -std::sin(STUCK_STEEPER), -std::cos(STUCK_STEEPER)};
  math::Transform at = stuck_placement(mark);
  EXPECT_NEAR(glm::distance(at.translation, glm::vec3(1, 2, 3) - 0.09f * stands), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(at.rotation * glm::vec3(0, 0, -1), stands), 0.0f, 1e-5f);
  // Standing steeper is a pitch about x for a flight along -z, so without roll the knife's own x
  // stays on the world's x.
  EXPECT_NEAR(glm::distance(at.rotation * glm::vec3(1, 0, 0), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);  // serial 0: no roll
  mark.serial = 3;
  at = stuck_placement(mark);
  // Serial 3 rolls by 2.1 radians, 0.7 a serial, about the knife's long axis. Its x axis becomes
  // cos(2.1) of the old x plus sin(2.1) of the knife's up, which is (0, cos, -sin) of
  // STUCK_STEEPER here.
  EXPECT_NEAR(glm::distance(at.rotation * glm::vec3(1, 0, 0), glm::vec3(std::cos(2.1f), std::sin(2.1f) * std::cos(STUCK_STEEPER),
                                                                        -std::sin(2.1f) * std::sin(STUCK_STEEPER))),
              0.0f, 1e-5f);
  mark.direction = {0, 0, 0};  // no direction: -z
  // The serial is still 3, yet the same translation is expected: roll turns the knife about the
  // line through the hit and leaves the guard's place alone.
  EXPECT_NEAR(glm::distance(stuck_placement(mark).translation, glm::vec3(1, 2, 3) - 0.09f * stands), 0.0f, 1e-6f);
}

// Seen from where it was thrown, a stuck knife shows in profile: it never stands along its flight, and
// a steep throw stands no further than straight down.
TEST(ThrownKnife, StuckKnivesStandSteeperThanTheyFlew) {
  // The expected angle is the smaller of STUCK_STEEPER and what is left to straight down. The
  // first throw dips about 0.43, so 0.6 more fits below the quarter turn of 1.57; the third has
  // about 0.197 left and stops there.
  struct Case {
    glm::vec3 flew;
    float angle_to_flight;
  } cases[] = {
      {glm::normalize(glm::vec3(0.91f, -0.415f, 0.0f)), STUCK_STEEPER},  // thrown into the ground ahead
      {glm::vec3(0, 0, -1), STUCK_STEEPER},                                // into a wall
      {glm::normalize(glm::vec3(0.2f, -1.0f, 0.0f)), std::acos(1.0f / std::sqrt(1.04f))},  // nearly down: down
      {glm::vec3(0, -1, 0), 0.0f},
  };
  for (const Case& c : cases) {
    const glm::vec3 stands = stuck_direction(c.flew);
    EXPECT_NEAR(glm::length(stands), 1.0f, 1e-5f);
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. Near 1
    // acos also magnifies rounding, hence the wider tolerance.
    EXPECT_NEAR(std::acos(std::clamp(glm::dot(stands, c.flew), -1.0f, 1.0f)), c.angle_to_flight, 2e-3f);
    EXPECT_LE(stands.y, c.flew.y + 1e-6f);
  }
}

TEST(ThrownKnife, LaunchOffsetBlendsFromTheHandOntoThePath) {
  const glm::vec3 p(1, 1, 1), offset(0.5f, 0, 0);
  // The blend runs from SHOWN_FROM_AGE, 0.055, to 0.175, a span of 0.12. Both ends are compared
  // exactly: the whole offset at the start, none of it from the end on.
  EXPECT_EQ(flight_target(p, offset, SHOWN_FROM_AGE), p + offset);
  EXPECT_EQ(flight_target(p, offset, 0.175f), p);
  EXPECT_EQ(flight_target(p, offset, 0.5f), p);
  // (0.115 - 0.055) / 0.12 = 0.5, so half of the 0.5 offset is left and x is 1 + 0.25.
  EXPECT_NEAR(flight_target(p, offset, 0.115f).x, 1.25f, 1e-6f);  // half way: S(0.5) = 0.5
}

TEST(ThrownKnife, ThrowersHandsComeFromFightersAndCrowd) {
  simulation::Simulation sim;
  sim.fighters[0].feet = {0, 0, 0};
  sim.fighters[0].yaw = 0.0f;
  const std::optional<glm::vec3> hand = thrower_hand(0, sim, nullptr);
  ASSERT_TRUE(hand);
  // At yaw 0 forward is -z, so the hand is 0.2 to the side along +x, 0.3 ahead and 0.16 below the
  // standing height of 1.6256. Crouching swaps that height for 1.05.
  EXPECT_NEAR(glm::distance(*hand, glm::vec3(0.2f, 1.6256f - 0.16f, -0.3f)), 0.0f, 1e-5f);
  sim.fighters[1].crouched = true;
  EXPECT_NEAR(thrower_hand(1, sim, nullptr)->y, 1.05f - 0.16f, 1e-5f);
  EXPECT_FALSE(thrower_hand(2, sim, nullptr));  // no crowd
  view::Crowd crowd;
  // Owners 0 and 1 are the simulation's own fighters; from 2 on the crowd is indexed by owner - 2.
  // Owner 2 meets the empty entry, owner 3 the fighter, and owner 9 would be index 7 of a list of
  // two.
  crowd.fighters = {std::nullopt, simulation::Fighter{}};
  EXPECT_FALSE(thrower_hand(2, sim, &crowd));  // an empty entry
  EXPECT_TRUE(thrower_hand(3, sim, &crowd));
  EXPECT_FALSE(thrower_hand(9, sim, &crowd));  // beyond the crowd
}

// The knife systems over a simulation whose knife lists the test writes, one frame of 1/60 s an update.
struct Stage {
  ecs::App app;

  explicit Stage(bool with_files) {
    app.insert_resource(simulation::Simulation{});
    app.insert_resource(ViewState{});
    app.insert_resource(engine::Assets{});
    // A fixed step keeps the follow motion the same on every run, whatever the machine's speed.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    if (with_files) {
      gltf::EmbeddedFiles files;
      embed_assets(files);
      app.insert_resource(std::move(files));
    }
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) { build_assets(commands, *assets); });
    app.add_systems(ecs::Update, animate);
    // The knife lists are still empty here, so this update builds the assets without making a
    // knife visual.
    app.update();  // the start-up
  }
  simulation::Simulation& sim() { return *app.world().resource_mut<simulation::Simulation>(); }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    // Entities are collected into a list of their own, so a test can go on updating the app, which
    // may spawn or despawn, while it holds the result.
    std::vector<ecs::Entity> out;
    app.world().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  std::vector<ecs::Entity> children(ecs::Entity e) {
    // An entity without a Children component counts as having none, which lets tests ask about
    // knives shown by a scene.
    const ecs::Children* c = app.world().get<ecs::Children>(e);
    return c ? std::vector<ecs::Entity>(c->list.begin(), c->list.end()) : std::vector<ecs::Entity>{};
  }
  // This and the next accessor dereference the component directly, so the entity must be alive and
  // carry it.
  engine::Visibility visibility(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
  const math::Transform& at(ecs::Entity e) { return *app.world().get<math::Transform>(e); }
};

TEST(ThrownKnifeWorld, AFlyingKnifeHidesLeavesTheHandAndGoesWhenItLands) {
  Stage stage(false);
  // The fields are owner, serial, position, velocity and age. Age 0.01 lies before SHOWN_FROM_AGE,
  // so the visual exists and has its place but stays hidden.
  stage.sim().knives.push_back({0, 1, {0, 1.5f, -1}, {0, 0, -20}, 0.01f});
  stage.app.update();
  auto flying = stage.all<KnifeInFlight>();
  ASSERT_EQ(flying.size(), 1u);
  const ecs::Entity k = flying[0];
  EXPECT_EQ(stage.visibility(k), engine::Visibility::Hidden);
  EXPECT_EQ(stage.at(k).translation, glm::vec3(0, 1.5f, -1));

  // First shown at age 0.055: exactly at the thrower's hand.
  stage.sim().knives[0].age = SHOWN_FROM_AGE;
  stage.app.update();
  EXPECT_EQ(stage.visibility(k), engine::Visibility::Inherited);
  const glm::vec3 hand = *thrower_hand(0, stage.sim(), nullptr);
  // The offset is fixed at this first showing as hand minus simulated position, and at this age
  // the blend still applies it whole.
  EXPECT_NEAR(glm::distance(stage.at(k).translation, hand), 0.0f, 1e-5f);
  // Later it settles onto the simulated path.
  for (int i = 0; i < 40; ++i) {
    // Age and position advance as a velocity of -20 along z would move them. Each step is 0.33,
    // well under the snap distance, so this tests the smooth following; after 40 steps the age is
    // about 0.72, long past the blend's end at 0.175.
    stage.sim().knives[0].age += 1.0f / 60.0f;
    stage.sim().knives[0].position.z -= 20.0f / 60.0f;
    stage.app.update();
  }
  EXPECT_NEAR(glm::distance(stage.at(k).translation, stage.sim().knives[0].position), 0.0f, 0.02f);

  // A teleport of more than 2 snaps to the target.
  stage.sim().knives[0].position.x += 10.0f;
  stage.app.update();
  // The tolerance is far tighter than after the smooth run: a jump of 10 must be taken over at
  // once, not chased.
  EXPECT_NEAR(glm::distance(stage.at(k).translation, stage.sim().knives[0].position), 0.0f, 1e-5f);

  // It lands: the flying visual goes and a stuck one comes in the same frame.
  stage.sim().knives.clear();
  stage.sim().knife_marks.push_back({0, 1, {0, 1.5f, -12}, {0, 0, -1}});
  stage.app.update();
  EXPECT_TRUE(stage.all<KnifeInFlight>().empty());
  // The entity itself has to be gone, not just its KnifeInFlight component, or an orphaned body
  // would stay in the world.
  EXPECT_FALSE(stage.app.world().alive(k));
  ASSERT_EQ(stage.all<StuckKnife>().size(), 1u);
}

TEST(ThrownKnifeWorld, ALateFirstShowOrAMissingThrowerHasNoLaunchOffset) {
  Stage stage(false);
  // At age 0.2 the blend is already over, so starting from the hand would make no sense.
  stage.sim().knives.push_back({0, 1, {5, 1, 5}, {0, 0, -20}, 0.2f});  // first seen late
  stage.sim().knives.push_back({7, 1, {1, 1, 1}, {0, 0, -20}, 0.06f});  // a crowd owner without a crowd
  stage.app.update();
  stage.app.update();
  for (const ecs::Entity k : stage.all<KnifeInFlight>()) {
    const KnifeInFlight& f = *stage.app.world().get<KnifeInFlight>(k);
    // The offset must be present and zero: an empty one would mean that it has not been decided
    // yet.
    ASSERT_TRUE(f.launch_offset);
    EXPECT_EQ(*f.launch_offset, glm::vec3(0.0f));
  }
}

TEST(ThrownKnifeWorld, WithoutFilesEveryKnifeGetsItsOwnBoxBody) {
  Stage stage(false);
  stage.sim().knives.push_back({0, 1, {0, 1, 0}, {0, 0, -1}, 0.1f});
  // With the flying one these make three different kinds, so the fallback is tried for more than
  // one model.
  stage.sim().knife_marks.push_back({1, 2, {0, 1, -3}, {0, 0, -1}});
  stage.sim().knife_marks.push_back({1, 3, {1, 1, -3}, {0, 0, -1}});
  stage.app.update();
  const KnifeAssets& assets = stage.app.world().resource<KnifeAssets>();
  std::vector<ecs::Entity> bodies;
  for (const ecs::Entity k : stage.all<KnifeInFlight>()) bodies.push_back(k);
  for (const ecs::Entity k : stage.all<StuckKnife>()) bodies.push_back(k);
  ASSERT_EQ(bodies.size(), 3u);
  // Mesh and material handles are shared between knives, but the part entities are not: three
  // knives with three parts each must give nine different indices.
  std::set<std::uint32_t> seen;
  for (const ecs::Entity k : bodies) {
    EXPECT_FALSE(stage.app.world().get<gltf::SceneRoot>(k));
    const auto parts = stage.children(k);
    ASSERT_EQ(parts.size(), 3u);
    struct Row {
      render::Handle<render::Mesh> mesh;
      render::Handle<render::StandardMaterial> material;
      glm::vec3 at;
    };
    // The parts come in the order blade, guard, grip. The guard sits at the knife's origin, the
    // blade's centre 0.075 ahead along -z and the grip's 0.045 behind.
    const Row rows[] = {{assets.blade_mesh, assets.steel, {0, 0, -0.075f}},
                        {assets.guard_mesh, assets.steel, {0, 0, 0}},
                        {assets.grip_mesh, assets.grip, {0, 0, 0.045f}}};
    for (std::size_t i = 0; i < 3; ++i) {
      const engine::Mesh3d& mesh = *stage.app.world().get<engine::Mesh3d>(parts[i]);
      EXPECT_EQ(mesh.item.mesh, rows[i].mesh);
      EXPECT_EQ(mesh.item.material, rows[i].material);
      EXPECT_FALSE(mesh.item.casts_shadows);
      EXPECT_TRUE(mesh.item.receives_shadows);
      EXPECT_EQ(stage.at(parts[i]), (math::Transform{rows[i].at, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}));
      EXPECT_TRUE(seen.insert(parts[i].index).second);  // never shared between knives
    }
  }
  // Asking for a kind without files must leave its slot empty, not store a path that can't load.
  for (const auto& scene : assets.scenes) EXPECT_FALSE(scene);
}

TEST(ThrownKnifeWorld, WithFilesKnivesShowTheirKindsModelAndHideWithTheView) {
  Stage stage(true);
  // The kind is (3 x owner + serial - 1) mod 6: here 3 + 0 = 3, and for the mark below 0 + 1 = 1.
  stage.sim().knives.push_back({1, 1, {0, 1, 0}, {0, 0, -1}, 0.1f});  // stiletto
  stage.sim().knife_marks.push_back({0, 2, {0, 1, -3}, {0, 0, -1}});  // karambit
  stage.app.update();
  const ecs::Entity flying = stage.all<KnifeInFlight>().at(0);
  const ecs::Entity stuck = stage.all<StuckKnife>().at(0);
  EXPECT_EQ(stage.app.world().get<gltf::SceneRoot>(flying)->path, "embedded://knives/stiletto.glb#Scene0");
  EXPECT_EQ(stage.app.world().get<gltf::SceneRoot>(stuck)->path, "embedded://knives/karambit.glb#Scene0");
  // A knife with a scene must not get the box parts as well, or both bodies would show at once.
  EXPECT_TRUE(stage.children(flying).empty());
  stage.app.update();
  EXPECT_EQ(stage.visibility(flying), engine::Visibility::Inherited);
  EXPECT_EQ(stage.visibility(stuck), engine::Visibility::Inherited);

  stage.app.world().resource_mut<ViewState>()->knives_hidden = true;
  stage.app.update();
  // Hiding changes visibility and keeps the entities: the same two are expected back once the flag
  // is cleared.
  EXPECT_EQ(stage.visibility(flying), engine::Visibility::Hidden);
  EXPECT_EQ(stage.visibility(stuck), engine::Visibility::Hidden);
  stage.app.world().resource_mut<ViewState>()->knives_hidden = false;
  stage.app.update();
  EXPECT_EQ(stage.visibility(flying), engine::Visibility::Inherited);
  EXPECT_EQ(stage.visibility(stuck), engine::Visibility::Inherited);

  // A knife that disappears and comes back with the same (owner, serial) gets a fresh visual.
  const auto knives = stage.sim().knives;
  stage.sim().knives.clear();
  stage.app.update();
  EXPECT_TRUE(stage.all<KnifeInFlight>().empty());
  stage.sim().knives = knives;
  stage.app.update();
  ASSERT_EQ(stage.all<KnifeInFlight>().size(), 1u);
  // The old visual was despawned with its knife, so its launch offset and place can't leak into
  // the new one.
  EXPECT_NE(stage.all<KnifeInFlight>()[0], flying);
}

TEST(ThrownKnifeWorld, NoKnifeAssetsNothingHappens) {
  ecs::App app;
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.add_systems(ecs::Update, animate);
  // Age 0.1 is late enough to be shown, so the missing visual comes from the missing KnifeAssets
  // and not from the knife's age.
  app.world().resource_mut<simulation::Simulation>()->knives.push_back({0, 1, {0, 1, 0}, {0, 0, -1}, 0.1f});
  app.update();
  EXPECT_EQ(app.world().query<const KnifeInFlight>().count(), 0u);
}

}  // namespace
}  // namespace knife
