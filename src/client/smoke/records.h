#pragma once

#include <string_view>

#include "base/report_json/json.h"
#include "client/preferences/run_settings.h"
#include "client/smoke/state.h"
#include "engine/render/renderer.h"

// The records the smoke reports nest and the values they share.
namespace smoke {

// "average_fps", the change counts per frame, "clock", "frames" and the spreads of the frame and
// main-update times.
report_json::Value performance_record(const smoke::FrameStats& stats);
// The graphics settings, the map, the looks, the window and the adapter (null without one).
report_json::Value config_record(const Settings& settings, const render::AdapterInfo* adapter);
// "backend", "device_type", "driver" (the driver's version, trimmed) and "name".
report_json::Value adapter_record(const render::AdapterInfo& adapter);
// [width, height]; a size that is not finite is null.
report_json::Value window_value(const Settings& settings);
// Classic when the map is not the courtyard and is the wilds or the classic theme is set.
bool classic_theme(const Settings& settings);
// "clean", "dither", "terminal" or "unscoped".
std::string_view look_slug(Look look);

// The eleven checks of the main script all held.
bool all_held(const smoke::Smoke& smoke);
// The main report: the eleven checks, the configuration and performance records, the local feet, the
// frame and the simulation's tick.
report_json::Value main_report(const smoke::Smoke& smoke, bool stills_held, const report_json::Value& config,
                               const report_json::Value& performance, glm::vec3 feet, std::uint32_t frame,
                               std::uint64_t tick);

}  // namespace smoke
