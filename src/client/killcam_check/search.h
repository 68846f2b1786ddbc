#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/world/arena.h"

// The "--killcam-check" run's four staged kills and where victim and shooter stand for each: a headshot
// at cover, a scoped body shot, a knife and a rocket in the open.
namespace killcam_check {

inline constexpr std::string_view OPTION = "--killcam-check";

enum class KillCause : std::uint8_t { Rifle = 0, Knife = 1, Rocket = 2 };
inline constexpr std::array<std::string_view, 3> CAUSE_NAMES = {"Rifle", "Knife", "Rocket"};
std::string_view cause_name(KillCause cause);

struct KillcamStage {
  std::string_view name;
  float hold = 0.0f;                 // round-over seconds the kill sets
  std::array<float, 3> distances{};  // shooter distances tried in order
  KillCause cause = KillCause::Rifle;
  std::uint8_t victim = 0;           // the fighter that dies; the other shoots
  bool headshot = false;
  bool at_cover = false;             // cover close beside the victim rather than the open
};

inline constexpr std::size_t STAGE_COUNT = 4;
inline constexpr std::array<KillcamStage, STAGE_COUNT> STAGES = {{
    {"headshot-at-cover", 2.5f, {14.0f, 10.0f, 7.0f}, KillCause::Rifle, 1, true, true},
    {"scoped-body-shot-in-the-open", 2.5f, {30.0f, 20.0f, 12.0f}, KillCause::Rifle, 0, false, false},
    {"knife-in-the-open", 2.5f, {8.0f, 6.0f, 4.0f}, KillCause::Knife, 0, false, false},
    {"rocket-on-the-deciding-round", 5.0f, {14.0f, 10.0f, 7.0f}, KillCause::Rocket, 0, false, false},
}};

// Feet positions, always at height 0.
struct Placement {
  glm::vec3 victim{0.0f};
  glm::vec3 shooter{0.0f};
  bool operator==(const Placement&) const = default;
};

inline constexpr float VICTIM_HEAD = 1.66f;
inline constexpr float SHOOTER_EYE = 1.6256f;
inline constexpr float VICTIM_CHEST = 1.2f;

// Whether a fighter can stand at `point`: inside the play area by a metre, over no hole, on open
// ground at 0, and clear of every box grown by 0.35 m at the feet, the waist and the head.
bool clear_ground(const world::Arena& arena, glm::vec3 point);

// The victim spot of `stage` nearest `start` on the half-metre grid (the first met of equally near
// ones) with its shooter spot, trying the stage's distances in order; none when no distance gives one.
std::optional<Placement> find_spot(const world::Arena& arena, const KillcamStage& stage, glm::vec3 start);
// The same search as a plain scan over every grid spot and every box, as it reads: the reference the
// faster search must equal.
std::optional<Placement> find_spot_plain(const world::Arena& arena, const KillcamStage& stage, glm::vec3 start);

// The arena's start point of side `side` (its first start, else the side's spawn point).
glm::vec3 start_point(const world::Arena& arena, std::size_t side);

// One placement per stage, in order (stages 0 and 2 searched from side A's start, 1 and 3 from side
// B's); `missing` names the first stage without one, and then the list stops there.
struct Placements {
  std::vector<Placement> placements;
  std::optional<std::size_t> missing;
};
Placements place_stages(const world::Arena& arena, const std::array<KillcamStage, STAGE_COUNT>& stages);

}  // namespace killcam_check
