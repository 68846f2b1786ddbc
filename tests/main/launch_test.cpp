/*
 * Runs the program as a child process with chosen command lines and compares its exit status,
 * standard output and standard error with fixed expectations. Most tests are tables handed to
 * expect_cases, while the folder and key tests call run_vantor themselves because they need a
 * Setup or a partial match. Status 0 goes with an answered query, 2 with a refused option, 1 with
 * a part that is not in the build and 101 with a folder that cannot be created. A "not available"
 * answer therefore also shows that the options before it were accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/child_process.h"

namespace {

constexpr const char* CLIENT_MISSING = "The game client is not available in this build.\n";
constexpr const char* SERVER_MISSING = "The dedicated server is not available in this build.\n";
constexpr const char* MAP_MESSAGE = "--map requires a known arena slug, such as courtyard or night-shuttle.\n";
constexpr const char* SPECTATE_MESSAGE = "--spectate requires <host:port|auto>.\n";
// The two literals join into one message, so the space that ends the first piece is part of the
// expected text.
constexpr const char* HUNT_MESSAGE =
    "Virezuv Edera Hunt: offline play is --hunt; the online room is --server PORT --mode hunt. "
    "The AI-HUNT server prototype is separate.\n";
constexpr const char* HUNT_STAGE_MESSAGE =
    "--hunt-stage is the dev start of the online Hunt: use --server PORT --mode hunt.\n";
constexpr const char* SEAT_MESSAGE = "--seat expects a-sniper, b-sniper, a-drone, or b-drone\n";
constexpr const char* WINDOW_POSITION_MESSAGE = "--window-position requires XxY, such as 0x40.\n";

// The tables fill this by position, so the field order is fixed: arguments, status, standard
// output, standard error.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Runs each case with a console (both streams piped) and checks both streams and the exit status.
void expect_cases(const std::vector<Case>& cases) {
  // The checks are EXPECT, not ASSERT, so a failing row does not hide the rows after it. The
  // brackets in the trace show where each argument begins and ends, which makes a blank argument
  // visible as [   ].
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    SCOPED_TRACE("vantor" + line);
    const child::Result result = child::run_vantor(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// The queries win wherever they stand and even beside values that are refused on their own, such
// as the map "moon". Between the two, --version beats --protocol although it comes second here.
TEST(Launch, OneShotQueriesWinOverEverythingElse) {
  expect_cases({
      {{"--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--protocol"}, 0, "7\n", ""},
      {{"--protocol", "--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--server", "9000", "--map", "moon", "--version"}, 0, "Vantor 0.7.12\n", ""},
      {{"--spectate", "auto:", "--protocol"}, 0, "7\n", ""},
      {{"--matchmaker-version"}, 0, "q1\n", ""},
      // Options are whole arguments: no equals form, no abbreviation.
      {{"--version=1"}, 1, "", CLIENT_MISSING},
      {{"--VERSION"}, 1, "", CLIENT_MISSING},
  });
}

// Status 1 marks the accepted values. Map slugs pass in capitals, but seat names do not. A lone
// "-" passes as a spectate value, while an argument such as "--connect" does not. A missing value
// is an error for --map and --spectate, yet --seat without one is ignored. Text after "auto:" gets
// its own message that quotes the value.
TEST(Launch, SharedOptionMessages) {
  expect_cases({
      {{"--map", "moon"}, 2, "", MAP_MESSAGE},
      {{"--map"}, 2, "", MAP_MESSAGE},
      {{"--map", "NIGHT-SHUTTLE"}, 1, "", CLIENT_MISSING},
      {{"--spectate", "auto:"}, 2, "", "--spectate auto: is not a pyramid.\n"},
      {{"--spectate", "auto:Duel"}, 2, "", "--spectate auto:Duel is not a pyramid.\n"},
      {{"--spectate", "autopilot"}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate", "   "}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate", "--connect"}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate"}, 2, "", SPECTATE_MESSAGE},
      {{"--spectate", "-"}, 1, "", CLIENT_MISSING},
      {{"--seat", "A-SNIPER"}, 2, "", SEAT_MESSAGE},
      {{"--seat", "duel:6"}, 2, "", SEAT_MESSAGE},
      {{"--seat", "duel:3"}, 1, "", CLIENT_MISSING},
      {{"--seat", "b-drone"}, 1, "", CLIENT_MISSING},
      {{"--seat"}, 1, "", CLIENT_MISSING},
  });
}

// The hunt map with --connect is refused even when the rest describes a valid hunt server.
// --hunt-stage passes only with --server and --mode hunt, and adding --connect to those brings the
// refusal back.
TEST(Launch, HuntRules) {
  expect_cases({
      {{"--map", "lantern_wilds", "--connect", "host:1"}, 2, "", HUNT_MESSAGE},
      {{"--hunt", "--spectate", "auto"}, 2, "", HUNT_MESSAGE},
      {{"--hunt", "--server", "9000", "--mode", "hunt"}, 2, "", HUNT_MESSAGE},
      {{"--server", "9000", "--mode", "hunt", "--map", "lantern_wilds", "--connect", "h:1"}, 2, "", HUNT_MESSAGE},
      {{"--server", "9000", "--mode", "hunt", "--map", "lantern_wilds"}, 1, "", SERVER_MISSING},
      {{"--server", "9000", "--mode", "hunt", "--hunt-stage"}, 1, "", SERVER_MISSING},
      {{"--server", "9000", "--mode", "hunt", "--hunt-stage", "--connect", "h:1"}, 2, "", HUNT_STAGE_MESSAGE},
      {{"--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
      {{"--hunt"}, 1, "", CLIENT_MISSING},
      // The hunt rules come before any role.
      {{"--matchmaker", "0.0.0.0:7700", "--hunt-stage"}, 2, "", HUNT_STAGE_MESSAGE},
  });
}

// Only the first of two equal options counts: "courtyard" followed by "moon" passes because the
// second value is not checked.
TEST(Launch, FirstOccurrenceAndCheckOrder) {
  expect_cases({
      {{"--map", "courtyard", "--map", "moon"}, 1, "", CLIENT_MISSING},
      {{"--map", "moon", "--map", "courtyard"}, 2, "", MAP_MESSAGE},
      // Spectate is read before the map, the map before the seat.
      {{"--seat", "x", "--map", "moon", "--spectate", "autox"}, 2, "", SPECTATE_MESSAGE},
      {{"--seat", "x", "--map", "moon"}, 2, "", MAP_MESSAGE},
      // Client-path options are not read when a role runs.
      {{"--server", "9000", "--window-position", "bad", "--map-check"}, 1, "", SERVER_MISSING},
      {{"--status", "127.0.0.1:7777", "--preferences-file"}, 1, "", "The status query is not available in this build.\n"},
  });
}

// Rows with two roles show which one wins, whatever their order on the command line: matchmaker
// before lobby, lobby before server, server before status. In "--status --server" the second word
// is taken as the value of --status, which leaves --server without a value, so the status query
// runs.
TEST(Launch, RoleOrder) {
  expect_cases({
      {{"--lobby", "7700", "--matchmaker", "0.0.0.0:7701"}, 1, "", "The matchmaker is not available in this build.\n"},
      {{"--server", "9000", "--lobby", "7700"}, 1, "", "The lobby service is not available in this build.\n"},
      {{"--server", "9000", "--matchmaker-version"}, 0, "q1\n", ""},
      {{"--status", "h:1", "--server", "9000"}, 1, "", SERVER_MISSING},
      {{"--server", "9000", "--human-drone"}, 1, "", "The two-against-two room is not available in this build.\n"},
      // A role option with no value after it counts as absent.
      {{"--matchmaker"}, 1, "", CLIENT_MISSING},
      {{"--status", "--server"}, 1, "", "The status query is not available in this build.\n"},
      {{"--lobby", "--server"}, 1, "", "The lobby service is not available in this build.\n"},
  });
}

// The position limits are inclusive: 16384 and -16384 pass and 16385 does not. A comma works as
// the separator as well as "x", and one minus sign is allowed. A check option does not take a
// following "--" word as its directory, so --map-check fails in the first row even though
// --smoke-test has a folder.
TEST(Launch, ClientPathOptions) {
  expect_cases({
      {{"--map-check", "--smoke-test", "checks"}, 2, "", "--map-check requires an output directory.\n"},
      {{"--map-check"}, 2, "", "--map-check requires an output directory.\n"},
      {{"--menu-check"}, 2, "", "--menu-check requires an output directory.\n"},
      {{"--survival-check", "--x"}, 2, "", "--survival-check requires an output directory.\n"},
      {{"--window-position", "16385x0"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position", "10"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position", "--10x5"}, 2, "", WINDOW_POSITION_MESSAGE},
      {{"--window-position", "16384x-16384"}, 1, "", CLIENT_MISSING},
      {{"--window-position", "-200,100"}, 1, "", CLIENT_MISSING},
      {{"--shots-delay", "3"}, 2, "", "--shots-every, --shots-count and --shots-delay need --shots <directory>.\n"},
      {{"--shots", "--shots-count", "3"}, 2, "", "--shots requires an output directory.\n"},
      {{"--preferences-file"}, 2, "", "--preferences-file requires a file path.\n"},
      {{"--preferences-file", "--x"}, 2, "", "--preferences-file requires a file path.\n"},
      {{"--hunt-view", "stills"}, 1, "", "The hunt stills run (--hunt-view) is not available in this build.\n"},
  });
}

TEST(Launch, ClientPathCreatesCheckFolders) {
  const std::filesystem::path root = child::fresh_folder("checks");
  child::Setup setup;
  // The folders below are relative paths, so the child must start inside root for them to land
  // there.
  setup.cwd = root;
  // "--smoke-skins" ignores a broken "--preferences-file": that run keeps no preferences at all.
  const child::Result result = child::run_vantor(
      {"--smoke-skins", "skins/a", "--menu-check", "menu", "--survival-check", "survive", "--preferences-file"}, setup);
  // The run still ends with the missing client, but the folders are made before that point, so
  // they exist despite status 1.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, CLIENT_MISSING);
  EXPECT_TRUE(std::filesystem::is_directory(root / "skins/a"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "menu"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "survive"));

  // The chain takes the first option present with a following argument, whatever it holds.
  const child::Result chain = child::run_vantor({"--smoke-test", "--benchmark", "--anim-check"}, setup);
  // Here --smoke-test takes "--benchmark" as its directory name, so a folder with exactly that
  // name appears.
  EXPECT_EQ(chain.status, 1);
  EXPECT_TRUE(std::filesystem::is_directory(root / "--benchmark"));
  std::filesystem::remove_all(root);
}

// No folder can be made under /proc, whatever rights the test runs with, so the failure is
// repeatable. Only the start of the message is compared, which leaves the rest of the line free to
// vary.
TEST(Launch, UncreatableCheckFolderIsFatal) {
  const child::Result smoke = child::run_vantor({"--smoke-test", "/proc/no-such/folder"});
  EXPECT_EQ(smoke.status, 101);
  EXPECT_EQ(smoke.out, "");
  EXPECT_NE(smoke.err.find("Cannot create smoke output directory: "), std::string::npos) << smoke.err;
  // With a console nobody needs a dialog: no dialog text in the report.
  EXPECT_EQ(smoke.err.find("Vantor could not start."), std::string::npos) << smoke.err;

  const child::Result menu = child::run_vantor({"--menu-check", "/proc/no-such/folder"});
  EXPECT_EQ(menu.status, 101);
  EXPECT_NE(menu.err.find("Cannot create menu-check output directory: "), std::string::npos) << menu.err;
}

TEST(Launch, SpectatorKeyIsNeverEchoed) {
  const std::string key = "s3cret-spectator-key";
  child::Setup setup;
  setup.env = {{"VANTOR_SPECTATOR_KEY", key}};
  // The key arrives through the environment in each run and also as an option in two of them. The
  // runs end in different ways, so no status is compared, only that neither stream contains the
  // key.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--spectator-key", key, "--spectate", "auto"},
           {"--spectate", "auto", "--map", "moon"},
           {"--spectator-key", key, "--server", "9000"},
       }) {
    const child::Result result = child::run_vantor(args, setup);
    EXPECT_EQ(result.out.find(key), std::string::npos);
    EXPECT_EQ(result.err.find(key), std::string::npos);
  }
}

}  // namespace
