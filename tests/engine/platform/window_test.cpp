/*
 * These tests drive the window functions through a real SDL window and the SDL event queue. Input
 * tests push made-up events and then call poll_input, which turns what is queued into an
 * InputFrame; the same frame is passed to successive polls because held keys carry over from one
 * to the next. The window is shared by the tests, so those that change its size or title set it
 * back before they end.
 */
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/window.h"

namespace platform {
namespace {

// One window for the whole suite: opening a GL context costs more than the checks.
class WindowTest : public ::testing::Test {
 protected:
  // The size and lower limit chosen here are the values that later tests compare against. The
  // opened window is moved to the heap so that it lives until TearDownTestSuite deletes it; if
  // opening fails, window_ stays null.
  static void SetUpTestSuite() {
    WindowDesc desc;
    desc.title = "Vantor | Skarrow";
    desc.size = {1280, 720};
    desc.min_size = {960, 540};
    OpenedWindow opened = open_window(desc);
    ASSERT_TRUE(opened.window) << opened.error;
    window_ = new Window(std::move(*opened.window));
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  static Window* window_;
};
Window* WindowTest::window_ = nullptr;

// Only the scancode is filled in and the keycode stays zero, so these events stand for a physical
// key whatever the keyboard layout.
void push_key(Uint32 type, SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

void push_button(Uint32 type, Uint8 button) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  SDL_PushEvent(&event);
}

TEST_F(WindowTest, OpensHeadlessWithCoreContext) {
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(window_title(*window_), "Vantor | Skarrow");
  EXPECT_EQ(window_size(*window_), glm::uvec2(1280, 720));
  EXPECT_EQ(drawable_size(*window_), glm::uvec2(1280, 720));
  // Epoxy reports the version as ten times the major number plus the minor, so 45 means OpenGL
  // 4.5.
  EXPECT_GE(epoxy_gl_version(), 45);
  EXPECT_FALSE(epoxy_is_desktop_gl() == 0);
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
  swap_window(*window_);
}

TEST_F(WindowTest, SizeLimitsHold) {
  // Both sides are below the minimum of 960 by 540, so each is raised to its limit instead of the
  // request being dropped.
  set_window_size(*window_, {400, 300});
  EXPECT_EQ(window_size(*window_), glm::uvec2(960, 540));
  set_window_size(*window_, {1280, 720});
  EXPECT_EQ(window_size(*window_), glm::uvec2(1280, 720));
  set_title(*window_, "Vantor Spectator");
  EXPECT_EQ(window_title(*window_), "Vantor Spectator");
  set_title(*window_, "Vantor | Skarrow");
}

TEST_F(WindowTest, ModesGrabAndPosition) {
  set_window_mode(*window_, WindowMode::BorderlessFullscreen);
  EXPECT_TRUE(SDL_GetWindowFlags(window_->handle) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  set_window_mode(*window_, WindowMode::Windowed);
  // SDL's desktop fullscreen flag contains the plain fullscreen bit, so finding that bit clear
  // rules out both kinds.
  EXPECT_FALSE(SDL_GetWindowFlags(window_->handle) & SDL_WINDOW_FULLSCREEN);
  // Brings the shared window back to its usual size after the trip through fullscreen.
  set_window_size(*window_, {1280, 720});

  // Headless there is no relative mouse mode: the call says so instead of pretending.
  EXPECT_EQ(set_cursor_grab(*window_, CursorGrab::Locked), SDL_GetRelativeMouseMode() == SDL_TRUE);
  EXPECT_TRUE(set_cursor_grab(*window_, CursorGrab::None));
  EXPECT_FALSE(SDL_GetWindowGrab(window_->handle));
  EXPECT_FALSE(SDL_GetRelativeMouseMode());

  set_window_position(*window_, {40, 30});
  EXPECT_EQ(window_position(*window_), glm::ivec2(40, 30));
  set_present_mode(*window_, PresentMode::AutoNoVsync);
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
}

// The icon takes four bytes per pixel, icon_side * icon_side * 4 in all, and a buffer one byte
// short must be refused. An empty 0 by 0 icon is refused too, even though its length agrees with
// its size.
TEST_F(WindowTest, IconNeedsExactPixels) {
  std::vector<std::uint8_t> pixels(icon_side * icon_side * 4, 200);
  EXPECT_TRUE(set_window_icon(*window_, pixels, icon_side, icon_side));
  pixels.pop_back();
  EXPECT_FALSE(set_window_icon(*window_, pixels, icon_side, icon_side));
  EXPECT_FALSE(set_window_icon(*window_, {}, 0, 0));
}

// One press is followed over three polls: just pressed and held in the first, only held in the
// second, just released and no longer held in the third.
TEST_F(WindowTest, KeysAndButtonsHaveEdgesForOneFrame) {
  InputFrame input;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_W);
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);
  poll_input(*window_, input);
  EXPECT_TRUE(key_held(input, Key::KeyW));
  EXPECT_TRUE(key_just_pressed(input, Key::KeyW));
  EXPECT_TRUE(mouse_held(input, {MouseButtonKind::Back}));
  EXPECT_TRUE(mouse_just_pressed(input, {MouseButtonKind::Back}));
  EXPECT_FALSE(mouse_held(input, {MouseButtonKind::Left}));

