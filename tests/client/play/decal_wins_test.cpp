/*
 * Feeds judge_decal_wins made-up match states frame by frame and checks which finished matches
 * count towards a decal. WinFixture keeps the notice and the watches between frames, because a
 * match is only judged at its end if it was seen running before. A counted win raises
 * settings.decal_wins; the fifth sets it back to zero and gives a decal, or credits once every
 * decal is owned. That last choice is also tested alone through roll_win_reward.
 */
#include <gtest/gtest.h>

#include "client/deathmatch_online/play.h"
#include "client/play/session.h"
#include "client/play/decal_wins.h"
#include "fixture.h"

namespace {

using simulation::MatchPhase;
using decals::notice::DropKind;

// A duel seen by the tracker: it runs, then ends with the given scores and last round.
struct WinFixture : TickFixture {
  decals::notice::DropNotice notice;
  play::DecalWatches watches;

  WinFixture() { sim.fixed_spawns = false; }
  bool frame(MatchPhase phase) {
    // Only the phase is set and no tick runs, so scores, winner and draw stay exactly as the test
    // left them.
    sim.phase = phase;
    return play::judge_decal_wins(sim, view, controls, now, settings, store, notice, watches, 7);
  }
  // A whole match: warm-up, play, the end with these scores; true when it was rewarded.
  bool match(std::uint8_t mine, std::uint8_t theirs, bool won_last = true, bool draw = false) {
    frame(MatchPhase::Warmup);
    frame(MatchPhase::Active);
    sim.scores = {mine, theirs};
    // The winner here is the side that took the last round, with 0 as the local one. A higher
    // score is not enough: 5 to 4 with winner 1 does not count.
    sim.winner = won_last ? 0 : 1;
    sim.draw = draw;
    const bool rewarded = frame(MatchPhase::MatchOver);
    EXPECT_FALSE(frame(MatchPhase::MatchOver)) << "a match is judged once";
    return rewarded;
  }
};

TEST(DecalWins, EveryFifthWinGivesADecal) {
  WinFixture f;
  // All the matches share one fixture, so each new warm-up and active phase must make the watches
  // ready to judge again.
  for (std::uint32_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(f.match(5, 2));
    EXPECT_EQ(f.notice.kind, DropKind::Progress);
    EXPECT_EQ(f.notice.value, i);
    EXPECT_EQ(f.settings.decal_wins, i);
  }
  ASSERT_TRUE(f.match(5, 0));
  EXPECT_EQ(f.settings.decal_wins, 0u);
  EXPECT_EQ(f.notice.kind, DropKind::Decal);
  EXPECT_TRUE(f.settings.unlocked_decals.contains(f.notice.decal));
  EXPECT_EQ(f.settings.unlocked_decals.count(), 1u);
}

TEST(DecalWins, OnlyRealWinsCount) {
  struct Case {
    const char* what;
    std::uint8_t mine, theirs;
    bool won_last, draw, payload;
    bool counts;
  };
  // The score needed depends on sim.payload: 3 to 1 is enough with it set, while a duel at 4 to 3
  // is refused even though the local side leads and took the last round.
  const Case cases[] = {
      {"a duel won 5 to 2", 5, 2, true, false, false, true},
      {"a duel at 4 to 3 has no winner yet", 4, 3, true, false, false, false},
      {"a payload match won 3 to 1", 3, 1, true, false, true, true},
      {"the last round lost", 5, 4, false, false, false, false},
      {"the last round drawn", 5, 4, true, true, false, false},
  };
  for (const Case& c : cases) {
    WinFixture f;
    f.sim.payload = c.payload;
    EXPECT_EQ(f.match(c.mine, c.theirs, c.won_last, c.draw), c.counts) << c.what;
  }
  WinFixture joined_late;
  joined_late.sim.scores = {5, 0};
  EXPECT_FALSE(joined_late.frame(MatchPhase::MatchOver)) << "an ended match the tracker never saw run";
  // This match and the spectator's below run their full course to 5 to 0, so only the practice
  // setting or the session kind can be what refuses them.
  WinFixture practice;
  practice.settings.practice = true;
  EXPECT_FALSE(practice.match(5, 0));
  WinFixture watching;
  play::start_session(watching.controls, play::SpectatorSession{});
  EXPECT_FALSE(watching.match(5, 0));
}

TEST(DecalWins, CreditsOnceEveryDecalIsOwnedCappedAt99999) {
  EXPECT_EQ(play::roll_win_reward(0, {}, 0), (play::WinReward{1, std::nullopt, 0}));
  EXPECT_EQ(play::roll_win_reward(4, decals::all_owned(), 3), (play::WinReward{0, std::nullopt, 100}));
  decals::DecalSet all_but_one = decals::all_owned();
  // Clearing bit 5 of the first word leaves decal 5 as the only one not owned, so even a roll of
  // 12345 can only land there.
  all_but_one.words[0] &= ~std::uint64_t{1 << 5};
  EXPECT_EQ(play::roll_win_reward(4, all_but_one, 12345), (play::WinReward{0, decals::DecalId{5}, 0}));

  WinFixture f;
  f.settings.unlocked_decals = decals::all_owned();
  f.settings.decal_wins = 4;
  // 99950 + 100 would be 100050, so the balance stops at 99999 while the notice still reports the
  // full 100.
  f.settings.credits = 99950;
  ASSERT_TRUE(f.match(5, 1));
  EXPECT_EQ(f.notice.kind, DropKind::Credits);
  EXPECT_EQ(f.notice.value, 100u);
  EXPECT_EQ(f.settings.credits, 99999u);
}

TEST(DecalWins, ADeathmatchWonByTheLocalPlayerCounts) {
  WinFixture f;
  play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
  play::LocalDeathmatch& dm = *f.controls.deathmatch();
  dm.active = true;
  dm.local_slot = 1;
  dm.sim.players.resize(3);
  for (auto& p : dm.sim.players) p = simulation::deathmatch::DeathmatchPlayer{};
  dm.sim.players[1]->kills = 20;
  dm.sim.players[2]->kills = 19;
  const auto run = [&](MatchPhase phase) {
    dm.sim.phase = phase;
    return f.frame(MatchPhase::Warmup);  // the duel record is not what a deathmatch is judged by
  };
  run(MatchPhase::Active);
  EXPECT_TRUE(run(MatchPhase::MatchOver));
  EXPECT_FALSE(run(MatchPhase::MatchOver));
  // Going through warm-up and play again makes the match open to judging, so the refusal below
  // comes from 21 kills against 20 and not from the earlier verdict.
  run(MatchPhase::Warmup);
  run(MatchPhase::Active);
  dm.sim.players[2]->kills = 21;
  EXPECT_FALSE(run(MatchPhase::MatchOver)) << "another player leads";
}

}  // namespace
