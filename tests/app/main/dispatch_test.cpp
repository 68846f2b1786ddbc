#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/ladder/ladder.h"
#include "app/main/launch.h"
#include "client/preferences/location.h"
#include "net/queue/key.h"

// Which role the launch hands the process to, and with what, through stand-in roles.
namespace {

namespace fs = std::filesystem;

struct Call {
  std::string role;
  std::string text;  // the address or "--server" value
  std::optional<MapId> map;
  queue::Key key;
  bool dev_rooms = false;
  std::optional<launch::ClientStart> client;
};

Call last_call;

// A nonzero value, so that a launch returning 0 without passing on its role's status is noticed.
constexpr int ROLE_STATUS = 42;

int fake_matchmaker(const std::string& address, const queue::Key& key, bool dev_rooms) {
  // Assigning a whole Call drops whatever an earlier launch left. The nullopt only fills the map's
  // position so that key lands in its own member.
  last_call = {"matchmaker", address, std::nullopt, key};
  last_call.dev_rooms = dev_rooms;
  return ROLE_STATUS;
}
int fake_lobby(const std::string& address, bool dev_rooms) {
  last_call = {"lobby", address};
  last_call.dev_rooms = dev_rooms;
  return ROLE_STATUS;
}
int fake_server(const std::string& value, std::optional<MapId> map) {
  last_call = {"server", value, map};
  return ROLE_STATUS;
}
int fake_human_drone(const std::string& value, MapId map) {
  last_call = {"human_drone", value, map};
  return ROLE_STATUS;
}
int fake_status(const std::string& address) {
  last_call = {"status", address};
  return ROLE_STATUS;
}
int fake_client(launch::ClientStart start) {
  last_call = {"client"};
  last_call.client = std::move(start);
  return ROLE_STATUS;
}

// Filled by position, so the order has to follow the members of launch::Roles.
constexpr launch::Roles FAKE_ROLES{&fake_matchmaker, &fake_lobby,  &fake_server,
                                   &fake_human_drone, &fake_status, &fake_client};

// Takes the arguments without the program name, which is put in front here as argv[0] would be.
// Clearing the record first means that a launch reaching no role returns an empty role name
// instead of the previous call's.
Call launch_with(std::vector<std::string> tail) {
  last_call = {};
  tail.insert(tail.begin(), "vantor");
  EXPECT_EQ(launch::run_main(tail, FAKE_ROLES), ROLE_STATUS);
  return last_call;
}

// Keeps an environment variable as it was around one test.
struct EnvGuard {
  // Copies the value into a string, because the pointer from getenv may become invalid once the
  // variable is changed. An unset variable leaves saved empty, which is different from a variable
  // set to an empty string.
  explicit EnvGuard(const char* name) : name(name) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  // Also runs when a failed ASSERT leaves the test early, so later tests see the old environment.
  ~EnvGuard() { set(saved); }
  // Const because it changes the environment and not the guard; nullopt removes the variable
  // altogether.
  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name;
  std::optional<std::string> saved;
};

TEST(Dispatch, RoleOrder) {
  struct Row {
    std::vector<std::string> args;
    std::string role;
    std::string text;
  };
  // The first rows put the losing option first, so they show that rank decides and not position:
  // matchmaker before lobby, lobby before server, server before status.
  const std::vector<Row> rows = {
      {{"--lobby", "7700", "--matchmaker", "0.0.0.0:7701"}, "matchmaker", "0.0.0.0:7701"},
      {{"--server", "9000", "--lobby", "7700"}, "lobby", "7700"},
      {{"--status", "h:1", "--server", "9000"}, "server", "9000"},
      {{"--server", "9000", "--human-drone"}, "human_drone", "9000"},
      {{"--status", "h:1"}, "status", "h:1"},
      // A role option with no value after it counts as absent; a value may itself look like an option.
      {{"--matchmaker"}, "client", ""},
      {{"--status", "--server"}, "status", "--server"},
      {{"--lobby", "--server", "9000"}, "lobby", "--server"},
      // Client-path options are not read when a role runs.
      {{"--server", "9000", "--window-position", "bad", "--map-check"}, "server", "9000"},
      {{"--status", "127.0.0.1:7777", "--preferences-file"}, "status", "127.0.0.1:7777"},
      {{"--server", "9000", "--mode", "hunt", "--hunt-stage"}, "server", "9000"},
      // Options are whole arguments: no equals form, no abbreviation.
      {{"--version=1"}, "client", ""},
      {{"--VERSION"}, "client", ""},
      {{"--serve", "9000"}, "client", ""},
  };
  for (const Row& row : rows) {
    const Call call = launch_with(row.args);
    EXPECT_EQ(call.role, row.role) << row.args.front();
    EXPECT_EQ(call.text, row.text) << row.args.front();
  }
}

TEST(Dispatch, RolesAreHandedTheirValues) {
  // The map name is accepted with a space here, with an underscore or in lower case below. Without
  // "--map" a server gets no map, while the human drone, whose parameter is not optional, gets
  // Courtyard.
  EXPECT_EQ(launch_with({"--server", "9000", "--map", "Night Shuttle"}).map, MapId::NightShuttle);
  EXPECT_EQ(launch_with({"--server", "9000"}).map, std::nullopt);
  EXPECT_EQ(launch_with({"--server", "9000", "--mode", "hunt", "--map", "lantern_wilds"}).map, MapId::LanternWilds);
  EXPECT_EQ(launch_with({"--server", "9000", "--human-drone"}).map, MapId::Courtyard);
  EXPECT_EQ(launch_with({"--server", "9000", "--human-drone", "--map", "breakwater"}).map, MapId::Breakwater);
  EXPECT_TRUE(launch_with({"--lobby", "7700", "--lobby-dev-rooms"}).dev_rooms);
  EXPECT_FALSE(launch_with({"--lobby", "7700"}).dev_rooms);
  EXPECT_TRUE(launch_with({"--matchmaker", "127.0.0.1:7701", "--lobby-dev-rooms"}).dev_rooms);
  EXPECT_FALSE(launch_with({"--matchmaker", "127.0.0.1:7701"}).dev_rooms);
}

TEST(Dispatch, MatchmakerQueueKey) {
  const EnvGuard secret("QUEUE_SECRET");
  // Start from an unset variable, whatever the environment running the tests holds.
  secret.set(std::nullopt);
  const queue::Key development = queue::development_key();
  EXPECT_EQ(launch_with({"--matchmaker", "a"}).key, development);
  secret.set("   ");
  EXPECT_EQ(launch_with({"--matchmaker", "a"}).key, development);
  secret.set(" team-secret ");
  // The blanks around the secret are trimmed and the inner hyphen stays, leaving the 11 bytes of
  // team-secret as the key.
  EXPECT_EQ(launch_with({"--matchmaker", "a"}).key, (queue::Key{'t', 'e', 'a', 'm', '-', 's', 'e', 'c', 'r', 'e', 't'}));
  secret.set("\xFF\xFE");  // not UTF-8: as if unset
  EXPECT_EQ(launch_with({"--matchmaker", "a"}).key, development);
}

TEST(Dispatch, FloorOverrideOnlyOutsideTheLadderPorts) {
  // The override is global and outlives a launch, so it is cleared before each case that expects
  // it unset or newly set.
  ladder::FLOOR_OVERRIDE.reset();
  launch_with({"--server", "7790", "--seat", "2v2:3"});
  EXPECT_FALSE(ladder::FLOOR_OVERRIDE.has_value());
  launch_with({"--server", "0.0.0.0:9000", "--seat", "2v2:3"});
  ASSERT_TRUE(ladder::FLOOR_OVERRIDE.has_value());
  // "2v2:3" becomes slot {2, 3, 1}, and the override answers for port 9000.
  EXPECT_EQ(ladder::room_of_port(9000), (LadderSlot{2, 3, 1}));
  ladder::FLOOR_OVERRIDE.reset();
  launch_with({"--server", "host", "--seat", "crossload:2"});  // no port reads as port 0
  EXPECT_EQ(ladder::room_of_port(9000), (LadderSlot{1, 2, 1}));
  ladder::FLOOR_OVERRIDE.reset();
  // This seat names no floor, so it leaves the override empty.
  launch_with({"--server", "9000", "--seat", "a-sniper"});
  EXPECT_FALSE(ladder::FLOOR_OVERRIDE.has_value());
}

TEST(Dispatch, ClientStart) {
  const Call plain = launch_with({"--map", "NIGHT-SHUTTLE", "--seat", "b-drone", "--window-position", "-200,100"});
  ASSERT_TRUE(plain.client);
  EXPECT_EQ(plain.client->options.map, MapId::NightShuttle);
  EXPECT_EQ(plain.client->options.drone_seat, preferences::DroneSeat::BDrone);
  EXPECT_EQ(plain.client->window_position, (preferences::WindowPosition{-200, 100}));
  EXPECT_FALSE(plain.client->server_list.entries.empty());
  EXPECT_TRUE(plain.client->window_cloak);

  // A floor given as the seat is no drone seat, so drone_seat stays empty. Of two "--map" options
  // the first counts.
  const Call floor = launch_with({"--seat", "duel:3", "--map", "courtyard", "--map", "moon"});
  ASSERT_TRUE(floor.client);
  EXPECT_EQ(floor.client->options.drone_seat, std::nullopt);
  EXPECT_EQ(floor.client->options.map, MapId::Courtyard);

  const Call shots = launch_with({"--shots", "stills", "--shots-count", "+7"});
  ASSERT_TRUE(shots.client);
  // "+7" reads as 7; the last two numbers are what the options hold when the command line does not
  // give them.
  EXPECT_EQ(shots.client->shots, (hunt_shots::ShotOptions{"stills", 7, 2.0f, 0.0f}));
  EXPECT_FALSE(shots.client->window_cloak);

  for (const std::vector<std::string>& uncloaked : std::vector<std::vector<std::string>>{
           {"--capture"}, {"--hunt-view", "v", "--hunt-view-at", "a:1,2,3,4,5"},
           {"--hunt-view", "v", "--hunt-view-at", "a:1,2,3,4,5", "--hunt-view-rifle"}}) {
    const Call call = launch_with(uncloaked);
    ASSERT_TRUE(call.client);
    EXPECT_FALSE(call.client->window_cloak) << uncloaked.front();
  }
  EXPECT_TRUE(launch_with({"--hunt-view", "v", "--hunt-view-at", "a:1,2,3,4,5"}).client->hunt_stills);
}

TEST(Dispatch, ClientFoldersAndPreferencesLocation) {
  // The process id keeps runs at the same time apart, and the removal clears leftovers of an
  // earlier process with the same id.
  const fs::path root = fs::temp_directory_path() / ("vantor-dispatch-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const EnvGuard config("XDG_CONFIG_HOME");
  // Points the configuration folder into the test's own root, so the user's real preferences are
  // not involved.
  config.set((root / "config").string());
  // Two levels deep, so the launch has to create the parent folder as well.
  const std::string smoke = (root / "smoke/a").string();
  const std::string menu = (root / "menu").string();
  const std::string survival = (root / "survive").string();

  const Call plain = launch_with({});
  EXPECT_EQ(plain.client->preferences_path, root / "config/Vantor/preferences.json");
  EXPECT_FALSE(fs::exists(root / "config"));  // choosing the location creates nothing

  // The path is passed on as written, still relative.
  EXPECT_EQ(launch_with({"--preferences-file", "p.json"}).client->preferences_path, fs::path("p.json"));
  // A check run keeps no preferences file unless one is named.
  const Call check = launch_with({"--smoke-test", smoke, "--menu-check", menu, "--survival-check", survival});
  EXPECT_EQ(check.client->preferences_path, std::nullopt);
  EXPECT_EQ(check.client->check_folder, smoke);
  EXPECT_EQ(check.client->menu_check_folder, menu);
  EXPECT_EQ(check.client->survival_check_folder, survival);
  EXPECT_FALSE(check.client->window_cloak);
  EXPECT_TRUE(fs::is_directory(smoke));
  EXPECT_TRUE(fs::is_directory(menu));
  EXPECT_TRUE(fs::is_directory(survival));
  EXPECT_EQ(launch_with({"--menu-check", menu, "--preferences-file", "p.json"}).client->preferences_path,
            fs::path("p.json"));
  // "--smoke-skins" keeps no preferences at all, and does not look at "--preferences-file".
  const Call skins = launch_with({"--smoke-skins", smoke, "--preferences-file"});
  EXPECT_EQ(skins.client->preferences_path, std::nullopt);
  EXPECT_EQ(skins.client->check_folder, smoke);
  // The check chain takes the first option present with a following argument, whatever it holds.
  EXPECT_EQ(launch_with({"--benchmark", smoke, "--smoke-test"}).client->check_folder, smoke);
  fs::remove_all(root);
}

}  // namespace
