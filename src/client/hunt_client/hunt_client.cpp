/*
 * Turns the hunt states received from the network into creature poses and HUD text. first_snapshot
 * starts the record; merge_creature_keys then moves the current state to previous for each new
 * one, notes when a monster lost health and returns the feed lines not seen before. creature_poses
 * and write_hud_values only read that record, the first blending between its two states. Monsters
 * are matched across states by kind, taking the first of each, so two of one kind are not told
 * apart.
 */
#include "client/hunt_client/hunt_client.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>

#include "game/simulation/monster.h"

namespace hunt_client {

namespace {

namespace ndm = network_deathmatch;
using actors::creature::CreaturePose;

constexpr float PI = 3.1415927f;
constexpr float TAU = 6.2831855f;
constexpr float MATCH_REACH = 20.0f;      // metres: farther moves are shown at once
constexpr float SAME_INSTANT = 0.001f;    // seconds: two states this close are not blended
constexpr float PAD_REACH = 3.5f;
constexpr float MONSTER_SHOWN_WITHIN = 150.0f;
constexpr float HURT_SHOWN_FOR = 5.0f;
constexpr std::string_view STATUS_TITLE = " HUNT / VIREZUV EDERA   CARRYING ";
constexpr std::string_view COMPASS[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr std::string_view ARROWS[8] = {"^", "/", ">", "\\", "v", "/", "<", "\\"};

bool same_line(const ndm::HuntLine& a, const ndm::HuntLine& b) {
  // Equal indices make the std::get calls on `b` valid; the last pair relies on Banked being the
  // one alternative left.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<ndm::MonsterKilledHunter>(&a)) {
    const auto& y = std::get<ndm::MonsterKilledHunter>(b);
    return x->monster == y.monster && x->victim == y.victim;
  }
  if (const auto* x = std::get_if<ndm::HunterKilledMonster>(&a)) {
    const auto& y = std::get<ndm::HunterKilledMonster>(b);
    return x->monster == y.monster && x->hunter == y.hunter;
  }
  const auto& x = std::get<ndm::Banked>(a);
  const auto& y = std::get<ndm::Banked>(b);
  return x.seat == y.seat && x.amount == y.amount;
}

glm::vec3 vec(const network::Point& p) { return {p[0], p[1], p[2]}; }

// Brings an angle into -pi .. pi. fmod keeps the sign of its input, hence the added turn: going
// from heading 3.0 to -3.0 is a difference of -6, which becomes about +0.28, the short way round.
float wrap(float x) {
  float r = std::fmod(x + PI, TAU);
  if (r < 0.0f) r += TAU;
  return r - PI;
}

// An angle in eighths of a turn, rounded half away from zero, as its low three bits.
std::size_t eighth(float angle) {
  const double steps = std::round(static_cast<double>(angle) / (PI / 4.0));
  std::int32_t n = 0;
  // Casting a double outside the int32 range is undefined, so it is clamped first; NaN stays at 0.
  if (!std::isnan(steps))
    n = static_cast<std::int32_t>(std::clamp(steps, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                             static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  // The unsigned mask wraps negative steps too: -pi / 2 is -2, which gives 6, or W in COMPASS.
  return static_cast<std::size_t>(static_cast<std::uint32_t>(n) & 7u);
}

const ndm::MonsterWire* first_of_kind(const std::vector<ndm::MonsterWire>& list, MonsterKind kind) {
  for (const ndm::MonsterWire& m : list)
    if (monster_kind(m.kind) == kind) return &m;
  return nullptr;
}

// The clip name and time a monster shows `elapsed` seconds after its state.
void clip_of(const ndm::MonsterWire& m, float elapsed, CreaturePose& pose) {
  const MonsterKind kind = monster_kind(m.kind);
  const simulation::monster::MonsterModel& model = simulation::monster::model(kind);
  // The clip index comes from the wire, so one beyond the model's list falls back to a resting
  // clip.
  if (m.clip >= model.clips.size()) {
    pose.clip = kind == MonsterKind::Strider ? "idle" : "hover";
    pose.clip_time = 0.0f;
    return;
  }
  const simulation::monster::MonsterClip& clip = model.clips[m.clip];
  const float d = elapsed + m.clip_time;
  const float length = clip.seconds;
  pose.clip = clip.name;
  // With a length of 1.2 s and 1.5 s gone, a looping clip shows 0.3 while any other holds at 1.2.
  // The length test keeps fmod from dividing by zero.
  if (clip.looping && length > 0.0f) {
    float t = std::fmod(d, length);
    if (t < 0.0f) t += length;
    pose.clip_time = t;
  } else {
    pose.clip_time = std::isnan(length) ? d : std::min(d, length);
  }
}

}  // namespace

// Every wire value but 1 maps to Strider, so an unknown number still yields a valid kind to index
// with.
MonsterKind monster_kind(std::uint8_t wire_kind) { return wire_kind == 1 ? MonsterKind::Matriarch : MonsterKind::Strider; }

HuntSnapshots first_snapshot(ndm::HuntWire&& wire, network::Instant arrived) {
  HuntSnapshots s;
  // Copied before the move below empties `wire`. Lines already in the first feed count as seen and
  // are not reported later.
  s.seen_lines = wire.feed;
  s.current = std::move(wire);
  s.latest_at = arrived;
  return s;
}

std::vector<ndm::HuntLine> merge_creature_keys(HuntSnapshots& s, ndm::HuntWire&& wire, network::Instant arrived) {
  std::vector<ndm::HuntLine> fresh;
  // Each old line can account for one new line only, so a repeated event still shows: old {A}
  // against new {A, A} returns one A.
  std::vector<bool> matched(s.seen_lines.size(), false);
  for (const ndm::HuntLine& line : wire.feed) {
    bool found = false;
    for (std::size_t i = 0; i < s.seen_lines.size() && !found; ++i)
      if (!matched[i] && same_line(s.seen_lines[i], line)) matched[i] = found = true;
    if (!found) fresh.push_back(line);
  }
  for (const ndm::MonsterWire& now : wire.monsters) {
    const MonsterKind kind = monster_kind(now.kind);
    const ndm::MonsterWire* before = first_of_kind(s.current.monsters, kind);
    // s.current is still the older state here, so this loop has to run before the moves below.
    if (before && before->health > now.health) s.last_hurt[static_cast<std::size_t>(kind)] = arrived;
  }
  s.seen_lines = wire.feed;
  // The order matters: current and latest_at must be saved as previous before they are
  // overwritten.
  s.previous = std::move(s.current);
  s.current = std::move(wire);
  s.previous_at = s.latest_at;
  s.latest_at = arrived;
  return fresh;
}

void creature_poses(const HuntSnapshots& s, network::Instant now, std::vector<CreaturePose>& out) {
  const float elapsed = network::seconds_between_f32(s.latest_at, now);
  float alpha = 1.0f;
  if (s.previous) {
    const float interval = network::seconds_between_f32(s.previous_at, s.latest_at);
    // The blend lasts as long as the gap between the two arrivals: 0.05 s into a 0.1 s gap gives
    // 0.5. The clamp stops it at the newest state without running on past it.
    if (interval > SAME_INSTANT) alpha = std::clamp(elapsed / interval, 0.0f, 1.0f);
  }
  out.clear();
  out.reserve(s.current.monsters.size());
  for (std::size_t i = 0; i < s.current.monsters.size(); ++i) {
    const ndm::MonsterWire& c = s.current.monsters[i];
    CreaturePose pose;
    pose.kind = monster_kind(c.kind);
    pose.position = vec(c.position);
    pose.yaw = c.heading;
    if (s.previous) {
      const ndm::MonsterWire* p = first_of_kind(s.previous->monsters, pose.kind);
      // A monster that moved too far, or has only now begun dying, appears at its new place
      // without a slide.
      if (p && glm::distance(vec(p->position), vec(c.position)) <= MATCH_REACH && !(c.dying && !p->dying)) {
        pose.position = vec(p->position) * (1.0f - alpha) + vec(c.position) * alpha;
        pose.yaw = p->heading + alpha * wrap(c.heading - p->heading);
      }
    }
    // The clip uses elapsed time and not alpha, so it keeps playing after the blend has finished.
    clip_of(c, elapsed, pose);
    pose.health = c.health;
    pose.slot = static_cast<std::uint8_t>(std::min<std::size_t>(i, 255));
    out.push_back(std::move(pose));
  }
}

namespace {

// Appends a decimal number without a scratch string.
void append_number(std::string& out, long long value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", value);
  out.append(digits, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

void write_pad_text(std::string& out, glm::vec3 pad, const HunterView& hunter) {
  const float dx = pad.x - hunter.position.x;
  const float dz = pad.z - hunter.position.z;
  // Height is left out: the distance is measured on the ground plane.
  const float distance = std::sqrt(dx * dx + dz * dz);
  if (distance <= PAD_REACH) {
    out.assign("ON THE PAD");
    return;
  }
  // North is -z and east is +x, so a pad 10 m along +x gives pi / 2 and "E".
  const float bearing = std::atan2(dx, -dz);
  const float c = std::cos(hunter.yaw);
  const float s = std::sin(hunter.yaw);
  // The arguments are the offset to the hunter's right and the offset ahead. Yaw 0 faces -z and pi
  // / 2 faces -x, so that same eastern pad is then behind, and the arrow is "v".
  const float relative = std::atan2(dx * c - dz * s, -dz * c - dx * s);
  out.assign("PAD ");
  append_number(out, std::llround(distance));
  out.append(" M  ");
  out.append(COMPASS[eighth(bearing)]);
  out.append("  ");
  out.append(ARROWS[eighth(relative)]);
}

std::string pad_text(glm::vec3 pad, const HunterView& hunter) {
  std::string text;
  write_pad_text(text, pad, hunter);
  return text;
}

void write_hud_values(HudValues& v, const HuntSnapshots& s, const std::optional<HunterView>& hunter, bool hunter_down,
                      glm::vec3 pad, network::Instant now) {
  const ndm::HuntMe& me = s.current.me;
  v.action.clear();
  v.progress = 0.0f;
  // Extracting takes precedence when both values are set.
  if (me.extracting != 0.0f) {
    v.action.assign("EXTRACTING");
    v.progress = std::min(me.extracting, 1.0f);
  } else if (me.looting != 0.0f) {
    v.action.assign("LOOTING");
    v.progress = std::min(me.looting, 1.0f);
  }
  v.status.assign(STATUS_TITLE);
  append_number(v.status, static_cast<long long>(me.carrying));
  v.status.append("\n   BANKED ");
  append_number(v.status, static_cast<long long>(me.banked));
  if (hunter) write_pad_text(v.pad, pad, *hunter);
  else v.pad.clear();
  for (const MonsterKind kind : {MonsterKind::Strider, MonsterKind::Matriarch}) {
    const ndm::MonsterWire* m = first_of_kind(s.current.monsters, kind);
    MonsterRow& row = v.monsters[static_cast<std::size_t>(kind)];
    // Resetting first keeps a reused HudValues from showing a monster that is gone, dying or
    // hidden while the hunter is down.
    row = MonsterRow{};
    if (!m || m->dying || hunter_down) continue;
    bool near = false;
    if (hunter) {
      const float dx = m->position[0] - hunter->position.x;
      const float dz = m->position[2] - hunter->position.z;
      near = std::sqrt(dx * dx + dz * dz) <= MONSTER_SHOWN_WITHIN;
    }
    // A recent loss of health shows the row at any distance, even without a hunter position.
    const std::optional<network::Instant>& hurt = s.last_hurt[static_cast<std::size_t>(kind)];
    const bool recently_hurt = hurt && network::seconds_between_f32(*hurt, now) <= HURT_SHOWN_FOR;
    row.shown = near || recently_hurt;
    if (row.shown) row.health = std::fmin(1.0f, std::fmax(0.0f, m->health));  // not a number: 0
  }
}

HudValues hud_values(const HuntSnapshots& s, const std::optional<HunterView>& hunter, bool hunter_down, glm::vec3 pad,
                     network::Instant now) {
  HudValues v;
  write_hud_values(v, s, hunter, hunter_down, pad, now);
  return v;
}

// The outer optional says whether anything changes and the inner one is the new budget, where
// empty lifts the limit.
std::optional<std::optional<std::uint64_t>> paced_budget(bool live, std::uint32_t frame, bool limited) {
  const bool wanted = live && frame >= PACED_FROM_FRAME;
  if (wanted == limited) return std::nullopt;
  // Both arms are typed optionals because a bare nullopt would read as "no change".
  return wanted ? std::optional<std::uint64_t>(PACED_UPLOAD_BYTES) : std::optional<std::uint64_t>();
}

}  // namespace hunt_client
