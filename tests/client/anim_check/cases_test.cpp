// The animation check's rules: its case table and clock, the poses, the cameras, the still names, the
// cosmetics variables, the held clock, the measurements and the verdict.
#include "client/anim_check/cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "client/anim_check/run.h"

namespace {

using anim_check::CameraView;
using anim_check::CASES;

// NaN compares unequal even to itself, so the tests use it as input and never as an expected
// value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The cases must tile the clock without gap or overlap, since a clock value is mapped to one case
// and a frame inside it. Shots must lie inside their case in strictly rising order, which gives
// "the next shot" a clear meaning.
TEST(AnimCases, TwentyCasesFollowEachOtherFromNinetyToTheLastFrameAndHoldEightyTwoShots) {
  ASSERT_EQ(CASES.size(), 20u);
  EXPECT_EQ(CASES.front().start, 90u);
  std::size_t shots = 0;
  for (std::size_t i = 0; i < CASES.size(); ++i) {
    if (i > 0) EXPECT_EQ(CASES[i].start, CASES[i - 1].start + CASES[i - 1].frames) << CASES[i].name;
    // Starting from 0 with a strict comparison also rules out a shot on a case's frame 0.
    std::uint32_t previous = 0;
    for (const anim_check::AnimShot& shot : CASES[i].shots) {
      EXPECT_LT(shot.frame, CASES[i].frames) << CASES[i].name << " " << shot.label;
      EXPECT_GT(shot.frame, previous) << CASES[i].name << " " << shot.label;
      previous = shot.frame;
    }
    shots += CASES[i].shots.size();
  }
  // The last frame is start + frames - 1: the last case starts at 2680 and runs 300 frames, so it
  // ends on 2979.
  EXPECT_EQ(CASES.back().start + CASES.back().frames - 1, 2979u);
  EXPECT_EQ(shots, anim_check::SHOT_COUNT);
  // The four first-person cases, indices 16 to 19, sit together at the end of the table.
  for (std::size_t i = 0; i < CASES.size(); ++i) EXPECT_EQ(CASES[i].first_person, i >= 16) << CASES[i].name;
}

TEST(AnimCases, TheClockFallsIntoTheCaseWhoseFramesHoldIt) {
  struct Case {
    std::uint32_t clock;
    bool has_case;
    std::size_t index;
    std::uint32_t frame;
  };
  // A case owns its start frame but not the frame after its last. The first runs 150 frames from
  // 90, so 239 is its frame 149 and 240 is frame 0 of the next. Clocks before 90 and from 2980 on
  // belong to no case.
  const Case cases[] = {{0, false, 0, 0},     {89, false, 0, 0},     {90, true, 0, 0},     {239, true, 0, 149},
                        {240, true, 1, 0},    {1919, true, 11, 299}, {1920, true, 12, 0},  {2679, true, 18, 39},
                        {2979, true, 19, 299}, {2980, false, 0, 0},  {5000, false, 0, 0}};
  for (const Case& c : cases) {
    const std::optional<anim_check::CaseFrame> at = anim_check::case_at(c.clock);
    ASSERT_EQ(at.has_value(), c.has_case) << c.clock;
    if (!at) continue;
    EXPECT_EQ(at->index, c.index) << c.clock;
    EXPECT_EQ(at->frame, c.frame) << c.clock;
  }
}

TEST(AnimCases, StillsAreNumberedByCaseAndNamedByCaseAndShot) {
  // The number is the case index plus one, padded to two digits: index 0 gives 01 and index 11
  // gives 12.
  EXPECT_EQ(anim_check::still_name(0, CASES[0].shots[0]), "01-idle-quarter.png");
  EXPECT_EQ(anim_check::still_name(11, CASES[11].shots[5]), "12-reload-bolt-home.png");
  EXPECT_EQ(anim_check::still_name(19, CASES[19].shots[4]), "20-fp-reload-seat.png");
  // A set drops duplicates, so two shots sharing a name, whose stills would overwrite each other,
  // make it smaller than SHOT_COUNT.
  std::set<std::string> names;
  for (std::size_t i = 0; i < CASES.size(); ++i)
    for (const anim_check::AnimShot& shot : CASES[i].shots) names.insert(anim_check::still_name(i, shot));
  EXPECT_EQ(names.size(), anim_check::SHOT_COUNT);
}

// The distance covered is 2*v*t*t up to 0.25 s and v*(t - 0.125) after it. The two pieces meet at
// 0.25 s: for v = 4 both give 0.5, so there is no jump in position. At 1 s the second gives 3.5.
TEST(AnimCases, RampAcceleratesEvenlyForAQuarterSecondThenKeepsItsSpeed) {
  EXPECT_FLOAT_EQ(anim_check::ramp(2.64f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(anim_check::ramp(2.64f, 0.1f), 2.0f * 2.64f * 0.01f);
  EXPECT_FLOAT_EQ(anim_check::ramp(4.0f, 0.25f), 4.0f * 0.125f);
  EXPECT_FLOAT_EQ(anim_check::ramp(4.0f, 1.0f), 4.0f * 0.875f);
}

// An unknown name records a failure and falls back to the first case, so the caller still gets a
// valid reference and the remaining checks run.
const anim_check::AnimCase& named(std::string_view name) {
  for (const anim_check::AnimCase& c : CASES)
    if (c.name == name) return c;
  ADD_FAILURE() << name;
  return CASES[0];
}

TEST(AnimCases, PosesFollowTheirCasesTimes) {
  const auto pose = [](std::string_view name, float t) { return named(name).pose(t); };
  // This is 0.6 - pi/2, a figure turned 0.6 rad from the -pi/2 heading.
  EXPECT_FLOAT_EQ(pose("idle", 1.0f).yaw, -0.9707963f);
  EXPECT_FLOAT_EQ(pose("walk", 1.0f).position.x, anim_check::ramp(2.64f, 1.0f));
  EXPECT_FLOAT_EQ(pose("backpedal", 0.5f).yaw, anim_check::HALF_PI);
  EXPECT_FLOAT_EQ(pose("strafe", 0.5f).yaw, anim_check::PI);
  // The switch is strict: at exactly 0.25 s the figure still stands.
  EXPECT_FALSE(pose("crouch", 0.25f).crouched);
  EXPECT_TRUE(pose("crouch", 0.26f).crouched);
  EXPECT_TRUE(pose("crouch-walk", 0.0f).crouched);
  // The jump leaves the ground after half a second and lands when its height comes back to zero.
  EXPECT_TRUE(pose("jump", 0.5f).grounded);
  // 0.3 s after take-off the height is 2.0445 - 0.9144, about 1.13. The height returns to zero
  // after 6.815 / 10.16, about 0.67 s, which is 1.17 s into the case, so at 1.2 s the figure is
  // down and its height is held at 0.
  const anim_check::CasePose apex = pose("jump", 0.8f);
  EXPECT_FALSE(apex.grounded);
  EXPECT_NEAR(apex.position.y, 6.815f * 0.3f - 10.16f * 0.09f, 1e-5f);
  EXPECT_TRUE(pose("jump", 1.2f).grounded);
  EXPECT_FLOAT_EQ(pose("jump", 1.2f).position.y, 0.0f);
  EXPECT_FLOAT_EQ(pose("turn", 0.5f).yaw, -1.2707963f);
  // The yaw at 0.5 s is 0.3 - pi/2; by 2 s the figure has added a full quarter turn to it.
  EXPECT_FLOAT_EQ(pose("turn", 2.0f).yaw, -1.2707963f + anim_check::HALF_PI);
  EXPECT_TRUE(pose("aim", 1.0f).scoped);
  // At 1.5 s the scope is already down while the pitch is up; by 2 s the pitch has gone below
  // level.
  EXPECT_FLOAT_EQ(pose("aim", 1.5f).pitch, 0.55f);
  EXPECT_FALSE(pose("aim", 1.5f).scoped);
  EXPECT_FLOAT_EQ(pose("aim", 2.0f).pitch, -0.45f);
  EXPECT_FLOAT_EQ(pose("bolt", 0.3f).bolt_timer, 0.0f);
  // Running down from 1.255 at 0.5 s, the timer reaches zero at 1.755 s, so it reads 0 again at
  // 1.9 s.
  EXPECT_NEAR(pose("bolt", 0.5f).bolt_timer, 1.255f, 1e-5f);
  EXPECT_FLOAT_EQ(pose("bolt", 1.9f).bolt_timer, 0.0f);
  EXPECT_NEAR(pose("reload", 1.3f).reload_timer, 2.7f, 1e-5f);
  EXPECT_EQ(pose("flinch", 0.5f).hits, 0u);
  EXPECT_EQ(pose("flinch", 0.6f).hits, 1u);
  // The change is strict here too: full health at exactly 0.4 s, none just after.
  EXPECT_EQ(pose("fall-forward", 0.4f).health, 100u);
  EXPECT_EQ(pose("fall-forward", 0.41f).health, 0u);
  // The offset is in the figure's own frame: +6 along z puts the shooter before the figure, and -6
  // along x, below, puts the shooter on its left.
  EXPECT_EQ(pose("fall-back", 1.0f).shooter_offset, glm::vec3(0.0f, 0.0f, 6.0f));
  EXPECT_EQ(pose("fall-side", 1.0f).shooter_offset, glm::vec3(-6.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(pose("fp-walk", 1.75f).yaw, -anim_check::HALF_PI);
  // The turn starts at 1.75 s and runs at 2.5 rad/s, so a quarter of a second later it has added
  // 0.625 rad.
  EXPECT_FLOAT_EQ(pose("fp-walk", 2.0f).yaw, -anim_check::HALF_PI + 2.5f * 0.25f);
  // The first-person bolt and reload give the same timer values as the third-person cases at these
  // times.
  EXPECT_NEAR(pose("fp-bolt", 0.5f).bolt_timer, 1.255f, 1e-5f);
  EXPECT_NEAR(pose("fp-reload", 1.3f).reload_timer, 2.7f, 1e-5f);
}

// The camera takes up the view of the coming shot, so it is in place before the frame is captured.
// A shot's own frame still has that shot's view, as at walk frame 140; the change comes one frame
// later, at 141, where no shot is left and Side is the default.
TEST(AnimCases, TheViewIsThatOfTheNextShotAndSideAfterTheLast) {
  const anim_check::AnimCase& walk = named("walk");
  EXPECT_EQ(anim_check::view_at(walk, 0), CameraView::Side);
  EXPECT_EQ(anim_check::view_at(walk, 127), CameraView::Quarter);
  EXPECT_EQ(anim_check::view_at(walk, 140), CameraView::Quarter);
  EXPECT_EQ(anim_check::view_at(walk, 141), CameraView::Side);
  const anim_check::AnimCase& reload = named("reload");
  // A bolt close-up falls between frames 200 and 204, so by 205 the view has moved on to the next
  // shot's.
  EXPECT_EQ(anim_check::view_at(reload, 200), CameraView::BoltClose);
  EXPECT_EQ(anim_check::view_at(reload, 205), CameraView::ReloadClose);
}

TEST(AnimCases, CamerasStandWhereTheirViewsSayAroundTheFigure) {
  const glm::vec3 feet{1.0f, 2.0f, 3.0f};
  struct Case {
    CameraView view;
    float yaw;
    bool crouched;
    glm::vec3 eye;
    glm::vec3 target;
  };
  // Expected values are the feet (1, 2, 3) plus an offset. Crouching lowers the Side target by 0.3
  // and leaves its eye alone. In the Front row, yaw pi/2 faces -X, so an eye at (-4, 1.35, -0.4)
  // from the feet is 4 ahead and 0.4 to the figure's right. The TurnHigh row has yaw 1 and still a
  // plain offset of (2.3, 1.9, -1).
  const Case cases[] = {
      {CameraView::Side, 0.0f, false, {1.0f, 3.05f, 7.6f}, {1.0f, 3.0f, 3.0f}},
      {CameraView::Side, 0.0f, true, {1.0f, 3.05f, 7.6f}, {1.0f, 2.7f, 3.0f}},
      {CameraView::Quarter, 0.0f, false, {3.2f, 3.55f, -0.3f}, {1.0f, 3.0f, 3.0f}},
      {CameraView::Front, anim_check::HALF_PI, false, {-3.0f, 3.35f, 2.6f}, {1.0f, 3.0f, 3.0f}},
      {CameraView::Rear, 0.0f, false, {2.4f, 3.65f, 6.6f}, {1.0f, 3.0f, 3.0f}},
      {CameraView::BoltClose, 0.0f, false, {3.05f, 3.62f, 2.05f}, {1.0f, 3.28f, 2.7f}},
      {CameraView::ReloadClose, 0.0f, false, {-0.85f, 3.45f, 1.75f}, {1.0f, 3.15f, 2.7f}},
      {CameraView::TurnHigh, 1.0f, false, {3.3f, 3.9f, 2.0f}, {1.0f, 2.35f, 3.0f}},
      {CameraView::FallLow, 0.0f, false, {3.5f, 3.25f, 0.4f}, {1.0f, 2.32f, 2.9f}},
  };
  for (const Case& c : cases) {
    const anim_check::Eye at = anim_check::camera_eye(c.view, feet, c.yaw, c.crouched);
    // Compared axis by axis so that a failure names the component that is off.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(at.eye[k], c.eye[k], 1e-5f) << static_cast<int>(c.view) << " eye " << k;
      EXPECT_NEAR(at.target[k], c.target[k], 1e-5f) << static_cast<int>(c.view) << " target " << k;
    }
  }
}

TEST(AnimCases, TheShooterStandsBehindBeforeOrLeftOfTheFigureInItsFacing) {
  const glm::vec3 figure{-8.0f, 0.0f, -12.0f};
  // Yaw 0 faces -Z with +X on the right: behind is +Z, before is -Z, left is -X.
  const glm::vec3 behind = anim_check::shooter_position(figure, 0.0f, {0.0f, 0.0f, -6.0f});
  // The sign flips between offset and world: +6 is forward in the offset, and forward at yaw 0 is
  // -Z, so -12 becomes -18.
  const glm::vec3 before = anim_check::shooter_position(figure, 0.0f, {0.0f, 0.0f, 6.0f});
  const glm::vec3 left = anim_check::shooter_position(figure, 0.0f, {-6.0f, 5.0f, 0.0f});
  EXPECT_NEAR(behind.z, -6.0f, 1e-5f);
  EXPECT_NEAR(before.z, -18.0f, 1e-5f);
  EXPECT_NEAR(left.x, -14.0f, 1e-5f);
  EXPECT_NEAR(left.y, 0.0f, 1e-5f);  // the offset's height is not used
}

TEST(AnimCosmetics, AVariableNamesTheLocalIdAndTheRivalsAfterAComma) {
  struct Case {
    const char* text;
    bool named;
    OutfitId local;
    OutfitId rival;
  };
  // The first name decides: if it is unknown or empty, the whole variable is ignored, even when
  // the second is valid. An unknown or empty second name takes the first one's outfit, and a third
  // is dropped. Spaces and letter case do not matter. The Vanguard ids in the unnamed rows are
  // fillers, skipped before the comparison.
  const Case cases[] = {
      {"wraith", true, OutfitId::Wraith, OutfitId::Wraith},
      {"wraith,arctic", true, OutfitId::Wraith, OutfitId::Arctic},
      {"wraith,nonsense", true, OutfitId::Wraith, OutfitId::Wraith},
      {"wraith,", true, OutfitId::Wraith, OutfitId::Wraith},
      {"nonsense,wraith", false, OutfitId::Vanguard, OutfitId::Vanguard},
      {",wraith", false, OutfitId::Vanguard, OutfitId::Vanguard},
      {"wraith,arctic,glacier", true, OutfitId::Wraith, OutfitId::Arctic},
      {" Wraith , ARCTIC ", true, OutfitId::Wraith, OutfitId::Arctic},
  };
  for (const Case& c : cases) {
    const anim_check::AnimCosmetics read = anim_check::read_cosmetics({c.text, std::nullopt, std::nullopt});
    ASSERT_EQ(read.outfits.has_value(), c.named) << c.text;
    if (!read.outfits) continue;
    EXPECT_EQ(read.outfits->first, c.local) << c.text;
    EXPECT_EQ(read.outfits->second, c.rival) << c.text;
  }
  // Rifle ids match exactly.
  EXPECT_EQ(anim_check::read_cosmetics({std::nullopt, std::nullopt, "lunar-50"}).rifles,
            (std::pair{RifleId::Lunar50, RifleId::Lunar50}));
  EXPECT_EQ(anim_check::read_cosmetics({std::nullopt, std::nullopt, "lunar-50,showroom-gilt"}).rifles,
            (std::pair{RifleId::Lunar50, RifleId::ShowroomGilt}));
  // Letter case counts for rifles, unlike outfits and decals, so this id is not recognised.
  EXPECT_FALSE(anim_check::read_cosmetics({std::nullopt, std::nullopt, "Lunar-50"}).rifles);
  // A decal slug that names nothing still asks the clock to wait for painting.
  const anim_check::AnimCosmetics odd = anim_check::read_cosmetics({std::nullopt, "no-such-decal", std::nullopt});
  // decal_asked records that the variable was given, and decal whether it named a real one, so the
  // two can differ.
  EXPECT_TRUE(odd.decal_asked);
  EXPECT_FALSE(odd.decal);
  EXPECT_TRUE(anim_check::read_cosmetics({std::nullopt, "ANCHOR", std::nullopt}).decal);
  const anim_check::AnimCosmetics none = anim_check::read_cosmetics({});
  EXPECT_FALSE(none.outfits || none.decal_asked || none.decal || none.rifles);
}

TEST(AnimClock, ItIsHeldFromEightyNineWhileADecalIsAskedForAndTheBodiesAreNotPaintedForAtMostFourThousandFrames) {
  struct Case {
    std::uint32_t clock;
    bool decal;
    std::uint32_t held;
    bool settled;
    bool expected;
  };
  // Holding needs four things at once: a clock of at least 89, the last frame before the first
  // case, a decal asked for, bodies not yet settled, and fewer than 4000 frames already held. The
  // row at 170 shows that the hold also applies after the cases have begun.
  const Case cases[] = {{88, true, 0, false, false},   {89, true, 0, false, true},    {89, false, 0, false, false},
                        {89, true, 0, true, false},    {89, true, 3999, false, true}, {89, true, 4000, false, false},
                        {170, true, 0, false, true}};
  for (const Case& c : cases)
    EXPECT_EQ(anim_check::clock_held(c.clock, c.decal, c.held, c.settled), c.expected) << c.clock << " " << c.held;

  using P = anim_check::PaintState;
  struct Bodies {
    std::vector<P> bodies;
    bool settled;
  };
  // The flags are, in order: wants a decal, shows what it wants, job running. A body that wants
  // none and shows none therefore has the second flag set. Settled takes at least one body that
  // wants a decal, every body showing what it wants, and no job running, so an empty list is not
  // settled.
  const Bodies sets[] = {
      {{}, false},
      {{{false, true, false}}, false},                      // nobody wants a decal
      {{{true, true, false}}, true},                        // painted
      {{{true, false, false}}, false},                      // not painted yet
      {{{true, true, true}}, false},                        // a job still runs
      {{{true, true, false}, {false, true, false}}, true},  // the other body wants none and shows none
      {{{true, true, false}, {true, false, true}}, false},
  };
  for (std::size_t i = 0; i < std::size(sets); ++i) EXPECT_EQ(anim_check::bodies_settled(sets[i].bodies), sets[i].settled) << i;
}

// The clock waits for every asked-for scene to be spawned, from the first frame on, within the same bound.
TEST(AnimClock, ItIsHeldWhileScenesLoadForAtMostFourThousandFrames) {
  // The bound is exclusive: with 3999 frames held the clock still waits, with 4000 it goes on, so
  // a scene that never loads cannot stop the run for good.
  const struct {
    bool loading;
    std::uint32_t held;
    bool expected;
  } cases[] = {{false, 0, false}, {true, 0, true}, {true, 3999, true}, {true, 4000, false}};
  for (const auto& c : cases) EXPECT_EQ(anim_check::scenes_held(c.loading, c.held), c.expected) << c.loading << " " << c.held;
}

TEST(AnimMeasure, HeightsLeaveNaNOutAndKeepInfinities) {
  const float some[] = {0.5f, NaN, -0.1f, 1.8f};
  const std::optional<anim_check::Span> span = anim_check::height_span(some);
  ASSERT_TRUE(span);
  EXPECT_FLOAT_EQ(span->low, -0.1f);
  EXPECT_FLOAT_EQ(span->high, 1.8f);
  // With nothing but NaN, or no heights at all, there is no span to give, so the result is empty
  // rather than a made-up zero.
  const float only_nan[] = {NaN, NaN};
  EXPECT_FALSE(anim_check::height_span(only_nan));
  EXPECT_FALSE(anim_check::height_span({}));
  const float infinite[] = {0.5f, INF};
  // An infinite height is kept so that it shows up in the result and can fail the later height
  // check instead of vanishing like a NaN.
  EXPECT_EQ(anim_check::height_span(infinite)->high, INF);
}

// The index is compared with an optional: an empty one differs from every index, so all records
// are finite by default, while a given index makes just that record not finite.
std::vector<report_json::Value> records(std::size_t count, std::optional<std::size_t> not_finite = std::nullopt) {
  std::vector<report_json::Value> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(anim_check::capture_record("x.png", "idle", "side", i != not_finite, anim_check::Span{0.1f, 1.7f}));
  return out;
}

TEST(AnimVerdict, PassesOnlyWithEveryStillOnDiskExactlyEightyTwoRecordsAndAllOfThemFinite) {
  EXPECT_TRUE(anim_check::all_passed(true, records(82), true));
  EXPECT_FALSE(anim_check::all_passed(false, records(82), true));
  EXPECT_FALSE(anim_check::all_passed(true, records(81), true));
  EXPECT_FALSE(anim_check::all_passed(true, records(83), true));  // a shot taken again while the clock was held
  // The count is right here, so the single record that is not finite is what fails the run.
  EXPECT_FALSE(anim_check::all_passed(true, records(82, 40), true));
  EXPECT_FALSE(anim_check::all_passed(true, records(82), false));  // standing heights off the body's
}

// The idle figure stands on its soles with its head at the body's height (1.85), within 0.125 m.
TEST(AnimVerdict, StandingHeightsAreTheBodysWithinTheTolerance) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(anim_check::standing_high_expected(), 1.85f);
  // Both ends are checked, not just the distance between them: the sunk and floating rows each
  // span the correct 1.85 and still fail. The second and third rows are 0.1 off at both ends,
  // inside the tolerance.
  const struct {
    float low, high;
    bool held;
  } cases[] = {
      {0.0f, 1.85f, true},   {-0.1f, 1.95f, true},  {0.1f, 1.75f, true},
      {-0.3f, 1.55f, false},  // sunk into the ground
      {0.3f, 2.15f, false},   // floating
      {0.0f, 1.2f, false},    // squashed
      {0.0f, 2.4f, false},    // stretched
      {NaN, 1.85f, false},    {0.0f, INFINITY, false},
  };
  for (const auto& c : cases) EXPECT_EQ(anim_check::standing_heights_hold(c.low, c.high), c.held) << c.low << " " << c.high;
}

TEST(AnimReport, NamesTheCosmeticsAndLeavesWhatWasNotMeasuredNull) {
  anim_check::AnimCheck check;
  // A full set of finite records, with the files given as complete, leaves the unmeasured heights
  // as the one reason for the first report to fail.
  check.captures = records(82);
  // With null pointers for outfits and rifles, the report names the defaults, vanguard and
  // classic.
  const std::string unmeasured = report_json::write(anim_check::report(check, true, nullptr, nullptr, "native x"));
  EXPECT_NE(unmeasured.find("\"standing_low\": null"), std::string::npos) << unmeasured;
  EXPECT_NE(unmeasured.find("\"standing_span\": null"), std::string::npos) << unmeasured;
  EXPECT_NE(unmeasured.find("\"outfit\": \"vanguard\""), std::string::npos) << unmeasured;
  EXPECT_NE(unmeasured.find("\"rifle\": \"classic\""), std::string::npos) << unmeasured;
  EXPECT_NE(unmeasured.find("\"expected_captures\": 82"), std::string::npos) << unmeasured;
  // Heights never measured are not the body's: the run fails on them.
  EXPECT_NE(unmeasured.find("\"standing_held\": false"), std::string::npos) << unmeasured;
  EXPECT_NE(unmeasured.find("\"all_passed\": false"), std::string::npos) << unmeasured;
  check.standing_low = 0.0f;
  check.standing_high = 1.85f;
  const std::string standing = report_json::write(anim_check::report(check, true, nullptr, nullptr, "native x"));
  EXPECT_NE(standing.find("\"standing_held\": true"), std::string::npos) << standing;
  EXPECT_NE(standing.find("\"all_passed\": true"), std::string::npos) << standing;

  // Both heights are exact in binary, so their span prints as 1.8125 without rounding. They are
  // 0.0625 and 0.1 off, within the tolerance, so the failure below comes from the files being
  // incomplete.
  check.standing_low = -0.0625f;
  check.standing_high = 1.75f;
  const skins::PresentedOutfits outfits{false, {OutfitId::Wraith, OutfitId::Arctic}};
  const rifle_models::PresentedRifles rifles{false, static_cast<std::uint8_t>(RifleId::Lunar50), 0};
  const std::string measured = report_json::write(anim_check::report(check, false, &outfits, &rifles, "native x"));
  EXPECT_NE(measured.find("\"standing_span\": 1.8125"), std::string::npos) << measured;
  EXPECT_NE(measured.find("\"outfit\": \"wraith\""), std::string::npos) << measured;
  EXPECT_NE(measured.find("\"rifle\": \"lunar-50\""), std::string::npos) << measured;
  EXPECT_NE(measured.find("\"all_passed\": false"), std::string::npos) << measured;
  EXPECT_NE(measured.find("\"files_complete\": false"), std::string::npos) << measured;
}

}  // namespace
