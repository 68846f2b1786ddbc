#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/smoke/script.h"
#include "client/smoke/state.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

// The smoke runs in the client frame: `direct` stages the script's steps for the frame (pre-update,
// after the frame's input is collected, so the tick steps what it wrote), `observe` takes the frame's
// stills, reads the facts their check keys need and the world checks the script queued (post-update,
// after the transforms are placed), waits for the stills on disk, writes the report and ends the run.
namespace smoke {

// Frames the run waits after its report is due for its stills to reach the disk.
inline constexpr std::uint32_t DISK_DEADLINE_FRAMES = 300;
// Frames the skins run holds at most for the turntable's paint.
inline constexpr std::uint32_t PAINT_HOLD_FRAMES = 6000;

// A world check queued by the script, read in the post-update of its frame (`drawn` ones in the next
// frame's, when the renderer has said what that frame drew).
enum class WorldCheck : std::uint8_t { HiddenModels, Particles, SurfaceMarks, FinalResult, TimeoutDraw, DrawRestart };

struct PendingStill {
  std::string name;
  Fact fact = Fact::None;
  float value = 0.0f;
  std::uint8_t key = 0;
};

// The run's resource, present while a smoke run is on.
struct SmokeRun {
  std::filesystem::path dir;
  Variant variant = Variant::Main;
  std::string tag;  // the run's option, for its messages
  bool skip_stills = false;  // the benchmark run saves none
  simulation::FighterInput scripted;  // movement and look, written over the frame's input every frame
  simulation::FighterInput presses;   // buttons pressed for the frame's steps only
  std::vector<PendingStill> stills_now;
  std::vector<std::string> taken;
  std::vector<bool> keys;  // the variant's check keys, each true until a still's fact fails
  std::vector<WorldCheck> checks_now, checks_next, checks_deferred;
  std::uint32_t paint_held = 0;
  RespawnShots respawn;
  IntroShots intro;
  std::uint32_t report_due = 0;  // the frame the report fell due; 0 before
  bool real_clock = false;  // the benchmark: the game runs on the frames' own time
  // The paced checks (`paced_windows`) seen holding inside their window, by report key.
  std::vector<std::string_view> held_early;
  bool ended = false;
};

// The option that names the run, as its messages start.
std::string_view run_option(const Settings& settings);

// Inserts the run and its systems when the settings name a smoke run.
void install(ecs::App& app);

void direct(ecs::World& world);
// After each simulation step: the rival's pose of the frame's every-frame steps (crouch, side step),
// which the step would otherwise take back from its input.
void hold(ecs::World& world);
void observe(ecs::World& world);

// Whether the still's frame shows what its check key needs (read in that frame).
bool fact_holds(ecs::World& world, const PendingStill& still);
// Runs one queued world check and stores its result in `smoke::Smoke`.
void run_check(ecs::World& world, WorldCheck check);

// Whether the world check of a report key holds in this frame, leaving `smoke::Smoke` as it was.
bool check_holds_now(ecs::World& world, std::string_view key);

// The paced keys that failed though they held earlier in their window: the frames outran the script.
std::vector<std::string_view> outpaced(const Smoke& smoke, const std::vector<std::string_view>& held_early);

}  // namespace smoke
