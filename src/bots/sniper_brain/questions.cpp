/*
 * Turns one tick's sight into a JSON request for the decision service and turns the reply into a
 * BrokerDecision on the brain. ask_service gathers the tactic options and yes/no questions, sends
 * them under a fresh tag and keeps a PendingQuestion with what was offered and how the bot stood
 * at that moment. take_answers later matches replies by that tag and has read_answers interpret
 * them against the stored question, not against the present sight. One question is pending at a
 * time, so the brain's pending slot links the two halves. Building the options also changes the
 * brain: it refreshes the firing spot cache and may move the hunt on.
 */
#include "bots/sniper_brain/questions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "bots/bot_driver/driver.h"
#include "game/simulation/simulation.h"
#include "bots/sniper_brain/texts.h"

namespace sniper_brain {

using bot_driver::Seen;
using dask::Json;

namespace {

// Works with ANSWER_USABLE: a pending question blocks new ones for up to 4 s, but its answer is
// acted on only within 2 s. An answer after 3 s therefore frees the slot and is counted, yet
// changes no decision.
constexpr float PENDING_EXPIRES = 4.0f;
constexpr float ASK_EVERY = 0.25f;
constexpr float AT_SPOT = 1.2f;
constexpr float FIRING_RANGE_SHARE = 0.8f;
constexpr float FIRING_RANGE_CAP = 35.0f;
constexpr float CLOSE_REFERENCE = 2.4f;
constexpr float PUSH_MARGIN = 5.0f;
constexpr float CONTACT_FRESH = 1.5f;
constexpr float KNIFE_RUSH_RANGE = 15.0f;
constexpr float BAD_SPOT_RADIUS = 1.0f;
constexpr float QUIET_NARROWING = 20.0f;
constexpr float ANSWER_YOUNG = 4.0f;
constexpr float HUNT_ADVANCE_EVERY = 3.0f;
constexpr float ANSWER_USABLE = 2.0f;
// Probabilities from 0.4 up to just under 0.6 count as undecided, so a lukewarm answer settles
// nothing. STAY_SCOPED_AT replaces this band while the bot is already scoped.
constexpr double YES_AT = 0.6;
constexpr double NO_BELOW = 0.4;
constexpr double STAY_SCOPED_AT = 0.4;
constexpr float ENGAGE_KNIFE_RANGE = 25.0f;
constexpr float SWAP_TO_KNIFE_RANGE = 30.0f;
constexpr std::uint8_t RELOAD_AT_OR_BELOW = 4;
constexpr float COVER_TOP_ABOVE = 1.2f;
constexpr float COVER_BOTTOM_ABOVE = 0.3f;
constexpr float COVER_STANDOFF = 0.6f;
constexpr float COVER_MIN = 2.0f;
constexpr float COVER_MAX = 30.0f;
constexpr float COVER_APART = 3.0f;
constexpr float COVER_STEP = 0.32f;
constexpr float COVER_FLOOR_DIFFERS = 0.35f;
constexpr float COVER_PROBE = 0.35f;
constexpr float COVER_BODY_TOP = 1.7f;
constexpr float COVER_BODY_BOTTOM = 0.35f;
constexpr float REACHED_WITHIN = 1.0f;
constexpr float LOW_RAY = 0.5f;
constexpr float HIGH_RAY = 1.25f;
constexpr float SHORTEST_RAY = 0.01f;
constexpr std::size_t COVER_COUNT = 2;

// Ignores height, so a spot counts as reached even when its stored y differs from the bot's feet.
float horizontal(glm::vec3 a, glm::vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }

std::string metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
  return buf;
}

bool rival_recent(const BotSight& s) { return s.target_visible || (s.has_last_contact && s.since_contact < CONTACT_FRESH); }

std::string reference_text(const BotSight& s) {
  if (s.target_visible) return "where the rival is";
  if (!s.no_remembered_position) return "where the rival was last seen";
  return "the rival's usual spot (not seen yet)";
}

// Very short segments count as clear, which also keeps the division by the length below from
// dividing by zero.
bool ray_clear(const world::Arena& arena, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = b - a;
  const float l = glm::length(d);
  if (l < SHORTEST_RAY) return true;
  return !arena.ray_blocked(a, d / l, l);
}

// Lists just the states seen as Seen::Yes; any other value is left out rather than reported as a
// no. The text starts with a semicolon because callers append it to an unfinished sentence.
std::string rival_status(const BotSight& s) {
  std::vector<std::string_view> words;
  if (s.rival_scoped == Seen::Yes) words.push_back("scoped in");
  if (s.rival_reloading == Seen::Yes) words.push_back("reloading");
  if (s.rival_bolt_cycling == Seen::Yes) words.push_back("cycling the bolt");
  if (s.rival_netted == Seen::Yes) words.push_back("caught in a net");
  if (words.empty()) return "";
  std::string out = "; the rival is ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ", ";
    out += words[i];
  }
  return out;
}

