/*
 * Turns constant tables into the ordered list of poses to film, finds the pose a filming frame
 * belongs to, and writes what each still showed as JSON. frame_list expands the tables, with
 * refine adding bolt and reload times where the pose changes fast; starts_of sums the holds and
 * frame_at searches those sums, so the list must not change in between. stage_step settles when
 * filming may begin. Nothing here keeps state between calls: the caller holds the strip and passes
 * it in.
 */
#include "client/view_strip/strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace view_strip {

namespace {

using Clock = rifle::ViewPin::Clock;

constexpr float PI = std::numbers::pi_v<float>;
// Neighbouring times closer than this are never split; poses farther apart than this are.
constexpr float SPLIT_GAP = 0.04f;
constexpr float SPLIT_DISTANCE = 0.5f;
// Seconds. The seeds stop this far before the end of an action, and played_timers keeps a running
// clock at no less than this, so an action in progress is not taken for one with nothing left.
constexpr float LEAST_LEFT = 0.0005f;
constexpr std::uint32_t BOLT_STEPS = 11, RELOAD_STEPS = 13;
constexpr float RELOAD_SPAN = 4.12f;  // the reload pose's whole length, settle included

// Seconds after the shot. 0.27027026 is 1 / 3.7, where the kick formula just reaches 0; at 0.34 it
// would give -0.258 and is clamped.
constexpr std::array<float, 10> KICK_TIMES = {0.0f, 1.0f / 120.0f, 1.0f / 60.0f, 0.025f, 0.05f, 0.08f, 0.12f, 0.18f, 0.27027026f, 0.34f};
constexpr float KICK_FALL = 3.7f;  // kick = max(1 - 3.7 t, 0)
constexpr std::array<float, 4> WALK_STEPS = {0.0f, PI / 2.0f, PI, 3.0f * PI / 2.0f};
struct Posed {
  const char* name;
  float a, b;
};
constexpr std::array<Posed, 2> STRAFES = {{{"strafe-left", -1.0f, 0.0f}, {"strafe-right", 1.0f, 0.0f}}};
constexpr std::array<Posed, 4> TURNS = {{{"turn-left", 0.07f, 0.0f}, {"turn-right", -0.07f, 0.0f}, {"turn-up", 0.0f, 0.05f}, {"turn-down", 0.0f, -0.05f}}};
constexpr float LAND_DIP = -0.0335f;
constexpr std::array<Posed, 2> BREATHS = {{{"breath-top", 1.1363636f, 0.0f}, {"breath-bottom", 3.409091f, 0.0f}}};
// These must rise strictly: frame_list subtracts neighbours as unsigned numbers, so a falling pair
// would wrap to a huge hold, and an equal pair would give a hold of 0, which frame_at skips.
constexpr std::array<std::uint32_t, 9> SCOPED_AFTER = {0, 1, 2, 4, 6, 9, 12, 18, 30};
constexpr std::uint32_t SCOPED_FIRST_HOLD = 61;
constexpr std::uint32_t KNIFE_HOLD = 60;

// Indexed by the value of rifle::HandKey, as CLOCK_NAMES is by Clock, so the order must follow the
// enum. The size also sets how many keys pose_distance compares.
constexpr std::array<const char*, 4> HAND_NAMES = {"Fore", "Well", "Drop", "Pouch"};
constexpr std::array<std::string_view, 3> CLOCK_NAMES = {"ready", "cycle", "reload"};
constexpr std::string_view NOT_APPLICABLE = "n/a";

StripFrame pinned(std::string name, std::string group, rifle::ViewPin pin) {
  StripFrame f;
  f.name = std::move(name);
  f.group = std::move(group);
  f.pin = pin;
  return f;
}

rifle::ViewPin timed_pin(Clock clock, float t) {
  rifle::ViewPin pin;
  pin.clock = clock;
  pin.t = t;
  return pin;
}

std::string padded(std::uint64_t n, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llu", digits, static_cast<unsigned long long>(n));
  return text;
}

report_json::Value screen_value(const std::optional<glm::vec2>& at) {
  if (!at) return {};
  return report_json::Array{at->x, at->y};
}

}  // namespace

