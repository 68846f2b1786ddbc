/*
 * Turns a bot's situation into a JSON request for a decision service and turns the reply into the
 * bot's Order. Once per call, think() collects finished answers, lets apply_answer() and
 * apply_decision() install the order, then may send one new request built by state_object() and
 * questions_object(). What was offered is kept in the slot's PendingAsk, so a reply is judged
 * against the options of its own request and not against the present scene. Slots are per seat,
 * while tallies and the status timer are shared by the bots in one HuntAi. Times are simulation
 * ticks, 144 a second, except for the status timer, which uses the steady clock.
 */
#include "bots/hunter_ai/think.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "bots/hunter_ai/answers.h"
#include "game/simulation/contract.h"
#include "game/world/arena.h"

namespace hunter_ai {

namespace {

namespace hunt = simulation::hunt;
using simulation::Fighter;

constexpr std::uint64_t TICKS_PER_SECOND = 144;
// Real time, not ticks, so a paused or slow simulation does not change how often the line appears.
constexpr auto STATUS_EVERY = std::chrono::seconds(30);
// A magazine holds 5 by the rules text, so 4 or fewer means at least one round is gone.
constexpr std::uint8_t ROUNDS_FOR_RELOAD = 4;
// Metres; the limit for foes when the bot has no ammunition at all.
constexpr float KNIFE_REACH = 8.0f;
constexpr float MOVING_SPEED = 2.0f;
// Lowest score that counts as a yes for crouch and reload: 0.7 crouches, 0.5 does not.
constexpr float YES = 0.6f;
// Sent with each request as the service's knowledge of the game. The figures are typed in by hand
// and not taken from constants, so a change to damage, health, timings or ASK_EVERY (36 of 144
// ticks, hence 4 decisions a second) has to be repeated here.
constexpr std::string_view RULES =
    "Endless sniper hunt, 400 m forest, up to 8 hunters and 2 giant monsters. You play one hunter, 4 decisions a "
    "second. Score is tags banked: stand on a pile 1 s to carry it, then on the extract pad 3 s to bank. A downed "
    "hunter drops all it carries plus one and is back in 5 s. A dead monster leaves a big pile: Strider 15 tags "
    "(2400 HP), Matriarch 10 (1400 HP). A round does 115, five times that on a weak point, and usually kills a "
    "hunter. Monsters kill up close, so shoot from afar. Moving or a fresh aim sends a round wide: the aim settles "
    "while you stand still on the target. The bolt takes 1.5 s, a reload 3.7 s, 5 rounds.";
// Indexed by HuntPlan, so the order must follow that enum. These words are also the keys of the
// plan question, and apply_answer() maps a reply back by its position here.
constexpr std::array<std::string_view, 5> PLAN_NAMES = {"loot", "bank", "scout", "hold", "retreat"};
// The driver's plan for each HuntPlan, in the same order as PLAN_NAMES; for example index 2 is
// Scout, "scout" and Plan::Wander.
constexpr std::array<Plan, 5> PLAN_ORDERS = {Plan::Pile, Plan::Bank, Plan::Wander, Plan::Stay, Plan::Flee};

// Gives 0 when `then` lies ahead of `now`; a plain unsigned subtraction would wrap to a huge age
// and make everything look expired.
std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }
double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }
// JSON has no infinity or NaN, so such a value is sent as null.
dask::Json rounded(double v) { return std::isfinite(v) ? dask::Json(one_decimal(v)) : dask::Json(nullptr); }
std::string decimal_text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", one_decimal(v));
  return buffer;
}
// Distance over the ground; height is ignored.
float dist2d(glm::vec3 a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

bool alive(const hunt::HuntSim& h, std::size_t seat) {
  return h.dm.taken(seat) && h.dm.player(seat).fighter.health > 0;
}

// Inverse of PLAN_ORDERS. All five Plan values are in that table, so the search finds a match; a
// new Plan must be added there too, or this yields a value past the last HuntPlan.
HuntPlan plan_of(Plan plan) {
  return static_cast<HuntPlan>(std::ranges::find(PLAN_ORDERS, plan) - PLAN_ORDERS.begin());
}

// Whom the bot is aiming at this moment, which can differ from the target its order names; see
// order_target().
std::optional<std::pair<FoeKind, std::size_t>> aim_target(const HuntBot& bot) {
  switch (bot.target.kind) {
    case TargetKind::Hunter: return std::pair{FoeKind::Hunter, bot.target.index};
    case TargetKind::Monster: return std::pair{FoeKind::Monster, bot.target.index};
    case TargetKind::None: break;
  }
  return std::nullopt;
}

// Both Nobody and None give an empty result, so a caller that must tell them apart checks
// order_active() first.
std::optional<std::pair<FoeKind, std::size_t>> order_target(const Order& order) {
  if (order.choice == OrderTarget::Hunter) return std::pair{FoeKind::Hunter, order.index};
  if (order.choice == OrderTarget::Monster) return std::pair{FoeKind::Monster, order.index};
  return std::nullopt;
}

// Rounded to a whole number, so a living monster with less than half a percent left reads 0.
int hp_percent(const hunt::HuntMonster& m) {
  return static_cast<int>(std::round(m.body.hp / simulation::monster::full_health(m.body.kind) * 100.0f));
}

// A missing, malformed or non-numeric entry counts as 0, which is below YES, so a partial reply
// never triggers a crouch or a reload.
double number_under_noul(const dask::Json& answers, const char* key) {
  if (!answers.is_object()) return 0.0;
  const auto entry = answers.find(key);
  if (entry == answers.end() || !entry->is_object()) return 0.0;
  return dask::number_member(*entry, "noul").value_or(0.0);
}

dask::Json choice_question(std::string_view instructions, dask::Json criteria) {
  return dask::Json{{"type", "choice"}, {"instructions", instructions}, {"criteria", std::move(criteria)}};
}
dask::Json noul_question(std::string_view instructions) {
  return dask::Json{{"type", "noul"}, {"instructions", instructions}};
}

// Passes on only whether an endpoint exists, which keeps its url and secret out of the printed
// line.
std::string status_of(const std::optional<ServiceEndpoint>& endpoint, std::string_view name,
                      const dask::BrokerTally& tally, std::uint64_t now) {
  return dask::tally_line(std::string(name) + " ", endpoint.has_value(), tally, now);
}

}  // namespace

