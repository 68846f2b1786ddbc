/*
 * Checks the parts of the net check that work without a running client: the timetable, the staging
 * and the verdict. A frame number leads to a stage and a frame within it, and those decide who is
 * netted, which buttons are wanted and which still is taken. The staging turns an arrangement into
 * an aim and a net in flight. Each still leaves a file name and a record of facts, and report
 * judges these once the disk wait is over. The verdict cases start from a run built to pass and
 * change one thing at a time.
 */
#include "client/net_check/net_check.h"

#include <gtest/gtest.h>

#include <limits>

#include <glm/geometric.hpp>

#include "game/simulation/drones.h"

namespace {

using net_check::NetStage;
using net_check::StageAt;
using report_json::Object;
using report_json::Value;

// The cases sit on the edges of the timetable: the frames just before the first stage and just
// after the last have no stage, and the frame within a stage counts from 0. Frame 349 is Near 4,
// for instance, so Near begins at 345.
TEST(NetCheckStages, FramesMapToTheirStageAndFrameWithin) {
  const struct {
    std::uint32_t n;
    std::optional<StageAt> at;
  } cases[] = {
      {0, std::nullopt},
      {149, std::nullopt},
      {150, StageAt{NetStage::Settle, 0}},
      {299, StageAt{NetStage::Settle, 149}},
      {300, StageAt{NetStage::Flight, 0}},
      {349, StageAt{NetStage::Near, 4}},
      {624, StageAt{NetStage::Cut, 39}},
      {625, StageAt{NetStage::Cut, 40}},
      {971, StageAt{NetStage::Knife, 6}},
      {1144, StageAt{NetStage::After, 69}},
      {1145, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(net_check::stage_at(c.n), c.at) << c.n;
  // Walks the table with the frame each row should begin at. A gap or an overlap between two rows
  // shows up at the later row's name, and the final comparison ties the end of the table to
  // LAST_STAGED. Lengthening one stage therefore means moving the first frame of the ones after
  // it.
  std::uint32_t next = net_check::FIRST_STAGED;
  for (const net_check::StageRow& row : net_check::STAGES) {
    EXPECT_EQ(row.first, next) << row.name << " follows the stage before it";
    next = row.first + row.length;
  }
  EXPECT_EQ(next, net_check::LAST_STAGED + 1);
}

// The numbers in the names are not the order of shooting: 17 is taken between 03 and 04, and 15
// before 12. Scanning every frame, including one past the last stage, also catches a still that is
// missing, doubled or out of place.
TEST(NetCheckStages, TheStillsAreTakenInFrameOrder) {
  std::vector<std::string> taken;
  for (std::uint32_t n = 0; n <= net_check::LAST_STAGED + 1; ++n)
    if (const net_check::StillRow* row = net_check::still_at(n)) taken.emplace_back(row->name);
  EXPECT_EQ(taken, (std::vector<std::string>{"01-flight-folded", "02-flight-opening", "03-flight-open", "17-flight-closeup",
                                             "04-caught-landing", "05-caught-front", "06-caught-side", "07-caught-crouched",
                                             "08-cut-falling", "09-cut-slumped", "10-cut-fading", "11-caught-through-scope",
                                             "15-local-netted-easing-in", "12-local-netted-hip", "13-local-netted-scoped",
                                             "14-local-netted-knife", "16-clear-again"}));
  // The order alone would still hold if a still slid by a few frames, so some are pinned exactly.
  // The falling net at 631 is frame 46 of Cut, six frames after the rival is freed at frame 40.
  const struct {
    const char* name;
    std::uint32_t n;
  } frames[] = {{"01-flight-folded", 308}, {"17-flight-closeup", 364}, {"08-cut-falling", 631}, {"15-local-netted-easing-in", 819},
                {"16-clear-again", 1135}};
  for (const auto& f : frames) {
    const net_check::StillRow* row = net_check::still_at(f.n);
    // Stops the test on a null row, which the next line would otherwise dereference.
    ASSERT_NE(row, nullptr) << f.name;
    EXPECT_EQ(row->name, f.name);
  }
}

// The rival's net and the knife press depend on the frame as well as the stage, so those two
// functions take the whole StageAt. The rows on either side of a change matter most: Cut 39 and 40
// for the net coming off, Knife 5, 6 and 7 for a press that lasts one frame.
TEST(NetCheckStages, WhoIsNettedScopedOrPressingTheKnifeInEachStage) {
  const struct {
    StageAt at;
    bool local, rival, crouched, scope, knife;
  } cases[] = {
      {{NetStage::Settle, 0}, false, false, false, false, false},
      {{NetStage::Flight, 20}, false, false, false, false, false},
      {{NetStage::Caught, 0}, false, true, false, false, false},
      {{NetStage::Side, 10}, false, true, false, false, false},
      {{NetStage::Crouch, 10}, false, true, true, false, false},
      {{NetStage::Cut, 39}, false, true, false, false, false},
      {{NetStage::Cut, 40}, false, false, false, false, false},
      {{NetStage::Rest, 0}, false, false, false, false, false},
      {{NetStage::Shooter, 5}, false, true, false, true, false},
      {{NetStage::Hip, 5}, true, false, false, false, false},
      {{NetStage::Scoped, 5}, true, false, false, true, false},
      {{NetStage::Knife, 5}, true, false, false, false, false},
      {{NetStage::Knife, 6}, true, false, false, false, true},
      {{NetStage::Knife, 7}, true, false, false, false, false},
      {{NetStage::After, 6}, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(net_check::stage_name(c.at.stage)) + " " + std::to_string(c.at.f);
    EXPECT_EQ(net_check::local_netted(c.at.stage), c.local) << name;
    EXPECT_EQ(net_check::rival_netted(c.at), c.rival) << name;
    EXPECT_EQ(net_check::rival_crouched(c.at.stage), c.crouched) << name;
    EXPECT_EQ(net_check::scope_held(c.at.stage), c.scope) << name;
    EXPECT_EQ(net_check::knife_pressed(c.at), c.knife) << name;
  }
}

// Stills already on disk do not shorten the wait, as frame 1204 shows. From 1205 the report goes
// out as soon as they are there, and a missing one holds it back for 240 more frames until 1445
// ends the wait.
TEST(NetCheckStages, TheDiskWaitReportsFrom1205OrAt1445WithAStillMissing) {
  using net_check::DiskStep;
  const struct {
    std::uint32_t n;
    bool on_disk;
    DiskStep step;
  } cases[] = {
      {1146, true, DiskStep::Wait},         {1204, true, DiskStep::Wait},   {1205, true, DiskStep::ReportOnDisk},
      {1300, true, DiskStep::ReportOnDisk}, {1205, false, DiskStep::Wait}, {1444, false, DiskStep::Wait},
      {1445, false, DiskStep::ReportMissing},
  };
  for (const auto& c : cases) EXPECT_EQ(net_check::disk_step(c.n, c.on_disk), c.step) << c.n << " " << c.on_disk;
}

// The eye is 1.6256 above the feet and the chest 1.25, so over a distance of 10 the pitch is about
// -0.0375 radians, slightly down. Yaw 0 faces -Z and grows to the left, which makes +X minus a
// quarter turn.
TEST(NetCheckStaging, TheAimLooksFromTheShootersEyeAtTheRivalsChest) {
  net_check::Arrangement a;
  a.shooter = {0, 0, 0};
  a.rival = {0, 0, -10};
  auto [yaw, pitch] = net_check::aim(a);
  EXPECT_NEAR(yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(pitch, std::atan2(1.25f - 1.6256f, 10.0f), 1e-6f);
  a.rival = {10, 0, 0};
  std::tie(yaw, pitch) = net_check::aim(a);
  EXPECT_NEAR(yaw, -1.5707964f, 1e-6f) << "facing +X turns right";
}

// staged_net gives the net for a frame of the Near stage, and the throw falls on frame 5. A net
// launched directly from the same simulation serves as the reference for position and speed.
TEST(NetCheckStaging, TheStagedNetFliesFromDroneZeroAndStops2point4ShortOfTheChest) {
  simulation::Simulation sim;
  sim.drones[0].position = {0, 2.4f, -0.8f};
  sim.drones[0].active = true;
  sim.fighters[1].feet = {0, 0, -8.5f};
  const glm::vec3 chest(0, 1.25f, -8.5f);
  const simulation::Net launched = simulation::launch_net(sim, 0, 1);
  const simulation::Net first = net_check::staged_net(sim, sim.fighters[1].feet, 5);
  EXPECT_EQ(first.position, launched.position) << "at the throw";
  EXPECT_EQ(first.owner, 0u);
  EXPECT_EQ(first.seconds_left, 1.0f);
  // Frame 11 is six frames after the throw, or 0.1 seconds at 60 frames a second. At 22 per second
  // that is 2.2 of travel, and the tolerance leaves room for the drop on the way.
  const simulation::Net later = net_check::staged_net(sim, sim.fighters[1].feet, 11);
  EXPECT_NEAR(glm::length(later.position - launched.position), 0.1f * 22.0f, 0.05f) << "a tenth of a second in";
  // Frames 40 and 44 give the same position, so the flight has stopped advancing by then. The net
  // hangs in view short of the rival, and its velocity still shows the downward pull it gathered.
  const simulation::Net held = net_check::staged_net(sim, sim.fighters[1].feet, 44);
  EXPECT_EQ(held.position, net_check::staged_net(sim, sim.fighters[1].feet, 40).position) << "held at the cap";
  EXPECT_LT(held.velocity.y, launched.velocity.y);
  EXPECT_GT(glm::length(held.position - chest), 2.0f);
}

// A record that meets the checks of its still.
Value good_record(std::string_view name, NetStage stage) {
  // The stages are spelled out here and not taken from local_netted and rival_netted, so a mistake
  // in those functions cannot hide in the expected records.
  const bool local = stage == NetStage::Hip || stage == NetStage::Scoped || stage == NetStage::Knife;
  // Cut is left out although the rival is still netted in its first 40 frames: its stills are
  // taken after the net has come off. Their records show one fallen net and none worn.
  const bool rival = stage == NetStage::Caught || stage == NetStage::Side || stage == NetStage::Crouch || stage == NetStage::Shooter;
  const bool flying = stage == NetStage::Flight || stage == NetStage::Near;
  Object o;
  o["file"] = std::string(name) + ".png";
  o["stage"] = net_check::stage_name(stage);
  o["frame_in_scene"] = std::uint64_t{0};
  o["local_netted"] = local;
  o["rival_netted"] = rival;
  o["scoped"] = stage == NetStage::Scoped;
  o["knife_out"] = stage == NetStage::Knife;
  // Counts are stored as unsigned integers because the checks look at the type too: a count of 1.0
  // fails.
  o["sim_nets"] = std::uint64_t{flying ? 1u : 0u};
  o["flight_visuals"] = std::uint64_t{flying ? 1u : 0u};
  o["fallen_nets"] = std::uint64_t{stage == NetStage::Cut ? 1u : 0u};
  o["nets_worn"] = std::uint64_t{rival ? 1u : 0u};
  o["overlay_alpha"] = local ? 1.0f : 0.0f;
  // Three cases: the knife stage asks for the cut alone, the other two netted stages ask for the
  // swap first, and everywhere else the prompt is empty.
  o["prompt"] = stage == NetStage::Knife ? "NETTED - FIRE (LMB) TO CUT FREE" : local ? "NETTED - SWAP TO KNIFE (3), FIRE (LMB) TO CUT" : "";
  return o;
}

// Collects the files and records through still_at, so the run follows the timetable and holds all
// 17 stills in the order they are taken.
net_check::NetCheck good_run() {
  net_check::NetCheck run;
  for (std::uint32_t n = 0; n <= net_check::LAST_STAGED + 1; ++n) {
    if (const net_check::StillRow* row = net_check::still_at(n)) {
      run.files.push_back(std::string(row->name) + ".png");
      run.states.push_back(good_record(row->name, row->stage));
    }
  }
  return run;
}

// Finds the record by its file name and overwrites one fact. A name that matches no record changes
// nothing, and a case that expects a failure would then see the run pass.
void set(net_check::NetCheck& run, std::string_view still, const char* key, Value value) {
  for (Value& state : run.states) {
    Object& o = std::get<Object>(state.v);
    if (std::get<std::string>(o.at("file").v) == std::string(still) + ".png") o[key] = value;
  }
}

// The reference points into the report, so the report has to be a named variable that outlives it.
// passed_of returns a plain bool and can take a temporary.
const Object& checks_of(const Value& report) { return std::get<Object>(std::get<Object>(report.v).at("checks").v); }
bool passed_of(const Value& report) { return std::get<bool>(std::get<Object>(report.v).at("passed").v); }

TEST(NetCheckVerdict, EveryCheckHoldsOnAGoodRunAndFailsWithOneFactFlipped) {
  const Value good = net_check::report(good_run(), true);
  EXPECT_TRUE(passed_of(good));
  for (const auto& [key, held] : checks_of(good)) EXPECT_TRUE(std::get<bool>(held.v)) << key;
  // Pins the number of checks, so one that is added or dropped has to be reflected in the table
  // below.
  EXPECT_EQ(checks_of(good).size(), 7u);

  // Every comparison with NaN is false, so an alpha check written as a test for being too low
  // would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row changes one fact of one still and names the single check that should fail. An alpha
  // of 0.95 is not yet a full overlay and 0.02 is not yet clear. The swap prompt on the knife
  // still shows two checks reading the same text: it satisfies the overlay check and fails the
  // knife check.
  const struct {
    const char* still;
    const char* key;
    Value value;
    const char* fails;
  } cases[] = {
      {"01-flight-folded", "sim_nets", std::uint64_t{0}, "flying"},
      {"17-flight-closeup", "flight_visuals", std::uint64_t{2}, "flying"},
      {"02-flight-opening", "sim_nets", 1.0, "flying"},  // a number that is no integer
      {"04-caught-landing", "rival_netted", false, "caught"},
      {"11-caught-through-scope", "nets_worn", std::uint64_t{0}, "caught"},
      {"08-cut-falling", "rival_netted", true, "falling"},
      {"10-cut-fading", "fallen_nets", std::uint64_t{0}, "falling"},
      {"09-cut-slumped", "nets_worn", std::uint64_t{1}, "falling"},
      {"12-local-netted-hip", "overlay_alpha", 0.95f, "overlaid"},
      {"13-local-netted-scoped", "overlay_alpha", nan, "overlaid"},
      {"14-local-netted-knife", "overlay_alpha", Value{}, "overlaid"},
      {"14-local-netted-knife", "prompt", "NETTE", "overlaid"},
      {"12-local-netted-hip", "prompt", "netted - swap", "overlaid"},
      {"12-local-netted-hip", "local_netted", false, "overlaid"},
      {"13-local-netted-scoped", "scoped", false, "scoped"},
      {"14-local-netted-knife", "knife_out", false, "knife"},
      {"14-local-netted-knife", "prompt", "NETTED - SWAP TO KNIFE (3), FIRE (LMB) TO CUT", "knife"},
      {"16-clear-again", "overlay_alpha", 0.02f, "clear"},
      {"16-clear-again", "overlay_alpha", Value{}, "clear"},
      {"16-clear-again", "nets_worn", std::uint64_t{1}, "clear"},
      {"05-caught-front", "rival_netted", "true", "caught"},  // a value of another type
  };
  for (const auto& c : cases) {
    // A fresh run for each row keeps the changes from piling up.
    net_check::NetCheck run = good_run();
    set(run, c.still, c.key, c.value);
    const Value out = net_check::report(run, true);
    EXPECT_FALSE(passed_of(out)) << c.still << " " << c.key;
    // The check named by the row must fail and the other six must hold, so a change that spills
    // over into a second check is caught as well.
    for (const auto& [key, held] : checks_of(out))
      EXPECT_EQ(std::get<bool>(held.v), key != c.fails) << c.still << " " << c.key << ": " << key;
  }
}

// This still is taken at frame 819, while the overlay is still rising, so its alpha has no fixed
// value to test. Its file still counts towards the 17.
TEST(NetCheckVerdict, TheEasingInStillTakesPartInNoCheck) {
  net_check::NetCheck run = good_run();
  set(run, "15-local-netted-easing-in", "overlay_alpha", 0.1f);
  set(run, "15-local-netted-easing-in", "local_netted", false);
  EXPECT_TRUE(passed_of(net_check::report(run, true)));
}

// Passing needs three things together: the checks, the word that the files are on disk, and the
// full number of files. Each part of the test takes one of them away.
TEST(NetCheckVerdict, AllChecksHoldingIsNotEnoughWithoutEveryStillOnDisk) {
  const Value missing = net_check::report(good_run(), false);
  EXPECT_FALSE(passed_of(missing));
  for (const auto& [key, held] : checks_of(missing)) EXPECT_TRUE(std::get<bool>(held.v)) << key;
  net_check::NetCheck short_run = good_run();
  short_run.files.pop_back();
  EXPECT_FALSE(passed_of(net_check::report(short_run, true))) << "16 files";
  net_check::NetCheck no_record = good_run();
  // The first record belongs to the folded net in flight. Its file name stays in the list, so the
  // flying check has to notice the absent record by itself.
  no_record.states.erase(no_record.states.begin());
  const Value out = net_check::report(no_record, true);
  EXPECT_FALSE(std::get<bool>(checks_of(out).at("flying").v)) << "a missing record fails its check";
  EXPECT_EQ(std::get<std::string>(std::get<Object>(out.v).at("visual_review_required").v).substr(0, 14), "Open every PNG");
}

}  // namespace
