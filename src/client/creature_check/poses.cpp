/*
 * Turns the two monster contracts into an ordered list of poses, finds a camera view for both
 * monsters, and decides frame by frame which pose is shown, when its still is taken and how the
 * run ends. Nothing here keeps state: pose_on, still_on and poses_over derive the schedule from
 * the first posable frame, the current frame and the pose count. state_record writes what a still
 * showed, and posed_as_asked and all_in_view read the same keys back, so writer and readers must
 * change together. report joins their verdicts, and finish_step says when it is due.
 */
#include "client/creature_check/poses.h"

#include <cmath>
#include <limits>
#include <span>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "client/check_frame/sight.h"

namespace creature_check {

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;

constexpr std::string_view CONTRACT_MESSAGE = "monster contract";
constexpr std::string_view CLIPS_MESSAGE = "monster clips";
constexpr std::string_view NO_CLIP = " has no clip ";

constexpr std::uint32_t HEADINGS = 72;
constexpr float HEADING_STEP = 0.08726646f;  // 5°
struct Distances {
  float strider;
  float matriarch;
};
// Tried in this order at each heading. A tie in search_view keeps the earlier candidate, so the
// order is also a preference.
constexpr Distances DISTANCE_PAIRS[] = {{44.0f, 40.0f}, {36.0f, 34.0f}, {52.0f, 48.0f}};
constexpr float SIDE_OFFSET = 8.0f;        // the strider to the right, the matriarch to the left
constexpr float MATRIARCH_HEIGHT = 9.0f;   // its centre above the ground
constexpr float STRIDER_POINTS[] = {0.5f, 8.0f, 17.0f};
constexpr float WING_SPAN = 11.0f;         // each tip from the centre
constexpr float MATRIARCH_TOP = 1.5f;
constexpr float TURN = 0.35f;              // each monster's turn off the camera line: three-quarter views

// An arena without terrain counts as flat at height 0.
float ground(const world::Arena& arena, float x, float z) { return arena.terrain ? arena.terrain->height_at(x, z) : 0.0f; }

Value number(float f) {
  // NaN and infinity are recorded as an empty Value instead of a number.
  if (!std::isfinite(f)) return Value();
  return Value(f);
}

std::string_view kind_name(MonsterKind kind) { return simulation::monster_name(kind); }

void push_clip_poses(std::vector<CreaturePose>& poses, MonsterKind kind, std::string_view clip, float seconds) {
  for (std::size_t n = 0; n < std::size(POSE_SHARES); ++n) {
    const std::string file = std::string(simulation::monster_slug(kind)) + "-" + std::string(clip) + "-" +
                             std::to_string(n + 1) + ".png";
    poses.push_back(CreaturePose{file, std::string(clip), seconds * POSE_SHARES[n], kind});
  }
}

// Reads the clips of one monster; the message of the first failure otherwise.
std::optional<std::string> read_kind(std::vector<CreaturePose>& poses, std::string_view contract, MonsterKind kind,
                                     std::span<const std::string_view> clips) {
  for (const std::string_view clip : clips) {
    const std::variant<float, std::string> seconds = clip_seconds(contract, kind, clip);
    // Poses of earlier clips stay in the list after a failure; read_poses then returns only the
    // message and drops them.
    if (const std::string* failed = std::get_if<std::string>(&seconds)) return *failed;
    push_clip_poses(poses, kind, clip, std::get<float>(seconds));
  }
  return std::nullopt;
}

// A number may be stored as a double or as either integer type, so all three are tried; a missing
// key or another type gives no value.
std::optional<double> as_number(const Object& o, std::string_view key) {
  const auto at = o.find(key);
  if (at == o.end()) return std::nullopt;
  if (const double* d = std::get_if<double>(&at->second.v)) return *d;
  if (const std::uint64_t* u = std::get_if<std::uint64_t>(&at->second.v)) return static_cast<double>(*u);
  if (const std::int64_t* i = std::get_if<std::int64_t>(&at->second.v)) return static_cast<double>(*i);
  return std::nullopt;
}

// Only the integer types count: a 1 stored as a double is refused. state_record writes its count
// as an unsigned integer, which passes.
bool is_integer_one(const Object& o, std::string_view key) {
  const auto at = o.find(key);
  if (at == o.end()) return false;
  if (const std::uint64_t* u = std::get_if<std::uint64_t>(&at->second.v)) return *u == 1;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&at->second.v)) return *i == 1;
  return false;
}

}  // namespace

