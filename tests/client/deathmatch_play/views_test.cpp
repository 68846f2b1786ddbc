/*
 * Checks the texts and views that are derived from a DeathmatchPlay value without stepping a
 * match. A helper builds the value from a short list of seats, and each test edits it and asks
 * again. Most functions here only read the value; watch_upkeep changes whom it watches, and leave
 * empties it. Results are absent or blank when there is no match or no local fighter, and several
 * cases pin that down.
 */
#include "client/deathmatch_play/views.h"

#include <gtest/gtest.h>

namespace {

using deathmatch_play::DeathmatchPlay;
namespace dm = simulation::deathmatch;

// Values without names go in the order kills, deaths, last kill tick, health: Seat{5, 1, 10} is a
// living fighter with 5 kills, and Seat{0, 0, 0, 0} is one who is down.
struct Seat {
  std::uint16_t kills = 0;
  std::uint16_t deaths = 0;
  std::uint64_t last_kill_tick = 0;
  std::uint16_t health = 100;
};

// A match of the given seats (an absent entry is an empty seat), the local fighter in `local`.
DeathmatchPlay match(const std::vector<std::optional<Seat>>& seats, std::size_t local) {
  DeathmatchPlay play;
  play.active = true;
  play.local_slot = local;
  play.sim.phase = simulation::MatchPhase::Active;
  for (std::size_t i = 0; i < seats.size(); ++i) {
    // Empty seats get a name too, so names stays indexed by seat: with seat 1 empty, seat 2 is
    // still BOT 2.
    play.names.push_back(i == local ? "YOU" : "BOT " + std::to_string(i));
    if (!seats[i]) {
      play.sim.players.emplace_back();
      continue;
    }
    dm::DeathmatchPlayer p;
    p.kills = seats[i]->kills;
    p.deaths = seats[i]->deaths;
    p.last_kill_tick = seats[i]->last_kill_tick;
    p.fighter.health = seats[i]->health;
    play.sim.players.emplace_back(p);
  }
  return play;
}

// The last digit picks the suffix, except that 11, 12 and 13 take TH, also within a larger number:
// 101 gives ST but 111 gives TH. Zero falls to TH.
TEST(DeathmatchTexts, OrdinalSuffixes) {
  const std::vector<std::pair<std::uint64_t, std::string_view>> cases = {
      {1, "ST"}, {2, "ND"}, {3, "RD"}, {4, "TH"}, {10, "TH"}, {11, "TH"}, {12, "TH"}, {13, "TH"}, {14, "TH"},
      {21, "ST"}, {22, "ND"}, {23, "RD"}, {101, "ST"}, {111, "TH"}, {112, "TH"}, {0, "TH"}};
  for (const auto& [place, suffix] : cases) EXPECT_EQ(deathmatch_play::ordinal_suffix(place), suffix) << place;
}

TEST(DeathmatchTexts, PlacementFollowsTheStandingsOrder) {
  // Ties on kills fall to fewer deaths, then the earlier last kill, then the lower seat.
  const std::vector<std::optional<Seat>> seats = {Seat{5, 1, 10}, std::nullopt, Seat{5, 1, 20}, Seat{5, 1, 10}, Seat{7, 9, 0}, Seat{5, 0, 99}};
  // Seat 3 ties with seat 2 on kills and deaths but made its last kill earlier, at tick 10 against
  // 20, so it stays ahead of it.
  DeathmatchPlay play = match(seats, 3);
  const auto p = deathmatch_play::local_placement(play);
  ASSERT_TRUE(p);
  // Ahead of seat 3: seat 4 (more kills), seat 5 (fewer deaths), seat 0 (same, lower seat).
  EXPECT_EQ(*p, (deathmatch_play::Placement{4, 5, 5, 7}));

  // The last value is the best kill count among the others: 7 from seat 4 above, and 0 here, where
  // nobody else plays, although the local fighter has 2.
  DeathmatchPlay alone = match({Seat{2}}, 0);
  EXPECT_EQ(deathmatch_play::local_placement(alone), (deathmatch_play::Placement{1, 1, 2, 0}));

  DeathmatchPlay idle = match(seats, 3);
  idle.active = false;
  EXPECT_FALSE(deathmatch_play::local_placement(idle));
  // Seat 1 is the empty entry, so there is no local fighter to place.
  DeathmatchPlay unseated = match(seats, 1);
  EXPECT_FALSE(deathmatch_play::local_placement(unseated));
}

TEST(DeathmatchTexts, ModeLabelAndStanding) {
  std::vector<std::optional<Seat>> seats;
  // Kills fall from 10 by one for each seat, so seat 2 has 8 and stands third behind 10 and 9. The
  // cast is needed because 10 - i is an int and braces refuse to narrow it.
  for (std::uint16_t i = 0; i < 8; ++i) seats.push_back(Seat{static_cast<std::uint16_t>(10 - i)});
  DeathmatchPlay play = match(seats, 2);
  EXPECT_EQ(deathmatch_play::mode_label(play), "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20");
  // While the match runs no winner is named, so the text starts with the space; the name appears
  // once the phase is MatchOver.
  EXPECT_EQ(deathmatch_play::standing_text(play), " WINS  /  YOU 3RD OF 8 WITH 8");
  play.online.emplace();
  EXPECT_EQ(deathmatch_play::mode_label(play), "DEATHMATCH  /  ONLINE  /  3RD OF 8  /  FIRST TO 20");
  play.sim.phase = simulation::MatchPhase::MatchOver;
  EXPECT_EQ(deathmatch_play::standing_text(play), "BOT 0 WINS  /  YOU 3RD OF 8 WITH 8");
  // Without names the winner reads as a question mark; the placement does not depend on them.
  play.names.resize(0);
  EXPECT_EQ(deathmatch_play::standing_text(play), "? WINS  /  YOU 3RD OF 8 WITH 8");

  // An inactive value drops the place, and also the online part although online is still set.
  play.active = false;
  EXPECT_EQ(deathmatch_play::mode_label(play), "DEATHMATCH  /  FIRST TO 20");
  EXPECT_EQ(deathmatch_play::standing_text(play), "");
}

TEST(DeathmatchTexts, RespawnLine) {
  struct Case {
    float wait;
    std::string text;
  };
  // The text rounds the wait up and never goes below 1: 2.01 gives 3, while 3.0 stays 3 and -1
  // gives 1. respawn_wait does not round; it only raises a negative wait to 0.
  const std::vector<Case> cases = {{0.2f, "RESPAWN IN  1"}, {2.01f, "RESPAWN IN  3"}, {-1.0f, "RESPAWN IN  1"},
                                   {0.0f, "RESPAWN IN  1"}, {3.0f, "RESPAWN IN  3"}};
  for (const Case& c : cases) {
    DeathmatchPlay play = match({Seat{0, 0, 0, 0}, Seat{}}, 0);
    play.sim.player(0).respawn_timer = c.wait;
    EXPECT_EQ(deathmatch_play::local_status_text(play), c.text) << c.wait;
    EXPECT_EQ(deathmatch_play::respawn_wait(play), std::max(c.wait, 0.0f));
  }
  DeathmatchPlay play = match({Seat{0, 0, 0, 0}, Seat{}}, 0);
  play.sim.player(0).respawn_timer = 1.5f;
  play.watched = 1;
  EXPECT_EQ(deathmatch_play::local_status_text(play), "RESPAWN IN  2  /  WATCHING BOT 1");
  // Seat 9 has no name, so the text falls back to a question mark instead of reading past the
  // list.
  play.watched = 9;
  EXPECT_EQ(deathmatch_play::local_status_text(play), "RESPAWN IN  2  /  WATCHING ?");
  // Health above 0 is enough to end both answers, although watched and the timer are still set.
  play.sim.player(0).fighter.health = 40;
  EXPECT_FALSE(deathmatch_play::local_status_text(play));
  EXPECT_FALSE(deathmatch_play::respawn_wait(play));
}

TEST(DeathmatchViews, WatchFollowsTheKillerUntilTheRespawn) {
  DeathmatchPlay play = match({Seat{0, 0, 0, 0}, Seat{}, Seat{}}, 0);
  // The local fighter starts with health 0, so the first upkeep takes up the killer.
  play.sim.player(0).killed_by = 2;
  deathmatch_play::watch_upkeep(play);
  EXPECT_EQ(play.watched, 2u);
  EXPECT_FALSE(play.watch_lost);
  auto w = deathmatch_play::watched_view(play);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->seat, 2u);
  EXPECT_TRUE(w->view);