std::string timed_name(std::string_view prefix, float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t));
  return std::string(prefix) + "-" + text;
}

// Takes the largest single difference, not a sum: one weight moving by 0.6 counts as 0.6 however
// still the others are.
float pose_distance(const rifle::ActionPose& a, const rifle::ActionPose& b) {
  const std::array<float, 7> da = {a.bolt_hand, a.bolt_lift, a.bolt_pull, a.reload_weight, a.kick, a.seat, a.hold};
  const std::array<float, 7> db = {b.bolt_hand, b.bolt_lift, b.bolt_pull, b.reload_weight, b.kick, b.seat, b.hold};
  float d = 0;
  for (std::size_t i = 0; i < da.size(); ++i) d = std::max(d, std::abs(da[i] - db[i]));
  for (std::uint8_t k = 0; k < HAND_NAMES.size(); ++k) {
    const auto key = static_cast<rifle::HandKey>(k);
    d = std::max(d, std::abs(rifle::hand_key_weight(a, key) - rifle::hand_key_weight(b, key)));
  }
  return d;
}

// Needs at least one time, in rising order: front() is read unchecked, and a falling pair is never
// split. Each split halves a gap, so the loop ends: a reload gap of 4.12 / 13 = 0.317 s can only
// shrink to 0.158, 0.079 and then 0.0396 s, which is under the limit.
Refined refine(std::vector<float> times, Clock clock) {
  Refined out;
  for (;;) {
    ++out.passes;
    std::vector<float> next{times.front()};
    for (std::size_t i = 1; i < times.size(); ++i) {
      const float a = times[i - 1], b = times[i];
      if (b - a > SPLIT_GAP) {
        const float d = pose_distance(rifle::action_pose(rifle::pin_timers(clock, a)), rifle::action_pose(rifle::pin_timers(clock, b)));
        if (d > SPLIT_DISTANCE) next.push_back((a + b) / 2.0f);
      }
      next.push_back(b);
    }
    // Old times are carried over, so an equal size means nothing was inserted. This last pass is
    // counted too, so passes is at least 1.
    if (next.size() == times.size()) break;
    times = std::move(next);
  }
  out.times = std::move(times);
  return out;
}

// Eleven even steps from 0, then a stop just short of the end, in place of a twelfth step that
// would land on the end itself.
std::vector<float> bolt_seed() {
  std::vector<float> t;
  for (std::uint32_t k = 0; k < BOLT_STEPS; ++k) t.push_back(static_cast<float>(k) * rifle::BOLT_CYCLE / static_cast<float>(BOLT_STEPS));
  t.push_back(rifle::BOLT_CYCLE - LEAST_LEFT);
  return t;
}

std::vector<float> reload_seed() {
  std::vector<float> t;
  for (std::uint32_t k = 0; k < RELOAD_STEPS; ++k) t.push_back(static_cast<float>(k) * RELOAD_SPAN / static_cast<float>(RELOAD_STEPS));
  t.push_back(RELOAD_SPAN - LEAST_LEFT);
  return t;
}

