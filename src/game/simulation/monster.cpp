/*
 * Builds one read-only model per monster kind from a contract and a binary motion table, then
 * steps a monster through that model's clips and poses its hit capsules. The model is shared; a
 * Monster holds only indices and times into it, chiefly `clip` and `time`. Commands such as
 * start_dive, flinch and take_damage switch the clip, and advance then moves time, yaw, position
 * and altitude on and returns the clip events passed. The capsule queries derive the pose from
 * clip, time, position and yaw and change nothing, so they show the state the last step or command
 * left.
 */
#include "game/simulation/monster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/fatal/fatal.h"
#include "game/world/arena.h"

namespace simulation::monster {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float TAU_F = static_cast<float>(2 * PI);
constexpr float PI_F = static_cast<float>(PI);

// Broken embedded data that shows both sides of the failed comparison.
void end_unless_equal(std::size_t left, std::size_t right, const std::string& message) {
  if (left == right) return;
  fatal::end(message + " (left: " + std::to_string(left) + ", right: " + std::to_string(right) + ")");
}

// Reads a little-endian value and ends the program when fewer than two bytes remain, so header and
// frame counts can be read before any size is known.
std::uint16_t u16_at(std::span<const std::uint8_t> blob, std::size_t at, std::string_view slug) {
  if (at + 2 > blob.size()) fatal::end(std::string(slug) + ".motion.bin: truncated");
  return static_cast<std::uint16_t>(blob[at] | (blob[at + 1] << 8));
}

// Turns a model-space offset about the vertical axis. At yaw pi/2 the point (0, 0, -1) becomes
// (-1, 0, 0), the same forward (-sin yaw, -cos yaw) that advance moves along; the two must keep
// the same sign convention.
glm::vec3 rotated(glm::vec3 p, float yaw) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}

float ground(const Arena& arena, float x, float z) { return arena.terrain_height(x, z); }

// Moves at most CLIMB_RATE * dt and stops exactly on the target: a climb from 9 to 14 at 4 m/s
// takes 1.25 s.
float toward(float value, float target, float dt) {
  const float limit = CLIMB_RATE * dt;
  return value + std::clamp(target - value, -limit, limit);
}

// Radians per second. Zero locks the yaw for the whole clip, so a diving or dying monster keeps
// the direction it had, whatever `heading` says.
float turn_rate(MonsterKind kind, std::string_view clip) {
  if (kind == MonsterKind::Strider) {
    if (clip == "idle") return 1.0471976f;
    if (clip == "walk") return 0.6981317f;
    if (clip == "charge") return 0.43633232f;
    return 0;
  }
  return clip == "dive" || clip == "death" ? 0.0f : 1.5707964f;
}

// The clamp keeps the cast inside the 64-bit range, since converting a larger double to an integer
// is undefined; NaN counts as cycle 0.
std::int64_t whole_cycles(double value) {
  if (std::isnan(value)) return 0;
  constexpr double LIMIT = 4.0e18;
  return static_cast<std::int64_t>(std::floor(std::clamp(value, -LIMIT, LIMIT)));
}

// A clip without the named event acts as if the event came at its very end, so the death fall and
// the dive stretch over the full clip.
float event_t_or_length(const MonsterClip& clip, std::string_view event) {
  for (const ClipEvent& e : clip.events) {
    if (e.name == event) return e.t;
  }
  return clip.seconds;
}

struct StartingValues {
  float hp, altitude;
};
StartingValues starting(MonsterKind kind) {
  return kind == MonsterKind::Strider ? StartingValues{2400, 0} : StartingValues{1400, 9};
}

struct Multiplier {
  std::string_view zone;
  float strider, matriarch;  // 0: the kind has no such zone
};
constexpr std::array<Multiplier, 7> MULTIPLIERS = {{
    {"lure", 5.0f, 0},
    {"crop", 0, 5.0f},
    {"head", 1.5f, 1.5f},
    {"neck", 1.0f, 1.0f},
    {"body", 0.8f, 0.8f},
    {"wing", 0, 0.4f},
    {"leg", 0.5f, 0.5f},
}};

}  // namespace

std::optional<std::size_t> MonsterModel::clip_index(std::string_view name) const {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> MonsterModel::zone_index(std::string_view name) const {
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (zones[i].name == name) return i;
  }
  return std::nullopt;
}

