#include <gtest/gtest.h>

#include <poll.h>

#include <array>

#include "fixture.h"
#include "proto/network/messages.h"

namespace {

// A drone pilot's seat in a two-against-two room: each step sends a PilotInput (never an Input) whose
// counters count the step's presses, to a loopback socket that stands for the room.
TEST(PilotPacket, APilotSeatSendsItsDroneControls) {
  network::UdpSocket room_socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::uint16_t port = std::get<0>(network::local_address(room_socket)).port();
  TickFixture f;
  f.sim.two_v_two = true;
  network::RoomClient room;
  room.socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  room.room = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(port))).front();
  room.session = "0123456789abcdef0123456789abcdef";
  room.human_drone = true;
  room.my_seat = 2;
  room.status = "connected";
  play::take_room(f.controls, std::move(room));
  f.view.seat = 0;
  f.view.piloting = true;

  struct Step {
    bool fire;
    bool net;
    bool emp;
    bool mark;
    bool ascend;
    bool crouch;
  };
  const Step steps[] = {
      {true, false, false, false, true, false},   // a rocket while climbing
      {false, true, false, true, false, true},    // a net and a mark while descending
      {true, true, true, false, false, false},    // the rocket takes the press: no net, no EMP
      {false, false, true, false, false, false},  // an EMP
  };
  for (const Step& s : steps) {
    simulation::FighterInput& in = f.controls.frame_input;
    in.fire = s.fire;
    in.scope = s.mark;
    in.crouch = s.crouch;
    in.move_forward = 1.0f;
    in.pitch = 1.5f;
    f.controls.ascend_held = s.ascend;
    f.controls.pilot_net_press = s.net;
    f.controls.pilot_emp_press = s.emp;
    play::TickContext c = f.context();
    play::send_step_input(c);
  }
  EXPECT_TRUE(f.controls.pending_inputs.empty());
  EXPECT_EQ(f.controls.outgoing_input.seq, 4u);

  std::vector<network::PilotPacket> got;
  std::array<char, 16384> buffer{};
  for (int wait = 0; wait < 100 && got.size() < 4; ++wait) {
    pollfd fd{room_socket.fd(), POLLIN, 0};
    ::poll(&fd, 1, 100);
    while (const auto r = network::receive(room_socket, buffer)) {
      auto m = network::read_wire_message(std::string_view(buffer.data(), r->length));
      ASSERT_TRUE(m);
      const auto* pilot = std::get_if<network::PilotInput>(&*m);
      ASSERT_NE(pilot, nullptr) << "a pilot seat sent something else";
      EXPECT_EQ(pilot->token, "0123456789abcdef0123456789abcdef");
      got.push_back(pilot->packet);
    }
  }
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].mv[2], 1.0f);
  EXPECT_EQ(got[1].mv[2], -1.0f);
  EXPECT_EQ(got[0].look[1], 1.45f);  // the drone's pitch limit
  const network::PilotPacket& last = got.back();
  EXPECT_EQ(last.seq, 4u);
  EXPECT_EQ(last.rk, 2u);
  EXPECT_EQ(last.nt, 1u);
  EXPECT_EQ(last.em, 1u);
  EXPECT_EQ(last.mk, 1u);
  play::drop_room(f.controls);
}

}  // namespace
