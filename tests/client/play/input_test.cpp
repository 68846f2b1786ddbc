/*
 * Feeds key, mouse and gamepad states into play::collect and checks the frame input, view and
 * settings that come out. A press counts as new in one frame only, while a key stays held until it
 * is released, so many tests release a key and run a frame before pressing again. No simulation
 * tick runs here, so presses gathered in controls.frame_input are not consumed. HostKeysFixture
 * adds a room client that sends to a second local socket, where the tests read the seat messages.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <cmath>

#include "client/play/input.h"
#include "client/play/session.h"
#include "game/maps/assembly.h"
#include "net/network/room_client.h"
#include "net/network/transport.h"

namespace {

struct InputFixture {
  platform::InputFrame in;
  Controls controls;
  ViewState view;
  Settings settings;
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, true, MapId::Courtyard);

  play::InputOutcome frame(std::optional<float> dt = 1.0f / 60.0f) {
    play::InputOutcome out = play::collect(in, dt, controls, view, settings, sim);
    // This has to follow collect: starting the next frame first would end the new presses before
    // they were read.
    platform::begin_input_frame(in);
    return out;
  }
};

TEST(Input, KeysMoveAndPressesLatchUntilTheTickTakesThem) {
  InputFixture f;
  platform::press_key(f.in, platform::Key::KeyW);
  platform::press_key(f.in, platform::Key::KeyA);
  platform::press_mouse(f.in, platform::MouseButton{platform::MouseButtonKind::Left});
  const play::InputOutcome out = f.frame();
  EXPECT_TRUE(out.cursor_locked);
  EXPECT_EQ(f.controls.frame_input.move_forward, 1.0f);
  EXPECT_EQ(f.controls.frame_input.move_right, -1.0f);
  EXPECT_EQ(f.controls.frame_input.fire, 1);
  f.frame();  // held, not pressed again: the latch stays until consumed
  EXPECT_EQ(f.controls.frame_input.fire, 1);
}

TEST(Input, EscapePausesAndResumesAndTheOpenMenuHoldsEverythingBack) {
  InputFixture f;
  platform::press_key(f.in, platform::Key::KeyW);
  platform::press_key(f.in, platform::Key::Escape);
  f.frame();
  EXPECT_TRUE(f.view.menu_open);
  EXPECT_EQ(f.controls.frame_input.move_forward, 0.0f);
  platform::release_key(f.in, platform::Key::Escape);
  // A frame with Escape up is needed here, as a key that is still held is not a new press and
  // would not close the menu.
  f.frame();
  platform::press_key(f.in, platform::Key::Escape);
  const play::InputOutcome out = f.frame();
  EXPECT_FALSE(f.view.menu_open);
  EXPECT_TRUE(out.cursor_locked);
  // W was never released, so movement is back in the same frame that closes the menu.
  EXPECT_EQ(f.controls.frame_input.move_forward, 1.0f);
}

TEST(Input, MouseLookWrapsYawClampsPitchAndSlowsInTheScope) {
  InputFixture f;
  f.settings.sensitivity = 2.0f;
  f.settings.zoom_sensitivity_ratio = 1.0f;
  f.controls.frame_input.yaw = 0.0f;
  f.controls.frame_input.pitch = 0.0f;
  // Moving 100 counts to the right at sensitivity 2 changes yaw by -200 times
  // MOUSE_RADIANS_PER_COUNT, so turning right lowers yaw. No frame time is passed, since mouse
  // motion is already a distance.
  f.in.mouse.motion = glm::vec2(100.0f, 0.0f);
  f.frame(std::nullopt);
  EXPECT_NEAR(f.controls.frame_input.yaw, -100.0f * 2.0f * play::MOUSE_RADIANS_PER_COUNT, 1e-6f);
  // Repeated large motion to the left and up pushes yaw towards the wrap and pitch against its
  // limit. The range is checked after every frame, as one value outside it would be lost in the
  // next wrap.
  for (int i = 0; i < 200; ++i) {
    f.in.mouse.motion = glm::vec2(-997.0f, -5000.0f);
    f.frame(std::nullopt);
    ASSERT_GE(f.controls.frame_input.yaw, -3.1415927f);
    ASSERT_LT(f.controls.frame_input.yaw, 3.1415927f);
    ASSERT_LE(std::abs(f.controls.frame_input.pitch), play::PITCH_LIMIT);
  }
  EXPECT_EQ(f.controls.frame_input.pitch, play::PITCH_LIMIT);
  // The second argument picks the zoom: 1 scales the look by 40/90, about 0.44, and 2 by 10/90,
  // about 0.11. With true as the last argument the zoom has no effect.
  EXPECT_NEAR(play::look_scale(f.settings, 1, false), 2.0f * play::MOUSE_RADIANS_PER_COUNT * 40.0f / 90.0f, 1e-9f);
  EXPECT_NEAR(play::look_scale(f.settings, 2, false), 2.0f * play::MOUSE_RADIANS_PER_COUNT * 10.0f / 90.0f, 1e-9f);
  EXPECT_NEAR(play::look_scale(f.settings, 2, true), 2.0f * play::MOUSE_RADIANS_PER_COUNT, 1e-9f);
}

TEST(Input, StickDeadZoneAndFullDeflection) {
  // The values fit a dead zone of 0.28 with the rest stretched to the full range: 0.27 gives
  // nothing, and 0.64 gives (0.64 - 0.28) / (1 - 0.28) = 0.5. The corner (0.8, 0.8) has length
  // 1.13 and is cut to 1.
  EXPECT_EQ(play::stick_with_dead_zone(glm::vec2(0.27f, 0.0f)), glm::vec2(0.0f));
  EXPECT_NEAR(glm::length(play::stick_with_dead_zone(glm::vec2(0.0f, 1.0f))), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(play::stick_with_dead_zone(glm::vec2(0.8f, 0.8f))), 1.0f, 1e-6f);
  EXPECT_NEAR(play::stick_with_dead_zone(glm::vec2(0.64f, 0.0f)).x, 0.5f, 1e-6f);
}

TEST(Input, AVirtualPadMovesTurnsAndFires) {
  InputFixture f;
  platform::GamepadState pad;
  pad.id = 1;
  pad.axes[static_cast<std::size_t>(platform::GamepadAxis::LeftY)] = -1.0f;  // up
  pad.axes[static_cast<std::size_t>(platform::GamepadAxis::RightX)] = 1.0f;
  pad.axes[static_cast<std::size_t>(platform::GamepadAxis::RightTrigger)] = 1.0f;
  f.in.gamepads.push_back(pad);
  f.controls.frame_input.yaw = 0.0f;
  // A stick held to one side turns the view at a rate, so this test passes a frame time where the
  // mouse test passes none. Pushing right lowers yaw, as it does with the mouse.
  f.frame(0.02f);
  EXPECT_NEAR(f.controls.frame_input.move_forward, 1.0f, 1e-6f);
  EXPECT_LT(f.controls.frame_input.yaw, 0.0f);
  EXPECT_EQ(f.controls.frame_input.fire, 1);
  // The start button pauses.
  platform::press_gamepad(f.in.gamepads[0], platform::GamepadButton::Start);
  f.frame(0.02f);
  EXPECT_TRUE(f.view.menu_open);
}

TEST(Input, BindCaptureArmsAfterTheClickAndRefusesWhatCannotBeBound) {
  InputFixture f;
  f.view.menu_open = true;
  f.controls.capture_slot = static_cast<std::uint8_t>(BindAction::Jump);
  platform::press_mouse(f.in, platform::MouseButton{platform::MouseButtonKind::Left});  // the click that opened it
  f.frame();
  // While the button that opened the capture is down, nothing is armed; otherwise that very click
  // would be taken as the new binding.
  EXPECT_FALSE(f.controls.capture_armed);
  platform::release_mouse(f.in, platform::MouseButton{platform::MouseButtonKind::Left});
  f.frame();
  EXPECT_TRUE(f.controls.capture_armed);
  platform::press_key(f.in, platform::Key::KeyW);  // forward's key
  f.frame();
  // A refusal keeps the capture open and armed: J is accepted below without the slot being set
  // again.
  EXPECT_EQ(f.controls.capture_status, "ALREADY BOUND TO FORWARD");
  platform::release_key(f.in, platform::Key::KeyW);
  platform::press_key(f.in, platform::Key::KeyJ);
  const play::InputOutcome out = f.frame();
  EXPECT_TRUE(out.save);
  EXPECT_EQ(f.settings.binds[static_cast<std::size_t>(BindAction::Jump)], Bind{platform::Key::KeyJ});
  // 255 is the value for no capture in progress.
  EXPECT_EQ(f.controls.capture_slot, 255);
  // A mouse button for a movement action is refused; Escape binds the pause action instead of cancelling.
  f.controls.capture_slot = static_cast<std::uint8_t>(BindAction::Forward);
  // Set by hand, which skips the frame with every button up that the capture above had to wait
  // for.
  f.controls.capture_armed = true;
  platform::press_mouse(f.in, platform::MouseButton{platform::MouseButtonKind::Middle});
  f.frame();
  EXPECT_EQ(f.controls.capture_status, "USE A KEY");
  platform::release_mouse(f.in, platform::MouseButton{platform::MouseButtonKind::Middle});
  f.controls.capture_slot = static_cast<std::uint8_t>(BindAction::Pause);
  // Pause is moved to P first, so finding Escape there afterwards shows that the key was bound.
  f.settings.binds[static_cast<std::size_t>(BindAction::Pause)] = platform::Key::KeyP;
  platform::press_key(f.in, platform::Key::Escape);
  f.frame();
  EXPECT_EQ(f.settings.binds[static_cast<std::size_t>(BindAction::Pause)], Bind{platform::Key::Escape});
}

TEST(Input, DroneOrderKeysPickTheFirstInOrder) {
  InputFixture f;
  // Both keys go down in the same frame, with 3 first, yet 1 wins: the choice follows the order of
  // the stances and not that of the presses.
  platform::press_key(f.in, platform::Key::Digit3);
  platform::press_key(f.in, platform::Key::Digit1);
  const play::InputOutcome out = f.frame();
  EXPECT_TRUE(out.save);
  EXPECT_EQ(f.settings.drone_stance, DroneStance::Offensive);
  EXPECT_EQ(f.controls.frame_input.drone_mode, 0);
}

}  // namespace

namespace {

// A room connection whose datagrams land on a socket of the test's own.
struct HostKeysFixture : InputFixture {
  // Port 0 lets the system choose a free port, so the constructor asks local_address for the real
  // one before the client can send there. If a socket cannot be opened, std::get throws and the
  // test fails at once.
  network::UdpSocket room_end = std::get<0>(network::open_udp("127.0.0.1:0"));

  HostKeysFixture() {
    sim.two_v_two = true;
    play::take_room(controls, network::RoomClient{});
    controls.room()->socket = std::get<0>(network::open_udp("127.0.0.1:0"));
    controls.room()->room = std::get<0>(network::local_address(room_end));
    controls.room()->session = "0123456789abcdef0123456789abcdef";
    controls.room()->my_seat = 1;
  }
  void press_f8(bool shift) {
    if (shift) platform::press_key(in, platform::Key::ShiftRight);
    platform::press_key(in, platform::Key::F8);
    frame();
    // Both keys go up and another frame runs, so that the next call starts from a new press and
    // without a leftover Shift.
    platform::release_key(in, platform::Key::F8);
    platform::release_key(in, platform::Key::ShiftRight);
    frame();
  }
  // The first datagram the room end receives, within a generous bound.
  std::optional<network::WireMessage> received() const {
    pollfd fd{room_end.fd(), POLLIN, 0};
    // poll gives 0 on a timeout and a negative value on an error. Both mean no message here, so a
    // datagram that never comes ends the wait after 5 seconds instead of blocking in receive.
    if (::poll(&fd, 1, 5000) <= 0) return std::nullopt;
    std::array<char, 4096> buffer{};
    const auto got = network::receive(room_end, buffer);
    if (!got) return std::nullopt;
    auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
    if (!message) return std::nullopt;
    return std::move(*message);
  }
  std::optional<wire::SeatAction> next_seat_action() const {
    const auto message = received();
    // get_if gives null for any other kind of message, so only a seat control can yield an action.
    const auto* control = message ? std::get_if<network::SeatControl>(&*message) : nullptr;
    if (control == nullptr) return std::nullopt;
    EXPECT_EQ(control->token, *controls.room()->session);
    return control->action;
  }
};

TEST(Input, F8FromASniperSeatKicksThePilotAndShiftF8TogglesTheLock) {
  HostKeysFixture f;
  f.press_f8(false);
  EXPECT_EQ(f.controls.status_line, "PILOT KICKED");
  EXPECT_EQ(f.next_seat_action(), wire::SeatAction::Kick);
  f.press_f8(true);
  EXPECT_EQ(f.controls.status_line, "PILOT LOCK TOGGLED");
  EXPECT_EQ(f.next_seat_action(), wire::SeatAction::Lock);
}

TEST(Input, F8ActsOnlyInATwoAgainstTwoRoomFromASniperSeat) {
  HostKeysFixture f;
  f.controls.room()->my_seat = 2;  // a pilot seat
  f.press_f8(false);
  f.controls.room()->my_seat.reset();  // not seated yet
  f.press_f8(false);
  // Seat 0 is a sniper seat, so first only the duel and then only the open menu stands in the way
  // of the key.
  f.controls.room()->my_seat = 0;
  f.sim.two_v_two = false;  // a duel
  f.press_f8(true);
  f.view.menu_open = true;  // the menu holds the keys back
  f.sim.two_v_two = true;
  f.press_f8(false);
  EXPECT_EQ(f.controls.status_line, "");
  // Nothing was sent before the one F8 that counts.
  f.view.menu_open = false;
  f.press_f8(true);
  // The presses without Shift would have sent a kick. Datagrams are read in order of arrival, so a
  // lock as the first one shows that no kick went out before it.
  EXPECT_EQ(f.next_seat_action(), wire::SeatAction::Lock);
}

}  // namespace
