/*
 * Checks how a soldier's rifle model is chosen, placed in the hand and swapped in for the figure's
 * own rifle pieces. The first tests feed tables of values straight to wanted_rifle, bolt_node,
 * in_hand, slot_values and piece_hidden. The later ones run swap, prepare and follow as systems in
 * an ecs::App and read back entities, transforms and visibility. Loading takes a number of
 * updates, so RifleStage polls until both soldiers' rifles are prepared and then updates once more
 * before a test looks.
 */
#include "client/actors/world_rifle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "client/actors/model.h"
#include "client/rifle_look/model.h"
#include "engine/gltf/gltf.h"

namespace actors::world_rifle {
namespace {

// Tolerance for the length of a difference vector: a float quarter turn leaves a cosine near
// -4e-8, not 0, so exact comparison would fail.
constexpr float EPS = 1e-5f;

// The pair is ordered by viewer, not by slot: the viewer's own seat takes the first id and the
// other duel slot the second. With {5, 9}, seat 1 gives slot 1 the 5 and slot 0 the 9. Slots from
// 2 up, and every slot when there is no pair, get the common rifle.
TEST(WorldRifleChoice, TheDuelFightersShowThePresentedPairAndTheCrowdTheCommonRifle) {
  const rifle_models::PresentedRifles pair{false, 5, 9};
  // Two unusual ids that are treated differently: 13 comes back as the fallback model, while
  // NO_RIFLE passes through unchanged.
  const rifle_models::PresentedRifles odd{false, 13, rifle_models::NO_RIFLE};
  const auto fallback = static_cast<std::uint8_t>(rifle_models::FALLBACK_MODEL);
  struct Case {
    const rifle_models::PresentedRifles* presented;
    std::uint64_t seat, slot;
    std::uint8_t rifle;
  };
  const Case cases[] = {
      {nullptr, 0, 0, COMMON_RIFLE}, {nullptr, 0, 1, COMMON_RIFLE}, {nullptr, 0, 7, COMMON_RIFLE},
      {&pair, 0, 0, 5},              {&pair, 0, 1, 9},              {&pair, 1, 1, 5},
      {&pair, 1, 0, 9},              {&pair, 0, 2, COMMON_RIFLE},   {&pair, 0, 33, COMMON_RIFLE},
      {&odd, 0, 0, fallback},        {&odd, 0, 1, rifle_models::NO_RIFLE},
  };
  for (const Case& c : cases) EXPECT_EQ(wanted_rifle(c.presented, c.seat, c.slot), c.rifle) << c.seat << "/" << c.slot;
}

TEST(WorldRiflePlace, TheBoltTurnsAboutItsPivotAndSlidesBack) {
  const float quarter = std::numbers::pi_v<float> / 2;
  const math::Transform t = bolt_node(quarter, 0.085f);
  // Turning about a pivot p moves the origin to p - R*p. A quarter turn about z takes p = (0,
  // 0.048) to (-0.048, 0), which leaves (0.048, 0.048); the 0.085 of travel then goes along -z.
  EXPECT_LT(glm::length(t.translation - glm::vec3(0.048f, 0.048f, -0.085f)), EPS);
  EXPECT_LT(glm::length(t.rotation * glm::vec3(1, 0, 0) - glm::vec3(0, 1, 0)), EPS);  // a quarter turn about z
  EXPECT_EQ(t.scale, glm::vec3(1.0f));
}

// The model in the hand: the carried-rifle part's transform followed by `in_hand` gives the model at the
// rifle frame's scale, its bore turned to the figure's forward (-Z).
TEST(WorldRiflePlace, TheModelTakesTheRifleFramesScaleAndFacesForward) {
  poses::FigurePose pose;
  pose.rifle = {glm::vec3(0.1f, 1.4f, -0.2f), glm::quat(1, 0, 0, 0), glm::vec3(0.85f)};
  const math::Transform placed = model::compose(model::part_transform(model::RifleBody, 0, pose), in_hand());
  // The 0.85 must come through unchanged, so in_hand may add no scale of its own.
  EXPECT_LT(glm::length(placed.scale - glm::vec3(0.85f)), EPS);
  EXPECT_LT(glm::length(placed.rotation * glm::vec3(0, 0, 1) - glm::vec3(0, 0, -1)), EPS);
}

// A pose whose magazine lies `off` from its seat along x, with the rifle-away weight `released`.
ActorPose pose_with(float off, float released) {
  ActorPose p;
  p.present = true;
  // An identity rotation and unit scale let the seat offset be added to the translation directly;
  // a turned rifle would need the offset turned with it.
  p.pose.rifle = {glm::vec3(0.0f, 1.0f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  p.pose.magazine.translation = p.pose.rifle.translation + poses::MAGAZINE_SEAT + glm::vec3(off, 0.0f, 0.0f);
  p.pose.hands_released = released;
  return p;
}

TEST(WorldRiflePose, TheMagazineAndTheRifleAwayByTheirEdges) {
  struct Case {
    float off, released;
    bool mag_out, away;
  };
  // The magazine counts as out from somewhere between 0.0169 and 0.0171 off its seat. The rifle is
  // away strictly above 0.5, so exactly 0.5 still shows it. The two flags are independent, and the
  // last row sets both.
  const Case cases[] = {
      {0.0f, 0.0f, false, false}, {0.0171f, 0.0f, true, false}, {0.0169f, 0.0f, false, false},
      {0.0f, 0.5f, false, false}, {0.0f, 0.5001f, false, true},  {0.2f, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    const SlotValues v = slot_values(pose_with(c.off, c.released));
    EXPECT_EQ(v.mag_out, c.mag_out) << c.off;
    EXPECT_EQ(v.away, c.away) << c.released;
  }
}

TEST(WorldRiflePose, AFallenFiguresBoltIsAsAtDeathAndClosesWithTheFall) {
  ActorPose p = pose_with(0.0f, 0.0f);
  p.pose.bolt_turn = 0.3f;  // the live pose's, not read while fallen
  death::DeathReaction fall;
  fall.pose_at_death.bolt_turn = 1.0f;
  fall.pose_at_death.bolt_pull = 0.1f;
  // At time 0 the fade has not begun, so the turn and pull recorded at death count in full.
  fall.time = 0.0f;
  p.ragdoll = fall;
  SlotValues v = slot_values(p);
  EXPECT_FLOAT_EQ(v.bolt_angle, 1.0f);
  EXPECT_FLOAT_EQ(v.bolt_travel, 0.1f * WORLD_BOLT_TRAVEL);
  p.ragdoll->time = 10.0f;  // past the recording's end: faded out
  v = slot_values(p);
  EXPECT_FLOAT_EQ(v.bolt_angle, 0.0f);
  EXPECT_FLOAT_EQ(v.bolt_travel, 0.0f);
  // Alive: the live pose's bolt, its travel the world bolt's share.
  p.ragdoll.reset();
  p.pose.bolt_pull = 0.1f;
  v = slot_values(p);
  EXPECT_FLOAT_EQ(v.bolt_angle, 0.3f);
  // A literal instead of the constant: a pull of 0.1 giving 0.085 pins WORLD_BOLT_TRAVEL at 0.85,
  // which the check written with the constant would not notice.
  EXPECT_FLOAT_EQ(v.bolt_travel, 0.085f);
}

TEST(WorldRiflePose, TheFiguresPiecesStandInForWhatTheModelLacks) {
  struct Case {
    std::uint8_t kind;
    bool away, mag_out, has_model, hidden;
  };
  // Being away hides a piece whatever else holds. Otherwise a loaded model hides the body, muzzle
  // and seated magazine, but not the sling, which the model lacks. A magazine that is out shows
  // the figure's own box again even with a model. With no model and the rifle in hand, the pieces
  // stay.
  const Case cases[] = {
      {model::RifleBody, false, false, false, false},     {model::RifleBody, false, false, true, true},
      {model::RifleMuzzle, false, false, true, true},     {model::RifleBolt, true, false, false, true},
      {model::RifleMagazine, false, false, false, false}, {model::RifleMagazine, false, false, true, true},
      {model::RifleMagazine, false, true, true, false},   {model::RifleMagazine, true, true, true, true},
      {model::SlingA, false, false, true, false},         {model::SlingC, true, false, true, true},
  };
  for (const Case& c : cases) {
    SlotValues v;
    v.away = c.away;
    v.mag_out = c.mag_out;
    EXPECT_EQ(piece_hidden(c.kind, v, c.has_model), c.hidden) << int(c.kind) << c.away << c.mag_out << c.has_model;
  }
}

// ---- in a world

// Two duel soldiers under the rifle systems; the rifle models registered with the glTF loader.
struct RifleStage {
  ecs::App app;
  RifleStage() {
    app.insert_resource(engine::Assets{});
    app.insert_resource(view::ViewState{});
    app.add_plugins(gltf::GltfPlugin{});
    // Comes after the plugin because the resource is dereferenced at once and so must already
    // exist.
    rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
      build_soldier_kit(commands, *assets);
    });
    // The chain fixes the order within an update, so follow works from the choice swap made in
    // that same update.
    app.add_systems(ecs::Update, ecs::systems(swap, prepare, follow).chain());
  }
  template <class T>
  std::vector<ecs::Entity> all() {
    // Entities are gathered first so that callers look up components after the query has finished.
    std::vector<ecs::Entity> out;
    app.world().query<ecs::Entity, const T>().each([&](ecs::Entity e, const T&) { out.push_back(e); });
    return out;
  }
  // Returns a reference, so a missing slot has no value to give back and throws instead. The tests
  // fetch the holder again after an update rather than keep the reference across it.
  const rifle::WorldRifle& holder(std::uint64_t slot) {
    for (const ecs::Entity e : all<rifle::WorldRifle>())
      if (app.world().get<rifle::WorldRifle>(e)->slot == slot) return *app.world().get<rifle::WorldRifle>(e);
    throw std::runtime_error("no holder");
  }
  engine::Visibility part(std::uint64_t actor, std::uint8_t kind) {
    // Visible is a value no test here expects, so a part that does not exist fails the comparison
    // instead of passing by chance. If several pieces match, the last one visited decides.
    engine::Visibility out = engine::Visibility::Visible;
    app.world().query<const ActorPart, const engine::Visibility>().each([&](const ActorPart& p, const engine::Visibility& v) {
      if (p.actor == actor && p.kind == kind) out = v;
    });
    return out;
  }
  // Gives up after 60 seconds and returns false, so a load that never finishes fails the test
  // instead of hanging it.
  bool run_until_prepared() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      app.update();
      if (all<RiflePrepared>().size() == 2) {
        // One more pass of the chain, so that follow has run with both rifles already marked
        // prepared.
        app.update();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST(WorldRifleWorld, EachSoldierHoldsThePresentedModelWithItsBoltAndMagazineTagged) {
  RifleStage stage;
  stage.app.insert_resource(rifle_models::PresentedRifles{true, 5, 9});
  ASSERT_TRUE(stage.run_until_prepared());
  // The magazines seated (the spawn pose leaves them at the origin, out of the rifle).
  stage.app.world().query<ActorPose>().each([](ecs::Mut<ActorPose> p) {
    // With the rifle at the identity, MAGAZINE_SEAT by itself is the seated position. Left
    // unseated, the magazine would count as out and its box would be shown, not hidden.
    p->pose.rifle = math::Transform{};
    p->pose.magazine.translation = poses::MAGAZINE_SEAT;
  });
  stage.app.update();
  EXPECT_EQ(stage.holder(0).rifle, 5);
  EXPECT_EQ(stage.holder(1).rifle, 9);
  for (const std::uint64_t slot : {0u, 1u}) {
    const rifle::WorldRifle& held = stage.holder(slot);
    ASSERT_TRUE(held.scene);
    EXPECT_FALSE(held.broken);
    // The model replaces the boxes, the magazine box waits while the magazine is in, the sling stays.
    EXPECT_EQ(stage.part(slot, model::RifleBarrel), engine::Visibility::Hidden);
    EXPECT_EQ(stage.part(slot, model::RifleMagazine), engine::Visibility::Hidden);
    EXPECT_EQ(stage.part(slot, model::SlingA), engine::Visibility::Inherited);
  }
  std::size_t bolts = 0, magazines = 0;
  // The conditional picks one of the two counters and the increment applies to the one picked.
  stage.app.world().query<const WorldRifleNode>().each([&](const WorldRifleNode& n) { ++(n.magazine ? magazines : bolts); });
  EXPECT_EQ(bolts, 6u);  // bolt, handle and knob of each model
  EXPECT_GE(magazines, 4u);
  // Another rifle presented for the rival: its old model goes, the new one comes.
  const ecs::Entity old = *stage.holder(1).scene;
  stage.app.insert_resource(rifle_models::PresentedRifles{true, 5, 3});
  stage.app.update();
  EXPECT_EQ(stage.holder(1).rifle, 3);
  EXPECT_FALSE(stage.app.world().alive(old));
}

TEST(WorldRifleWorld, AModelThatCannotLoadLeavesTheFiguresRifle) {
  RifleStage stage;
  // Emptied before the first update, so no load can succeed.
  stage.app.world().resource_mut<gltf::EmbeddedFiles>()->files.clear();  // no rifle file to load
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until && stage.all<RiflePrepared>().size() < 2) stage.app.update();
  stage.app.update();
  for (const std::uint64_t slot : {0u, 1u}) {
    EXPECT_TRUE(stage.holder(slot).broken);
    EXPECT_EQ(stage.part(slot, model::RifleBarrel), engine::Visibility::Inherited);
    EXPECT_EQ(stage.part(slot, model::RifleMagazine), engine::Visibility::Inherited);
  }
}

TEST(WorldRifleWorld, SlotsPastTheTableAreLeftAloneAndTheirNodesReadTheLastSlot) {
  ecs::App app;
  ecs::World& w = app.world();
  // This figure has no ragdoll, so follow reads its live bolt turn of 0.5.
  ActorPose dead_last = pose_with(0.0f, 0.0f);
  dead_last.pose.bolt_turn = 0.5f;
  w.spawn(Actor{33}, dead_last);
  // A released weight of 1 would hide the rifle and part of slot 34 if this pose were read, so
  // their staying Inherited proves it is not.
  w.spawn(Actor{34}, pose_with(0.0f, 1.0f));  // past the table: its rifle away is never seen
  const ecs::Entity far_rifle = w.spawn(rifle::WorldRifle{34}, math::Transform{}, engine::Visibility::Inherited);
  const ecs::Entity far_part = w.spawn(ActorPart{34, model::RifleBody, 0}, math::Transform{}, engine::Visibility::Inherited);
  const ecs::Entity far_node = w.spawn(WorldRifleNode{40, false}, math::Transform{}, engine::Visibility::Inherited);
  app.add_systems(ecs::Update, follow);
  app.update();
  EXPECT_EQ(*w.get<engine::Visibility>(far_rifle), engine::Visibility::Inherited);
  EXPECT_EQ(*w.get<engine::Visibility>(far_part), engine::Visibility::Inherited);
  // Node slot 40 is read as slot 33, hence the 0.5 turn. Exact equality holds because both sides
  // come from bolt_node with the same inputs.
  EXPECT_EQ(*w.get<math::Transform>(far_node), bolt_node(0.5f, 0.0f));
}

}  // namespace
}  // namespace actors::world_rifle
