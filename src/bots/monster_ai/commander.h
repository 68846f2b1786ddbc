#pragma once

// The monster commander: each live monster is asked, at most four times a second, which action to take and
// which sensed hunter to go after; fresh answers that are still legal become picks the monster follows for
// 2.5 s instead of its script. Everything runs on the room thread and never waits on the service.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bots/dask/broker.h"
#include "game/simulation/hunt.h"

namespace world {
struct Arena;
}

namespace monster_ai {

inline constexpr std::uint64_t FRESH_TICKS = 288;
inline constexpr std::uint64_t DROP_TICKS = 576;
inline constexpr std::uint64_t ASK_EVERY = 36;
inline constexpr std::uint64_t REFUSED_WAIT = 14;
inline constexpr std::uint64_t PICK_TICKS = 360;
inline constexpr std::size_t OFFERED_SEATS = 4;

struct AskRecord {
  bool asked = false;
  std::uint64_t tick = 0;
  std::uint16_t monster = 0;
};

struct Question {
  std::vector<simulation::hunt::MonsterAction> legal;
  std::vector<std::size_t> offered;
  std::uint64_t id = 0;
  std::uint64_t tick = 0;
  std::uint16_t monster = 0;
};

struct Commander {
  std::optional<dask::Broker> client;
  std::vector<AskRecord> asks;
  std::vector<Question> in_flight;
  std::uint64_t next_question = 0;
  std::uint64_t ask_gate = 0;
  std::uint64_t seen_tick = 0;
  std::optional<std::uint64_t> last_fresh_answer;
  std::uint64_t answered = 0, failed = 0, asked = 0, picks_sent = 0;
  std::chrono::steady_clock::time_point log_clock = std::chrono::steady_clock::now();
};

// The hunter entries of a monster's observation, one per offered seat whose fighter exists.
nlohmann::json seen_hunters_next(const simulation::hunt::HuntSim& hunt, std::size_t monster,
                                 const std::vector<std::size_t>& offered, const world::Arena& arena);

// A seat number as the service writes it: digits with one optional leading '+', within 64 bits.
std::optional<std::uint64_t> read_seat(std::string_view text);

// Takes an answer in: a pick for its monster when it is fresh, names a legal action and, optionally, an
// offered seat. The commander's counters move as the exchange's rules say.
void take_answer(Commander& commander, simulation::hunt::HuntSim& hunt, const dask::Answer& answer, std::uint64_t t0);

// One tick's exchange before the hunt's step at tick t0 (only while a human is seated or reserved).
// Returns the log line to print, if one is due.
std::optional<std::string> exchange(Commander& commander, simulation::hunt::HuntSim& hunt, const world::Arena& arena,
                                    std::uint64_t t0);

}  // namespace monster_ai
