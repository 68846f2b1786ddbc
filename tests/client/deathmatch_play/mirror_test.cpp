/*
 * Checks how one call of mirror_into_duel turns a match of many seats into a record with two
 * sides. The tests start from the same six-seat match and a record holding leftovers, change
 * seats, rival, prediction or knives, run the call and compare what it wrote. The local seat
 * becomes side 0 and the rival side 1. The call takes the step's events, returns those it did not
 * put into the record, and also updates whom the match value is watching. It writes to both
 * arguments, so a test that reuses them sees the previous call's result.
 */
#include "client/deathmatch_play/mirror.h"

#include <gtest/gtest.h>

#include "client/deathmatch_play/views.h"

namespace {

using deathmatch_play::DeathmatchPlay;
using simulation::Fighter;
using simulation::SimEvent;
namespace dm = simulation::deathmatch;
namespace ev = simulation::event;

// Six seats, seat 4 empty, the local fighter in seat 3; every fighter stands apart from the others.
DeathmatchPlay six_seats() {
  // The local seat is 3, not 0, so a test can tell a seat number translated to side 0 from one
  // that was merely copied.
  DeathmatchPlay play;
  play.active = true;
  play.local_slot = 3;
  play.sim.map = MapId::Breakwater;
  // Tick, countdown and elapsed have unlike values, so one copied into the wrong member shows up.
  play.sim.phase = simulation::MatchPhase::Active;
  play.sim.tick = 777;
  play.sim.countdown = 123.5f;
  play.sim.elapsed = 76.5f;
  for (std::size_t seat = 0; seat < 6; ++seat) {
    if (seat == 4) {
      // The empty entry holds the place, so the fighter after it still sits at index 5.
      play.sim.players.emplace_back();
      continue;
    }
    dm::DeathmatchPlayer p;
    // The x of the feet tells the seat: seat 1 stands at 10 and seat 5 at 50, which the rival
    // cases below rely on.
    p.fighter.feet = glm::vec3(static_cast<float>(seat) * 10.0f, 0.0f, 1.0f);
    p.fighter.yaw = 0.1f * static_cast<float>(seat);
    play.sim.players.emplace_back(p);
  }
  return play;
}

// A record with leftovers: one old event and side 0 at -1 on each axis. A call that writes has to
// replace them and a call that writes nothing has to leave them, so both outcomes can be seen.
simulation::Simulation duel_record() {
  simulation::Simulation duel;
  duel.events.push_back(ev::MatchStarted{});  // a stale event of the last step
  duel.fighters[0].feet = glm::vec3(-1.0f);
  return duel;
}

// The 17 given events split into 9 for the record and 8 returned, with none in both lists. Events
// of seat 3 and MatchStarted go to the record; those of other seats come back.
TEST(DuelMirror, EventsOfTheLocalSeatBecomeSideZeroAndTheRestAreReturnedInOrder) {
  DeathmatchPlay play = six_seats();
  simulation::Simulation duel = duel_record();
  const ev::Shot own_shot{false, false, false, glm::vec3(1.0f), glm::vec3(2.0f), 3};
  const ev::Shot other_shot{false, false, false, glm::vec3(3.0f), glm::vec3(4.0f), 5};
  const std::vector<SimEvent> given = {
      own_shot,           other_shot,          ev::BoltClosing{3},  ev::ReloadStarted{1}, ev::Footstep{3},
      ev::Footstep{0},    ev::ScopeChanged{3}, ev::DryFire{3},      ev::Hurt{3},          ev::Hurt{2},
      ev::MatchStarted{}, ev::KnifeThrown{3},  ev::KnifeThrown{5},  ev::WeaponSwapped{3}, ev::KnifeStuck{glm::vec3(7.0f)},
      ev::KnifeHit{3},    ev::DroneDown{3},
  };
  const std::vector<SimEvent> rest = deathmatch_play::mirror_into_duel(play, duel, given);

  ev::Shot own_as_side_zero = own_shot;
  own_as_side_zero.shooter = 0;
  const std::vector<SimEvent> to_duel = {own_as_side_zero, ev::BoltClosing{0}, ev::Footstep{0}, ev::ScopeChanged{0},
                                         ev::DryFire{0},   ev::Hurt{0},        ev::MatchStarted{}, ev::KnifeThrown{0},
                                         ev::WeaponSwapped{0}};
  // Returned events keep their numbers, so Footstep{0} here is seat 0, while the same value in
  // to_duel is the local seat 3 renumbered. KnifeHit{3} and DroneDown{3} come back unchanged
  // although they carry a 3.
  const std::vector<SimEvent> kept = {other_shot,      ev::ReloadStarted{1}, ev::Footstep{0},
                                      ev::Hurt{2},     ev::KnifeThrown{5},   ev::KnifeStuck{glm::vec3(7.0f)},
                                      ev::KnifeHit{3}, ev::DroneDown{3}};
  EXPECT_EQ(duel.events, to_duel);
  EXPECT_EQ(rest, kept);

  // A second step with no events leaves none of the first behind.
  EXPECT_TRUE(deathmatch_play::mirror_into_duel(play, duel, {}).empty());
  EXPECT_TRUE(duel.events.empty());
}

TEST(DuelMirror, SidesAndMatchValues) {
  struct Case {
    const char* what;
    std::optional<std::size_t> rival;
    bool predicted;
    std::optional<glm::vec3> side1_feet;  // none: the default rival far below
  };
  // Seat 4 exists but is empty, and 9 lies past the six seats; both have to give the same side 1
  // as having no rival at all.
  const Case cases[] = {
      {"no rival", std::nullopt, false, std::nullopt},
      {"a rival in seat 1", 1, false, glm::vec3(10.0f, 0.0f, 1.0f)},
      {"a rival whose seat emptied", 4, false, std::nullopt},
      {"a rival past the seats", 9, false, std::nullopt},
      {"online with a prediction", 5, true, glm::vec3(50.0f, 0.0f, 1.0f)},
  };
  for (const Case& c : cases) {
    DeathmatchPlay play = six_seats();
    play.rival = c.rival;
    // The match's fighter and the prediction both start hidden, so a visible side 0 proves that
    // the flag is cleared whichever of them it came from.
    play.sim.player(3).fighter.hidden = true;
    Fighter predicted;
    predicted.feet = glm::vec3(33.0f, 1.0f, 2.0f);
    predicted.hidden = true;
    if (c.predicted) {
      play.online.emplace();
      play.online->predicted = predicted;
    }
    simulation::Simulation duel = duel_record();
    deathmatch_play::mirror_into_duel(play, duel, {});

    // A prediction wins over the room's fighter: side 0 then stands at x = 33 instead of seat 3's
    // x = 30.
    Fighter side0 = c.predicted ? predicted : play.sim.player(3).fighter;
    side0.hidden = false;
    EXPECT_EQ(duel.fighters[0], side0) << c.what;
    const Fighter& side1 = duel.fighters[1];
    EXPECT_TRUE(side1.hidden) << c.what << ": side 1 is never drawn as a character";
    if (c.side1_feet) {
      EXPECT_EQ(side1.feet, *c.side1_feet) << c.what;
    } else {
      // Apart from its height and the hidden flag, the absent rival is a default fighter, with
      // full values as spelled out below.
      Fighter absent;
      absent.feet = glm::vec3(0.0f, deathmatch_play::ABSENT_RIVAL_HEIGHT, 0.0f);
      absent.hidden = true;
      EXPECT_EQ(side1, absent) << c.what;
      EXPECT_EQ(side1.health, 100);
      EXPECT_EQ(side1.magazine, 5);
      EXPECT_EQ(side1.reserve, 30);
      EXPECT_TRUE(side1.grounded);
    }
    EXPECT_EQ(duel.map, MapId::Breakwater);
    EXPECT_EQ(duel.tick, 777u);
    EXPECT_EQ(duel.timer, 123.5f);
    EXPECT_EQ(duel.elapsed, 76.5f);
    EXPECT_EQ(duel.phase, simulation::MatchPhase::Active);
  }

  // Without a local fighter side 0 stays as it was; without a match nothing is written at all.
  DeathmatchPlay gone = six_seats();
  // local_slot still says 3, so the call has to look at the entry itself and not only at the
  // index. The match values are copied all the same, as the tick shows.
  gone.sim.players[3].reset();
  simulation::Simulation duel = duel_record();
  deathmatch_play::mirror_into_duel(gone, duel, {});
  EXPECT_EQ(duel.fighters[0].feet, glm::vec3(-1.0f));
  EXPECT_EQ(duel.tick, 777u);

  // A default value is not active. The given shot is neither stored nor returned, and the one old
  // event stays in the record.
  DeathmatchPlay idle;
  simulation::Simulation untouched = duel_record();
  const std::vector<SimEvent> shot = {ev::Shot{}};
  EXPECT_TRUE(deathmatch_play::mirror_into_duel(idle, untouched, shot).empty());
  EXPECT_EQ(untouched.events.size(), 1u);
  EXPECT_EQ(untouched.fighters[0].feet, glm::vec3(-1.0f));
}

// The local seat's knives get owner 0 and those of another seat get the seat number plus 2: seat 5
// gives 7, seat 0 gives 2 and seat 1 gives 3. That keeps them apart from the duel's own sides 0
// and 1. Marks follow the same rule.
TEST(DuelMirror, KnivesTakeTheDuelsOwners) {
  DeathmatchPlay play = six_seats();
  play.sim.knives = {simulation::Knife{3, 7, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, -20.0f), 0.1f},
                     simulation::Knife{5, 2, glm::vec3(2.0f), glm::vec3(0.0f), 0.2f},
                     simulation::Knife{0, 1, glm::vec3(3.0f), glm::vec3(0.0f), 0.3f}};
  play.sim.knife_marks = {simulation::KnifeMark{3, 6, glm::vec3(4.0f), glm::vec3(0.0f, 0.0f, -1.0f)},
                          simulation::KnifeMark{1, 9, glm::vec3(5.0f), glm::vec3(1.0f, 0.0f, 0.0f)}};
  play.online.emplace();
  // Predicted: serial 7 is already in the room's list, serial 8 is not yet.
  play.online->knives = {simulation::Knife{3, 7, glm::vec3(9.0f), glm::vec3(0.0f), 0.0f},
                         simulation::Knife{3, 8, glm::vec3(8.0f), glm::vec3(0.0f), 0.05f}};
  simulation::Simulation duel = duel_record();
  deathmatch_play::mirror_into_duel(play, duel, {});

