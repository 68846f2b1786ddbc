#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/actors/animate.h"
#include "client/actors/model.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "engine/ecs/ecs.h"

namespace actors {
namespace {

// A windowless world with the kit, the duel soldiers and the frame's figure systems, stepped at 1/60 s.
struct World {
  ecs::App app;
  explicit World(bool crowd = false) {
    app.insert_resource(engine::Assets{});
    simulation::Simulation sim;
    sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, -20.0f);
    sim.fighters[1].feet = glm::vec3(0.0f);
    app.insert_resource(std::move(sim));
    app.insert_resource(view::ViewState{});
    app.insert_resource(world::Arena{});
    app.insert_resource(RemoteMotion{});
    if (crowd) app.insert_resource(Crowd{});
    app.insert_resource(knife::KnifeAssets{});
    app.init_resource<death::DeathReactions>();
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::microseconds(16667)));
    app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { build_soldier_kit(c, *a); });
    app.add_systems(ecs::Update, ecs::systems(spawn_crowd, animate, world_knife::follow, world_rifle::follow, bleed).chain());
  }
  simulation::Fighter& fighter(std::size_t i) { return app.world().resource_mut<simulation::Simulation>()->fighters[i]; }
  const ActorPose& pose(std::uint64_t slot) {
    const ActorPose* found = nullptr;
    app.world().query<const Actor, const ActorPose>().each([&](const Actor& a, const ActorPose& p) {
      if (a.slot == slot) found = &p;
    });
    EXPECT_NE(found, nullptr) << slot;
    return *found;
  }
  std::size_t pools() { return app.world().query<const PoolOf>().count(); }
};

TEST(SoldierRig, ADuelFigureHasItsPartsHoldersAndRoles) {
  World w;
  w.app.update();
  std::size_t parts = 0, digits = 0, roles = 0, knives = 0;
  std::vector<std::uint8_t> codes;
  w.app.world().query<const ActorPart, ecs::Opt<const outfit::Role>>().each([&](const ActorPart& p, const outfit::Role* role) {
    if (p.actor != 0) return;
    ++parts;
    if (p.kind == model::Digit) {
      ++digits;
      codes.push_back(p.sub);
    }
    EXPECT_EQ(role != nullptr, p.kind <= model::LAST_BODY_PART || p.kind == model::Digit) << int(p.kind);
    if (role) {
      ++roles;
      EXPECT_EQ(role->role, *model::part_role(p.kind, p.sub));
    }
  });
  w.app.world().query<const world_knife::WorldKnife>().each([&](const world_knife::WorldKnife& k) { knives += k.slot == 0; });
  EXPECT_EQ(parts, 63u);
  EXPECT_EQ(digits, 20u);
  EXPECT_EQ(roles, 53u);
  EXPECT_EQ(knives, 1u);
  std::sort(codes.begin(), codes.end());
  for (std::uint8_t i = 0; i < 10; ++i) {
    EXPECT_EQ(codes[i], i);
    EXPECT_EQ(codes[10 + i], 16 + i);
  }
  EXPECT_EQ(w.app.world().query<const SoldierKit>().count() + (w.app.world().get_resource<SoldierKit>() ? 1u : 0u), 1u);
}

TEST(ActorFrame, AKillStartsTheFallHoldsItsClockAFrameLandsOnceAndBleedsAfterAHeadShot) {
  World w;
  for (int i = 0; i < 30; ++i) w.app.update();
  EXPECT_FALSE(w.pose(1).ragdoll.has_value());
  EXPECT_EQ(w.pose(1).joints.tag, JointTag::Posed);
  w.fighter(1).health = 0;
  w.app.world().resource_mut<death::DeathReactions>()->fighters[1] =
      death::shot_death({0.0f, 1.6f, -20.0f}, {0.0f, 1.62f, 0.0f}, glm::vec3(0.0f), true);
  w.app.update();
  ASSERT_TRUE(w.pose(1).ragdoll.has_value());
  EXPECT_EQ(w.pose(1).ragdoll->time, 0.0f);  // the frame the fall starts does not move its clock
  EXPECT_EQ(w.pose(1).ragdoll->head_hit, 1);
  EXPECT_FALSE(w.app.world().resource<death::DeathReactions>().fighters[1].pending());  // taken
  EXPECT_EQ(w.pose(1).joints.tag, JointTag::Ragdoll);
  int landed = 0, frames = 0;
  const float settle = w.pose(1).ragdoll->fall.settle_time;
  EXPECT_EQ(w.pools(), 0u);
  for (; frames < 400; ++frames) {
    w.app.update();
    if (w.pose(1).landed) {
      ++landed;
      EXPECT_GE(w.pose(1).ragdoll->time, settle);
    }
  }
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(w.pools(), 1u);
  // A new round: the fighter lives again, its fall and its pool go.
  w.fighter(1).health = 100;
  w.app.update();
  EXPECT_FALSE(w.pose(1).ragdoll.has_value());
  w.app.update();
  EXPECT_EQ(w.pools(), 0u);
}

