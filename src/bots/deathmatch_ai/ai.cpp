/*
 * Lets an outside decision service steer deathmatch bots. For one seat at a time, think first
 * collects delivered answers and turns them into decisions that run out after a set time, then
 * describes what the bot can see as JSON and queues the next questions. Each seat has its own slot
 * with its own broker client, while the tally is shared by all seats. A slot's pending record
 * keeps what was offered when the question was asked, because the answer comes some ticks later
 * and has to be read against those options. Without an endpoint think does nothing.
 */
#include "bots/deathmatch_ai/ai.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/posix/env.h"
#include "bots/dask/endpoint.h"
#include "bots/hunter_ai/answers.h"
#include "game/simulation/geometry.h"
#include "game/simulation/weapon.h"

namespace deathmatch_ai {

namespace {

using deathmatch_play::DmBotDecision;
using simulation::Fighter;

constexpr std::uint64_t RECENT_HIT = 144;
// Compared with "<=", so a sighting 1440 ticks old, ten seconds at 144 ticks each, no longer
// counts.
constexpr std::uint64_t SEEN_LATELY = 1439;
constexpr float KNIFE_RANGE = 8.0f;
constexpr std::uint8_t ROUNDS_FOR_RELOAD = 4;
constexpr auto STATUS_EVERY = std::chrono::seconds(30);
// Sent with each request. The numbers are written out by hand, so a change to a weapon or match
// value in the simulation has to be repeated here or the service decides on wrong facts.
constexpr std::string_view RULES =
    "Free-for-all sniper deathmatch, up to 32 rifles. You play one rifle, 4 decisions a second. First to 20 frags "
    "wins, or the most frags when the 600 s run out. Everyone has 100 health: a round does 400 to the head, 115 to "
    "the body, 85 to a leg. A thrown knife does 95, 40, 25, with no limit on knives and 0.55 s between throws. A "
    "downed rifle is back in 3 s on a start away from rivals, with full health and rounds, and takes no damage for "
    "1 s or until it fires. Moving or a fresh aim sends a round wide: the aim settles while you stand still on the "
    "target. The bolt takes 1.5 s, a reload 3.7 s, 5 rounds.";
// Indexed by the value of Plan, and think turns a position in this array back into a Plan, so the
// order must follow the enumerators.
constexpr std::array<std::string_view, 4> PLAN_NAMES = {"hunt", "roam", "hold", "retreat"};

std::string plan_name(Plan plan) { return std::string(PLAN_NAMES[static_cast<std::size_t>(plan)]); }
std::string rival_id(std::size_t seat) { return "rival_" + std::to_string(seat); }
std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }
double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// Stricter than dask::secret_usable, which lets bytes of 128 and above through.
bool printable_secret(std::string_view secret) {
  return !secret.empty() && std::ranges::all_of(secret, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 32 && b <= 126;
  });
}

bool present(const DeathmatchSim& sim, std::size_t seat) { return sim.taken(seat); }

bool seen_lately(const DmBotMemory& bot, std::uint64_t now) {
  return bot.seen_valid && since(now, bot.seen_tick) <= SEEN_LATELY;
}

std::optional<std::size_t> known_attacker(std::size_t seat, const DmBotMemory& bot, const DeathmatchSim& sim) {
  // Walks backwards so that the last listed notice for this seat wins. The bot's own memory of a
  // hit serves only when no notice names the seat, and only for 144 ticks.
  for (auto it = sim.hit_notices.rbegin(); it != sim.hit_notices.rend(); ++it) {
    if (it->victim == seat) return static_cast<std::size_t>(it->attacker);
  }
  if (bot.attacker_known && bot.hit_noticed && since(sim.tick, bot.hit_tick) < RECENT_HIT) return bot.attacker;
  return std::nullopt;
}

glm::vec3 eye_of(const Fighter& f) { return simulation::eye_point(f); }

