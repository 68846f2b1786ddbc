#pragma once

// The night backdrop of every map shown in the FUTURE look: a textured sky dome (radius 310), a
// textured moon (radius 40, about 260 m out) and 500 small glowing stars, turned per map.

#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/mesh.h"

namespace midnight {

struct Backdrop {
  float yaw = 0.0f;           // radians about +Y
  float moon_height = 77.0f;  // metres
};

inline constexpr float night_sky_radius = 310.0f;
inline constexpr float moon_radius = 40.0f;
inline constexpr std::uint32_t star_count = 500;

// The backdrop of a map (courtyard 0 .. lantern_wilds 13); the courtyard's for any other index.
Backdrop backdrop_of(std::uint8_t map);

// Where the moon's centre stands: (252, height, -14) turned by the yaw about +Y.
glm::vec3 moon_center(float yaw, float height);

// The centre and edge of star i (0 .. 499): the field depends only on the yaw, every star above the
// horizon at 245 m.
struct Star {
  glm::vec3 center;
  float edge;
};
Star star(std::uint32_t i, float yaw);

// The moon's mesh: render::uv_sphere(moon_radius, moon_sectors, moon_stacks) as it is, drawn by
// clusters of moon_block x moon_block quads of its grid (stack by stack, sector by sector), each with one
// coarser form from moon_coarse_from metres on: its every second grid line each way, on the sphere's own
// vertices and winding. The moon's near side stands over 210 m from every map's middle, so every view
// draws the coarser form, whose outline strays from the round one by under 9 cm (a few tenths of a
// pixel there), and all of a view's clusters at the same form, so that neighbours meet on the same
// vertices.
inline constexpr std::uint32_t moon_sectors = 96;
inline constexpr std::uint32_t moon_stacks = 64;
inline constexpr std::uint32_t moon_block = 8;
inline constexpr float moon_coarse_from = 120.0f;
render::Mesh moon_mesh();

// Spawns the stars of `yaw` and calls them at once; lunar_surface also spawns the moon.
void lunar_surface(ecs::Commands& commands, engine::Assets& assets, float yaw, float height);

// Decodes the night sky's and the moon's pictures now (they are decoded once a run, on first use).
void decode_backdrop_pictures();

// Calls sky::night_sky and then lunar_surface with the map's yaw and moon height.
void dress_sky(ecs::Commands& commands, engine::Assets& assets, std::uint8_t map);

}  // namespace midnight

namespace midnight::sky {

// The dome: the embedded night panorama twice around (the second copy mirrored by the sampler), unlit
// and fogless, turned by yaw + 0.75 about +Y.
void night_sky(ecs::Commands& commands, engine::Assets& assets, float yaw);
// The name of the dome entity that night_sky spawns.
inline constexpr std::string_view NIGHT_SKY_NAME = "Night sky";

}  // namespace midnight::sky