// A 2 s clip gives 60 + 1 = 61 frames, the extra one closing the last interval. The negated test
// also catches NaN, and the cap keeps the sum at 65535, the most the return type holds.
std::uint16_t expected_frames(float seconds) {
  const double frames = std::round(static_cast<double>(seconds) * FRAMES_PER_SECOND);
  if (!(frames > 0)) return 1;
  return static_cast<std::uint16_t>(std::min(frames, 65534.0) + 1);
}

MonsterModel load_motion(MonsterKind kind, std::string_view contract, std::span<const std::uint8_t> blob) {
  const std::string slug(monster_slug(kind));
  auto parsed = read_contract(contract);
  if (!parsed) fatal::end(slug + ".json", parsed.error.text());
  RawContract& raw = *parsed.value;
  if (raw.slug != slug) fatal::end(slug + ".json names another monster");
  // ZoneCapsule stores its zone index in eight bits, so index 255 is the last that fits.
  if (raw.zones.size() > 256) fatal::end(slug + ".json: more than 256 zones");

  MonsterModel model;
  for (RawZone& z : raw.zones) model.zones.push_back({std::move(z.zone), z.radius});
  for (RawClip& c : raw.clips) model.clips.push_back({std::move(c.name), std::move(c.events), c.seconds, c.speed, c.loop});

  // Layout: a four-byte tag, then version, zone count and clip count as 16-bit values, ten bytes
  // in all. Each clip follows in contract order as a 16-bit frame count and its samples.
  if (blob.size() < 10 || !std::equal(blob.begin(), blob.begin() + 4, "HMOT")) {
    fatal::end(slug + ".motion.bin: not an HMOT file");
  }
  end_unless_equal(u16_at(blob, 4, slug), 1, slug + ".motion.bin: unknown version");
  end_unless_equal(u16_at(blob, 6, slug), model.zones.size(), slug + ".motion.bin: zone count");
  end_unless_equal(u16_at(blob, 8, slug), model.clips.size(), slug + ".motion.bin: clip count");

  const std::size_t zones = model.zones.size();
  std::size_t cursor = 10;
  for (const MonsterClip& clip : model.clips) {
    ClipMotion motion;
    motion.frames = u16_at(blob, cursor, slug);
    cursor += 2;
    end_unless_equal(motion.frames, expected_frames(clip.seconds), slug + ".motion.bin: " + clip.name + " frame count");
    // A looping clip is sampled modulo (frames - 1) and timed modulo its length: one frame (or no
    // length) would divide by zero at the first pose.
    if (clip.looping && motion.frames < 2) fatal::end(slug + ".motion.bin: " + clip.name + " loops on fewer than two frames");
    const std::size_t count = std::size_t{motion.frames} * zones;
    // Checked before the resize and the raw reads below, which index the blob without a test of
    // their own. With 61 frames and 7 zones, 427 samples of six 16-bit values need 5124 bytes.
    if (cursor + count * 12 > blob.size()) fatal::end(slug + ".motion.bin: " + clip.name + " truncated");
    motion.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t at = cursor + i * 12 + k * 2;
        // The two bytes are joined as unsigned first, then reinterpreted, so coordinates below
        // zero keep their sign.
        motion.samples[i][k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(blob[at] | (blob[at + 1] << 8)));
      }
    }
    cursor += count * 12;
    model.motion.push_back(std::move(motion));
  }
  // The cursor must land exactly on the end; leftover bytes mean the table and the contract
  // disagree.
  end_unless_equal(cursor, blob.size(), slug + ".motion.bin: trailing bytes");
  return model;
}

// The first call builds both kinds whichever is asked for, so bad data for either ends the program
// then. The references stay valid until program exit, which lets callers hold on to clips and
// zones.
const MonsterModel& model(MonsterKind kind) {
  static const MonsterModel STRIDER =
      load_motion(MonsterKind::Strider, contract_text(MonsterKind::Strider), motion_blob(MonsterKind::Strider));
  static const MonsterModel MATRIARCH =
      load_motion(MonsterKind::Matriarch, contract_text(MonsterKind::Matriarch), motion_blob(MonsterKind::Matriarch));
  return kind == MonsterKind::Strider ? STRIDER : MATRIARCH;
}

std::size_t resting_clip(MonsterKind kind) {
  const auto index = model(kind).clip_index(kind == MonsterKind::Strider ? "idle" : "hover");
  if (!index) fatal::end("every monster has a resting clip");
  return *index;
}

