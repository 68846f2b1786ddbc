/*
 * Checks the schedule and the measurements of an impact check run. phase_frame maps a running
 * frame number to a phase and a frame within it, report_due decides when the report is written,
 * look_at turns a target into yaw and pitch, and shot_record makes the report entry for a shot.
 * The aim is compared with the simulation's own forward_of, so the two must share one angle
 * convention.
 */
#include "client/impact_check/run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/simulation/geometry.h"

namespace {

using report_json::Object;
using report_json::Value;

TEST(ImpactCheckRun, CountsPhaseFramesFromFrame120ForTwoPhasesOf120) {
  // Take 120 off the frame, then divide by 120: the quotient is the phase and the remainder the
  // frame in it. Frame 359 gives 239, so phase 1, frame 119; frame 360 gives phase 2, which does
  // not exist.
  const struct {
    std::uint32_t frame;
    bool staged;
    std::uint32_t phase;
    std::uint32_t phase_frame;
  } cases[] = {{0, false, 0, 0},  {119, false, 0, 0}, {120, true, 0, 0}, {170, true, 0, 50},
               {239, true, 0, 119}, {240, true, 1, 0}, {359, true, 1, 119}, {360, false, 0, 0}};
  for (const auto& c : cases) {
    const auto at = impact_check::phase_frame(c.frame);
    ASSERT_EQ(at.has_value(), c.staged) << c.frame;
    // Unstaged frames hold no value, so reading the phase must be skipped for them.
    if (!at) continue;
    EXPECT_EQ(at->phase, c.phase) << c.frame;
    EXPECT_EQ(at->frame, c.phase_frame) << c.frame;
  }
}

TEST(ImpactCheckRun, WritesTheReportNotBefore420AndAtTheLatestIn660) {
  // Finished stills do not bring the report forward before 420. Missing ones hold it back until
  // 660, when it is written regardless so that a run cannot wait for ever.
  const struct {
    std::uint32_t frame;
    bool on_disk;
    bool due;
  } cases[] = {{365, true, false}, {419, true, false}, {420, true, true}, {420, false, false}, {659, false, false},
               {660, false, true}};
  for (const auto& c : cases) EXPECT_EQ(impact_check::report_due(c.frame, c.on_disk), c.due) << c.frame << " " << c.on_disk;
}

TEST(ImpactCheckRun, LooksFromTheEyeAlongTheSimulationsYawAndPitch) {
  const glm::vec3 eye(1, 1.6256f, 2);
  const struct {
    glm::vec3 point;
  } cases[] = {{{1, 1.6256f, -20}}, {{30, 0, 2}}, {{-4, 3, 9}}, {{1, -8, 2.5f}}};
  for (const auto& c : cases) {
    const impact_check::Look look = impact_check::look_at(eye, c.point);
    const glm::vec3 along = simulation::forward_of(look.yaw, look.pitch);
    const glm::vec3 wanted = glm::normalize(c.point - eye);
    EXPECT_NEAR(along.x, wanted.x, 1e-5f);
    EXPECT_NEAR(along.y, wanted.y, 1e-5f);
    EXPECT_NEAR(along.z, wanted.z, 1e-5f);
  }
  // There is no direction from a point to itself. The minimum length keeps the division finite, so
  // neither angle becomes NaN.
  const impact_check::Look same = impact_check::look_at(eye, eye);
  EXPECT_TRUE(std::isfinite(same.yaw) && std::isfinite(same.pitch)) << "a point at the eye: the length is at least 1 mm";
}

TEST(ImpactCheckRun, AShotRecordMeasuresItsRangeFromTheFiringEye) {
  simulation::event::Shot shot;
  shot.shooter = 1;
  shot.dealt_damage = true;
  shot.to = {0, 1.6256f, -30};
  // A default fighter stands at the origin with its eye at 1.6256 m, the height of the impact
  // point, so the range is exactly the 30 m along z.
  simulation::Fighter standing;
  const Value record = impact_check::shot_record(shot, standing);
  const Object& o = std::get<Object>(record.v);
  EXPECT_EQ(std::get<std::uint64_t>(o.at("player").v), 1u);
  EXPECT_EQ(std::get<bool>(o.at("hit").v), true);
  EXPECT_NEAR(std::get<double>(o.at("range").v), 30.0, 1e-4);

  simulation::Fighter crouched;
  crouched.crouched = true;
  shot.struck_drone = true;
  const Object& c = std::get<Object>(impact_check::shot_record(shot, crouched).v);
  EXPECT_EQ(std::get<bool>(c.at("hit").v), false) << "a drone is no fighter";
  EXPECT_NEAR(std::get<double>(c.at("range").v), std::hypot(30.0, 1.6256 - 1.05), 1e-4);

  crouched.feet = {NAN, 0, 0};
  // A position that is not a number makes the range one too. JSON has no way to write NaN, so the
  // entry holds an empty value.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<Object>(impact_check::shot_record(shot, crouched).v).at("range").v));
}

}  // namespace
