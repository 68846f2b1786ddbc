/*
 * Runs small systems through an ecs::App and checks their order, run conditions and access rules.
 * Systems append short strings to a shared Log resource, so the lines read back after update()
 * show which of them ran and in what order. The log is not cleared between updates, so a second
 * update() in a test adds to the lines of the first. Conflicts and exclusivity are instead read
 * from systems built with make_system, without running them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/ecs.h"

namespace {

// The systems below take this as ResMut<Log>, so each app calls init_resource<Log>() before its
// first update.
struct Log {
  std::vector<std::string> lines;
};

void a(ecs::ResMut<Log> log) { log->lines.push_back("a"); }
void b(ecs::ResMut<Log> log) { log->lines.push_back("b"); }
void c(ecs::ResMut<Log> log) { log->lines.push_back("c"); }
void d(ecs::ResMut<Log> log) { log->lines.push_back("d"); }
void e(ecs::ResMut<Log> log) { log->lines.push_back("e"); }

enum class Stage { Early, Late };

// Returns a copy of the whole log so far, not just the lines of this frame. Two calls that log "b"
// and then "a", "b" return {"b"} and {"b", "a", "b"}.
std::vector<std::string> run_once(ecs::App& app) {
  app.update();
  return app.world().resource<Log>().lines;
}

using Lines = std::vector<std::string>;

TEST(Schedule, ChainsAndConstraintsOrderRegardlessOfRegistration) {
  ecs::App app;
  app.init_resource<Log>();
  // Only d has nothing that must run before it. Once it is done, e and c are both free and e was
  // registered earlier, so e goes next, and the chain c, b, a follows.
  app.add_systems(ecs::Update, ecs::systems(e).after(d));
  app.add_systems(ecs::Update, ecs::systems(c, b, a).chain());
  app.add_systems(ecs::Update, ecs::systems(d).before(c));
  // Where constraints leave a choice, the earlier registration goes first.
  EXPECT_EQ(run_once(app), (Lines{"d", "e", "c", "b", "a"}));
}

TEST(Schedule, UnconstrainedSystemsKeepRegistrationOrder) {
  ecs::App app;
  app.init_resource<Log>();
  // Without chain() the list adds no constraint. The order c, a, b is not alphabetical, so sorting
  // by name would fail here.
  app.add_systems(ecs::Update, ecs::systems(c, a, b));
  EXPECT_EQ(run_once(app), (Lines{"c", "a", "b"}));
}

TEST(Schedule, SetsOrderTheirMembersAndAnAbsentPartnerConstrainsNothing) {
  ecs::App app;
  app.init_resource<Log>();
  app.configure_sets(ecs::Update, ecs::sets(Stage::Early, Stage::Late).chain());
  // Registered before b and c, yet it runs after them, because its set comes second in the chain
  // of sets.
  app.add_systems(ecs::Update, ecs::systems(a).in_set(Stage::Late));
  app.add_systems(ecs::Update, ecs::systems(b, c).in_set(Stage::Early));
  // The constraint on e has no effect, so d keeps its place by registration, which is last.
  app.add_systems(ecs::Update, ecs::systems(d).after(e));  // e is not in this schedule
  EXPECT_EQ(run_once(app), (Lines{"b", "c", "a", "d"}));
}

TEST(Schedule, FrameRunsSchedulesInOrderAndStartUpOnce) {
  ecs::App app;
  app.init_resource<Log>();
  // Builds a system that logs the given text. The inner lambda keeps only the pointer, so the text
  // must outlive the app; the string literals passed here do.
  auto note = [](const char* text) {
    return [text](ecs::ResMut<Log> log) { log->lines.push_back(text); };
  };
  // The schedules are filled in the reverse of the order they run in, so registration order cannot
  // produce the expected log.
  app.add_systems(ecs::Last, note("last"));
  app.add_systems(ecs::PostUpdate, note("post"));
  app.add_systems(ecs::Update, note("update"));
  app.add_systems(ecs::FixedUpdate, note("fixed"));
  app.add_systems(ecs::PreUpdate, note("pre"));
  app.add_systems(ecs::First, note("first"));
  app.add_systems(ecs::Startup, note("startup"));
  app.add_systems(ecs::PreStartup, note("prestartup"));
  // The render app has a world of its own and needs its own Log; its lines do not mix with those
  // of the main world.
  ecs::SubApp& render = ecs::add_render_app(app);
  render.world.init_resource<Log>();
  // Logs how many lines the main world holds at extraction, which shows that the main schedules
  // have finished by then: 2 startup lines plus 6 frame lines give 8, and the second frame's 6
  // make 14.
  render.extract = [](ecs::World& main, ecs::World& sub) {
    sub.resource_mut<Log>()->lines.push_back("extract " + std::to_string(main.resource<Log>().lines.size()));
  };
  // Cleanup is added before draw but logs after it, so the order comes from the render sets.
  render.schedule(ecs::Render).add(ecs::systems(note("cleanup")).in_set(ecs::RenderSet::Cleanup));
  render.schedule(ecs::Render).add(ecs::systems(note("draw")).in_set(ecs::RenderSet::Render));
  // With time advanced by a set amount, the number of FixedUpdate runs does not depend on how fast
  // the test executes. The log expects one run in each frame.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::milliseconds(10)));
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (Lines{"prestartup", "startup", "first", "pre", "fixed", "update", "post", "last",  //
                   "first", "pre", "fixed", "update", "post", "last"}));
  EXPECT_EQ(render.world.resource<Log>().lines, (Lines{"extract 8", "draw", "cleanup", "extract 14", "draw", "cleanup"}));
  EXPECT_EQ(app.world().resource<ecs::FrameCount>().value, 2u);
}

TEST(Schedule, GroupConditionIsTestedOnceAndDistributiveOnEachMember) {
  struct Gate {
    bool open = true;
  };
  ecs::App app;
  app.init_resource<Log>();
  app.init_resource<Gate>();
  // Counts evaluations of the condition across both apps, so it is set back to 0 before the second
  // one.
  int tested = 0;
  auto gate = [&tested](ecs::Res<Gate> g) {
    ++tested;
    return g->open;
  };
  auto close = [](ecs::ResMut<Gate> g, ecs::ResMut<Log> log) {
    g->open = false;
    log->lines.push_back("close");
  };
  // The shared condition is read once: `close` shutting the gate does not stop `b`.
  app.add_systems(ecs::Update, ecs::systems(a, close, b).chain().run_if(gate));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (Lines{"a", "close", "b"}));
  EXPECT_EQ(tested, 1);

  // A new app gets a new Gate that is open again; the one in the first app was shut by `close`.
  ecs::App app2;
  app2.init_resource<Log>();
  app2.init_resource<Gate>();
  tested = 0;
  // The condition is now tested before each member: open for a, open for close, then shut for b.
  // That makes three tests and leaves b out.
  app2.add_systems(ecs::Update, ecs::systems(a, close, b).chain().distributive_run_if(gate));
  app2.update();
  EXPECT_EQ(app2.world().resource<Log>().lines, (Lines{"a", "close"}));
  EXPECT_EQ(tested, 3);
}

TEST(Schedule, ConditionsOnSetsAndCommonConditions) {
  struct Flag {};
  ecs::App app;
  app.init_resource<Log>();
  // A condition on the set governs its member a. The first update has no Flag, so only b runs;
  // once Flag is inserted only a runs.
  app.configure_sets(ecs::Update, ecs::sets(Stage::Early).run_if(ecs::resource_exists<Flag>()));
  app.add_systems(ecs::Update, ecs::systems(a).in_set(Stage::Early));
  app.add_systems(ecs::Update, ecs::systems(b).run_if(ecs::not_(ecs::resource_exists<Flag>())));
  app.update();
  app.insert_resource(Flag{});
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (Lines{"b", "a"}));
}

TEST(Schedule, ChainedMembersSeeTheCommandsOfTheOneBefore) {
  struct Marker {};
  ecs::App app;
  app.init_resource<Log>();
  // The spawn is queued through Commands and must be applied before counter runs for the first
  // count to be 1. Markers stay in the world, so the second frame counts 2.
  auto spawner = [](ecs::Commands cmd) { cmd.spawn(Marker{}); };
  auto counter = [](ecs::Query<ecs::With<Marker>> q, ecs::ResMut<Log> log) { log->lines.push_back(std::to_string(q.count())); };
  app.add_systems(ecs::Update, ecs::systems(spawner, counter).chain());
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (Lines{"1", "2"}));
}

TEST(ScheduleDeath, AnOrderingCycleEndsTheProgram) {
  // The statement runs in a child process, so the exit ends that process and not the test run. The
  // exit code and the error output are both checked, and the names given with named() appear in
  // the message.
  EXPECT_EXIT(
      {
        ecs::App app;
        app.init_resource<Log>();
        app.add_systems(ecs::Update, ecs::systems(a).after(b).named("a"));
        app.add_systems(ecs::Update, ecs::systems(b).after(a).named("b"));
        app.update();
      },
      testing::ExitedWithCode(101), "ordering cycle in schedule Update among a b");
}

TEST(Schedule, LocalStateIsPrivateToEachSystem) {
  ecs::App app;
  app.init_resource<Log>();
  // The same lambda is registered twice, and each registration has its own counter. One shared
  // counter would log 1, 2, 3, 4 instead.
  auto count = [](ecs::Local<int> n, ecs::ResMut<Log> log) { log->lines.push_back(std::to_string(++*n)); };
  app.add_systems(ecs::Update, ecs::systems(count, count).chain());
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (Lines{"1", "1", "2", "2"}));
}

}  // namespace

namespace {

struct Pos {};
struct Vel {};

TEST(Access, SystemsThatWriteWhatOthersTouchConflict) {
  // A const component or Res counts as a read, a plain component or ResMut as a write. Two readers
  // of Pos and Log can go together, but a writer of either conflicts with a reader of it.
  const ecs::System reader = ecs::make_system([](ecs::Query<const Pos, ecs::With<Vel>>, ecs::Res<Log>) {});
  const ecs::System other_reader = ecs::make_system([](ecs::Query<const Pos>, ecs::OptRes<Log>) {});
  const ecs::System writer = ecs::make_system([](ecs::Query<Pos>) {});
  const ecs::System log_writer = ecs::make_system([](ecs::ResMut<Log>, ecs::Commands, ecs::Local<int>) {});
  const ecs::System exclusive = ecs::make_system([](ecs::World&) {});
  EXPECT_FALSE(ecs::conflicts(reader.access, other_reader.access));
  EXPECT_TRUE(ecs::conflicts(reader.access, writer.access));
  EXPECT_TRUE(ecs::conflicts(log_writer.access, other_reader.access));
  // One writes Pos and the other writes Log, so they share nothing. The Commands and Local
  // parameters add no conflict.
  EXPECT_FALSE(ecs::conflicts(writer.access, log_writer.access));
  EXPECT_TRUE(ecs::conflicts(exclusive.access, other_reader.access));
  EXPECT_TRUE(exclusive.exclusive);
}

}  // namespace

namespace {

TEST(Schedule, AnExclusiveSystemChangesTheWorldAtOnce) {
  struct Marker {};
  ecs::App app;
  app.init_resource<Log>();
  // Spawns straight into the world rather than through a queue, so the next system in the chain
  // already counts 1.
  auto direct = [](ecs::World& w) {
    w.spawn(Marker{});
    w.resource_mut<Log>()->lines.push_back("spawned");
  };
  auto count = [](ecs::Query<ecs::With<Marker>> q, ecs::ResMut<Log> log) { log->lines.push_back(std::to_string(q.count())); };
  app.add_systems(ecs::Update, ecs::systems(direct, count).chain());
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (Lines{"spawned", "1"}));
  EXPECT_TRUE(ecs::make_system(direct).exclusive);
}

}  // namespace

namespace {

// Starts shut, so the first frame can tell a result taken before the opening from one taken after
// it.
struct Gate {
  bool open = false;
};

TEST(Schedule, AConditionSharedByTwoSchedulesIsEvaluatedAgainInEach) {
  ecs::App app;
  app.init_resource<Log>();
  app.init_resource<Gate>();
  // One condition object is used in both schedules, so a result kept from Update would wrongly
  // hold back b in PostUpdate.
  const ecs::Condition open = ecs::make_condition([](ecs::Res<Gate> g) { return g->open; });
  app.add_systems(ecs::Update, ecs::systems(a).run_if(open));
  // Runs after a has already been skipped. The gate then stays open, so the second frame runs both
  // a and b.
  app.add_systems(ecs::Update, ecs::systems([](ecs::ResMut<Gate> g) { g->open = true; }).after(a));
  app.add_systems(ecs::PostUpdate, ecs::systems(b).run_if(open));
  EXPECT_EQ(run_once(app), (Lines{"b"}));  // Update saw it shut, PostUpdate sees it open
  EXPECT_EQ(run_once(app), (Lines{"b", "a", "b"}));
}

}  // namespace