std::size_t death_clip(MonsterKind kind) {
  const auto index = model(kind).clip_index("death");
  if (!index) fatal::end("every monster has a death clip");
  return *index;
}

// Shifts by pi, takes the remainder and shifts back: 3pi/2 becomes -pi/2. The work is done in
// double, but narrowing to float can round up to pi itself, so the last two tests restore the
// half-open range. Infinite or NaN input gives 0.
float wrap_angle(float radians) {
  if (!std::isfinite(radians)) return 0;
  double r = std::fmod(static_cast<double>(radians) + PI, 2 * PI);
  if (r < 0) r += 2 * PI;
  float wrapped = static_cast<float>(r - PI);
  if (wrapped >= PI_F) wrapped -= TAU_F;
  if (wrapped < -PI_F) wrapped = -PI_F;
  return wrapped;
}

Monster Monster::spawn(MonsterKind kind, glm::vec3 position, float yaw) {
  Monster m;
  m.kind = kind;
  m.clip = resting_clip(kind);
  m.position = position;
  m.yaw = wrap_angle(yaw);
  // Left unwrapped on purpose of use: advance wraps the difference between heading and yaw, so any
  // equivalent angle works here.
  m.heading = yaw;
  const StartingValues start = starting(kind);
  m.hp = start.hp;
  m.altitude = start.altitude;
  return m;
}

// Death is read from the clip, not from hp. Since play refuses to leave the death clip, a monster
// that enters it through take_damage stays there.
bool Monster::is_dead() const { return clip == death_clip(kind); }

void Monster::play(std::size_t clip_index) {
  if (is_dead()) return;
  const MonsterModel& m = model(kind);
  // Asking again for the looping clip already running is a no-op, so a caller may repeat it every
  // tick without freezing the animation at time 0. A one-shot clip does restart.
  if (clip_index == clip && m.clips[clip].looping) return;
  clip = clip_index;
  time = 0;
  if (m.clips[clip].name != "dive") dive.reset();
}

// Returns true once at most per life: later hits stop at the hp test. Negative amounts count as 0
// and cannot heal.
bool Monster::take_damage(float amount) {
  if (hp <= 0) return false;
  hp = std::max(hp - std::max(amount, 0.0f), 0.0f);
  if (hp > 0) return false;
  // advance blends from this height down to the ground, so it must be saved before the fall
  // changes `altitude`.
  death_altitude = altitude;
  clip = death_clip(kind);
  time = 0;
  dive.reset();
  return true;
}

// While `stagger` runs down, further flinches are refused, so repeated hits cannot hold a monster
// in its hit clip. Playing that clip also cancels a dive.
bool Monster::flinch() {
  if (hp <= 0 || is_dead() || stagger > 0) return false;
  const auto hit = model(kind).clip_index("hit");
  if (!hit) return false;
  play(*hit);
  stagger = STAGGER_SECONDS;
  return true;
}

bool Monster::start_dive(glm::vec3 target) {
  if (hp <= 0 || is_dead()) return false;
  const auto dive_clip = model(kind).clip_index("dive");
  if (!dive_clip) return false;
  play(*dive_clip);
  // Set after play, which rewinds the clip to 0; advance reads both together to place the body
  // between the two points.
  dive = Dive{position, target};
  return true;
}

// Uses the current position and yaw, and both indices must be valid for this kind's model, as
// neither is checked.
glm::vec3 Monster::event_point(std::size_t clip_index, std::size_t event_index) const {
  const ClipEvent& e = model(kind).clips[clip_index].events[event_index];
  return position + rotated({e.at[0], e.at[1], e.at[2]}, yaw);
}

void Monster::settle(const Arena& arena) { position.y = ground(arena, position.x, position.z) + altitude; }

