/*
 * Checks the timing, records and verdict of a scripted run that takes stills of two drones. A
 * frame number is mapped to a shot, the shot gives the skins wanted, and what was seen in the
 * scene becomes a JSON record through capture_record. After the last shot finish_step waits for
 * the stills to reach the disk, and all_pass and report judge the records together with the run's
 * readiness and time-out state. Most tests are tables of cases, each differing from a good one in
 * a single condition.
 */
#include "client/drone_check/drone.h"

#include <gtest/gtest.h>

namespace {

using drone_check::DroneSkin;
using drone_check::FinishStep;
using drone_check::Seen;

// The starts are running sums of the shots' lengths, so changing one length moves every later
// start and the total. The last shot starts at 552 and has 56 frames: 607 is its frame 55, and 608
// belongs to no shot.
TEST(DroneCheckShots, TenShotsOf608FramesAndTheFrameWithinEach) {
  EXPECT_EQ(drone_check::sequence_length(), 608u);
  EXPECT_EQ(drone_check::shot_starts(), (std::array<std::uint32_t, 10>{0, 56, 108, 160, 240, 300, 360, 416, 472, 552}));
  const struct {
    std::uint32_t s;
    std::optional<std::size_t> shot;
    std::uint32_t within;
  } cases[] = {{0, 0, 0}, {55, 0, 55}, {56, 1, 0}, {30, 0, 30}, {607, 9, 55}, {608, std::nullopt, 0}};
  for (const auto& c : cases) {
    const auto at = drone_check::shot_at(c.s);
    ASSERT_EQ(at.has_value(), c.shot.has_value()) << c.s;
    // Both sides are empty here, as the assertion above has just compared them, so there is
    // nothing to read.
    if (!at) continue;
    EXPECT_EQ(at->shot, *c.shot) << c.s;
    EXPECT_EQ(at->within, c.within) << c.s;
  }
  // With readiness at R, the first still is taken at R + 24 + 30 and the last at R + 24 + 552 + 30.
  EXPECT_EQ(drone_check::SETTLE_FRAMES + drone_check::SHOTS[0].capture_at, 54u);
  // Settling takes 24 frames and the last shot starts at 552, so 24 + 552 + 30 = 606 frames after
  // readiness.
  EXPECT_EQ(drone_check::SETTLE_FRAMES + drone_check::shot_starts()[9] + drone_check::SHOTS[9].capture_at, 606u);
}

// The timer loses one second in 60 frames: at frame 56 it is 2.8 - 56 / 60 = 1.8667. At frame 120
// it has lost 2 s and meets the floor of 0.8, where it stays. Shot 7 gets exactly 0.
TEST(DroneCheckShots, TheEmpTimerRunsDownOnlyInItsShot) {
  EXPECT_FLOAT_EQ(drone_check::emp_timer(8, 0), 2.8f);
  EXPECT_NEAR(drone_check::emp_timer(8, 56), 1.8666666f, 1e-6f);  // its still
  EXPECT_FLOAT_EQ(drone_check::emp_timer(8, 120), 0.8f);          // the floor, past the shot's 80 frames
  EXPECT_FLOAT_EQ(drone_check::emp_timer(8, 500), 0.8f);
  EXPECT_EQ(drone_check::emp_timer(7, 10), 0.0f);
}

// The name is matched without regard to case, and an unknown, empty or null text gives 255. That
// value forces nothing, so shown_skins returns the shot's own pair; a model such as 1 puts Saber
// on both drones in every shot.
TEST(DroneCheckShots, SkinsOnShowAndTheForcedModel) {
  const struct {
    const char* text;
    std::uint8_t model;
  } texts[] = {{"saber", 1}, {"SABER", 1}, {"wraith", 3}, {"drone", 255}, {"", 255}, {nullptr, 255}};
  for (const auto& t : texts) EXPECT_EQ(drone_check::forced_model(t.text), t.model) << (t.text ? t.text : "(unset)");
  EXPECT_EQ(drone_check::shown_skins(drone_check::SHOTS[6], 255), (std::array<DroneSkin, 2>{DroneSkin::Razor, DroneSkin::Saber}));
  EXPECT_EQ(drone_check::shown_skins(drone_check::SHOTS[7], 255), (std::array<DroneSkin, 2>{DroneSkin::Lumen, DroneSkin::Wraith}));
  EXPECT_EQ(drone_check::shown_skins(drone_check::SHOTS[8], 255), (std::array<DroneSkin, 2>{DroneSkin::Wraith, DroneSkin::Wraith}));
  EXPECT_EQ(drone_check::shown_skins(drone_check::SHOTS[9], 255), (std::array<DroneSkin, 2>{DroneSkin::Lumen, DroneSkin::Lumen}));
  for (const auto& shot : drone_check::SHOTS)
    EXPECT_EQ(drone_check::shown_skins(shot, 1), (std::array<DroneSkin, 2>{DroneSkin::Saber, DroneSkin::Saber})) << shot.label;
}

// A complete sighting: two drones, both visible, with four rotors and four blur discs each. The
// cases below spoil one count or skin at a time.
Seen whole(std::vector<DroneSkin> airframes) {
  Seen s;
  s.drone_entities = 2;
  s.visible_drones = 2;
  s.airframes = std::move(airframes);
  s.rotors = 8;
  s.blur_discs = 8;
  return s;
}

// Both at and std::get throw, so a missing key or a value of another type fails the test instead
// of reading as a default. The reference points into v, which must outlive it.
const report_json::Value& member(const report_json::Value& v, const char* key) { return std::get<report_json::Object>(v.v).at(key); }
bool flag(const report_json::Value& v, const char* key) { return std::get<bool>(member(v, key).v); }

TEST(DroneCheckRecords, ADroneShowsOnlyWithBothAirframesInTheirSkinsAndAllRotors) {
  // The skins wanted, compared without regard to order: the first case finds Saber before Razor
  // and still passes. Two Razors fail, as each wanted skin must be there.
  const std::array<DroneSkin, 2> lineup{DroneSkin::Razor, DroneSkin::Saber};
  const struct {
    const char* name;
    Seen seen;
    // Also sets how many drones must be visible: shot 6 wants two, shot 0 is content with one.
    std::size_t shot;
    // The two answers are independent. With a single drone entity in shot 0 the drone still counts
    // as visible, while the entity check, which wants two, fails.
    bool visible, exists;
  } cases[] = {
      {"all there", whole({DroneSkin::Saber, DroneSkin::Razor}), 6, true, true},
      {"a wrong skin", whole({DroneSkin::Razor, DroneSkin::Razor}), 6, false, true},
      {"one airframe", whole({DroneSkin::Razor}), 6, false, true},
      {"a rotor short", [] { Seen s = whole({DroneSkin::Razor, DroneSkin::Saber}); s.rotors = 7; return s; }(), 6, false, true},
      {"a blur disc short", [] { Seen s = whole({DroneSkin::Razor, DroneSkin::Saber}); s.blur_discs = 7; return s; }(), 6, false, true},
      {"one visible of two wanted", [] { Seen s = whole({DroneSkin::Razor, DroneSkin::Saber}); s.visible_drones = 1; return s; }(), 6, false, true},
      {"one visible of one wanted", [] { Seen s = whole({DroneSkin::Razor, DroneSkin::Saber}); s.visible_drones = 1; return s; }(), 0, true, true},
      {"one drone entity", [] { Seen s = whole({DroneSkin::Razor, DroneSkin::Saber}); s.drone_entities = 1; return s; }(), 0, true, false},
  };
  for (const auto& c : cases) {
    const report_json::Value r = drone_check::capture_record(drone_check::SHOTS[c.shot], c.seen, lineup);
    EXPECT_EQ(flag(r, "drone_visible"), c.visible) << c.name;
    EXPECT_EQ(flag(r, "drone_entity_exists"), c.exists) << c.name;
  }
  const report_json::Value r = drone_check::capture_record(drone_check::SHOTS[6], whole({DroneSkin::Saber, DroneSkin::Razor}), lineup);
  const auto& airframes = std::get<report_json::Array>(member(r, "airframes").v);
  EXPECT_EQ(std::get<std::string>(airframes[0].v), "razor");  // sorted
  EXPECT_EQ(std::get<std::string>(member(r, "file").v), "07a-lineup-razor-saber.png");
}

TEST(DroneCheckFinish, WaitsAtLeast60AndAtMost300FramesForTheStills) {
  const struct {
    // Counted from frame 1000, which is passed below as the start of the wait: 1059 is 59 frames
    // in and still too early, 1060 is 60 and may report. At 1300, after 300 frames, the report
    // goes out even with stills missing.
    std::uint32_t frame;
    bool timed_out, on_disk;
    FinishStep step;
    // Stays false while waiting, even with the stills on disk, so it has a meaning only together
    // with Report.
    bool complete;
  } cases[] = {
      {1059, false, true, FinishStep::Wait, false},   // on disk, but before 60 frames
      {1060, false, true, FinishStep::Report, true},
      {1200, false, false, FinishStep::Wait, false},  // missing, still waiting
      {1300, false, false, FinishStep::Report, false},
      {1000, true, true, FinishStep::Report, true},   // a time-out reports at once
  };
  for (const auto& c : cases) {
    const drone_check::Finish f = drone_check::finish_step(c.frame, 1000, c.timed_out, c.on_disk);
    EXPECT_EQ(f.step, c.step) << c.frame;
    EXPECT_EQ(f.files_complete, c.complete) << c.frame;
  }
}

TEST(DroneCheckFinish, PassesOnlyWithTenGoodRecordsOnDiskAfterReadiness) {
  drone_check::DroneCheck good;
  // Any frame number will do, as the verdict asks whether readiness was reached. An empty value
  // fails the run.
  good.ready_at = 150;
  // The wanted skins are passed in rather than taken from the shot, so one pair of Razors makes a
  // good record for all ten shots.
  for (const auto& shot : drone_check::SHOTS)
    good.captures.push_back(drone_check::capture_record(shot, whole({DroneSkin::Razor, DroneSkin::Razor}), {DroneSkin::Razor, DroneSkin::Razor}));
  const struct {
    const char* name;
    // Spoils one condition on a copy of the good run. The state of the files is not part of
    // DroneCheck, so it has its own column.
    void (*flip)(drone_check::DroneCheck&);
    bool files_complete;
    bool pass;
  } cases[] = {
      {"all held", [](drone_check::DroneCheck&) {}, true, true},
      {"a still not on disk", [](drone_check::DroneCheck&) {}, false, false},
      {"never ready", [](drone_check::DroneCheck& c) { c.ready_at.reset(); }, true, false},
      {"timed out", [](drone_check::DroneCheck& c) { c.timed_out = true; }, true, false},
      {"nine records", [](drone_check::DroneCheck& c) { c.captures.pop_back(); }, true, false},
      {"a drone not visible",
       [](drone_check::DroneCheck& c) {
         // Saber is found where two Razors are wanted, so this one record says not visible and the
         // whole run fails.
         c.captures[3] = drone_check::capture_record(drone_check::SHOTS[3], whole({DroneSkin::Saber, DroneSkin::Razor}),
                                                     {DroneSkin::Razor, DroneSkin::Razor});
       },
       true, false},
  };
  for (const auto& c : cases) {
    drone_check::DroneCheck check = good;
    c.flip(check);
    EXPECT_EQ(drone_check::all_pass(check, c.files_complete), c.pass) << c.name;
  }
  // A run whose models never came: no records, the stills test passes at once, the verdict fails.
  drone_check::DroneCheck never;
  // The wait for files is trivially met with no records, so files_complete must not be enough for
  // a pass.
  never.timed_out = true;
  never.timeout_reason = std::string(drone_check::TIMEOUT_REASON);
  const report_json::Value r = drone_check::report(never, true, "native x; deterministic 60 Hz frame time");
  EXPECT_FALSE(flag(r, "all_pass"));
  EXPECT_FALSE(flag(r, "drone_loaded"));
  EXPECT_TRUE(flag(r, "files_complete"));
  EXPECT_EQ(std::get<std::uint64_t>(member(r, "capture_count").v), 0u);
  EXPECT_TRUE(std::get<report_json::Array>(member(r, "captures").v).empty());
  EXPECT_EQ(std::get<std::string>(member(r, "timeout_reason").v), "drone glb never reached loaded+spawned state");
}

TEST(DroneCheckFinish, StillsAreNamedByTheRecordsTextFiles) {
  // Starts false, so the first call has to set it to true. The calls in the loop must then set it
  // back to false.
  bool all = false;
  report_json::Object no_file;
  no_file["name"] = "x";
  report_json::Object number_file;
  number_file["file"] = 3;
  report_json::Object named;
  named["file"] = "01-front-quarter-close.png";
  EXPECT_EQ(drone_check::record_files({named}, all), (std::vector<std::string>{"01-front-quarter-close.png"}));
  EXPECT_TRUE(all);
  // Three ways to name no still: no file key, a file that is not text, and a record that is not an
  // object. One of them beside a good record is enough to clear the flag.
  for (const report_json::Value& bad : {report_json::Value(no_file), report_json::Value(number_file), report_json::Value(true)}) {
    drone_check::record_files({named, bad}, all);
    EXPECT_FALSE(all);
  }
}

}  // namespace