HuntAi new_hunt_ai(std::optional<ServiceEndpoint> dask_endpoint, std::optional<ServiceEndpoint> pirl_endpoint) {
  HuntAi ai;
  ai.dask_endpoint = std::move(dask_endpoint);
  ai.pirl_endpoint = std::move(pirl_endpoint);
  ai.last_report = std::chrono::steady_clock::now();
  return ai;
}

std::string_view plan_name(HuntPlan plan) { return PLAN_NAMES[static_cast<std::size_t>(plan)]; }

// Gives ids such as "monster_0" or "hunter_3". They are keys in the target question and are
// compared again in apply_answer(), so both sides must build them here.
std::string target_id(FoeKind kind, std::size_t index) {
  return (kind == FoeKind::Monster ? "monster_" : "hunter_") + std::to_string(index);
}

// Steadiness runs from 0 to 1.5; 0.75 gives 0.5.
float aim_settled(const HuntBot& bot) { return std::clamp(bot.steadiness / 1.5f, 0.0f, 1.0f); }

// Estimate of target radius over the spread at that distance, capped at 1. The spread per metre
// falls from 0.18 unsettled to 0.004 settled, with the square of what is missing. A hunter at 100
// m gives 0.25 / (100 * 0.18), about 0.014, with no steadiness, 0.25 / 4.8, about 0.05, half
// settled, and 0.25 / 0.4, about 0.63, fully settled. Distances under 1 m count as 1 m, which
// avoids dividing by zero.
float hit_chance(const HuntBot& bot, FoeKind kind, std::size_t index, float distance) {
  const auto aimed = aim_target(bot);
  // Steadiness belongs to the foe being aimed at; for another one the bot would have to settle
  // afresh, so it counts as 0.
  const float s = aimed && *aimed == std::pair{kind, index} ? aim_settled(bot) : 0.0f;
  const float radius = kind == FoeKind::Monster ? 1.5f : 0.25f;
  const float chance = radius / (std::max(distance, 1.0f) * (0.004f + 0.176f * (1 - s) * (1 - s)));
  return std::min(chance, 1.0f);
}

