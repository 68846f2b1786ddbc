/*
 * Checks the steps that check runs share: finding the output directory in the arguments, preparing
 * it, queueing stills, and writing the report and the adapter's name. A failure that a run cannot
 * go on from ends the process, so those cases are death tests, which make the call in a child
 * process and match its error output. Tests that touch the disk start from fresh_dir, so leftovers
 * of an earlier run do not matter. The option's name is passed along throughout because the
 * messages are built from it.
 */
#include "client/check_frame/frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using check_frame::Absent;
using check_frame::DirArg;
using check_frame::Missing;

// Whatever is at this path is deleted first, so each test needs a name of its own; two tests
// sharing one could remove each other's files when run in parallel. The directory stays on disk
// after the test.
std::filesystem::path fresh_dir(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are on disk; text mode on Windows would turn \r\n into \n
  // and hide a difference.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ArgCase {
  const char* name;
  std::vector<std::string> args;
  DirArg expected;
};

TEST(CheckFrame, ReadsTheOutputDirectoryAfterTheFirstWholeOption) {
  const std::string needs = "--pyro-check requires an output directory";
  // The first element is the program path and is skipped, so an option standing there is Absent. A
  // following word that starts with two dashes gives Missing, while "-" and "-x" are taken as
  // paths. An empty argument still counts as given.
  const ArgCase cases[] = {
      {"absent", {"vantor", "--net-check", "out"}, Absent{}},
      {"with equals sign is not the option", {"vantor", "--pyro-check=out"}, Absent{}},
      {"the program path is not an option", {"--pyro-check", "out"}, Absent{}},
      {"directory", {"vantor", "--pyro-check", "out"}, std::filesystem::path("out")},
      {"first occurrence counts", {"vantor", "--pyro-check", "a", "--pyro-check", "b"}, std::filesystem::path("a")},
      {"last argument", {"vantor", "--pyro-check"}, Missing{needs}},
      {"another option after it", {"vantor", "--pyro-check", "--net-check"}, Missing{needs}},
      {"a lone dash is a directory", {"vantor", "--pyro-check", "-"}, std::filesystem::path("-")},
      {"one dash then more", {"vantor", "--pyro-check", "-x"}, std::filesystem::path("-x")},
      {"empty is the current directory", {"vantor", "--pyro-check", ""}, std::filesystem::path("")},
  };
  for (const ArgCase& c : cases) {
    const DirArg got = check_frame::read_output_dir(c.args, "--pyro-check");
    // index() tells which of the three alternatives is held. The ASSERT stops the test on a
    // mismatch, before std::get below could throw for the wrong one.
    ASSERT_EQ(got.index(), c.expected.index()) << c.name;
    if (const auto* dir = std::get_if<std::filesystem::path>(&got)) {
      EXPECT_EQ(*dir, std::get<std::filesystem::path>(c.expected)) << c.name;
    }
    if (const auto* missing = std::get_if<Missing>(&got)) {
      EXPECT_EQ(missing->message, std::get<Missing>(c.expected).message) << c.name;
    }
  }
}

TEST(CheckFrame, MessagesNameTheRunByItsOption) {
  // This message keeps the option's dashes; the other two drop them, so --map-check becomes
  // map-check.
  EXPECT_EQ(check_frame::requires_message("--death-check"), "--death-check requires an output directory");
  EXPECT_EQ(check_frame::directory_message("--impact-check"), "Cannot create impact-check directory");
  EXPECT_EQ(check_frame::report_message("--map-check"), "Cannot write map-check report");
}

TEST(CheckFrame, InstallMakesTheDirectoryClearsAnOldReportAndFixesTheClock) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_install") / "a" / "b";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "report.json") << "{}";
  ecs::App app;
  const std::optional<std::filesystem::path> got =
      check_frame::install_dir(app, {"vantor", "--impact-check", dir.string()}, "--impact-check");
  ASSERT_TRUE(got);
  EXPECT_TRUE(std::filesystem::is_directory(*got));
  // With the old report gone, a report found after a run cannot be left over from the run before.
  EXPECT_FALSE(std::filesystem::exists(*got / "report.json"));
  // With a manual step set, time advances by CHECK_FRAME_TIME per frame, however long the frame
  // really takes.
  EXPECT_EQ(app.world().resource<ecs::TimeUpdateStrategy>().manual, ecs::CHECK_FRAME_TIME);

  // Without the option nothing is returned and the app keeps its normal clock, so an ordinary
  // start is not affected.
  ecs::App untouched;
  EXPECT_FALSE(check_frame::install_dir(untouched, {"vantor"}, "--impact-check"));
  EXPECT_FALSE(untouched.world().resource<ecs::TimeUpdateStrategy>().manual);
}

TEST(CheckFrameDeathTest, AMissingDirectoryOrOneThatCannotBeMadeEndsTheProgram) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_blocked");
  // A plain file in the middle of a path blocks making a directory below it for every user,
  // whereas a permission bit would not stop root.
  std::ofstream(dir / "file") << "x";
  ecs::App app;
  EXPECT_DEATH(check_frame::install_dir(app, {"vantor", "--knife-check"}, "--knife-check"),
               "--knife-check requires an output directory");
  EXPECT_DEATH(check_frame::install_dir(app, {"vantor", "--knife-check", (dir / "file" / "sub").string()}, "--knife-check"),
               "Cannot create knife-check directory: ");
}

