#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/simulation/simulation.h"

namespace simulation {

// The condition of the `DryFire` event: the trigger on an empty rifle with no reserve.
bool dry_fire(const Fighter& fighter, std::uint8_t trigger);
// The trigger would fire a round now.
bool can_fire(const Fighter& fighter, std::uint8_t trigger);

struct SpawnChoice {
  glm::vec3 spawn{0.0f};
  glm::vec3 aim{0.0f};
  bool operator==(const SpawnChoice&) const = default;
};
// A side's spawn and aim point when a bot has nothing better: by the base points on most maps, by the
// lanes of the courtyard.
SpawnChoice fallback_spawn(MapId map, const std::array<glm::vec3, 2>& base_points, glm::vec3 q, std::uint8_t selector_a,
                           std::uint8_t selector_b, std::uint8_t flag);

// Seconds a drone stays shaken after a rifle hit, by the rifle hits it had taken before.
float stagger_for_rifle_hits(std::uint8_t rifle_hits);

// Vertical field of view (radians, 4:3 view) of a scope mode: 1 and 2 are the magnifications.
float scope_field_of_view(std::uint8_t scope_mode);

// First tick of a rewind history worth keeping, none when there is nothing to rewind.
std::optional<std::uint64_t> history_start(std::uint64_t length, std::uint64_t start, std::uint8_t mode,
                                           float latency);
std::uint64_t trim_history(std::uint64_t start, std::uint64_t end);

// Whether a drone order fits the mode its sniper asked for (0 offensive, 1 automatic, 2+ defensive).
bool order_allowed(std::uint8_t drone_mode, std::uint8_t order, bool payload);

// Two angles `steps` times 5 degrees from `base`, one per factor.
std::pair<float, float> fan_angles(std::pair<float, float> factors, float base, float steps);

std::pair<float, float> clamp_unit_pair(float a, float b);

// Rifles as a 13-bit set over their fixed order.
inline constexpr std::size_t RIFLE_COUNT = 13;
extern const std::array<std::string_view, RIFLE_COUNT> RIFLE_IDS;
std::uint16_t rifle_set_default();
std::uint16_t rifle_set_all();
std::uint16_t rifle_set_from_ids(const std::vector<std::string>& ids);
bool rifle_set_has(std::uint16_t set, std::size_t index);
std::vector<std::size_t> rifle_set_list(std::uint16_t set);

struct DroneSkinInfo {
  std::size_t index;
  std::string_view id;
  std::string_view label;
  std::uint8_t byte;
  std::array<float, 3> body;
  std::array<float, 3> glow;
};
inline constexpr std::size_t DRONE_SKIN_COUNT = 4;
// Row of the drone skin table; a number past the table ends the program.
const DroneSkinInfo& drone_skin_info(std::size_t skin);

}  // namespace simulation