std::vector<PileNear> piles_near(const std::vector<hunt::Trophy>& piles, float x, float z) {
  std::vector<PileNear> out;
  for (const hunt::Trophy& t : piles) {
    const float d = dist2d(t.position, x, z);
    if (d <= PILE_REACH) out.push_back({d, t.value});
  }
  // Sorting comes before the cut, so the piles kept are the nearest ones and not the first in the
  // trophy list. Equal distances keep their list order.
  std::ranges::stable_sort(out, [](const PileNear& a, const PileNear& b) { return a.distance < b.distance; });
  if (out.size() > PILES_LISTED) out.resize(PILES_LISTED);
  return out;
}

// Empty for a dead bot or a free seat. Hunters pass through the bot's own senses and may be
// remembered rather than seen; monsters need a line from the fighter and are marked as in sight.
std::vector<Foe> foes_in_reach(const HuntBot& bot, const hunt::HuntSim& h, const world::Arena& arena,
                               const BotSeatView& view) {
  std::vector<Foe> out;
  const std::size_t seat = bot.seat;
  if (!alive(h, seat)) return out;
  const Fighter& me = h.dm.player(seat).fighter;
  // True for the first 576 ticks, 4 s, after the bot's start tick; both sensing calls are told of
  // it.
  const bool warming = bot.started && h.dm.tick < bot.start_tick + EARLY_TICKS;
  // The hunter already targeted, handed to the sensing call along with the bot's sightings and
  // aggression.
  const auto mine = bot.target.kind == TargetKind::Hunter ? std::optional(bot.target.index) : std::nullopt;
  for (std::size_t j = 0; j < h.dm.players.size(); ++j) {
    if (j == seat) continue;
    if (const auto s = hunt::sense_hunter(seat, bot.sightings, mine, bot.aggression, h.dm, arena, view, j, h.dm.tick,
                                          warming)) {
      out.push_back({FoeKind::Hunter, j, s->distance, s->remembered});
    }
  }
  for (std::size_t i = 0; i < h.monsters.size(); ++i) {
    if (const auto line = hunt::line_to_monster(h.monsters, arena, me, i, warming)) {
      out.push_back({FoeKind::Monster, i, line->distance, false});
    }
  }
  // With no round left anywhere only the knife remains, so monsters, hidden hunters and those
  // beyond 8 m are dropped. An empty magazine with rounds in reserve keeps the full list, since a
  // reload can still follow.
  if (me.magazine == 0 && me.reserve == 0) {
    std::erase_if(out, [](const Foe& f) {
      return f.kind != FoeKind::Hunter || f.out_of_sight || f.distance > KNIFE_REACH;
    });
  }
  std::ranges::stable_sort(out, [](const Foe& a, const Foe& b) { return a.distance < b.distance; });
  return out;
}

