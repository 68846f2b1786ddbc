#pragma once

// The house hunters' decision layer: at most four times a second per bot it describes the hunter's
// situation to the outside decision service (DaskBot and PirlBot each have their own endpoint) and asks
// where to go, whom to aim at, whether to shoot, sidestep, crouch or reload. An accepted answer becomes
// the bot's order for one second; without a service, or while it is silent or slow, the script plays.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bots/dask/broker.h"
#include "bots/dask/status.h"
#include "bots/hunter_ai/drive.h"

namespace world {
struct Arena;
}

namespace hunter_ai {

inline constexpr std::size_t AI_SLOTS = 8;
inline constexpr std::uint64_t ASK_EVERY = 36;
inline constexpr std::uint64_t ANSWER_WITHIN = 108;
inline constexpr std::uint64_t ABANDON_AFTER = 289;
inline constexpr std::uint64_t DECISION_TICKS = 144;
inline constexpr std::size_t OFFERED_TARGETS = 4;
inline constexpr float PILE_REACH = 60.0f;
inline constexpr std::size_t PILES_LISTED = 3;

struct ServiceEndpoint {
  std::string url;
  std::string secret;  // never printed
};

enum class HuntPlan : std::uint8_t { Loot, Bank, Scout, Hold, Retreat };
enum class FoeKind : std::uint8_t { Hunter, Monster };

struct Foe {
  FoeKind kind = FoeKind::Hunter;
  std::size_t index = 0;
  float distance = 0.0f;
  bool out_of_sight = false;
  bool operator==(const Foe&) const = default;
};

struct PendingAsk {
  std::vector<HuntPlan> plans;
  std::vector<std::pair<FoeKind, std::size_t>> targets;
  bool reload_offered = false;
};

enum class SlotState : std::uint8_t { Empty, Idle, Asked };

struct HunterSlot {
  SlotState state = SlotState::Empty;
  std::optional<std::uint64_t> last_ask_tick;
  std::optional<dask::Broker> broker;
  std::optional<PendingAsk> pending;
  std::uint64_t pending_batch = 0;
  std::uint64_t pending_tick = 0;
  std::uint64_t batch_counter = 0;
};

struct HuntAi {
  dask::BrokerTally dask_tally;
  dask::BrokerTally pirl_tally;
  std::array<HunterSlot, AI_SLOTS> slots;
  std::optional<ServiceEndpoint> dask_endpoint;
  std::optional<ServiceEndpoint> pirl_endpoint;
  std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
  std::uint64_t tick = 0;
};

HuntAi new_hunt_ai(std::optional<ServiceEndpoint> dask_endpoint, std::optional<ServiceEndpoint> pirl_endpoint);

// Before the bot's driving: takes answers, may install an order, may ask. Returns the status line when
// one is due (at most every 30 s).
std::optional<std::string> think(HuntAi& ai, std::size_t seat, std::string_view name, HuntBot& bot,
                                 const simulation::hunt::HuntSim& hunt, const world::Arena& arena,
                                 const BotSeatView& view);

// A seat changed hands: the AI slot keeps its broker and batch counter and drops its pending batch.
void reset_slot(HuntAi& ai, std::size_t seat);
// Drops every reference of a bot to a seat that changed hands.
void forget_seat(HuntBot& bot, std::size_t seat);

// The foes the bot could shoot, nearest first.
std::vector<Foe> foes_in_reach(const HuntBot& bot, const simulation::hunt::HuntSim& hunt, const world::Arena& arena,
                               const BotSeatView& view);
struct PileNear {
  float distance = 0.0f;
  std::uint16_t tags = 0;
  bool operator==(const PileNear&) const = default;
};
std::vector<PileNear> piles_near(const std::vector<simulation::hunt::Trophy>& piles, float x, float z);

std::string_view plan_name(HuntPlan plan);
std::string plan_text(const simulation::hunt::HuntSim& hunt, std::size_t seat, HuntPlan plan);
std::string target_text(const simulation::hunt::HuntSim& hunt, const Foe& foe);
std::string target_id(FoeKind kind, std::size_t index);
float aim_settled(const HuntBot& bot);
float hit_chance(const HuntBot& bot, FoeKind kind, std::size_t index, float distance);

// The request parts of one ask (tests read them).
dask::Json state_object(std::size_t seat, const HuntBot& bot, const simulation::hunt::HuntSim& hunt,
                        const std::vector<Foe>& foes, const std::vector<PileNear>& piles);
dask::Json questions_object(std::size_t seat, const HuntBot& bot, const simulation::hunt::HuntSim& hunt,
                            const std::vector<Foe>& foes, const std::vector<HuntPlan>& plans, bool reload_offered);

// Installs an answer as the bot's order for a second; a new plan re-plans the route and a new target
// makes the target choice due now.
void apply_decision(HuntBot& bot, const Order& order, std::uint64_t now);

// Applies one answer to the bot when it names an offered plan; false when nothing was applied.
bool apply_answer(HuntBot& bot, const PendingAsk& pending, const dask::Json& answers, std::uint64_t now);

}  // namespace hunter_ai
