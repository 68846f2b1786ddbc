#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/actors/animate.h"
#include "client/actors/model.h"
#include "client/actors/net_wrap.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/midnight/environment.h"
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
    app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) {
      build_soldier_kit(c, *a);
      c.insert_resource(effects::make_assets(a->meshes, a->materials));
    });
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
  // The final radii of the effect pools under the pool holders.
  std::vector<float> pool_radii() {
    std::vector<float> out;
    app.world().query<const ecs::Parent, const effects::Pool, const engine::Mesh3d>().each(
        [&](const ecs::Parent& p, const effects::Pool& pool, const engine::Mesh3d& m) {
          if (!app.world().has<PoolOf>(p.entity)) return;
          EXPECT_FALSE(m.item.casts_shadows);
          out.push_back(pool.size);
        });
    return out;
  }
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
  std::size_t wraps = 0;  // one hidden net wrap under each figure
  w.app.world().query<const net_wrap::NetWrap, const engine::Visibility>().each([&](const net_wrap::NetWrap& n, const engine::Visibility& v) {
    wraps += n.slot == 0 && v == engine::Visibility::Hidden && !n.mesh && !n.started;
  });
  EXPECT_EQ(wraps, 1u);
  EXPECT_EQ(parts, 63u);
  EXPECT_EQ(digits, 20u);
  EXPECT_EQ(roles, 53u);
  EXPECT_EQ(knives, 1u);
  std::sort(codes.begin(), codes.end());
  for (std::uint8_t i = 0; i < 10; ++i) {
    EXPECT_EQ(codes[i], i);
    EXPECT_EQ(codes[10 + i], 16 + i);
  }
  EXPECT_TRUE(w.app.world().has_resource<SoldierKit>());
  EXPECT_TRUE(w.app.world().has_resource<outfit::OutfitAssets>());
  // The two duel figures, one root each, named for their actor.
  std::vector<std::string> names;
  w.app.world().query<const Actor, const ecs::Name>().each([&](const Actor&, const ecs::Name& n) { names.push_back(n.name); });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Soldier figure 0", "Soldier figure 1"}));
}

TEST(SoldierKit, EveryFigureSharesTheKitAndTheNightLookTakesTwelveSlots) {
  World w(true);
  w.app.world().resource_mut<Crowd>()->fighters.push_back(simulation::Fighter{});
  w.app.update();
  w.app.update();
  const SoldierKit& kit = w.app.world().resource<SoldierKit>();
  ASSERT_EQ(kit.meshes.size(), SHARED_MESHES + PART_MESHES);
  ASSERT_EQ(kit.materials.size(), KIT_MATERIALS);
  std::size_t crowd_parts = 0;
  w.app.world().query<const ActorPart, const engine::Mesh3d>().each([&](const ActorPart& p, const engine::Mesh3d& m) {
    EXPECT_EQ(m.item.mesh, kit.meshes[model::part_mesh_slot(p.kind, p.sub)]);
    EXPECT_EQ(m.item.material, kit.materials[model::part_material(p.kind, p.sub)]);
    crowd_parts += p.actor == 2;
  });
  EXPECT_EQ(crowd_parts, 63u);
  std::vector<bool> registered(KIT_MATERIALS, false);
  w.app.world().query<const midnight::EquipmentPalette>().each([&](const midnight::EquipmentPalette& p) {
    for (std::size_t i = 0; i < KIT_MATERIALS; ++i) registered[i] = registered[i] || p.material == kit.materials[i];
  });
  for (std::size_t slot = 0; slot < KIT_MATERIALS; ++slot)
    EXPECT_EQ(registered[slot], slot != 4 && slot != 5 && slot != 8 && slot != 10) << slot;
}

// The figure's own rifle holds together: drawn with their kit meshes on the rifle frame, the stock and
// the barrel reach into the body, the muzzle caps the barrel and the scope sits on the body's top.
TEST(SoldierKit, TheRiflePiecesJoin) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { build_soldier_kit(c, *a); });
  app.update();
  const SoldierKit& kit = app.world().resource<SoldierKit>();
  const engine::Assets& assets = app.world().resource<engine::Assets>();
  poses::FigurePose pose;
  pose.rifle = math::Transform{};
  struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
  };
  const auto bounds = [&](std::uint8_t kind) {
    const math::Transform at = model::part_transform(kind, 0, pose);
    Box b;
    for (const glm::vec3& v : assets.meshes.get(kit.meshes[model::part_mesh_slot(kind, 0)])->positions) {
      const glm::vec3 p = at.translation + at.rotation * (at.scale * v);
      b.lo = glm::min(b.lo, p);
      b.hi = glm::max(b.hi, p);
    }
    return b;
  };
  const Box body = bounds(model::RifleBody), stock = bounds(model::RifleStock), barrel = bounds(model::RifleBarrel),
            muzzle = bounds(model::RifleMuzzle), scope = bounds(model::RifleScope);
  // Along the bore (-z to the muzzle) each piece overlaps the next.
  EXPECT_LT(stock.lo.z, body.hi.z);
  EXPECT_GT(barrel.hi.z, body.lo.z);
  EXPECT_LT(barrel.lo.z, muzzle.hi.z);
  EXPECT_LT(barrel.hi.z - body.lo.z, 0.03f);  // reaching in, not through
  EXPECT_LT(body.hi.z - stock.lo.z, 0.03f);
  // The scope rests on the body, within 5 mm of its top.
  EXPECT_NEAR(scope.lo.y, body.hi.y, 0.005f);
  // The butt and the muzzle keep their places.
  EXPECT_NEAR(stock.hi.z, 0.42f, 0.005f);
  EXPECT_NEAR(muzzle.lo.z, -0.958f, 0.005f);
}