// Wording of one plan option, with distances measured from the fighter's feet, or from the origin
// for a free seat.
std::string plan_text(const hunt::HuntSim& h, std::size_t seat, HuntPlan plan) {
  const glm::vec3 at = h.dm.taken(seat) ? h.dm.player(seat).fighter.feet : glm::vec3(0.0f);
  switch (plan) {
    case HuntPlan::Loot: {
      // The same search that fills piles_in_view, so the pile named here matches the first one in
      // the state.
      const auto piles = piles_near(h.trophies, at.x, at.z);
      if (piles.empty()) return "Look for a pile";
      return "Walk to the nearest pile, " + std::to_string(piles.front().tags) + " tags, " +
             decimal_text(piles.front().distance) + " m";
    }
    case HuntPlan::Bank:
      return "Walk to the extract pad, " + decimal_text(dist2d(h.pad, at.x, at.z)) + " m, and stay until banked";
    case HuntPlan::Scout: return "Walk across the map looking for piles and rivals";
    case HuntPlan::Hold: return "Stay put and watch";
    case HuntPlan::Retreat: return "Walk away from the nearest threat in sight";
  }
  return "";
}

// Describes a foe by one trait, the first that applies: out of sight, scoped, moving, standing. A
// scoped hunter on the move therefore reads "scoped".
std::string target_text(const hunt::HuntSim& h, const Foe& foe) {
  const std::string d = decimal_text(foe.distance);
  if (foe.kind == FoeKind::Monster) {
    if (foe.index >= h.monsters.size()) return "monster, " + d + " m";
    return std::string(simulation::monster_title(h.monsters[foe.index].body.kind)) + ", " + d + " m";
  }
  if (!h.dm.taken(foe.index)) return "hunter, " + d + " m, standing";
  const Fighter& f = h.dm.player(foe.index).fighter;
  // Tested before scope and speed, so the live stance of a hunter the bot cannot see does not leak
  // into the request.
  if (foe.out_of_sight) return "hunter that ducked out of sight, " + d + " m";
  if (f.scope != 0) return "hunter, " + d + " m, scoped";
  if (std::hypot(f.velocity.x, f.velocity.z) > MOVING_SPEED) return "hunter, " + d + " m, moving";
  return "hunter, " + d + " m, standing";
}

// For a free seat the numbers about the hunter become zeros and the flags false, so the object
// keeps the same fields.
dask::Json state_object(std::size_t seat, const HuntBot& bot, const hunt::HuntSim& h, const std::vector<Foe>& foes,
                        const std::vector<PileNear>& piles) {
  const bool here = h.dm.taken(seat);
  const Fighter f = here ? h.dm.player(seat).fighter : Fighter{};
  const hunt::Hunter record = here && seat < h.hunters.size() ? h.hunters[seat] : hunt::Hunter{};
  dask::Json me = dask::Json::object();
  me["health"] = here ? f.health : 0;
  me["rounds"] = here ? f.magazine : 0;
  me["reserve"] = here ? f.reserve : 0;
  me["reloading"] = here && f.reload_timer > 0.0f;
  me["bolt_cycling"] = here && f.bolt_timer > 0.0f;
  me["scoped"] = here && f.scope != 0;
  me["crouched"] = here && f.crouched;
  me["moving_mps"] = here ? rounded(std::hypot(f.velocity.x, f.velocity.z)) : dask::Json(0.0);
  const auto aimed = aim_target(bot);
  me["shooting_at"] = aimed ? dask::Json(target_id(aimed->first, aimed->second)) : dask::Json(nullptr);
  me["aim_settled_pct"] = static_cast<int>(std::round(aim_settled(bot) * 100.0f));
  me["carrying_tags"] = record.carried;
  me["banked_tags"] = record.banked;

  dask::Json state = dask::Json::object();
  state["game"] = RULES;
  state["me"] = std::move(me);
  state["pad_distance_m"] = rounded(dist2d(h.pad, f.feet.x, f.feet.z));
  dask::Json pile_list = dask::Json::array();
  for (const PileNear& p : piles) pile_list.push_back({{"distance", rounded(p.distance)}, {"tags", p.tags}});
  state["piles_in_view"] = std::move(pile_list);
  dask::Json monsters = dask::Json::array();
  for (const hunt::HuntMonster& m : h.monsters) {
    // Dead monsters stay in the simulation's list and are skipped here. The living ones are listed
    // whether or not the bot has a line to them; those it could shoot come under foes_i_can_shoot.
    if (!(m.body.hp > 0)) continue;
    monsters.push_back({{"kind", simulation::monster_slug(m.body.kind)},
                        {"distance", rounded(dist2d(m.body.position, f.feet.x, f.feet.z))},
                        {"hp_percent", hp_percent(m)}});
  }
  state["monsters"] = std::move(monsters);
  dask::Json foe_list = dask::Json::array();
  for (const Foe& foe : foes) {
    dask::Json entry = {{"id", target_id(foe.kind, foe.index)},
                        {"distance", rounded(foe.distance)},
                        {"in_sight", !foe.out_of_sight}};
    if (foe.kind == FoeKind::Monster && foe.index < h.monsters.size()) entry["hp_percent"] = hp_percent(h.monsters[foe.index]);
    foe_list.push_back(std::move(entry));
  }
  state["foes_i_can_shoot"] = std::move(foe_list);
  return state;
}

