#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "client/chat/panel.h"
#include "client/play/records.h"
#include "client/preferences/file.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/platform/input.h"

// Input collection: keyboard, mouse and gamepad into the frame's controls (`Controls::frame_input`), the
// pause key, key-bind capture, the fullscreen key, drone orders and the spectator's follow keys.
namespace play {

inline constexpr float STICK_DEAD_ZONE = 0.28f;
inline constexpr float MOUSE_RADIANS_PER_COUNT = 0.0003839724f;  // 0.022 degrees
inline constexpr float PITCH_LIMIT = 1.55f;
inline constexpr float STICK_TURN_RATE = 2600.0f;

// A stick with the radial dead zone: zero inside it, the rest rescaled to reach length 1 at full tilt.
glm::vec2 stick_with_dead_zone(glm::vec2 stick);

// Mouse counts to radians for the view: sensitivity, and the scope level's share unless piloting.
float look_scale(const Settings& settings, std::uint8_t scope_level, bool piloting);

// What the frame asks of the window and the application after collecting input.
struct InputOutcome {
  bool cursor_locked = false;
  bool exit = false;
  bool toggle_fullscreen = false;
  bool save = false;  // the settings changed (the frame's end saves them)
};

// One frame of input collection (everything but the window). `dt` is the frame's seconds, when known.
InputOutcome collect(const platform::InputFrame& input, std::optional<float> dt, Controls& controls, ViewState& view,
                     Settings& settings, const simulation::Simulation& sim);

// Pre-update system, after the devices are read.
void collect_input(ecs::ResMut<engine::Input> input, ecs::OptRes<ecs::Time> time, ecs::ResMut<Controls> controls,
                   ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings,
                   ecs::Res<simulation::Simulation> sim, ecs::OptResMut<engine::PrimaryWindow> window,
                   ecs::EventWriter<ecs::AppExit> exit);

// Pre-update, before collect_input: the frame's chat keys edit the typed line and send finished lines
// through the room; while the prompt is open (or a chat key was used) game input is held back.
void chat_keys(ecs::Res<engine::Input> input, ecs::ResMut<chat::ChatState> chat, ecs::ResMut<Controls> controls,
               ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::OptResMut<engine::PrimaryWindow> window);

// Update: the room's received lines into the rows, and the chat panel written.
void chat_draw(ecs::ResMut<chat::ChatState> chat, ecs::ResMut<Controls> controls, ecs::Res<ViewState> view,
               ecs::Res<ecs::Time> time, ecs::Query<const chat::ChatRoot, ui_layout::Visible> root,
               ecs::Query<const chat::ChatRow, ui_layout::Text> rows,
               ecs::Query<const chat::ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt);

}  // namespace play
