/*
 * Turns short argument lists into launch values and compares them with the expected ones, from
 * plain word lookup to the choice of a check folder. The shared-option tests go through one helper
 * that puts the program name first and unwraps the parsed result, while the port, position and
 * folder tests walk tables of input and answer. Refused input shows as an empty optional, as port
 * 0 or as a message in the result variant. One test sets a process environment variable and unsets
 * it at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "game/ladder/ladder.h"
#include "app/main/args.h"
#include "app/main/options.h"

namespace {

using launch::SharedOptions;

// The environment's spectator key comes in as a parameter, so these tests don't depend on the
// machine's own environment.
SharedOptions shared(const std::vector<std::string>& tail, const std::optional<std::string>& env_key = {}) {
  Args args{"vantor"};
  args.insert(args.end(), tail.begin(), tail.end());
  launch::Read<SharedOptions> read = launch::read_shared_options(args, env_key);
  // ADD_FAILURE records the parser's message but doesn't return; std::get on the next line then
  // throws, which ends the test.
  if (const auto* message = std::get_if<std::string>(&read)) ADD_FAILURE() << *message;
  return std::get<SharedOptions>(read);
}

TEST(ArgLookup, FirstOccurrenceAndValues) {
  const Args args{"vantor", "--a", "1", "--a", "2", "--b", "--c", "-", "--last"};
  EXPECT_EQ(arg_value(args, "--a"), "1");
  // arg_value hands back whatever word follows, even another option; option_value is the filter
  // that drops "--c" and the empty word but keeps a lone "-".
  EXPECT_EQ(arg_value(args, "--b"), "--c");
  EXPECT_EQ(option_value(arg_value(args, "--b")), std::nullopt);
  EXPECT_EQ(option_value(arg_value(args, "--c")), "-");
  // A last option and a missing one both give nullopt here; has_arg is what tells them apart.
  EXPECT_EQ(arg_value(args, "--last"), std::nullopt);
  EXPECT_EQ(arg_value(args, "--missing"), std::nullopt);
  EXPECT_EQ(option_value(std::string()), std::nullopt);
  EXPECT_TRUE(has_arg(args, "--last"));
  EXPECT_FALSE(has_arg(args, "--las"));
}

// Case, outer blanks and the choice of space, hyphen or underscore between words make no
// difference to a map name.
TEST(SharedOptions, MapSlugs) {
  EXPECT_EQ(shared({"--map", "Night Shuttle"}).map, MapId::NightShuttle);
  EXPECT_EQ(shared({"--map", "NIGHT-SHUTTLE"}).map, MapId::NightShuttle);
  EXPECT_EQ(shared({"--map", " the_lock "}).map, MapId::TheLock);
  EXPECT_EQ(shared({}).map, std::nullopt);
}

TEST(SharedOptions, SpectateTargets) {
  using preferences::SpectateTarget;
  EXPECT_EQ(shared({}).spectate, std::nullopt);
  // A bare "auto" means Duel. The third field is filled for an address, where the first turns
  // false and Duel stays as a filler.
  EXPECT_EQ(shared({"--spectate", "auto"}).spectate, (SpectateTarget{true, Pyramid::Duel, ""}));
  EXPECT_EQ(shared({"--spectate", "auto:crossload"}).spectate, (SpectateTarget{true, Pyramid::Crossload, ""}));
  EXPECT_EQ(shared({"--spectate", "auto:2v2"}).spectate, (SpectateTarget{true, Pyramid::TwoVsTwo, ""}));
  // An address is kept as given, blanks included.
  EXPECT_EQ(shared({"--spectate", " 10.0.0.1:7777 "}).spectate, (SpectateTarget{false, Pyramid::Duel, " 10.0.0.1:7777 "}));
}

TEST(SharedOptions, SpectatorKeyFallsBackToEnvironment) {
  EXPECT_EQ(shared({"--spectator-key", "k1"}, "env").spectator_key, "k1");
  // The word after the option counts as the key even if it looks like an option or is empty; the
  // environment steps in when no word follows.
  EXPECT_EQ(shared({"--spectator-key", "--looks-like-option"}, "env").spectator_key, "--looks-like-option");
  EXPECT_EQ(shared({"--spectator-key", ""}, "env").spectator_key, "");
  EXPECT_EQ(shared({"--spectator-key"}, "env").spectator_key, "env");
  EXPECT_EQ(shared({}, std::nullopt).spectator_key, "");
}

// One option fills one of two fields and leaves the other empty, so a reader can tell a drone seat
// from a floor.
TEST(SharedOptions, SeatIsADroneSeatOrAFloorChoice) {
  const SharedOptions drone = shared({"--seat", "a-drone"});
  EXPECT_EQ(drone.drone_seat, preferences::DroneSeat::ADrone);
  EXPECT_EQ(drone.seat_floor, std::nullopt);
  const SharedOptions floor = shared({"--seat", "crossload:4"});
  EXPECT_EQ(floor.drone_seat, std::nullopt);
  EXPECT_EQ(floor.seat_floor, (queue::FloorChoice{Pyramid::Crossload, 4}));
  const SharedOptions rest = shared({"--human-drone", "--party", "p1", "--hunt", "--creature-check", "c"});
  EXPECT_TRUE(rest.human_drone);
  EXPECT_TRUE(rest.hunt);
  EXPECT_TRUE(rest.creature_check);
  EXPECT_EQ(rest.party, "p1");
  EXPECT_EQ(shared({"--party"}).party, "");
}

// Port 0 means no usable port. Without a colon the whole text is read as the port, so "9000" works
// and "host" gives 0; "a:b:7801" is cut at its second colon.
TEST(ServerValue, PortAfterTheLastColon) {
  const std::vector<std::pair<std::string, std::uint16_t>> cases = {
      {"9000", 9000},       {"0.0.0.0:9000", 9000}, {"[::1]:7790", 7790}, {"host", 0},
      {"+7777", 7777},      {"host:65535", 65535},  {"host:65536", 0},    {"host:", 0},
      {"host:-1", 0},       {"host:+", 0},          {"host:12ab", 0},     {"a:b:7801", 7801},
  };
  for (const auto& [value, port] : cases) EXPECT_EQ(launch::server_port(value), port) << value;
  // 7777 and 7837 belong to the range and their outer neighbours don't, which pins both ends.
  EXPECT_TRUE(launch::is_fixed_ladder_port(7777));
  EXPECT_TRUE(launch::is_fixed_ladder_port(7837));
  EXPECT_FALSE(launch::is_fixed_ladder_port(7838));
  EXPECT_FALSE(launch::is_fixed_ladder_port(7776));
}

// Either "x" or a comma separates the two numbers. Each may carry one sign, must lie within 16384
// of zero and may not have blanks around it.
TEST(WindowPosition, Values) {
  using preferences::WindowPosition;
  const std::vector<std::pair<std::string, std::optional<WindowPosition>>> cases = {
      {"0x40", WindowPosition{0, 40}},
      {"-200,100", WindowPosition{-200, 100}},
      {"16384x-16384", WindowPosition{16384, -16384}},
      {"+5x+6", WindowPosition{5, 6}},
      {"1,2x3", std::nullopt},  // split at the first "x": "1,2" is no integer
      {"16385x0", std::nullopt},
      {"0x-16385", std::nullopt},
      {"10", std::nullopt},
      {"x10", std::nullopt},
      {"10x", std::nullopt},
      {"+-5x0", std::nullopt},
      {"5 x 6", std::nullopt},
      {"99999999999x0", std::nullopt},
  };
  for (const auto& [text, position] : cases) EXPECT_EQ(launch::parse_window_position(text), position) << text;
}

TEST(CheckChain, FirstPresentWithAValue) {
  using Folder = launch::Read<std::optional<std::string>>;
  // "--smoke-test" beats "--benchmark" although it stands later in the arguments. With no word
  // behind it, it is passed over and "b" is used; with an unusable word behind it, the search ends
  // in an error instead.
  const std::vector<std::pair<Args, Folder>> cases = {
      {{"vantor"}, std::optional<std::string>{}},
      {{"vantor", "--benchmark", "b", "--smoke-test", "s"}, std::optional<std::string>{"s"}},
      {{"vantor", "--benchmark", "b", "--smoke-test"}, std::optional<std::string>{"b"}},
      {{"vantor", "--creature-check", "c", "--net-check", "n"}, std::optional<std::string>{"n"}},
      // A one-character folder is a folder, even "-".
      {{"vantor", "--anim-check", "-"}, std::optional<std::string>{"-"}},
      // Another option is never taken for a folder, nor is an empty argument; the chain's order decides
      // which option is named.
      {{"vantor", "--smoke-test", "--benchmark"}, std::string("--smoke-test requires an output directory.")},
      {{"vantor", "--death-check", ""}, std::string("--death-check requires an output directory.")},
      {{"vantor", "--benchmark", "--x", "--smoke-test", "s"}, std::string("--benchmark requires an output directory.")},
      {{"vantor", "--pyro-check", "--x", "--knife-check", "--y"}, std::string("--knife-check requires an output directory.")},
  };
  for (const auto& [args, folder] : cases) EXPECT_EQ(launch::check_chain_folder(args), folder) << args.back();
}

}  // namespace

namespace {

// Blank-only text counts as unset, while blanks around real text are kept. The byte 0xff can't
// occur in UTF-8, and a value holding it reads as unset too.
TEST(ProcessHelpers, EnvironmentTextAndTheConnectScan) {
  const struct {
    const char* value;
    std::optional<std::string> text;
  } cases[] = {{nullptr, std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"\t\n", std::nullopt},
               {"  x ", "  x "}, {"\xff", std::nullopt}};
  for (const auto& k : cases) {
    // The 1 lets setenv overwrite; with 0 the value of an earlier case would stay in place.
    if (k.value) ::setenv("VANTOR_HELPER_PROBE", k.value, 1);
    else ::unsetenv("VANTOR_HELPER_PROBE");
    EXPECT_EQ(env_text("VANTOR_HELPER_PROBE"), k.text) << (k.value ? k.value : "(unset)");
  }
  ::unsetenv("VANTOR_HELPER_PROBE");

  const Args args{"vantor", "--map", "x", "--spectate", "host:1", "--connect"};
  // The scan moves this iterator to the word after the option it found, and the next call goes on
  // from there. It can return true with the iterator at the end, so a caller must check for that
  // before reading the address.
  Args::const_iterator at = args.begin();
  ASSERT_TRUE(find_deathmatch_connect(at, args.end()));
  EXPECT_EQ(*at, "host:1");
  ASSERT_TRUE(find_deathmatch_connect(at, args.end()));
  EXPECT_EQ(at, args.end());  // "--connect" was last
  EXPECT_FALSE(find_deathmatch_connect(at, args.end()));
  EXPECT_TRUE(has_deathmatch_autopilot({"vantor", "--deathmatch-autopilot"}));
  EXPECT_FALSE(has_deathmatch_autopilot({"vantor", "--deathmatch-autopilot=1"}));
  EXPECT_EQ(default_capture_times(), (std::vector<float>{8.0f, 11.0f, 14.0f, 17.0f}));
}

}  // namespace
