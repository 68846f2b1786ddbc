/*
 * Checks the pyrotechnics check's tables and its verdict as plain function calls, with no renderer
 * or world. One row index ties everything together: the schedule, the burst a row sends and its
 * capture record all follow the order of STILLS. The verdict tests start from a set of records
 * that passes and spoil one thing at a time, so a failure points at a single rule. The last test
 * also touches the disk, in a temporary directory of its own.
 */
#include "client/pyro_check/pyro_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/check_frame/frame.h"

namespace {

using pyro_check::PyroEvent;
using report_json::Object;
using report_json::Value;

TEST(PyroCheckRows, EventsFireStillsAreTakenAndRowsClearOnTheirFrames) {
  // A ready frame other than 0 shows that the whole schedule is shifted by it: row 0 fires at 140
  // + 30 = 170 and is taken at 190.
  const std::uint32_t R = 140;
  const std::array<std::uint32_t, 12> events = {30, 72, 98, 142, 167, 201, 250, 344, 606, 643, 674, 699};
  // Each event comes 22 frames after the still before it, as in 50 to 72. The wait from event to
  // still differs by row, from 3 frames (142 to 145) to 240 (344 to 584), so changing one wait
  // moves all later rows.
  const std::array<std::uint32_t, 12> stills = {50, 76, 120, 145, 179, 228, 322, 584, 621, 652, 677, 713};
  const auto frames = pyro_check::schedule(R);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].event, R + events[i]) << pyro_check::STILLS[i].file;
    EXPECT_EQ(frames[i].still, R + stills[i]) << pyro_check::STILLS[i].file;
  }
  // The last row is cleared two frames after its still at R + 713.
  EXPECT_EQ(frames.back().cleared, R + 715);
}

TEST(PyroCheckRows, TheViewsFieldsOfViewAndTheDownRows) {
  // The angles are in radians: 0.5329701 is about 30.5 degrees, and 1.2870022 is twice the
  // arctangent of 0.75, about 73.7 degrees.
  EXPECT_NEAR(pyro_check::vertical_fov(pyro_check::view_row(pyro_check::PyroView::ScopedView).half_angle), 0.5329701f, 1e-6f);
  EXPECT_NEAR(pyro_check::vertical_fov(pyro_check::view_row(pyro_check::PyroView::WideView).half_angle), 1.2870022f, 1e-6f);
  EXPECT_NEAR(pyro_check::vertical_fov(pyro_check::view_row(pyro_check::PyroView::WreckView).half_angle), 1.2870022f, 1e-6f);
  for (std::size_t i = 0; i < pyro_check::STILL_COUNT; ++i)
    EXPECT_EQ(pyro_check::down_row(i), pyro_check::STILLS[i].event == PyroEvent::Down) << pyro_check::STILLS[i].file;
}

TEST(PyroCheckRows, EachRowSendsItsOwnBurst) {
  const float yaw = 0.3f;
  EXPECT_FALSE(pyro_check::burst_of(0, yaw)) << "the intact drone";
  EXPECT_FALSE(pyro_check::burst_of(10, yaw)) << "a rocket in flight is a rocket of the match, no burst";
  // Both clangs strike the same point and differ only in their seed; the shot comes from the eye
  // of the first view.
  for (const auto [row, seed] : {std::pair<std::size_t, std::uint64_t>{1, 8}, {2, 9}}) {
    const std::optional<pyro::Burst> clang = pyro_check::burst_of(row, yaw);
    ASSERT_TRUE(clang);
    const auto& hit = std::get<pyro::Burst::HullHit>(clang->value);
    EXPECT_EQ(hit.seed, seed);
    EXPECT_EQ(hit.point, pyro_check::CLANG_AT);
    EXPECT_EQ(hit.centre, pyro_check::DRONE_AT);
    EXPECT_EQ(hit.from, pyro_check::VIEWS[0].eye);
  }
  const std::optional<pyro::Burst> down = pyro_check::burst_of(3, yaw);
  ASSERT_TRUE(down);
  const auto& d = std::get<pyro::Burst::DroneDown>(down->value);
  EXPECT_EQ(d.model, 0);
  EXPECT_EQ(d.seed, 11u);
  EXPECT_EQ(d.position, pyro_check::DRONE_AT);
  // The drone is turned half a turn beyond the given yaw, about the Y axis. For yaw 0.3 the
  // quaternion has y = 0.989 and w = -0.149. The negated quaternion would be the same rotation but
  // would fail here, because the signs are compared.
  const float a = yaw + 3.14159265f;
  EXPECT_NEAR(d.rotation.y, std::sin(0.5f * a), 1e-6f);
  EXPECT_NEAR(d.rotation.w, std::cos(0.5f * a), 1e-6f);
  EXPECT_EQ(d.rotation.x, 0.0f);
  const std::optional<pyro::Burst> blast = pyro_check::burst_of(9, yaw);
  ASSERT_TRUE(blast);
  EXPECT_EQ(std::get<pyro::Burst::Blast>(blast->value).seed, 5u);
  EXPECT_EQ(std::get<pyro::Burst::Blast>(blast->value).position, pyro_check::ROCKET_BLAST_AT);
  // Drone B turns to face the camera.
  EXPECT_NEAR(std::fabs(pyro_check::drone_yaw(pyro_check::DRONE_AT + glm::vec3(0, 0, 5))), 3.14159265f, 1e-5f);
  // Yaw 0 faces -Z. A camera on the +Z side needs half a turn, where plus and minus pi are the
  // same heading, hence the fabs above.
  EXPECT_NEAR(pyro_check::drone_yaw(pyro_check::DRONE_AT + glm::vec3(0, 0, -5)), 0.0f, 1e-6f);
}

