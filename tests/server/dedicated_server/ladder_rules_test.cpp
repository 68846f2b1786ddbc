/*
 * Checks the rules that turn a finished match into what comes next: who climbs, who waits, what
 * each seat is told, and which seat a registry ticket belongs to. Single matches go as MatchFacts
 * through ladder_outcome, while two-against-two matches go as a Match2v2Report, together with
 * parsed JSON, through read_ticket_result and then seat_tickets. Most expectations sit in tables
 * or literal answers, so a changed rule shows up as one failing row. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "server/dedicated_server/ladder_rules.h"
#include "server/dedicated_server/report_2v2.h"

namespace {

using dedicated_server::AfterMatch;
using dedicated_server::MatchFacts;
using dedicated_server::SeatNotice;

// Missing or unreadable text gives the pyramid's default: 16 for duel, 2 for crossload, 1 for
// two-against-two. Spaces around a number are ignored, and a number outside the range is pulled
// back, as "9" becomes 8 in crossload. Zero stays 0 in duel, yet "-3" becomes 1. For "40" and
// "40000" the expected 16 is also the duel default, so those rows cannot tell the upper limit from
// the fallback.
TEST(LadderRules, PromotionThresholdReading) {
  struct Case {
    std::optional<std::string_view> value;
    Pyramid pyramid;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"40", Pyramid::Duel, 16},        {"-3", Pyramid::Duel, 1},          {"0", Pyramid::Duel, 0},
      {"abc", Pyramid::Duel, 16},       {" 12 ", Pyramid::Duel, 12},       {"40000", Pyramid::Duel, 16},
      {"", Pyramid::Duel, 16},          {std::nullopt, Pyramid::Crossload, 2}, {"9", Pyramid::Crossload, 8},
      {std::nullopt, Pyramid::TwoVsTwo, 1}, {"-32768", Pyramid::TwoVsTwo, 1}, {"3x", Pyramid::Crossload, 2},
  };
  for (const Case& c : cases) {
    // An unset value prints as <unset>, which keeps it apart from the row whose text is empty.
    EXPECT_EQ(dedicated_server::promotion_threshold(c.value, c.pyramid), c.expected) << c.value.value_or("<unset>");
  }
}

TEST(LadderRules, ParkSecondsSiblingsAndFloorFull) {
  // Ninety seconds is the answer for a missing value and for a negative one; a leading plus sign
  // is accepted.
  EXPECT_EQ(dedicated_server::park_seconds(std::nullopt), 90u);
  EXPECT_EQ(dedicated_server::park_seconds("+1"), 1u);
  EXPECT_EQ(dedicated_server::park_seconds("-1"), 90u);
  // Both ends of the range count, but the asking room's own port, 9002, is left out. A lone port,
  // or an end above 65535, gives an empty list rather than a partial one.
  EXPECT_EQ(dedicated_server::sibling_range("9001-9004", 9002), (std::vector<std::uint16_t>{9001, 9003, 9004}));
  EXPECT_TRUE(dedicated_server::sibling_range("9001", 9002).empty());
  EXPECT_TRUE(dedicated_server::sibling_range("9001-70000", 9002).empty());
  // Ports 7777 to 7792 are sixteen rooms; without the asking room 7780, fifteen siblings remain.
  // That is why a duel threshold of 16 needs 15 full siblings.
  const auto duel_floor = dedicated_server::floor_siblings(Pyramid::Duel, 1, 7780);
  EXPECT_EQ(duel_floor.size(), 15u);
  EXPECT_EQ(duel_floor.front(), 7777);
  EXPECT_EQ(duel_floor.back(), 7792);
  EXPECT_EQ(dedicated_server::floor_full(7, true), 8);
  EXPECT_EQ(dedicated_server::floor_full(7, false), 7);
  // The count stays at 255 when one more is added, where a wrapped byte would read 0 and make a
  // full floor look empty.
  EXPECT_EQ(dedicated_server::floor_full(255, true), 255);
}

// One row of the outcome table: the fields up to promote_at are the facts put in, the rest is what
// must come out. In a match without a decision the winner fields hold what the seat named as
// winner gets, which is a drop like the other's.
struct OutcomeCase {
  Pyramid pyramid;
  std::uint8_t floor;
  bool decisive;
  bool named;
  std::uint32_t full;
  std::uint8_t promote_at;
  const char* winner;  // nullptr: no Advance
  std::uint8_t winner_tier;
  const char* loser;
  std::uint8_t loser_tier;
  AfterMatch after;
  bool ticket;
};

// On the bottom floor a decisive winner climbs once the full siblings plus one reach promote_at:
// with 16, 15 siblings promote and 14 hold. The name matters only when a climb is due, so an
// unnamed winner with 0 full siblings still holds. Between bottom and top a named winner climbs
// without any count, and on floor 5 the winner stays as king. No decision sends both players to
// the bottom floor.
TEST(LadderRules, OutcomeTableForEveryFloorAndPyramid) {
  const OutcomeCase cases[] = {
      // Duel bottom floor: threshold 16 needs 15 full siblings.
      {Pyramid::Duel, 1, true, true, 15, 16, "promoted", 2, "dropped", 1, AfterMatch::ClearKingAndLeaveWait, true},
      {Pyramid::Duel, 1, true, true, 14, 16, "holds", 1, "dropped", 1, AfterMatch::KingAndLoserWait, false},
      {Pyramid::Duel, 1, true, false, 15, 16, "unnamed", 1, "dropped", 1, AfterMatch::ClearKingAndLeaveWait, false},
      {Pyramid::Duel, 1, true, false, 0, 16, "holds", 1, "dropped", 1, AfterMatch::KingAndLoserWait, false},
      {Pyramid::Duel, 1, true, true, 0, 0, "promoted", 2, "dropped", 1, AfterMatch::ClearKingAndLeaveWait, true},
      {Pyramid::Duel, 1, false, true, 15, 16, "dropped", 1, "dropped", 1, AfterMatch::ClearKingAndLeaveWait, false},
      {Pyramid::Duel, 3, true, true, 0, 16, "promoted", 4, "dropped", 1, AfterMatch::LeaveWait, true},
      {Pyramid::Duel, 4, true, false, 0, 16, "unnamed", 1, "dropped", 1, AfterMatch::LeaveWait, false},
      {Pyramid::Duel, 2, false, true, 0, 16, "dropped", 1, "dropped", 1, AfterMatch::LeaveWait, false},
      {Pyramid::Duel, 5, true, false, 0, 16, "king", 5, "dropped", 1, AfterMatch::KingAndLoserWait, false},
      {Pyramid::Duel, 5, false, true, 0, 16, "dropped", 1, "dropped", 1, AfterMatch::ReleaseAll, false},
      // Crossload: bottom floor 2.
      {Pyramid::Crossload, 2, true, true, 1, 2, "promoted", 3, "dropped", 2, AfterMatch::ClearKingAndLeaveWait, true},
      {Pyramid::Crossload, 2, true, true, 0, 2, "holds", 2, "dropped", 2, AfterMatch::KingAndLoserWait, false},
      {Pyramid::Crossload, 4, true, true, 0, 2, "promoted", 5, "dropped", 2, AfterMatch::LeaveWait, true},
      {Pyramid::Crossload, 5, true, true, 0, 2, "king", 5, "dropped", 2, AfterMatch::KingAndLoserWait, false},
      {Pyramid::Crossload, 5, false, true, 0, 2, "dropped", 2, "dropped", 2, AfterMatch::ReleaseAll, false},
      // Two-against-two: the same tests decide holding and the waits.
      {Pyramid::TwoVsTwo, 2, true, true, 0, 1, "promoted", 3, "dropped", 2, AfterMatch::ClearKingAndLeaveWait, true},
      {Pyramid::TwoVsTwo, 2, true, true, 0, 2, "holds", 2, "dropped", 2, AfterMatch::KingAndLoserWait, false},
      {Pyramid::TwoVsTwo, 5, false, true, 0, 1, "dropped", 2, "dropped", 2, AfterMatch::ReleaseAll, false},
  };
  for (const OutcomeCase& c : cases) {
    // Each row runs with the winner in either seat, so a result tied to a fixed seat fails.
    for (const std::uint8_t winner : {0, 1}) {
      const MatchFacts facts{c.pyramid, c.floor, c.decisive, winner, c.named, c.full, c.promote_at, true};
      int drawn = 0;
      // The ticket source is a callable, which lets the test count the draws: one for a promotion,
      // none for any other outcome.
      const auto out = dedicated_server::ladder_outcome(facts, [&] {
        ++drawn;
        return std::string(32, 'a');
      });
      // Rows with the same pyramid and floor share this label, so the printed values have to tell
      // them apart.
      const std::string label = std::string(ladder::pyramid(c.pyramid).id) + " floor " + std::to_string(c.floor) +
                                " winner " + std::to_string(winner);
      // These assertions stop the test before the lines below dereference an empty optional.
      ASSERT_TRUE(out.advances[winner]) << label;
      ASSERT_TRUE(out.advances[1 - winner]) << label;
      EXPECT_EQ(out.advances[winner]->outcome, c.winner) << label;
      EXPECT_EQ(out.advances[winner]->tier, c.winner_tier) << label;
      EXPECT_EQ(out.advances[1 - winner]->outcome, c.loser) << label;
      EXPECT_EQ(out.advances[1 - winner]->tier, c.loser_tier) << label;
      EXPECT_EQ(out.after, c.after) << label;
      EXPECT_EQ(drawn, c.ticket ? 1 : 0) << label;
      EXPECT_EQ(out.advances[winner]->ticket.size(), c.ticket ? 32u : 0u) << label;
    }
  }
  // A crossload holder learns how full the floor is; a duel holder does not.
  MatchFacts crossload{Pyramid::Crossload, 2, true, 0, true, 0, 2, true};
  auto holds = dedicated_server::ladder_outcome(crossload, [] { return std::string(); });
  // No sibling is full, yet the holder is told 1 of 2, in line with the room itself being counted.
  EXPECT_EQ(holds.advances[0]->floor_full, 1);
  EXPECT_EQ(holds.advances[0]->promote_at, 2);
  MatchFacts duel{Pyramid::Duel, 1, true, 0, true, 3, 16, true};
  holds = dedicated_server::ladder_outcome(duel, [] { return std::string(); });
  // The facts carry 3 full siblings and a threshold of 16, so zeros here show that the counts were
  // withheld and not merely missing from the input.
  EXPECT_EQ(holds.advances[0]->floor_full, 0);
  EXPECT_EQ(holds.advances[0]->promote_at, 0);
}

TEST(LadderRules, PromotionTicketsAreFreshHex) {
  const std::string a = dedicated_server::promotion_ticket();
  const std::string b = dedicated_server::promotion_ticket();
  EXPECT_EQ(a.size(), 32u);
  // Uppercase digits would fail here as well, because the set lists only lowercase ones.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// Seats 0 and 2 form one side, seats 1 and 3 the other. Seat 2 has the empty name: the last case
// needs it to reach "unnamed", while the king case shows that a missing name changes nothing
// there.
TEST(LadderRules, SeatNotices) {
  const std::array<std::string, 4> names{"ann", "bob", "", "dee"};
  // A seat without an outcome becomes "-", so one comparison also covers the seats that are told
  // nothing.
  auto outcomes = [](const std::array<SeatNotice, 4>& notices) {
    std::array<std::string, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = notices[i].outcome.value_or("-");
    return out;
  };
  using Four = std::array<std::string, 4>;
  // No winner, or a winner seat of 2 or 3: four drops at the bottom floor.
  EXPECT_EQ(outcomes(dedicated_server::build_seat_notices(2, 3, false, 0, names, false, 0, 0)),
            (Four{"dropped", "dropped", "dropped", "dropped"}));
  EXPECT_EQ(outcomes(dedicated_server::build_seat_notices(2, 3, true, 2, names, false, 0, 0)),
            (Four{"dropped", "dropped", "dropped", "dropped"}));
  // The Razevozud crowns the whole side, names or not.
  const auto king = dedicated_server::build_seat_notices(2, 5, true, 0, names, false, 0, 0);
  EXPECT_EQ(outcomes(king), (Four{"king", "dropped", "king", "dropped"}));
  EXPECT_EQ(king[2].tier, 5);
  // A loser on the top floor falls straight to tier 2, not one floor down.
  EXPECT_EQ(king[1].tier, 2);
  // Holding: the whole side with the counts.
  const auto holds = dedicated_server::build_seat_notices(2, 2, true, 1, names, true, 3, 4);
  EXPECT_EQ(outcomes(holds), (Four{"dropped", "holds", "dropped", "holds"}));
  // The counts come back just as they were passed, with nothing added for the room itself.
  EXPECT_EQ(holds[3].floor_full, 3);
  EXPECT_EQ(holds[3].promote_at, 4);
  // Otherwise a named winner waits for the registry (no notice); an unnamed one is told so.
  EXPECT_EQ(outcomes(dedicated_server::build_seat_notices(2, 3, true, 0, names, false, 3, 4)),
            (Four{"-", "dropped", "unnamed", "dropped"}));
}

TEST(Report2v2, BodyAndWinningSide) {
  dedicated_server::Match2v2Report match;
  match.id = "7823-1-2";
  match.room = "7823";
  match.b = "Bob";
  match.a_pilot = "Amy";
  match.tier = 2;
  match.score_a = 1;
  match.score_b = 3;
  // The body is compared as exact text, so the sorted key order is part of the expectation. Unset
  // names and an unset winner are written as null, whereas same_net is left out until it is true.
  EXPECT_EQ(wire::write_document(dedicated_server::match_report_2v2_json(match)),
            R"({"a":null,"a_pilot":"Amy","b":"Bob","b_pilot":null,"ended":0,"id":"7823-1-2","mode":"2v2",)"
            R"("room":"7823","score_a":1,"score_b":3,"started":0,"tier":2,"winner":null})");
  match.same_net = true;
  EXPECT_NE(wire::write_document(dedicated_server::match_report_2v2_json(match)).find(R"("same_net":true)"), std::string::npos);
  EXPECT_FALSE(dedicated_server::ticket_outcome(match));
  // Names match regardless of case, and a pilot's name decides the side just as a sniper's does:
  // "bob" finds b, and "amy" finds a_pilot.
  match.winner = "bob";
  EXPECT_EQ(dedicated_server::ticket_outcome(match), dedicated_server::Side::B);
  match.winner = "amy";
  EXPECT_EQ(dedicated_server::ticket_outcome(match), dedicated_server::Side::A);
  match.a = "amy";  // the same name on both sides
  match.b_pilot = "AMY";
  // "amy" now fits a, a_pilot and b_pilot. An ambiguous name gives no side, rather than the first
  // one that matches.
  EXPECT_FALSE(dedicated_server::ticket_outcome(match));
  match.winner = "nobody";
  EXPECT_FALSE(dedicated_server::ticket_outcome(match));
}

TEST(Report2v2, ReadingTheRegistryAnswer) {
  dedicated_server::Match2v2Report match;
  match.a = "Ann";
  match.a_pilot = "Amy";
  match.b = "Bob";
  match.b_pilot = "Ben";
  // "ANN" is a in another case, so side A's tickets belong in the winner slots and side B's in the
  // loser slots.
  match.winner = "ANN";
  auto read = [&](std::string_view text) {
    return dedicated_server::read_ticket_result(wire::parse_document(text).value(), match);
  };
  // Valid JSON that is not an object reads as an empty result, not as an error.
  EXPECT_EQ(read("[1,2]"), dedicated_server::LadderResult2v2{});
  EXPECT_EQ(read(R"("text")"), dedicated_server::LadderResult2v2{});
  // Role and name together pick the slot: "bob" as sniper is on the losing side, so t2 goes to
  // loser_sniper_ticket. The bare 7 is passed over, and t5 comes too late because t3 already holds
  // its slot.
  auto result = read(R"({"winner_sniper_ticket":"","pair_group":"g","tickets":[
      {"ticket":"t1","role":"pilot","name":"Amy"},{"ticket":"t2","role":"sniper","name":"bob"},
      {"ticket":"t3","role":"sniper","name":"Ann"},{"ticket":"t4","role":"Pilot","name":"Ben"},
      {"ticket":"","role":"pilot","name":"Ben"},7,{"ticket":"t5","role":"sniper","name":"Ann"}]})");
  EXPECT_EQ(result.winner_pilot_ticket, "t1");
  EXPECT_EQ(result.loser_sniper_ticket, "t2");
  EXPECT_EQ(result.winner_sniper_ticket, "t3");  // the empty direct text counted as absent
  EXPECT_FALSE(result.loser_pilot_ticket);        // "Pilot" and the empty ticket were skipped
  EXPECT_EQ(result.pair_group, "g");
  const auto seats = dedicated_server::seat_tickets(result, match);
  // Seats run A's sniper, B's sniper, A's pilot, B's pilot, so the winning side A finds its
  // tickets at 0 and 2.
  EXPECT_EQ(seats[0], "t3");
  EXPECT_EQ(seats[2], "t1");
  EXPECT_EQ(seats[1], "t2");
  EXPECT_FALSE(seats[3]);
  // No winner: every element goes to a loser slot, the first one kept; and no seat takes a ticket.
  match.winner.reset();
  result = read(R"({"tickets":[{"ticket":"s1","role":"sniper","name":"Ann"},{"ticket":"s2","role":"sniper","name":"Bob"}]})");
  EXPECT_EQ(result.loser_sniper_ticket, "s1");
  EXPECT_FALSE(result.winner_sniper_ticket);
  // The result does hold s1, so the empty seats come from the missing winner and not from an empty
  // result.
  for (const auto& ticket : dedicated_server::seat_tickets(result, match)) EXPECT_FALSE(ticket);
}

}  // namespace

namespace {

TEST(TicketAmongWinners, CaseFoldedEqualLengthWinnersOnly) {
  dedicated_server::LadderResult2v2 result;
  result.winner_sniper_ticket = "AbCdEf0123456789xyZ";
  result.winner_pilot_ticket = "pilot-Ticket";
  result.loser_sniper_ticket = "loser";
  const struct {
    const char* ticket;
    bool among;
  } cases[] = {
      {"abcdef0123456789XYZ", true},   // 19 characters, only the case differs
      {"PILOT-TICKET", true},
      {"abcdef0123456789XY", false},   // one short
      {"abcdef0123456789XYZ0", false}, // one long
      {"abcdef0123456789XYY", false},
      {"loser", false},                // a loser's ticket is no winner's
      {"", false},
      {"pilot_ticket", false},         // '-' and '_' are not letters: no folding between them
  };
  for (const auto& k : cases) EXPECT_EQ(dedicated_server::ticket_among_winners(result, k.ticket), k.among) << k.ticket;
  // An unset winner slot must not count as equal to an empty ticket.
  EXPECT_FALSE(dedicated_server::ticket_among_winners(dedicated_server::LadderResult2v2{}, ""));
}

}  // namespace