// A NaN fails both comparisons and so comes out as Undecided.
YesNo yes_no(double p) {
  if (p >= YES_AT) return YesNo::Yes;
  if (p < NO_BELOW) return YesNo::No;
  return YesNo::Undecided;
}

// Reuses the last firing spot while its inputs still hold, since a new search could move the goal
// under a walking bot. The reference may drift 2 m, and memory state and graph presence must
// match. Then either being nearer the spot than at search time is enough, however old the entry,
// or the entry must be at most 15 s old with the bot within 5 m of where it searched.
glm::vec3 push_spot(SniperBrain& brain, const world::Arena& arena, const bot_nav::NavGraph* graph, const BotSight& s) {
  constexpr float REFERENCE_MOVED = 2.0f;
  constexpr float CACHE_YOUNG = 15.0f;
  constexpr float STAYED_NEAR = 5.0f;
  if (const auto& c = brain.firing_cache) {
    const bool same_inputs = c->no_remembered_position == s.no_remembered_position && c->had_graph == (graph != nullptr) &&
                             glm::length(c->reference - s.look_point) <= REFERENCE_MOVED;
    const bool closer = glm::length(s.position - c->spot) < glm::length(c->bot - c->spot);
    const bool stayed = s.now - c->time <= CACHE_YOUNG && glm::length(s.position - c->bot) <= STAYED_NEAR;
    if (same_inputs && (closer || stayed)) return c->spot;
  }
  const glm::vec3 spot = brain.firing_spot(s, arena, graph);
  brain.counters.firing_spot_searches += 1;
  brain.firing_cache = FiringSpotCache{s.now, s.position, s.look_point, spot, s.no_remembered_position, graph != nullptr};
  return spot;
}

std::string_view rules_text(bot_driver::Mode mode) {
  switch (mode) {
    case bot_driver::Mode::Crossload: return texts::RULES_CROSSLOAD;
    case bot_driver::Mode::TwoAgainstTwo: return texts::RULES_TWO_AGAINST_TWO;
    default: return texts::RULES_DUEL;
  }
}

}  // namespace

