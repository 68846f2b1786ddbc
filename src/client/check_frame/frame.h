#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/report_json/json.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/renderer.h"

// The frame every check run stands on: switched on by its option and an output directory, it runs on
// the fixed check clock, takes numbered stills of the window, waits for them on disk and writes
// "report.json" with the one report writer.
namespace check_frame {

inline constexpr std::string_view REPORT_FILE = "report.json";

// The output directory after the run's option: none when the option is absent, else the directory,
// or the "requires" message when no usable argument follows it (none, or one of two bytes or more
// that begins with "--"; "-" and an empty argument are directories).
struct Absent {};
struct Missing {
  std::string message;
};
using DirArg = std::variant<Absent, std::filesystem::path, Missing>;
DirArg read_output_dir(const std::vector<std::string>& args, std::string_view option);

// "<option> requires an output directory", "Cannot create <word> directory", "Cannot write <word>
// report": the word is the option without its leading dashes.
std::string requires_message(std::string_view option);
std::string directory_message(std::string_view option);
std::string report_message(std::string_view option);

// A check run's frame: the engine clock advances by exactly ecs::CHECK_FRAME_TIME a frame, and a
// frame writes its pixels only when a still is taken from it (engine::PixelFrames): the run's pictures
// are its stills, and every other frame does the same work but for the software rasteriser's.
void use_check_frames(ecs::App& app);

// The start of a run's install: its output directory, made with its parents, the report of an earlier
// run cleared from it, and the check frames in force (use_check_frames). None when the option is absent; a missing or unusable
// directory ends the program with its message.
std::optional<std::filesystem::path> install_dir(ecs::App& app, const std::vector<std::string>& args,
                                                 std::string_view option);

// Deletes an earlier run's file at `path` so that only a new still can count as on disk; a missing
// file is fine; any other failure (a folder of that name among them, which stays) prints "<tag>: cannot clear the old <path> for its new still:
// <error>" and ends the process with status 1.
void clear_old_still(const std::filesystem::path& path, std::string_view tag);

// Asks for a still of the window as `dir`/`name` (its old file cleared first, see clear_old_still) and
// records the name among the run's stills.
void queue_check_shot(engine::Screenshots& shots, const std::filesystem::path& dir, std::string_view name,
                      std::string_view tag, std::vector<std::string>& taken);

// True when every named still is a regular file in `dir` (a directory of that name does not count).
bool stills_on_disk(const std::filesystem::path& dir, const std::vector<std::string>& names);

// Writes `report` as `dir`/"report.json"; a failed write ends the program with the option's report
// message and the system's error.
void write_report(const std::filesystem::path& dir, const report_json::Value& report, std::string_view option);

// The report's "renderer": "native ", the GL renderer string and "; deterministic 60 Hz frame time".
std::string renderer_text(const render::AdapterInfo& adapter);
// The adapter's back end and device type as the reports name them: "Gl", and "Cpu" for a software
// rasteriser (llvmpipe), else "Other".
inline constexpr std::string_view BACKEND = "Gl";
std::string_view device_type(const render::AdapterInfo& adapter);
// The reports' "adapter": the name, " / ", the back end, " / ", the device type.
std::string adapter_text(const render::AdapterInfo& adapter);
// The adapter as a report object: "name", "backend", "device_type", "vendor", "version".
report_json::Value adapter_value(const render::AdapterInfo& adapter);

}  // namespace check_frame
