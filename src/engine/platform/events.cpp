/*
 * Turns SDL's pending events into one frame of input. poll_input clears the one-frame state, then
 * feeds each event to apply_event, which translates SDL's codes through the tables here and
 * records them with the press and release functions of the input state. A connected controller has
 * an open handle in the Window and a GamepadState in the InputFrame, joined by SDL's instance id;
 * both are added and removed together.
 */
#include <SDL.h>

#include <algorithm>
#include <array>

#include "engine/platform/window.h"

namespace platform {
namespace {

// Indexed by Key value. The leading entry stands for Unidentified, and the rest expand from the
// same rows as the enumeration, so the two orders cannot drift apart: KeyA is 1 and entry 1 is
// SDL_SCANCODE_A.
constexpr std::array<SDL_Scancode, key_count> kScancodes = {
    SDL_SCANCODE_UNKNOWN,
#define VANTOR_KEY_SCANCODE(name, sdl) SDL_SCANCODE_##sdl,
    VANTOR_KEYS(VANTOR_KEY_SCANCODE)
#undef VANTOR_KEY_SCANCODE
};

// Inverts kScancodes at compile time. Scancodes without a row keep the zero value, which is
// Key::Unidentified; starting at 1 skips the placeholder.
constexpr std::array<Key, SDL_NUM_SCANCODES> make_key_lookup() {
  std::array<Key, SDL_NUM_SCANCODES> lookup{};
  for (std::size_t i = 1; i < kScancodes.size(); ++i) lookup[kScancodes[i]] = static_cast<Key>(i);
  return lookup;
}
constexpr std::array<Key, SDL_NUM_SCANCODES> kKeyOfScancode = make_key_lookup();

// Controller buttons in GamepadButton order.
constexpr std::array<SDL_GameControllerButton, gamepad_button_count> kPadButtons = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1, SDL_CONTROLLER_BUTTON_PADDLE2, SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4, SDL_CONTROLLER_BUTTON_TOUCHPAD};
// In GamepadAxis order, because the position found here indexes GamepadState::axes.
constexpr std::array<SDL_GameControllerAxis, gamepad_axis_count> kPadAxes = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

// The position in the table is the GamepadButton value: SDL_CONTROLLER_BUTTON_B sits at 1, which
// is East. A button outside the table gives none.
std::optional<GamepadButton> pad_button(Uint8 sdl) {
  const auto it = std::find(kPadButtons.begin(), kPadButtons.end(), static_cast<SDL_GameControllerButton>(sdl));
  if (it == kPadButtons.end()) return std::nullopt;
  return static_cast<GamepadButton>(it - kPadButtons.begin());
}

// Sint16 reaches one step further below zero than above: -32768 / 32767 is just under -1 and is
// clamped, while 32767 gives exactly 1.
float axis_value(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

void connect_pad(Window& window, InputFrame& input, int device_index) {
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (!pad) return;
  // The added event carries a device index, which shifts as pads come and go. Later events carry
  // the instance id, so that is what the state keeps.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (find_gamepad(input, id)) {
    // SDL counts the opens of a controller, so this close gives back only the second one and the
    // first handle stays valid.
    SDL_GameControllerClose(pad);  // already open: the device layer reports pads present at start twice
    return;
  }
  window.gamepads.push_back(pad);
  GamepadState state;
  state.id = id;
  const char* name = SDL_GameControllerName(pad);
  // SDL may have no name for the pad, and a std::string must not be built from null.
  state.name = name ? name : "";
  input.gamepads.push_back(std::move(state));
}

void disconnect_pad(Window& window, InputFrame& input, SDL_JoystickID id) {
  std::erase_if(window.gamepads, [id](SDL_GameController* pad) {
    // The id has to be read before the close, after which the handle must not be used.
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != id) return false;
    SDL_GameControllerClose(pad);
    return true;
  });
  std::erase_if(input.gamepads, [id](const GamepadState& pad) { return pad.id == id; });
}

void apply_event(Window& window, InputFrame& input, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: input.close_requested = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: input.close_requested = true; break;
        // Asks for the drawable size instead of using the event's, which is in window units and
        // can differ from pixels on high-density displays.
        case SDL_WINDOWEVENT_SIZE_CHANGED: input.resized = drawable_size(window); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input.focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.focused = false;
          release_all(input);
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      // While a key is held a repeat would change nothing, but after release_all it would count as
      // a new press.
      if (!event.key.repeat) press_key(input, key_from_scancode(event.key.keysym.scancode));
      break;
    case SDL_KEYUP: release_key(input, key_from_scancode(event.key.keysym.scancode)); break;
    case SDL_TEXTINPUT: input.text += event.text.text; break;
    case SDL_MOUSEMOTION:
      // The last position of the frame wins while motion adds up: xrel 3 and then 4 give 7.
      input.mouse.position = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
      input.mouse.motion += glm::vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
      break;
    // SDL's button numbers are the slot numbers, so they pass straight through; one that does not
    // fit the sets is ignored by press_mouse.
    case SDL_MOUSEBUTTONDOWN: press_mouse(input, mouse_button_from_slot(event.button.button)); break;
    case SDL_MOUSEBUTTONUP: release_mouse(input, mouse_button_from_slot(event.button.button)); break;
    case SDL_MOUSEWHEEL: {
      // With a flipped wheel SDL reports both axes negated; the factor turns them back, so +y
      // keeps its meaning.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input.mouse.wheel += glm::vec2(event.wheel.preciseX, event.wheel.preciseY) * flip;
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: connect_pad(window, input, event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: disconnect_pad(window, input, event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      GamepadState* pad = find_gamepad(input, event.cbutton.which);
      const auto button = pad_button(event.cbutton.button);
      // Events of a pad that is not open, or of a button without a name here, are dropped.
      if (!pad || !button) break;
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        press_gamepad(*pad, *button);
      } else {
        release_gamepad(*pad, *button);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      GamepadState* pad = find_gamepad(input, event.caxis.which);
      const auto it = std::find(kPadAxes.begin(), kPadAxes.end(), static_cast<SDL_GameControllerAxis>(event.caxis.axis));
      if (pad && it != kPadAxes.end()) pad->axes[static_cast<std::size_t>(it - kPadAxes.begin())] = axis_value(event.caxis.value);
      break;
    }
    default: break;
  }
}

}  // namespace

int key_to_scancode(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < kScancodes.size() ? kScancodes[index] : SDL_SCANCODE_UNKNOWN;
}

Key key_from_scancode(int scancode) {
  // Checked while still signed: a negative value cast to size_t would become a huge index. 0 is
  // SDL_SCANCODE_UNKNOWN.
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return Key::Unidentified;
  return kKeyOfScancode[static_cast<std::size_t>(scancode)];
}

void poll_input(Window& window, InputFrame& input) {
  // Must come before the events are drained, or it would wipe the edges they have just set.
  begin_input_frame(input);
  SDL_Event event;
  while (SDL_PollEvent(&event)) apply_event(window, input, event);
}

}  // namespace platform
