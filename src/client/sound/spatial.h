#pragma once

// Placing a sound for one listener: the placement record, its computation from positions and from rays
// against the arena (occlusion, early reflections, the room probe) and the renderer that applies it to a
// mono buffer. +Y is up; heading h gives right (cos h, 0, -sin h) and forward (-sin h, 0, -cos h).

#include <array>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/sound/reverb.h"

namespace world {
struct Arena;
}

namespace sound::spatial {

struct Placement {
  float pan = 0.0f;             // -1..1, -1 fully left
  float delay = 0.0f;           // seconds of travel, 0..1
  float ear_delay = 0.0f;       // seconds, -0.001..0.001; positive: the left ear hears it late
  float cutoff = 20000.0f;      // Hz, low-pass of both ears
  float far_cutoff = 20000.0f;  // Hz, extra low-pass of the far ear
  float behind = 0.0f;          // 0..1
  float gain = 0.0f;            // attenuation; render does not apply it
};

inline constexpr Placement NEUTRAL{};

struct Surface {
  glm::vec3 normal{0.0f};
  float offset = 0.0f;  // normal . p for the plane's points
};

struct SurfaceHit {
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
};

using Taps = std::array<std::optional<Placement>, 4>;

Placement locate(glm::vec3 listener, float heading, glm::vec3 source, float range, float occlusion);
float occlusion(const world::Arena& arena, glm::vec3 listener, glm::vec3 source);
std::optional<SurfaceHit> surface_hit(const world::Arena& arena, glm::vec3 origin, glm::vec3 direction,
                                      float max_distance);
// The same answer from every box in list order, without the arena's grid (the reference for tests).
std::optional<SurfaceHit> surface_hit_scan(const world::Arena& arena, glm::vec3 origin, glm::vec3 direction,
                                           float max_distance);
void probe_surfaces(const world::Arena& arena, std::vector<Surface>& surfaces, glm::vec3 point);
Taps reflections(const world::Arena& arena, glm::vec3 listener, float heading, glm::vec3 source, float range);
reverb::Room probe_room(const world::Arena& arena, glm::vec3 position);

// Interleaved stereo of the mono input through the placement (its delay and gain are the caller's).
std::vector<float> render(const std::vector<float>& mono, const Placement& placement);
void render_into(const std::vector<float>& mono, const Placement& placement, std::vector<float>& out);

}  // namespace sound::spatial
