#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "client/actors/creature.h"
#include "game/simulation/contract.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// The creature check's rules: the 45 poses read from the two monster contracts, the view of both
// monsters searched from the first spawn, the pose held in each frame, a still's state record and the
// verdict over them.
namespace creature_check {

inline constexpr std::string_view OPTION = "--creature-check";

inline constexpr float EYE_HEIGHT = simulation::EYE_HEIGHT_STANDING;
inline constexpr float FIELD_OF_VIEW = 0.8726646f;  // 50°, vertical
inline constexpr std::uint32_t REST_FRAMES = 30;    // after both models are posable, before the first pose
inline constexpr std::uint32_t FRAMES_PER_POSE = 4; // the still is taken in the last of them
inline constexpr std::uint32_t NEVER_POSED_AFTER = 6000;
inline constexpr std::uint32_t STILLS_DEADLINE = 12000;
inline constexpr double SEEK_TOLERANCE = 0.001;

inline constexpr std::string_view NO_CLEAR_VIEW = "--creature-check: no view with every point of both monsters in the clear";
inline constexpr std::string_view NEVER_POSED = "--creature-check: the monsters never posed";
inline constexpr std::string_view VISUAL_REVIEW =
    "Open every PNG: both monsters should be in view, textured, upright, facing the camera, at a believable scale "
    "against the trees, and the clips should differ.";

struct CreaturePose {
  std::string file;
  std::string clip;
  float time = 0.0f;
  MonsterKind kind = MonsterKind::Strider;
  bool operator==(const CreaturePose&) const = default;
};

// The clips posed, in order: the strider's ("stomp_r" is not posed), then the matriarch's.
inline constexpr std::string_view STRIDER_CLIPS[] = {"idle", "walk", "charge", "call", "stomp_l", "strike", "hit", "death"};
inline constexpr std::string_view MATRIARCH_CLIPS[] = {"hover", "fly", "glide", "dive", "screech", "hit", "death"};
// The moments of each clip posed, as shares of its length.
inline constexpr float POSE_SHARES[] = {0.2f, 0.5f, 0.8f};
inline constexpr std::size_t POSE_COUNT =
    (std::size(STRIDER_CLIPS) + std::size(MATRIARCH_CLIPS)) * std::size(POSE_SHARES);

// A monster not being posed plays its resting clip at 0.
inline constexpr std::string_view STRIDER_REST = "idle";
inline constexpr std::string_view MATRIARCH_REST = "hover";

// The length in seconds of the first clip named `clip` in a contract's JSON text, or the message the
// program ends with: "monster contract: <error>", "monster clips", "<Kind> has no clip <clip>".
std::variant<float, std::string> clip_seconds(std::string_view contract, MonsterKind kind, std::string_view clip);

// The pose list from the two contract texts, or the first of the messages above.
std::variant<std::vector<CreaturePose>, std::string> read_poses(std::string_view strider_contract,
                                                               std::string_view matriarch_contract);

struct CreatureView {
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f};
  glm::vec3 strider_at{0.0f};
  float strider_yaw = 0.0f;
  glm::vec3 matriarch_at{0.0f};
  float matriarch_yaw = 0.0f;
  bool operator==(const CreatureView&) const = default;
};

// The view taken and how many of its seven points were in the clear (7: the first such candidate).
struct ViewFound {
  CreatureView view;
  std::uint32_t clear_points = 0;
};
inline constexpr std::uint32_t VIEW_POINTS = 7;

// Searches, from the arena's first spawn, the headings (72, 5° apart) and three distance pairs for both
// monsters with every point in the clear; else the first view with the most clear points. A point is in
// the clear when neither the arena nor any of `crowns` (the trees' crown boxes, which the arena does not
// collide with) stands between the eye and it.
ViewFound search_view(const world::Arena& arena, std::span<const world::ColliderBox> crowns = {});
// The crowns stand between `eye` and `point` (one is entered before 5 cm short of the point).
bool crown_between(std::span<const world::ColliderBox> crowns, glm::vec3 eye, glm::vec3 point);

// The pose on show `frame` frames into the run, both monsters posable since `posed_from`: none while
// resting or once the poses are over.
std::optional<std::size_t> pose_on(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses);
// The pose whose still belongs to `frame`: the last of its four frames.
std::optional<std::size_t> still_on(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses);
// The poses are over from this frame on (none before both models could be posed).
bool poses_over(std::optional<std::uint32_t> posed_from, std::uint32_t frame, std::size_t poses);

// The two records of `Creatures` for the frame: slot 0 the strider, slot 1 the matriarch, each at its
// resting clip unless `posed` is its kind.
std::vector<actors::creature::CreaturePose> creatures_for(const CreatureView& view, const CreaturePose* posed);

// What a monster's animation player plays in a frame: none when it has no bound player.
struct PlayerReading {
  std::size_t playing = 0;
  std::optional<float> first_seek_time;
};

// The state record of a still: the pose, what its monster played, how many of its meshes the frame drew
// in view, and every creature listed.
report_json::Value state_record(const CreaturePose& pose, const PlayerReading& reading, std::uint64_t drawn_meshes,
                                const std::vector<actors::creature::CreaturePose>& shown);

// Each posed monster played exactly one animation, sought to its pose's time within the tolerance.
bool posed_as_asked(const report_json::Array& states);
// Each still's posed monster had a mesh drawn in view (none off screen or culled away).
bool all_in_view(const report_json::Array& states);

report_json::Value report(bool stills_on_disk, const std::vector<std::string>& files, const report_json::Array& states);

// What the run does once the poses are over, in frame `frame`.
enum class Finish { Wait, Report, FailWithoutReport };
Finish finish_step(bool stills_on_disk, std::size_t files, std::size_t poses, std::uint32_t frame);

}  // namespace creature_check
