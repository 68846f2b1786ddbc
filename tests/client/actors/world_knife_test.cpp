#include <gtest/gtest.h>

#include <glm/geometric.hpp>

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

}  // namespace
}  // namespace actors::world_knife
