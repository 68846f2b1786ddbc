// When the knife check reports: not before frame 570 even with every still on disk, at the first frame
// from then on with all of them there, at frame 810 at the latest with "passed" false.
#include "client/knife_check/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/knife_check/script.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace {

// Builds a run that has everything it needs to pass: an entry and a file for each still, with
// facts the verdict accepts. Only the frame number and the files on disk are left to decide when
// `capture` reports and with which code.
struct Finish : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor_knife_report_" + std::to_string(::getpid()));
  ecs::World world;

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    world.insert_resource(simulation::Simulation{});
    world.insert_resource(engine::Screenshots{});
    world.insert_resource(ecs::Events<ecs::AppExit>{});
    knife_check::KnifeCheck check;
    check.dir = dir;
    for (const knife_check::Still& still : knife_check::STILLS) {
      const std::string file = std::string(still.name) + ".png";
      report_json::Object o;
      o["file"] = file;
      o["knife_out"] = still.name == "04-knife-held";
      o["draw"] = 0.0f;
      // The braces fix the stored type as unsigned 64 bit, because the verdict also fails on a
      // fact of the wrong type. Two throws are needed only at the stuck knife.
      o["knife_serial"] = std::uint64_t{still.name == "09-knife-stuck" ? 2u : 1u};
      o["knife_marks"] = std::uint64_t{1};
      check.files.push_back(file);
      check.states.push_back(std::move(o));
      // Three bytes of text will do for a picture: the check passes with them, so it looks for the
      // files and does not decode them.
      std::ofstream(dir / file) << "png";
    }
    world.insert_resource(std::move(check));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One frame's capture at `frame`; the exit code it asked for, if any.
  std::optional<int> capture_at(std::uint32_t frame) {
    world.resource_mut<knife_check::KnifeCheck>()->frame = frame;
    knife_check::capture(world);
    std::optional<int> code;
    // A new cursor on each call reads the events still held from the start, and the last code
    // wins.
    std::uint64_t cursor = 0;
    world.resource<ecs::Events<ecs::AppExit>>().read(cursor, [&](const ecs::AppExit& e) { code = e.code; });
    return code;
  }
  bool reported() const { return std::filesystem::exists(dir / "report.json"); }
};

TEST_F(Finish, EveryStillOnDiskReportsAtFrame570AndPasses) {
  EXPECT_FALSE(capture_at(506));
  EXPECT_FALSE(capture_at(569));
  EXPECT_FALSE(reported());
  EXPECT_EQ(capture_at(570), 0);
  EXPECT_TRUE(reported());
}

TEST_F(Finish, AMissingStillWaitsUntilFrame810AndFails) {
  // The entry stays listed and only the file goes, so it is the disk that holds the report back
  // and turns the verdict to false.
  std::filesystem::remove(dir / "01-rifle.png");
  EXPECT_FALSE(capture_at(570));
  EXPECT_FALSE(capture_at(809));
  EXPECT_FALSE(reported());
  EXPECT_EQ(capture_at(810), 1);
  std::ifstream file(dir / "report.json");
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("\"passed\": false"), std::string::npos) << text;
}

}  // namespace
