/*
 * Sets the timetable of the death stills and judges what each one showed. case_frame splits the
 * run's frame into a case and a frame within it, and due_stage picks the still from that frame and
 * the progress of the fall. measure condenses the sampled parts, correct_state compares the result
 * with the stage, and capture_record stores the verdict. The final checks read the finished
 * records back by key, so the key names are shared between writers and readers.
 */
#include "client/death_check/rules.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>

namespace death_check {

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;

// The pointer refers into `v` and is valid only while `v` lives unchanged. Null stands for both a
// non-object and a missing key, and is_true and integer_zero accept it as a failed check.
const Value* member(const Value& v, std::string_view key) {
  const auto* object = std::get_if<Object>(&v.v);
  if (!object) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &found->second;
}

bool is_true(const Value* v) {
  const bool* b = v ? std::get_if<bool>(&v->v) : nullptr;
  return b && *b;
}

bool integer_zero(const Value* v) {
  if (!v) return false;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v)) return *u == 0;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i == 0;
  return false;
}

// The angle between two unit rotations.
float angle_between(const glm::quat& a, const glm::quat& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
  // below keeps rounding from pushing acos out of its domain.
  const float dot = std::fabs(glm::dot(a, b));
  return 2.0f * std::acos(std::min(dot, 1.0f));
}

}  // namespace

std::optional<CaseFrame> case_frame(std::uint32_t frame) {
  // The lower bound also protects the unsigned subtraction from wrapping.
  if (frame < FIRST_CASE_FRAME || frame >= CASES_END) return std::nullopt;
  const std::uint32_t r = frame - FIRST_CASE_FRAME;
  return CaseFrame{r / CASE_FRAMES, r % CASE_FRAMES};
}

bool report_due(std::uint32_t frame, bool files_on_disk) {
  // A file that never appears delays the report only until DEADLINE_FRAME.
  return frame >= REPORT_FRAME && (files_on_disk || frame >= DEADLINE_FRAME);
}

std::string still_name(std::size_t case_index, Stage stage) {
  char number[8];
  // The number runs on across the cases, starting at 1: stage value 0 gives 01 in the first case
  // and STAGE_COUNT + 1 in the second.
  std::snprintf(number, sizeof number, "%02zu", static_cast<std::size_t>(stage) + STAGE_COUNT * case_index + 1);
  return std::string(number) + "-" + std::string(CASES[case_index].name) + "-" +
         std::string(STAGE_NAMES[static_cast<std::size_t>(stage)]) + ".png";
}

std::string clip_name(std::uint32_t index) {
  char name[24];
  // Index 7 gives frame-007.png. The buffer also holds a ten-digit index.
  std::snprintf(name, sizeof name, "frame-%03u.png", index);
  return std::string(CLIP_DIR) + "/" + name;
}

std::optional<Stage> due_stage(std::uint32_t f, const Fall& fall, bool respawned) {
  if (f == READY_FRAME) return Stage::Ready;
  if (fall.running) {
    // N samples span N - 1 intervals: 31 samples at 30 a second would last 1 s. An empty recording
    // counts as 0 s, so its fall is settled at once.
    const float recorded = fall.samples > 0 ? float(fall.samples - 1) / RECORDING_RATE : 0.0f;
    // The latest stage is tested first, so a frame gets the furthest one reached. The same stage
    // comes back on many frames; taking it once is left to the caller.
    if (fall.seconds >= recorded) return fall.seconds >= recorded + HELD_AFTER ? Stage::Held : Stage::Settled;
    if (fall.seconds >= CONTACT_SECONDS) return Stage::Contact;
    if (fall.seconds >= COLLAPSE_SECONDS) return Stage::Collapse;
    if (fall.seconds >= IMPACT_SECONDS) return Stage::Impact;
  }
  if (f >= RESPAWN_FRAME && respawned) return Stage::Respawn;
  return std::nullopt;
}

// Parts are compared by index, so both samples must list them in the same order. Two empty samples
// count as unchanged.
bool pose_unchanged(const std::vector<PartSample>& now, const std::vector<PartSample>& settled) {
  if (now.size() != settled.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i].entity != settled[i].entity) return false;
    // The negated comparison also rejects NaN, here and for the angle.
    if (!(glm::distance(now[i].position, settled[i].position) < POSE_DISTANCE)) return false;
    if (!(angle_between(now[i].rotation, settled[i].rotation) < POSE_ANGLE)) return false;
  }
  return true;
}

