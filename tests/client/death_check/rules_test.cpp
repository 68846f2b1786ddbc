/*
 * Checks the rules that plan and judge a staged capture run: which case a frame falls in, which
 * still is due, whether a pose and its state are right, and whether the run as a whole passed.
 * Most tests walk a table of rows with the cutoffs bracketed on both sides. The verdicts build on
 * one another: measure turns parts into bounds and counts, correct_state and capture_record judge
 * those, and all_passed reads the finished records. The helpers part, span and shot build inputs,
 * while at reads a field back out of a report object. The tests share no mutable state, so their
 * order does not matter.
 */
#include "client/death_check/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

namespace {

using death_check::Fall;
using death_check::PartSample;
using death_check::Stage;
using report_json::Object;
using report_json::Value;

// A still's number is case * 7 + stage + 1, so index 9 is case 1, stage 2, numbered 10. The loops
// must keep stages inside cases, or the indices below no longer match the numbers in the names.
TEST(DeathCheck, NamesItsStillsCaseByCaseAndItsClipFrames) {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < death_check::CASE_COUNT; ++c)
    for (std::size_t s = 0; s < death_check::STAGE_COUNT; ++s) names.push_back(death_check::still_name(c, Stage(s)));
  ASSERT_EQ(names.size(), death_check::EXPECTED_CAPTURES);
  EXPECT_EQ(names.size(), 35u);
  EXPECT_EQ(names[0], "01-front-headshot-ready.png");
  EXPECT_EQ(names[6], "07-front-headshot-respawn.png");
  EXPECT_EQ(names[7], "08-side-headshot-ready.png");
  EXPECT_EQ(names[9], "10-side-headshot-collapse.png");
  EXPECT_EQ(names[11], "12-side-headshot-settled.png");
  EXPECT_EQ(names[31], "32-crouched-headshot-contact.png");
  EXPECT_EQ(names[32], "33-crouched-headshot-settled.png");
  EXPECT_EQ(names[34], "35-crouched-headshot-respawn.png");
  // Clip frames count from 0 in three digits, unlike the stills, which count from 1. The last
  // frame, 095, fixes the clip at 96 frames.
  EXPECT_EQ(death_check::clip_name(0), "clip/frame-000.png");
  EXPECT_EQ(death_check::clip_name(death_check::CLIP_FRAMES - 1), "clip/frame-095.png");
}

TEST(DeathCheck, CountsCaseFramesFromFrame120ForFiveCasesOf200) {
  // Both ends of the staged range are covered: 319 - 120 = 199 is the last frame of case 0, 320
  // opens case 1, and 1119 - 120 = 999 gives case 4, frame 199. Frame 1120 is already outside.
  const struct {
    std::uint32_t frame;
    bool staged;
    std::size_t index;
    std::uint32_t case_frame;
  } cases[] = {{0, false, 0, 0},     {119, false, 0, 0}, {120, true, 0, 0},  {319, true, 0, 199},
               {320, true, 1, 0},    {1119, true, 4, 199}, {1120, false, 0, 0}, {1420, false, 0, 0}};
  for (const auto& c : cases) {
    const auto at = death_check::case_frame(c.frame);
    ASSERT_EQ(at.has_value(), c.staged) << c.frame;
    // Rows with staged false carry zeros only as filler. Without this skip the checks below would
    // read an empty optional.
    if (!at) continue;
    EXPECT_EQ(at->index, c.index) << c.frame;
    EXPECT_EQ(at->frame, c.case_frame) << c.frame;
  }
}

TEST(DeathCheck, WritesTheReportFrom1180OnceEveryFileIsThereAndIn1420Regardless) {
  // Three spans meet here: before 1180 complete files are not enough, from 1180 to 1419 the report
  // waits for them, and at 1420 it is due even with a file missing, so a lost capture cannot hold
  // it back forever.
  const struct {
    std::uint32_t frame;
    bool on_disk;
    bool due;
  } cases[] = {{1179, true, false}, {1180, true, true}, {1180, false, false}, {1419, false, false}, {1420, false, true}};
  for (const auto& c : cases) EXPECT_EQ(death_check::report_due(c.frame, c.on_disk), c.due) << c.frame << " " << c.on_disk;
}

