/*
 * Checks the status query over real loopback sockets. A helper thread plays the rooms while the
 * main thread sits in query_status, which must put each answer in the slot of the address it asked
 * and accept it only with the right nonce. A separate test makes sure probe_room turns down an
 * IPv6 address without using up its timeout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/network/status_query.h"

namespace {

using namespace std::chrono_literals;

// Two rooms on loopback; the first answers with a wrong nonce once and then correctly, the second also
// answers for the first room's nonce (which must not count), the third never answers.
TEST(StatusQuery, SlotsNoncesAndDeadline) {
  std::array<network::UdpSocket, 3> rooms{std::get<0>(network::open_udp("127.0.0.1:0")),
                                          std::get<0>(network::open_udp("127.0.0.1:0")),
                                          std::get<0>(network::open_udp("127.0.0.1:0"))};
  std::vector<network::Address> addresses;
  for (auto& r : rooms) {
    // The answering loop drains one socket until receive returns nothing, and must not wait there,
    // or it would miss the other room and the stop flag.
    network::set_non_blocking(r);
    addresses.push_back(std::get<0>(network::local_address(r)));
  }
  std::atomic<bool> stop{false};
  // Has no lock: the helper thread fills it, and the main thread reads it only after the join.
  std::vector<std::size_t> sizes;
  std::thread answering([&] {
    std::array<char, 16384> buffer{};
    std::uint64_t first_nonce = 0;
    while (!stop) {
      for (std::size_t i = 0; i < 2; ++i) {
        while (const auto got = network::receive(rooms[i], buffer)) {
          sizes.push_back(got->length);
          auto m = network::read_wire_message(std::string_view(buffer.data(), got->length));
          if (!m || !std::holds_alternative<network::Status>(*m)) continue;
          network::StatusReply reply;
          reply.nonce = std::get<network::Status>(*m).nonce;
          reply.players = i + 1;
          if (i == 0) {
            first_nonce = reply.nonce;
            network::StatusReply wrong = reply;
            wrong.nonce += 1;
            network::send_message(rooms[i], got->from, wrong);
            network::send_message(rooms[i], got->from, reply);
          } else {
            network::StatusReply borrowed = reply;
            borrowed.nonce = first_nonce;
            borrowed.players = 99;
            network::send_message(rooms[i], got->from, borrowed);
            network::send_message(rooms[i], got->from, reply);
          }
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const auto answers = network::query_status(addresses, 400ms);
  const auto took = std::chrono::steady_clock::now() - start;
  stop = true;
  // The join comes before the first ASSERT, which can return from the test: destroying a
  // std::thread that is still joinable ends the program.
  answering.join();
  ASSERT_TRUE(network::ok(answers));
  const auto& list = std::get<0>(answers);
  ASSERT_EQ(list.size(), 3u);
  ASSERT_TRUE(list[0]);
  EXPECT_EQ(list[0]->players, 1u);
  ASSERT_TRUE(list[1]);
  EXPECT_EQ(list[1]->players, 2u);
  EXPECT_FALSE(list[2]);
  // The silent third room keeps the query open until its 400 ms are over; 390 allows for timer
  // slack.
  EXPECT_GE(took, 390ms);
  // Each request heard must be 256 bytes long.
  for (const std::size_t size : sizes) EXPECT_EQ(size, 256u);
}

TEST(StatusQuery, ProbeNeedsAnIpv4Room) {
  const auto start = std::chrono::steady_clock::now();
  const auto v6 = network::probe_room("[::1]:7777", 2s);
  ASSERT_FALSE(network::ok(v6));
  EXPECT_EQ(std::get<network::NetError>(v6).message(), "no server address resolved");
  // Far below the 2 s timeout, so the refusal cannot have come from waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace
