/*
 * Turns the state of the hunt into JSON questions for the Dask service and turns its replies into
 * entries of hunt.picks. The per-tick entry point is exchange: it takes in finished answers, drops
 * questions that have waited too long, then asks again for living monsters with nothing pending. A
 * Question keeps the actions and seats that were offered, so a reply is checked against what was
 * asked and then against the hunt as it stands now. State that lasts between ticks sits in
 * Commander, and times are in ticks, 144 to the second.
 */
#include "bots/monster_ai/commander.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace monster_ai {

namespace {

using simulation::hunt::HuntMonster;
using simulation::hunt::HuntSim;
using simulation::hunt::MonsterAction;
using Json = nlohmann::json;

constexpr std::string_view GAME =
    "A giant monster in an eight-hunter sniper hunt on a 400 m forest (Virezuv Edera). The hunters are deadly at "
    "range, so lure them into close reach, where stomps, bites and dives land. The weak point (lure or crop) takes "
    "five times the damage, and a hit there makes the monster flinch. Pick one action from the legal list.";

// Indexed by the numeric value of MonsterAction, so the order here must follow that enum. A new or
// moved action needs its text at the same position, or the service is told the wrong thing about
// it.
constexpr std::array<std::string_view, 12> DESCRIPTIONS = {
    "Stand still in the resting loop",
    "Walk on at a steady pace: toward the target if there is one, else between homes",
    "Charge at the target across open ground, closing the gap fast",
    "Call out: every hunter within 120 m is sensed for 6 s",
    "Stomp with the left foot: hunters within 7 m of the foot take up to 100 damage",
    "Stomp with the right foot: hunters within 7 m of the foot take up to 100 damage",
    "Snap the head down and bite the hunter under it: 150 damage within 2.5 m",
    "Hover low in place, at 9 m",
    "Fly circling the target at 14 m, 25 to 40 m out",
    "Glide high, at 22 m, between homes",
    "Dive at the target: talons strike within 3 m for 120 damage, then climb back to 9 m",
    "Screech: every hunter within 120 m is sensed for 6 s",
};

double tenth(double v) { return std::round(v * 10.0) / 10.0; }

// JSON has no form for NaN or infinity, so such values are sent as null.
Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

float dist2d(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The taken check comes first so that player(seat) is read only for an occupied seat.
bool live(const HuntSim& hunt, std::size_t seat) { return hunt.dm.taken(seat) && hunt.dm.player(seat).fighter.health != 0; }

// Keeps one decimal but drops a bare ".0": 12.04 becomes "12" and 7.26 becomes "7.3".
std::string shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", tenth(v));
  std::string s = text;
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

// Picks the seats the monster may be told to go after: sensed, alive and nearest first, cut to
// OFFERED_SEATS. The stable sort leaves hunters at equal distance in the order they were sensed.
// The result may be empty, and then no target question is asked.
std::vector<std::size_t> offered_seats(const HuntSim& hunt, const HuntMonster& m) {
  std::vector<std::pair<float, std::size_t>> by_distance;
  for (const std::size_t s : m.sensed) {
    if (live(hunt, s)) by_distance.emplace_back(dist2d(m.body.position, hunt.dm.player(s).fighter.feet), s);
  }
  std::ranges::stable_sort(by_distance, [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < by_distance.size() && i < OFFERED_SEATS; ++i) out.push_back(by_distance[i].second);
  return out;
}

Json state_of(const HuntSim& hunt, std::size_t index, const std::vector<MonsterAction>& legal,
              const std::vector<std::size_t>& offered, const world::Arena& arena, std::uint64_t t0) {
  const HuntMonster& m = hunt.monsters[index];
  const bool strider = m.body.kind == MonsterKind::Strider;
  // Health is sent as a share of 2400 for the strider and of 1400 otherwise, so 600 left on a
  // strider reads as 25.
  Json monster = {{"kind", std::string(simulation::monster_slug(m.body.kind))},
                  {"title", std::string(simulation::monster_title(m.body.kind))},
                  {"clip", simulation::monster::model(m.body.kind).clips[m.body.clip].name},
                  {"hp_percent", number(std::round(m.body.hp / (strider ? 2400.0 : 1400.0) * 100.0))}};
  if (!strider) monster["altitude_m"] = number(tenth(m.body.altitude));
  const Json cooldowns = strider ? Json{{"call_ready", t0 >= m.call_ready_at}}
                                 : Json{{"screech_ready", t0 >= m.screech_ready_at}, {"dive_ready", t0 >= m.dive_ready_at}};
  Json names = Json::array();
  for (const MonsterAction a : legal) names.push_back(std::string(simulation::hunt::action_name(a)));
  return Json{{"game", std::string(GAME)},
              {"monster", monster},
              {"cooldowns", cooldowns},
              {"sensed_hunters", m.sensed},
              {"hunters", seen_hunters_next(hunt, index, offered, arena)},
              {"pad_distance_m", number(tenth(dist2d(m.body.position, hunt.pad)))},
              {"legal_actions", names}};
}

// The keys under "criteria" are the choices the service can name, and take_answer compares its
// reply with these same strings: action names for "action", decimal seat numbers for "target".
// Changing a key here means changing the matching there.
Json questions_of(const HuntSim& hunt, std::size_t index, const std::vector<MonsterAction>& legal,
                  const std::vector<std::size_t>& offered) {
  const HuntMonster& m = hunt.monsters[index];
  Json criteria = Json::object();
  for (const MonsterAction a : legal) {
    criteria[std::string(simulation::hunt::action_name(a))] = std::string(DESCRIPTIONS[static_cast<std::size_t>(a)]);
  }
  Json questions = {{"action",
                     {{"type", "choice"},
                      {"instructions", "The " + std::string(simulation::monster_title(m.body.kind)) +
                                           " is choosing its next action for the next couple of seconds. Pick the one "
                                           "that fits the hunt best."},
                      {"criteria", criteria}}}};
  Json seats = Json::object();
  for (const std::size_t s : offered) {
    if (!hunt.dm.taken(s)) continue;
    const auto& f = hunt.dm.player(s).fighter;
    const bool moving = std::hypot(f.velocity.x, f.velocity.z) > 2.0f;
    seats[std::to_string(s)] = "hunter in seat " + std::to_string(s) + ", " +
                               shortest(dist2d(m.body.position, f.feet)) + " m away" + (moving ? ", moving" : "");
  }
  // With no seat to choose from, the target question is left out altogether rather than sent with
  // an empty choice list.
  if (!seats.empty()) {
    questions["target"] = {{"type", "choice"},
                           {"instructions", "Which sensed hunter should the monster go after?"},
                           {"criteria", seats}};
  }
  return questions;
}

}  // namespace

Json seen_hunters_next(const HuntSim& hunt, std::size_t index, const std::vector<std::size_t>& offered,
                       const world::Arena& arena) {
  const HuntMonster& m = hunt.monsters[index];
  Json out = Json::array();
  const glm::vec3 head = simulation::monster::head_point(m.body);
  const float yaw = m.body.yaw;
  for (const std::size_t s : offered) {
    if (!hunt.dm.taken(s)) continue;
    const auto& f = hunt.dm.player(s).fighter;
    const glm::vec3 d = f.feet - m.body.position;
    // Projects the offset on the monster's own right and forward axes. At yaw 0 forward is -z, so
    // a hunter at x +10, z -10 gives side 10 and ahead 10, a bearing of 45 degrees; negative
    // bearings lie on the other side.
    const float side = d.x * std::cos(yaw) + d.z * -std::sin(yaw);
    const float ahead = d.x * -std::sin(yaw) + d.z * -std::cos(yaw);
    // In sight: a clear line from the head to the hunter's eye (so a hunter who can look over cover is seen).
    const glm::vec3 to = simulation::eye_point(f) - head;
    const float range = glm::length(to);
    // A hunter practically at the head counts as in sight, which also keeps the division by range
    // away from zero.
    const bool in_sight = range < 1e-4f || !arena.ray_blocked(head, to / range, range);
    // The hunters and threat lists may be shorter than the seat number, so both are checked before
    // indexing and fall back to false and 0.
    const bool carrying = s < hunt.hunters.size() && hunt.hunters[s].carried > 0;
    out.push_back({{"seat", s},
                   {"distance", number(tenth(std::hypot(d.x, d.z)))},
                   {"bearing_deg", number(std::round(std::atan2(side, ahead) * 180.0 / 3.14159265358979))},
                   {"height_m", number(tenth(d.y))},
                   {"moving", std::hypot(f.velocity.x, f.velocity.z) > 2.0f},
                   {"scoped", f.scope != 0},
                   {"carrying", carrying},
                   {"recent_threat", number(tenth(s < m.threat.size() ? m.threat[s] : 0.0f))},
                   {"in_sight", in_sight}});
  }
  return out;
}

std::optional<std::uint64_t> read_seat(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying: value * 10 + digit fits exactly when value is no more
    // than (UINT64_MAX - digit) / 10.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The reply is matched to its question by tag. An unknown tag, such as that of a dropped question,
// is ignored without touching the counters unless the answer is a failure.
void take_answer(Commander& c, HuntSim& hunt, const dask::Answer& answer, std::uint64_t t0) {
  if (!answer.ok()) {
    ++c.failed;
    // Removing the question lets the monster be asked again; otherwise it would stay blocked until
    // DROP_TICKS had passed.
    std::erase_if(c.in_flight, [&](const Question& q) { return q.id == answer.tag; });
    return;
  }
  const auto found = std::ranges::find_if(c.in_flight, [&](const Question& q) { return q.id == answer.tag; });
  if (found == c.in_flight.end()) return;
  // Copied out because the erase on the next line invalidates the iterator.
  const Question q = *found;
  c.in_flight.erase(found);
  ++c.answered;
  const auto monster = std::ranges::find_if(hunt.monsters, [&](const HuntMonster& m) { return m.id == q.monster; });
  // The monster may have left the hunt since the question was sent, so it is looked up by id and
  // not by its old index. An age of exactly 288 ticks, two seconds, still counts as fresh.
  if (t0 - q.tick > FRESH_TICKS || monster == hunt.monsters.end()) return;
  c.last_fresh_answer = t0;
  const Json& reply = std::get<dask::Success>(answer.outcome).answers;
  if (!reply.is_object()) return;
  std::optional<MonsterAction> action;
  if (reply.contains("action")) {
    if (const auto choice = dask::accepted_choice(reply["action"])) {
      for (const MonsterAction a : q.legal) {
        if (simulation::hunt::action_name(a) == *choice) action = a;
      }
    }
  }
  std::optional<std::size_t> seat;
  if (reply.contains("target")) {
    if (const auto choice = dask::accepted_choice(reply["target"])) {
      // A seat that was not in the offered list is dropped, but the action can still be used
      // without it.
      if (const auto n = read_seat(*choice); n && std::ranges::find(q.offered, *n) != q.offered.end()) seat = *n;
    }
  }
  if (!action) return;
  const std::size_t index = static_cast<std::size_t>(monster - hunt.monsters.begin());
  const HuntMonster& m = *monster;
  // Legality can depend on having a target, so it is tested with the seat just chosen if that
  // hunter still lives, else with the monster's present target, else with none.
  std::optional<std::size_t> legality;
  if (seat && live(hunt, *seat)) {
    legality = seat;
  } else if (m.target && live(hunt, *m.target)) {
    legality = m.target;
  }
  // Worked out anew, since an action that was legal when asked may have stopped being so while the
  // answer was on its way.
  const auto legal = simulation::hunt::legal_actions(hunt, index, legality.has_value(), legality.value_or(0));
  if (std::ranges::find(legal, *action) != legal.end()) {
    hunt.picks[index] = {seat ? simulation::hunt::PickState::ActionWithTarget : simulation::hunt::PickState::Action,
                         seat.value_or(0), *action, t0 + PICK_TICKS};
  }
  ++c.picks_sent;
}

std::optional<std::string> exchange(Commander& c, HuntSim& hunt, const world::Arena& arena, std::uint64_t t0) {
  // The tick count going back means a new hunt. Old ticks must go, because the unsigned
  // differences such as t0 - q.tick would wrap to huge values. The next_question counter is kept,
  // so a late answer to an earlier question cannot match a new one.
  if (t0 < c.seen_tick) {
    c.in_flight.clear();
    c.asks.clear();
    c.ask_gate = 0;
    c.last_fresh_answer.reset();
  }
  c.seen_tick = t0;
  if (!c.client) return std::nullopt;
  for (const dask::Answer& a : c.client->take_answers()) take_answer(c, hunt, a, t0);
  std::erase_if(c.in_flight, [t0](const Question& q) { return t0 >= q.tick + DROP_TICKS; });
  c.asks.resize(hunt.monsters.size());
  for (std::size_t i = 0; i < hunt.monsters.size(); ++i) {
    // The asks list runs parallel to hunt.monsters. When another monster has moved into a slot,
    // the record starts afresh, so the newcomer does not inherit the wait of the one before it.
    if (c.asks[i].monster != hunt.monsters[i].id) c.asks[i] = AskRecord{false, 0, hunt.monsters[i].id};
  }
  for (std::size_t i = 0; i < hunt.monsters.size(); ++i) {
    const HuntMonster& m = hunt.monsters[i];
    if (!(m.body.hp > 0) || m.body.is_dead() || t0 < c.ask_gate) continue;
    // One question at a time per monster, so two answers never compete for the same pick.
    if (std::ranges::any_of(c.in_flight, [&](const Question& q) { return q.monster == m.id; })) continue;
    if (c.asks[i].asked && t0 - c.asks[i].tick < ASK_EVERY) continue;
    const auto legal = simulation::hunt::legal_actions(hunt, i, m.target.has_value(), m.target.value_or(0));
    const auto offered = offered_seats(hunt, m);
    const Json body = dask::request_body(state_of(hunt, i, legal, offered, arena, t0), questions_of(hunt, i, legal, offered));
    // The number is used up only when the client accepts the question; a refused one leaves
    // next_question unchanged and the id is tried again.
    if (c.client->ask(body, c.next_question + 1)) {
      ++c.next_question;
      ++c.asked;
      c.in_flight.push_back({legal, offered, c.next_question, t0, m.id});
      c.asks[i] = AskRecord{true, t0, m.id};
    } else {
      // The gate is shared, so after one refusal the monsters later in this loop are skipped too,
      // and asking resumes 14 ticks on.
      c.ask_gate = t0 + REFUSED_WAIT;
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - c.log_clock < std::chrono::seconds(10)) return std::nullopt;
  // Restarted even when nothing has been asked yet, so the check runs once per ten seconds of real
  // time, whatever the tick rate.
  c.log_clock = now;
  if (c.asked == 0) return std::nullopt;
  return "Monsters: Dask answered " + std::to_string(c.answered) + " (picks sent " + std::to_string(c.picks_sent) +
         "), failed " + std::to_string(c.failed) + ", in flight " + std::to_string(c.in_flight.size());
}

}  // namespace monster_ai
