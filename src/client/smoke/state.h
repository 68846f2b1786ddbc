#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

// The smoke run's state and the frame readings its reports carry.
namespace smoke {

// The smoke run's state: its script clock, the start of its match and the results of its own checks and
// of the world checks it queues. Its dedicated-server look is `menu::SmokeLook`, which the HUD reads.
struct Smoke {
  std::uint32_t step = 0;  // raised once a frame by the smoke run; the first run sees 1
  glm::vec3 start{0.0f};
  bool movement = false;
  bool scope = false;
  bool shot = false;
  bool reload = false;
  bool hidden_models = false;
  bool hologram_hidden = false;
  bool particles_visible = false;
  bool surface_marks_visible = false;
  bool final_result_clean = false;
  bool timeout_draw_clean = false;
  bool draw_restarted = false;
  bool particle_check = false;  // asks the particle check for one measurement
};

// Frame and update timings and the interface's change counts, for the frame readout and check reports.
struct FrameStats {
  std::vector<float> frame_ms;
  std::vector<float> update_ms;
  std::optional<std::chrono::steady_clock::time_point> update_started;
  // The wall clock at the end of the last frame: frame times are measured on it, never read from the
  // engine's clock, which a check run fixes to its 60 Hz step.
  std::optional<std::chrono::steady_clock::time_point> last_frame_end;
  std::uint64_t changed_texts = 0;
  std::uint64_t changed_nodes = 0;
  std::uint64_t changed_visibilities = 0;
  float last_update_ms = 0.0f;
};

}  // namespace smoke