// Estimates the chance in percent as target width over spread at that distance. On the current
// target the spread shrinks with the time on it; for anyone else it stays at the value of a fresh
// aim. At 50 m that gives 6 at first, 41 after one second and 42 once the spread has reached its
// floor of 0.012.
int hit_chance(const DmBotMemory& bot, const std::vector<RivalSighting>& listed) {
  if (listed.empty()) return 0;
  // The list comes sorted by distance, so without a fight the nearest rival is the one considered.
  const RivalSighting* considered = &listed.front();
  bool fighting = false;
  for (const auto& r : listed) {
    if (bot.has_target && r.seat == bot.target) {
      considered = &r;
      fighting = true;
    }
  }
  double spread = 0.09;
  if (fighting) spread = std::max(0.09 * std::exp(-2.0 * bot.time_on_target), 0.012);
  // The lower bound of 1 m keeps a rival at distance 0 from causing a division by zero.
  const double d = std::max(static_cast<double>(considered->distance), 1.0);
  return static_cast<int>(std::round(100.0 * std::min(1.0, 0.25 / (d * spread))));
}

dask::Json choice_question(std::string_view instructions, dask::Json criteria) {
  return dask::Json{{"type", "choice"}, {"instructions", instructions}, {"criteria", std::move(criteria)}};
}
dask::Json noul_question(std::string_view instructions) {
  return dask::Json{{"type", "noul"}, {"instructions", instructions}};
}

}  // namespace

std::string number_text(double value) {
  char buffer[64];
  // Writes the shortest text that reads back as the same number, whatever the locale: 12.5 gives
  // "12.5" and 12.0 gives "12".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::string("0");
}

DeathmatchAi DeathmatchAi::create(std::optional<Endpoint> endpoint) {
  DeathmatchAi ai;
  // A refused endpoint is dropped without an error, which leaves the bots to play without the
  // service.
  if (endpoint && dask::parse_loopback_url(endpoint->url) && printable_secret(endpoint->secret)) {
    ai.endpoint = std::move(endpoint);
  }
  return ai;
}

DeathmatchAi DeathmatchAi::from_env() {
  const auto url = posix::env_var("DASK_BROKER_URL");
  const auto secret = posix::env_var("DASK_BROKER_SECRET");
  if (!url || !secret) return create(std::nullopt);
  return create(Endpoint{*url, *secret});
}

std::string DeathmatchAi::start_line() const {
  return configured() ? "Deathmatch bots: Dask via the broker, the script standing in"
                      : "Deathmatch bots: SCRIPTED (DASK_BROKER_URL or DASK_BROKER_SECRET not set)";
}

std::vector<RivalSighting> visible_rivals(std::size_t seat, const DmBotMemory& bot, const DeathmatchSim& sim,
                                          const world::Arena& arena) {
  std::vector<RivalSighting> out;
  if (!present(sim, seat) || sim.player(seat).fighter.health == 0) return out;
  const Fighter& me = sim.player(seat).fighter;
  const std::optional<std::size_t> attacker = known_attacker(seat, bot, sim);
  for (std::size_t j = 0; j < sim.players.size(); ++j) {
    // An empty attacker equals no seat, so the last argument is then false for each rival.
    if (const auto seen = deathmatch_play::eye_line_clear(seat, sim, arena, me, j, attacker == j)) {
      out.push_back({seen->seat, seen->distance});
    }
  }
  // Nearest first is relied on by hit_chance and by the cut to LISTED_RIVALS in think. The stable
  // sort keeps seat order among equal distances.
  std::ranges::stable_sort(out, [](const RivalSighting& a, const RivalSighting& b) { return a.distance < b.distance; });
  return out;
}

