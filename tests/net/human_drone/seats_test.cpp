/*
 * Checks seat choice through a table of rooms and seat-name parsing through a few good and bad
 * names. The answers of choose_seat are turned into text first, so one expected column can hold
 * both seat numbers and refusal codes.
 */
#include <gtest/gtest.h>

#include "net/human_drone/seats.h"

namespace {

using human_drone::SeatedEntry;

// The answer holds either a refusal code or a seat number: seat 3 becomes "3", a code is returned
// unchanged.
std::string choose(const std::vector<SeatedEntry>& seated, std::optional<std::uint64_t> requested, std::string party) {
  const auto answer = human_drone::choose_seat(seated, requested, party);
  if (const auto* code = std::get_if<std::string>(&answer)) return *code;
  return std::to_string(std::get<std::uint64_t>(answer));
}

TEST(SeatChoice, Table) {
  struct Case {
    std::vector<SeatedEntry> seated;
    std::optional<std::uint64_t> requested;
    std::string party;
    std::string expected;
  };
  // Seats 0 and 2 form one side, 1 and 3 the other, and a side belongs to one party. With "ABCD"
  // in seat 2, "abcd" gets seat 0 but an empty party gets 1. Two sides held by other parties give
  // room_full despite free seats.
  const std::vector<Case> cases = {
      {{}, std::nullopt, "", "0"},
      {{}, 3, "", "3"},
      {{}, 4, "", "seat_unavailable"},
      {{{"", 0}}, std::nullopt, "", "2"},
      {{{"", 0}}, std::nullopt, "WXYZ", "1"},
      {{{"ABCD", 0}, {"ABCD", 2}}, std::nullopt, "", "1"},
      {{{"ABCD", 0}, {"ABCD", 2}}, std::nullopt, "ABCD", "room_full"},
      {{{"ABCD", 0}, {"ABCD", 2}}, std::nullopt, "WXYZ", "1"},
      {{{"ABCD", 2}}, std::nullopt, "", "1"},
      {{{"ABCD", 2}}, 0, "", "seat_unavailable"},
      {{{"ABCD", 2}}, std::nullopt, "abcd", "0"},
      {{{"", 0}}, 2, "WXYZ", "seat_unavailable"},
      {{{"", 0}}, 1, "WXYZ", "1"},
      {{{"ABCD", 1}}, 0, "ABCD", "seat_unavailable"},
      {{{"ABCD", 1}}, 2, "ABCD", "seat_unavailable"},
      {{{"ABCD", 2}, {"WXYZ", 3}}, std::nullopt, "", "room_full"},
      {{{"", 0}}, std::nullopt, "AB1C", "2"},
      {{{"", 0}}, 0, "", "seat_unavailable"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(choose(c.seated, c.requested, c.party), c.expected) << "case " << i;
  }
}

TEST(SeatChoice, SeatNames) {
  EXPECT_EQ(std::get<SeatRole>(human_drone::parse_seat("a-sniper")), SeatRole::ASniper);
  EXPECT_EQ(std::get<SeatRole>(human_drone::parse_seat("b-drone")), SeatRole::BDrone);
  // Names must match exactly, including case and trailing spaces.
  for (const char* bad : {"A-SNIPER", "a-drone ", "drone", ""}) {
    EXPECT_EQ(std::get<std::string>(human_drone::parse_seat(bad)), human_drone::SEAT_ERROR) << bad;
  }
}

}  // namespace