  // The killer dies: the watch stays on it, lost, even once it lives again.
  play.sim.player(2).fighter.health = 0;
  deathmatch_play::watch_upkeep(play);
  EXPECT_TRUE(play.watch_lost);
  // A lost watch is not taken up again within the same death. watched keeps the seat, so the text
  // can still name it, but the view is absent.
  play.sim.player(2).fighter.health = 100;
  deathmatch_play::watch_upkeep(play);
  EXPECT_TRUE(play.watch_lost);
  w = deathmatch_play::watched_view(play);
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->view);

  // The respawn clears it.
  play.sim.player(0).fighter.health = 100;
  deathmatch_play::watch_upkeep(play);
  EXPECT_FALSE(play.watched);
  EXPECT_FALSE(play.watch_lost);
  EXPECT_FALSE(deathmatch_play::watched_view(play));

  // Down with no killer: nothing to follow. A hidden or vanished killer is lost at once.
  play.sim.player(0).fighter.health = 0;
  play.sim.player(0).killed_by.reset();
  deathmatch_play::watch_upkeep(play);
  EXPECT_FALSE(play.watched);
  // The local fighter has been down since an earlier upkeep, and a killer named only now is still
  // taken up.
  play.sim.player(0).killed_by = 1;
  play.sim.player(1).fighter.hidden = true;
  deathmatch_play::watch_upkeep(play);
  EXPECT_EQ(play.watched, 1u);
  EXPECT_TRUE(play.watch_lost);
}