dask::Json state_object(std::size_t seat, const DmBotMemory& bot, const DeathmatchSim& sim,
                        const std::vector<RivalSighting>& listed) {
  const std::uint64_t now = sim.tick;
  const bool here = present(sim, seat);
  // An absent seat gets a default Fighter and zero or false values below, so the object has the
  // same members either way.
  const Fighter mine = here ? sim.player(seat).fighter : Fighter{};
  dask::Json me = dask::Json::object();
  me["health"] = here ? mine.health : 0;
  me["rounds"] = here ? mine.magazine : 0;
  me["reserve"] = here ? mine.reserve : 0;
  me["reloading"] = here && mine.reload_timer > 0.0f;
  me["bolt_cycling"] = here && mine.bolt_timer > 0.0f;
  me["scoped"] = here && mine.scope != 0;
  me["crouched"] = here && mine.crouched;
  me["knife_out"] = here && mine.knife_out;
  me["moving_mps"] = here ? one_decimal(simulation::horizontal_length(mine.velocity)) : 0.0;
  me["shield_s"] = here ? one_decimal(sim.player(seat).spawn_protection) : 0.0;
  // True for a hit that the bot's own counter has not caught up with yet, and for one it noticed
  // less than 144 ticks ago.
  me["just_hit"] = (here && mine.hits_taken != bot.hits_seen) ||
                   (bot.hit_noticed && since(now, bot.hit_tick) < RECENT_HIT);
  // A target is named only while it is listed, so the id always matches an entry of
  // rivals_in_view. One that has gone out of sight, or was cut from the list, gives null.
  const bool fighting_listed =
      bot.has_target && std::ranges::any_of(listed, [&](const RivalSighting& r) { return r.seat == bot.target; });
  me["fighting"] = fighting_listed ? dask::Json(rival_id(bot.target)) : dask::Json(nullptr);
  // Follows the same curve as hit_chance: 0 at the start, 63 after half a second, 86 after a full
  // one.
  me["aim_settled_pct"] = bot.has_target ? std::round(100.0 * (1.0 - std::exp(-2.0 * bot.time_on_target))) : 0.0;
  me["frags"] = here ? sim.player(seat).kills : 0;
  me["deaths"] = here ? sim.player(seat).deaths : 0;

  // Takes in this bot's own frags as well, so a leading bot sees its own count here.
  std::uint16_t leading = 0;
  for (const auto& p : sim.players) {
    if (p) leading = std::max(leading, p->kills);
  }
  dask::Json rivals = dask::Json::array();
  for (const RivalSighting& r : listed) {
    const Fighter& other = sim.player(r.seat).fighter;
    bool facing = false;
    if (here) {
      const glm::vec3 to_me = eye_of(mine) - eye_of(other);
      const float length = simulation::length(to_me);
      // 0.82 is the cosine of about 35 degrees: a rival counts as facing when its view points that
      // close to this bot's eye. The length is tested first to avoid dividing by zero when both
      // eyes coincide.
      facing = length > 0.0f && glm::dot(simulation::view_forward(other), to_me / length) > 0.82f;
    }
    rivals.push_back(dask::Json{{"id", rival_id(r.seat)},
                                {"distance_m", one_decimal(r.distance)},
                                {"scoped", other.scope != 0},
                                {"crouched", other.crouched},
                                {"moving", simulation::horizontal_length(other.velocity) > 2.0f},
                                {"facing_me", facing}});
  }
  return dask::Json{{"game", RULES},
                    {"me", std::move(me)},
                    {"leading_frags", leading},
                    {"time_left_s", std::round(std::max(static_cast<double>(sim.countdown), 0.0))},
                    {"rivals_in_view", std::move(rivals)}};
}