// Plan and crouch are asked each time; target, shoot and strafe need a foe, and reload needs the
// caller's consent. An unasked question has no entry in the reply, and apply_answer() has a
// fallback for that.
dask::Json questions_object(std::size_t seat, const HuntBot& bot, const hunt::HuntSim& h, const std::vector<Foe>& foes,
                            const std::vector<HuntPlan>& plans, bool reload_offered) {
  dask::Json questions = dask::Json::object();
  dask::Json plan_criteria = dask::Json::object();
  for (const HuntPlan p : plans) plan_criteria[std::string(plan_name(p))] = plan_text(h, seat, p);
  questions["plan"] = choice_question(
      "Where should this hunter go right now, to bank the most tags? Tags carried are lost on going down.",
      std::move(plan_criteria));
  if (!foes.empty()) {
    dask::Json targets = dask::Json::object();
    // The limit and order must match the target list think() stores in PendingAsk, or a reply
    // could name a foe that is not recognised.
    for (std::size_t i = 0; i < std::min(OFFERED_TARGETS, foes.size()); ++i) {
      targets[target_id(foes[i].kind, foes[i].index)] = target_text(h, foes[i]);
    }
    targets["none"] = "Nobody now: a hunter fighting stands still and a shot gives it away";
    questions["target"] = choice_question("Who should this hunter stop and aim at right now, if anyone?", std::move(targets));
    // The hit chance is for the foe already aimed at if it is still in reach, even beyond the four
    // offered, and otherwise for the nearest.
    const Foe* considered = &foes.front();
    if (const auto aimed = aim_target(bot)) {
      for (const Foe& foe : foes) {
        if (foe.kind == aimed->first && foe.index == aimed->second) considered = &foe;
      }
    }
    const int n = static_cast<int>(
        std::round(100.0f * hit_chance(bot, considered->kind, considered->index, considered->distance)));
    questions["shoot"] = noul_question("Pull the trigger now? Estimated hit chance " + std::to_string(n) +
                                       "% and rising while you hold still on the target; a miss costs a 1.5 s bolt.");
    questions["strafe"] = choice_question("Sidestep right now while fighting? A sidestep is harder to hit and cannot fire.",
                                          {{"stand", "Stand and aim"}, {"left", "Step left"}, {"right", "Step right"}});
  }
  questions["crouch"] = noul_question("Crouch right now? A smaller target, and a slower walk.");
  if (reload_offered) questions["reload"] = noul_question("Reload right now? It takes 3.7 s and cannot shoot.");
  return questions;
}

void apply_decision(HuntBot& bot, const Order& order, std::uint64_t now) {
  // Read before bot.order is overwritten below; afterwards it would describe the new order.
  const bool had = order_active(bot, now);
  // An unchanged plan keeps its route, so renewing an order several times a second does not
  // restart the walk.
  if (!had || bot.order.plan != order.plan) {
    bot.route = Route{};
  }
  // The index means nothing when the choice is Nobody, so two such orders count as the same target
  // whatever their index.
  const bool same_target = had && bot.order.choice == order.choice &&
                           (order.choice == OrderTarget::Nobody || bot.order.index == order.index);
  if (!same_target) bot.next_selection = now;
  bot.order = order;
}

