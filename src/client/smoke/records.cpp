/*
 * Builds the JSON values that the smoke reports are made of, from settings, adapter info, frame
 * times and check flags. main_report takes the configuration and performance records already built
 * and nests them beside the flags. Nothing here touches the world or the disk; the caller gathers
 * the inputs and writes the result. Float measurements pass through finite_or_null, and enum
 * settings become words by way of clamped table lookups.
 */
#include "client/smoke/records.h"

#include <algorithm>
#include <cmath>

#include "base/maps/catalogue.h"
#include "client/check_frame/frame.h"
#include "client/preferences/look_names.h"
#include "client/smoke/script.h"

namespace smoke {

namespace {

constexpr std::string_view REAL_CLOCK = "real";
// Indexed by the numeric value of the setting, so the order of the words has to follow the order
// of the enumerators; the same goes for the shadow words.
constexpr std::array<std::string_view, 3> QUALITY_WORDS = {"HIGH", "LOW", "OFF"};
constexpr std::array<std::string_view, 2> SHADOW_WORDS = {"HIGH", "LOW"};
constexpr std::string_view CLASSIC_WORD = "CLASSIC", FUTURE_WORD = "FUTURE";

report_json::Value finite_or_null(float f) {
  // JSON has no notation for NaN or infinity, so such a value becomes null.
  if (!std::isfinite(f)) return {};
  return f;
}

float sum(const std::vector<float>& values) {
  float total = 0.0f;
  for (float v : values) total += v;
  return total;
}

std::string trimmed(std::string text) {
  // std::isspace is defined only for unsigned char values and EOF, so a plain char, which may be
  // negative, is converted first.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  // The end was trimmed first, so a text of blanks alone is already empty here and yields an empty
  // string.
  std::size_t first = 0;
  while (first < text.size() && blank(static_cast<unsigned char>(text[first]))) ++first;
  return text.substr(first);
}

}  // namespace

report_json::Value performance_record(const smoke::FrameStats& stats) {
  const std::size_t n = stats.frame_ms.size();
  // At least 1, so a run without recorded frames divides by one and not by zero.
  const float per = static_cast<float>(std::max<std::size_t>(n, 1));
  const Spread frames = frame_spread(stats.frame_ms);
  const Spread updates = frame_spread(stats.update_ms);
  report_json::Object o;
  // Frames of 10, 20 and 30 ms give 3 * 1000 / 60 = 50 fps. The total is held to at least 1 ms, so
  // an empty list gives 0.
  o["average_fps"] = finite_or_null(static_cast<float>(n) * 1000.0f / std::max(sum(stats.frame_ms), 1.0f));
  o["changed_node_per_frame"] = finite_or_null(static_cast<float>(stats.changed_nodes) / per);
  o["changed_text_per_frame"] = finite_or_null(static_cast<float>(stats.changed_texts) / per);
  o["changed_visibility_per_frame"] = finite_or_null(static_cast<float>(stats.changed_visibilities) / per);
  o["clock"] = REAL_CLOCK;
  o["frames"] = std::uint64_t{n};
  o["main_update_median_ms"] = finite_or_null(updates.median);
  o["main_update_p95_ms"] = finite_or_null(updates.p95);
  o["median_ms"] = finite_or_null(frames.median);
  o["p95_ms"] = finite_or_null(frames.p95);
  o["worst_ms"] = finite_or_null(frames.worst);
  return o;
}

report_json::Value adapter_record(const render::AdapterInfo& adapter) {
  report_json::Object o;
  o["backend"] = check_frame::BACKEND;
  o["device_type"] = check_frame::device_type(adapter);
  // Vendor and version are joined by a space, and trimming removes that space again when either of
  // them is empty.
  o["driver"] = trimmed(adapter.vendor + " " + adapter.version);
  o["name"] = adapter.name;
  return o;
}

report_json::Value window_value(const Settings& s) {
  return report_json::Array{finite_or_null(s.window_width), finite_or_null(s.window_height)};
}

bool classic_theme(const Settings& s) {
  return s.map != MapId::Courtyard && (s.map == MapId::LanternWilds || s.theme == Theme::Classic);
}

std::string_view look_slug(Look look) {
  // A value past the end of the name table takes the first name instead of reading beyond the
  // array.
  const auto i = static_cast<std::size_t>(look);
  return i < LOOK_NAMES.size() ? LOOK_NAMES[i] : LOOK_NAMES[0];
}

report_json::Value config_record(const Settings& s, const render::AdapterInfo* adapter) {
  report_json::Object o;
  // Without an adapter the key stays in the record with a null value, so readers find the same
  // keys either way.
  o["adapter"] = adapter ? adapter_record(*adapter) : report_json::Value{};
  // A value above the last index is clamped to the last word: 1 gives "LOW", and both 2 and 7 give
  // "OFF".
  o["anti_aliasing"] = QUALITY_WORDS[std::min<std::size_t>(static_cast<std::size_t>(s.anti_aliasing), 2)];
  o["benchmark"] = s.benchmark;
  o["fullscreen"] = s.fullscreen;
  o["look"] = look_slug(s.look);
  o["map"] = maps::slug(s.map);
  o["menu_look"] = look_slug(s.menu_look);
  o["reflections"] = QUALITY_WORDS[std::min<std::size_t>(static_cast<std::size_t>(s.reflections), 2)];
  o["shadows"] = SHADOW_WORDS[std::min<std::size_t>(static_cast<std::size_t>(s.shadows), 1)];
  o["theme"] = classic_theme(s) ? CLASSIC_WORD : FUTURE_WORD;
  o["vsync"] = s.vsync;
  o["window"] = window_value(s);
  return o;
}

// This decides both "all_passed" and the exit code of the main run, so a flag added to the script
// has to be added here and in main_report to count and be seen.
bool all_held(const smoke::Smoke& m) {
  return m.movement && m.scope && m.shot && m.reload && m.hidden_models && m.hologram_hidden && m.particles_visible &&
         m.surface_marks_visible && m.final_result_clean && m.timeout_draw_clean && m.draw_restarted;
}

report_json::Value main_report(const smoke::Smoke& m, bool stills_held, const report_json::Value& config,
                               const report_json::Value& performance, glm::vec3 feet, std::uint32_t frame,
                               std::uint64_t tick) {
  report_json::Object o;
  // The stills have no key of their own: when they are missing, the eleven flags can all be true
  // while this one is false.
  o["all_passed"] = all_held(m) && stills_held;
  o["config"] = config;
  o["draw_restarted"] = m.draw_restarted;
  o["feet"] = report_json::Array{finite_or_null(feet.x), finite_or_null(feet.y), finite_or_null(feet.z)};
  o["final_result_clean"] = m.final_result_clean;
  o["frames"] = frame;
  o["hidden_models"] = m.hidden_models;
  o["hologram_hidden"] = m.hologram_hidden;
  o["movement"] = m.movement;
  o["particles_visible"] = m.particles_visible;
  o["performance"] = performance;
  o["reload"] = m.reload;
  o["scope"] = m.scope;
  o["shot"] = m.shot;
  o["surface_marks_visible"] = m.surface_marks_visible;
  o["tick"] = tick;
  o["timeout_draw_clean"] = m.timeout_draw_clean;
  return o;
}

}  // namespace smoke