TEST(DeathCheck, ChoosesTheStageDueByTheFallsClock) {
  // 121 samples: the recording lasts 1 s; "held" is due half a second later.
  const auto fall = [](float t) { return Fall{true, t, 121, true}; };
  // f counts frames within one case, not within the run. The fall's clock picks the stage from
  // Impact to Held, while f decides Ready and the earliest Respawn. The last row fixes the
  // priority: at f 185 with respawned set, a fall still running at 1.6 s gives Held, not Respawn.
  const struct {
    const char* name;
    std::uint32_t f;
    Fall fall;
    bool respawned;
    std::optional<Stage> stage;
  } cases[] = {
      {"ready at case frame 16", 16, Fall{}, false, Stage::Ready},
      {"ready wins over a fall", 16, fall(0.3f), false, Stage::Ready},
      {"alive, nothing due", 40, Fall{}, false, std::nullopt},
      {"too early for impact", 40, fall(0.06f), false, std::nullopt},
      {"impact", 40, fall(0.07f), false, Stage::Impact},
      {"collapse", 40, fall(0.25f), false, Stage::Collapse},
      {"contact", 40, fall(0.6f), false, Stage::Contact},
      {"settled at the recording's end", 90, fall(1.0f), false, Stage::Settled},
      {"still settled just before held", 90, fall(1.49f), false, Stage::Settled},
      {"held", 90, fall(1.5f), false, Stage::Held},
      {"respawn from case frame 185", 185, Fall{}, true, Stage::Respawn},
      {"no respawn before 185", 184, Fall{}, true, std::nullopt},
      {"no respawn without a death", 190, Fall{}, false, std::nullopt},
      {"a fall still running at 185", 185, fall(1.6f), true, Stage::Held},
  };
  for (const auto& c : cases) EXPECT_EQ(death_check::due_stage(c.f, c.fall, c.respawned), c.stage) << c.name;
}

// The default rotation is the identity, since glm::quat takes w first. Tests that care only about
// position can leave it out.
PartSample part(std::uint32_t id, glm::vec3 p, glm::quat q = glm::quat(1, 0, 0, 0)) {
  return PartSample{ecs::Entity{id, 0}, p, q};
}

TEST(DeathCheck, TheHeldPoseMustMatchTheSettledOneWithinTwoMillimetresAndMilliradians) {
  const std::vector<PartSample> settled = {part(1, {1, 0, 0}), part(2, {2, 0, 0})};
  // The two angles bracket the 2 mrad limit. At such sizes w barely moves: half of 0.0021 rad
  // leaves it about 5.5e-7 below 1, fewer than ten float steps, so a comparison resting on w alone
  // has little room to tell these rows apart.
  const glm::quat turned_less = glm::angleAxis(0.0019f, glm::vec3(0, 1, 0));
  const glm::quat turned = glm::angleAxis(0.0021f, glm::vec3(0, 1, 0));
  // The limit is exclusive: a move of exactly 2 mm counts as changed. That row moves along y from
  // 0, where the difference is 0.002f itself, whereas 1.002f - 1 would bring in rounding. Parts
  // are matched by entity, so part 3 in part 2's place fails. With no settled pose to compare
  // against, the answer is false. Any ordered comparison with NaN is false, so a test of the form
  // "moved too far" would let the NaN row through.
  const struct {
    const char* name;
    std::vector<PartSample> now;
    std::vector<PartSample> settled;
    bool unchanged;
  } cases[] = {
      {"the same", settled, settled, true},
      {"moved 1.9 mm", {part(1, {1.0019f, 0, 0}), part(2, {2, 0, 0})}, settled, true},
      {"moved 2 mm", {part(1, {1, 0.002f, 0}), part(2, {2, 0, 0})}, settled, false},
      {"turned 1.9 mrad", {part(1, {1, 0, 0}, turned_less), part(2, {2, 0, 0})}, settled, true},
      {"turned 2.1 mrad", {part(1, {1, 0, 0}), part(2, {2, 0, 0}, turned)}, settled, false},
      {"another part", {part(1, {1, 0, 0}), part(3, {2, 0, 0})}, settled, false},
      {"a part fewer", {part(1, {1, 0, 0})}, settled, false},
      {"no settled still in the case", settled, {}, false},
      {"a NaN position", {part(1, {NAN, 0, 0}), part(2, {2, 0, 0})}, settled, false},
  };
  for (const auto& c : cases) EXPECT_EQ(death_check::pose_unchanged(c.now, c.settled), c.unchanged) << c.name;
}