// The non-finite case returns the word null, so the result fits where a JSON number would stand.
std::string number_text(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// For example 3.26 becomes 32.6, rounds to 33 and gives 3.3. The finite check comes after the
// scaling, so a value that overflows there also becomes null.
Json one_decimal(double value) {
  const double r = std::round(value * 10.0) / 10.0;
  if (!std::isfinite(r)) return nullptr;
  return r;
}

// Works in two passes: cheap geometry on each box first, then the costly floor, body, sight and
// path tests from the nearest candidate outwards, stopping once COVER_COUNT spots are taken.
std::vector<glm::vec3> cover_spots(const world::Arena& arena, const bot_nav::NavGraph* graph, const BotSight& s) {
  const glm::vec3 feet = s.position;
  const glm::vec3 middle = (s.own_spawn + s.rival_spawn) * 0.5f;
  const glm::vec2 own_half(s.own_spawn.x - middle.x, s.own_spawn.z - middle.z);
  std::vector<std::pair<float, glm::vec3>> candidates;
  for (const auto& b : arena.boxes) {
    // The box must rise at least 1.2 m above the feet and start no more than 0.3 m above them.
    // With feet at 0, a box from 0 to 1.0 is too low and one from 0.5 to 3 leaves a gap beneath.
    if (b.max.y < feet.y + COVER_TOP_ABOVE || b.min.y > feet.y + COVER_BOTTOM_ABOVE) continue;
    const glm::vec3 centre = (b.min + b.max) * 0.5f;
    // The dot product is positive only on the bot's side of the midpoint between the spawns; a
    // centre exactly on the dividing line is rejected. The negated form also rejects NaN.
    if (!((centre.x - middle.x) * own_half.x + (centre.z - middle.z) * own_half.y > 0.0f)) continue;
    glm::vec2 u(s.look_point.x - centre.x, s.look_point.z - centre.z);
    const float l = glm::length(u);
    if (!(l > 0.0f) || !std::isfinite(l)) continue;
    u /= l;
    // Half the box's extent along the line to the reference, plus the standoff, puts the point
    // behind the far side. For a box 4 m by 2 m in x and z with u = (1, 0), that is 4 * 0.5 + 0 +
    // 0.6 = 2.6 m from the centre.
    const float back = std::fabs(u.x) * (b.max.x - b.min.x) * 0.5f + std::fabs(u.y) * (b.max.z - b.min.z) * 0.5f + COVER_STANDOFF;
    const glm::vec3 point(centre.x - u.x * back, feet.y, centre.z - u.y * back);
    const float d = glm::length(point - feet);
    if (d < COVER_MIN || d > COVER_MAX) continue;
    candidates.emplace_back(d, point);
  }
  // The stable sort keeps equally distant candidates in box order, so the same arena and sight
  // give the same spots.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<glm::vec3> taken;
  for (const auto& [d, p] : candidates) {
    if (taken.size() >= COVER_COUNT) break;
    if (std::any_of(taken.begin(), taken.end(), [&](glm::vec3 t) { return glm::length(t - p) < COVER_APART; })) continue;
    if (arena.in_hole(p)) continue;
    const float ground = arena.floor_height(p, COVER_STEP);
    if (!(std::fabs(ground - feet.y) <= COVER_FLOOR_DIFFERS)) continue;
    // Tests the centre and four points 0.35 m around it, roughly a body's width. A box blocks when
    // it holds a probe and overlaps the heights from 0.35 m to 1.7 m above the ground, so low
    // steps and high ceilings do not count.
    const float probes[5][2] = {{0, 0}, {COVER_PROBE, 0}, {-COVER_PROBE, 0}, {0, COVER_PROBE}, {0, -COVER_PROBE}};
    // Only the boxes of the grid cells at a probe can hold it.
    const bool body_blocked = std::any_of(std::begin(probes), std::end(probes), [&](const float* o) {
      const float x = p.x + o[0], z = p.z + o[1];
      bool held = false;
      arena.for_each_box_near(glm::vec3(x, 0.0f, z), glm::vec3(x, 0.0f, z), [&](const world::ColliderBox& b) {
        held = held || (b.min.x <= x && x <= b.max.x && b.min.z <= z && z <= b.max.z &&
                        b.min.y < ground + COVER_BODY_TOP && b.max.y > ground + COVER_BODY_BOTTOM);
      });
      return held;
    });
    if (body_blocked) continue;
    // A clear line between standing eye height here and at the reference means the box hides
    // nothing, so the spot is dropped.
    if (ray_clear(arena, glm::vec3(p.x, ground + simulation::EYE_HEIGHT_STANDING, p.z),
                  s.look_point + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f))) continue;
    bool reachable = false;
    if (graph) {
      // A path may end short of the goal, so its last point must lie within 1 m of the spot.
      // Without a graph, two straight rays at 0.5 m and 1.25 m stand in for the path, which
      // accepts only spots with no obstacle in the direct line.
      const auto path = graph->find_path(feet, p, true);
      reachable = path && !path->empty() && glm::length(path->back() - p) <= REACHED_WITHIN;
    } else {
      reachable = ray_clear(arena, feet + glm::vec3(0, LOW_RAY, 0), p + glm::vec3(0, LOW_RAY, 0)) &&
                  ray_clear(arena, feet + glm::vec3(0, HIGH_RAY, 0), p + glm::vec3(0, HIGH_RAY, 0));
    }
    if (reachable) taken.push_back(p);
  }
  return taken;
}

// Builds the full list first and filters it afterwards, so the order of the steps matters: bad
// spots go before the quiet narrowing, and the hunt check looks at what is left.
std::vector<TacticOption> offered_options(SniperBrain& brain, const world::Arena& arena, const bot_nav::NavGraph* graph,
                                          const BotSight& s) {
  std::vector<TacticOption> options;
  const std::string reference = reference_text(s);
  const float d = glm::length(s.look_point - s.position);
  auto away = [&](glm::vec3 p) { return metres(glm::length(p - s.position)); };
  options.push_back({Tactic::Hold, std::nullopt,
                     std::string("Stay here") + (s.knife_out ? "" : ", scoped,") + " and watch the lane toward " + reference});
  if (horizontal(s.position, s.peek_spot) > AT_SPOT) {
    options.push_back({Tactic::Peek, s.peek_spot, "Walk " + away(s.peek_spot) + " m to the peek spot that looks down the rival's lane"});
  }
  const auto covers = cover_spots(arena, graph, s);
  // Covers arrive nearest first, so CoverA is the closer of the two.
  for (std::size_t i = 0; i < covers.size(); ++i) {
    options.push_back({i == 0 ? Tactic::CoverA : Tactic::CoverB, covers[i],
                       "Move " + away(covers[i]) + " m to cover behind a solid box, hidden from " + reference});
  }
  const glm::vec3 spot = push_spot(brain, arena, graph, s);
  if (horizontal(s.position, spot) > AT_SPOT) {
    // Takes 80 % of the distance between the two peek spots, capped at 35 m: 40 m apart gives 32
    // m, 60 m apart gives 48 m and is cut to 35 m.
    const float range = std::fmin(FIRING_RANGE_SHARE * horizontal(s.peek_spot, s.rival_peek_spot), FIRING_RANGE_CAP);
    // With a seen or remembered rival, Push is offered only from well outside the firing range,
    // for example beyond 37 m when the range is 32 m. Being within 2.4 m of an unseen rival's
    // usual spot also lands here and can never pass that test, so Push disappears and the hunt can
    // advance below.
    if (s.target_visible || !s.no_remembered_position || d <= CLOSE_REFERENCE) {
      if (d > range + PUSH_MARGIN) {
        options.push_back({Tactic::Push, spot,
                           "Reposition " + away(spot) + " m to a firing spot about " + metres(range) + " m from " + reference +
                               "; it exposes you while you walk"});
      }
    } else {
      options.push_back({Tactic::Push, spot,
                         "Hunt: move " + away(spot) + " m to a spot that looks at " + reference + " from about " +
                             metres(range) + " m away; it exposes you while you walk"});
    }
  }
  if (horizontal(s.position, s.hide_spot) > AT_SPOT) {
    options.push_back({Tactic::Retreat, s.hide_spot, "Fall back " + away(s.hide_spot) + " m to the hide spot, out of the rival's sight, unscoped"});
  }
  if (rival_recent(s) && d < KNIFE_RUSH_RANGE &&
      (s.magazine == 0 || s.rival_reloading == Seen::Yes || s.rival_bolt_cycling == Seen::Yes)) {
    options.push_back({Tactic::KnifeRush, s.look_point, "Knife out and run at the rival " + metres(d) + " m away to finish them with throws"});
  }

  // Hold has no target, and KnifeRush aims at the rival rather than a fixed place, so neither is
  // dropped for a bad spot.
  std::erase_if(options, [&](const TacticOption& o) {
    if (!o.target || o.kind == Tactic::KnifeRush) return false;
    return std::any_of(brain.bad_spots.begin(), brain.bad_spots.end(),
                       [&](glm::vec3 b) { return glm::length(b - *o.target) <= BAD_SPOT_RADIUS; });
  });
  const float quiet = quiet_time(s);
  auto has = [&](Tactic k) { return std::any_of(options.begin(), options.end(), [&](const TacticOption& o) { return o.kind == k; }); };
  // After more than 20 s of quiet, only Peek and Push stay if either is on offer. If the tactic
  // last applied is still in the list, it then becomes the sole option, which stops the bot from
  // switching back and forth.
  if (brain.quiet_narrowing && !s.target_visible && quiet > QUIET_NARROWING) {
    if (has(Tactic::Peek) || has(Tactic::Push)) {
      std::erase_if(options, [](const TacticOption& o) { return o.kind != Tactic::Peek && o.kind != Tactic::Push; });
    }
    if (has(brain.last_applied)) {
      const Tactic keep = brain.last_applied;
      std::erase_if(options, [&](const TacticOption& o) { return o.kind != keep; });
    }
  }
  const bool answer_young = brain.last_answer_time && s.now - *brain.last_answer_time < ANSWER_YOUNG;
  // With neither Peek nor Push left, this place is used up: forgetting the remembered position and
  // stepping usual_spot gives the search a new reference. It needs an answer under 4 s old and
  // happens at most every 3 s. The options returned now still describe the old reference.
  if (!has(Tactic::Peek) && !has(Tactic::Push) && !s.target_visible && quiet > QUIET_NARROWING && answer_young &&
      (!brain.hunt_advance_mark || s.now - *brain.hunt_advance_mark >= HUNT_ADVANCE_EVERY)) {
    brain.hunt_advance_mark = s.now;
    brain.remembered.reset();
    brain.usual_spot = static_cast<std::uint8_t>(brain.usual_spot + 1);
  }
  return options;
}

Json state_json(const BotSight& s, float hit_chance) {
  const float d = glm::length(s.look_point - s.position);
  std::string position = "between spots";
  // The peek spot is tested first, so it wins when both spots are within 1.2 m.
  if (horizontal(s.position, s.peek_spot) <= AT_SPOT) {
    position = "peek spot";
  } else if (horizontal(s.position, s.hide_spot) <= AT_SPOT) {
    position = "hide spot";
  }
  const double visible_pct = std::round(static_cast<double>(s.visible_fraction) * 100.0);
  Json me{{"health", s.health},
          {"rounds", s.magazine},
          {"reserve", s.reserve},
          {"reloading", s.reloading},
          {"bolt_cycling", s.bolt_cycling},
          {"scoped", s.scoped},
          {"knife_out", s.knife_out},
          {"netted", s.netted},
          {"moving_mps", one_decimal(s.speed)},
          {"position", position},
          {"sees_rival", s.target_visible},
          {"rival_body_visible_pct", std::isfinite(visible_pct) ? Json(static_cast<std::int64_t>(visible_pct)) : Json(nullptr)},
          {"hit_chance_pct", static_cast<std::int64_t>(std::lround(static_cast<double>(hit_chance) * 100.0))},
          {"drone_up", s.drone_up}};
  std::string last_seen;
  if (s.target_visible || (s.has_last_contact && s.since_contact == 0.0f)) {
    last_seen = "now";
  } else if (s.has_last_contact) {
    last_seen = number_text(std::round(static_cast<double>(s.since_contact) * 10.0) / 10.0) + " s ago";
  } else {
    last_seen = "not this round (distance is to their usual spot)";
  }
  // The rival can be stated as alive because ask_service returns early when it is not.
  Json rival{{"alive", true}, {"distance_m", one_decimal(d)}, {"last_seen", last_seen}};
  // The rival's condition is sent only while it is visible; otherwise the members are absent, so
  // an unseen state is not reported as false.
  if (s.target_visible) {
    rival["scoped"] = s.rival_scoped == Seen::Yes;
    rival["reloading"] = s.rival_reloading == Seen::Yes;
    rival["bolt_cycling"] = s.rival_bolt_cycling == Seen::Yes;
    rival["netted"] = s.rival_netted == Seen::Yes;
  }
  Json round{{"my_score", s.own_score}, {"rival_score", s.rival_score}, {"seconds_left", one_decimal(s.seconds_left)}};
  return Json{{"game", std::string(rules_text(s.mode))}, {"me", me}, {"rival", rival}, {"round", round}};
}

YesNoAsked yes_no_questions(const BotSight& s) {
  YesNoAsked a;
  a.scope = !s.reloading;
  const float d = glm::length(s.look_point - s.position);
  const bool recent = rival_recent(s);
  // With the knife out, scope and reload make no sense and are cleared, overriding the value set
  // above, while the swap back is asked at any distance. With the rifle, a shot needs a loaded
  // magazine and no reload in progress.
  if (s.knife_out) {
    a.engage = recent && d < ENGAGE_KNIFE_RANGE;
    a.knife = true;
    a.scope = false;
    a.reload = false;
  } else {
    a.engage = recent && !s.reloading && s.magazine > 0;
    a.reload = !s.reloading && s.reserve > 0 && s.magazine <= RELOAD_AT_OR_BELOW;
    a.knife = d < SWAP_TO_KNIFE_RANGE;
  }
  return a;
}

