/*
 * Reads the embedded pose document into one shared record and answers questions about it. The
 * record is built on first use, and the joint sizes, open curls and digit layouts are all taken
 * from it. Gait sampling instead works on whatever table the caller passes in.
 */
#include "game/poses/rig.h"

#include <cmath>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/fatal/fatal.h"

namespace poses {
namespace {

Authored build_pose_table() { return decode_pose_table(assets::text(assets::pose_table_json())); }

// Constant initialisation means other static initialisers can't run before this object is ready.
constinit authored::Lazy<Authored> POSE_TABLE(build_pose_table);

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

authored::Parsed<Authored> read_pose_table(std::string_view text) { return authored::read<Authored>(text); }

Authored decode_pose_table(std::string_view text) {
  auto parsed = read_pose_table(text);
  if (!parsed) fatal::end("authored pose table", parsed.error.text());
  return std::move(*parsed.value);
}

const Authored& pose_table() { return POSE_TABLE.get(); }

GaitKey sample_gait(const std::vector<GaitKey>& table, float phase) {
  if (table.empty()) return {};
  float wrapped = std::isfinite(phase) ? phase - std::trunc(phase) : 0.0f;  // no phase: the first row
  // trunc keeps the sign, so a phase of -0.25 arrives here as -0.25 and becomes 0.75.
  if (wrapped < 0.0f) wrapped += 1.0f;
  const auto n = static_cast<float>(table.size());
  const float c = n * wrapped;
  const float floor_c = std::floor(c);
  // A tiny negative phase can round up to exactly 1 above, making c equal n; the modulo then
  // brings it back to row 0. With 4 rows, phase 0.875 gives c = 3.5, half-way from row 3 to row 0.
  const std::size_t i = static_cast<std::size_t>(floor_c) % table.size();
  const float f = c - floor_c;
  const GaitKey& a = table[i];
  const GaitKey& b = table[(i + 1) % table.size()];
  // Values are matched by position, so they must follow the field order of GaitKey.
  return {lerp(a.heave, b.heave, f),         lerp(a.sway, b.sway, f),           lerp(a.hip_yaw, b.hip_yaw, f),
          lerp(a.hip_roll, b.hip_roll, f),   lerp(a.chest_yaw, b.chest_yaw, f), lerp(a.chest_roll, b.chest_roll, f),
          lerp(a.chest_pitch, b.chest_pitch, f), lerp(a.elbow, b.elbow, f)};
}

float joint_overlap() { return pose_table().joint.overlap; }
float elbow_radius() { return pose_table().joint.elbow_radius; }
float hip_radius() { return pose_table().joint.hip_radius; }
float shoulder_radius() { return pose_table().joint.shoulder_radius; }
float abdomen_half_height() { return pose_table().joint.abdomen_half_height; }

Curls open_curls() {
  const DigitCurls& c = pose_table().digit_curls;
  Curls pairs{};
  std::size_t k = 0;
  for (const CurlSet* set : {&c.thumb, &c.index, &c.middle, &c.ring, &c.pinky}) pairs[k++] = glm::vec2(set->open[0], set->open[1]);
  return pairs;
}

const DigitLayout& digit(std::size_t i) {
  const std::vector<DigitLayout>& digits = pose_table().digits;
  if (i >= digits.size()) fatal::end("digit layout index out of bounds");
  return digits[i];
}

}  // namespace poses