// The order here gives the stills their numbers, so inserting a pose renumbers those behind it.
// The scoped frames must stay together, because their holds count on from one another.
std::vector<StripFrame> frame_list() {
  std::vector<StripFrame> out;
  out.push_back(pinned("rest", "rest", {}));
  for (const float t : KICK_TIMES) {
    rifle::ViewPin pin = timed_pin(Clock::Cycle, t);
    // Kick stills share the Cycle clock with the bolt stills but also set the kick: 0.05 s gives 1
    // - 0.185 = 0.815.
    pin.kick = std::max(1.0f - KICK_FALL * t, 0.0f);
    out.push_back(pinned(timed_name("kick", t), "kick", pin));
  }
  for (const float t : refine(bolt_seed(), Clock::Cycle).times) out.push_back(pinned(timed_name("bolt", t), "bolt", timed_pin(Clock::Cycle, t)));
  for (const float t : refine(reload_seed(), Clock::Reload).times)
    out.push_back(pinned(timed_name("reload", t), "reload", timed_pin(Clock::Reload, t)));
  for (const float step : WALK_STEPS) {
    rifle::ViewPin pin;
    pin.pace = 1.0f;
    pin.step = step;
    // Rounding keeps a float just under 90 from becoming 89 in the name.
    const auto degrees = static_cast<std::uint64_t>(std::lround(step * 180.0f / PI));
    out.push_back(pinned("walk-" + padded(degrees, 3), "walk", pin));
  }
  for (const Posed& p : STRAFES) {
    rifle::ViewPin pin;
    pin.pace = 1.0f;
    pin.strafe = p.a;
    out.push_back(pinned(p.name, "strafe", pin));
  }
  for (const Posed& p : TURNS) {
    rifle::ViewPin pin;
    pin.sway = {p.a, p.b};
    out.push_back(pinned(p.name, "turn", pin));
  }
  {
    rifle::ViewPin pin;
    pin.land = LAND_DIP;
    out.push_back(pinned("land-dip", "land", pin));
  }
  for (const Posed& p : BREATHS) {
    rifle::ViewPin pin;
    pin.breath = p.a;
    out.push_back(pinned(p.name, "breath", pin));
  }
  std::uint32_t previous = 0;
  for (const std::uint32_t after : SCOPED_AFTER) {
    StripFrame f = pinned("scoped-f" + padded(after, 2), "scoped", {});
    f.mode = Mode::Scoped;
    f.frames_after_shot = after;
    // The stills follow one shot, so each later hold is only the extra wait since the previous
    // still: delays 6 and 9 give a hold of 3. The first still falls on frame 60 of its hold,
    // counted from 0.
    f.hold = after == 0 ? SCOPED_FIRST_HOLD : after - previous;
    previous = after;
    out.push_back(std::move(f));
  }
  StripFrame knife = pinned("knife-held", "knife", {});
  knife.mode = Mode::Knife;
  knife.hold = KNIFE_HOLD;
  out.push_back(std::move(knife));
  return out;
}

std::vector<std::uint32_t> starts_of(const std::vector<StripFrame>& frames) {
  std::vector<std::uint32_t> out;
  std::uint32_t sum = 0;
  for (const StripFrame& f : frames) {
    out.push_back(sum);
    sum += f.hold;
  }
  return out;
}

// An empty list or starts of another size gives 0, so frame_at returns none before it indexes
// anything.
std::uint32_t strip_length(const std::vector<StripFrame>& frames, const std::vector<std::uint32_t>& starts) {
  if (frames.empty() || starts.size() != frames.size()) return 0;
  return starts.back() + frames.back().hold;
}

std::optional<FrameAt> frame_at(const std::vector<StripFrame>& frames, const std::vector<std::uint32_t>& starts, std::uint32_t n) {
  if (n >= strip_length(frames, starts)) return std::nullopt;
  // The last start not above n.
  const auto it = std::upper_bound(starts.begin(), starts.end(), n);
  // starts[0] is 0, so the search never stops at the beginning and the subtraction cannot wrap.
  // With starts 0, 20 and 40, frame 20 gives index 1 and within 0, frame 39 gives index 1 and
  // within 19.
  const auto index = static_cast<std::size_t>(it - starts.begin()) - 1;
  return FrameAt{index, n - starts[index]};
}

std::string still_name(std::size_t index, std::size_t count, std::string_view name) {
  return padded(index + 1, count > 99 ? 3 : 2) + "-" + std::string(name) + ".png";
}

// With the set-up at 120, filming begins at 180 if the views are up, at once if the last one comes
// up later, and at 1920 with the warning if one stays down. BeginFilming comes back on each call
// until the caller passes `started` as true.
StageStep stage_step(std::uint32_t f, std::optional<std::uint32_t> set_up_at, bool started, bool views_down) {
  if (f < SET_UP_FRAME) return {};
  if (f == SET_UP_FRAME) return {Step::SetUp};
  if (started) return {Step::Film};
  const std::uint32_t w = f - set_up_at.value_or(SET_UP_FRAME);
  if (views_down) return w < VIEWS_WAIT_FRAMES ? StageStep{Step::Wait} : StageStep{Step::BeginFilming, true};
  return w < VIEWS_SETTLE_FRAMES ? StageStep{Step::Wait} : StageStep{Step::BeginFilming};
}