Json questions_json(const std::vector<TacticOption>& options, const YesNoAsked& a, const BotSight& s) {
  const float d = glm::length(s.look_point - s.position);
  Json criteria = Json::object();
  for (const TacticOption& o : options) {
    const std::string name(tactic_name(o.kind));
    // Options are keyed by kind name, so the first of a kind would win.
    if (!criteria.contains(name)) criteria[name] = o.description;
  }
  Json q{{"tactic", {{"type", "choice"}, {"instructions", std::string(texts::TACTIC_INSTRUCTIONS)}, {"criteria", criteria}}}};
  // The word used as the type here is also the member read_answers takes the probability from, so
  // the two must change together.
  auto noul = [](std::string text) { return Json{{"type", "noul"}, {"instructions", std::move(text)}}; };
  constexpr std::string_view SCOPE_TAIL = " Scoped, the rifle is precise but you walk at half speed and see a narrow view.";
  if (a.scope) q["scope"] = noul(std::string(s.scoped ? "Stay scoped in?" : "Scope in now?") + std::string(SCOPE_TAIL));
  if (a.engage) {
    if (s.knife_out) {
      q["engage"] = noul("Throw the knife at the rival as soon as it lines up? They are " + metres(d) + " m away" + rival_status(s) + ".");
    } else {
      q["engage"] = noul("Take the shot as soon as the crosshair settles? Estimated hit chance " +
                         std::to_string(std::lround(static_cast<double>(s.shot_quality) * 100.0)) + "% at " + metres(d) + " m" +
                         rival_status(s) + ". A miss costs a 1.5 s bolt with the rival alerted.");
    }
  }
  if (a.reload) {
    q["reload"] = noul("Reload now? " + std::to_string(s.magazine) + " of 5 rounds left; a reload takes 3.7 s, drops the scope and cannot shoot.");
  }
  if (a.knife) {
    // A yes here means "swap", not "knife", so its meaning depends on the weapon held when asking;
    // read_answers undoes this with knife_at_ask.
    q["knife"] = noul(s.knife_out ? "Swap back to the rifle now? The rival is " + metres(d) + " m away; the rifle is ready 0.55 s after the swap."
                                  : "Swap to the throwing knife now? The rival is " + metres(d) + " m away; it is only useful inside 20 m.");
  }
  return q;
}

ReadAnswer read_answers(const PendingQuestion& p, const Json& answers, float now) {
  ReadAnswer out;
  BrokerDecision& d = out.decision;
  // picked looks at the raw choice, while accepted depends on dask::accepted_choice; a named
  // option can thus count as picked without becoming the decision.
  if (const auto it = answers.find("tactic"); it != answers.end()) {
    if (it->is_object()) {
      const auto choice = it->find("choice");
      if (choice != it->end() && choice->is_string()) {
        const std::string text = choice->get<std::string>();
        out.picked = std::any_of(p.options.begin(), p.options.end(), [&](const TacticOption& o) { return tactic_name(o.kind) == text; });
      }
    }
    if (const auto accepted = dask::accepted_choice(*it)) {
      for (const TacticOption& o : p.options) {
        if (tactic_name(o.kind) != *accepted) continue;
        d.pick = o.target ? Pick::TacticWithTarget : Pick::TacticWithoutTarget;
        d.kind = o.kind;
        d.target = o.target;
        out.accepted = true;
        break;
      }
    }
  }
  auto p_of = [&](const char* name, bool asked) -> std::optional<double> {
    // An answer to a question that was not asked is ignored.
    if (!asked) return std::nullopt;
    const auto it = answers.find(name);
    if (it == answers.end()) return std::nullopt;
    return dask::number_member(*it, "noul");
  };
  if (const auto v = p_of("scope", p.asked_scope)) {
    // Staying scoped needs less conviction than scoping in: 0.5 keeps a scoped bot scoped but
    // leaves an unscoped one undecided.
    d.scope = p.scoped_at_ask ? (*v >= STAY_SCOPED_AT ? YesNo::Yes : YesNo::No) : yes_no(*v);
  }
  if (const auto v = p_of("engage", p.asked_engage)) d.engage = yes_no(*v);
  if (const auto v = p_of("reload", p.asked_reload)) d.reload = yes_no(*v);
  if (const auto v = p_of("knife", p.asked_knife)) {
    const YesNo swap = yes_no(*v);
    if (swap != YesNo::Undecided) {
      // Converts "swap" into the weapon wanted. With the knife out at the ask, 0.7 means swap, so
      // knife becomes No; 0.3 means keep it, so knife becomes Yes.
      const bool want_knife = swap == YesNo::Yes ? !p.knife_at_ask : p.knife_at_ask;
      d.knife = want_knife ? YesNo::Yes : YesNo::No;
    }
  }
  out.decided = d.pick != Pick::None || d.scope != YesNo::Undecided || d.engage != YesNo::Undecided ||
                d.reload != YesNo::Undecided || d.knife != YesNo::Undecided;
  // NoTactic marks a decision made of yes/no answers alone, which keeps None for no decision at
  // all.
  if (out.decided && d.pick == Pick::None) d.pick = Pick::NoTactic;
  d.answer_time = now;
  return out;
}