std::variant<float, std::string> clip_seconds(std::string_view contract, MonsterKind kind, std::string_view clip) {
  nlohmann::json document;
  // Only malformed JSON is caught here. Well-formed text of the wrong shape goes on to the check
  // of "clips" and gets that message instead.
  try {
    document = nlohmann::json::parse(contract);
  } catch (const nlohmann::json::parse_error& e) {
    return std::string(CONTRACT_MESSAGE) + ": " + e.what();
  }
  const auto clips = document.is_object() ? document.find("clips") : document.end();
  if (!document.is_object() || clips == document.end() || !clips->is_array()) return std::string(CLIPS_MESSAGE);
  for (const nlohmann::json& entry : *clips) {
    if (!entry.is_object()) continue;
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>() != clip) continue;
    const auto seconds = entry.find("seconds");
    // The name matched but the length is unusable, so the search ends with the "has no clip"
    // message; a later entry of the same name is not tried.
    if (seconds == entry.end() || !seconds->is_number()) break;
    return static_cast<float>(seconds->get<double>());
  }
  return std::string(kind_name(kind)) + std::string(NO_CLIP) + std::string(clip);
}

std::variant<std::vector<CreaturePose>, std::string> read_poses(std::string_view strider_contract,
                                                               std::string_view matriarch_contract) {
  std::vector<CreaturePose> poses;
  // The strider goes first, which fixes the order of poses and stills. If its contract fails, the
  // matriarch's is not read.
  if (auto failed = read_kind(poses, strider_contract, MonsterKind::Strider, STRIDER_CLIPS)) return std::move(*failed);
  if (auto failed = read_kind(poses, matriarch_contract, MonsterKind::Matriarch, MATRIARCH_CLIPS)) return std::move(*failed);
  return poses;
}

bool crown_between(std::span<const world::ColliderBox> crowns, glm::vec3 eye, glm::vec3 point) {
  const float d = glm::distance(eye, point);
  // Also keeps the division below from dividing by zero when the eye and the point coincide.
  if (d < check_frame::TOUCHING) return false;
  // Unit length, so that the span's entry and exit are distances that can be compared with d.
  const glm::vec3 along = (point - eye) / d;
  for (const world::ColliderBox& crown : crowns) {
    const std::optional<world::BoxSpan> span = world::ray_box_span(eye, along, crown);
    // A negative exit means the crown lies wholly behind the eye. For a point 40 m away, a crown
    // entered at 39.9 m blocks it, while one entered at 39.97 m does not.
    if (span && span->exit >= 0.0f && span->entry < d - check_frame::TOUCHING) return true;
  }
  return false;
}

