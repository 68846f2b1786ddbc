#pragma once

// The deathmatch bots' decision layer: about four times a second per bot it describes the bot's situation
// to the outside decision service and asks where to go, whom to aim at, whether to shoot, sidestep, use
// the knife, crouch or reload; an accepted set of answers becomes a decision the bot's script follows for
// one second. Without a service, or while it is silent, the script plays alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bots/dask/broker.h"
#include "bots/dask/status.h"
#include "bots/deathmatch_play/bot.h"

namespace world {
struct Arena;
}

namespace deathmatch_ai {

using deathmatch_play::DmBotMemory;
using deathmatch_play::Plan;
using simulation::deathmatch::DeathmatchSim;

inline constexpr std::size_t SLOTS = 32;
inline constexpr std::uint64_t ASK_EVERY = 36;
inline constexpr std::uint64_t ABANDON_AFTER = 289;
inline constexpr std::uint64_t ANSWER_WITHIN = 108;
inline constexpr std::uint64_t DECISION_TICKS = 144;
inline constexpr std::size_t LISTED_RIVALS = 4;

struct Endpoint {
  std::string url;
  std::string secret;  // never printed
};

struct PendingAsk {
  std::vector<Plan> offered_plans;
  std::vector<std::size_t> offered_targets;
  std::vector<std::size_t> dropped;
  bool reload_offered = false;
  bool knife_offered = false;
  std::uint64_t tag = 0;
  std::uint64_t asked_at = 0;
};

struct BotSlot {
  std::optional<std::uint64_t> last_ask;
  std::optional<dask::Broker> client;
  std::optional<PendingAsk> pending;
  std::uint64_t ask_counter = 0;
};

struct DeathmatchAi {
  std::optional<Endpoint> endpoint;
  std::array<std::optional<BotSlot>, SLOTS> slots;
  dask::BrokerTally tally;
  std::uint64_t now = 0;

  // Keeps the endpoint only for a loopback URL and a non-empty secret of printable ASCII.
  static DeathmatchAi create(std::optional<Endpoint> endpoint);
  // From DASK_BROKER_URL and DASK_BROKER_SECRET.
  static DeathmatchAi from_env();
  // "Deathmatch bots: …", naming the policy that plays.
  std::string start_line() const;
  bool configured() const { return endpoint.has_value(); }

  // Before the bot's script step: takes answers, may store a decision, may ask. Returns the status line
  // when one is due (at most every 30 s).
  std::optional<std::string> think(std::size_t seat, DmBotMemory& bot, const DeathmatchSim& sim,
                                   const world::Arena& arena);
  void forget_seat(std::size_t seat);
};

struct RivalSighting {
  std::size_t seat = 0;
  float distance = 0.0f;
};
// The rivals the bot can see, nearest first.
std::vector<RivalSighting> visible_rivals(std::size_t seat, const DmBotMemory& bot, const DeathmatchSim& sim,
                                          const world::Arena& arena);

// The request parts of one ask, for the tests.
dask::Json state_object(std::size_t seat, const DmBotMemory& bot, const DeathmatchSim& sim,
                        const std::vector<RivalSighting>& listed);
dask::Json questions_object(const DmBotMemory& bot, const DeathmatchSim& sim, const std::vector<RivalSighting>& listed,
                            const std::vector<Plan>& plans, bool knife_offered, bool reload_offered);
// Writes a new decision into the bot's memory with the script's bookkeeping (route and aim).
void apply_decision(DmBotMemory& bot, const deathmatch_play::DmBotDecision& decision, std::uint64_t now);
// Shortest text that reads back the same number, without a fraction when whole.
std::string number_text(double value);

}  // namespace deathmatch_ai