TEST(CheckFrame, QueuedStillsClearTheirOldFileAndCountOnDiskOnlyAsFiles) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_stills");
  std::ofstream(dir / "01-a.png") << "old";
  engine::Screenshots shots;
  std::vector<std::string> taken;
  // Queueing removes the old file at once, adds the full path to shots.requested and the bare name
  // to taken. Since the old file is gone by then, one found there later is a new still.
  check_frame::queue_check_shot(shots, dir, "01-a.png", "--impact-check", taken);
  check_frame::queue_check_shot(shots, dir, "02-b.png", "--impact-check", taken);
  EXPECT_FALSE(std::filesystem::exists(dir / "01-a.png"));
  EXPECT_EQ(shots.requested, (std::vector<std::filesystem::path>{dir / "01-a.png", dir / "02-b.png"}));
  EXPECT_EQ(taken, (std::vector<std::string>{"01-a.png", "02-b.png"}));
  EXPECT_FALSE(check_frame::stills_on_disk(dir, taken));
  // No renderer runs here, so the test writes the files that the screenshots would have made.
  std::ofstream(dir / "01-a.png") << "new";
  // The name now exists but as a directory, so a bare check for existence would wrongly pass.
  std::filesystem::create_directory(dir / "02-b.png");
  EXPECT_FALSE(check_frame::stills_on_disk(dir, taken)) << "a directory is not a still";
  std::filesystem::remove(dir / "02-b.png");
  std::ofstream(dir / "02-b.png") << "new";
  EXPECT_TRUE(check_frame::stills_on_disk(dir, taken));
}

TEST(CheckFrameDeathTest, AnOldStillThatCannotBeClearedEndsTheRun) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_held");
  std::filesystem::create_directories(dir / "01-a.png" / "inside");
  // The text is a regular expression: .* covers the temporary directory, which differs between
  // machines. The exit code must be exactly 1, while EXPECT_DEATH accepts any failing end.
  EXPECT_EXIT(check_frame::clear_old_still(dir / "01-a.png", "--impact-check"), testing::ExitedWithCode(1),
              "--impact-check: cannot clear the old .*01-a.png for its new still: ");
}

TEST(CheckFrame, AnOldStillIsReplacedAndAMissingOneIsFine) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_clear");
  std::ofstream(dir / "a.png") << "old";
  check_frame::clear_old_still(dir / "a.png", "--hunt-view");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
  // There is nothing to clear here, and the call must simply return; ending the process would take
  // the whole test program down.
  check_frame::clear_old_still(dir / "none.png", "--hunt-view");
}

TEST(CheckFrameDeathTest, AFolderOfTheStillsNameEndsWithStatus1AndStays) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_folder");
  std::filesystem::create_directories(dir / "b.png" / "inside");
  // std::filesystem::remove deletes an empty directory without complaint, so clear_old_still must
  // tell folders from files itself. In b.png the entry inside would make remove fail anyway; c.png
  // tests the harder case.
  std::filesystem::create_directories(dir / "c.png");
  EXPECT_EXIT(check_frame::clear_old_still(dir / "b.png", "--hunt-view"), testing::ExitedWithCode(1),
              "--hunt-view: cannot clear the old .*b.png for its new still: ");
  // The call ran in a child process, but the disk is shared, so a folder deleted there would be
  // missing here too.
  EXPECT_TRUE(std::filesystem::exists(dir / "b.png" / "inside"));
  EXPECT_EXIT(check_frame::clear_old_still(dir / "c.png", "--hunt-view"), testing::ExitedWithCode(1),
              "--hunt-view: cannot clear the old .*c.png for its new still: ");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "c.png")) << "an empty folder is no old still either";
}

TEST(CheckFrame, WritesTheReportWithTheOneWriter) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_report");
  report_json::Object report;
  report["b"] = 0.1f;
  report["a"] = true;
  check_frame::write_report(dir, report, "--impact-check");
  // Keys come out sorted, although b was set first. 0.1f is widened to double and printed in full,
  // hence the long number, and no newline follows the last brace.
  EXPECT_EQ(read_file(dir / "report.json"), "{\n  \"a\": true,\n  \"b\": 0.10000000149011612\n}");
}

TEST(CheckFrameDeathTest, AReportThatCannotBeWrittenEndsTheProgram) {
  const std::filesystem::path dir = fresh_dir("vantor_check_frame_report_held");
  // A directory that already has the report's name makes opening the file fail.
  std::filesystem::create_directory(dir / "report.json");
  EXPECT_DEATH(check_frame::write_report(dir, report_json::Object{}, "--impact-check"), "Cannot write impact-check report: ");
}

TEST(CheckFrame, NamesTheAdapterAsTheReportsDo) {
  // The fields are name, vendor and version, in that order. llvmpipe is Mesa's software renderer,
  // so its device type is Cpu; the graphics card below is given as Other.
  const render::AdapterInfo software{"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "4.5 (Core Profile) Mesa 22.3.6"};
  const render::AdapterInfo card{"AMD Radeon RX 6600", "AMD", "4.6"};
  EXPECT_EQ(check_frame::renderer_text(software), "native llvmpipe (LLVM 15.0.6, 256 bits); deterministic 60 Hz frame time");
  EXPECT_EQ(check_frame::adapter_text(software), "llvmpipe (LLVM 15.0.6, 256 bits) / Gl / Cpu");
  EXPECT_EQ(check_frame::adapter_text(card), "AMD Radeon RX 6600 / Gl / Other");
  // The JSON uses the same backend and device words as adapter_text, with its keys in alphabetical
  // order.
  EXPECT_EQ(report_json::write(check_frame::adapter_value(card)),
            "{\n  \"backend\": \"Gl\",\n  \"device_type\": \"Other\",\n  \"name\": \"AMD Radeon RX 6600\",\n"
            "  \"vendor\": \"AMD\",\n  \"version\": \"4.6\"\n}");
}

}  // namespace
