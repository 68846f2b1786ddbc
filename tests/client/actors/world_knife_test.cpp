#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/ecs/ecs.h"

#include "client/actors/world_knife.h"

namespace actors::world_knife {
namespace {

TEST(WorldKnife, ShownOnlyWithBothWeightsAboveHalf) {
  struct Row {
    bool pose;
    float out, in_hand;
    bool shown;
  };
  const Row rows[] = {{true, 1, 1, true}, {true, 0.5f, 1, false}, {true, 1, 0.5f, false}, {false, 1, 1, false},
                      {true, 0.51f, 0.51f, true}};
  for (const Row& r : rows) EXPECT_EQ(shown(r.pose, r.out, r.in_hand), r.shown) << r.out << " " << r.in_hand;
}

TEST(WorldKnife, KindsCycleWithThrowsAndSlots) {
  struct Row {
    std::optional<ThrowRecord> record;
    std::uint64_t slot;
    std::uint8_t kind;
  };
  const Row rows[] = {
      {std::nullopt, 0, 0},                  // no knives thrown: even slots hold the dirk
      {std::nullopt, 1, 3},                  // odd slots the stiletto
      {ThrowRecord{0, 1}, 0, 1},             // each knife thrown moves on by one
      {ThrowRecord{0, 6}, 0, 0},             // through all six
      {ThrowRecord{0.5f, 2}, 0, 1},          // first tenth of a throw: the knife being thrown (k - 1)
      {ThrowRecord{0.5f, 0}, 0, 0},          // ... never below 0
      {ThrowRecord{0.49f, 2}, 0, 2},         // from a tenth on: count k
      {std::nullopt, 40, 3},                 // a slot above 33 reads 33: (3 x 33) mod 6
      {std::nullopt, 4, 0},                  // crowd slot without a record: (3 x 4) mod 6
  };
  for (const Row& r : rows) EXPECT_EQ(wanted_kind(model_count(r.record), r.slot), r.kind) << r.slot;
  EXPECT_EQ(table_slot(99), 33u);
}

TEST(WorldKnife, GripOffsetsTheHandFrame) {
  const Grip identity = grip(glm::quat(1, 0, 0, 0), {1, 2, 3});
  EXPECT_NEAR(glm::distance(identity.translation, glm::vec3(1.04f, 2.085f, 2.98f)), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(identity.rotation.x, 0.5f);
  EXPECT_FLOAT_EQ(identity.rotation.y, 0.5f);
  EXPECT_FLOAT_EQ(identity.rotation.z, -0.5f);
  EXPECT_FLOAT_EQ(identity.rotation.w, -0.5f);
  // A hand turned half round about +Y carries the offset with it.
  const Grip turned = grip(glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)), {0, 0, 0});
  EXPECT_NEAR(glm::distance(turned.translation, glm::vec3(-0.04f, 0.085f, 0.02f)), 0.0f, 1e-6f);
}

// A figure per slot and the knife under it, with follow run once per frame.
struct Stage {
  ecs::App app;
  std::vector<ecs::Entity> figures, knives;