  // Nothing was pushed since the last poll, so the press edge has to be cleared by the poll
  // itself.
  poll_input(*window_, input);
  EXPECT_TRUE(key_held(input, Key::KeyW));
  EXPECT_FALSE(key_just_pressed(input, Key::KeyW));

  push_key(SDL_KEYUP, SDL_SCANCODE_W);
  push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1);
  // Button 9 has no name of its own, so it is reported as Other together with its number, which
  // keeps it apart from other unnamed buttons.
  push_button(SDL_MOUSEBUTTONDOWN, 9);
  poll_input(*window_, input);
  EXPECT_FALSE(key_held(input, Key::KeyW));
  EXPECT_TRUE(key_just_released(input, Key::KeyW));
  EXPECT_TRUE(mouse_just_released(input, {MouseButtonKind::Back}));
  EXPECT_TRUE(mouse_held(input, {MouseButtonKind::Other, 9}));
}

// Text, motion and the close request belong to a single poll and must be gone after the next one.
// The text holds a two-byte UTF-8 character, which has to arrive whole.
TEST_F(WindowTest, TextMotionAndCloseRequest) {
  InputFrame input;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof(text.text.text));
  SDL_PushEvent(&text);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 10;
  motion.motion.y = 20;
  motion.motion.xrel = 3;
  motion.motion.yrel = -4;
  SDL_PushEvent(&motion);
  // The same motion is queued twice to show that relative movement adds up within a poll, 2 * (3,
  // -4) = (6, -8), while the position is simply the latest one, (10, 20).
  SDL_PushEvent(&motion);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  poll_input(*window_, input);
  EXPECT_EQ(input.text, "h\xC3\xA9");
  EXPECT_EQ(input.mouse.motion, glm::vec2(6.0f, -8.0f));
  EXPECT_EQ(input.mouse.position, glm::vec2(10.0f, 20.0f));
  EXPECT_TRUE(input.close_requested);
  poll_input(*window_, input);
  EXPECT_TRUE(input.text.empty());
  EXPECT_FALSE(input.close_requested);
  EXPECT_EQ(input.mouse.motion, glm::vec2(0.0f));
}

// No key-up event is pushed here: losing focus alone must release the key. It must also raise the
// just-released edge, so that code waiting for the release still sees it.
TEST_F(WindowTest, FocusLossReleasesHeldInput) {
  InputFrame input;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  poll_input(*window_, input);
  ASSERT_TRUE(key_held(input, Key::Space));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  poll_input(*window_, input);
  EXPECT_FALSE(key_held(input, Key::Space));
  EXPECT_TRUE(key_just_released(input, Key::Space));
  EXPECT_FALSE(input.focused);
}

// A virtual controller stands in for a real pad: connection, buttons, sticks and removal all travel
// through the same device events.
TEST_F(WindowTest, GamepadsConnectPressMoveAndLeave) {
  // The hidden test window never has focus, and pads speak only to a focused window by default.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Shifting 1 by the count and subtracting 1 sets one bit for each button; the next line does the
  // same for the axes.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Test Pad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  InputFrame input;
  poll_input(*window_, input);
  ASSERT_EQ(input.gamepads.size(), 1u);
  EXPECT_EQ(input.gamepads[0].name, "Test Pad");

  // SDL finds a joystick by instance id only while it is open, so this depends on the poll above
  // having opened the pad.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(input.gamepads[0].id);
  ASSERT_NE(joystick, nullptr);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // The virtual setters only store the new state; this update makes SDL pass it on, so it has to
  // come before the poll.
  SDL_JoystickUpdate();
  poll_input(*window_, input);
  ASSERT_EQ(input.gamepads.size(), 1u);
  const GamepadState& pad = input.gamepads[0];
  EXPECT_TRUE(pad.pressed.test(static_cast<std::size_t>(GamepadButton::South)));
  EXPECT_TRUE(pad.just_pressed.test(static_cast<std::size_t>(GamepadButton::South)));
  // 32767 is the top of SDL's axis range and must be scaled to exactly 1.
  EXPECT_FLOAT_EQ(pad.axes[static_cast<std::size_t>(GamepadAxis::LeftX)], 1.0f);

  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
  SDL_JoystickUpdate();
  poll_input(*window_, input);
  EXPECT_TRUE(input.gamepads[0].just_released.test(static_cast<std::size_t>(GamepadButton::South)));

  // Detaching takes the device index returned by the attach call, not the instance id used for the
  // lookup.
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  poll_input(*window_, input);
  EXPECT_TRUE(input.gamepads.empty());
  // The window keeps its own list of pads, which must be emptied along with the one in the input
  // frame.
  EXPECT_TRUE(window_->gamepads.empty());
}

TEST_F(WindowTest, GamepadMappingsAreAcceptedWithoutDevices) {
  const auto added = add_gamepad_mappings(
      "0300000012340000abcd000001000000,Test Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,"
      "leftx:a0,lefty:a1,platform:Linux,\n");
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(*added, 1);
  // Adding a mapping must not make a device appear. The check also relies on the virtual pad of
  // the test above having been detached.
  EXPECT_EQ(SDL_NumJoysticks(), 0);
}

}  // namespace
}  // namespace platform
