/*
 * Checks how the server's command line becomes a ServerPlan or a refusal, and how link figures
 * limit rewinding. plan_server returns a variant: a plan with placement, map and socket address,
 * or the refusal as text. No server is started here; the tests look only at returned values.
 */
#include <gtest/gtest.h>

#include "server/dedicated_server/launch.h"
#include "server/dedicated_server/link_quality.h"

namespace {

using dedicated_server::plan_server;
using dedicated_server::ServerPlan;

// An empty warning means that the plan must carry none.
struct Expect {
  std::uint8_t pyramid, floor, room;
  MapId map;
  std::string warning;
};

// The port alone decides pyramid, floor and room, with rooms counted from 1. Duel floor 2 begins
// at 7793, so 7800 is its room 8 and 7801 opens floor 3. A map outside the pyramid's pool is
// replaced with a warning, not refused. Port 9000 lies outside the ladder, gets placement {3, 0,
// 0} and keeps the map it was given.
TEST(ServerLaunch, PortsPlacesAndMapPools) {
  struct Case {
    std::string value;
    std::optional<MapId> map;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"7807", std::nullopt, {0, 5, 1, MapId::Courtyard, ""}},
      {"0.0.0.0:7800", MapId::Valley, {0, 2, 8, MapId::Courtyard, "warning: valley is not in the duel map pool; using courtyard"}},
      {"7823", MapId::LightWell, {2, 2, 1, MapId::Courtyard, "warning: light_well is not in the 2v2 map pool; using courtyard"}},
      {"7827", std::nullopt, {2, 2, 5, MapId::SunkenObservatory, ""}},
      {"7831", std::nullopt, {2, 3, 1, MapId::Courtyard, ""}},
      {"7808", std::nullopt, {1, 2, 1, MapId::Valley, ""}},
      {"7808", MapId::Courtyard, {1, 2, 1, MapId::Valley, "warning: courtyard is not in the crossload map pool; using valley"}},
      {"[::]:7801", std::nullopt, {0, 3, 1, MapId::Courtyard, ""}},
      {"9000", MapId::Gallery, {3, 0, 0, MapId::Gallery, ""}},
  };
  for (const Case& c : cases) {
    const auto plan = plan_server(c.value, c.map, {"vantor", "--server", c.value});
    // std::get below would throw on a refusal, so the test stops here with the value that caused
    // it.
    ASSERT_TRUE(std::holds_alternative<ServerPlan>(plan)) << c.value;
    const ServerPlan& p = std::get<ServerPlan>(plan);
    EXPECT_EQ(p.placement, (dedicated_server::RoomPlacement{c.expect.pyramid, c.expect.floor, c.expect.room})) << c.value;
    EXPECT_EQ(p.map, c.expect.map) << c.value;
    EXPECT_EQ(p.map_warning.value_or(""), c.expect.warning) << c.value;
  }
  // A bare port is bound on every IPv4 address, while a value that names a host is kept as it
  // stands.
  EXPECT_EQ(std::get<ServerPlan>(plan_server("7807", std::nullopt, {})).socket_address, "0.0.0.0:7807");
  EXPECT_EQ(std::get<ServerPlan>(plan_server("[::]:7801", std::nullopt, {})).socket_address, "[::]:7801");
  // Text without a port reads as 0.
  EXPECT_EQ(dedicated_server::read_port("host"), 0);
  EXPECT_EQ(dedicated_server::read_port("h:+9000"), 9000);
}

// The ladder range includes both its ends: 7775 and 7840 refuse a mode, 7841 accepts one. A
// trailing --mode without a value is no refusal.
TEST(ServerLaunch, ModeRules) {
  struct Case {
    std::string value;
    std::vector<std::string> mode;
    std::optional<MapId> map;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"7840", {"--mode", "deathmatch"}, std::nullopt, "--mode deathmatch is only for a port outside 7775-7840"},
      {"7775", {"--mode", "2v2"}, std::nullopt, "--mode 2v2 is only for a port outside 7775-7840"},
      {"7800", {"--mode", "hunt"}, std::nullopt, "--mode hunt is only for a port outside 7775-7840"},
      {"9000", {"--mode", "hunt"}, MapId::Courtyard, "--mode hunt plays lantern_wilds; drop --map or pass --map lantern_wilds"},
      {"9000", {"--mode", "duel"}, std::nullopt, "--mode duel is not a room mode"},
      {"7841", {"--mode", "deathmatch"}, std::nullopt, ""},
      {"9000", {"--mode", "hunt"}, MapId::LanternWilds, ""},
      {"7800", {"--mode"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"vantor", "--server", c.value};
    arguments.insert(arguments.end(), c.mode.begin(), c.mode.end());
    const auto plan = plan_server(c.value, c.map, arguments);
    // The pointer is null when the variant holds a plan, which the next line turns into an empty
    // refusal.
    const auto* refusal = std::get_if<std::string>(&plan);
    EXPECT_EQ(refusal != nullptr ? *refusal : "", c.refusal) << c.value;
  }
  const auto deathmatch = std::get<ServerPlan>(plan_server("7841", std::nullopt, {"--mode", "deathmatch"}));
  EXPECT_EQ(deathmatch.map, MapId::GrandCourtyard);
}

TEST(LinkQuality, RewindWindowAndPlans) {
  EXPECT_EQ(dedicated_server::rewind_window(20.0f), 26u);
  EXPECT_EQ(dedicated_server::rewind_window(std::nullopt), 36u);
  // At 31 the window is already 36, the same as for an unknown figure.
  EXPECT_EQ(dedicated_server::rewind_window(31.0f), 36u);
  EXPECT_EQ(dedicated_server::plan_rewind(0, 0, 100, std::nullopt).status, 0);
  EXPECT_FALSE(dedicated_server::plan_rewind(0, 0, 100, std::nullopt).target);
  const auto behind = dedicated_server::plan_rewind(50, 80, 100, std::nullopt);
  EXPECT_EQ(behind.status, 1);
  // In numbers, 80 - 24 = 56 and 100 - 36 = 64; the later of the two is the target.
  EXPECT_EQ(behind.target, 64u);  // the view is raised to 24 steps behind the echo, the window allows 64
  const auto quiet = dedicated_server::plan_rewind(90, 95, 100, 2.0f);
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.target, 92u);
  LinkStats link;
  link.late_count = 1295;
  // The gate still stands open at 1295 late packets and closes at exactly 1296.
  EXPECT_FALSE(dedicated_server::gate_closes(link));
  link.late_count = 1296;
  EXPECT_TRUE(dedicated_server::gate_closes(link));
}

}  // namespace