  explicit Stage(bool with_assets, bool with_files = true) {
    app.insert_resource(simulation::Simulation{});
    if (with_assets) app.insert_resource(knife::KnifeAssets{});
    if (with_files) {
      gltf::EmbeddedFiles files;
      knife::embed_assets(files);
      app.insert_resource(std::move(files));
    }
    app.add_systems(ecs::Update, follow);
  }
  std::size_t add(std::uint64_t slot, ActorPose pose) {
    ecs::World& w = app.world();
    figures.push_back(w.spawn(Actor{slot}, pose));
    knives.push_back(w.spawn(WorldKnife{slot}, math::Transform{}, engine::Visibility::Hidden));
    return knives.size() - 1;
  }
  const WorldKnife& knife(std::size_t i) { return *app.world().get<WorldKnife>(knives[i]); }
  engine::Visibility visibility(std::size_t i) { return *app.world().get<engine::Visibility>(knives[i]); }
  ActorPose& pose(std::size_t i) { return *app.world().get<ActorPose>(figures[i]); }
  std::string scene_of(std::size_t i) {
    const auto& child = knife(i).child;
    if (!child) return "";
    const gltf::SceneRoot* root = app.world().get<gltf::SceneRoot>(*child);
    const ecs::Parent* parent = app.world().get<ecs::Parent>(*child);
    EXPECT_TRUE(parent && parent->entity == knives[i]);
    return root ? root->path : "";
  }
};

ActorPose holding(glm::vec3 hand = {0.1f, 1.2f, -0.2f}) {
  ActorPose pose;
  pose.present = true;
  pose.hand_position = hand;
  pose.hand_rotation = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
  pose.knife_out = 1.0f;
  pose.knife_in_hand = 1.0f;
  return pose;
}

TEST(WorldKnifeFollow, ShownKnivesSitInTheHandWithTheSlotsModel) {
  Stage stage(true);
  const std::size_t duel = stage.add(1, holding());
  const std::size_t crowd = stage.add(6, holding());
  ActorPose sheathed = holding();
  sheathed.knife_out = 0.5f;
  const std::size_t away = stage.add(2, sheathed);
  stage.app.update();

  EXPECT_EQ(stage.visibility(duel), engine::Visibility::Inherited);
  const math::Transform& at = *stage.app.world().get<math::Transform>(stage.knives[duel]);
  const ActorPose p = holding();
  const Grip g = grip(p.hand_rotation, p.hand_position);
  EXPECT_NEAR(glm::distance(at.translation, g.translation), 0.0f, 1e-6f);
  EXPECT_NEAR(std::abs(glm::dot(at.rotation, g.rotation)), 1.0f, 1e-6f);
  EXPECT_EQ(stage.knife(duel).kind, 3);  // odd slot, nothing thrown: the stiletto
  EXPECT_EQ(stage.scene_of(duel), "embedded://knives/stiletto.glb#Scene0");
  // No crowd: slot 6 counts 0 knives, (3 x 6) mod 6 = the dirk.
  EXPECT_EQ(stage.knife(crowd).kind, 0);
  EXPECT_EQ(stage.scene_of(crowd), "embedded://knives/dirk.glb#Scene0");
  // Sheathed: hidden, no model yet.
  EXPECT_EQ(stage.visibility(away), engine::Visibility::Hidden);
  EXPECT_EQ(stage.knife(away).kind, NO_KIND);
  EXPECT_FALSE(stage.knife(away).child);
}

TEST(WorldKnifeFollow, AThrowSwapsTheModelOnceAndAHiddenKnifeKeepsIt) {
  Stage stage(true);
  const std::size_t k = stage.add(0, holding());
  stage.app.update();
  const ecs::Entity first = *stage.knife(k).child;
  EXPECT_EQ(stage.knife(k).kind, 0);

  // The throw starts: the knife still in the hand is the one being thrown (count 0 again).
  auto& fighter = stage.app.world().resource_mut<simulation::Simulation>()->fighters[0];
  fighter.knives_thrown = 1;
  fighter.throw_cooldown = 0.54f;
  stage.app.update();
  EXPECT_EQ(*stage.knife(k).child, first);

  // It has left the hand: hidden, keeping its model.
  stage.app.world().resource_mut<simulation::Simulation>()->fighters[0].throw_cooldown = 0.3f;
  stage.pose(k).knife_in_hand = 0.0f;
  stage.app.update();
  EXPECT_EQ(stage.visibility(k), engine::Visibility::Hidden);
  EXPECT_EQ(stage.knife(k).kind, 0);

  // The next knife is drawn: the karambit, on a new child; the old one is gone.
  stage.app.world().resource_mut<simulation::Simulation>()->fighters[0].throw_cooldown = 0.0f;
  stage.pose(k).knife_in_hand = 1.0f;
  stage.app.update();
  EXPECT_EQ(stage.knife(k).kind, 1);
  EXPECT_EQ(stage.scene_of(k), "embedded://knives/karambit.glb#Scene0");
  EXPECT_FALSE(stage.app.world().alive(first));
  const ecs::Entity second = *stage.knife(k).child;
  stage.app.update();
  EXPECT_EQ(*stage.knife(k).child, second);  // no swap while the kind holds
}

// The crowd the schedule fills is the one the knife reads: its records' throw timer and knife count.
TEST(WorldKnife, ThrowRecordReadsTheFightersOfTheScheduledCrowd) {
  simulation::Simulation sim;
  sim.fighters[1].throw_cooldown = 0.3f;
  sim.fighters[1].knives_thrown = 4;
  Crowd crowd;
  crowd.fighters.resize(3);
  simulation::Fighter f;
  f.throw_cooldown = 0.25f;
  f.knives_thrown = 7;
  crowd.fighters[2] = f;
  struct Row {
    std::uint64_t slot;
    const Crowd* crowd;
    std::optional<ThrowRecord> record;
  };
  const Row rows[] = {{1, nullptr, ThrowRecord{0.3f, 4}}, {4, &crowd, ThrowRecord{0.25f, 7}},
                      {3, &crowd, std::nullopt}, {5, &crowd, std::nullopt}, {4, nullptr, std::nullopt}};
  for (const Row& r : rows) {
    const std::optional<ThrowRecord> got = throw_record(r.slot, sim, r.crowd);
    ASSERT_EQ(got.has_value(), r.record.has_value()) << r.slot;
    if (got) {
      EXPECT_FLOAT_EQ(got->throw_left, r.record->throw_left) << r.slot;
      EXPECT_EQ(got->thrown, r.record->thrown) << r.slot;
    }
  }
}

TEST(WorldKnifeFollow, CrowdRecordsAndTheLastSlot) {
  Stage stage(true);
  Crowd crowd;
  crowd.fighters.resize(40);
  simulation::Fighter record;
  record.knives_thrown = 2;
  crowd.fighters[31] = record;  // actor slot 33
  crowd.fighters[0] = record;   // actor slot 2, but its figure below has none
  stage.app.insert_resource(std::move(crowd));
  const std::size_t last = stage.add(50, holding());  // reads slot 33's pose, record and kind
  stage.add(33, holding());
  stage.app.update();
  EXPECT_EQ(stage.knife(last).kind, (2 + 3 * 33) % 6);
  // A pose on slot 50 itself is ignored: the knife of slot 50 follows the figure of slot 33.
  stage.pose(1).present = false;
  stage.app.update();
  EXPECT_EQ(stage.visibility(last), engine::Visibility::Hidden);
}

TEST(WorldKnifeFollow, WithoutAssetsNothingAndWithoutFilesNoModel) {
  Stage bare(false);
  const std::size_t k = bare.add(0, holding());
  bare.app.world().get_mut<engine::Visibility>(bare.knives[k]).set(engine::Visibility::Inherited);
  bare.pose(k).knife_out = 0.0f;
  bare.app.update();
  EXPECT_EQ(bare.visibility(k), engine::Visibility::Inherited);  // not even hidden

  Stage no_files(true, false);
  const std::size_t n = no_files.add(0, holding());
  no_files.app.update();
  EXPECT_EQ(no_files.visibility(n), engine::Visibility::Inherited);
  EXPECT_EQ(no_files.knife(n).kind, NO_KIND);
  EXPECT_FALSE(no_files.knife(n).child);
  // A scene asked for by another knife system is enough.
  no_files.app.world().resource_mut<knife::KnifeAssets>()->scenes[0] = "embedded://knives/dirk.glb#Scene0";
  no_files.app.update();
  EXPECT_EQ(no_files.knife(n).kind, 0);
}

}  // namespace
}  // namespace actors::world_knife
