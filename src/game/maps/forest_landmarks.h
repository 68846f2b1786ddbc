#pragma once

// The landmark lanterns of lantern_wilds, without a renderer: lanterns hanging inside the upper half
// of the halo, lanterns standing on the fallen crown block, ropes of lanterns slung between the trunks
// around the start point, and the lantern groups around the amber seeds. Built once from the manifest's
// obstacle boxes by fixed rules and the forest's scatter hash; pure decoration, no obstacle.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/maps/forest_manifest.h"

namespace maps::forest_landmarks {

// A body hanging on a cord straight down from its anchor: the body runs 2.2 r below the cord's end and
// is widest (r) 1.05 r below it.
struct HangingLantern {
  glm::vec3 anchor{0.0f};
  float cord = 0.0f;
  float radius = 0.0f;
};

// A body standing on a stone: from its base 2.2 r along `up` (unit).
struct StandingLantern {
  glm::vec3 base{0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float radius = 0.0f;
};

// A rope between two trunks sagging `sag` below the straight line at its middle, hung with lanterns.
struct LanternString {
  glm::vec3 end_a{0.0f};
  glm::vec3 end_b{0.0f};
  float sag = 0.0f;
  std::vector<HangingLantern> lanterns;
};

// The rope's point at s in 0..1: the parabola through both ends, lowest at s = 0.5.
glm::vec3 rope_point(glm::vec3 end_a, glm::vec3 end_b, float sag, float s);
inline glm::vec3 rope_point(const LanternString& string, float s) { return rope_point(string.end_a, string.end_b, string.sag, s); }

// The lanterns around one amber seed cluster ahead of a spawn site.
struct SeedLanternGroup {
  std::vector<HangingLantern> lanterns;
};

struct LandmarkSet {
  std::vector<HangingLantern> halo_lanterns;
  std::vector<StandingLantern> crown_lanterns;
  std::vector<LanternString> lantern_strings;
  std::vector<SeedLanternGroup> seed_lanterns;
};

using Obstacles = std::span<const forest::ForestObstacle>;

// The fixed features of the manifest the landmarks stand on.
inline constexpr glm::vec3 HALO_CENTRE{11.03f, 9.46f, -35.09f};
inline constexpr float HALO_RADIUS = 9.64f;  // in the x-y plane
inline constexpr float HALO_REACH = 14.0f;
inline constexpr glm::vec3 CROWN_PROBE{-1.4825f, 3.35f, -26.905f};
inline constexpr std::array<glm::vec3, 4> CROWN_FACE{glm::vec3{-0.95f, 2.67f, -26.29f}, glm::vec3{-0.98f, 3.19f, -27.81f},
                                                      glm::vec3{-1.99f, 3.51f, -26.0f}, glm::vec3{-2.01f, 4.03f, -27.52f}};
inline constexpr glm::vec3 CROWN_UP{0.2611094f, 0.9606919f, 0.0943038f};
inline constexpr glm::vec2 CROWN_SEARCH{-0.95f, -26.29f};
inline constexpr float CROWN_REACH = 4.0f;

// The indices, in manifest order, of the obstacles whose x-z box widened by `w` holds (x, z) (strict).
std::vector<std::uint32_t> near_list(Obstacles obstacles, float x, float z, float w);
// Whether p lies inside the obstacle's box widened by m (strict).
bool inside_widened(const forest::ForestObstacle& box, glm::vec3 p, float m);

// Whether the lantern's cord (except against `skip`) and body (against every listed box) are clear.
bool lantern_clear(Obstacles obstacles, const HangingLantern& lantern, std::span<const std::uint32_t> list,
                   std::optional<std::uint32_t> skip = std::nullopt);

// The relic blocks of the halo's upper half, in manifest order, and their lanterns.
std::vector<std::uint32_t> halo_stones(Obstacles obstacles);
std::vector<HangingLantern> halo_lanterns(Obstacles obstacles);
// The lanterns standing on the fallen crown block (none without one).
std::vector<StandingLantern> crown_lanterns(Obstacles obstacles);

// The trunk boxes stacked on trunk t, bottom first, t itself leading.
std::vector<std::uint32_t> trunk_column(Obstacles obstacles, std::uint32_t t);

struct TrunkPair {
  std::uint32_t a = 0, b = 0;
  bool operator==(const TrunkPair&) const = default;
};
// The ropes' trunk pairs around the start point (x, z): neighbours on the ring, then up to two over it.
std::vector<TrunkPair> trunk_pairs(Obstacles obstacles, glm::vec2 start);
// The lanterns a rope of this length carries: one per 4.5 m, rounded, from 6 to 10.
std::uint32_t string_lantern_count(float length);
// The rope of pair k, or none when no height and sag pass its checks.
std::optional<LanternString> lantern_string(Obstacles obstacles, TrunkPair pair, std::uint32_t k);
std::vector<LanternString> lantern_strings(Obstacles obstacles, glm::vec2 start);

// The halo, crown and string lanterns of these obstacles around this start point; no seed groups.
LandmarkSet build_landmarks(Obstacles obstacles, glm::vec2 start);
// lantern_wilds' landmarks, built once on first use.
const LandmarkSet& landmarks();

}  // namespace maps::forest_landmarks