ViewFound search_view(const world::Arena& arena, std::span<const world::ColliderBox> crowns) {
  const glm::vec3 spawn = arena.side_spawns[0];
  const glm::vec3 eye = spawn + glm::vec3(0.0f, EYE_HEIGHT, 0.0f);
  std::optional<ViewFound> best;
  for (std::uint32_t k = 0; k < HEADINGS; ++k) {
    const float heading = static_cast<float>(k) * HEADING_STEP;
    // Heading 0 looks along -Z with +X to the right; a quarter turn looks along -X with -Z to the
    // right.
    const glm::vec3 forward(-std::sin(heading), 0.0f, -std::cos(heading));
    const glm::vec3 right(std::cos(heading), 0.0f, -std::sin(heading));
    for (const Distances& pair : DISTANCE_PAIRS) {
      glm::vec3 strider = spawn + pair.strider * forward + SIDE_OFFSET * right;
      strider.y = ground(arena, strider.x, strider.z);
      glm::vec3 matriarch = spawn + pair.matriarch * forward - SIDE_OFFSET * right;
      // From here on matriarch.y is the height of its centre, while strider.y is the ground under
      // its feet. The points and the target below depend on that difference.
      matriarch.y = ground(arena, matriarch.x, matriarch.z) + MATRIARCH_HEIGHT;
      const glm::vec3 up(0.0f, 1.0f, 0.0f);
      const glm::vec3 points[VIEW_POINTS] = {
          strider + STRIDER_POINTS[0] * up, strider + STRIDER_POINTS[1] * up, strider + STRIDER_POINTS[2] * up,
          matriarch, matriarch - WING_SPAN * right, matriarch + WING_SPAN * right, matriarch + MATRIARCH_TOP * up};
      std::uint32_t score = 0;
      for (const glm::vec3& p : points)
        score += check_frame::in_clear(arena, eye, p) && !crown_between(crowns, eye, p) ? 1 : 0;
      // Only a strictly better score replaces the best, so the earliest of equals wins. The first
      // candidate is taken even with a score of 0.
      if (best && score <= best->clear_points) continue;
      CreatureView view;
      view.eye = eye;
      // The strider's ground height is raised by MATRIARCH_HEIGHT before averaging, because
      // matriarch.y already includes it. With both on ground at 0 the target is at (0 + 9 + 9) / 2
      // = 9.
      view.target = glm::vec3((strider.x + matriarch.x) / 2.0f, (strider.y + MATRIARCH_HEIGHT + matriarch.y) / 2.0f,
                              (strider.z + matriarch.z) / 2.0f);
      view.strider_at = strider;
      // The angle from the eye to the monster, turned by TURN; the matriarch is turned the
      // opposite way. At heading 0 and 44 m, atan2(8, -44) is about 2.96, so the yaw is about
      // 3.31.
      view.strider_yaw = std::atan2(strider.x - eye.x, strider.z - eye.z) + TURN;
      view.matriarch_at = matriarch;
      view.matriarch_yaw = std::atan2(matriarch.x - eye.x, matriarch.z - eye.z) - TURN;
      best = ViewFound{view, score};
      if (score == VIEW_POINTS) return *best;
    }
  }
  // Holds a value, since the first candidate was stored whatever its score.
  return *best;
}

std::optional<std::size_t> pose_on(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses) {
  // Tested before the unsigned subtraction, which would wrap for a frame earlier than posed_from.
  if (!posed_from || frame < *posed_from) return std::nullopt;
  const std::uint32_t e = frame - *posed_from;
  if (e < REST_FRAMES) return std::nullopt;
  // With posed_from 100, frames 100 to 129 rest, 130 to 133 show pose 0 and 134 starts pose 1.
  // With 45 poses the last one is shown in frames 306 to 309.
  const std::size_t i = (e - REST_FRAMES) / FRAMES_PER_POSE;
  if (i >= poses) return std::nullopt;
  return i;
}

std::optional<std::size_t> still_on(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses) {
  const std::optional<std::size_t> on = pose_on(posed_from, frame, poses);
  // A pose from pose_on proves that posed_from is set and the rest is past, so this subtraction
  // cannot wrap. With posed_from 100 the stills fall on frames 133, 137 and so on up to 309.
  if (!on || (frame - *posed_from - REST_FRAMES) % FRAMES_PER_POSE != FRAMES_PER_POSE - 1) return std::nullopt;
  return on;
}

bool poses_over(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses) {
  // With posed_from 100 and 45 poses this turns true at frame 310, right after the last still, and
  // stays true for later frames.
  return posed_from && frame >= *posed_from && frame - *posed_from >= REST_FRAMES + FRAMES_PER_POSE * poses;
}

std::vector<actors::creature::CreaturePose> creatures_for(const CreatureView& view, const CreaturePose* posed) {
  actors::creature::CreaturePose strider;
  strider.clip = std::string(STRIDER_REST);
  strider.position = view.strider_at;
  strider.yaw = view.strider_yaw;
  strider.health = 1.0f;
  strider.slot = 0;
  strider.kind = MonsterKind::Strider;
  // Copied to share the health and the starting clip time; the fields that differ are each set
  // below. A new field that differs between the two must be set here as well.
  actors::creature::CreaturePose matriarch = strider;
  matriarch.clip = std::string(MATRIARCH_REST);
  matriarch.position = view.matriarch_at;
  matriarch.yaw = view.matriarch_yaw;
  matriarch.slot = 1;
  matriarch.kind = MonsterKind::Matriarch;
  // A reference, so the pose is written into one of the two records before they are returned. With
  // no pose it refers to the strider but nothing is written through it.
  actors::creature::CreaturePose& shown = posed && posed->kind == MonsterKind::Matriarch ? matriarch : strider;
  if (posed) {
    shown.clip = posed->clip;
    shown.clip_time = posed->time;
  }
  return {strider, matriarch};
}