std::string views_down_warning(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
  return std::string(OPTION) + ": " + joined + " not up after " + std::to_string(VIEWS_WAIT_FRAMES) +
         " frames; the stills will not show them";
}

// Sides below 1 count as 1, so a window of height 0 does not divide by zero. 1920 by 1080 gives
// 1.7778 * 0.41421 = 0.7364, the default.
float half_width(std::optional<glm::vec2> window) {
  if (!window) return DEFAULT_HALF_WIDTH;
  return std::max(window->x, 1.0f) / std::max(window->y, 1.0f) * TAN_HALF_FOV;
}

glm::vec3 view_point(const math::Transform& root, glm::vec3 point) { return root.rotation * (point * root.scale) + root.translation; }

std::optional<glm::vec2> screen_at(glm::vec3 v, float half) {
  // The negated test also turns away a NaN depth. Past it the depth is above 0.01, so the
  // divisions cannot meet zero. Points off the frame are not clamped and give values outside 0 to
  // 1.
  if (!(v.z < -NEAR_PLANE)) return std::nullopt;
  const float depth = -v.z;
  return glm::vec2(0.5f + 0.5f * v.x / depth / half, 0.5f - 0.5f * v.y / depth / TAN_HALF_FOV);
}

glm::vec3 yaw_pitch_roll(const glm::quat& q) {
  // R = Ry(yaw) Rx(pitch) Rz(roll): row 1 of column 2 is -sin(pitch).
  const glm::mat3 m = glm::mat3_cast(q);
  // Rounding can push the element slightly past 1, where asin gives NaN, hence the clamp. The
  // atan2 pairs below share the factor cos(pitch), which cancels; at 90 degrees of pitch it is 0
  // and yaw and roll cannot be told apart. Angles are in radians.
  const float pitch = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f));
  const float yaw = std::atan2(m[2][0], m[2][2]);
  const float roll = std::atan2(m[0][1], m[1][1]);
  return {yaw, pitch, roll};
}

rifle::ActionTimers played_timers(float bolt_timer, float reload_timer) {
  rifle::ActionTimers t;
  t.first = bolt_timer;
  t.second = reload_timer;
  t.bolt = bolt_timer > 0 ? std::max(bolt_timer, LEAST_LEFT) : 0.0f;
  t.reload = reload_timer > 0 ? std::max(reload_timer, LEAST_LEFT) : 0.0f;
  return t;
}

std::string support_text(const rifle::ActionPose& pose) {
  char weight[32];
  std::snprintf(weight, sizeof weight, "%.2f", static_cast<double>(pose.hand_blend));
  const auto name = [](rifle::HandKey k) { return HAND_NAMES[std::min<std::size_t>(static_cast<std::size_t>(k), HAND_NAMES.size() - 1)]; };
  return std::string(name(pose.hand_from)) + "->" + name(pose.hand_to) + " " + weight;
}