TEST(ActorFrame, AFallAfterABodyShotLaysNoPool) {
  World w;
  for (int i = 0; i < 10; ++i) w.app.update();
  w.fighter(1).health = 0;
  w.app.world().resource_mut<death::DeathReactions>()->fighters[1] =
      death::shot_death({0.0f, 1.2f, -20.0f}, {0.0f, 1.2f, 0.0f}, glm::vec3(0.0f), false);
  for (int i = 0; i < 400; ++i) w.app.update();
  EXPECT_EQ(w.pools(), 0u);
}

TEST(ActorFrame, MenuOpenHoldsTheFallsClock) {
  World w;
  w.app.update();
  w.fighter(1).health = 0;
  w.app.update();
  w.app.update();
  const float t = w.pose(1).ragdoll->time;
  EXPECT_GT(t, 0.0f);
  w.app.world().resource_mut<view::ViewState>()->menu_open = true;
  w.app.update();
  EXPECT_EQ(w.pose(1).ragdoll->time, t);
}

TEST(CrowdFigures, FortySlotsGiveThirtyTwoFiguresEachKnifeInHand) {
  World w(true);
  Crowd& crowd = *w.app.world().resource_mut<Crowd>();
  for (int i = 0; i < 40; ++i) {
    simulation::Fighter f;
    f.feet = glm::vec3(2.0f * static_cast<float>(i), 0.0f, 5.0f);
    f.knife_out = true;
    crowd.fighters.push_back(f);
  }
  crowd.fighters[3]->hidden = true;  // hidden but there: still gets a figure
  crowd.fighters[4] = std::nullopt;   // an empty slot: none
  for (int i = 0; i < 3; ++i) w.app.update();
  std::vector<std::uint64_t> slots;
  w.app.world().query<const Actor>().each([&](const Actor& a) {
    if (a.slot >= 2) slots.push_back(a.slot);
  });
  std::sort(slots.begin(), slots.end());
  ASSERT_EQ(slots.size(), 31u);
  EXPECT_EQ(slots.front(), 2u);
  EXPECT_EQ(slots.back(), 33u);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), 6u), 0);  // crowd slot 4
  std::size_t in_hand = 0;
  w.app.world().query<const world_knife::WorldKnife, const engine::Visibility>().each(
      [&](const world_knife::WorldKnife& k, const engine::Visibility& v) {
        if (k.slot >= 2 && k.slot != 5 && v != engine::Visibility::Hidden) ++in_hand;
      });
  EXPECT_EQ(in_hand, 30u);  // every shown crowd soldier but the hidden one
  // The hidden slot's figure is not drawn.
  w.app.world().query<const Actor, const engine::Visibility>().each([&](const Actor& a, const engine::Visibility& v) {
    if (a.slot == 5) EXPECT_EQ(v, engine::Visibility::Hidden);
  });
}

TEST(BloodPool, LiesJustAboveTheFloorTurningFurtherEachTimeAndNeverOverNoFloor) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    glm::vec3 focus;
    float floor;
    bool laid;
  };
  const Row rows[] = {{{1, 0.3f, 2}, 0.0f, true}, {{1, 0.3f, 2}, -inf, false}, {{inf, 0.3f, 2}, 0.0f, false},
                      {{1, std::nanf(""), 2}, 0.0f, false}, {{-3, 5.0f, 1}, 4.5f, true}};
  for (const Row& r : rows) {
    const std::optional<math::Transform> at = pool_place(r.focus, r.floor, 2);
    ASSERT_EQ(at.has_value(), r.laid) << r.floor;
    if (!at) continue;
    EXPECT_FLOAT_EQ(at->translation.y, r.floor + POOL_LIFT);
    EXPECT_FLOAT_EQ(at->translation.x, r.focus.x);
    EXPECT_NEAR(glm::angle(at->rotation), 2.0f * POOL_TURN, 1e-5f);
  }
}

}  // namespace
}  // namespace actors
