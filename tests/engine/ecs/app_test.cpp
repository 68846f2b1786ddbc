/*
 * Drives the ECS through whole App frames or direct calls on a World, and checks events, fixed
 * steps, exit codes, observers, the entity hierarchy and plugins. Systems and observers leave
 * their traces in the Log resource or in captured counters, which the test compares once the
 * frames or calls are done. The timing tests set a manual frame duration, so the number of fixed
 * steps can be worked out exactly. Several expectations depend on the fixed step running before
 * Update within a frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ecs/ecs.h"

namespace {

using namespace std::chrono_literals;

// The number tells one event from another in the log.
struct Ping {
  int n = 0;
};
// Lines are kept in the order they were written, so comparing the whole list checks order as well
// as count.
struct Log {
  std::vector<std::string> lines;
};

TEST(Events, AnEventLivesTwoFramesAndEachReaderSeesItOnce) {
  ecs::App app;
  app.add_event<Ping>();
  app.init_resource<Log>();
  auto send = [](ecs::EventWriter<Ping> w, ecs::Res<ecs::FrameCount> f) {
    if (f->value == 0) w.send(Ping{1});
  };
  // One reader before the sender (sees it next frame), one after (same frame).
  auto reader = [](const char* name) {
    // The name is captured by value because the returned system outlives this call.
    return [name](ecs::EventReader<Ping> r, ecs::ResMut<Log> log, ecs::Res<ecs::FrameCount> f) {
      r.read([&](const Ping& p) { log->lines.push_back(std::string(name) + std::to_string(p.n) + "@" + std::to_string(f->value)); });
    };
  };
  // The chain fixes the order early, send, late, and the expected frames rest on it: late reads in
  // frame 0, early has already run by then and reads in frame 1.
  app.add_systems(ecs::Update, ecs::systems(reader("early"), send, reader("late")).chain());
  // The two frames after that show that no reader gets the event twice and give the buffers time
  // to empty.
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"late1@0", "early1@1"}));
  const auto& events = app.world().resource<ecs::Events<Ping>>();
  EXPECT_TRUE(events.empty());  // dropped after two swaps
}

TEST(Events, EventsForTheFixedStepWaitForAFrameThatRunsIt) {
  ecs::App app;
  app.add_event<Ping>();
  // Ten frames add up to 10 ms, which holds one whole step of 6.944444 ms. The event from frame 0
  // has to outlast the frames before that step, although two swaps would normally drop it.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(1ms));  // a fixed step every 7 frames
  int received = 0;
  app.add_systems(ecs::Update, [](ecs::EventWriter<Ping> w, ecs::Res<ecs::FrameCount> f) {
    if (f->value == 0) w.send(Ping{});
  });
  app.add_systems(ecs::FixedUpdate, [&received](ecs::EventReader<Ping> r) { r.read([&](const Ping&) { ++received; }); });
  for (int i = 0; i < 10; ++i) app.update();
  EXPECT_EQ(received, 1);
}

TEST(FixedStep, TheAccumulatorRunsOneStepPerWholePeriod) {
  ecs::App app;
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  std::vector<int> per_frame;
  int steps = 0;
  float fixed_delta = 0;
  // Time read here is the step's own delta, 1/144 s, while the same resource in Update gives the
  // frame's 1/60 s.
  app.add_systems(ecs::FixedUpdate, [&](ecs::Res<ecs::Time> t) {
    ++steps;
    fixed_delta = t->delta_secs();
  });
  app.add_systems(ecs::Update, [&](ecs::Res<ecs::Time> t) {
    // Stores the steps run since the last Update. As the fixed step comes first in a frame, this
    // is the count for the current frame, and the last frame's steps are not lost from the total.
    per_frame.push_back(steps);
    steps = 0;
    EXPECT_NEAR(t->delta_secs(), 1.0 / 60, 1e-6);
  });
  for (int i = 0; i < 60; ++i) app.update();
  int total = 0;
  for (int n : per_frame) {
    // A frame holds 16,666,667 / 6,944,444, about 2.4 steps, so the carried remainder makes it 2
    // in some frames and 3 in others.
    EXPECT_TRUE(n == 2 || n == 3) << n;
    total += n;
  }
  // 60 frames of 16,666,667 ns hold 144 whole steps of 6,944,444 ns.
  EXPECT_EQ(total, 144);
  EXPECT_NEAR(fixed_delta, 1.0 / 144, 1e-7);
  const auto& fixed = app.world().resource<ecs::FixedTime>();
  EXPECT_EQ(fixed.timestep.count(), 6'944'444);
  // The remainder is carried in whole nanoseconds: 1,000,000,020 - 999,999,936 = 84.
  EXPECT_EQ(fixed.overstep.count(), 60 * 16'666'667 - 144 * 6'944'444);
  EXPECT_EQ(app.world().resource<ecs::RealTime>().elapsed, 60 * ecs::CHECK_FRAME_TIME);
}

TEST(FixedStep, TimestepFromSecondsAndLongStallsAreCapped) {
  // The exact value is 6,944,444.44 ns, and the fraction is dropped.
  EXPECT_EQ(ecs::FixedTime::from_seconds(0.006944444444444444).timestep.count(), 6'944'444);
  ecs::App app;
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(2s));
  int steps = 0;
  app.add_systems(ecs::FixedUpdate, [&] { ++steps; });
  app.update();
  // 36 steps take 249,999,984 ns, which just fits into 250 ms. The cap applies to game time; the
  // real clock below still shows the full 2 s.
  EXPECT_EQ(steps, 36);  // 250 ms of game time, not 2 s
  EXPECT_EQ(app.world().resource<ecs::RealTime>().elapsed, 2s);
}

TEST(AppExit, TheLoopReturnsTheFirstErrorCode) {
  ecs::App app;
  app.add_systems(ecs::Update, [](ecs::EventWriter<ecs::AppExit> w, ecs::Res<ecs::FrameCount> f) {
    // Both events go out in the same frame, success first, so the result shows that an error wins
    // over an earlier success.
    if (f->value == 3) {
      w.send(ecs::AppExit::success());
      w.send(ecs::AppExit::error(7));
    }
  });
  EXPECT_EQ(app.run(), 7);
  // Frame 3 was finished and counted, and no further frame was started.
  EXPECT_EQ(app.world().resource<ecs::FrameCount>().value, 4u);
  ecs::App ok;
  // An exit sent from the Last schedule still ends the loop.
  ok.add_systems(ecs::Last, [](ecs::EventWriter<ecs::AppExit> w) { w.send(ecs::AppExit::success()); });
  EXPECT_EQ(ok.run(), 0);
}

// Used as a component by the observer tests and as a resource by the plugin tests.
struct Health {
  int hp = 0;
};
struct Hit {
  int damage = 0;
};

TEST(Observers, LifecycleAndTriggeredEventsReachTheirObservers) {
  ecs::App app;
  app.init_resource<Log>();
  // The observer runs once the component is in place, so the query finds it and its value can be
  // read.
  app.add_observer([](ecs::Trigger<ecs::OnAdd<Health>> t, ecs::Query<const Health> q, ecs::ResMut<Log> log) {
    log->lines.push_back("add " + std::to_string(std::get<0>(*q.get(t.target())).hp));
  });
  app.add_observer([](ecs::Trigger<ecs::OnRemove<Health>> t, ecs::Query<const Health> q, ecs::ResMut<Log> log) {
    // The component is still there while its removal is observed.
    log->lines.push_back("remove " + std::to_string(std::get<0>(*q.get(t.target())).hp));
  });
  app.add_observer([](ecs::Trigger<Hit> t, ecs::ResMut<Log> log) { log->lines.push_back("hit " + std::to_string(t.event().damage)); });
  ecs::World& w = app.world();
  const ecs::Entity e = w.spawn(Health{5});
  w.insert(e, Health{6});  // a replacement is not an addition
  w.trigger(Hit{3});
  w.remove<Health>(e);
  // After a removal, an insert counts as an addition again, and the despawn that follows reports
  // the removal of 8.
  w.insert(e, Health{8});
  w.despawn(e);
  EXPECT_EQ(w.resource<Log>().lines, (std::vector<std::string>{"add 5", "hit 3", "remove 6", "add 8", "remove 8"}));
}

TEST(Observers, EntityObserversHearOnlyTheirTargetAndTheirCommandsApplyAfterThem) {
  struct SceneReady {};
  struct Loaded {};
  ecs::App app;
  app.init_resource<Log>();
  ecs::World& w = app.world();
  ecs::Entity root, other;
  // The ids are captured by reference for use below; the entities themselves are there once
  // run_once has applied the commands.
  ecs::run_once(w, [&](ecs::Commands cmd) {
    root = cmd.spawn()
               .observe([](ecs::Trigger<SceneReady> t, ecs::Commands c, ecs::ResMut<Log> log) {
                 c.entity(t.target()).insert(Loaded{});
                 log->lines.push_back("ready");
               })
               .id();
    other = cmd.spawn().id();
  });
  // The observer belongs to root, so an event aimed at the other entity leaves the log empty.
  w.trigger_targets(SceneReady{}, other);
  EXPECT_TRUE(w.resource<Log>().lines.empty());
  w.trigger_targets(SceneReady{}, root);
  EXPECT_EQ(w.resource<Log>().lines.size(), 1u);
  // The insert was queued as a command inside the observer and has been applied by the time
  // trigger_targets returns.
  EXPECT_TRUE(w.has<Loaded>(root));
  // The observer goes with its entity.
  w.despawn(root);
  // Aiming at a despawned entity is allowed and simply reaches no observer of its own.
  w.trigger_targets(SceneReady{}, root);
  EXPECT_EQ(w.resource<Log>().lines.size(), 1u);
}

TEST(Hierarchy, ChildrenFollowTheirParentsAndGoWithThem) {
  ecs::App app;
  ecs::World& w = app.world();
  ecs::Entity parent, child, grandchild;
  // Each level is offset along a different axis, so the grandchild's (1, 2, 3) shows that both
  // ancestors were applied.
  ecs::run_once(w, [&](ecs::Commands cmd) {
    parent = cmd.spawn(math::Transform{glm::vec3(1, 0, 0)}, ecs::GlobalTransform{})
                 .with_children([&](ecs::ChildBuilder& b) {
                   child = b.spawn(math::Transform{glm::vec3(0, 2, 0)}, ecs::GlobalTransform{})
                               .with_children([&](ecs::ChildBuilder& b2) {
                                 grandchild = b2.spawn(math::Transform{glm::vec3(0, 0, 3)}, ecs::GlobalTransform{}).id();
                               })
                               .id();
                 })
                 .id();
  });
  // Global transforms are filled in by the frame's propagation, not by the spawn.
  app.update();
  EXPECT_EQ(w.get<ecs::GlobalTransform>(grandchild)->translation(), glm::vec3(1, 2, 3));
  EXPECT_EQ(w.get<ecs::Parent>(grandchild)->entity, child);
  EXPECT_EQ(w.get<ecs::Children>(parent)->list, std::vector<ecs::Entity>{child});

  // A rotated, scaled parent carries its child's offset with it.
  w.get_mut<math::Transform>(parent)->rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  w.get_mut<math::Transform>(parent)->scale = glm::vec3(2.0f);
  app.update();
  // The child's offset (0, 2, 0) is scaled to (0, 4, 0), turned 90 degrees to (-4, 0, 0) and added
  // to the parent's (1, 0, 0), giving x = -3.
  const glm::vec3 moved = w.get<ecs::GlobalTransform>(child)->translation();
  EXPECT_NEAR(moved.x, 1 - 4, 1e-5);
  EXPECT_NEAR(moved.y, 0, 1e-5);

  // Re-parenting moves the child between lists; recursive despawn takes the whole branch.
  const ecs::Entity other = w.spawn(math::Transform{}, ecs::GlobalTransform{});
  w.set_parent(grandchild, other);
  EXPECT_TRUE(w.get<ecs::Children>(child)->list.empty());
  // Put back under child so that the recursive despawn has a branch to take.
  w.set_parent(grandchild, child);
  ecs::run_once(w, [&](ecs::Commands cmd) { cmd.entity(child).despawn_recursive(); });
  EXPECT_FALSE(w.alive(child));
  EXPECT_FALSE(w.alive(grandchild));
  EXPECT_TRUE(w.alive(parent));
  // The despawn also unlinks the child from the surviving parent, so no dead entity stays in its
  // list.
  EXPECT_TRUE(w.get<ecs::Children>(parent)->list.empty());
}

TEST(HierarchyDeath, AnEntityCannotBecomeItsOwnAncestor) {
  // The block runs in a separate process, since closing the loop ends it with code 101. Such a
  // loop would leave any walk along the hierarchy without an end.
  EXPECT_EXIT(
      {
        ecs::World w;
        const ecs::Entity a = w.spawn();
        const ecs::Entity b = w.spawn();
        w.set_parent(b, a);
        w.set_parent(a, b);
      },
      testing::ExitedWithCode(101), "own ancestor");
}

// Writes its step into a resource, so the test can tell which instance was built.
struct Counter : ecs::Plugin {
  explicit Counter(int s = 1) : step(s) {}
  int step;
  void build(ecs::App& app) override {
    app.insert_resource(Health{step});
  }
};

TEST(Plugins, GroupsCanReplaceAndDisableMembers) {
  struct Other : ecs::Plugin {
    void build(ecs::App& app) override { app.insert_resource(Hit{1}); }
  };
  ecs::App app;
  // set swaps the Counter already in the group for one with step 4, and disable keeps Other from
  // being built, hence no Hit resource. A plain function on the App is accepted next to the group.
  app.add_plugins(ecs::PluginGroup().add(Counter{}).add(Other{}).set(Counter(4)).disable<Other>(),
                  [](ecs::App& a) { a.init_resource<Log>(); });
  EXPECT_EQ(app.world().resource<Health>().hp, 4);
  EXPECT_FALSE(app.world().has_resource<Hit>());
  EXPECT_TRUE(app.world().has_resource<Log>());
  EXPECT_TRUE(app.has_plugin<Counter>());
}

}  // namespace

namespace {

TEST(Hierarchy, APlainDespawnLeavesTheChildrenAsRoots) {
  ecs::World w;
  int parent_removals = 0;
  ecs::observe(w, [&](ecs::Trigger<ecs::OnRemove<ecs::Parent>>) { ++parent_removals; });
  const ecs::Entity top = w.spawn();
  // Spawning with a Parent component makes the same link as set_parent; the parent's Children list
  // is kept up to date as well.
  const ecs::Entity mid = w.spawn(ecs::Parent{top});
  const ecs::Entity leaf = w.spawn(ecs::Parent{mid});
  w.despawn(mid);
  EXPECT_FALSE(w.has<ecs::Parent>(leaf));
  EXPECT_TRUE(w.alive(leaf));
  EXPECT_TRUE(w.get<ecs::Children>(top)->list.empty());
  EXPECT_EQ(parent_removals, 2);  // mid's own link and leaf's
}

}  // namespace

namespace {

TEST(Events, BuffersSwapWhileTheGameClockIsPausedAndKeepTheirCapacity) {
  ecs::App app;
  app.add_event<Ping>();
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(1ms));
  int fixed_reads = 0;
  app.add_systems(ecs::FixedUpdate, [&](ecs::EventReader<Ping> r) { r.read([&](const Ping&) { ++fixed_reads; }); });
  app.add_systems(ecs::Update, [](ecs::EventWriter<Ping> w) { w.send(Ping{}); });
  // With the game clock stopped no fixed step runs, so the swap must not wait for one here.
  app.world().resource_mut<ecs::VirtualTime>()->paused = true;
  for (int i = 0; i < 1000; ++i) app.update();
  const auto& events = app.world().resource<ecs::Events<Ping>>();
  // One event is sent per frame, so at most one sits in each buffer. Without swaps there would be
  // 1000.
  EXPECT_LE(events.older.size() + events.newer.size(), 2u);
  EXPECT_EQ(fixed_reads, 0);
  // The swap reuses the dropped buffer instead of giving its memory back every frame.
  EXPECT_GE(events.newer.capacity() + events.older.capacity(), 2u);
  // Running again, every event sent while the clock runs reaches the fixed step.
  app.world().resource_mut<ecs::VirtualTime>()->paused = false;
  app.update();  // the event of this frame is sent after the fixed step ran
  // Drops anything counted in the frame just run, so the count covers the loop below.
  fixed_reads = 0;
  for (int i = 0; i < 70; ++i) app.update();
  // The 71 ms since the clock restarted hold ten steps of 6.944444 ms, and each step reads what
  // was sent since the one before.
  EXPECT_GE(fixed_reads, 63);  // 70 events; the last few wait for the next step
}

TEST(Events, SwappingHandsTheDroppedBufferBackForReuse) {
  ecs::Events<Ping> events;
  for (int i = 0; i < 10; ++i) events.send(Ping{i});
  events.update();
  for (int i = 0; i < 10; ++i) events.send(Ping{i});
  // The first update moved ten events to older. This one clears that buffer and makes it the new
  // newer, which keeps its room for ten, while the second ten become older.
  events.update();
  EXPECT_GE(events.newer.capacity(), 10u);
  EXPECT_EQ(events.older.size(), 10u);
  EXPECT_TRUE(events.newer.empty());
}

}  // namespace

namespace {

TEST(Observers, AnObserverMayDespawnItsTargetAndTheTargetsOtherObserversGoWithIt) {
  ecs::World w;
  int first = 0, second = 0, global = 0, other_heard = 0;
  const ecs::Entity e = w.spawn();
  const ecs::Entity other = w.spawn();
  // Registered first, so it runs first and takes the entity away while the same event is still
  // being delivered.
  w.add_observer(ecs::type_index<Hit>(), e, ecs::make_system([&](ecs::Trigger<Hit> t, ecs::World& world) {
    ++first;
    world.despawn(t.target());
  }));
  w.add_observer(ecs::type_index<Hit>(), e, ecs::make_system([&](ecs::Trigger<Hit>) { ++second; }));
  w.add_observer(ecs::type_index<Hit>(), other, ecs::make_system([&](ecs::Trigger<Hit>) { ++other_heard; }));
  ecs::observe(w, [&](ecs::Trigger<Hit>) { ++global; });
  w.trigger_targets(Hit{1}, e);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);  // its entity went before its turn
  // The global observer is not tied to the entity and hears the event even though the target is
  // gone.
  EXPECT_EQ(global, 1);
  w.trigger_targets(Hit{1}, e);
  // Together with the event aimed at the dead entity, this brings the global count to 3. An event
  // without a target does not reach the observers of single entities.
  w.trigger(Hit{2});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(global, 3);
  EXPECT_EQ(other_heard, 0);
  w.trigger_targets(Hit{3}, other);
  EXPECT_EQ(other_heard, 1);
  // An observer for an entity already gone is never kept.
  w.add_observer(ecs::type_index<Hit>(), e, ecs::make_system([&](ecs::Trigger<Hit>) { ++second; }));
  w.trigger_targets(Hit{4}, e);
  EXPECT_EQ(second, 0);
}

}  // namespace

namespace {

// Every GlobalTransform of the world, by entity.
std::vector<std::pair<ecs::Entity, glm::mat4>> placements(ecs::World& w) {
  std::vector<std::pair<ecs::Entity, glm::mat4>> out;
  // The order is whatever the query yields. Two results can be compared as long as no entity is
  // added, removed or altered in its components between the calls.
  w.query<ecs::Entity, const ecs::GlobalTransform>().each(
      [&](ecs::Entity e, const ecs::GlobalTransform& g) { out.emplace_back(e, g.matrix); });
  return out;
}

TEST(Hierarchy, PropagationOfChangesAloneMatchesAFullWalkAfterEveryKindOfEdit) {
  ecs::App app;
  ecs::World& w = app.world();
  // Three trees of depth four, each node offset and turned a little from its parent.
  std::vector<ecs::Entity> nodes;
  for (int tree = 0; tree < 3; ++tree) {
    ecs::Entity parent = ecs::Entity::null();
    for (int depth = 0; depth < 4; ++depth) {
      // One root and two nodes at each of the three lower depths make 7 per tree, the stride used
      // by node below.
      for (int k = 0; k < (depth == 0 ? 1 : 2); ++k) {
        math::Transform t{glm::vec3(float(tree * 10 + k), float(depth), 0.0f)};
        t.rotation = glm::angleAxis(0.1f * float(depth + k), glm::vec3(0, 1, 0));
        const ecs::Entity e = w.spawn(t, ecs::GlobalTransform{});
        if (!parent.is_null()) w.set_parent(e, parent);
        nodes.push_back(e);
        // The parent moves on within the loop, so the k = 1 node hangs under the k = 0 node
        // spawned just before it: 2 under 1, 4 under 3 and 6 under 5, along the chain 0, 1, 3, 5.
        if (k == 0) parent = e;
      }
    }
  }
  // nodes: per tree 7 entries; [0] root, [1]/[2] depth 1 (chain goes on under [1]), and so on.
  const auto node = [&](int tree, int index) { return nodes[static_cast<std::size_t>(tree * 7 + index)]; };
  struct Edit {
    const char* name;
    std::function<void()> apply;
  };
  // The edits build on one another: each works on the world the earlier ones left behind, so their
  // order matters.
  const Edit edits[] = {
      {"nothing", [] {}},
      {"a leaf moves", [&] { w.get_mut<math::Transform>(node(0, 6))->translation.x += 1.0f; }},
      {"a middle node turns", [&] { w.get_mut<math::Transform>(node(1, 3))->rotation = glm::angleAxis(1.0f, glm::vec3(0, 0, 1)); }},
      {"a root scales", [&] { w.get_mut<math::Transform>(node(2, 0))->scale = glm::vec3(2.0f); }},
      {"a subtree moves to another tree", [&] { w.set_parent(node(1, 3), node(0, 5)); }},
      {"a subtree is cut loose", [&] { w.remove_parent(node(0, 1)); }},
      {"a parent despawns, its children become roots", [&] { w.despawn(node(2, 1)); }},
      {"a node joins under a moved one", [&] { w.set_parent(w.spawn(math::Transform{glm::vec3(0, 1, 0)}, ecs::GlobalTransform{}), node(1, 3)); }},
      {"a link loses its local transform", [&] { w.remove<math::Transform>(node(1, 1)); }},
      {"and gets one back", [&] { w.insert(node(1, 1), math::Transform{glm::vec3(5, 5, 5)}); }},
  };
  // Settles the fresh trees first, so that the loop measures the edits and not the spawns.
  app.update();
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    edit.apply();
    app.update();
    // Taken after the frame's own propagation. The full walk must then give exactly the same
    // matrices, with no tolerance.
    const auto after_changes = placements(w);
    ecs::propagate_transforms(w);  // the full walk finds nothing left to do
    EXPECT_EQ(placements(w), after_changes);
  }

  // A steady hierarchy is not walked: a placement spoiled behind the change ticks' back stays spoiled
  // until something above it changes.
  const ecs::Entity leaf = node(0, 6);
  // bypass writes without stamping a change, so propagation has no reason to visit the leaf and
  // the zero matrix stays.
  w.get_mut<ecs::GlobalTransform>(leaf).bypass().matrix = glm::mat4(0.0f);
  app.update();
  EXPECT_EQ(w.get<ecs::GlobalTransform>(leaf)->matrix, glm::mat4(0.0f));
  // This node is an ancestor of the leaf and is written through the tracked path, so its whole
  // branch is worked out again and the zero matrix is replaced.
  w.get_mut<math::Transform>(node(0, 3))->translation.y += 1.0f;
  app.update();
  EXPECT_NE(w.get<ecs::GlobalTransform>(leaf)->matrix, glm::mat4(0.0f));
}

}  // namespace