Measure measure(const std::vector<PartSample>& parts, std::uint64_t visible) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  Measure m;
  m.mesh_parts = parts.size();
  m.visible_parts = visible;
  // Starting from an inverted box lets the first part set both bounds. With no parts it stays
  // inverted, its height is minus infinity, and the span tests in correct_state fail.
  m.min = glm::vec3(INF);
  m.max = glm::vec3(-INF);
  m.finite_transforms = !parts.empty();
  for (const PartSample& p : parts) {
    for (int axis = 0; axis < 3; ++axis) {
      const float x = p.position[axis];
      if (!std::isfinite(x)) m.finite_transforms = false;
      // NaN is kept out of the box but has already marked the transforms as not finite; an
      // infinity does enter the box.
      if (std::isnan(x)) continue;
      m.min[axis] = std::min(m.min[axis], x);
      m.max[axis] = std::max(m.max[axis], x);
    }
    for (int k = 0; k < 4; ++k)
      if (!(std::fabs(p.rotation[k]) < INF)) m.finite_transforms = false;
  }
  return m;
}

bool correct_state(Stage stage, const Case& c, const Fall& fall, std::uint16_t health, const Measure& m) {
  const float span = m.max.y - m.min.y;
  switch (stage) {
    case Stage::Ready: return !fall.running && health != 0 && span > (c.crouched ? CROUCHED_SPAN : STANDING_SPAN);
    case Stage::Respawn: return !fall.running && health != 0 && span > STANDING_SPAN;
    // The stages of the fall need a running fall, a dead victim and the headshot flag of the case;
    // height is not tested, since the body is going down.
    default: return fall.running && health == 0 && fall.headshot == c.headshot;
  }
}

Value vector_value(glm::vec3 v) { return Array{Value(v.x), Value(v.y), Value(v.z)}; }

Value capture_record(const Capture& c) {
  const Case& row = CASES[c.case_index];
  const Measure& m = c.measure;
  const bool right = correct_state(c.stage, row, c.fall, c.health, m);
  Object o;
  o["file"] = still_name(c.case_index, c.stage);
  o["case"] = row.name;
  o["stage"] = STAGE_NAMES[static_cast<std::size_t>(c.stage)];
  // All four conditions must hold. The record also lists each one's inputs or result, so a failed
  // still can be traced to its cause.
  o["passed"] = c.pose_unchanged && right && m.visible_parts >= MIN_VISIBLE_PARTS && m.finite_transforms;
  o["source"] = row.gameplay ? GAMEPLAY_SOURCE : FIXTURE_SOURCE;
  o["projectile_direction"] = vector_value(row.direction);
  o["victim_facing"] = vector_value(VICTIM_FACING);
  o["death_seconds"] = c.fall.running && std::isfinite(c.fall.seconds) ? Value(c.fall.seconds) : Value();
  o["headshot_pose"] = c.fall.running && c.fall.headshot;
  o["settled"] = c.stage == Stage::Settled || c.stage == Stage::Held;
  o["health"] = std::uint64_t{c.health};
  o["visible_parts"] = m.visible_parts;
  o["mesh_parts"] = m.mesh_parts;
  o["finite_transforms"] = m.finite_transforms;
  o["correct_state"] = right;
  o["settled_pose_unchanged"] = c.pose_unchanged;
  o["part_center_min"] = vector_value(m.min);
  o["part_center_max"] = vector_value(m.max);
  return o;
}

Value shot_record(const Shot& s) {
  const glm::vec3 d = s.end - s.origin;
  const float length = glm::length(d);
  // A shot with no length, or one whose length is not finite, gets a zero direction instead of a
  // division that yields NaN.
  const glm::vec3 direction = length > 0.0f && std::isfinite(length) ? d / length : glm::vec3(0.0f);
  Object o;
  o["player"] = std::uint64_t{s.player};
  o["hit"] = s.hit;
  o["head"] = s.head;
  o["victim_dead"] = s.victim_dead;
  o["origin"] = vector_value(s.origin);
  o["end"] = vector_value(s.end);
  o["direction"] = vector_value(direction);
  return o;
}

bool simulated_headshot(const std::vector<Value>& shots) {
  // Exactly one shot is accepted: a second one fails the check even if the first was a fatal
  // headshot.
  if (shots.size() != 1) return false;
  const Value& shot = shots[0];
  if (!integer_zero(member(shot, "player")) || !is_true(member(shot, "hit")) || !is_true(member(shot, "head"))) return false;
  return is_true(member(shot, "victim_dead"));
}

bool all_passed(bool files_complete, bool headshot, const std::vector<Value>& captures) {
  // The count is checked because the loop alone would pass an empty or short list.
  if (!files_complete || !headshot || captures.size() != EXPECTED_CAPTURES) return false;
  for (const Value& c : captures)
    if (!is_true(member(c, "passed"))) return false;
  return true;
}

std::vector<std::optional<std::string>> record_files(const std::vector<Value>& captures) {
  std::vector<std::optional<std::string>> files;
  for (const Value& c : captures) {
    const Value* file = member(c, "file");
    const std::string* name = file ? std::get_if<std::string>(&file->v) : nullptr;
    // A record without a file name keeps an empty place, so the result matches `captures` index by
    // index.
    files.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
  }
  return files;
}

}  // namespace death_check