// The criteria keys are the words the service picks from, and think compares the replies with the
// same words, so both places must change together. The offered flags also have to match those
// stored in the pending record.
dask::Json questions_object(const DmBotMemory& bot, const DeathmatchSim& sim, const std::vector<RivalSighting>& listed,
                            const std::vector<Plan>& plans, bool knife_offered, bool reload_offered) {
  const std::uint64_t now = sim.tick;
  dask::Json plan_criteria = dask::Json::object();
  for (const Plan plan : plans) {
    std::string text;
    switch (plan) {
      case Plan::Hunt:
        if (seen_lately(bot, now) && present(sim, bot.seat)) {
          const glm::vec3 at = sim.player(bot.seat).fighter.feet;
          // Ground distance only; a difference in height is left out.
          const double d = std::hypot(at.x - bot.seen_position.x, at.z - bot.seen_position.z);
          text = "Walk to where you last saw a rival, " + number_text(one_decimal(d)) + " m";
        } else {
          text = "Walk the map looking for a rival";
        }
        break;
      case Plan::Roam: text = "Walk between the starts, looking around"; break;
      case Plan::Hold: text = "Stay put and watch, turning slowly"; break;
      case Plan::Retreat: text = "Walk to the start farthest from the nearest rival"; break;
    }
    plan_criteria[plan_name(plan)] = text;
  }
  dask::Json q = dask::Json::object();
  q["plan"] = choice_question("With no fight on, where should this rifle go right now, to score the most frags?",
                              std::move(plan_criteria));
  // With nobody listed these three questions are not sent, and think then finds no entry for them
  // in the reply.
  if (!listed.empty()) {
    dask::Json targets = dask::Json::object();
    for (const RivalSighting& r : listed) {
      targets[rival_id(r.seat)] = "The rival " + number_text(one_decimal(r.distance)) + " m away";
    }
    // think appends the same "none" to its target options; without it the service would have to
    // pick a rival.
    targets["none"] = "Nobody now: a rifle fighting stands still and a shot gives it away";
    q["target"] = choice_question("Who should this rifle stop and aim at right now, if anyone?", std::move(targets));
    q["shoot"] = noul_question("Pull the trigger now? Estimated hit chance " + std::to_string(hit_chance(bot, listed)) +
                               "%, rising for the first second you hold still on the target; a miss costs a 1.5 s bolt.");
    q["strafe"] = choice_question("Sidestep right now while fighting? A sidestep is harder to hit and cannot fire.",
                                  dask::Json{{"stand", "Stand and aim"}, {"left", "Step left"}, {"right", "Step right"}});
  }
  if (knife_offered) {
    q["knife"] = noul_question(
        "A rival is inside 8 m. Fight it with thrown knives rather than the rifle? Swapping takes 0.25 s to the knife, "
        "0.55 s back.");
  }
  q["crouch"] = noul_question("Crouch right now? A smaller target, and a slower walk.");
  if (reload_offered) q["reload"] = noul_question("Reload right now? It takes 3.7 s and cannot shoot.");
  return q;
}

// Installs the decision and resets only what it makes stale. The same plan given again keeps the
// route being walked, so a bot does not start over with each answer. With no decision in force
// Roam counts as the plan before, so a first Roam clears nothing.
void apply_decision(DmBotMemory& bot, const DmBotDecision& decision, std::uint64_t now) {
  // Has to be read before bot.decision is replaced below, or the plan would be compared with
  // itself.
  const std::optional<DmBotDecision> current = deathmatch_play::current_decision(bot, now);
  const Plan before = current ? current->plan : Plan::Roam;
  if (decision.plan != before) {
    bot.path.clear();
    bot.walk_dest_set = false;
    bot.next_plan_tick = 0;
  }
  const bool aims = decision.kind == 1;
  // True when a fight starts, ends or changes its target. Staying on the same rival, or staying
  // without one, leaves replan as it was.
  if ((!bot.has_target && aims) || (bot.has_target && (!aims || decision.target != bot.target))) bot.replan = true;
  bot.decision = decision;
}

