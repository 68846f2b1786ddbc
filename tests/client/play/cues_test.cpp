#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "client/play/cues.h"
#include "client/play/deathmatch_step.h"
#include "client/play/offline_step.h"
#include "client/deathmatch_online/play.h"
#include "client/play/session.h"
#include "fixture.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

using simulation::DroneAction;
using simulation::MatchPhase;
using simulation::Simulation;

std::size_t count_of(const Cues& cues, std::uint16_t id) {
  std::size_t n = 0;
  for (const CueRequest& r : cues.requests) n += r.cue == id;
  return n;
}

std::optional<CueRequest> first_of(const Cues& cues, std::uint16_t id) {
  for (const CueRequest& r : cues.requests)
    if (r.cue == id) return r;
  return std::nullopt;
}

std::size_t effects_of(const effects::Requests& effects, effects::Kind kind) {
  std::size_t n = 0;
  for (const effects::Request& r : effects.list) n += r.kind == kind;
  return n;
}
std::size_t wrecks(const effects::Requests& effects) { return effects_of(effects, effects::Kind::Wreck); }

// A live duel both drones fly in, seen online from seat 0: one snapshot applied, then the test's change.
struct ChangeFixture : TickFixture {
  ChangeFixture() {
    until_active();
    sim.drones[0].active = sim.drones[1].active = true;
    sim.drones[0].position = glm::vec3(2.0f, 4.0f, 2.0f);
    sim.drones[1].position = glm::vec3(-6.0f, 5.0f, 9.0f);
    play::take_room(controls, network::RoomClient{});
    controls.room()->my_seat = 0;
    controls.room()->status = "connected";
    apply(sim);
    cues.requests.clear();
    effects.list.clear();
    feedback.match_log.clear();
  }
  network::PolledSnapshot snapshot(const Simulation& s) {
    return room_snapshot(s, ++tick);
  }
  void apply(const Simulation& next) {
    const network::PolledSnapshot s = snapshot(next);
    play::TickContext c = context();
    ASSERT_TRUE(play::apply_snapshot(c, s));
  }
  std::uint64_t tick = 100;
};