report_json::Value entry(const EntryFacts& f) {
  report_json::Object o;
  o["file"] = f.file;
  o["group"] = f.group;
  report_json::Object weapon;
  weapon["clock"] = CLOCK_NAMES[std::min<std::size_t>(static_cast<std::size_t>(f.clock), CLOCK_NAMES.size() - 1)];
  if (f.clock != Clock::Ready) weapon["t"] = f.t;
  o["weapon"] = std::move(weapon);
  o["recoil"] = f.recoil;
  if (f.motion) {
    report_json::Object m;
    m["step"] = f.motion->step;
    m["pace"] = f.motion->pace;
    m["strafe"] = f.motion->strafe;
    m["land"] = f.motion->land;
    m["breath"] = f.motion->breath;
    m["sway"] = report_json::Array{f.motion->sway[0], f.motion->sway[1]};
    o["motion"] = std::move(m);
  } else {
    o["motion"] = report_json::Value{};
  }
  if (f.played) {
    report_json::Object p;
    p["frames_after_shot"] = f.played->frames_after_shot;
    p["scope"] = std::uint32_t{f.played->scoped ? 1u : 0u};
    p["rival_health"] = std::uint32_t{f.played->rival_health};
    o["played"] = std::move(p);
  } else {
    o["played"] = report_json::Value{};
  }
  report_json::Object h;
  h["kick"] = f.pose.kick;
  h["bolt_reach"] = f.pose.bolt_hand;
  h["bolt_lift"] = f.pose.bolt_lift;
  h["bolt_travel"] = f.pose.bolt_pull;
  h["tilt"] = f.pose.reload_weight;
  h["seat"] = f.pose.seat;
  h["magazine_in_hand"] = f.pose.mag_in_hand;
  h["support"] = support_text(f.pose);
  o["handling"] = std::move(h);
  o["knife_out"] = f.knife_out;
  o["knife_draw"] = f.knife_draw;
  const glm::vec3 angles = yaw_pitch_roll(f.root.rotation);
  report_json::Object root;
  root["translation"] = report_json::Array{f.root.translation.x, f.root.translation.y, f.root.translation.z};
  root["yaw_pitch_roll"] = report_json::Array{angles.x, angles.y, angles.z};
  o["root"] = std::move(root);
  report_json::Object eyepiece;
  if (f.showroom) {
    eyepiece["at"] = NOT_APPLICABLE;
    eyepiece["depth"] = NOT_APPLICABLE;
    eyepiece["ring_of_height"] = NOT_APPLICABLE;
  } else {
    const glm::vec3 v = view_point(f.root, EYEPIECE_POINT);
    const std::optional<glm::vec2> at = screen_at(v, f.half_width);
    eyepiece["at"] = screen_value(at);
    eyepiece["depth"] = -v.z;
    // Without a screen point the depth is 0.01 or less and may be zero or negative, so the size
    // goes out as null too. At depth 0.3 the ring takes 0.054 / 0.3 / 0.828 = 0.217 of the screen
    // height.
    eyepiece["ring_of_height"] = at ? report_json::Value(RING_SIZE / -v.z / SCREEN_HEIGHT_AT_ONE) : report_json::Value{};
  }
  o["root_eyepiece"] = std::move(eyepiece);
  report_json::Object muzzle;
  muzzle["at"] = screen_value(screen_at(view_point(f.root, MUZZLE_POINT), f.half_width));
  o["root_muzzle"] = std::move(muzzle);
  return o;
}

// The caller supplies the missing count because the strip records the stills requested, not those
// that reached the disk.
bool passed(const Strip& strip, std::size_t missing) {
  return missing == 0 && strip.stills.size() == strip.frames.size() && strip.views_down.empty() && strip.scoped_without_shot.empty();
}

report_json::Value report(const Strip& strip, const ReportFacts& facts) {
  const auto texts = [](const std::vector<std::string>& list) {
    report_json::Array a;
    for (const std::string& s : list) a.emplace_back(s);
    return a;
  };
  report_json::Object o;
  o["passed"] = passed(strip, facts.missing.size());
  o["rifle"] = facts.rifle;
  o["outfit"] = facts.outfit;
  o["map"] = facts.map;
  o["window"] = report_json::Array{facts.window_width, facts.window_height};
  o["hold_frames"] = HOLD_FRAMES;
  o["views_down_before_first_still"] = texts(strip.views_down);
  o["scoped_stills_without_their_shot"] = texts(strip.scoped_without_shot);
  o["missing"] = texts(facts.missing);
  o["reference_points"] = REFERENCE_POINTS;
  o["stills"] = report_json::Array(strip.entries);
  return o;
}

std::string summary_line(std::size_t stills, bool passed, const std::filesystem::path& dir) {
  return "View strip: " + std::to_string(stills) + " stills; passed=" + (passed ? "true" : "false") + "; " + dir.string();
}

// Changes only a leading a to z, independent of the locale; an empty word or another first
// character comes back unchanged.
std::string capitalised(std::string_view word) {
  std::string out(word);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace view_strip
