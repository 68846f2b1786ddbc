#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/hunt_shots/options.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

// The "--shots" run: once the hunt is live, numbered stills of the window every `every` seconds, then
// the end of the run when they are all on disk.
namespace hunt_shots {

inline constexpr float NO_HUNT_WITHIN = 60.0f;      // seconds of real time
inline constexpr float EXIT_AFTER_LAST = 1.0f;      // when every still is on disk
inline constexpr float GIVE_UP_AFTER_LAST = 15.0f;  // when one is still missing
inline constexpr int FAILED_EXIT_STATUS = 1;

// "hunt-01.png" for shot 1: at least two digits.
std::filesystem::path shot_path(const std::filesystem::path& dir, std::uint64_t number);

// Whether `path` is a regular file (not a folder, not a symbolic link).
bool still_on_disk(const std::filesystem::path& path);

// What one frame of the run does: lines to print, the still to request, and the end with its status.
struct ShotStep {
  std::vector<std::string> out_lines;
  std::vector<std::string> err_lines;
  std::optional<std::filesystem::path> still;
  std::optional<int> exit_status;
};

// One frame at real time `t`; `failed` tells that a requested still was reported as not written, and
// `on_disk` whether a path is there.
ShotStep step(Shooting& run, bool hunt_live, float t, bool failed, bool (*on_disk)(const std::filesystem::path&));

// The capture line of shot `number` when its still was written at `t`.
std::string captured_line(std::uint64_t number, float t);

// What the system remembers between frames: which requested stills failed to write.
struct ShotWatch {
  bool failed = false;
};

// Update, every frame of a "--shots" run: shoots, reports each capture and ends the run.
void shoot(ecs::ResMut<Shooting> run, ecs::Res<Controls> controls, ecs::Res<ecs::RealTime> real,
           ecs::ResMut<engine::Screenshots> shots, ecs::EventWriter<ecs::AppExit> exit, ecs::Local<ShotWatch> watch);

// Whether the room connection holds a live hunt.
bool hunt_live(const Controls& controls);

}  // namespace hunt_shots