  // Of the two copies with serial 7 the room's, at 1.0, is kept and the predicted one, at 9.0, is
  // dropped. Serial 8 is appended after the room's knives, so it comes last.
  const std::vector<simulation::Knife> knives = {
      simulation::Knife{0, 7, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, -20.0f), 0.1f},
      simulation::Knife{7, 2, glm::vec3(2.0f), glm::vec3(0.0f), 0.2f},
      simulation::Knife{2, 1, glm::vec3(3.0f), glm::vec3(0.0f), 0.3f},
      simulation::Knife{0, 8, glm::vec3(8.0f), glm::vec3(0.0f), 0.05f}};
  EXPECT_EQ(duel.knives, knives);
  const std::vector<simulation::KnifeMark> marks = {
      simulation::KnifeMark{0, 6, glm::vec3(4.0f), glm::vec3(0.0f, 0.0f, -1.0f)},
      simulation::KnifeMark{3, 9, glm::vec3(5.0f), glm::vec3(1.0f, 0.0f, 0.0f)}};
  EXPECT_EQ(duel.knife_marks, marks);
}

// The watch is updated by the mirror call itself; nothing else is called between the changes and
// the checks.
TEST(DuelMirror, FollowsTheKillerWhileTheLocalFighterIsDown) {
  DeathmatchPlay play = six_seats();
  simulation::Simulation duel = duel_record();
  play.sim.player(3).fighter.health = 0;
  play.sim.player(3).killed_by = 5;
  deathmatch_play::mirror_into_duel(play, duel, {});
  EXPECT_EQ(play.watched, 5u);
  EXPECT_FALSE(play.watch_lost);
  // six_seats fills in no names, so the watched seat 5 reads as a question mark.
  EXPECT_EQ(deathmatch_play::local_status_text(play), "RESPAWN IN  1  /  WATCHING ?");

  play.sim.player(5).fighter.hidden = true;
  deathmatch_play::mirror_into_duel(play, duel, {});
  EXPECT_EQ(play.watched, 5u);
  EXPECT_TRUE(play.watch_lost) << "the killer left the local fighter's view";

  // Health above 0 ends the watch, even though killed_by still names seat 5.
  play.sim.player(3).fighter.health = 100;
  deathmatch_play::mirror_into_duel(play, duel, {});
  EXPECT_FALSE(play.watched);
  EXPECT_FALSE(play.watch_lost);
}

}  // namespace