std::vector<MonsterEvent> Monster::advance(const Arena& arena, float dt) {
  const MonsterModel& m = model(kind);
  const bool dead = is_dead();
  // The clip and time at the start of the step are kept because the clip may end below. Movement,
  // altitude and events all go by the clip that was playing, even when `clip` has already returned
  // to rest.
  const std::size_t c_index = clip;
  const MonsterClip& c = m.clips[c_index];
  const float q = time;

  stagger = std::max(stagger - dt, 0.0f);

  const float limit = turn_rate(kind, c.name) * dt;
  // Wrapping the difference makes the turn take the shorter way round, also across the jump from
  // pi to -pi.
  yaw = wrap_angle(yaw + std::clamp(wrap_angle(heading - yaw), -limit, limit));

  // (event index, cycle) of every fired event, in firing order.
  std::vector<std::size_t> fired;
  const float y = q + dt;
  const float s = c.seconds;
  if (c.looping) {
    const std::int64_t first = whole_cycles(static_cast<double>(q) / s);
    const std::int64_t last = whole_cycles(static_cast<double>(y) / s);
    // Fires events in the window (q, y], repeated for each cycle touched. In a 2 s loop stepped
    // from 1.9 to 2.1, an event at 0.05 is tried at 0.05 and 2.05, and the second fires. The open
    // start keeps an event on a step boundary from firing twice.
    for (std::int64_t k = first; k <= last; ++k) {
      for (std::size_t e = 0; e < c.events.size(); ++e) {
        const float moment = s * static_cast<float>(k) + c.events[e].t;
        if (q < moment && moment <= y) fired.push_back(e);
      }
    }
    float t = std::fmod(y, s);
    if (t < 0) t += s;
    time = std::isnan(t) ? 0.0f : t;
  } else {
    for (std::size_t e = 0; e < c.events.size(); ++e) {
      if (q < c.events[e].t && c.events[e].t <= std::min(y, s)) fired.push_back(e);
    }
    if (y < s) {
      time = y;
    } else if (dead) {
      // A dead monster holds its final pose; any other one-shot clip gives way to the resting
      // clip, dropping the time left over.
      time = s;
    } else {
      clip = resting_clip(kind);
      time = 0;
      dive.reset();
    }
  }

  if (c.speed > 0) {
    position.x -= std::sin(yaw) * c.speed * dt;
    position.z -= std::cos(yaw) * c.speed * dt;
  }
  // An arena narrower than the margin gives 0 instead of a negative limit, since std::clamp needs
  // its low bound no greater than its high one.
  const float mx = std::max(arena.hx - EDGE_MARGIN, 0.0f);
  const float mz = std::max(arena.hz - EDGE_MARGIN, 0.0f);
  position.x = std::clamp(position.x, -mx, mx);
  position.z = std::clamp(position.z, -mz, mz);

  if (kind == MonsterKind::Strider) {
    position.y = ground(arena, position.x, position.z);
  } else {
    bool placed = false;
    if (c.name == "fly") {
      altitude = toward(altitude, 14, dt);
    } else if (c.name == "glide") {
      altitude = toward(altitude, 22, dt);
    } else if (c.name == "hover") {
      altitude = toward(altitude, 9, dt);
    } else if (c.name == "death") {
      const float land = event_t_or_length(c, "land");
      const float f = land > 0 ? std::clamp(time / land, 0.0f, 1.0f) : 1.0f;
      // Falls in proportion to clip time until "land": from 9, halfway there, 9 + (0.95 - 9) * 0.5
      // = 4.975.
      altitude = death_altitude + (LANDED_ALTITUDE - death_altitude) * f;
    } else if (c.name == "dive" && dive) {
      const float g = event_t_or_length(c, "talons");
      // The clip time as this step left it: a dive that ended returned to rest at time 0.
      const float clip_time = clip == c_index ? time : s;
      // Until "talons" the body follows the straight line from start to target. The step that
      // crosses that moment puts it exactly on the target, however large dt is, and later steps
      // climb back toward 9. `altitude` is recomputed from the placed height so that climb starts
      // without a jump.
      if (clip_time < g) {
        const float f = g > 0 ? std::max(clip_time / g, 0.0f) : 1.0f;
        position = dive->from * (1 - f) + dive->to * f;
        altitude = position.y - ground(arena, position.x, position.z);
        placed = true;
      } else if (q < g) {
        position = dive->to;
        altitude = dive->to.y - ground(arena, dive->to.x, dive->to.z);
        placed = true;
      } else {
        altitude = toward(altitude, 9, dt);
      }
    } else if (c.name == "dive") {
      altitude = toward(altitude, 9, dt);
    }
    if (!placed) position.y = ground(arena, position.x, position.z) + altitude;
  }

  // Counts only steps that began with the death clip finished, so the time spent falling is not
  // included.
  if (dead && q >= s) dead_for += dt;

  std::vector<MonsterEvent> events;
  events.reserve(fired.size());
  for (const std::size_t e : fired) {
    const ClipEvent& ev = c.events[e];
    // Points are taken after the move and turn, so they match the pose the caller sees once the
    // step is done.
    events.push_back({ev.name, position + rotated({ev.at[0], ev.at[1], ev.at[2]}, yaw), ev.radius});
  }
  return events;
}

