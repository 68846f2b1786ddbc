#pragma once

// The painted sky of the layout maps' classic look: a dome of radius 300 around the world camera,
// textured with one of two embedded sky bands, and the sun, ambient light and fog colour that go with
// the band.

#include <optional>

#include "base/maps/catalogue.h"
#include "client/midnight/scene_light.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"

namespace maps::sky {

// On the dome: the values the sky pushes into the scene every frame (colours sRGB-encoded).
struct Sky {
  render::Color fog;
  render::Color light;
  render::Color ambient;
  float illuminance = 0.0f;
  float pitch = 0.0f;  // the sun's rotation about X, radians
  float brightness = 0.0f;
};

// The scene's sun, which the sky recolours and turns.
using SceneLight = midnight::SceneLight;

inline constexpr float dome_radius = 300.0f;

enum class Band : std::uint8_t { A, B };

// The band of a map, none for the courtyard and the forest.
std::optional<Band> band_of(MapId map);

// The dome's turn about the vertical: the quaternion (0, sin y, 0, cos y) of the map's entry y.
float dome_yaw_entry(MapId map);

// The Sky record of a band, its fog colour the mean of the band image's bottom fifth.
Sky sky_values(Band band, const render::Image& image);

// The dome: 25 rings of 65 vertices from 0.25 rad below the horizon to the zenith, normals inward,
// the band twice around (mirrored by the sampler) over the first 0.62 rad of elevation.
render::Mesh dome_mesh();

// Spawns the dome of a layout map in the classic theme; nothing otherwise.
void sky_band(ecs::Commands& commands, engine::Assets& assets, MapId map, bool classic);

// A band's picture with its mip chain and the values read from it, decoded once a run on first use.
struct DecodedBand {
  render::Image image;
  Sky sky;
};
const DecodedBand& decoded_band(Band band);

// Update system: keeps every dome on the world camera (order 0) and pushes its fog colour, sun and
// ambient light into the scene, writing only values that differ.
void follow(ecs::Query<engine::Camera, const ecs::GlobalTransform> cameras,
            ecs::Query<const Sky, math::Transform, ecs::Without<engine::DirectionalLight>> domes,
            ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<SceneLight>, ecs::Without<Sky>> lights,
            ecs::ResMut<engine::AmbientLight> ambient);

}  // namespace maps::sky
