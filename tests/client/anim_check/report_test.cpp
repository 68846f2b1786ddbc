// When the animation check reports: at clock 3040 once every still is on disk, else at 3280 with
// "files_complete" false; the exit status follows "all_passed".
#include "client/anim_check/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/anim_check/cases.h"
#include "engine/engine/engine.h"

namespace {

// Sets up the end of a run in which everything passed: each shot of each case has a passed capture
// record, an expected file name and a file on disk. A test then spoils one of these, or none, and
// drives the clock by hand. The process id in the directory name keeps test processes that run
// side by side apart.
struct Finish : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor_anim_report_" + std::to_string(::getpid()));
  ecs::World world;

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    world.insert_resource(engine::Screenshots{});
    world.insert_resource(ecs::Events<ecs::AppExit>{});
    anim_check::AnimCheck check;
    check.dir = dir;
    // The idle figure as measured: on its soles, its head at the body's height.
    check.standing_low = -0.01f;
    check.standing_high = 1.86f;
    for (std::size_t i = 0; i < anim_check::CASES.size(); ++i)
      for (const anim_check::AnimShot& shot : anim_check::CASES[i].shots) {
        const std::string file = anim_check::still_name(i, shot);
        check.captures.push_back(anim_check::capture_record(file, anim_check::CASES[i].name, shot.label, true, std::nullopt));
        check.files.push_back(file);
        std::ofstream(dir / file) << "png";
      }
    world.insert_resource(std::move(check));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs one capture step at the given clock and returns the exit code it sent, or nothing if it
  // sent none. Reading from cursor 0 takes in each exit event the world still holds, and the last
  // one wins.
  std::optional<int> capture_at(std::uint32_t clock) {
    world.resource_mut<anim_check::AnimCheck>()->clock = clock;
    anim_check::capture(world);
    std::optional<int> code;
    std::uint64_t cursor = 0;
    world.resource<ecs::Events<ecs::AppExit>>().read(cursor, [&](const ecs::AppExit& e) { code = e.code; });
    return code;
  }
  // Empty while report.json does not exist: the stream then fails to open and both iterators
  // already stand at the end.
  std::string report() const {
    std::ifstream file(dir / "report.json");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

TEST_F(Finish, EveryStillOnDiskReportsAtClock3040AndPasses) {
  EXPECT_FALSE(capture_at(2980));
  EXPECT_FALSE(capture_at(3039));
  EXPECT_TRUE(report().empty());
  EXPECT_EQ(capture_at(3040), 0);
  EXPECT_NE(report().find("\"files_complete\": true"), std::string::npos) << report();
  EXPECT_NE(report().find("\"all_passed\": true"), std::string::npos) << report();
}

// A staged fault: the idle figure measured sunk half a metre into the ground fails the run.
TEST_F(Finish, ASunkFigureFailsTheRun) {
  // Both ends move down together, from -0.01 and 1.86 to -0.5 and 1.35, so the figure stays about
  // 1.85 tall and only its place is wrong.
  world.resource_mut<anim_check::AnimCheck>()->standing_low = -0.5f;
  world.resource_mut<anim_check::AnimCheck>()->standing_high = 1.35f;
  EXPECT_EQ(capture_at(3040), 1);
  EXPECT_NE(report().find("\"standing_held\": false"), std::string::npos) << report();
  EXPECT_NE(report().find("\"all_passed\": false"), std::string::npos) << report();
}

TEST_F(Finish, AMissingStillWaitsUntilClock3280AndFails) {
  // Only the file goes; its capture record and its expected name stay in the check.
  std::filesystem::remove(dir / "05-strafe-b.png");
  EXPECT_FALSE(capture_at(3040));
  EXPECT_FALSE(capture_at(3279));
  EXPECT_EQ(capture_at(3280), 1);
  EXPECT_NE(report().find("\"files_complete\": false"), std::string::npos) << report();
  EXPECT_NE(report().find("\"all_passed\": false"), std::string::npos) << report();
}

}  // namespace