// The broker must be set, as it is dereferenced unchecked. A failure counts even when its tag is
// not the pending one, but only a matching tag frees the slot.
void take_answers(SniperBrain& brain, float now) {
  for (dask::Answer& a : brain.broker->take_answers()) {
    const bool pending_tag = brain.pending && brain.pending->tag == a.tag;
    if (!a.ok()) {
      brain.counters.failed += 1;
      if (pending_tag) brain.pending.reset();
      continue;
    }
    if (!pending_tag) continue;
    const PendingQuestion p = std::move(*brain.pending);
    brain.pending.reset();
    const auto& success = std::get<dask::Success>(a.outcome);
    brain.counters.answered += 1;
    brain.counters.total_latency_ms += success.latency_ms;
    // A late or malformed answer has already been counted and has cleared the slot, so the next
    // question can go out.
    if (now - p.asked_at > ANSWER_USABLE || !success.answers.is_object()) continue;
    const ReadAnswer read = read_answers(p, success.answers, now);
    if (read.picked) brain.counters.tactic_picks += 1;
    if (read.accepted) {
      brain.counters.sure_picks += 1;
      if (!brain.previous_broker_tactic || *brain.previous_broker_tactic != read.decision.kind) brain.counters.changed_picks += 1;
      brain.previous_broker_tactic = read.decision.kind;
    }
    // An answer that decides nothing leaves the earlier decision and its time in place.
    if (!read.decided) continue;
    brain.counters.acted += 1;
    brain.decision = read.decision;
    brain.last_answer_time = now;
    brain.engage_left_undecided = p.asked_engage && read.decision.engage == YesNo::Undecided;
  }
}

void SniperBrain::ask_service(const world::Arena& arena, const bot_nav::NavGraph* graph, const BotSight& s) {
  if (!broker || !s.round_running || !s.alive || !s.rival_alive) return;
  if (pending) {
    if (s.now - pending->asked_at <= PENDING_EXPIRES) return;
    pending.reset();
  }
  if (last_ask && s.now - *last_ask < ASK_EVERY) return;
  const std::vector<TacticOption> options = offered_options(*this, arena, graph, s);
  const YesNoAsked asked = yes_no_questions(s);
  Json request = dask::request_body(state_json(s, s.shot_quality), questions_json(options, asked, s));
  ask_counter += 1;
  // Set before the broker is asked, so a refused request also waits 0.25 s before the next try,
  // and its tag is not reused.
  last_ask = s.now;
  if (broker->ask(std::move(request), ask_counter)) {
    counters.asked += 1;
    pending = PendingQuestion{options, asked.scope, asked.engage, asked.reload, asked.knife, s.scoped, s.knife_out, ask_counter, s.now};
  }
}

}  // namespace sniper_brain