TEST(DeathCheck, MeasuresThePartsBoundsSkippingNaNAndFlagsTransformsThatAreNotFinite) {
  // With no parts the bounds stay inverted, min at +infinity and max at -infinity, so that any
  // real coordinate would replace them. Having no parts also counts as not finite, which keeps an
  // empty capture from passing.
  const auto none = death_check::measure({}, 0);
  EXPECT_FALSE(none.finite_transforms) << "no part recorded";
  EXPECT_EQ(none.min.y, std::numeric_limits<float>::infinity());
  EXPECT_EQ(none.max.y, -std::numeric_limits<float>::infinity());

  // Bounds are taken per axis, so a corner need not be a part's own position: min takes x from
  // part 2, y from part 1 and z from part 2.
  const auto two = death_check::measure({part(1, {1, 0.1f, 3}), part(2, {-1, 1.7f, 2})}, 2);
  EXPECT_TRUE(two.finite_transforms);
  EXPECT_EQ(two.mesh_parts, 2u);
  EXPECT_EQ(two.visible_parts, 2u);
  EXPECT_EQ(two.min, glm::vec3(-1, 0.1f, 2));
  EXPECT_EQ(two.max, glm::vec3(1, 1.7f, 3));

  // Only the bad component is dropped. Part 2 still supplies max.y = 1.7, while x rests on part 1
  // alone, so both bounds stay usable in a report although the flag is false.
  const auto nan = death_check::measure({part(1, {1, 0.1f, 3}), part(2, {NAN, 1.7f, 2})}, 2);
  EXPECT_FALSE(nan.finite_transforms);
  EXPECT_EQ(nan.min.x, 1.0f) << "the NaN component is skipped";
  EXPECT_EQ(nan.max.y, 1.7f);

  // The position is finite here and only w of the rotation is not, so this fails if the check
  // looks at positions alone.
  const auto spun = death_check::measure({part(1, {0, 0, 0}, glm::quat(INFINITY, 0, 0, 0))}, 1);
  EXPECT_FALSE(spun.finite_transforms);
}

// Two parts are enough to set the height, high - low. The visible count is passed in separately,
// and its default of 25 clears the 21 that a passing record needs.
death_check::Measure span(float low, float high, std::uint64_t visible = 25) {
  return death_check::measure({part(1, {0, low, 0}), part(2, {0, high, 0})}, visible);
}