TEST(SnapshotCues, DronesNetsKnivesAndActionsBetweenTwoSnapshots) {
  struct Case {
    const char* name;
    std::function<void(Simulation&)> change;
    std::vector<std::pair<std::uint16_t, std::size_t>> counts;  // cue, how many
    std::size_t wrecks;
    std::optional<std::uint8_t> drone_kill_cause;  // of drone 1
  };
  const glm::vec3 drone1(-6.0f, 5.0f, 9.0f);
  const Case cases[] = {
      {"drone shot down", [](Simulation& s) { s.drones[1].active = false; },
       {{play::cue::EXPLOSION, 1}, {play::cue::DRONE_HIT_A, 1}, {play::cue::DRONE_HIT_B, 1}}, 1, 2},
      {"drone caught in a blast",
       [&](Simulation& s) {
         s.drones[1].active = false;
         s.blasts.push_back(simulation::Blast{0, 7, drone1 + glm::vec3(1.5f, 0.0f, 0.0f)});
       },
       {{play::cue::EXPLOSION, 1}, {play::cue::DRONE_HIT_A, 1}}, 1, 3},
      {"hidden drone destroyed", [](Simulation& s) { s.drones[1].active = false; s.drones[1].hidden = true; },
       {{play::cue::EXPLOSION, 0}, {play::cue::DRONE_HIT_A, 0}}, 0, 2},
      {"round reset to the countdown", [](Simulation& s) { s.drones[1].active = false; s.phase = MatchPhase::Warmup; },
       {{play::cue::EXPLOSION, 0}, {play::cue::DRONE_HIT_A, 0}}, 0, std::nullopt},
      {"knife stuck", [](Simulation& s) { s.knife_marks.push_back(simulation::KnifeMark{1, 3, glm::vec3(1.0f), glm::vec3(0, 0, 1)}); },
       {{play::cue::KNIFE_STUCK, 1}}, 0, std::nullopt},
      {"drone fired a net",
       [](Simulation& s) {
         s.drones[1].action_serial += 1;
         s.drones[1].last_action = DroneAction::Net;
       },
       {{play::cue::NET_FIRED, 1}}, 0, std::nullopt},
      {"drone threw smoke", [](Simulation& s) { s.drones[0].action_serial += 1; s.drones[0].last_action = DroneAction::SmokeEnemy; },
       {{play::cue::SMOKE, 1}}, 0, std::nullopt},
      {"action serial unchanged", [](Simulation& s) { s.drones[1].last_action = DroneAction::Emp; }, {{play::cue::EMP, 0}}, 0,
       std::nullopt},
      {"rival netted", [](Simulation& s) { s.fighters[1].netted = true; }, {{play::cue::NETTED, 1}}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeFixture f;
    Simulation next = f.sim;
    c.change(next);
    f.apply(next);
    for (const auto& [id, n] : c.counts) EXPECT_EQ(count_of(f.cues, id), n) << "cue " << id;
    EXPECT_EQ(wrecks(f.effects), c.wrecks);
    std::optional<std::uint8_t> cause;
    for (const KillEntry& e : f.feedback.match_log)
      if (e.drone == 1) cause = e.cause;
    EXPECT_EQ(cause, c.drone_kill_cause);
  }
}

// Rockets travel in two-against-two snapshots.
TEST(SnapshotCues, AHiddenDronesActionIsHeardAtWhatItMade) {
  ChangeFixture f;
  f.sim.two_v_two = true;
  f.apply(f.sim);
  Simulation next = f.sim;
  next.drones[1].hidden = true;
  next.drones[1].action_serial += 1;
  next.drones[1].last_action = DroneAction::Rocket;
  const glm::vec3 rocket(10.0f, 3.0f, -4.0f);
  next.rockets.push_back(simulation::Rocket{1, next.drones[1].action_serial, rocket, glm::vec3(0, 0, 26), 0.0f, false, 0});
  f.apply(next);
  const std::optional<CueRequest> cue = first_of(f.cues, play::cue::ROCKET);
  ASSERT_TRUE(cue);
  ASSERT_TRUE(cue->at);
  EXPECT_LT(glm::distance(*cue->at, rocket), 0.01f);
}

TEST(SnapshotCues, AFreeingIsSilentAfterADeathOrARespawnsJump) {
  struct Case {
    const char* name;
    std::function<void(Simulation&)> change;
    std::size_t cuts;
  };
  const Case cases[] = {
      {"cut free", [](Simulation&) {}, 1},
      {"moved 3 m (respawned)", [](Simulation& s) { s.fighters[1].feet += glm::vec3(3.0f, 0.0f, 0.0f); }, 0},
      {"dead", [](Simulation& s) { s.fighters[1].health = 0; }, 0},
      {"hidden", [](Simulation& s) { s.fighters[1].hidden = true; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeFixture f;
    Simulation netted = f.sim;
    netted.fighters[1].netted = true;
    f.apply(netted);
    f.cues.requests.clear();
    Simulation next = f.sim;
    next.fighters[1].netted = false;
    c.change(next);
    f.apply(next);
    EXPECT_EQ(count_of(f.cues, play::cue::NET_CUT), c.cuts);
  }
}

TEST(LocalCues, ADownedDroneExplodesUnlessABlastCoversItAndActionsSound) {
  struct Case {
    const char* name;
    std::vector<simulation::SimEvent> events;
    std::size_t explosions;
    std::size_t actions;  // cues of drone actions (35, 38, 39, 41)
  };
  const glm::vec3 drone(3.0f, 4.0f, 5.0f);
  const Case cases[] = {
      {"downed by a rifle", {simulation::event::DroneDown{1}}, 1, 0},
      {"downed in a blast 1.9 away", {simulation::event::Exploded{drone + glm::vec3(0, 1.9f, 0)}, simulation::event::DroneDown{1}}, 1, 0},
      {"a blast 2.5 away", {simulation::event::Exploded{drone + glm::vec3(0, 2.5f, 0)}, simulation::event::DroneDown{1}}, 2, 0},
      {"two blasts at one point", {simulation::event::Exploded{drone}, simulation::event::Exploded{drone}}, 2, 0},
      {"net, smoke, rocket, emp",
       {simulation::event::DroneActed{DroneAction::Net, 1}, simulation::event::DroneActed{DroneAction::SmokeOwner, 1},
        simulation::event::DroneActed{DroneAction::RocketDrone, 1}, simulation::event::DroneActed{DroneAction::Emp, 1},
        simulation::event::DroneActed{DroneAction::None, 1}},
       0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickFixture f;
    f.sim.drones[1].position = drone;
    f.sim.events = c.events;
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    EXPECT_EQ(count_of(f.cues, play::cue::EXPLOSION), c.explosions);
    const std::size_t actions = count_of(f.cues, play::cue::NET_FIRED) + count_of(f.cues, play::cue::SMOKE) +
                                count_of(f.cues, play::cue::ROCKET) + count_of(f.cues, play::cue::EMP);
    EXPECT_EQ(actions, c.actions);
    if (c.actions > 0) { EXPECT_EQ(first_of(f.cues, play::cue::NET_FIRED)->at, drone); }
  }
}

// The rival's shots pass the player's ear; the player's own do not.
TEST(LocalCues, TheOwnShotSoundsAroundTheListenerAndOnlyTheRivalsFliesBy) {
  for (const std::uint8_t shooter : {0, 1}) {
    TickFixture f;
    simulation::event::Shot shot;
    shot.shooter = shooter;
    shot.from = glm::vec3(0, 1.6f, -30);
    shot.to = glm::vec3(0, 1.6f, 30);
    f.sim.events = {shot};
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    EXPECT_EQ(f.cues.flybys.size(), shooter == 1 ? 1u : 0u);
    // The shot itself: the player's own around the listener, the rival's at its eye.
    const std::optional<CueRequest> shot_cue = first_of(f.cues, play::cue::SHOT);
    ASSERT_TRUE(shot_cue);
    EXPECT_EQ(shot_cue->own, shooter == 0);
    EXPECT_EQ(shot_cue->at.has_value(), shooter == 1);
    EXPECT_EQ(shot_cue->range, 35.0f);
  }
}

std::optional<effects::Request> first_effect(const effects::Requests& effects, effects::Kind kind) {
  for (const effects::Request& r : effects.list)
    if (r.kind == kind) return r;
  return std::nullopt;
}

// Every shot of a local step flashes at its muzzle (seeded by the step) and asks for its effects: a body
// hit lands where the shot enters the victim, a drone's hull shows no surface impact.
TEST(LocalCues, EachShotFlashesAtItsMuzzleAndAsksForItsEffects) {
  const struct {
    const char* name;
    bool dealt_damage, struck_drone;
    bool body_hit, no_impact;
  } cases[] = {
      {"a miss", false, false, false, false},
      {"a body hit", true, false, true, false},
      {"a drone struck", true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickFixture f;
    simulation::event::Shot shot;
    shot.shooter = 1;
    shot.dealt_damage = c.dealt_damage;
    shot.struck_drone = c.struck_drone;
    shot.from = simulation::eye_point(f.sim.fighters[1]);
    shot.to = simulation::chest_point(f.sim.fighters[0]);
    f.sim.events = {shot};
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    const std::optional<effects::Request> muzzle = first_effect(f.effects, effects::Kind::Muzzle);
    ASSERT_TRUE(muzzle);
    EXPECT_EQ(muzzle->from, shot.from);
    EXPECT_EQ(muzzle->seed, f.sim.tick);
    const std::optional<effects::Request> trail = first_effect(f.effects, effects::Kind::Shot);
    ASSERT_TRUE(trail);
    EXPECT_EQ(trail->body_hit, c.body_hit);
    EXPECT_EQ(trail->no_impact, c.no_impact);
    EXPECT_EQ(trail->seed, f.sim.fighters[1].shots);
    EXPECT_EQ(trail->viewer, simulation::eye_point(f.sim.fighters[0]));
    const float to_chest = glm::distance(trail->to, shot.to);
    if (c.body_hit) {
      EXPECT_NEAR(to_chest, 0.55f, 1e-3f);  // where the shot enters the body
    } else {
      EXPECT_EQ(to_chest, 0.0f);
    }
  }
}

// Between snapshots: the rival's shot flashes at its muzzle; the local player's own shot flashed when it
// was fired, so only its effects follow.
TEST(SnapshotCues, OnlyTheRivalsShotFlashesAgain) {
  for (const std::size_t shooter : {0u, 1u}) {
    SCOPED_TRACE(shooter);
    ChangeFixture f;
    Simulation next = f.sim;
    next.fighters[shooter].shots += 1;
    next.fighters[shooter].last_shot_from = glm::vec3(0, 1.6f, -20);
    next.fighters[shooter].last_shot_to = glm::vec3(3, 1.0f, 10);
    f.apply(next);
    EXPECT_EQ(effects_of(f.effects, effects::Kind::Muzzle), shooter == 1 ? 1u : 0u);
    EXPECT_EQ(effects_of(f.effects, effects::Kind::Shot), 1u);
  }
}

// Kill entries of a local step: a death that no shot or knife explains is the other side's blast, and a
// downed drone is logged as the other side's kill.
TEST(LocalCues, BlastDeathsAndDownedDronesAreLogged) {
  simulation::event::Shot killing_shot;
  killing_shot.shooter = 0;
  killing_shot.dealt_damage = true;
  killing_shot.to = glm::vec3(0, 1, 0);
  struct Case {
    const char* name;
    std::vector<simulation::SimEvent> events;
    std::uint16_t health_after;
    bool blast_of_side_0;
    std::vector<std::pair<std::uint8_t, std::optional<std::uint8_t>>> entries;  // cause, drone side; newest first
    std::optional<glm::vec3> push;  // of fighter 1
  };
  const glm::vec3 feet(10.0f, 0.0f, 0.0f);
  const Case cases[] = {
      {"hurt to death by a blast", {simulation::event::Hurt{1}}, 0, true, {{3, std::nullopt}}, glm::vec3(4.0f, 0, 0)},
      {"no blast to fall from", {simulation::event::Hurt{1}}, 0, false, {{3, std::nullopt}}, glm::vec3(0, -1, 0)},
      {"hurt twice, logged once", {simulation::event::Hurt{1}, simulation::event::Hurt{1}}, 0, true, {{3, std::nullopt}}, std::nullopt},
      {"hurt, alive", {simulation::event::Hurt{1}}, 40, true, {}, std::nullopt},
      {"shot dead", {killing_shot, simulation::event::Hurt{1}}, 0, true, {{0, std::nullopt}}, std::nullopt},
      {"drone downed", {simulation::event::DroneDown{1}}, 100, false, {{2, 1}}, std::nullopt},
      {"drone downed in a blast", {simulation::event::Exploded{glm::vec3(-6, 5, 9)}, simulation::event::DroneDown{1}}, 100, false,
       {{3, 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickFixture f;
    f.sim.fighters[1].feet = feet;
    f.sim.fighters[1].health = c.health_after;
    f.sim.drones[1].position = glm::vec3(-6, 5, 9);
    f.sim.blasts.clear();
    if (c.blast_of_side_0) f.sim.blasts.push_back(simulation::Blast{0, 1, glm::vec3(6.0f, 0.0f, 0.0f)});
    f.sim.blasts.push_back(simulation::Blast{1, 2, glm::vec3(-20.0f, 0.0f, 0.0f)});  // the victim's own
    f.sim.events = c.events;
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    ASSERT_EQ(f.feedback.match_log.size(), c.entries.size());
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(f.feedback.match_log[k].cause, c.entries[k].first);
      EXPECT_EQ(f.feedback.match_log[k].drone, c.entries[k].second);
    }
    if (c.push) {
      EXPECT_TRUE(f.deaths.fighters[1].pending());
      EXPECT_EQ(f.deaths.fighters[1].reaction.direction, *c.push);
      EXPECT_EQ(f.deaths.fighters[1].hit.kind, actors::death::OTHER_KILL);
    }
  }
}

// A shot that strikes a drone sparks on it: online where the shot enters the drone, offline at the shot's end.
TEST(SnapshotCues, AStruckDroneSparksWhereTheShotEntersIt) {
  struct Case {
    const char* name;
    glm::vec3 aim;  // the shot's end
    bool hidden;
    std::size_t sparks;
  };
  const glm::vec3 drone(-6.0f, 5.0f, 9.0f);
  const Case cases[] = {
      {"through the drone", drone + glm::vec3(0, 0, 2), false, 1},
      {"past it", drone + glm::vec3(0, 3, 2), false, 0},
      {"hidden drone", drone + glm::vec3(0, 0, 2), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeFixture f;
    Simulation next = f.sim;
    next.fighters[0].shots += 1;
    next.fighters[0].last_shot_from = drone + glm::vec3(0, 0, -10);
    next.fighters[0].last_shot_to = c.aim;
    next.drones[1].hits += 1;
    next.drones[1].hidden = c.hidden;
    f.apply(next);
    EXPECT_EQ(effects_of(f.effects, effects::Kind::DroneHit), c.sparks);
  }
}

TEST(LocalCues, AShotThatStrikesADroneSparksOnIt) {
  TickFixture f;
  f.sim.drones[1].position = glm::vec3(0, 3, 10);
  simulation::event::Shot shot;
  shot.shooter = 0;
  shot.struck_drone = true;
  shot.from = glm::vec3(0, 3, 0);
  shot.to = glm::vec3(0, 3, 9.7f);
  f.sim.events = {shot};
  play::TickContext ctx = f.context();
  play::local_step_events(ctx, 0);
  ASSERT_EQ(effects_of(f.effects, effects::Kind::DroneHit), 1u);
  for (const effects::Request& r : f.effects.list)
    if (r.kind == effects::Kind::DroneHit) { EXPECT_EQ(r.from, f.sim.drones[1].position); }
}

// A hidden thrower is heard at its flying knife, not at the frozen copy the view keeps of it.
TEST(SnapshotCues, AHiddenThrowerIsHeardAtItsKnife) {
  for (const bool hidden : {false, true}) {
    ChangeFixture f;
    Simulation next = f.sim;
    next.fighters[1].knives_thrown += 1;
    next.fighters[1].hidden = hidden;
    const glm::vec3 knife(7.0f, 2.0f, -3.0f);
    next.knives.push_back(simulation::Knife{1, next.fighters[1].knives_thrown, knife, glm::vec3(0, 0, 20), 0.1f});
    f.apply(next);
    const std::optional<CueRequest> cue = first_of(f.cues, play::cue::KNIFE_THROW);
    ASSERT_TRUE(cue && cue->at) << hidden;
    const glm::vec3 expected = hidden ? knife : simulation::eye_point(f.sim.fighters[1]);
    EXPECT_LT(glm::distance(*cue->at, expected), 0.01f) << hidden;
  }
}

}  // namespace

namespace {

// A fighter hurt to death by no shot or knife: the rival's blast in a duel; in a hunt room the monster's,
// whose room line is the only feed entry (no "RIVAL [DRONE]").
TEST(LocalCues, AnUnexplainedDeathIsABlastOutsideAHuntRoom) {
  for (const bool hunt : {false, true}) {
    TickFixture f;
    if (hunt) {
      auto dm = std::make_shared<play::LocalDeathmatch>();
      dm->online.emplace();
      dm->online->client.hunt = true;
      play::start_session(f.controls, play::HuntRoomSession{dm});
    }
    f.sim.fighters[0].health = 0;
    f.sim.events = {simulation::event::Hurt{0}};
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    EXPECT_EQ(f.feedback.kills_recorded, hunt ? 0u : 1u) << hunt;
    EXPECT_TRUE(f.deaths.fighters[0].pending()) << hunt;  // the fall either way
  }
}

TEST(HuntFeed, RoomLinesBecomeUncountedLogEntries) {
  using namespace network_deathmatch;
  struct Case {
    HuntLine line;
    HuntFeedLine want;
  } cases[] = {
      {MonsterKilledHunter{wire::MonsterKind::Strider, 3}, {HUNT_LINE_MONSTER_KILLED, 0, 0, 0}},
      {MonsterKilledHunter{wire::MonsterKind::Matriarch, 5}, {HUNT_LINE_MONSTER_KILLED, 1, 0, 1}},
      {HunterKilledMonster{wire::MonsterKind::Matriarch, 3}, {HUNT_LINE_HUNTER_KILLED, 1, 0, 0}},
      {Banked{6, 420}, {HUNT_LINE_BANKED, 0, 420, 1}},
  };
  for (const Case& c : cases) {
    Feedback feedback;
    play::record_kill(feedback, play::hunt_entry(c.line, 3));
    ASSERT_EQ(feedback.match_log.size(), 1u);
    EXPECT_EQ(feedback.match_log.front().hunt, c.want);
    EXPECT_EQ(feedback.player_stats[0], PlayerStats{});
    EXPECT_EQ(feedback.player_stats[1], PlayerStats{});
  }
}

// A step's explosions and wrecks carry the seeds of their moment.
TEST(LocalCues, ExplosionsAndWrecksAreSeededByTheirMoment) {
  TickFixture f;
  f.sim.tick = 777;
  const glm::vec3 blast(1.5f, 2.0f, -3.25f);
  f.sim.drones[1].position = glm::vec3(3.0f, 4.0f, 5.0f);
  f.sim.events = {simulation::event::Exploded{blast}, simulation::event::DroneDown{1}};
  play::TickContext ctx = f.context();
  play::local_step_events(ctx, 0);
  std::optional<effects::Request> explosion, wreck;
  for (const effects::Request& r : f.effects.list) {
    if (r.kind == effects::Kind::Explosion) explosion = r;
    if (r.kind == effects::Kind::Wreck) wreck = r;
  }
  ASSERT_TRUE(explosion && wreck);
  EXPECT_EQ(explosion->seed, std::uint64_t{std::bit_cast<std::uint32_t>(blast.x)} ^ 777u);
  EXPECT_EQ(wreck->seed, (777ull * 2654435769ull) ^ 1u);
}

}  // namespace

// One row per event kind: a second row of a kind would never be read.
TEST(EventCues, EachEventKindHasOneRowAndEveryRowIsHeard) {
  for (std::size_t i = 0; i < play::EVENT_CUES.size(); ++i) {
    const play::EventCue& row = play::EVENT_CUES[i];
    EXPECT_EQ(play::event_cue(row.kind), &row) << "row " << i;
    EXPECT_GT(row.volume, 0.0f) << "row " << i;
    EXPECT_GT(row.own_volume, 0.0f) << "row " << i;
    // A sound only the local fighter makes is unplaced either way.
    EXPECT_EQ(row.range == 0.0f, row.own_range == 0.0f) << "row " << i;
  }
  EXPECT_EQ(play::event_cue(simulation::SimEventKind::Spotted), nullptr);
}
