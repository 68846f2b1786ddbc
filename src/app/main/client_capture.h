#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "app/main/args.h"

namespace client {

inline constexpr std::string_view CAPTURE_OPTION = "--capture";
inline constexpr std::string_view CAPTURE_AT_OPTION = "--capture-at";
// Seconds after the last still at which a capture run ends.
inline constexpr float CAPTURE_EXIT_DELAY = 2.0f;

// A "--capture" run: stills of the window at the given moments of application time, then exit.
struct TimedCapture {
  std::filesystem::path folder;
  std::vector<float> moments;
  std::size_t next = 0;
  // A still that the renderer could not write: the run then ends with status 1.
  bool failed = false;
};

// The moments of "--capture-at": comma-separated decimal numbers, blanks around them ignored, pieces
// that are not numbers skipped; 8, 11, 14 and 17 seconds when none is given or none reads.
std::vector<float> capture_moments(const std::optional<std::string>& value);

// The capture plan of the command line, when "--capture" has a following argument. Creates the folder
// (and its parents); a folder that cannot be made ends the program.
std::optional<TimedCapture> capture_from_args(const Args& args);

// "capture-N.png" for still number N (counted from 1).
std::filesystem::path capture_file(const std::filesystem::path& folder, std::size_t number);

// What timed_capture does in one frame at application time `t`: the still to take, or whether to exit.
struct CaptureStep {
  std::optional<std::filesystem::path> still;
  bool exit = false;
};
CaptureStep step_capture(TimedCapture& capture, float t);

// Marks the run failed when one of its stills came back unwritten.
void note_failed_stills(TimedCapture& capture, const std::vector<render::ScreenshotResult>& finished);

// The exit status of a finished run: 1 when a still failed or is not a regular file on disk, else 0.
int capture_status(const TimedCapture& capture);

// Update: takes the stills as their moments come, one a frame (each one's old file cleared first), and
// ends the run after the last, with status 1 when a still did not reach the disk.
void timed_capture(ecs::ResMut<TimedCapture> capture, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Screenshots> shots,
                   ecs::EventWriter<ecs::AppExit> exit);

// Reports stills that could not be written (update, every frame, after timed_capture).
void report_capture_failures(ecs::ResMut<engine::Screenshots> shots);

}  // namespace client
