#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bots/dask/broker.h"
#include "bots/sniper_brain/brain.h"

// What the duel brain tells the decision service and asks it, and how it reads the answers back.
namespace sniper_brain {

// The tactic options the bot could follow now, filtered by its bad spots and its quiet narrowing.
std::vector<TacticOption> offered_options(SniperBrain& brain, const world::Arena& arena, const bot_nav::NavGraph* graph,
                                          const BotSight& sight);

// Up to two spots behind solid boxes on the bot's half, hidden from the rival reference point and reachable.
std::vector<glm::vec3> cover_spots(const world::Arena& arena, const bot_nav::NavGraph* graph, const BotSight& sight);

dask::Json state_json(const BotSight& sight, float hit_chance);

struct YesNoAsked {
  bool scope = false;
  bool engage = false;
  bool reload = false;
  bool knife = false;
};
// Which yes/no questions to ask of this sight.
YesNoAsked yes_no_questions(const BotSight& sight);
dask::Json questions_json(const std::vector<TacticOption>& options, const YesNoAsked& asked, const BotSight& sight);

// The decision an answers object gives for a pending question; `picked` tells that the tactic entry named an
// offered kind, `accepted` that the acceptance rule took it.
struct ReadAnswer {
  BrokerDecision decision;
  bool decided = false;
  bool picked = false;
  bool accepted = false;
};
ReadAnswer read_answers(const PendingQuestion& pending, const dask::Json& answers, float now);

// Takes in the broker's answers of this tick (failures, the pending one, strays).
void take_answers(SniperBrain& brain, float now);

// Shortest decimal form that reads back the same value; whole values without a fractional part.
std::string number_text(double value);
// Rounded to one decimal, halves away from zero; null when not finite.
dask::Json one_decimal(double value);

}  // namespace sniper_brain
