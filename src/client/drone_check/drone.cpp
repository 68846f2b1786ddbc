/*
 * Turns the fixed shot table into a frame schedule and judges what the frames showed, without
 * touching the world or the disk. A sequence frame maps to a shot and a frame within it, a
 * measured frame becomes a JSON record, and the records, readiness and time-out give the verdict
 * and the report. The verdict reads the records back by key, so the keys set in `capture_record`
 * must match those looked up in `all_pass` and `record_files`.
 */
#include "client/drone_check/drone.h"

#include <algorithm>

namespace drone_check {

namespace {

// Sorting makes the order irrelevant while repeats still count: Razor with Razor differs from
// Razor with Saber.
std::vector<std::string> sorted_names(std::vector<DroneSkin> skins) {
  std::vector<std::string> names;
  for (const DroneSkin s : skins) names.emplace_back(cargo::drone_skin_name(s));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each start is the sum of the lengths before it: 0, 56, 108, 160 and so on up to 552.
std::array<std::uint32_t, SHOT_COUNT> shot_starts() {
  std::array<std::uint32_t, SHOT_COUNT> out{};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < SHOT_COUNT; ++i) {
    out[i] = sum;
    sum += SHOTS[i].frames;
  }
  return out;
}

std::uint32_t sequence_length() {
  std::uint32_t sum = 0;
  for (const Shot& s : SHOTS) sum += s.frames;
  return sum;
}

std::optional<ShotAt> shot_at(std::uint32_t s) {
  std::uint32_t first = 0;
  for (std::size_t i = 0; i < SHOT_COUNT; ++i) {
    // Frame 60 is past the first shot's 56, so it gives shot 1, frame 4; frame 608 passes every
    // shot and gives none.
    if (s < first + SHOTS[i].frames) return ShotAt{i, s - first};
    first += SHOTS[i].frames;
  }
  return std::nullopt;
}

float emp_timer(std::size_t shot, std::uint32_t within) {
  if (shot != EMP_SHOT) return 0.0f;
  // At frame 56 of the shot, where its still is taken, this is 2.8 - 56/60, about 1.87 s.
  return std::max(EMP_START - static_cast<float>(within) / FRAMES_PER_SECOND, EMP_FLOOR);
}

std::array<DroneSkin, 2> shown_skins(const Shot& shot, std::uint8_t model) {
  // Any number past the last skin, `NO_MODEL` included, means that nothing is forced.
  if (model >= cargo::DRONE_SKIN_COUNT) return {shot.skin_a, shot.skin_b};
  const auto forced = static_cast<DroneSkin>(model);
  return {forced, forced};
}

std::uint8_t forced_model(const char* text) { return text ? cargo::parse_drone_skin(text) : NO_MODEL; }

bool model_matches(const Seen& seen, std::array<DroneSkin, 2> on_show) {
  return seen.airframes.size() == EXPECTED_DRONES && sorted_names(seen.airframes) == sorted_names({on_show[0], on_show[1]}) &&
         seen.rotors == EXPECTED_ROTORS && seen.blur_discs == EXPECTED_BLUR_DISCS;
}

report_json::Value capture_record(const Shot& shot, const Seen& seen, std::array<DroneSkin, 2> on_show) {
  const bool matches = model_matches(seen, on_show);
  report_json::Array airframes;
  for (const std::string& name : sorted_names(seen.airframes)) airframes.emplace_back(name);
  report_json::Object o;
  o["name"] = shot.label;
  o["file"] = shot.file;
  o["drone_entity_exists"] = seen.drone_entities >= EXPECTED_DRONES;
  // Wrong models make this false as well, so `all_pass` needs no test of its own for
  // `model_matches`.
  o["drone_visible"] = seen.visible_drones >= shot.expected_visible && matches;
  o["airframes"] = std::move(airframes);
  o["model_matches"] = matches;
  o["rotors"] = static_cast<std::uint64_t>(seen.rotors);
  o["blur_discs"] = static_cast<std::uint64_t>(seen.blur_discs);
  o["drone_entities"] = static_cast<std::uint64_t>(seen.drone_entities);
  o["visible_drones"] = static_cast<std::uint64_t>(seen.visible_drones);
  return o;
}

Finish finish_step(std::uint32_t frame, std::uint32_t wait_from, bool timed_out, bool stills_on_disk) {
  // Waiting from frame 800, the first look counts at 860 and the last at 1100; a time-out skips
  // the wait.
  if (frame < wait_from + DISK_FIRST_LOOK && !timed_out) return {};
  if (stills_on_disk) return {FinishStep::Report, true};
  if (frame >= wait_from + DISK_DEADLINE || timed_out) return {FinishStep::Report, false};
  return {};
}

std::vector<std::string> record_files(const std::vector<report_json::Value>& captures, bool& all_named) {
  std::vector<std::string> files;
  all_named = true;
  for (const report_json::Value& record : captures) {
    const auto* o = std::get_if<report_json::Object>(&record.v);
    // The default iterator is never compared, because `o` is tested first on the next line.
    const auto file = o ? o->find("file") : report_json::Object::const_iterator{};
    const std::string* name = o && file != o->end() ? std::get_if<std::string>(&file->second.v) : nullptr;
    if (name) files.push_back(*name);
    else all_named = false;
  }
  return files;
}

bool all_pass(const DroneCheck& check, bool files_complete) {
  // A missing key, a value that is not a boolean and a record that is not an object all count as
  // false.
  const auto holds = [](const report_json::Value& record, const char* key) {
    const auto* o = std::get_if<report_json::Object>(&record.v);
    if (!o) return false;
    const auto found = o->find(key);
    const bool* b = found != o->end() ? std::get_if<bool>(&found->second.v) : nullptr;
    return b && *b;
  };
  for (const report_json::Value& record : check.captures)
    if (!holds(record, "drone_visible") || !holds(record, "drone_entity_exists")) return false;
  // The count is needed because the loop above passes an empty list.
  return check.ready_at.has_value() && !check.timed_out && files_complete && check.captures.size() == SHOT_COUNT;
}

report_json::Value report(const DroneCheck& check, bool files_complete, std::string renderer) {
  report_json::Object o;
  o["all_pass"] = all_pass(check, files_complete);
  o["timed_out"] = check.timed_out;
  o["timeout_reason"] = check.timeout_reason ? report_json::Value(*check.timeout_reason) : report_json::Value{};
  o["drone_loaded"] = check.ready_at.has_value();
  o["expected_captures"] = static_cast<std::uint64_t>(SHOT_COUNT);
  o["capture_count"] = static_cast<std::uint64_t>(check.captures.size());
  o["files_complete"] = files_complete;
  o["captures"] = report_json::Array(check.captures);
  o["renderer"] = std::move(renderer);
  o["visual_review_required"] = VISUAL_REVIEW;
  return o;
}

}  // namespace drone_check
