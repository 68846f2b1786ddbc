/*
 * Checks the lobby's key reading, its hold tokens, its four-character codes and its seat plans. A
 * token is built from the key, a code, a port, two numbers and a deadline, and check_hold accepts
 * it when the same values are given and the deadline is near enough. A seat plan comes back either
 * as one entry per player or as a text that says why it is refused.
 */
#include <gtest/gtest.h>

#include "proto/lobby/codes.h"
#include "proto/lobby/hold.h"

namespace {

TEST(LobbyHold, SecretReading) {
  const std::string lower(64, 'a');
  const auto key = lobby::secret_from(std::string(64, 'A') + "\n");
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, *lobby::secret_from(lower));
  // Stderr is captured in two parts: malformed keys must print the message, while a blank or unset
  // key is refused silently.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lobby::secret_from(std::string(63, 'a')));
  EXPECT_FALSE(lobby::secret_from(std::string(65, 'a')));
  EXPECT_FALSE(lobby::secret_from(std::string(63, 'a') + "g"));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("LOBBY_SECRET is not 64 hex digits (openssl rand -hex 32): ignored"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lobby::secret_from(std::string("   ")));
  EXPECT_FALSE(lobby::secret_from(std::nullopt));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LobbyHold, DeadlineWindowAndBinding) {
  const auto key = lobby::secret_from(std::string(64, 'b'));
  const std::uint64_t now = 1000;
  // Fixes everything but the deadline, so that the time cases fail on time alone: with now at
  // 1000, a deadline of 1000 is refused, 1017 accepted and 1018 refused.
  auto pass = [&](std::uint64_t until) { return lobby::hold_token(*key, "ABCD", 7823, 2, 5, until); };
  EXPECT_EQ(pass(now + 5).size(), 32u);
  EXPECT_FALSE(lobby::check_hold(key, "ABCD", 7823, 2, 5, now, pass(now), now));
  EXPECT_TRUE(lobby::check_hold(key, "ABCD", 7823, 2, 5, now + 17, pass(now + 17), now));
  EXPECT_FALSE(lobby::check_hold(key, "ABCD", 7823, 2, 5, now + 18, pass(now + 18), now));
  EXPECT_FALSE(lobby::check_hold(key, "ABCD", 7824, 2, 5, now + 5, pass(now + 5), now));
  EXPECT_FALSE(lobby::check_hold(key, "ABCD", 7823, 2, 5, now + 5, "", now));
  EXPECT_FALSE(lobby::check_hold(std::nullopt, "ABCD", 7823, 2, 5, now + 5, pass(now + 5), now));
}

TEST(LobbyCodes, SuccessorsAndNormalising) {
  // Each character steps on its own, without a carry: A to B, Z to 2, 9 to A, and the lower-case a
  // counts as A.
  EXPECT_EQ(lobby::next_code("AZ9a"), "B2AB");
  EXPECT_EQ(lobby::normalize_code("  ab-2c "), "AB2C");
  EXPECT_EQ(lobby::normalize_code("AB2CX"), "AB2C");
  EXPECT_EQ(lobby::normalize_code("AB1C"), "");
  EXPECT_EQ(lobby::normalize_code("ABC"), "");
  const std::string code = lobby::random_code(0, 4);
  EXPECT_EQ(code.size(), 4u);
  EXPECT_EQ(lobby::normalize_code(code), code);
}

TEST(LobbyCodes, SeatPlans) {
  using Plan = std::vector<lobby::SeatEntry>;
  // -1 stands for an entry without a seat.
  auto seats = [](const Plan& plan) {
    std::vector<int> out;
    for (const auto& e : plan) out.push_back(e.seat ? *e.seat : -1);
    return out;
  };
  auto plan = [](lobby::Mode mode, std::vector<bool> drones) { return lobby::plan_seats(mode, "ABCD", drones); };
  const auto both = std::get<Plan>(plan(lobby::Mode::TwoVsTwo, {true, true}));
  // Seats 0 and 2 give the mask 1 + 4 = 5. In the next plan the flagged player comes first, but
  // the other one gets seat 0.
  EXPECT_EQ(seats(both), (std::vector<int>{0, 2}));
  EXPECT_EQ(lobby::taken_seat_mask(both), 5);
  EXPECT_EQ(seats(std::get<Plan>(plan(lobby::Mode::TwoVsTwo, {true, false}))), (std::vector<int>{2, 0}));
  const auto three = std::get<Plan>(plan(lobby::Mode::TwoVsTwo, {false, false, true}));
  EXPECT_EQ(three[2].seat, 3);
  // BCDE is next_code of ABCD. The mask below is 15, all four seats, although there are three
  // entries.
  EXPECT_EQ(three[2].party, "BCDE");
  EXPECT_EQ(lobby::taken_seat_mask(three), 15);
  EXPECT_EQ(seats(std::get<Plan>(plan(lobby::Mode::TwoVsTwo, {false, false, true, true}))), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(std::get<std::string>(plan(lobby::Mode::Duel, {false, false, false})), "NEEDS EXACTLY 2");
  EXPECT_EQ(std::get<std::string>(plan(lobby::Mode::Crossload, {false, false})), "PAUSED FOR NOW");
  EXPECT_EQ(std::get<std::string>(plan(lobby::Mode::TwoVsTwo, {false})), "NEEDS 2 TO 4");
  EXPECT_EQ(std::get<std::string>(plan(lobby::Mode::Deathmatch, std::vector<bool>(5))), "NEEDS 1 TO 4");
  EXPECT_EQ(lobby::taken_seat_mask(std::get<Plan>(plan(lobby::Mode::Duel, {false, false}))), 0);
  EXPECT_EQ(lobby::start_blocker(lobby::Mode::Duel, 2, false), "WAITING FOR READY");
  EXPECT_FALSE(lobby::start_blocker(lobby::Mode::Duel, 2, true));
}

}  // namespace
