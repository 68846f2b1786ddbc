// The online step against a room played by the test on loopback: what a Welcome starts, and room states
// that arrive together.
#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <chrono>
#include <thread>

#include "client/deathmatch_online/online.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"
#include "game/simulation/snapshot.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network_deathmatch/messages.h"

namespace {

namespace ndm = network_deathmatch;
namespace dm = simulation::deathmatch;
using deathmatch_online::DeathmatchPlay;
using namespace std::chrono_literals;

// The Welcome hands this token to the client, and the states sent later carry the same one.
constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";

// The room: a loopback socket that learns the client's address from its first Hello and answers by hand.
struct FakeRoom {
  // Port 0 lets the system pick a free port, so parallel runs do not collide. address() asks the
  // socket which port it got.
  network::UdpSocket socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  // Unset until heard() has received a datagram, so a test must hear the Hello before it calls
  // say().
  network::Address client_address;

  std::string address() const { return "127.0.0.1:" + std::to_string(std::get<0>(network::local_address(socket)).port()); }
  // The kinds of the messages that arrive within `wait` (the index of each in DmMessage).
  std::vector<std::size_t> heard(std::chrono::milliseconds wait = 2000ms) {
    // poll waits only for the first datagram; the loop then takes whatever else is queued. A
    // timeout or a poll error gives an empty list. A datagram that cannot be read as a message
    // still updates the address but adds no kind.
    std::vector<std::size_t> kinds;
    std::array<char, 16384> buffer{};
    pollfd fd{socket.fd(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return kinds;
    while (const auto got = network::receive(socket, buffer)) {
      client_address = got->from;
      if (auto m = ndm::read_dm_message(std::string_view(buffer.data(), got->length))) kinds.push_back(m->index());
    }
    return kinds;
  }
  void say(const ndm::DmMessage& m) const { ndm::send_datagram(socket, client_address, m); }
};

// The position of the input message among DmMessage's alternatives. It must follow any change in
// their order.
constexpr std::size_t INPUT_KIND = 3;

// Steps until `done` holds (the datagrams are on loopback; the bound is generous for a loaded machine).
template <class Done>
bool step_until(DeathmatchPlay& play, const world::Arena& arena, Done done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  simulation::FighterInput input;
  input.drone_mode = 1;
  // done is asked before each step, so no further step runs once it holds. Callers rely on this
  // when they compare exact sequence numbers afterwards.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Seat 0 stands at the origin and seat 1 at other_at, so two states can be told apart by seat 1's
// position as well as by tick. ack is the newest input the room claims to have handled.
ndm::Snapshot state_at(std::uint64_t tick, glm::vec3 other_at, std::uint64_t ack) {
  ndm::RoomState state;
  state.ack = ack;
  state.dm.map = MapId::GrandCourtyard;
  state.dm.phase = wire::Phase::Active;
  state.dm.tick = tick;
  for (std::uint8_t seat : {0, 1}) {
    simulation::Fighter f;
    f.feet = seat == 0 ? glm::vec3(0.0f) : other_at;
    ndm::SeatWire s;
    s.seat = seat;
    s.fighter = simulation::quantize_fighter(f);
    state.dm.seats.push_back(s);
  }
  return ndm::Snapshot{std::string(TOKEN), tick, ndm::room_state_to_document(state)};
}

TEST(RoomStep, AWelcomeStartsTheRoomsKindOfMatch) {
  struct Case {
    bool hunt;
    MapId map;
  };
  // Each kind of match runs on its own map, and a new room and play per case keep the first
  // Welcome from affecting the second.
  for (const Case c : {Case{true, MapId::LanternWilds}, Case{false, MapId::GrandCourtyard}}) {
    const world::Arena arena = maps::build_arena(c.map);
    FakeRoom room;
    DeathmatchPlay play;
    // join_room's result tests false on success. Joining alone does not start the match: play
    // becomes active only once a step has taken in the Welcome.
    ASSERT_FALSE(deathmatch_online::join_room(play, room.address(), "ace", 1, c.hunt));
    ASSERT_FALSE(room.heard().empty()) << "the first Hello";
    EXPECT_FALSE(play.active);
    room.say(ndm::Welcome{true, c.hunt, 2, std::string(TOKEN), c.map});
    ASSERT_TRUE(step_until(play, arena, [&] { return play.active; })) << c.hunt;

    EXPECT_EQ(play.local_slot, 2u);
    EXPECT_EQ(play.sim.map, c.map);
    if (c.hunt) {
      EXPECT_EQ(play.sim.phase, simulation::MatchPhase::Active);
      EXPECT_EQ(play.sim.countdown, deathmatch_online::HUNT_CLOCK_SECONDS);
      EXPECT_EQ(play.sim.respawn_delay, deathmatch_online::HUNT_RESPAWN_SECONDS);
      EXPECT_TRUE(play.sim.fixed_clock);
      EXPECT_EQ(play.sim.starts, maps::forest_spawn_sites(c.map));
    } else {
      // The expected values come from a newly created simulation rather than from fixed numbers,
      // so the test holds when the defaults change and still catches hunt settings leaking into a
      // deathmatch.
      const dm::DeathmatchSim fresh = dm::DeathmatchSim::create(c.map);
      EXPECT_EQ(play.sim.phase, fresh.phase);
      EXPECT_EQ(play.sim.countdown, fresh.countdown);
      EXPECT_EQ(play.sim.respawn_delay, fresh.respawn_delay);
      EXPECT_FALSE(play.sim.fixed_clock);
      EXPECT_EQ(play.sim.starts, fresh.starts);
    }
    // Welcomed: every step now sends its input with the token.
    EXPECT_EQ(play.online->packet.seq, 1u);
    bool input_heard = false;
    // Other kinds of message, such as a Hello, may come first and are passed over. At most 50
    // waits of 200 ms are made, ten seconds in all.
    for (int i = 0; i < 50 && !input_heard; ++i) {
      for (const std::size_t kind : room.heard(200ms)) input_heard = input_heard || kind == INPUT_KIND;
      if (!input_heard) step_until(play, arena, [] { return true; });
    }
    EXPECT_TRUE(input_heard) << c.hunt;
  }
}

TEST(RoomStep, TwoStatesInOneStepAreAppliedInOrder) {
  const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  FakeRoom room;
  DeathmatchPlay play;
  ASSERT_FALSE(deathmatch_online::join_room(play, room.address(), "ace", 1, false));
  ASSERT_FALSE(room.heard().empty());
  room.say(ndm::Welcome{true, false, 0, std::string(TOKEN), MapId::GrandCourtyard});
  ASSERT_TRUE(step_until(play, arena, [&] { return play.active; }));
  const std::uint64_t sent = play.online->packet.seq;

  // Both states are on the socket before the next step polls.
  room.say(state_at(10, glm::vec3(3.0f, 0.0f, 0.0f), 0));
  // The first state acknowledges nothing and this one everything up to sent, so the history left
  // at the end shows that the later ack took effect.
  room.say(state_at(20, glm::vec3(5.0f, 0.0f, 0.0f), sent));
  pollfd fd{play.online->client.socket.fd(), POLLIN, 0};
  ASSERT_GT(::poll(&fd, 1, 2000), 0);
  // poll returns as soon as one datagram is there. The pause gives the second time to arrive, so
  // that a single step finds both.
  std::this_thread::sleep_for(50ms);
  simulation::FighterInput input;
  input.drone_mode = 1;
  deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);

  EXPECT_EQ(play.sim.tick, 20u);
  // Had the step applied only the newest state, tick 10 and the position at 3 m would never have
  // become the previous ones, and the blend would start from the wrong place.
  EXPECT_EQ(play.online->prev_tick, 10u) << "the second state saw the first one's tick";
  ASSERT_GE(play.online->prev_views.size(), 2u);
  ASSERT_TRUE(play.online->prev_views[1]);
  EXPECT_NEAR(play.online->prev_views[1]->feet.x, 3.0f, 0.01f) << "the second state saw the first one's fighters";
  EXPECT_NEAR(play.sim.player(1).fighter.feet.x, 5.0f, 0.01f);
  EXPECT_EQ(play.online->frames_since_snapshot, 1u) << "reset by the states, then counted by the step";
  // The second state acknowledged everything sent before it: only this step's input is left.
  ASSERT_EQ(play.online->history.size(), 1u);
  // The second ack removes every input up to sent before this step adds its own, numbered sent +
  // 1.
  EXPECT_EQ(play.online->history.front().seq, sent + 1);
  ASSERT_TRUE(play.online->predicted);
}

}  // namespace
