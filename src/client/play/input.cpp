/*
 * Turns one frame of keyboard, mouse and gamepad state into the player's controls and into
 * requests to the window. chat_keys has to run first: its `chat_held` flag makes collect drop
 * movement and presses for that frame. collect then tries its modes in a fixed order (spectating,
 * chat, bind capture, menu, play), and the early ones return before play input is read. Presses
 * are OR-ed into `Controls::frame_input` and stay set until cleared, while movement is overwritten
 * on each frame of play. collect never touches the window; it answers an InputOutcome, which
 * collect_input carries out.
 */
#include "client/play/input.h"

#include "client/chat/panel.h"

#include <algorithm>
#include <cmath>

#include "client/play/helpers.h"
#include "client/preferences/binds.h"
#include "net/network/room_client.h"

namespace play {

namespace {

using platform::GamepadButton;
using platform::MouseButton;
using platform::MouseButtonKind;

constexpr std::uint8_t PAUSE_SLOT = static_cast<std::uint8_t>(BindAction::Pause);
// The seat-control actions of the room host keys.
constexpr std::uint8_t SEAT_ACTION_KICK = 0;
constexpr std::uint8_t SEAT_ACTION_LOCK = 1;
constexpr MouseButtonKind NAMED_BUTTONS[] = {MouseButtonKind::Left, MouseButtonKind::Right, MouseButtonKind::Middle,
                                             MouseButtonKind::Back, MouseButtonKind::Forward};

constexpr std::string_view ACTION_LABELS[BIND_ACTION_COUNT] = {
    "FORWARD", "BACK", "LEFT", "RIGHT", "JUMP", "CROUCH", "WALK", "FIRE", "SCOPE", "RELOAD", "MENU", "FULLSCREEN",
    "KNIFE", "KNIFE ALT", "DRONE OFFENSIVE", "DRONE OBJECTIVE", "DRONE DEFENSIVE"};

std::string_view bind_action_label(BindAction a) { return ACTION_LABELS[static_cast<std::size_t>(a)]; }

bool held(const platform::InputFrame& in, const Bind& bind) {
  if (const auto* key = std::get_if<platform::Key>(&bind)) return platform::key_held(in, *key);
  return platform::mouse_held(in, std::get<MouseButton>(bind));
}
bool pressed(const platform::InputFrame& in, const Bind& bind) {
  if (const auto* key = std::get_if<platform::Key>(&bind)) return platform::key_just_pressed(in, *key);
  return platform::mouse_just_pressed(in, std::get<MouseButton>(bind));
}
const Bind& bind_of(const Settings& s, BindAction a) { return s.binds[static_cast<std::size_t>(a)]; }
bool held(const platform::InputFrame& in, const Settings& s, BindAction a) { return held(in, bind_of(s, a)); }
bool pressed(const platform::InputFrame& in, const Settings& s, BindAction a) { return pressed(in, bind_of(s, a)); }

bool pad_pressed(const platform::InputFrame& in, GamepadButton b) {
  return std::any_of(in.gamepads.begin(), in.gamepads.end(), [&](const platform::GamepadState& p) { return p.just_pressed[static_cast<std::size_t>(b)]; });
}
bool pad_held(const platform::InputFrame& in, GamepadButton b) {
  return std::any_of(in.gamepads.begin(), in.gamepads.end(), [&](const platform::GamepadState& p) { return p.pressed[static_cast<std::size_t>(b)]; });
}
bool trigger_pressed(const platform::InputFrame& in, platform::GamepadAxis axis, GamepadButton shoulder) {
  // Either the analogue trigger or the shoulder button of that side.
  return std::any_of(in.gamepads.begin(), in.gamepads.end(), [&](const platform::GamepadState& p) {
    // The shoulder counts only on the frame it goes down, the trigger on every frame it is past
    // half: held for ten frames, the trigger answers true ten times and the shoulder once.
    return p.just_pressed[static_cast<std::size_t>(shoulder)] || p.axes[static_cast<std::size_t>(axis)] > 0.5f;
  });
}

float axis(const platform::GamepadState& p, platform::GamepadAxis a) { return p.axes[static_cast<std::size_t>(a)]; }

// The strongest pad's stick (up positive), after the dead zone; the D-pad added for movement.
glm::vec2 strongest(const platform::InputFrame& in, bool left) {
  glm::vec2 best(0.0f);
  for (const platform::GamepadState& p : in.gamepads) {
    glm::vec2 v = left ? glm::vec2(axis(p, platform::GamepadAxis::LeftX), -axis(p, platform::GamepadAxis::LeftY))
                       : glm::vec2(axis(p, platform::GamepadAxis::RightX), -axis(p, platform::GamepadAxis::RightY));
    // The dead zone comes off before the pads are compared, so a resting pad that drifts by 0.1
    // counts as zero and cannot win over one in use.
    v = stick_with_dead_zone(v);
    if (left) {
      const auto dpad = [&](GamepadButton b) { return p.pressed[static_cast<std::size_t>(b)] ? 1.0f : 0.0f; };
      v.x = std::clamp(v.x + dpad(GamepadButton::DPadRight) - dpad(GamepadButton::DPadLeft), -1.0f, 1.0f);
      v.y = std::clamp(v.y + dpad(GamepadButton::DPadUp) - dpad(GamepadButton::DPadDown), -1.0f, 1.0f);
    }
    if (glm::length(v) > glm::length(best)) best = v;
  }
  return best;
}

// Look angles, crouch and walk are left as they were; only movement, the one-shot presses and the
// pilot's climb are dropped.
void clear_actions(simulation::FighterInput& in, Controls& controls) {
  in.move_right = in.move_forward = 0.0f;
  in.jump = in.fire = in.scope = in.reload = in.swap = 0;
  controls.ascend_held = 0;
}

bool any_named_mouse_held(const platform::InputFrame& in) {
  for (MouseButtonKind k : NAMED_BUTTONS)
    if (platform::mouse_held(in, MouseButton{k})) return true;
  return false;
}

// One frame of a running bind capture.
void capture_bind(const platform::InputFrame& in, Controls& controls, Settings& settings, InputOutcome& out) {
  const std::uint8_t slot = controls.capture_slot;
  // Escape cancels the capture, except for the pause action, where it has to remain available as a
  // bind.
  if (platform::key_just_pressed(in, platform::Key::Escape) && slot != PAUSE_SLOT) {
    controls.capture_slot = 255;
    controls.capture_armed = false;
    return;
  }
  // Capture arms on the first frame with no named mouse button down and takes binds from the next
  // frame on, so a click still held from the menu is not bound by accident.
  if (!controls.capture_armed) {
    if (!any_named_mouse_held(in)) controls.capture_armed = true;
    return;
  }
  std::optional<Bind> candidate;
  for (MouseButtonKind k : NAMED_BUTTONS)
    if (platform::mouse_just_pressed(in, MouseButton{k})) {
      candidate = MouseButton{k};
      break;
    }
  bool other = in.mouse.just_pressed.any();
  if (!candidate)
    for (std::size_t k = 0; k < platform::key_count; ++k)
      if (in.keys.just_pressed[k]) {
        other = true;
        const Bind key = static_cast<platform::Key>(k);
        if (bind_label(key) != "?") {
          candidate = key;
          break;
        }
      }
  if (!candidate) {
    if (other) controls.capture_status = "UNSUPPORTED KEY";
    return;
  }
  const bool mouse = std::holds_alternative<MouseButton>(*candidate);
  // Slots 0 to 3 are forward, back, left and right. A refusal leaves the capture armed, so the
  // player can simply press something else.
  if (mouse && (slot <= 3 || slot == PAUSE_SLOT || slot == static_cast<std::uint8_t>(BindAction::Fullscreen))) {
    controls.capture_status = "USE A KEY";
    return;
  }
  // Skipping the slot itself lets the player confirm the bind it already has; a bind held by
  // another action is refused, which keeps a capture from giving one input to two actions.
  for (std::size_t a = 0; a < BIND_ACTION_COUNT; ++a)
    if (a != slot && settings.binds[a] == *candidate) {
      controls.capture_status = "ALREADY BOUND TO " + std::string(bind_action_label(static_cast<BindAction>(a)));
      return;
    }
  settings.binds[slot] = *candidate;
  controls.capture_slot = 255;
  controls.capture_armed = false;
  controls.capture_status.clear();
  out.save = true;
}

// F8 in a two-against-two room, from a sniper's seat (0 or 1): the room kicks the pilot of this side's drone,
// or with Shift held toggles the lock on that pilot seat; the HUD's notice line says which.
void room_host_keys(const platform::InputFrame& in, Controls& controls, const simulation::Simulation& sim) {
  if (!sim.two_v_two || !platform::key_just_pressed(in, platform::Key::F8) || !controls.room()) return;
  network::RoomClient& room = *controls.room();
  if (!room.my_seat || *room.my_seat > 1) return;
  const bool shift = platform::key_held(in, platform::Key::ShiftLeft) || platform::key_held(in, platform::Key::ShiftRight);
  network::send_sc_action(room, shift ? SEAT_ACTION_LOCK : SEAT_ACTION_KICK);
  controls.status_line = shift ? "PILOT LOCK TOGGLED" : "PILOT KICKED";
}

}  // namespace

glm::vec2 stick_with_dead_zone(glm::vec2 stick) {
  const float length = glm::length(stick);
  // Written as a negated test so that a NaN length also gives zero; the second test keeps the
  // division below from dividing by zero if the dead zone were ever 0.
  if (!(length >= STICK_DEAD_ZONE) || length == 0.0f) return glm::vec2(0.0f);
  // With the dead zone at 0.28, a length of 0.64 becomes (0.64 - 0.28) / 0.72 = 0.5. The cap
  // matters for corners: a stick at (1, 1) has length 1.41 and would otherwise come out longer
  // than 1.
  const float scaled = std::min((length - STICK_DEAD_ZONE) / (1.0f - STICK_DEAD_ZONE), 1.0f);
  return stick / length * scaled;
}

float look_scale(const Settings& s, std::uint8_t scope_level, bool piloting) {
  float m = 1.0f;
  if (!piloting) {
    // With a zoom ratio of 1, level 2 turns at 10/90 (about 0.11) of the unscoped rate and level 1
    // at 40/90 (about 0.44).
    if (scope_level == 2) m = s.zoom_sensitivity_ratio * 10.0f / 90.0f;
    else if (scope_level == 1) m = s.zoom_sensitivity_ratio * 40.0f / 90.0f;
  }
  return s.sensitivity * MOUSE_RADIANS_PER_COUNT * m;
}

InputOutcome collect(const platform::InputFrame& in, std::optional<float> dt, Controls& controls, ViewState& view,
                     Settings& settings, const simulation::Simulation& sim) {
  InputOutcome out;
  simulation::FighterInput& f = controls.frame_input;
  f.drone_mode = static_cast<std::uint8_t>(settings.drone_stance);
  if (settings.spectate) {
    out.cursor_locked = in.focused;
    if (platform::key_just_pressed(in, platform::Key::Escape)) out.exit = true;
    if (controls.watch()) {
      SpectatorWatch& w = *controls.watch();
      if (platform::key_just_pressed(in, platform::Key::Digit1)) {
        w.followed = 0;
        w.follow_locked = true;
      }
      if (platform::key_just_pressed(in, platform::Key::Digit2)) {
        w.followed = 1;
        w.follow_locked = true;
      }
      if (platform::key_just_pressed(in, platform::Key::Digit0)) w.follow_locked = false;
    }
    return out;
  }
  // The cursor stays locked while the player types, so opening the prompt does not free the mouse
  // over the game.
  if (controls.chat_held) {
    clear_actions(f, controls);
    out.cursor_locked = in.focused && !view.menu_open;
    return out;
  }
  // Comes before the fullscreen and pause keys, so a key pressed to be bound does not also trigger
  // its current action.
  if (view.menu_open && controls.capture_slot != 255) {
    capture_bind(in, controls, settings, out);
    return out;
  }
  if (pressed(in, settings, BindAction::Fullscreen)) {
    settings.fullscreen = !settings.fullscreen;
    out.toggle_fullscreen = true;
    out.save = true;
  }
  // East closes an open menu but crouches in play, hence its extra condition. Once the match is
  // over and no room exists, the menu can be opened but not closed from here.
  if (pressed(in, settings, BindAction::Pause) || pad_pressed(in, GamepadButton::Start) ||
      (view.menu_open && pad_pressed(in, GamepadButton::East))) {
    // Until the menus land, the pause screen is the open menu itself: the key pauses and resumes.
    if (!view.menu_open) view.menu_open = true;
    else if (sim.phase != simulation::MatchPhase::MatchOver || controls.room()) view.menu_open = false;
    f.fire = 0;
  }
  // Tested after the toggle above: the frame that opens the menu already drops its input, and the
  // one that closes it goes on into play.
  if (view.menu_open || !in.focused) {
    clear_actions(f, controls);
    return out;
  }
  if (settings.check_run || settings.smoke_settings) {
    clear_actions(f, controls);
    return out;
  }
  out.cursor_locked = true;
  const std::uint8_t scope = sim.fighters[view.seat == 1 ? 1 : 0].scope;
  const float k = look_scale(settings, scope, view.piloting);
  const float inv = settings.invert_y ? -1.0f : 1.0f;
  f.yaw = wrap_angle(f.yaw - in.mouse.motion.x * k);
  f.pitch = std::clamp(f.pitch - in.mouse.motion.y * k * inv, -PITCH_LIMIT, PITCH_LIMIT);
  if (dt) {
    // A stick gives a speed, so it needs the frame's time, while mouse motion is already a
    // distance. At sensitivity 1, unscoped, full tilt turns 2600 * 0.000384, about 1 radian per
    // second; the 0.05 cap limits a long frame to about 0.05 radians.
    const float step = std::min(*dt, 0.05f);
    if (step > 0.0f) {
      const glm::vec2 look = strongest(in, false);
      f.yaw = wrap_angle(f.yaw - look.x * k * STICK_TURN_RATE * step);
      f.pitch = std::clamp(f.pitch + look.y * k * STICK_TURN_RATE * step * inv, -PITCH_LIMIT, PITCH_LIMIT);
    }
  }
  const glm::vec2 stick = strongest(in, true);
  const auto axis_of = [&](BindAction plus, BindAction minus) {
    return (held(in, settings, plus) ? 1.0f : 0.0f) - (held(in, settings, minus) ? 1.0f : 0.0f);
  };
  // Keys and stick add up before the clamp: the right key with the stick half left gives 1 - 0.5 =
  // 0.5, and opposite keys cancel.
  f.move_right = std::clamp(axis_of(BindAction::Right, BindAction::Left) + stick.x, -1.0f, 1.0f);
  f.move_forward = std::clamp(axis_of(BindAction::Forward, BindAction::Back) + stick.y, -1.0f, 1.0f);
  f.crouch = held(in, settings, BindAction::Crouch) || pad_held(in, GamepadButton::East);
  f.walk = held(in, settings, BindAction::Walk) || pad_held(in, GamepadButton::LeftStick);
  // OR-ed because a press is true for one frame only; plain assignment would wipe it on the next
  // frame if nothing had read it yet.
  f.jump |= pressed(in, settings, BindAction::Jump) || pad_pressed(in, GamepadButton::South);
  f.fire |= pressed(in, settings, BindAction::Fire) ||
            trigger_pressed(in, platform::GamepadAxis::RightTrigger, GamepadButton::RightShoulder);
  f.scope |= pressed(in, settings, BindAction::Scope) ||
             trigger_pressed(in, platform::GamepadAxis::LeftTrigger, GamepadButton::LeftShoulder);
  f.reload |= pressed(in, settings, BindAction::Reload) || pad_pressed(in, GamepadButton::West);
  if (view.piloting) {
    controls.ascend_held = held(in, settings, BindAction::Jump);
    if (platform::key_just_pressed(in, platform::Key::Digit1)) controls.pilot_net_press = 1;
    if (platform::key_just_pressed(in, platform::Key::Digit3)) controls.pilot_emp_press = 1;
    if (platform::key_just_pressed(in, platform::Key::KeyQ)) f.scope = 1;
  } else {
    // Drops pilot presses left over from a flight, so they do not fire at the start of the next
    // one.
    controls.pilot_net_press = controls.pilot_emp_press = 0;
    f.swap |= pressed(in, settings, BindAction::Knife) || pressed(in, settings, BindAction::KnifeAlt) ||
              pad_pressed(in, GamepadButton::North);
    constexpr BindAction ORDERS[] = {BindAction::DroneOffensive, BindAction::DroneObjective, BindAction::DroneDefensive};
    // The position in ORDERS is the DroneStance value, so both must keep the same order. The first
    // pressed order wins, and repeating the current stance requests no save.
    for (std::size_t i = 0; i < 3; ++i)
      if (pressed(in, settings, ORDERS[i])) {
        if (static_cast<std::size_t>(settings.drone_stance) != i) {
          settings.drone_stance = static_cast<DroneStance>(i);
          f.drone_mode = static_cast<std::uint8_t>(i);
          out.save = true;
        }
        break;
      }
  }
  room_host_keys(in, controls, sim);
  return out;
}

void collect_input(ecs::ResMut<engine::Input> input, ecs::OptRes<ecs::Time> time, ecs::ResMut<Controls> controls,
                   ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings,
                   ecs::Res<simulation::Simulation> sim, ecs::OptResMut<engine::PrimaryWindow> window,
                   ecs::EventWriter<ecs::AppExit> exit) {
  std::optional<float> dt;
  if (time) dt = time->delta_secs();
  const InputOutcome out = collect(input.get().frame, dt, controls.bypass(), view.bypass(), settings.bypass(), *sim);
  // bypass hands the data out without marking it changed. The controls are marked every frame, the
  // settings only when they need saving.
  controls.set_changed();
  if (out.save) {
    controls.bypass().settings_changed = true;
    settings.set_changed();
  }
  if (out.exit) exit.send(ecs::AppExit::success());
  if (!window) return;
  platform::Window& w = window.bypass().window;
  if (out.toggle_fullscreen)
    platform::set_window_mode(w, settings->fullscreen ? platform::WindowMode::BorderlessFullscreen : platform::WindowMode::Windowed);
  // Applied every frame from the outcome, so an early return in collect that leaves
  // `cursor_locked` false also frees the cursor.
  static_cast<void>(platform::set_cursor_grab(w, out.cursor_locked ? platform::CursorGrab::Locked : platform::CursorGrab::None));
  platform::set_cursor_visible(w, !out.cursor_locked);
}

void chat_keys(ecs::Res<engine::Input> input, ecs::ResMut<chat::ChatState> chat, ecs::ResMut<Controls> controls,
               ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::OptResMut<engine::PrimaryWindow> window) {
  chat::ChatState& state = chat.bypass();
  const bool was_open = state.typing.has_value();
  const std::vector<chat::ChatKey> presses = chat::presses_of(input->frame, was_open);
  network::RoomClient* room = controls->room() ? controls.bypass().room() : nullptr;
  const bool held = view->menu_open || settings->check_dir.has_value() || settings->spectate.has_value();
  chat::keys_frame(state, presses, room, held);
  chat.set_changed();
  // `consumed` keeps the hold for the frame in which a chat key closed the prompt, so that key
  // does not also act in the game.
  const bool chat_held = state.typing.has_value() || state.consumed;
  // Written only on a difference, so that reading alone does not mark the controls as changed.
  if (controls->chat_held != chat_held) controls->chat_held = chat_held;
  if (window && was_open != state.typing.has_value()) platform::set_text_input(window.bypass().window, state.typing.has_value());
}

void chat_draw(ecs::ResMut<chat::ChatState> chat, ecs::ResMut<Controls> controls, ecs::Res<ViewState> view,
               ecs::Res<ecs::Time> time, ecs::Query<const chat::ChatRoot, ui_layout::Visible> root,
               ecs::Query<const chat::ChatRow, ui_layout::Text> rows,
               ecs::Query<const chat::ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt) {
  const float now = time->elapsed_secs();
  bool four_player = false;
  std::uint8_t bot_seats = 0;
  // The seat given by the room, once known, replaces the view's own.
  std::uint64_t local = view->seat;
  if (controls->room()) {
    network::RoomClient& room = *controls.bypass().room();
    if (!room.chat_lines.empty()) {
      chat::take_received(chat.bypass(), room, now);
      chat.set_changed();
    }
    four_player = room.human_drone;
    bot_seats = room.ai_value;
    if (room.my_seat) local = *room.my_seat;
  }
  chat::write_rows(*chat, controls->room() != nullptr && !view->menu_open, local, now, four_player, bot_seats, root, rows, prompt);
}

}  // namespace play