TEST(ActorFrame, AFallStartsFromTheStoredRootOnlyWhenItIsNearAndWasShown) {
  struct Row {
    glm::vec3 moved_to;  // where the simulation puts the fighter in the frame it dies
    bool hidden_before;
    glm::vec3 start;
  };
  const Row rows[] = {{{0, 0, 1}, false, {0, 0, 0}},    // near the last drawn root: the fall starts there
                      {{0, 0, 2.5f}, false, {0, 0, 2.5f}},  // 2.5 m or more away: at the simulated place
                      {{0, 0, 1}, true, {0, 0, 1}}};     // hidden the frame before: at the simulated place
  for (const Row& r : rows) {
    World w;
    for (int i = 0; i < 5; ++i) w.app.update();
    if (r.hidden_before) {
      w.fighter(1).hidden = true;
      w.app.update();
      w.fighter(1).hidden = false;
    }
    w.fighter(1).feet = r.moved_to;
    w.fighter(1).health = 0;
    w.app.update();
    ASSERT_TRUE(w.pose(1).ragdoll.has_value());
    EXPECT_EQ(w.pose(1).ragdoll->root, r.start) << r.moved_to.z << " " << r.hidden_before;
    EXPECT_EQ(w.pose(1).root, glm::vec3(0.0f));  // the last live frame's root is kept
  }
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
  EXPECT_EQ(w.pool_radii(), (std::vector<float>{0.4f, 0.26f}));  // a main and a side pool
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

// A fighter first seen dead (joining a match while it lies) falls from the figure's pose at spawn.
TEST(ActorFrame, AFighterDeadWhenFirstSeenStillLiesWhole) {
  World w;
  w.fighter(1).health = 0;
  for (int i = 0; i < 300; ++i) w.app.update();
  ASSERT_TRUE(w.pose(1).ragdoll.has_value());
  const glm::vec3 f = w.pose(1).focus;
  EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
  w.app.world().query<const ActorPart, const math::Transform>().each([&](const ActorPart& p, const math::Transform& t) {
    if (p.actor == 1) EXPECT_TRUE(std::isfinite(t.translation.x + t.translation.y + t.translation.z)) << int(p.kind);
  });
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

namespace actors {
namespace {

simulation::Fighter at(glm::vec3 p, float yaw = 0.0f) {
  simulation::Fighter f;
  f.feet = p;
  f.yaw = yaw;
  return f;
}

TEST(RemoteFighter, TwoSnapshotsGiveTheLineAndMoreStayNearIt) {
  RemoteMotion two;
  two.push(0.0f, 1, at({0, 0, 0}));
  two.push(0.1f, 2, at({1, 0, 0}));
  const MotionSample s = *two.sample(0.13f);  // 0.05 s: half-way
  EXPECT_NEAR(glm::distance(remote_position(two, s), glm::vec3(0.5f, 0, 0)), 0.0f, 1e-5f);
  RemoteMotion bent;
  bent.push(0.0f, 1, at({0, 0, 0}));
  bent.push(0.1f, 2, at({1, 0, 0}));
  bent.push(0.2f, 3, at({1, 0, 1}));
  bent.push(0.3f, 4, at({0, 0, 3}));
  for (float now = 0.08f; now <= 0.38f; now += 0.01f) {
    const MotionSample m = *bent.sample(now);
    const glm::vec3 line = sampled_position(m), drawn = remote_position(bent, m);
    EXPECT_LE(glm::distance(line, drawn), CURVE_PULL + 1e-6f) << now;
    if (m.blend == 0.0f || m.blend == 1.0f) EXPECT_EQ(drawn, line) << now;
  }
  EXPECT_GT(glm::distance(remote_position(bent, *bent.sample(0.23f)), sampled_position(*bent.sample(0.23f))), 1e-3f);
}

TEST(RemoteFighter, AYawAcrossTheBackTurnsTheShortWay) {
  RemoteMotion m;
  m.push(0.0f, 1, at({0, 0, 0}, 3.1f));
  m.push(0.1f, 2, at({0, 0, 0}, -3.1f));
  const float yaw = sampled_yaw(*m.sample(0.13f));
  EXPECT_NEAR(std::abs(yaw), 3.14159265f, 1e-4f);
}

TEST(ActorFrame, AGroundProbeKeepsLedgesAndStepsToTheActorsReach) {
  world::Arena arena;
  arena.boxes.push_back({{0, 0, 0}, {1, 0.2f, 1}});   // a step
  arena.boxes.push_back({{2, 0, 0}, {3, 0.6f, 1}});   // too high to count
  struct Row {
    float height;
    glm::vec3 point;
    float ground;
  };
  const Row rows[] = {{0.0f, {0.5f, 0, 0.5f}, 0.2f},   // a step up within reach
                      {0.0f, {2.5f, 0, 0.5f}, 0.0f},   // beyond reach: the actor's own height
                      {0.3f, {-2, 0, 0}, 0.3f},        // a floor more than 0.26 down is a ledge
                      {0.2f, {-2, 0, 0}, 0.0f}};       // a little down is ground
  for (const Row& r : rows) EXPECT_FLOAT_EQ(ground_probe(arena, r.height, r.point), r.ground) << r.point.x << " " << r.height;
}

}  // namespace
}  // namespace actors
