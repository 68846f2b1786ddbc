/*
 * Starts the real executable with one-shot queries, bad values and clashing options, and checks
 * how it ends. Most tests hand a table of rows to expect_cases, which runs a child process for
 * each row and compares both streams and the status with the message constants or a literal. The
 * last two tests call child::run_vantor themselves, because they look for a piece of text, present
 * or absent, instead of a whole stream. Status 0 goes with an answered query, 2 with a refused
 * option and 101 with a folder that cannot be made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/child_process.h"

namespace {

// These texts are compared whole, so the closing newline counts, and so does the missing full stop
// in SEAT_MESSAGE.
constexpr const char* MAP_MESSAGE = "--map requires a known arena slug, such as courtyard or night-shuttle.\n";
constexpr const char* SPECTATE_MESSAGE = "--spectate requires <host:port|auto>.\n";
constexpr const char* HUNT_MESSAGE =
    "Virezuv Edera Hunt: offline play is --hunt; the online room is --server PORT --mode hunt. "
    "The AI-HUNT server prototype is separate.\n";
constexpr const char* HUNT_STAGE_MESSAGE =
    "--hunt-stage is the dev start of the online Hunt: use --server PORT --mode hunt.\n";
constexpr const char* SEAT_MESSAGE = "--seat expects a-sniper, b-sniper, a-drone, or b-drone\n";
constexpr const char* WINDOW_POSITION_MESSAGE = "--window-position requires XxY, such as 0x40.\n";

// Rows fill these fields by position, so a new field belongs at the end or every table must
// change.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Runs each case with a console (both streams piped) and checks both streams and the exit status. The
// cases end before any role starts; which role runs is checked in-process (dispatch_test.cpp).
void expect_cases(const std::vector<Case>& cases) {
  // A mismatch does not stop the loop: the checks are EXPECTs, so one run reports every failing
  // row.
  for (const Case& c : cases) {
    std::string line;
    // Brackets show where each argument starts and ends; the blank value reads "vantor
    // [--spectate] [   ]".
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    // The trace lasts until the end of the loop body and names the command line in each failure of
    // this row.
    SCOPED_TRACE("vantor" + line);
    const child::Result result = child::run_vantor(c.args);
    EXPECT_EQ(result.status, c.status) << "\n" << child::ending(result);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// A query is answered even beside a bad option: "--map moon" with --version still gives 0. The
// exception is --matchmaker-version, which comes after the map check and ends with 2. Of
// --protocol and --version together, the version is printed although it stands second.
TEST(Launch, OneShotQueriesWinOverEverythingElse) {
  expect_cases({
      {{"--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--protocol"}, 0, "7\n", ""},
      {{"--protocol", "--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--server", "9000", "--map", "moon", "--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--spectate", "auto:", "--protocol"}, 0, "7\n", ""},
      {{"--matchmaker-version"}, 0, "q1\n", ""},
      {{"--matchmaker-version", "--map", "moon"}, 2, "", MAP_MESSAGE},
  });
}

// An option is not taken as the value of the one before it, so "--map --server 9000" counts as a
// map without a name. "auto:Duel" has the colon and gets the message that quotes it, while
// "autopilot" has none and gets the general one. Seat names are matched with their case.
TEST(Launch, SharedOptionMessages) {
  expect_cases({
      {{"--map", "moon"}, 2, "", MAP_MESSAGE},
      {{"--map"}, 2, "", MAP_MESSAGE},
      {{"--map", "--server", "9000"}, 2, "", MAP_MESSAGE},
      {{"--spectate", "auto:"}, 2, "", "--spectate auto: is not a pyramid.\n"},
      {{"--spectate", "auto:Duel"}, 2, "", "--spectate auto:Duel is not a pyramid.\n"},
      {{"--spectate", "autopilot"}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate", "   "}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate", "--connect"}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate"}, 2, "", SPECTATE_MESSAGE},
      {{"--seat", "A-SNIPER"}, 2, "", SEAT_MESSAGE},
      {{"--seat", "duel:6"}, 2, "", SEAT_MESSAGE},
      {{"--seat", "--server", "9000"}, 2, "", SEAT_MESSAGE},
  });
}

// --hunt is refused beside --server with or without "--mode hunt". --hunt-stage fails when the
// mode is missing, as in "--server 9000 --hunt-stage", and also when both are there but --connect
// is added.
TEST(Launch, HuntRules) {
  expect_cases({
      {{"--map", "lantern_wilds", "--connect", "host:1"}, 2, "", HUNT_MESSAGE},
      {{"--hunt", "--spectate", "auto"}, 2, "", HUNT_MESSAGE},
      {{"--hunt", "--server", "9000", "--mode", "hunt"}, 2, "", HUNT_MESSAGE},
      {{"--hunt", "--server", "9000"}, 2, "", HUNT_MESSAGE},
      {{"--map", "lantern_wilds", "--deathmatch-connect", "h:1"}, 2, "", HUNT_MESSAGE},
      {{"--server", "9000", "--mode", "hunt", "--map", "lantern_wilds", "--connect", "h:1"}, 2, "", HUNT_MESSAGE},
      {{"--server", "9000", "--mode", "hunt", "--hunt-stage", "--connect", "h:1"}, 2, "", HUNT_STAGE_MESSAGE},
      {{"--server", "9000", "--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
      {{"--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
      // The hunt rules come before any role.
      {{"--matchmaker", "0.0.0.0:7700", "--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
  });
}

// Rows with several faults show which check comes first, since only one message is printed. In the
// first row the valid second map does not rescue the bad first one.
TEST(Launch, FirstOccurrenceAndCheckOrder) {
  expect_cases({
      {{"--map", "moon", "--map", "courtyard"}, 2, "", MAP_MESSAGE},
      // Spectate is read before the map, the map before the hunt rules, those before the seat.
      {{"--seat", "x", "--map", "moon", "--spectate", "autox"}, 2, "", SPECTATE_MESSAGE},
      {{"--seat", "x", "--map", "moon"}, 2, "", MAP_MESSAGE},
      {{"--seat", "x", "--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
      // On the client path: map check, then the folders, then the window position, shots, preferences.
      {{"--window-position", "bad", "--map-check"}, 2, "", "--map-check requires an output directory.\n"},
      {{"--preferences-file", "--window-position", "bad"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--preferences-file", "--shots"}, 2, "", "--shots requires an output directory.\n"},
  });
}

// Some values sit just outside a limit, such as a count of 0 where 1 to 200 is allowed.
// "--shots-delay 3" has a number but fails for want of --shots.
TEST(Launch, ClientPathMessages) {
  expect_cases({
      {{"--map-check", "--smoke-test", "checks"}, 2, "", "--map-check requires an output directory.\n"},
      {{"--map-check"}, 2, "", "--map-check requires an output directory.\n"},
      {{"--menu-check"}, 2, "", "--menu-check requires an output directory.\n"},
      {{"--survival-check", "--x"}, 2, "", "--survival-check requires an output directory.\n"},
      // Every option that takes a folder refuses another option as one.
      {{"--smoke-test", "--benchmark"}, 2, "", "--smoke-test requires an output directory.\n"},
      {{"--anim-check", "--window-size", "960x540"}, 2, "", "--anim-check requires an output directory.\n"},
      {{"--capture", "--capture-at", "1"}, 2, "", "--capture requires an output directory.\n"},
      {{"--hunt-preview", "--x"}, 2, "", "--hunt-preview requires an output directory\n"},
      {{"--window-position", "16385x0"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position", "10"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position", "--10x5"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--shots-delay", "3"}, 2, "", "--shots-every, --shots-count and --shots-delay need --shots <directory>.\n"},
      {{"--shots", "--shots-count", "3"}, 2, "", "--shots requires an output directory.\n"},
      {{"--shots", "s", "--shots-count", "0"}, 2, "", "--shots-count requires a number, from 1 to 200.\n"},
      {{"--preferences-file"}, 2, "", "--preferences-file requires a file path.\n"},
      {{"--preferences-file", "--x"}, 2, "", "--preferences-file requires a file path.\n"},
  });
}

// Folders cannot be created under /proc, even by root, so this fails the same way in a container.
// Only the start of each message is checked.
TEST(Launch, UncreatableCheckFolderIsFatal) {
  const child::Result smoke = child::run_vantor({"--smoke-test", "/proc/no-such/folder"});
  EXPECT_EQ(smoke.status, 101) << "\n" << child::ending(smoke);
  EXPECT_EQ(smoke.out, "");
  EXPECT_NE(smoke.err.find("Cannot create smoke output directory: "), std::string::npos) << smoke.err;
  // With a console nobody needs a dialog: no dialog text in the report.
  EXPECT_EQ(smoke.err.find("Vantor could not start."), std::string::npos) << smoke.err;

  const child::Result menu = child::run_vantor({"--menu-check", "/proc/no-such/folder"});
  EXPECT_EQ(menu.status, 101) << "\n" << child::ending(menu);
  EXPECT_NE(menu.err.find("Cannot create menu-check output directory: "), std::string::npos) << menu.err;

  const child::Result survival = child::run_vantor({"--survival-check", "/proc/no-such/folder"});
  EXPECT_EQ(survival.status, 101) << "\n" << child::ending(survival);
  EXPECT_NE(survival.err.find("Cannot create survival-check output directory: "), std::string::npos) << survival.err;
}

// The key comes through the environment in every row and also as an option in two. Each row
// carries one bad option, so an error is printed, and some errors quote their arguments.
TEST(Launch, SpectatorKeyIsNeverEchoed) {
  const std::string key = "s3cret-spectator-key";
  child::Setup setup;
  setup.env = {{"VANTOR_SPECTATOR_KEY", key}};
  // The type is spelled out because a range-for cannot deduce it from nested braces.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--spectator-key", key, "--spectate", "auto", "--map", "moon"},
           {"--spectate", "auto", "--seat", "nobody"},
           {"--spectator-key", key, "--window-position", "bad"},
       }) {
    const child::Result result = child::run_vantor(args, setup);
    EXPECT_EQ(result.status, 2) << "\n" << child::ending(result);
    EXPECT_EQ(result.out.find(key), std::string::npos);
    EXPECT_EQ(result.err.find(key), std::string::npos);
  }
}

}  // namespace
