#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ecs/ecs.h"

namespace {

struct Pos {
  float x = 0;
  bool operator==(const Pos&) const = default;
};
struct Vel {
  float x = 0;
};
struct Tag {};
struct Name {
  std::string text;
};

TEST(World, StaleHandlesNeverReachANewEntityInTheSameSlot) {
  ecs::World w;
  const ecs::Entity a = w.spawn(Pos{1});
  w.despawn(a);
  const ecs::Entity b = w.spawn(Pos{2});
  EXPECT_EQ(a.index, b.index);
  EXPECT_FALSE(w.alive(a));
  EXPECT_EQ(w.get<Pos>(a), nullptr);
  EXPECT_EQ(w.get<Pos>(b)->x, 2);
  w.insert(a, Vel{1});  // ignored: a is gone
  EXPECT_FALSE(w.has<Vel>(b));
}

TEST(World, ComponentsSurviveSwapRemovalAndMoveOnlyValuesWork) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  for (int i = 0; i < 100; ++i) es.push_back(w.spawn(Name{std::string(40, char('a' + i % 26))}, std::make_unique<int>(i)));
  for (int i = 0; i < 100; i += 3) w.despawn(es[i]);
  for (int i = 0; i < 100; ++i) {
    if (i % 3 == 0) continue;
    ASSERT_EQ(w.get<Name>(es[i])->text, std::string(40, char('a' + i % 26)));
    ASSERT_EQ(**w.get<std::unique_ptr<int>>(es[i]), i);
  }
  EXPECT_EQ(w.entity_count(), 66u);
}

TEST(World, InsertReplacesAndInitAddsOnlyWhenAbsent) {
  ecs::World w;
  w.init_resource<Pos>(Pos{1});
  w.init_resource<Pos>(Pos{2});
  EXPECT_EQ(w.resource<Pos>().x, 1);
  w.insert_resource(Pos{3});
  EXPECT_EQ(w.resource<Pos>().x, 3);
  EXPECT_TRUE(w.remove_resource<Pos>());
  EXPECT_FALSE(w.has_resource<Pos>());
  EXPECT_EQ(w.get_resource<Pos>(), nullptr);
}

TEST(World, QueryFiltersSelectByPresence) {
  ecs::World w;
  const ecs::Entity a = w.spawn(Pos{1}, Vel{1});
  const ecs::Entity b = w.spawn(Pos{2}, Tag{});
  const ecs::Entity c = w.spawn(Vel{3});
  using Tagged = ecs::Query<ecs::Entity, ecs::With<Tag>>;
  using Untagged = ecs::Query<ecs::Entity, const Pos, ecs::Without<Tag>>;
  using Either = ecs::Query<ecs::Entity, ecs::Or<ecs::With<Tag>, ecs::With<Vel>>>;
  using Named = ecs::Query<const Pos, const Name>;
  EXPECT_EQ(w.query<const Pos>().count(), 2u);
  EXPECT_EQ(Tagged(w, {}).entities(), std::vector<ecs::Entity>{b});
  EXPECT_EQ(Untagged(w, {}).entities(), std::vector<ecs::Entity>{a});
  EXPECT_EQ(Either(w, {}).count(), 3u);
  EXPECT_EQ(Named(w, {}).count(), 0u);  // no Name pool at all
  int with_vel = 0, total = 0;
  w.query<const Pos, ecs::Opt<const Vel>>().each([&](const Pos&, const Vel* v) {
    ++total;
    with_vel += v != nullptr;
  });
  EXPECT_EQ(total, 2);
  EXPECT_EQ(with_vel, 1);
  auto got = w.query<const Vel>().get(c);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<0>(*got).x, 3);
  EXPECT_FALSE(w.query<const Pos>().single());
  using TaggedPos = ecs::Query<const Pos, ecs::With<Tag>>;
  EXPECT_TRUE(TaggedPos(w, {}).single());
}

}  // namespace

namespace {

TEST(World, AVisitorThatAddsComponentsDirectlyStillSeesValidValues) {
  // Exclusive code may change storage inside a walk; the walk must not read moved memory.
  ecs::World w;
  for (int i = 0; i < 600; ++i) w.spawn(Pos{float(i)}, Vel{1});
  float sum = 0;
  int visits = 0;
  w.query<ecs::Entity, const Pos, const Vel>().each([&](ecs::Entity e, const Pos& p, const Vel& v) {
    sum += p.x * v.x;
    ++visits;
    if (visits % 50 == 0) {
      w.spawn(Pos{0}, Vel{0});  // grows both pools (they may move)
      w.insert(e, Tag{});
      // A nested query over another pair of pools while the outer walk holds its own.
      using Tagged = ecs::Query<const Pos, ecs::With<Tag>>;
      EXPECT_GE(Tagged(w, {}).count(), 1u);
    }
  });
  EXPECT_GE(visits, 600);
  EXPECT_GE(sum, 599.0f * 600.0f / 2.0f);
}

}  // namespace
