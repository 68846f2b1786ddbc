#pragma once

// Which look the frame gets and the weapon camera's uniform: the match intro (TERMINAL fading into the
// match look), the scope lens, and on the title backdrop the pointer reveal (a clean circle, or the
// UNSCOPED brush trail with its reticle), each falling back to an automatic sweep when the pointer rests.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "client/post_style/uniform.h"
#include "client/ui/scope_readout.h"

namespace post_style {

// The title's hero readout that the drive fills, a record of the menu's.
using ui::ScopeReadout;

// The match intro: 0 idle, 1 hold, 2 fade, 3 done.
struct MatchIntro {
  std::uint32_t state = 0;
  float start = 0.0f;  // virtual seconds when the fade began
  bool rearm = false;  // held after it finished: a fresh match replays it
  std::uint8_t last_phase = 255;  // 255: none seen
  bool operator==(const MatchIntro&) const = default;
};

// Stands in for the mouse pointer when present and set (logical pixels); check runs insert it.
struct PointerProbe {
  bool set = false;
  glm::vec2 position{0.0f};
};

struct TrailPoint {
  glm::vec2 at{0.0f};
  float strength = 0.0f;
  float radius = 0.0f;
  float time = 0.0f;
  bool new_stroke = false;
};

enum class StrokeKind : std::uint8_t { Pointer = 0, Sweep = 1, None = 2 };

struct LivePoint {
  glm::vec2 at{0.0f};
  float strength = 0.0f;
  float radius = 0.0f;
  StrokeKind kind = StrokeKind::None;
};

// The drive's own state between frames.
struct Reveal {
  std::vector<TrailPoint> trail;  // oldest first, at most 23
  LivePoint live;
  std::optional<float> clock;     // real wrapped seconds of the previous frame
  std::optional<glm::vec2> focus;
  std::optional<glm::vec2> pointer;
  float last_move = 0.0f;
  float panel_fade = 0.0f;
  float sweep_mix = 0.0f;
};

// A shown reading panel: its centre and size in physical pixels.
struct Panel {
  glm::vec2 centre{0.0f};
  glm::vec2 size{0.0f};
};

// Everything one frame of the drive reads, gathered by the system.
struct DriveInput {
  std::uint8_t look = 0;       // match look: 1 dither, anything else clean
  std::uint8_t menu_look = 0;  // 0 clean, 1 dither, 2 terminal, 3 unscoped
  bool check_run = false;
  bool menu_open = true;
  bool backdrop = false;
  bool look_off = false;
  bool intro_hold = false;
  bool scoped = false;
  std::array<std::uint8_t, 2> scores{};
  std::uint8_t phase = 0;  // 0 warm-up, 1 live, 2 round over, 3 match over
  glm::vec2 window{1.0f};  // physical pixels
  float scale_factor = 1.0f;
  std::optional<glm::vec2> cursor;  // logical pixels, inside the window
  std::optional<glm::vec2> probe;   // logical pixels
  float real_now = 0.0f;            // wrapped seconds
  float real_delta = 0.0f;
  float virtual_now = 0.0f;
  std::vector<Panel> panels;
};

struct DriveState {
  MatchIntro intro;
  ScopeReadout readout;
  Reveal reveal;
};

// One frame: updates the state and returns the uniform of the look, none when the frame has no look.
std::optional<PostStyleView> drive_frame(const DriveInput& in, const HeroLook& hero, DriveState& state);

// The distance from a point to the nearest panel's rectangle (0 inside); infinity without panels.
float panel_distance(glm::vec2 point, const std::vector<Panel>& panels);

// The intro's amount this frame (1 while holding, falling over 1.2 s of virtual time in the fade).
float step_intro(MatchIntro& intro, const DriveInput& in);

}  // namespace post_style
