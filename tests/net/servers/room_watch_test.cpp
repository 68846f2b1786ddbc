/*
 * Runs a real watch worker against a UDP room on loopback and checks that no query arrives until
 * the active flag is set. The test thread sets the flag, then polls the shared probed flag until
 * the worker has finished a pass, and reads the statuses that pass left behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/network/transport.h"
#include "net/servers/room_watch.h"

namespace {

using namespace std::chrono_literals;

// A room stand-in that answers every status query on loopback.
struct AnsweringRoom {
  network::UdpSocket socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  std::uint16_t port = std::get<0>(network::local_address(socket)).port();
  std::atomic<bool> stop{false};
  std::atomic<int> queries{0};
  // Declared last, because the thread starts during construction and uses the socket, stop and
  // queries at once.
  std::thread worker{[this] {
    // A blocking receive would leave the loop unable to see stop, and the join in the destructor
    // would hang.
    network::set_non_blocking(socket);
    std::array<char, 16384> buffer{};
    while (!stop) {
      while (const auto got = network::receive(socket, buffer)) {
        auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
        if (!message) continue;
        if (const auto* status = std::get_if<network::Status>(&*message)) {
          ++queries;
          network::StatusReply reply;
          reply.nonce = status->nonce;
          reply.players = 1;
          reply.capacity = 2;
          network::send_message(socket, got->from, reply);
        }
      }
      std::this_thread::sleep_for(2ms);
    }
  }};
  ~AnsweringRoom() {
    stop = true;
    worker.join();
  }
};

TEST(RoomWatch, ProbesOnlyWhileActive) {
  AnsweringRoom room;
  std::vector<servers::ServerEntry> entries{{"Room", "127.0.0.1", room.port, std::nullopt},
                                            {"Only IPv6", "::1", 7777, std::nullopt}};
  const servers::RoomWatch watch = servers::start_room_watch(entries);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(room.queries.load(), 0);
  watch.active->store(true);
  const auto start = std::chrono::steady_clock::now();
  bool probed = false;
  // Bounded generously: the probe's own pace is the worker's business, the test waits for its result.
  while (!probed && std::chrono::steady_clock::now() - start < 15s) {
    std::this_thread::sleep_for(20ms);
    // The guard ends with each turn of the loop, so the lock is free while the test sleeps.
    const std::lock_guard guard(watch.shared->lock);
    probed = watch.shared->probed;
  }
  ASSERT_TRUE(probed);
  const std::lock_guard guard(watch.shared->lock);
  EXPECT_GE(watch.shared->rounds, 1u);
  ASSERT_EQ(watch.shared->statuses.size(), 2u);
  ASSERT_TRUE(watch.shared->statuses[0]);
  EXPECT_EQ(watch.shared->statuses[0]->players, 1u);
  EXPECT_FALSE(watch.shared->statuses[1]);
  watch.active->store(false);
}

}  // namespace
