#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "game/world/arena.h"

// The "--impact-check" run: a miss beside the rival, then a hit on its chest, each filmed from the
// shooter's own view. These are its rules: where the rival stands, what the stills are called and
// when the run passed.
namespace impact_check {

inline constexpr float CHEST_HEIGHT = 1.2f;
inline constexpr float STANDING_EYE = 1.6256f;
inline constexpr float CROUCHED_EYE = 1.05f;
// The miss lands this far to the shooter's right of the rival.
inline constexpr float MISS_OFFSET = 1.5f;

// Candidate spots: a grid 1.5 m apart, -40..40 on both axes around the world origin.
inline constexpr float GRID_STEP = 1.5f;
inline constexpr int GRID_REACH = 40;
inline constexpr float MIN_RANGE = 25.0f;
inline constexpr float BEST_RANGE = 70.0f;
inline constexpr float FLOOR_PROBE_HEIGHT = 0.3f;
inline constexpr float FLOOR_STEP = 0.6f;
// How far short of the miss point a ray may stop: only the ground at the point itself.
inline constexpr float GROUND_SLACK = 0.05f;

inline constexpr const char* NO_SPOT_MESSAGE = "--impact-check: no open ground-level spot in view on this map";

// True when both sight lines from `eye` to `spot` + 1.2 and + 1.6256 are clear (pass-through boxes block).
bool spot_in_view(const world::Arena& arena, glm::vec3 eye, glm::vec3 spot);

// The ground 1.5 m to the right of `spot` as seen from `shooter`; the spot itself when no side is defined.
glm::vec3 miss_point(glm::vec3 shooter, glm::vec3 spot);

// The open ground-level spot in view of the standing eye over `shooter` whose distance is nearest 70 m
// (the first in scan order of equal ones); none when no candidate passes.
std::optional<glm::vec3> find_spot(const world::Arena& arena, glm::vec3 shooter);

// Phases: 0 "miss" (stills 1..5), 1 "hit" (stills 11..15); stills at these phase frames.
inline constexpr std::uint32_t PHASES = 2;
inline constexpr const char* PHASE_NAMES[PHASES] = {"miss", "hit"};
inline constexpr std::uint32_t PHASE_FIRST_STILL[PHASES] = {0, 10};
inline constexpr std::uint32_t AIM_FRAME = 49;
inline constexpr std::uint32_t FIRE_FRAME = 50;
inline constexpr std::uint32_t FRAMES_AFTER_SHOT[] = {1, 3, 6, 12};
inline constexpr std::uint32_t FRAMES_PER_SECOND = 60;

// "1-miss-aim.png" for still 0 of a phase; "2-miss-016ms.png" … "5-miss-200ms.png" for stills 1..4.
std::string still_name(std::uint32_t phase, std::uint32_t still);

// The run passed: of the shots by fighter 0 (an integer "player" of 0), exactly two, the first a miss,
// the second a hit, and both phases raised impact particles.
bool passed(const std::vector<report_json::Value>& shots, const std::vector<std::uint64_t>& particles);

}  // namespace impact_check