TEST(DeathmatchViews, CrowdAndLocalPosition) {
  DeathmatchPlay play = match({Seat{}, std::nullopt, Seat{}, Seat{}}, 2);
  play.sim.player(0).fighter.feet = {1.0f, 0.0f, 2.0f};
  play.sim.player(2).fighter.feet = {5.0f, 0.0f, 6.0f};
  play.sim.player(2).fighter.yaw = 0.5f;
  const auto crowd = deathmatch_play::crowd_views(play);
  // The list has one entry for each seat, so an index is a seat number. Entry 1 is absent because
  // the seat is empty and entry 2 because it is the local fighter.
  ASSERT_EQ(crowd.size(), 4u);
  EXPECT_TRUE(crowd[0]);
  EXPECT_EQ(crowd[0]->feet, glm::vec3(1.0f, 0.0f, 2.0f));
  EXPECT_FALSE(crowd[1]);
  EXPECT_FALSE(crowd[2]);
  EXPECT_TRUE(crowd[3]);

  EXPECT_EQ(deathmatch_play::local_position(play), (deathmatch_play::LocalPosition{{5.0f, 0.0f, 6.0f}, 0.5f}));
  // Once a prediction exists, position and yaw come from it and no longer from the fighter in the
  // match.
  play.online.emplace();
  play.online->predicted = simulation::Fighter{};
  play.online->predicted->feet = {7.0f, 1.0f, 7.0f};
  play.online->predicted->yaw = 1.0f;
  EXPECT_EQ(deathmatch_play::local_position(play), (deathmatch_play::LocalPosition{{7.0f, 1.0f, 7.0f}, 1.0f}));

  // The result points into play itself and is not a copy, so what it shows changes with the value.
  EXPECT_EQ(deathmatch_play::current_sim(play), &play.sim);
  EXPECT_FALSE(deathmatch_play::hunt_state(play));
  // After leaving, the seats are gone while local_slot may still hold a number, so the views have
  // to answer with nothing instead of looking a seat up.
  deathmatch_play::leave(play);
  EXPECT_FALSE(play.active);
  EXPECT_FALSE(play.online);
  EXPECT_TRUE(play.sim.players.empty());
  EXPECT_TRUE(deathmatch_play::crowd_views(play).empty());
  EXPECT_FALSE(deathmatch_play::current_sim(play));
  EXPECT_FALSE(deathmatch_play::local_position(play));
}

}  // namespace