TEST(DeathCheck, EachStillShowsTheStateOfItsMoment) {
  const auto& standing = death_check::CASES[0];
  const auto& body = death_check::CASES[3];
  const auto& crouched = death_check::CASES[4];
  // The two falls differ only in the last flag, true for a headshot. The table uses them to show
  // that a fall must be of the kind its case calls for.
  const Fall head_fall{true, 0.3f, 121, true};
  const Fall body_fall{true, 0.3f, 121, false};
  // Height is judged by the posture expected: 0.9 - 0.1 = 0.8 m suits a crouched Ready but is too
  // low for a standing one. Respawn expects a standing rival even in the crouched case. Ready and
  // Respawn rows pair health 100 with no fall; the stages between need health 0 together with a
  // fall of the case's kind.
  const struct {
    const char* name;
    Stage stage;
    const death_check::Case& c;
    Fall fall;
    std::uint16_t health;
    death_check::Measure m;
    bool correct;
  } cases[] = {
      {"crouched ready, 0.8 tall", Stage::Ready, crouched, Fall{}, 100, span(0.1f, 0.9f), true},
      {"standing ready, 0.8 tall", Stage::Ready, standing, Fall{}, 100, span(0.1f, 0.9f), false},
      {"standing ready, 1.5 tall", Stage::Ready, standing, Fall{}, 100, span(0.1f, 1.6f), true},
      {"ready while a fall plays", Stage::Ready, standing, head_fall, 100, span(0.1f, 1.6f), false},
      {"ready but dead", Stage::Ready, standing, Fall{}, 0, span(0.1f, 1.6f), false},
      {"respawned standing", Stage::Respawn, crouched, Fall{}, 100, span(0.1f, 1.6f), true},
      {"respawned crouched", Stage::Respawn, crouched, Fall{}, 100, span(0.1f, 0.9f), false},
      {"headshot fall", Stage::Collapse, standing, head_fall, 0, span(0.1f, 0.5f), true},
      {"headshot case, body fall", Stage::Collapse, standing, body_fall, 0, span(0.1f, 0.5f), false},
      {"body collapse, body fall", Stage::Contact, body, body_fall, 0, span(0.1f, 0.5f), true},
      {"body collapse, headshot fall", Stage::Contact, body, head_fall, 0, span(0.1f, 0.5f), false},
      {"a fall of a living rival", Stage::Impact, standing, head_fall, 100, span(0.1f, 1.5f), false},
      {"dead without a fall", Stage::Held, standing, Fall{}, 0, span(0.1f, 0.5f), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(death_check::correct_state(c.stage, c.c, c.fall, c.health, c.m), c.correct) << c.name;
}

// std::get throws if v is not an object, so a malformed record fails the test. The result refers
// into v, so a temporary record may be used only within the same full expression, as the checks
// below do.
const Value& at(const Value& v, const char* key) { return std::get<Object>(v.v).at(key); }

TEST(DeathCheck, ARecordPassesOnlyWithTwentyOneVisiblePartsTheRightStateAndAnUnchangedPose) {
  // This record passes, and the failing ones are copies with one thing changed, so each failure
  // points to a single rule.
  death_check::Capture ready;
  ready.stage = Stage::Ready;
  ready.health = 100;
  ready.measure = span(0.05f, 1.65f, 21);
  const Value record = death_check::capture_record(ready);
  EXPECT_EQ(std::get<bool>(at(record, "passed").v), true);
  EXPECT_EQ(std::get<std::string>(at(record, "file").v), "01-front-headshot-ready.png");
  EXPECT_EQ(std::get<std::string>(at(record, "source").v), "gameplay shot");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(at(record, "death_seconds").v)) << "no fall: null";
  // The number is the float one step below 1, widened to double and printed in full. The
  // comparison is on text, so a change of even one float step in the facing breaks it.
  EXPECT_EQ(report_json::write(at(record, "victim_facing")), "[\n  -0.9999999403953552,\n  0.0,\n  0.0\n]");

  death_check::Capture few = ready;
  few.measure = span(0.05f, 1.65f, 20);
  EXPECT_EQ(std::get<bool>(at(death_check::capture_record(few), "passed").v), false) << "20 visible parts";

  // Health and pose_unchanged keep their defaults here, and the passing result relies on them. The
  // 1.6 s clock is past both the 1 s recording and the 1.5 s at which Held is due.
  death_check::Capture held;
  held.case_index = 1;
  held.stage = Stage::Held;
  held.fall = Fall{true, 1.6f, 121, true};
  held.measure = span(0.0f, 0.4f);
  const Value kept = death_check::capture_record(held);
  EXPECT_EQ(std::get<bool>(at(kept, "passed").v), true);
  // The clock is a float, so the record holds about 1.600000024. Comparing with the double literal
  // 1.6 would fail.
  EXPECT_EQ(std::get<double>(at(kept, "death_seconds").v), double(1.6f));
  EXPECT_EQ(std::get<std::string>(at(kept, "source").v), "cosmetic reaction fixture");
  EXPECT_EQ(std::get<bool>(at(kept, "settled").v), true);
  held.pose_unchanged = false;
  EXPECT_EQ(std::get<bool>(at(death_check::capture_record(held), "passed").v), false) << "the pose moved";

  // The empty bounds are infinities, which JSON cannot express, so they must come out as null for
  // the report to stay readable.
  death_check::Capture empty = ready;
  empty.measure = death_check::measure({}, 0);
  const Value nothing = death_check::capture_record(empty);
  EXPECT_EQ(std::get<bool>(at(nothing, "finite_transforms").v), false);
  EXPECT_EQ(report_json::write(at(nothing, "part_center_min")), "[\n  null,\n  null,\n  null\n]");
}

// player and dead are Values, not int and bool, so that rows can put a wrong JSON type in those
// fields.
Value shot(Value player, bool hit, bool head, Value dead) {
  Object o;
  o["player"] = std::move(player);
  o["hit"] = hit;
  o["head"] = head;
  o["victim_dead"] = std::move(dead);
  return o;
}

TEST(DeathCheck, TheRealShotMustBeTheLocalPlayersOneKillingHeadshot) {
  const Value good = shot(0, true, true, true);
  // Exactly one shot must exist, so even two good ones are refused. Types are strict too: 1 does
  // not stand for true in victim_dead, and 0.0 is not the integer player 0.
  const struct {
    const char* name;
    std::vector<Value> shots;
    bool headshot;
  } cases[] = {
      {"one killing headshot", {good}, true},
      {"no shot", {}, false},
      {"two shots", {good, good}, false},
      {"the rival's shot", {shot(1, true, true, true)}, false},
      {"a miss", {shot(0, false, false, false)}, false},
      {"a body hit", {shot(0, true, false, true)}, false},
      {"the rival lived", {shot(0, true, true, false)}, false},
      {"victim_dead not a boolean", {shot(0, true, true, 1)}, false},
      {"a floating-point player", {shot(0.0, true, true, true)}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(death_check::simulated_headshot(c.shots), c.headshot) << c.name;

  // From and to coincide, so the direction has length zero. Normalizing it would divide 0 by 0 and
  // give NaN; zeros are expected instead. In the next shot the difference (0, 0, 5) divided by its
  // length 5 gives (0, 0, 1).
  const death_check::Shot same{0, true, true, true, {1, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(report_json::write(at(death_check::shot_record(same), "direction")), "[\n  0.0,\n  0.0,\n  0.0\n]");
  const death_check::Shot along{0, true, true, true, {1, 2, 3}, {1, 2, 8}};
  EXPECT_EQ(report_json::write(at(death_check::shot_record(along), "direction")), "[\n  0.0,\n  0.0,\n  1.0\n]");
}

TEST(DeathCheck, TheRunPassesWithEveryFileTheRealHeadshotAndAll35RecordsPassed) {
  Object passed_record;
  passed_record["passed"] = true;
  passed_record["file"] = "x.png";
  Object failed_record = passed_record;
  failed_record["passed"] = false;
  // The full set is 5 cases of 7 stages. The failed record sits at index 20, away from both ends,
  // and the short list has only passing records, so the count must be checked as well as the
  // verdicts.
  const std::vector<Value> all(35, Value(passed_record));
  std::vector<Value> one_failed = all;
  one_failed[20] = failed_record;
  const std::vector<Value> short_of_one(34, Value(passed_record));
  EXPECT_TRUE(death_check::all_passed(true, true, all));
  EXPECT_FALSE(death_check::all_passed(false, true, all)) << "a file missing";
  EXPECT_FALSE(death_check::all_passed(true, false, all)) << "no real headshot";
  EXPECT_FALSE(death_check::all_passed(true, true, one_failed));
  EXPECT_FALSE(death_check::all_passed(true, true, short_of_one)) << "a moment never came";

  // record_files returns one entry per record, empty where "file" is absent or not a string, so
  // positions still line up with the records.
  Object no_file;
  no_file["passed"] = true;
  Object number_file = no_file;
  number_file["file"] = 3;
  const auto files = death_check::record_files({Value(passed_record), Value(no_file), Value(number_file)});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], "x.png");
  EXPECT_FALSE(files[1]);
  EXPECT_FALSE(files[2]);
}

}  // namespace