report_json::Value state_record(const CreaturePose& pose, const PlayerReading& reading, std::uint64_t drawn_meshes,
                                const std::vector<actors::creature::CreaturePose>& shown) {
  Array listed;
  for (const actors::creature::CreaturePose& c : shown) {
    Object o;
    o["slot"] = std::uint64_t{c.slot};
    o["kind"] = kind_name(c.kind);
    o["clip"] = c.clip;
    o["time"] = number(c.clip_time);
    Array pos;
    for (int axis = 0; axis < 3; ++axis) pos.push_back(number(c.position[axis]));
    o["pos"] = std::move(pos);
    o["yaw"] = number(c.yaw);
    o["hp"] = number(c.health);
    listed.emplace_back(std::move(o));
  }
  Object record;
  record["file"] = pose.file;
  record["kind"] = kind_name(pose.kind);
  record["clip"] = pose.clip;
  record["time"] = number(pose.time);
  record["playing_animations"] = std::uint64_t{reading.playing};
  // A missing seek time passes through NaN so that number() records it as empty, which keeps the
  // key in the record.
  record["seek_time"] = number(reading.first_seek_time.value_or(std::numeric_limits<float>::quiet_NaN()));
  record["drawn_meshes"] = drawn_meshes;
  record["shown"] = std::move(listed);
  return record;
}

// An empty list gives true, here and in all_in_view.
bool posed_as_asked(const report_json::Array& states) {
  for (const Value& state : states) {
    const Object* o = std::get_if<Object>(&state.v);
    if (!o || !is_integer_one(*o, "playing_animations")) return false;
    const std::optional<double> seek = as_number(*o, "seek_time");
    const double time = as_number(*o, "time").value_or(-1.0);
    // Written as a negated "less than" so that a NaN difference fails too.
    if (!seek || !(std::fabs(*seek - time) < SEEK_TOLERANCE)) return false;
  }
  return true;
}

bool all_in_view(const report_json::Array& states) {
  for (const Value& state : states) {
    const Object* o = std::get_if<Object>(&state.v);
    if (!o) return false;
    const auto drawn = o->find("drawn_meshes");
    if (drawn == o->end()) return false;
    // Only an unsigned integer is accepted, the type state_record is given for this count.
    const std::uint64_t* count = std::get_if<std::uint64_t>(&drawn->second.v);
    if (!count || *count == 0) return false;
  }
  return true;
}

report_json::Value report(bool stills_on_disk, const std::vector<std::string>& files, const report_json::Array& states) {
  const bool asked = posed_as_asked(states);
  const bool in_view = all_in_view(states);
  Object o;
  o["passed"] = stills_on_disk && asked && in_view;
  o["posed_as_asked"] = asked;
  o["in_view"] = in_view;
  Array names;
  for (const std::string& f : files) names.emplace_back(f);
  o["files"] = std::move(names);
  o["states"] = states;
  o["visual_review_required"] = VISUAL_REVIEW;
  return o;
}

Finish finish_step(bool stills_on_disk, std::size_t files, std::size_t poses, std::uint32_t frame) {
  const bool all_taken = files == poses;
  // The deadline frame itself still waits. With 45 stills asked for but one not on disk, frame
  // 12000 gives Wait and frame 12001 gives Report.
  if (frame <= STILLS_DEADLINE) return stills_on_disk && all_taken ? Finish::Report : Finish::Wait;
  // Past the deadline, files missing from disk no longer hold up the report, but a list of stills
  // that does not match the poses ends the run without one.
  if (!all_taken) return Finish::FailWithoutReport;
  return Finish::Report;
}

}  // namespace creature_check