// The plan decides whether the reply is used at all: without an acceptable one the function
// returns before touching the bot, and a running order goes on until it expires. The other parts
// have fallbacks.
bool apply_answer(HuntBot& bot, const PendingAsk& pending, const dask::Json& answers, std::uint64_t now) {
  // A missing entry becomes JSON null, so the choice helpers below can be called without checking
  // first.
  auto entry = [&](const char* name) {
    if (!answers.is_object()) return dask::Json();
    const auto it = answers.find(name);
    return it == answers.end() ? dask::Json() : *it;
  };
  const bool current = order_active(bot, now);
  std::vector<std::string> plan_options;
  for (const HuntPlan p : pending.plans) plan_options.emplace_back(plan_name(p));
  // The plan in force is passed along only while its order is active; an expired one carries no
  // weight.
  const std::optional<std::string> current_plan =
      current ? std::optional<std::string>(plan_name(plan_of(bot.order.plan))) : std::nullopt;
  const auto plan = sticky_choice(entry("plan"), plan_options, current_plan);
  if (!plan) return false;
  const auto plan_at = std::ranges::find(PLAN_NAMES, *plan);
  const HuntPlan chosen = static_cast<HuntPlan>(plan_at - PLAN_NAMES.begin());
  // The offered list is the final gate. It also stops a name not found in PLAN_NAMES, whose index
  // of 5 would run past PLAN_ORDERS below.
  if (std::ranges::find(pending.plans, chosen) == pending.plans.end()) return false;

  Order order;
  order.plan = PLAN_ORDERS[static_cast<std::size_t>(chosen)];
  std::vector<std::string> target_options;
  for (const auto& [kind, index] : pending.targets) target_options.push_back(target_id(kind, index));
  target_options.emplace_back("none");
  std::optional<std::string> current_target;
  if (current) {
    const auto t = order_target(bot.order);
    // An active order without a target stands for a deliberate "none", unlike having no order,
    // which leaves current_target empty.
    current_target = t ? target_id(t->first, t->second) : std::string("none");
  }
  std::optional<std::pair<FoeKind, std::size_t>> target;
  // An accepted "none" matches no pending target, so `target` stays empty and the order becomes
  // Nobody.
  if (const auto accepted = sticky_choice(entry("target"), target_options, current_target)) {
    for (const auto& t : pending.targets) {
      if (*accepted == target_id(t.first, t.second)) target = t;
    }
  } else {
    // Without a usable target answer, as when no foe was in reach and the question was not asked,
    // the bot keeps its ordered target, or the one the script is aiming at if no order is active.
    target = current ? order_target(bot.order) : aim_target(bot);
  }
  // No target is stored as Nobody, never None, because a choice of None would make the whole order
  // inactive.
  order.choice = !target ? OrderTarget::Nobody
                         : target->first == FoeKind::Hunter ? OrderTarget::Hunter : OrderTarget::Monster;
  order.index = target ? target->second : 0;

  std::string current_strafe = "stand";
  if (current && bot.order.sidestep) current_strafe = bot.order.direction < 0.0f ? "left" : "right";
  // An answer that is not accepted means standing still.
  const auto strafe = sticky_choice(entry("strafe"), {"stand", "left", "right"}, current_strafe);
  order.sidestep = strafe && *strafe != "stand";
  order.direction = !order.sidestep ? 0.0f : *strafe == "right" ? 1.0f : -1.0f;
  const std::uint8_t shoot = yes_no(answers, "shoot");
  // 0 holds fire, 1 fires, and any other result leaves the trigger to the script.
  order.trigger = shoot == 0 ? Trigger::Hold : shoot == 1 ? Trigger::Fire : Trigger::Script;
  order.crouch = number_under_noul(answers, "crouch") >= YES;
  // Ignored unless reload was offered in that request, even if the reply contains a score for it.
  order.reload = pending.reload_offered && number_under_noul(answers, "reload") >= YES;
  // Four times the asking interval, so several slow or failed asks can pass before control falls
  // back to the script. An order installed at tick 1000 last counts at tick 1143.
  order.expires = now + DECISION_TICKS;
  apply_decision(bot, order, now);
  return true;
}

