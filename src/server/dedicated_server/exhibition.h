#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "bots/bot_driver/driver.h"
#include "bots/bot_nav/cache.h"
#include "bots/dask/broker.h"
#include "bots/drone_ai/commander.h"
#include "bots/sniper_brain/brain.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"
#include "net/network/room_server.h"
#include "server/dedicated_server/launch.h"

// The Razevozud exhibition: DaskBot and PirlBot, each a sniper brain with its drone commander, play full duel
// matches in an empty room for its spectators and give way the moment a player takes a seat.
namespace dedicated_server {

struct ExhibitionBot {
  std::string player_name;  // "DaskBot" or "PirlBot"
  drone_ai::DroneCommander commander;
  sniper_brain::SniperBrain brain;
  bot_driver::DriverMemory driver;
  std::optional<network::Instant> engaged_at;  // the last moment its decision service was seen answering

  bool has_broker() const { return commander.client.has_value() || brain.broker.has_value(); }
};

struct Exhibition {
  bool enabled = false;
  bool watched_only = true;
  bool running = false;
  bool result_printed = false;
  bool report_pending = false;
  std::uint64_t report_started = 0;
  std::uint64_t report_ended = 0;
  std::array<std::uint8_t, 4> report_scores{};  // score A, score B, kills A, kills B
  std::array<ExhibitionBot, 2> bots;
  network::Instant started_at{};
  std::uint64_t match_started = 0;
  float after_match = 0.0f;
  std::uint64_t matches = 0;
  std::uint64_t seed = 0;
  bot_nav::NavSlot nav;
};

// Each bot's two brokers: one for its drone commander, one for its sniper brain.
struct BotBrokers {
  std::optional<dask::Broker> commander;
  std::optional<dask::Broker> brain;
};

// The record with both bots reset and their brokers; enabled, not running.
Exhibition start_exhibition(BotBrokers dask, BotBrokers pirl, bool watched_only);

// The bot's roster name: plain while it has a broker and its last engagement (or else `reference`) lies
// less than 10 s before `now` (or after it); else with "-SCRIPTED".
std::string bot_display_name(const ExhibitionBot& bot, const network::Instant& reference, const network::Instant& now);

// What the EXHIBITION switch says for a room: on or off, and the line printed when it is refused.
struct ExhibitionSwitch {
  bool on = false;
  std::optional<std::string> line;
};
ExhibitionSwitch exhibition_switch(std::optional<std::string_view> value, const RoomPlacement& placement);
// EXHIBITION_WATCHED: "0", "no", "off", "false" (trimmed, any case) let it play unwatched.
bool exhibition_watched_only(std::optional<std::string_view> value);

// The room's exhibition from the environment (prints its "on" or refusal line).
Exhibition exhibition_from_env(const RoomPlacement& placement);

// Stops a running exhibition: bots reset, roster override cleared, a fresh two-seat simulation for the map
// (spawn offsets kept). Whether it was running.
bool stop_exhibition(Exhibition& exhibition, network::RoomServer& room, simulation::Simulation& sim,
                     const world::Arena& arena, MapId map, std::mt19937_64& rng);

// Both bots back to their start with a seed; their engagement forgotten.
void reset_bots(Exhibition& exhibition, std::uint64_t seed);

// The roster override while it plays: the bots' display names, skins and outfits 0 and 3.
network::RosterOverride exhibition_roster(const Exhibition& exhibition, const network::Instant& now);

}  // namespace dedicated_server
