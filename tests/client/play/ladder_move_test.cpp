/*
 * Applies ladder outcomes to a LadderRecord through apply_ladder_move and checks the banner,
 * streak, floor, hold flag and tickets it leaves behind. The table test gives each row a fresh
 * record, so rows are independent. The second test carries one record through a chain of moves,
 * where each check depends on the moves before it.
 */
#include <gtest/gtest.h>

#include "client/play/ladder_move.h"

namespace {

using play::LadderRecord;

// The ticket comes before the tier in AdvanceNote but after it here, so the two swap places in the
// initializer.
network::AdvanceNote move(std::string outcome, std::uint8_t tier = 1, std::string ticket = "", std::uint8_t full = 0,
                          std::uint8_t promote_at = 0) {
  return network::AdvanceNote{std::move(outcome), std::move(ticket), tier, full, promote_at};
}

TEST(LadderMove, BannersStreaksAndHoldsByOutcome) {
  struct Case {
    Pyramid pyramid;
    std::uint32_t streak_before;
    network::AdvanceNote move;
    std::string banner;
    std::uint32_t streak;
    std::uint8_t floor;
    bool hold;
  };
  // King and holds add one to the streak, parked and rematch leave it, and the other outcomes
  // reset it to 0. A tier under the pyramid's lowest floor is raised to it: dropped in TwoVsTwo
  // arrives with tier 1 and stands on floor 2.
  const Case cases[] = {
      {Pyramid::Duel, 0, move("king", 5), "YOU HOLD THE RAZEVOZUD / STREAK 1", 1, 5, true},
      {Pyramid::Crossload, 2, move("king", 5), "YOU HOLD PAYLOAD \u00b7 RAZEVOZUD / STREAK 3", 3, 5, true},
      {Pyramid::Duel, 4, move("holds", 1), "YOU HOLD THE 16 / STREAK 5", 5, 1, true},
      {Pyramid::Duel, 0, move("holds", 1, "", 3, 8), "YOU HOLD THE 16 / STREAK 1 / FLOOR 3/8 FULL", 1, 1, true},
      {Pyramid::Duel, 3, move("parked"), "NO RIVAL YET / TICKET KEPT", 3, 1, false},
      {Pyramid::Duel, 3, move("unnamed"), "PICK A NAME IN SETTINGS TO CLIMB", 0, 1, false},
      {Pyramid::TwoVsTwo, 3, move("dropped"), "BACK TO 2V2 \u00b7 THE 8", 0, 2, false},
      {Pyramid::Duel, 3, move("rematch", 1, "t"), "REMATCH", 3, 1, true},
      {Pyramid::Duel, 3, move("promoted", 3, "t"), "PROMOTED TO THE 4", 0, 3, false},
      {Pyramid::Crossload, 0, move("promoted", 1, "t"), "PROMOTED TO PAYLOAD \u00b7 THE 8", 0, 2, true},  // below the lowest floor
      {Pyramid::Duel, 6, move("bumped"), "BUMPED", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    LadderRecord r;
    r.streak = c.streak_before;
    play::apply_ladder_move(r, c.move, c.pyramid, ladder::first_floor(c.pyramid), MapId::Switchyard, 10.0f);
    // Must stop the test here, since the checks below dereference the standing.
    ASSERT_TRUE(r.standing);
    EXPECT_EQ(r.standing->banner, c.banner);
    EXPECT_EQ(r.streak, c.streak);
    EXPECT_EQ(r.standing->floor, c.floor);
    EXPECT_EQ(r.standing->hold, c.hold);
  }
}

TEST(LadderMove, ARepeatedMoveCountsOnceAndTicketsAreKeptPerFloor) {
  LadderRecord r;
  play::apply_ladder_move(r, move("holds", 1, "abc"), Pyramid::Duel, 1, MapId::Courtyard, 0.0f);
  play::apply_ladder_move(r, move("holds", 1, "abc"), Pyramid::Duel, 1, MapId::Courtyard, 1.0f);
  EXPECT_EQ(r.streak, 1u);
  // The repeat came at 1.0 but the standing still has the time of the first move.
  EXPECT_EQ(r.standing->set_at, 0.0f);
  EXPECT_EQ(r.standing->map, static_cast<std::uint8_t>(MapId::Courtyard));

  // Parked above the lowest floor keeps the ticket for the floor joined; promoted keeps it for the new one.
  play::apply_ladder_move(r, move("parked", 3, "p1"), Pyramid::Duel, 3, MapId::Courtyard, 5.0f);
  // Both moves name floor 3, so p2 takes the place of p1. The ticket abc from the holds move is
  // not among the kept ones, or the size would be 2.
  play::apply_ladder_move(r, move("promoted", 3, "p2"), Pyramid::Duel, 1, MapId::Courtyard, 6.0f);
  ASSERT_EQ(r.kept.size(), 1u);  // one ticket per pyramid and floor: the newer replaced the older
  EXPECT_EQ(r.kept[0], (play::KeptTicket{"p2", 6.0f + play::KEPT_TICKET_SECONDS, 0, 3}));
  EXPECT_EQ(r.standing->ticket, "p2");
  EXPECT_EQ(r.standing->map, static_cast<std::uint8_t>(MapId::Courtyard));

  // A rematch without a ticket keeps the previous standing's, for the previous floor.
  play::apply_ladder_move(r, move("rematch", 3), Pyramid::Duel, 3, MapId::Courtyard, 7.0f);
  EXPECT_EQ(r.standing->ticket, "p2");
  EXPECT_EQ(r.kept.back().floor, 3);
  play::apply_ladder_move(r, move("parked", 1, "p3"), Pyramid::Duel, 1, MapId::Courtyard, 8.0f);
  // Parked clears the map even though Courtyard was passed in.
  EXPECT_EQ(r.standing->map, play::NO_MAP);
  EXPECT_EQ(r.kept.size(), 1u);  // parked on the lowest floor keeps nothing
}

}  // namespace
