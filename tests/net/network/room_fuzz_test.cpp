/*
 * Damages well-formed messages over 20000 rounds and hands each one straight to pump_datagram, so
 * none is lost in a socket buffer. One room lives through all the rounds, and what one datagram
 * leaves behind meets the next. At the end a join() over real sockets shows whether the room still
 * works.
 */
#include <gtest/gtest.h>

#include <random>

#include "room_fixture.h"

namespace {

// Mutations of real datagrams and random bytes fed straight into the room's datagram handling: nothing
// may crash, and the room must still admit and serve a well-behaved client afterwards.
TEST(RoomFuzz, MutatedDatagramsNeverBreakTheRoom) {
  network::RoomEnvironment env;
  env.spectator_secret = "watch";
  env.queue_secret = std::string(64, 'd');
  RoomFixture fixture(network::kind_config(network::KIND_2V2, 2, 1), env);
  const auto socket = RoomFixture::client_socket();
  const network::Address from = std::get<0>(network::local_address(socket));
  const std::string token = fixture.room.boot_id + fixture.room.boot_id;
  network::InputPacket input;
  input.seq = 3;
  const std::vector<std::string> seeds = {
      text_of(base_hello()),
      network::write_wire_message(network::Input{token, input}),
      network::write_wire_message(network::PilotInput{token, {}}),
      network::write_wire_message(network::SeatControl{token, wire::SeatAction::Kick}),
      network::write_wire_message(network::Chat{token, "hi"}),
      network::write_wire_message(network::MapPick{token, "valley"}),
      network::write_status_query(1),
      R"(["Hello",7,true,null,"",false,true,"","","","","","","","","","","","",1,"","",false,"",0,0,0,""])",
      R"({"kind":"Hello","spectator_key":null,"protocol":7})",
  };
  // The fixed seed repeats the same choices on each run with the same library.
  std::mt19937_64 rng(20261217);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::string datagram = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 6);
    // Edits pile up on one datagram. A cut at position 0 can leave it empty, and the remainder by
    // its size would then divide by zero, hence the second condition.
    for (int e = 0; e < edits && !datagram.empty(); ++e) {
      const std::size_t at = rng() % datagram.size();
      switch (rng() % 5) {
        case 0: datagram[at] = static_cast<char>(byte(rng)); break;
        case 1: datagram.erase(at, 1 + rng() % 8); break;
        // The literal has 13 characters, so the 14th choice is its terminating zero and puts a NUL
        // byte into the text.
        case 2: datagram.insert(at, 1, "{}[]\",:0-9e.\\"[rng() % 14]); break;
        case 3: datagram.insert(at, datagram.substr(rng() % datagram.size(), rng() % 16)); break;
        case 4: datagram.resize(at); break;
      }
    }
    // Every thousandth round sends one byte repeated up to 19999 times instead, which can exceed
    // the 16384 bytes the tests read with.
    if (round % 1000 == 0) datagram.assign(rng() % 20000, static_cast<char>(byte(rng)));
    network::pump_datagram(fixture.room, datagram, from);
  }
  // Mutated Hellos may have spent the room-wide challenge bucket; that is its purpose.
  fixture.room.peers.clear();
  fixture.room.challenge.tokens = network::CHALLENGE_BUCKET.burst;
  const auto fresh = RoomFixture::client_socket();
  RoomFixture::inbox(socket);
  EXPECT_FALSE(token_of(join(fixture, fresh, base_hello())).empty());
}

}  // namespace
