/*
 * Scripts a run of animation cases on a single frame clock and judges what was captured. Each
 * entry of CASES joins a stretch of the clock, a function from seconds to a pose, and the stills
 * to take with their camera views. case_at turns the clock into a case and a frame inside it,
 * view_at and camera_eye then give the camera, and still_name the file. The remaining functions
 * hold the clock while things load or settle, and turn the measurements into records and one
 * verdict. Poses depend on time alone, so a frame can be worked out again without replaying the
 * ones before it.
 */
#include "client/anim_check/cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/simulation/body.h"

namespace anim_check {

namespace {

constexpr float IDLE_YAW = -0.9707963f;
constexpr float TURN_START_YAW = -1.2707963f;
constexpr float FALL_YAW = -1.2207963f;
constexpr float RAMP_SECONDS = 0.25f;
constexpr float BOLT_SECONDS = 1.455f;
constexpr float RELOAD_SECONDS = 3.7f;
constexpr float ACTION_DELAY = 0.3f;  // the bolt and the reload start this long into their case
constexpr float CROUCH_AFTER = 0.25f;
constexpr float JUMP_AFTER = 0.5f;
constexpr float JUMP_SPEED = 6.815f;
constexpr float JUMP_DROP = 10.16f;
constexpr float TURN_AFTER = 0.6f;
constexpr float TURN_RATE = 3.4f;
constexpr float AIM_UP_AT = 1.2f;
constexpr float AIM_DOWN_AT = 1.9f;
constexpr float AIM_SCOPED_PITCH = -0.03f;
constexpr float AIM_UP_PITCH = 0.55f;
constexpr float AIM_DOWN_PITCH = -0.45f;
constexpr float FLINCH_AFTER = 0.5f;
constexpr std::uint16_t FLINCH_HEALTH = 85;
constexpr float FALL_AFTER = 0.4f;
constexpr float SHOOTER_DISTANCE = 6.0f;
constexpr float FP_TURN_AFTER = 1.75f;
constexpr float FP_TURN_RATE = 2.5f;
constexpr float STANDING_BODY = 1.0f;
constexpr float CROUCHED_BODY = 0.7f;

CasePose facing(float yaw) {
  CasePose p;
  p.yaw = yaw;
  return p;
}
// Travel runs along +X, so the yaw alone decides the gait: -HALF_PI faces +X and walks ahead,
// HALF_PI faces -X and backs up, and PI faces +Z, which makes the travel a sidestep to the
// figure's left.
CasePose moving(float speed, float t, float yaw) {
  CasePose p = facing(yaw);
  p.position.x = ramp(speed, t);
  return p;
}
// A countdown that reads 0 until the delay has passed, then jumps to the full length and runs down
// to 0. The bolt at t = 1.0 has 1.455 - 0.7 = 0.755 s left and is done at 1.755 s.
float delayed(float t, float length) { return t <= ACTION_DELAY ? 0.0f : std::max(0.0f, length - (t - ACTION_DELAY)); }

CasePose idle(float) { return facing(IDLE_YAW); }
CasePose walk(float t) { return moving(2.64f, t, -HALF_PI); }
CasePose run(float t) { return moving(5.08f, t, -HALF_PI); }
CasePose backpedal(float t) { return moving(3.4f, t, HALF_PI); }
CasePose strafe(float t) { return moving(4.6f, t, PI); }
CasePose crouch(float t) {
  CasePose p = facing(IDLE_YAW);
  p.crouched = t > CROUCH_AFTER;
  return p;
}
CasePose crouch_walk(float t) {
  CasePose p = moving(1.73f, t, -HALF_PI);
  p.crouched = true;
  return p;
}
CasePose jump(float t) {
  CasePose p = moving(3.0f, t, -HALF_PI);
  const float a = t - JUMP_AFTER;
  // The height has no factor of one half, so JUMP_DROP is half the downward acceleration. The top
  // is reached about 0.34 s after takeoff at a height of about 1.14, and the height is back at 0
  // after about 0.67 s.
  const float h = JUMP_SPEED * a - JUMP_DROP * a * a;
  // Before takeoff and after landing the formula goes negative; the figure then keeps its default
  // height and grounded state while it still moves along X.
  if (a > 0.0f && h > 0.0f) {
    p.position.y = h;
    p.grounded = false;
  }
  return p;
}
// Holds the start yaw for 0.6 s, then turns a quarter turn in about 0.46 s and stays there.
CasePose turn(float t) { return facing(TURN_START_YAW + std::min(HALF_PI, std::max(0.0f, TURN_RATE * (t - TURN_AFTER)))); }
// Three held poses with hard steps between them: scoped until 1.2 s, then aiming up without the
// scope, and aiming down from 1.9 s.
CasePose aim(float t) {
  if (t < AIM_UP_AT) {
    CasePose p = facing(IDLE_YAW);
    p.scoped = true;
    p.pitch = AIM_SCOPED_PITCH;
    return p;
  }
  CasePose p = facing(-HALF_PI);
  p.pitch = t < AIM_DOWN_AT ? AIM_UP_PITCH : AIM_DOWN_PITCH;
  return p;
}
CasePose bolt(float t) {
  CasePose p = facing(-HALF_PI);
  p.bolt_timer = delayed(t, BOLT_SECONDS);
  return p;
}
CasePose reload(float t) {
  CasePose p = facing(-HALF_PI);
  p.reload_timer = delayed(t, RELOAD_SECONDS);
  return p;
}
CasePose flinch(float t) {
  CasePose p = facing(IDLE_YAW);
  // Health is already lowered on the first frame, so the hit count is the only thing that changes
  // during the case.
  p.health = FLINCH_HEALTH;
  p.hits = t > FLINCH_AFTER ? 1 : 0;
  return p;
}
// The offset is in the figure's own axes as shooter_position reads them, x to its right and z
// ahead. The three falls therefore have the shooter 6 units behind, in front and to the left.
CasePose fall(float t, glm::vec3 shooter) {
  CasePose p = facing(FALL_YAW);
  p.health = t > FALL_AFTER ? 0 : 100;
  p.shooter_offset = shooter;
  return p;
}
CasePose fall_forward(float t) { return fall(t, {0.0f, 0.0f, -SHOOTER_DISTANCE}); }
CasePose fall_back(float t) { return fall(t, {0.0f, 0.0f, SHOOTER_DISTANCE}); }
CasePose fall_side(float t) { return fall(t, {-SHOOTER_DISTANCE, 0.0f, 0.0f}); }
CasePose fp_walk(float t) {
  // Yaw starts from -HALF_PI at the switch, so the turn begins without a jump, while the travel
  // stays along +X.
  return moving(4.0f, t, t > FP_TURN_AFTER ? -HALF_PI + FP_TURN_RATE * (t - FP_TURN_AFTER) : -HALF_PI);
}
CasePose fp_ready(float) { return facing(-HALF_PI); }

using V = CameraView;
// In these tables each shot has a label, a frame counted from the start of its case, and a view.
// Frames must rise within a table, because view_at takes the first shot that has not passed yet,
// and must stay below the case's length to be reached.
constexpr AnimShot IDLE[] = {{"quarter", 80, V::Quarter}, {"side", 100, V::Side}, {"rear", 120, V::Rear}, {"front", 140, V::Front}};
constexpr AnimShot WALK[] = {{"a", 96, V::Side},  {"b", 102, V::Side}, {"c", 108, V::Side},        {"d", 114, V::Side},
                             {"e", 120, V::Side}, {"f", 126, V::Side}, {"quarter", 140, V::Quarter}};
constexpr AnimShot RUN[] = {{"a", 96, V::Side},  {"b", 100, V::Side}, {"c", 104, V::Side},         {"d", 108, V::Side},
                            {"e", 112, V::Side}, {"f", 116, V::Side}, {"quarter", 132, V::Quarter}, {"front", 146, V::Front}};
constexpr AnimShot BACKPEDAL[] = {{"a", 100, V::Side}, {"b", 108, V::Side}, {"quarter", 124, V::Quarter}};
constexpr AnimShot STRAFE[] = {{"a", 100, V::Front}, {"b", 107, V::Front}, {"quarter", 124, V::Quarter}};
constexpr AnimShot CROUCH[] = {{"quarter", 70, V::Quarter}, {"side", 90, V::Side}, {"front", 110, V::Front}};
constexpr AnimShot CROUCH_WALK[] = {{"a", 100, V::Side}, {"b", 110, V::Side}, {"c", 120, V::Side}, {"quarter", 140, V::Quarter}};
constexpr AnimShot JUMP[] = {{"takeoff", 36, V::Side}, {"apex", 50, V::Side}, {"fall", 64, V::Side}, {"land", 73, V::Side}};
constexpr AnimShot TURN[] = {{"start", 40, V::TurnHigh}, {"twist", 52, V::TurnHigh},  {"shuffle", 62, V::TurnHigh},
                             {"step", 74, V::TurnHigh},  {"settle", 90, V::TurnHigh}, {"held", 140, V::Quarter}};
constexpr AnimShot AIM[] = {{"scoped", 60, V::Quarter}, {"up", 100, V::Side}, {"down", 140, V::Side}};
constexpr AnimShot BOLT[] = {{"kick", 22, V::BoltClose}, {"reach", 36, V::BoltClose}, {"rack", 51, V::BoltClose},
                             {"home", 59, V::BoltClose}, {"regrip", 84, V::BoltClose}};
constexpr AnimShot RELOAD[] = {{"mag-out", 34, V::ReloadClose}, {"stow", 72, V::ReloadClose},      {"draw", 132, V::ReloadClose},
                               {"bolt-open", 204, V::BoltClose}, {"seat", 234, V::ReloadClose},    {"bolt-home", 250, V::BoltClose},
                               {"ready", 290, V::Quarter}};
constexpr AnimShot FLINCH[] = {{"hit", 34, V::Quarter}, {"recoil", 40, V::Quarter}};
constexpr AnimShot FALL[] = {{"live", 20, V::Quarter}, {"falling", 52, V::FallLow}, {"down", 110, V::FallLow}};
constexpr AnimShot FP_WALK[] = {{"a", 90, V::Side}, {"b", 100, V::Side}, {"turn", 110, V::Side}};
constexpr AnimShot FP_BOLT[] = {{"reach", 36, V::Side}, {"rack", 51, V::Side}, {"home", 58, V::Side}, {"regrip", 84, V::Side}};
constexpr AnimShot FP_READY[] = {{"hold", 24, V::Side}};
constexpr AnimShot FP_RELOAD[] = {{"mag-out", 36, V::Side},   {"pouch", 90, V::Side}, {"draw", 190, V::Side},
                                  {"bolt-open", 222, V::Side}, {"seat", 236, V::Side}, {"bolt-home", 250, V::Side}};

}  // namespace

// The stretches join without gaps, each start being the previous start plus its length (90 + 150 =
// 240), so a changed length moves every later start. Clock values below 90 and from 2980 on belong
// to no case. The order also sets the numbers in the still names, and all_passed compares the
// number of captures with SHOT_COUNT, so shots added or dropped have to be matched there.
const std::array<AnimCase, CASE_COUNT> CASES = {{
    {"idle", 90, 150, false, idle, IDLE},
    {"walk", 240, 150, false, walk, WALK},
    {"run", 390, 150, false, run, RUN},
    {"backpedal", 540, 130, false, backpedal, BACKPEDAL},
    {"strafe", 670, 130, false, strafe, STRAFE},
    {"crouch", 800, 130, false, crouch, CROUCH},
    {"crouch-walk", 930, 150, false, crouch_walk, CROUCH_WALK},
    {"jump", 1080, 120, false, jump, JUMP},
    {"turn", 1200, 150, false, turn, TURN},
    {"aim", 1350, 150, false, aim, AIM},
    {"bolt", 1500, 120, false, bolt, BOLT},
    {"reload", 1620, 300, false, reload, RELOAD},
    {"flinch", 1920, 90, false, flinch, FLINCH},
    {"fall-forward", 2010, 130, false, fall_forward, FALL},
    {"fall-back", 2140, 130, false, fall_back, FALL},
    {"fall-side", 2270, 130, false, fall_side, FALL},
    {"fp-walk", 2400, 130, true, fp_walk, FP_WALK},
    {"fp-bolt", 2530, 110, true, bolt, FP_BOLT},
    {"fp-ready", 2640, 40, true, fp_ready, FP_READY},
    {"fp-reload", 2680, 300, true, reload, FP_RELOAD},
}};

// Distance covered when the speed climbs evenly from 0 to v over RAMP_SECONDS and then holds. Both
// branches give 0.125 * v at 0.25 s, so position and speed join smoothly; walking at 2.64 for 1 s
// covers 2.64 * 0.875 = 2.31.
float ramp(float v, float t) { return t < RAMP_SECONDS ? 2.0f * v * t * t : v * (t - RAMP_SECONDS / 2.0f); }

std::optional<CaseFrame> case_at(std::uint32_t clock) {
  for (std::size_t i = 0; i < CASES.size(); ++i) {
    const AnimCase& c = CASES[i];
    // The end is exclusive, so neighbouring cases do not overlap: clock 239 is frame 149 of idle
    // and 240 is frame 0 of walk.
    if (clock >= c.start && clock < c.start + c.frames) return CaseFrame{i, clock - c.start};
  }
  return std::nullopt;
}

// The camera takes up a shot's view as soon as the previous shot has passed, so it is in place
// ahead of the still. In reload, frames 133 to 204 use BoltClose for bolt-open; past a case's last
// shot the view falls back to Side.
CameraView view_at(const AnimCase& c, std::uint32_t frame) {
  for (const AnimShot& shot : c.shots)
    if (shot.frame >= frame) return shot.view;
  return CameraView::Side;
}

// With this yaw, (-s, -c) in x and z points ahead of the figure and (c, -s) to its right, so
// Quarter stands 3.3 ahead and 2.2 to the right. Side and TurnHigh ignore the yaw and keep a fixed
// world direction, which lets a turn be seen as a turn.
Eye camera_eye(CameraView view, glm::vec3 feet, float yaw, bool crouched) {
  const float s = std::sin(yaw);
  const float c = std::cos(yaw);
  const float X = feet.x, Y = feet.y, Z = feet.z;
  const float h = crouched ? CROUCHED_BODY : STANDING_BODY;
  const glm::vec3 body{X, Y + h, Z};
  switch (view) {
    case CameraView::Side: return {{X, Y + 1.05f, Z + 4.6f}, body};
    case CameraView::Quarter: return {{X - 3.3f * s + 2.2f * c, Y + 1.55f, Z - 3.3f * c - 2.2f * s}, body};
    case CameraView::Front: return {{X - 4.0f * s + 0.4f * c, Y + 1.35f, Z - 4.0f * c - 0.4f * s}, body};
    case CameraView::Rear: return {{X + 3.6f * s + 1.4f * c, Y + 1.65f, Z + 3.6f * c - 1.4f * s}, body};
    case CameraView::BoltClose:
      return {{X - 0.95f * s + 2.05f * c, Y + 1.62f, Z - 0.95f * c - 2.05f * s}, {X - 0.3f * s, Y + 1.28f, Z - 0.3f * c}};
    case CameraView::ReloadClose:
      return {{X - 1.25f * s - 1.85f * c, Y + 1.45f, Z - 1.25f * c + 1.85f * s}, {X - 0.3f * s, Y + 1.15f, Z - 0.3f * c}};
    case CameraView::TurnHigh: return {{X + 2.3f, Y + 1.9f, Z - 1.0f}, {X, Y + 0.35f, Z}};
    case CameraView::FallLow:
      return {{X - 2.6f * s + 2.5f * c, Y + 1.25f, Z - 2.6f * c - 2.5f * s}, {X - 0.1f * s, Y + 0.32f, Z - 0.1f * c}};
  }
  // Reached only by a value outside the enum's cases, which gets the Side view.
  return {{X, Y + 1.05f, Z + 4.6f}, body};
}

glm::vec3 shooter_position(glm::vec3 figure, float yaw, glm::vec3 offset) {
  const glm::vec3 right{std::cos(yaw), 0.0f, -std::sin(yaw)};
  const glm::vec3 forward{-std::sin(yaw), 0.0f, -std::cos(yaw)};
  return figure + offset.x * right + offset.z * forward;
}

std::string still_name(std::size_t case_index, const AnimShot& shot) {
  char number[8];
  // Counted from one and padded to two digits, so files sort in case order: index 0 with the shot
  // "side" gives 01-idle-side.png.
  std::snprintf(number, sizeof number, "%02zu", case_index + 1);
  return std::string(number) + "-" + std::string(CASES[case_index].name) + "-" + std::string(shot.label) + ".png";
}

bool clock_held(std::uint32_t clock, bool decal_asked, std::uint32_t held_frames, bool settled) {
  // The cap on held frames lets the clock go on even if the decal never settles.
  return clock >= HOLD_FROM && decal_asked && held_frames < HOLD_FRAMES && !settled;
}

bool scenes_held(bool scenes_loading, std::uint32_t held_frames) { return scenes_loading && held_frames < HOLD_FRAMES; }

bool bodies_settled(std::span<const PaintState> bodies) {
  const bool any_wants = std::ranges::any_of(bodies, [](const PaintState& b) { return b.wants; });
  // Bodies that want nothing must also match and have nothing pending. With no body wanting paint,
  // or an empty list, the answer is false, so the clock then waits for the cap.
  return any_wants && std::ranges::all_of(bodies, [](const PaintState& b) { return b.matches && !b.pending; });
}

// NaN heights are skipped, so 0.2, NaN, 1.7 gives 0.2 to 1.7, and none is returned if nothing else
// is left. Infinities are kept and widen the span.
std::optional<Span> height_span(std::span<const float> heights) {
  std::optional<Span> out;
  for (const float h : heights) {
    if (std::isnan(h)) continue;
    if (!out) out = Span{h, h};
    out->low = std::min(out->low, h);
    out->high = std::max(out->high, h);
  }
  return out;
}

report_json::Value capture_record(std::string_view file, std::string_view case_name, std::string_view stage, bool finite,
                                  std::optional<Span> parts) {
  report_json::Object o;
  o["file"] = file;
  o["case"] = case_name;
  o["stage"] = stage;
  o["finite"] = finite;
  // A missing or non-finite height is null (the writer turns a non-finite number into null).
  o["part_center_low"] = parts ? report_json::Value(parts->low) : report_json::Value();
  o["part_center_high"] = parts ? report_json::Value(parts->high) : report_json::Value();
  return o;
}

// Taken from the simulation's own body, the head's centre plus its radius, so the expectation
// moves with that geometry.
float standing_high_expected() {
  const simulation::StanceGeometry& body = simulation::stance_geometry(false);
  return body.head_centre + body.head_radius;
}

bool standing_heights_hold(float low, float high) {
  return std::isfinite(low) && std::isfinite(high) && std::fabs(low - STANDING_LOW_EXPECTED) <= STANDING_TOLERANCE &&
         std::fabs(high - standing_high_expected()) <= STANDING_TOLERANCE;
}

bool all_passed(bool files_complete, const std::vector<report_json::Value>& captures, bool standing_held) {
  // The count is checked first, because all_of alone would accept a short or empty list.
  if (!files_complete || !standing_held || captures.size() != SHOT_COUNT) return false;
  return std::ranges::all_of(captures, [](const report_json::Value& record) {
    const auto* o = std::get_if<report_json::Object>(&record.v);
    if (!o) return false;
    const auto finite = o->find("finite");
    // A record whose "finite" entry is missing or not a bool counts as a failure.
    return finite != o->end() && std::holds_alternative<bool>(finite->second.v) && std::get<bool>(finite->second.v);
  });
}

}  // namespace anim_check
