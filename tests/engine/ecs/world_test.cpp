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

namespace {

// Component types that no other test inserts, so that their pools are created while a despawn runs.
template <int N>
struct Late {
  int value = N;
};

TEST(World, AnOnRemoveObserverMayInsertComponentsOfNewTypes) {
  ecs::World w;
  int removals = 0;
  ecs::observe(w, [&](ecs::Trigger<ecs::OnRemove<Pos>> t, ecs::World& world) {
    ++removals;
    // New pools while the despawn walks the pools (under a sanitizer the old walk read freed memory).
    world.insert(world.spawn(), Late<1>{}, Late<2>{}, Late<3>{}, Late<4>{}, Late<5>{}, Late<6>{});
    world.insert(t.target(), Late<7>{}, Late<8>{}, Late<9>{}, Late<10>{}, Late<11>{}, Late<12>{});
  });
  for (int i = 0; i < 8; ++i) w.despawn(w.spawn(Pos{float(i)}, Vel{1}));
  EXPECT_EQ(removals, 8);
  // What the observers put on the dying entities went with them.
  EXPECT_EQ(w.query<const Late<7>>().count(), 0u);
  EXPECT_EQ(w.query<const Late<1>>().count(), 8u);
}

TEST(World, QueryLookupsOfTypesNeverInsertedFindNothing) {
  struct Absent {};
  ecs::World w;
  const ecs::Entity e = w.spawn(Pos{1});
  EXPECT_FALSE(w.query<const Name>().get(e));
  EXPECT_FALSE((w.query<const Pos, ecs::With<Absent>>().contains(e)));
  EXPECT_FALSE((w.query<const Pos, ecs::Changed<Name>>().get(e)));
  EXPECT_FALSE(w.query<Name>().contains(e));
  EXPECT_TRUE((w.query<const Pos, ecs::Without<Absent>>().contains(e)));
  EXPECT_TRUE((w.query<const Pos, ecs::Opt<const Name>>().contains(e)));
}

TEST(World, EntitiesSpawnedDuringAWalkAreNotVisitedByIt) {
  ecs::World w;
  for (int i = 0; i < 300; ++i) w.spawn(Pos{float(i)});
  int visits = 0;
  w.query<const Pos>().each([&](const Pos&) {
    if (++visits < 10'000) w.spawn(Pos{-1});  // bounded, so that the old endless walk still ends
  });
  EXPECT_EQ(visits, 300);
  EXPECT_EQ(w.query<const Pos>().count(), 600u);
  // Despawning ahead of the walk shortens it instead of reading past the end.
  visits = 0;
  const std::vector<ecs::Entity> all = w.query<ecs::Entity, ecs::With<Pos>>().entities();
  w.query<ecs::Entity, const Pos>().each([&](ecs::Entity, const Pos&) {
    if (visits++ == 0)
      for (std::size_t i = 100; i < all.size(); ++i) w.despawn(all[i]);
  });
  EXPECT_LE(visits, 100);

  // The same over two pools whose rows agree (the walk uses rows without lookups there): despawning
  // ahead ends the walk where the rows end.
  ecs::World pair;
  for (int i = 0; i < 600; ++i) pair.spawn(Pos{float(i)}, Vel{1});
  const std::vector<ecs::Entity> paired = pair.query<ecs::Entity, ecs::With<Pos>>().entities();
  visits = 0;
  pair.query<ecs::Entity, Pos, const Vel>().each([&](ecs::Entity, ecs::Mut<Pos> p, const Vel& v) {
    EXPECT_EQ(v.x, 1.0f);
    p.write().x += v.x;
    if (visits++ == 0)
      for (std::size_t i = 100; i < paired.size(); ++i) pair.despawn(paired[i]);
  });
  EXPECT_LE(visits, 100);
  float sum = 0;
  pair.query<const Pos>().each([&](const Pos& p) { sum += p.x; });
  EXPECT_EQ(sum, 99.0f * 100.0f / 2.0f + 100.0f);  // each of the 100 left was written once
}

TEST(Ticks, ASystemIdleForAWholeTickCycleStillSeesRecentChanges) {
  ecs::World w;
  const ecs::Entity e = w.spawn(Pos{1});
  int seen = 0;
  ecs::System watcher = ecs::make_system([&](ecs::Query<const Pos, ecs::Changed<Pos>> q) { seen += int(q.count()); });
  ecs::run_system(watcher, w);
  ASSERT_EQ(seen, 1);
  // The world goes on without the watcher for 2^32 ticks, clamping old ticks now and then.
  const auto advance = [&w](std::uint64_t ticks) {
    constexpr std::uint64_t chunk = std::uint64_t{1} << 24;
    for (std::uint64_t done = 0; done < ticks;) {
      const std::uint64_t n = std::min(chunk, ticks - done);
      for (std::uint64_t i = 0; i < n; ++i) w.increment_change_tick();
      done += n;
      w.clamp_old_ticks();
    }
  };
  advance((std::uint64_t{1} << 32) - 5);
  w.get_mut<Pos>(e)->x = 2;
  advance(105);
  ecs::run_system(watcher, w);
  EXPECT_EQ(seen, 2);
}

}  // namespace

namespace {

// An exclusive system takes the world alone: a Res beside World& would dangle once the system inserts
// a resource (the slot table moves). Refused at compile time.
static_assert(ecs::detail::kValidParams<ecs::World&>);
static_assert(ecs::detail::kValidParams<ecs::World&, ecs::Local<int>, ecs::Trigger<Pos>>);
static_assert(ecs::detail::kValidParams<ecs::Res<Pos>, ecs::Query<const Vel>, ecs::Commands>);
static_assert(!ecs::detail::kValidParams<ecs::World&, ecs::Res<Pos>>);
static_assert(!ecs::detail::kValidParams<ecs::Query<const Vel>, ecs::World&>);
static_assert(!ecs::detail::kValidParams<ecs::World&, ecs::Commands>);

}  // namespace

namespace {

TEST(Commands, SpawnsReserveIdsAndChangeTheWorldOnlyWhenTheQueueApplies) {
  ecs::World w;
  std::vector<ecs::Entity> old;
  for (int i = 0; i < 3; ++i) old.push_back(w.spawn(Pos{float(i)}));
  w.despawn(old[0]);
  w.despawn(old[2]);
  std::vector<ecs::Entity> made;
  ecs::run_once(w, [&](ecs::Commands cmd, ecs::Query<ecs::Entity> everyone, ecs::Query<const Pos> placed) {
    const std::size_t before = everyone.count();
    for (int i = 0; i < 4; ++i) made.push_back(cmd.spawn(Pos{float(10 + i)}).id());
    made.push_back(cmd.spawn().id());
    // Nothing appeared while the system runs: no entity, no component, no moved storage.
    EXPECT_EQ(everyone.count(), before);
    EXPECT_EQ(placed.count(), 1u);
  });
  // Two freed slots are reused with their new generation, the rest are new; all distinct.
  EXPECT_EQ(w.entity_count(), 6u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_TRUE(w.alive(made[i])) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]);
  }
  EXPECT_EQ(w.get<Pos>(made[3])->x, 13.0f);
  EXPECT_FALSE(w.has<Pos>(made[4]));
  EXPECT_FALSE(w.alive(old[0]));
  EXPECT_FALSE(w.alive(old[2]));
  EXPECT_EQ(w.query<const Pos>().count(), 5u);
  // Reservations left unapplied appear, empty, at the next spawn or despawn.
  const ecs::Entity pending = w.reserve_entity();
  EXPECT_FALSE(w.alive(pending));
  const ecs::Entity next = w.spawn();
  EXPECT_TRUE(w.alive(pending));
  EXPECT_NE(next, pending);
  EXPECT_EQ(w.entity_count(), 8u);
}

}  // namespace