std::optional<std::string> DeathmatchAi::think(std::size_t seat, DmBotMemory& bot, const DeathmatchSim& sim,
                                               const world::Arena& arena) {
  now = sim.tick;
  if (!endpoint || seat >= SLOTS) return std::nullopt;
  // The client is started on the seat's first call. If that fails the slot stays without one and
  // later calls return early; only forget_seat, by emptying the slot, brings another try.
  if (!slots[seat]) {
    BotSlot fresh;
    fresh.client = dask::Broker::spawn(endpoint->url, endpoint->secret);
    slots[seat] = std::move(fresh);
  }
  BotSlot& slot = *slots[seat];
  if (!slot.client) return std::nullopt;
  // Answers are collected even while the bot cannot act, so the pending question gets cleared and
  // the tally stays current.
  const bool can_act =
      present(sim, seat) && sim.player(seat).fighter.health != 0 && sim.phase == simulation::MatchPhase::Active;

  for (dask::Answer& answer : slot.client->take_answers()) {
    if (!answer.ok()) {
      tally.failed += 1;
      // The tag test keeps the failure of an abandoned question from cancelling a newer one.
      if (slot.pending && slot.pending->tag == answer.tag) slot.pending.reset();
      continue;
    }
    // The answer to an abandoned question is passed over and counted neither as answered nor as
    // late.
    if (!slot.pending || slot.pending->tag != answer.tag) continue;
    // Taken out before the reset because the offered options are needed below, while the slot must
    // be free to ask again within this same call.
    const PendingAsk pending = std::move(*slot.pending);
    slot.pending.reset();
    const auto& success = std::get<dask::Success>(answer.outcome);
    tally.answered += 1;
    tally.total_latency_ms += success.latency_ms;
    if (!can_act || now > pending.asked_at + ANSWER_WITHIN) {
      tally.late += 1;
      continue;
    }
    const dask::Json& answers = success.answers;
    auto entry = [&](const char* name) {
      // The contains test is needed since reading a missing key of a const Json is undefined. A
      // missing entry becomes null.
      return answers.is_object() && answers.contains(name) ? answers[name] : dask::Json();
    };
    const std::optional<DmBotDecision> current = deathmatch_play::current_decision(bot, now);
    std::vector<std::string> plan_options;
    for (const Plan p : pending.offered_plans) plan_options.push_back(plan_name(p));
    const auto plan = hunter_ai::sticky_choice(
        entry("plan"), plan_options, current ? std::optional<std::string>(plan_name(current->plan)) : std::nullopt);
    // Without an accepted plan the whole answer is dropped, its shot and target included, and the
    // earlier decision runs on. It has been counted as answered but not as used.
    if (!plan) continue;
    DmBotDecision decision;
    decision.plan = static_cast<Plan>(std::ranges::find(PLAN_NAMES, *plan) - PLAN_NAMES.begin());

    std::vector<std::string> target_options;
    for (const std::size_t t : pending.offered_targets) target_options.push_back(rival_id(t));
    target_options.push_back("none");
    std::optional<std::string> current_target;
    if (current) current_target = current->kind == 1 ? rival_id(current->target) : std::string("none");
    if (const auto target = hunter_ai::sticky_choice(entry("target"), target_options, current_target)) {
      // Only seats still in offered_targets can match, and forget_seat takes out those it clears.
      // "none" matches no seat and leaves kind untouched.
      for (const std::size_t t : pending.offered_targets) {
        if (*target == rival_id(t)) {
          decision.kind = 1;
          decision.target = t;
        }
      }
    } else if (bot.has_target && std::ranges::find(pending.dropped, bot.target) == pending.dropped.end()) {
      // With no accepted target choice the bot stays on its present rival, unless that seat was
      // cleared after the question went out.
      decision.kind = 1;
      decision.target = bot.target;
    }
    const std::string current_strafe =
        current && current->strafe ? (current->strafe_dir > 0.0f ? "right" : "left") : "stand";
    const auto strafe = hunter_ai::sticky_choice(entry("strafe"), {"stand", "left", "right"}, current_strafe);
    if (strafe && *strafe != "stand") {
      decision.strafe = true;
      decision.strafe_dir = *strafe == "right" ? 1.0f : -1.0f;
    }
    decision.shoot = hunter_ai::yes_no(answers, "shoot");
    decision.crouch = hunter_ai::yes_no(answers, "crouch") == 1 ? 1 : 0;
    // An answer to a question that was not asked is disregarded, here for the reload and below for
    // the knife, which is then stored as 2.
    decision.reload = pending.reload_offered && hunter_ai::yes_no(answers, "reload") == 1 ? 1 : 0;
    decision.knife = pending.knife_offered ? hunter_ai::yes_no(answers, "knife") : 2;
    // Counted from the arrival and not from asked_at, so the time the answer took does not shorten
    // the decision.
    decision.until = now + DECISION_TICKS;
    apply_decision(bot, decision, now);
    tally.used += 1;
    tally.last_used = now;
  }

  // Asking.
  bool ask = true;
  // One question per seat at a time. After ABANDON_AFTER ticks it is forgotten and a new one may
  // go out; should the old answer still come, its tag no longer matches.
  if (slot.pending) {
    if (since(now, slot.pending->asked_at) < ABANDON_AFTER) {
      ask = false;
    } else {
      slot.pending.reset();
    }
  }
  if (ask && !can_act) ask = false;
  if (ask && slot.last_ask && since(now, *slot.last_ask) < ASK_EVERY) ask = false;
  if (ask) {
    std::vector<RivalSighting> listed = visible_rivals(seat, bot, sim, arena);
    const bool any_rival = !listed.empty();
    // The list is sorted, so the cut drops the farthest rivals.
    if (listed.size() > LISTED_RIVALS) listed.resize(LISTED_RIVALS);
    std::vector<Plan> plans = {Plan::Hunt, Plan::Roam, Plan::Hold};
    // Retreat is measured from a rival, so it is offered only with one in view or seen lately.
    if (any_rival || seen_lately(bot, now)) plans.push_back(Plan::Retreat);
    std::vector<std::size_t> targets;
    for (const auto& r : listed) targets.push_back(r.seat);
    const bool knife_offered = std::ranges::any_of(listed, [](const RivalSighting& r) { return r.distance <= KNIFE_RANGE; });
    const Fighter& me = sim.player(seat).fighter;
    const bool reload_offered =
        me.magazine <= ROUNDS_FOR_RELOAD && me.reserve > 0 && me.reload_timer == 0.0f && !me.knife_out;
    dask::Json request = dask::request_body(state_object(seat, bot, sim, listed),
                                            questions_object(bot, sim, listed, plans, knife_offered, reload_offered));
    slot.ask_counter += 1;
    const std::uint64_t tag = slot.ask_counter;
    // Set before the broker has accepted the batch, so a refused one also waits ASK_EVERY ticks
    // before the next try.
    slot.last_ask = now;
    // The same gap rule as dask::note_asked, but noted for refused batches too, while asked counts
    // accepted ones only. A broker that keeps refusing therefore ends up shown as not answering.
    if (!tally.last_asked || since(now, *tally.last_asked) > 143) tally.streak_start = now;
    tally.last_asked = now;
    // The record is made only for an accepted batch; a refused one will get no answer and would
    // block the seat until ABANDON_AFTER.
    if (slot.client->ask(std::move(request), tag)) {
      tally.asked += 1;
      slot.pending = PendingAsk{plans, targets, {}, reload_offered, knife_offered, tag, now};
    }
  }

  const auto wall = std::chrono::steady_clock::now();
  // Measured by the wall clock on the shared tally, so all seats together produce at most one line
  // in 30 seconds, and none before the first accepted question.
  if (tally.asked != 0 && wall - tally.last_print >= STATUS_EVERY) {
    tally.last_print = wall;
    return dask::tally_line("Deathmatch bots: Dask ", true, tally, now);
  }
  return std::nullopt;
}

// Emptying the slot destroys its client, which closes the question channel. The other seats' open
// questions must forget the seat as well: if seat 5 is cleared while seat 2 waits for an answer,
// "rival_5" no longer matches an offered target, and the entry in dropped stops seat 2 from simply
// staying on it.
void DeathmatchAi::forget_seat(std::size_t seat) {
  if (seat < SLOTS) slots[seat].reset();
  for (auto& slot : slots) {
    if (!slot || !slot->pending) continue;
    std::erase(slot->pending->offered_targets, seat);
    slot->pending->dropped.push_back(seat);
  }
}

}  // namespace deathmatch_ai