namespace {

// The two stored frames the clip time falls between and the blend toward the second.
struct FramePair {
  std::size_t a = 0, b = 0;
  float f = 0;
};

FramePair frame_pair(const MonsterClip& c, const ClipMotion& motion, float time) {
  const std::size_t last = motion.frames - 1u;
  double x = static_cast<double>(time) * FRAMES_PER_SECOND;
  if (std::isnan(x)) x = 0;
  FramePair p;
  double f = 0;
  // A loop's last stored frame stands for its first, so the period is frames - 1. With 61 frames
  // at 1.99 s, x is 59.7: frame 59 blends 0.7 toward frame 0. The remainder on p.a covers a tiny
  // negative x that rounds up to the period itself.
  if (c.looping) {
    x = std::fmod(x, static_cast<double>(last));
    if (x < 0) x += static_cast<double>(last);
    p.a = static_cast<std::size_t>(std::floor(x)) % last;
    p.b = p.a + 1 == last ? 0 : p.a + 1;
    f = x - std::floor(x);
  } else {
    // A one-shot clip holds its first or last frame outside its range; at the end both indices are
    // the last frame.
    x = std::clamp(x, 0.0, static_cast<double>(last));
    p.a = std::min(static_cast<std::size_t>(std::floor(x)), last);
    p.b = std::min(p.a + 1, last);
    f = x - static_cast<double>(p.a);
  }
  p.f = static_cast<float>(f);
  return p;
}

ZoneCapsule zone_capsule(const Monster& monster, const FramePair& frames, std::size_t z) {
  const MonsterModel& m = model(monster.kind);
  const ClipMotion& motion = m.motion[monster.clip];
  const std::size_t zones = m.zones.size();
  const Sample& p = motion.samples[frames.a * zones + z];
  const Sample& n = motion.samples[frames.b * zones + z];
  std::array<float, 6> v{};
  // Blends in centimetres, then converts to metres: 120 and 130 at 0.7 give 1.27.
  for (std::size_t k = 0; k < 6; ++k) v[k] = (p[k] + (n[k] - p[k]) * frames.f) / 100.0f;
  return {monster.position + rotated({v[0], v[1], v[2]}, monster.yaw),
          monster.position + rotated({v[3], v[4], v[5]}, monster.yaw), m.zones[z].radius, static_cast<std::uint8_t>(z)};
}

}  // namespace

void Monster::capsules_into(std::vector<ZoneCapsule>& out) const {
  const MonsterModel& m = model(kind);
  // The frame pair depends only on clip and time, so it is found once and shared by every zone.
  const FramePair frames = frame_pair(m.clips[clip], m.motion[clip], time);
  const std::size_t zones = m.zones.size();
  out.resize(zones);
  for (std::size_t z = 0; z < zones; ++z) out[z] = zone_capsule(*this, frames, z);
}

std::optional<ZoneCapsule> Monster::capsule(std::size_t zone) const {
  const MonsterModel& m = model(kind);
  if (zone >= m.zones.size()) return std::nullopt;
  return zone_capsule(*this, frame_pair(m.clips[clip], m.motion[clip], time), zone);
}

std::vector<ZoneCapsule> Monster::capsules() const {
  std::vector<ZoneCapsule> out;
  capsules_into(out);
  return out;
}

float full_health(MonsterKind kind) { return Monster::spawn(kind, glm::vec3(0.0f), 0.0f).hp; }

glm::vec3 head_point(const Monster& monster) {
  const auto head = model(monster.kind).zone_index("head");
  if (!head) fatal::end("every monster has a head zone");
  const ZoneCapsule capsule = *monster.capsule(*head);
  return (capsule.start + capsule.end) * 0.5f;
}

float zone_multiplier(MonsterKind kind, std::string_view zone) {
  for (const Multiplier& row : MULTIPLIERS) {
    if (row.zone != zone) continue;
    const float value = kind == MonsterKind::Strider ? row.strider : row.matriarch;
    // A zero entry falls through to the neutral 1.0 instead of cancelling the damage: "crop" gives
    // 5.0 on the Matriarch but 1.0 on the Strider.
    if (value > 0) return value;
  }
  return 1.0f;
}

}  // namespace simulation::monster
