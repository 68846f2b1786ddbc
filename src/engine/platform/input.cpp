/*
 * Keeps the held state of keys, mouse buttons and pads along with the edges of the current frame,
 * without touching a device. Single presses and releases go through set_down and set_up, which
 * record an edge only when the held bit changes. begin_input_frame has to run once before a
 * frame's events, so that the queries see the edges of that frame alone.
 */
#include "engine/platform/input.h"

#include <algorithm>

namespace platform {
namespace {

// Slots 1 to 5 belong to the named buttons, so an Other button starts here and cannot share a bit
// with one of them.
constexpr std::size_t kFirstOtherSlot = 6;

// Device-layer slot of each named button kind.
constexpr std::array<std::size_t, 5> kNamedSlots = {1, 3, 2, 4, 5};  // Left Right Middle Back Forward

// The held bit is tested before it is set, so a second press without a release adds no edge.
template <std::size_t N>
void set_down(std::bitset<N>& pressed, std::bitset<N>& just_pressed, std::size_t index) {
  if (!pressed.test(index)) just_pressed.set(index);
  pressed.set(index);
}

// A release of something not held adds no edge. A tap within one frame leaves the held bit clear
// but both edges set, so it is still seen.
template <std::size_t N>
void set_up(std::bitset<N>& pressed, std::bitset<N>& just_released, std::size_t index) {
  if (pressed.test(index)) just_released.set(index);
  pressed.reset(index);
}

}  // namespace

std::optional<std::size_t> mouse_button_slot(MouseButton button) {
  // The kind is the index: Right is 1 and gives slot 3.
  if (button.kind != MouseButtonKind::Other) return kNamedSlots[static_cast<std::size_t>(button.kind)];
  if (button.other < kFirstOtherSlot || button.other >= mouse_button_slots) return std::nullopt;
  return button.other;
}

// The reverse search: slot 3 is found at index 1, Right. An unnamed slot becomes Other with its
// number; 0, or 32 and up, then has no slot in mouse_button_slot, so pressing it does nothing.
MouseButton mouse_button_from_slot(std::size_t slot) {
  for (std::size_t kind = 0; kind < kNamedSlots.size(); ++kind) {
    if (kNamedSlots[kind] == slot) return {static_cast<MouseButtonKind>(kind), 0};
  }
  return {MouseButtonKind::Other, static_cast<std::uint16_t>(slot)};
}

// Cursor position, pad axes and focus are left alone too, since they hold until an event changes
// them.
void begin_input_frame(InputFrame& input) {
  input.keys.just_pressed.reset();
  input.keys.just_released.reset();
  input.mouse.just_pressed.reset();
  input.mouse.just_released.reset();
  input.mouse.motion = glm::vec2(0.0f);
  input.mouse.wheel = glm::vec2(0.0f);
  for (GamepadState& pad : input.gamepads) {
    pad.just_pressed.reset();
    pad.just_released.reset();
  }
  input.text.clear();
  input.close_requested = false;
  input.resized.reset();
}

void press_key(InputFrame& input, Key key) {
  // Unidentified covers every key without a name; tracking it would let unrelated keys share one
  // bit.
  if (key == Key::Unidentified || key >= Key::Count) return;
  set_down(input.keys.pressed, input.keys.just_pressed, static_cast<std::size_t>(key));
}

void release_key(InputFrame& input, Key key) {
  if (key == Key::Unidentified || key >= Key::Count) return;
  set_up(input.keys.pressed, input.keys.just_released, static_cast<std::size_t>(key));
}

void press_mouse(InputFrame& input, MouseButton button) {
  if (const auto slot = mouse_button_slot(button)) set_down(input.mouse.pressed, input.mouse.just_pressed, *slot);
}

void release_mouse(InputFrame& input, MouseButton button) {
  if (const auto slot = mouse_button_slot(button)) set_up(input.mouse.pressed, input.mouse.just_released, *slot);
}

void release_all(InputFrame& input) {
  // Held keys are copied to the release edges before being cleared; the or keeps releases already
  // recorded this frame. Presses of this frame stay visible.
  input.keys.just_released |= input.keys.pressed;
  input.keys.pressed.reset();
  input.mouse.just_released |= input.mouse.pressed;
  input.mouse.pressed.reset();
  for (GamepadState& pad : input.gamepads) {
    pad.just_released |= pad.pressed;
    pad.pressed.reset();
  }
}

namespace {
// A value past the set, such as Key::Count, answers false, where test alone would throw.
template <typename Set>
bool key_in(const Set& set, Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < set.size() && set.test(index);
}
template <typename Set>
bool button_in(const Set& set, MouseButton button) {
  const auto slot = mouse_button_slot(button);
  return slot && set.test(*slot);
}
}  // namespace

bool key_held(const InputFrame& input, Key key) { return key_in(input.keys.pressed, key); }
bool key_just_pressed(const InputFrame& input, Key key) { return key_in(input.keys.just_pressed, key); }
bool key_just_released(const InputFrame& input, Key key) { return key_in(input.keys.just_released, key); }
bool mouse_held(const InputFrame& input, MouseButton b) { return button_in(input.mouse.pressed, b); }
bool mouse_just_pressed(const InputFrame& input, MouseButton b) { return button_in(input.mouse.just_pressed, b); }
bool mouse_just_released(const InputFrame& input, MouseButton b) { return button_in(input.mouse.just_released, b); }

// Points into the gamepads vector, so it is valid only until a pad is added or removed; null when
// no pad has the id.
GamepadState* find_gamepad(InputFrame& input, std::int32_t id) {
  const auto it = std::find_if(input.gamepads.begin(), input.gamepads.end(),
                               [id](const GamepadState& pad) { return pad.id == id; });
  return it == input.gamepads.end() ? nullptr : &*it;
}

void press_gamepad(GamepadState& pad, GamepadButton button) {
  // Count and anything above it is ignored, as it has no bit in the sets.
  if (button < GamepadButton::Count) set_down(pad.pressed, pad.just_pressed, static_cast<std::size_t>(button));
}

void release_gamepad(GamepadState& pad, GamepadButton button) {
  if (button < GamepadButton::Count) set_up(pad.pressed, pad.just_released, static_cast<std::size_t>(button));
}

}  // namespace platform