// Answers are handled before asking, so a reply taken now frees the slot and the next request can
// go out in the same call, describing the bot under its new order.
std::optional<std::string> think(HuntAi& ai, std::size_t seat, std::string_view name, HuntBot& bot,
                                 const hunt::HuntSim& h, const world::Arena& arena, const BotSeatView& view) {
  ai.tick = h.dm.tick;
  const std::uint64_t now = ai.tick;
  // The first seven characters of the name pick the service, its endpoint and its tally.
  const bool pirl = name.size() >= 7 && name.substr(0, 7) == "PirlBot";
  const std::optional<ServiceEndpoint>& endpoint = pirl ? ai.pirl_endpoint : ai.dask_endpoint;
  dask::BrokerTally& tally = pirl ? ai.pirl_tally : ai.dask_tally;
  if (!endpoint || seat >= AI_SLOTS) return std::nullopt;
  HunterSlot& slot = ai.slots[seat];
  // The broker is created on the seat's first call with an endpoint. The state leaves Empty for
  // good here, so this is tried once per slot; without a broker, later calls stop at the check
  // below.
  if (slot.state == SlotState::Empty) {
    slot.broker = dask::Broker::spawn(endpoint->url, endpoint->secret);
    slot.state = SlotState::Idle;
    slot.pending.reset();
    slot.batch_counter = 0;
  }
  if (!slot.broker) return std::nullopt;

  for (dask::Answer& answer : slot.broker->take_answers()) {
    // Failures are counted even for a request already given up, but only a matching tag clears the
    // one in flight.
    if (!answer.ok()) {
      tally.failed += 1;
      if (slot.pending && slot.pending_batch == answer.tag) slot.pending.reset();
      continue;
    }
    // Answers to abandoned requests, or to those of the seat's previous holder, end here
    // uncounted, since their tag is no longer the pending one.
    if (!slot.pending || slot.pending_batch != answer.tag) continue;
    // Moved out before the reset, because the offered plans and targets are still needed to judge
    // the reply.
    const PendingAsk pending = std::move(*slot.pending);
    slot.pending.reset();
    const auto& success = std::get<dask::Success>(answer.outcome);
    tally.answered += 1;
    tally.total_latency_ms += success.latency_ms;
    // A reply older than 108 ticks, 0.75 s, describes a scene that has moved on. It still counts
    // as answered and adds to the latency, but leaves the order alone. The slot is already free
    // for a new ask.
    if (since(now, slot.pending_tick) > ANSWER_WITHIN) {
      tally.late += 1;
      continue;
    }
    if (apply_answer(bot, pending, success.answers, now)) {
      tally.used += 1;
      tally.last_used = now;
    }
  }
  // After 289 ticks, about 2 s, the request is given up. Until then it blocks new ones, so a seat
  // has at most one in flight.
  if (slot.pending && since(now, slot.pending_tick) >= ABANDON_AFTER) slot.pending.reset();

  // A dead bot asks nothing, though its earlier answers are still collected above.
  const bool ask = alive(h, seat) && !slot.pending &&
                   (!slot.last_ask_tick || since(now, *slot.last_ask_tick) >= ASK_EVERY);
  if (slot.pending || ask) {
    // A full second in which no bot of this service had a request waiting or due starts a new
    // streak.
    if (!tally.last_asked || since(now, *tally.last_asked) >= TICKS_PER_SECOND) tally.streak_start = now;
    tally.last_asked = now;
  }
  if (ask) {
    const Fighter& me = h.dm.player(seat).fighter;
    const std::vector<Foe> foes = foes_in_reach(bot, h, arena, view);
    const std::vector<PileNear> piles = piles_near(h.trophies, me.feet.x, me.feet.z);
    // Scout is offered without conditions, so the plan question has at least one option. Hold and
    // Retreat need a foe, Loot a pile in reach, and Bank some tags carried.
    std::vector<HuntPlan> plans = {HuntPlan::Scout};
    if (!foes.empty()) plans.push_back(HuntPlan::Hold);
    if (!piles.empty()) plans.push_back(HuntPlan::Loot);
    if (seat < h.hunters.size() && h.hunters[seat].carried != 0) plans.push_back(HuntPlan::Bank);
    if (!foes.empty()) plans.push_back(HuntPlan::Retreat);
    std::vector<std::pair<FoeKind, std::size_t>> targets;
    for (std::size_t i = 0; i < std::min(OFFERED_TARGETS, foes.size()); ++i) targets.emplace_back(foes[i].kind, foes[i].index);
    const bool reload_offered = me.magazine <= ROUNDS_FOR_RELOAD && me.reserve > 0 && me.reload_timer == 0.0f;
    // Built before `plans` and `targets` are moved into PendingAsk; the other way round the
    // questions would be empty.
    dask::Json request = dask::request_body(state_object(seat, bot, h, foes, piles),
                                            questions_object(seat, bot, h, foes, plans, reload_offered));
    // A fresh tag for each attempt. The counter survives reset_slot(), so an old reply cannot
    // match a new request.
    slot.batch_counter += 1;
    slot.state = SlotState::Asked;
    // Set even if the broker refuses the request, so a refusal is retried after 36 ticks rather
    // than on the next one.
    slot.last_ask_tick = now;
    if (slot.broker->ask(std::move(request), slot.batch_counter)) {
      tally.asked += 1;
      slot.pending = PendingAsk{std::move(plans), std::move(targets), reload_offered};
      slot.pending_batch = slot.batch_counter;
      slot.pending_tick = now;
    }
  }

  const auto wall = std::chrono::steady_clock::now();
  // The timer is shared by all seats, so one bot's call returns the line for both services. It
  // restarts only when a line is returned, and nothing is reported before the first ask.
  if (wall - ai.last_report >= STATUS_EVERY && (ai.dask_tally.asked > 0 || ai.pirl_tally.asked > 0)) {
    ai.last_report = wall;
    return "House hunters: " + status_of(ai.dask_endpoint, "Dask", ai.dask_tally, now) + "; " +
           status_of(ai.pirl_endpoint, "Pirl", ai.pirl_tally, now);
  }
  return std::nullopt;
}

// Clearing last_ask_tick lets the new holder ask at once instead of waiting out the previous one's
// interval.
void reset_slot(HuntAi& ai, std::size_t seat) {
  if (seat >= AI_SLOTS) return;
  HunterSlot& slot = ai.slots[seat];
  slot.pending.reset();
  slot.last_ask_tick.reset();
}

// The seat number will mean another hunter, so memory, aim and grudges tied to it must not carry
// over.
void forget_seat(HuntBot& bot, std::size_t seat) {
  if (seat < bot.sightings.size()) bot.sightings[seat] = {};
  if (bot.target.kind == TargetKind::Hunter && bot.target.index == seat) {
    bot.target = BotTarget{};
    // Aim and steadiness were built up on the old target; keeping them would give the next one a
    // settled aim from the start.
    bot.aim = 0;
    bot.steadiness = 0;
    bot.lost = 0;
    bot.threshold = {};
  }
  if (bot.attacker && bot.attacker->seat == seat) bot.attacker.reset();
  // Nobody rather than None, so the rest of the order, such as its plan and crouch, stays in force
  // until it expires.
  if (bot.order.choice == OrderTarget::Hunter && bot.order.index == seat) bot.order.choice = OrderTarget::Nobody;
}

}  // namespace hunter_ai
