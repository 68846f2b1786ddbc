#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/platform/keys.h"

namespace platform {

// Mouse buttons as the game names them; any further button carries its own number (6 and up).
enum class MouseButtonKind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct MouseButton {
  MouseButtonKind kind = MouseButtonKind::Left;
  std::uint16_t other = 0;  // only for Other

  bool operator==(const MouseButton&) const = default;
};

inline constexpr std::size_t mouse_button_slots = 32;

// Slot of a button in the pressed sets: 1 left, 2 middle, 3 right, 4 back, 5 forward, 6.. others
// (the numbering of the device layer); none for an Other number that does not fit.
std::optional<std::size_t> mouse_button_slot(MouseButton button);
MouseButton mouse_button_from_slot(std::size_t slot);

struct KeyboardState {
  std::bitset<key_count> pressed;
  std::bitset<key_count> just_pressed;   // went down during this frame
  std::bitset<key_count> just_released;  // went up during this frame
};

struct MouseState {
  std::bitset<mouse_button_slots> pressed;
  std::bitset<mouse_button_slots> just_pressed;
  std::bitset<mouse_button_slots> just_released;
  glm::vec2 position{0.0f};  // window pixels, origin top left
  glm::vec2 motion{0.0f};    // summed raw motion of the frame (also while the cursor is locked)
  glm::vec2 wheel{0.0f};     // summed wheel steps of the frame; +y away from the user
};

// The device layer's standard controller layout.
enum class GamepadButton : std::uint8_t {
  South, East, West, North, Select, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DPadUp, DPadDown, DPadLeft, DPadRight, Misc, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad, Count
};
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

inline constexpr std::size_t gamepad_button_count = static_cast<std::size_t>(GamepadButton::Count);
inline constexpr std::size_t gamepad_axis_count = static_cast<std::size_t>(GamepadAxis::Count);

struct GamepadState {
  std::int32_t id = -1;  // stable while the pad stays connected
  std::string name;
  std::bitset<gamepad_button_count> pressed;
  std::bitset<gamepad_button_count> just_pressed;
  std::bitset<gamepad_button_count> just_released;
  std::array<float, gamepad_axis_count> axes{};  // sticks -1..1 (+y down), triggers 0..1
};

// Everything the devices said during one frame, plus the held state carried from earlier frames.
struct InputFrame {
  KeyboardState keys;
  MouseState mouse;
  std::vector<GamepadState> gamepads;
  std::string text;                       // UTF-8 text typed during the frame
  bool close_requested = false;           // the user asked to close the window
  std::optional<glm::uvec2> resized;      // new drawable size, when it changed this frame
  bool focused = true;
};

// Starts a frame: clears the edge sets, motion, wheel, text and the one-frame flags; held state stays.
void begin_input_frame(InputFrame& input);

void press_key(InputFrame& input, Key key);
void release_key(InputFrame& input, Key key);
void press_mouse(InputFrame& input, MouseButton button);
void release_mouse(InputFrame& input, MouseButton button);
// Losing focus releases everything held, so no key stays down while another program has the keyboard.
void release_all(InputFrame& input);

bool key_held(const InputFrame& input, Key key);
bool key_just_pressed(const InputFrame& input, Key key);
bool key_just_released(const InputFrame& input, Key key);
bool mouse_held(const InputFrame& input, MouseButton button);
bool mouse_just_pressed(const InputFrame& input, MouseButton button);
bool mouse_just_released(const InputFrame& input, MouseButton button);

GamepadState* find_gamepad(InputFrame& input, std::int32_t id);
void press_gamepad(GamepadState& pad, GamepadButton button);
void release_gamepad(GamepadState& pad, GamepadButton button);

}  // namespace platform
