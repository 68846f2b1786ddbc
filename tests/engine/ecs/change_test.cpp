#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/ecs.h"

namespace {

struct Pos {
  float x = 0;
  bool operator==(const Pos&) const = default;
};
struct Score {
  int value = 0;
  bool operator==(const Score&) const = default;
};
struct Seen {
  std::vector<int> added, changed;
  int resource_changes = 0;
};

// Records which entities (by Pos value) a system sees as added or changed since its last run.
void watch(ecs::Query<const Pos, ecs::Added<Pos>> added, ecs::Query<const Pos, ecs::Changed<Pos>> changed,
           ecs::Res<Score> score, ecs::ResMut<Seen> seen) {
  added.each([&](const Pos& p) { seen.bypass().added.push_back(int(p.x)); });
  changed.each([&](const Pos& p) { seen.bypass().changed.push_back(int(p.x)); });
  if (score.is_changed()) ++seen.bypass().resource_changes;
}

struct Fixture : testing::Test {
  ecs::App app;
  void SetUp() override {
    app.init_resource<Score>();
    app.init_resource<Seen>();
    app.add_systems(ecs::Update, watch);
  }
  Seen take() {
    Seen s = app.world().resource<Seen>();
    app.world().resource_mut<Seen>().bypass() = Seen{};
    return s;
  }
};

TEST_F(Fixture, AddedAndChangedAreSeenOnceByEachReader) {
  app.world().spawn(Pos{1});
  app.update();
  Seen s = take();
  EXPECT_EQ(s.added, std::vector<int>{1});
  EXPECT_EQ(s.changed, std::vector<int>{1});  // an addition is a change too
  EXPECT_EQ(s.resource_changes, 1);           // the resource is new to the system
  app.update();
  s = take();
  EXPECT_TRUE(s.added.empty());
  EXPECT_TRUE(s.changed.empty());
  EXPECT_EQ(s.resource_changes, 0);
}

TEST_F(Fixture, ReadingThroughMutIsNoChangeButWritingIs) {
  const ecs::Entity a = app.world().spawn(Pos{1});
  const ecs::Entity b = app.world().spawn(Pos{2});
  app.update();
  take();
  auto writer = [a](ecs::Query<ecs::Entity, Pos> q) {
    q.each([&](ecs::Entity e, ecs::Mut<Pos> p) {
      if (p.get().x > 100) return;  // a read only
      if (e == a) p->x += 10;
    });
  };
  ecs::run_once(app.world(), writer);
  app.update();
  EXPECT_EQ(take().changed, std::vector<int>{11});
  // set_if_neq with the same value is no change; with another value it is.
  ecs::run_once(app.world(), [b](ecs::Query<Pos> q) { std::get<0>(*q.get(b)).set_if_neq(Pos{2}); });
  app.update();
  EXPECT_TRUE(take().changed.empty());
  ecs::run_once(app.world(), [b](ecs::Query<Pos> q) { std::get<0>(*q.get(b)).set_if_neq(Pos{3}); });
  app.update();
  EXPECT_EQ(take().changed, std::vector<int>{3});
}

TEST_F(Fixture, ArrowAndStarReadsThroughAConstMutLeaveTheChangeTickAlone) {
  const ecs::Entity a = app.world().spawn(Pos{1});
  app.world().spawn(Pos{2});
  app.update();
  take();
  float sum = 0;
  ecs::run_once(app.world(), [&](ecs::Query<ecs::Entity, Pos> q) {
    q.each([&](ecs::Entity e, const ecs::Mut<Pos>& p) {
      sum += p->x + (*p).x + p.read().x;  // reads only
      if (e == a) p.write().x = 5;
    });
  });
  EXPECT_EQ(sum, 9.0f);
  app.update();
  EXPECT_EQ(take().changed, std::vector<int>{5});
  // The same through a resource: a read of a const ResMut is no change.
  ecs::run_once(app.world(), [](const ecs::ResMut<Score>& s) { EXPECT_EQ(s->value, 0); });
  app.update();
  EXPECT_EQ(take().resource_changes, 0);
}

TEST_F(Fixture, AResourceWrittenWithItsOwnValueIsNotChanged) {
  app.update();
  take();
  ecs::run_once(app.world(), [](ecs::ResMut<Score> s) { s.set_if_neq(Score{0}); });
  app.update();
  EXPECT_EQ(take().resource_changes, 0);
  ecs::run_once(app.world(), [](ecs::ResMut<Score> s) { s.set_if_neq(Score{5}); });
  app.update();
  EXPECT_EQ(take().resource_changes, 1);
  // Insert always counts as a change (it replaces), init of a present resource does not.
  app.world().init_resource<Score>(Score{9});
  app.update();
  EXPECT_EQ(take().resource_changes, 0);
  app.world().insert_resource(Score{5});
  app.update();
  EXPECT_EQ(take().resource_changes, 1);
}

TEST_F(Fixture, ChangesMadeByCommandsAreSeenEvenByTheIssuingSystem) {
  struct Counts {
    std::vector<std::size_t> added;
  };
  app.init_resource<Counts>();
  auto spawn_and_count = [](ecs::Commands cmd, ecs::Query<ecs::Added<Pos>> q, ecs::ResMut<Counts> c, ecs::Local<int> n) {
    c->added.push_back(q.count());
    if ((*n)++ == 0) cmd.spawn(Pos{7});
  };
  app.add_systems(ecs::Update, spawn_and_count);
  app.update();
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Counts>().added, (std::vector<std::size_t>{0, 1, 0}));
}

TEST(Ticks, ChangeDetectionSurvivesTickWrapAround) {
  EXPECT_TRUE(ecs::is_newer(5, 3, 10));
  EXPECT_FALSE(ecs::is_newer(3, 3, 10));
  EXPECT_TRUE(ecs::is_newer(2, UINT32_MAX - 2, 10));  // stamped after the wrap, last run before it
  EXPECT_FALSE(ecs::is_newer(UINT32_MAX - 5, UINT32_MAX - 2, 10));
}

}  // namespace