// One passing record per row, in the order of STILLS, so a record's index is its row. Rows with an
// event get 40 sprites, and the down rows get 9 wreck pieces, the fewest that pass.
std::vector<Value> good_captures() {
  std::vector<Value> out;
  for (const pyro_check::StillRow& row : pyro_check::STILLS)
    out.push_back(pyro_check::capture_record(row, row.event == PyroEvent::None ? 0 : 40, row.event == PyroEvent::Down ? 9 : 0));
  return out;
}

// Throws when the key is missing or is not a bool, so a renamed report field fails the test
// instead of reading as false.
bool key(const Value& report, const char* name) { return std::get<bool>(std::get<Object>(report.v).at(name).v); }

TEST(PyroCheckVerdict, ThresholdsAndThePassRule) {
  pyro_check::PyroCheck run;
  run.captures = good_captures();
  const Value good = pyro_check::report(run, true, "native x; deterministic 60 Hz frame time");
  EXPECT_TRUE(key(good, "all_passed"));
  EXPECT_EQ(std::get<std::string>(std::get<Object>(good.v).at("renderer").v), "native x; deterministic 60 Hz frame time");

  // Starts from a fresh good set on each call, so cases cannot affect each other.
  const auto flipped = [](std::size_t row, const char* field, Value v) {
    std::vector<Value> c = good_captures();
    std::get<Object>(c[row].v)[field] = std::move(v);
    return c;
  };
  const struct {
    const char* name;
    std::vector<Value> captures;
    bool bursts, wrecks;
  } cases[] = {
      {"9 wreck pieces pass", good_captures(), true, true},
      {"8 wreck pieces fail", flipped(4, "wreck_pieces", std::uint64_t{8}), true, false},
      {"a floating-point count fails", flipped(5, "wreck_pieces", 12.0), true, false},
      {"the intact drone is not tested for sprites", flipped(0, "particles", std::uint64_t{0}), true, true},
      {"a clang without sprites fails", flipped(1, "particles", std::uint64_t{0}), false, true},
      {"a flight without sprites fails", flipped(11, "particles", std::uint64_t{0}), false, true},
      {"a negative count fails", flipped(9, "particles", -3), false, true},
      {"a record without an event is tested", flipped(2, "event", Value{}), true, true},
      {"no records", {}, true, true},
  };
  // Both verdicts are checked for each case, so a fault in one must leave the other alone: 8
  // pieces in row 4 fail the wrecks but not the bursts. Counts must be whole and not negative,
  // which is why 12.0 fails although it is above 9. With no records, both hold because there is
  // nothing to contradict them.
  for (const auto& c : cases) {
    EXPECT_EQ(pyro_check::bursts_drew(c.captures), c.bursts) << c.name;
    EXPECT_EQ(pyro_check::wrecks_drew(c.captures), c.wrecks) << c.name;
  }

  pyro_check::PyroCheck eleven;
  eleven.captures = good_captures();
  eleven.captures.pop_back();
  EXPECT_FALSE(key(pyro_check::report(eleven, true, ""), "all_passed")) << "11 records";
  EXPECT_FALSE(key(pyro_check::report(run, false, ""), "all_passed")) << "a still not on disk";
  // With no captures the partial verdicts all read true, so all_passed cannot be just their
  // conjunction; a run that timed out must still fail.
  pyro_check::PyroCheck timed_out;
  timed_out.timed_out = true;
  const Value none = pyro_check::report(timed_out, true, "");
  EXPECT_FALSE(key(none, "all_passed"));
  EXPECT_TRUE(key(none, "files_complete"));
  EXPECT_TRUE(key(none, "bursts_drew"));
  EXPECT_TRUE(key(none, "wrecks_drew"));
  EXPECT_TRUE(std::get<report_json::Array>(std::get<Object>(none.v).at("captures").v).empty());
}

TEST(PyroCheckVerdict, ARecordWithoutAFileNameNamesNoStillOnDisk) {
  std::vector<Value> c = good_captures();
  std::get<Object>(c[0].v).erase("file");
  std::get<Object>(c[1].v)["file"] = 2;
  const std::vector<std::string> files = pyro_check::capture_files(c);
  // Records without a usable name keep their place in the list, so that index 2 is still the third
  // row.
  ASSERT_EQ(files.size(), 12u);
  EXPECT_EQ(files[2], "03-clang-smoke.png");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-pyro-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is written before it is
  // looked for.
  std::ofstream(dir / "03-clang-smoke.png") << "x";
  EXPECT_TRUE(check_frame::stills_on_disk(dir, {files[2]}));
  EXPECT_FALSE(check_frame::stills_on_disk(dir, {files[0]}));
  EXPECT_FALSE(check_frame::stills_on_disk(dir, {files[1]}));
  std::filesystem::remove_all(dir);
}

}  // namespace
