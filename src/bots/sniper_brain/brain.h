#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "bots/bot_driver/driver.h"
#include "bots/bot_nav/graph.h"
#include "bots/dask/broker.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// The mind of a machine-played sniper: once a tick it perceives the duel, plays its scripted tactics, and,
// with a decision-service broker, asks up to four times a second and lets fresh answers override the script.
namespace sniper_brain {

using bot_driver::BotIntent;
using bot_driver::BotSight;
using bot_driver::Tactic;

inline constexpr float NEVER = -std::numeric_limits<float>::infinity();

enum class YesNo : std::uint8_t { Undecided = 0, Yes = 1, No = 2 };

struct TacticOption {
  Tactic kind = Tactic::Hold;
  std::optional<glm::vec3> target;
  std::string description;
};

struct PendingQuestion {
  std::vector<TacticOption> options;
  bool asked_scope = false;
  bool asked_engage = false;
  bool asked_reload = false;
  bool asked_knife = false;
  bool scoped_at_ask = false;
  bool knife_at_ask = false;
  std::uint64_t tag = 0;
  float asked_at = 0.0f;
};

enum class Pick : std::uint8_t { None, NoTactic, TacticWithoutTarget, TacticWithTarget };

struct BrokerDecision {
  Pick pick = Pick::None;
  Tactic kind = Tactic::Hold;
  std::optional<glm::vec3> target;
  YesNo scope = YesNo::Undecided;
  YesNo engage = YesNo::Undecided;
  YesNo reload = YesNo::Undecided;
  YesNo knife = YesNo::Undecided;
  float answer_time = 0.0f;
};

struct FiringSpotCache {
  float time = 0.0f;
  glm::vec3 bot{0.0f};
  glm::vec3 reference{0.0f};
  glm::vec3 spot{0.0f};
  bool no_remembered_position = false;
  bool had_graph = false;
};

struct BrainCounters {
  std::uint64_t asked = 0;
  std::uint64_t answered = 0;
  std::uint64_t acted = 0;
  std::uint64_t failed = 0;
  std::uint64_t total_latency_ms = 0;
  std::uint64_t tactic_picks = 0;
  std::uint64_t sure_picks = 0;
  std::uint64_t changed_picks = 0;
  std::uint64_t firing_spot_searches = 0;
};

struct Thought {
  BotSight sight;
  BotIntent intent;
  std::optional<std::string> status;  // the decision service's counters, every 10 s while it is asked
};

struct SniperBrain {
  std::optional<dask::Broker> broker;
  std::string name;
  std::uint8_t seat = 0;
  std::uint64_t seed = 0;
  Tactic tactic = Tactic::Peek;
  float tactic_start = 0.0f;
  float tactic_duration = 3.0f;
  float last_push_start = NEVER;
  std::optional<float> peek_arrival;
  std::optional<glm::vec3> push_target;
  std::optional<glm::vec3> remembered;
  std::optional<float> last_contact;
  std::optional<float> round_mark;
  std::uint8_t usual_spot = 0;
  std::optional<float> hunt_advance_mark;
  std::vector<glm::vec3> bad_spots;
  std::optional<FiringSpotCache> firing_cache;
  std::optional<PendingQuestion> pending;
  std::optional<float> last_ask;
  std::uint64_t ask_counter = 0;
  BrokerDecision decision;
  std::optional<float> last_answer_time;
  bool engage_left_undecided = false;
  bool quiet_narrowing = false;
  Tactic last_applied = Tactic::Hold;
  std::optional<Tactic> previous_broker_tactic;
  std::optional<glm::vec3> last_move_target;
  BrainCounters counters;
  std::chrono::steady_clock::time_point status_clock = std::chrono::steady_clock::now();
  float last_time = 0.0f;

  static SniperBrain create(std::optional<dask::Broker> broker, std::string name, std::uint8_t seat,
                            std::uint64_t seed, bool quiet_narrowing);

  Thought think(const simulation::Simulation& sim, const world::Arena& arena, const bot_nav::NavGraph* graph,
                float extra_spread, bool arrived_event, bool gave_up_event);
  void reset();
  void start_round(float now);
  void ask_service(const world::Arena& arena, const bot_nav::NavGraph* graph, const BotSight& sight);
  glm::vec3 firing_spot(const BotSight& sight, const world::Arena& arena, const bot_nav::NavGraph* graph) const;
};

// The brain's reproducible draw in [0, 1) at a simulation time.
float brain_draw(std::uint64_t seed, std::uint8_t seat, float now, std::uint64_t salt);

// The kind names the service sees, in kind order.
std::string_view tactic_name(Tactic kind);

// Seconds of quiet: the least of the round's elapsed time and the times since the last contact and the
// round mark, those that exist.
float quiet_time(const BotSight& sight);

}  // namespace sniper_brain
