#pragma once

// The cameras' share of the two looks: FUTURE (night) blooms and smooths the weapon layer's edges with
// FXAA; CLASSIC (day) multisamples on HIGH anti-aliasing and takes FXAA only on LOW.

#include <cstdint>
#include <optional>

#include "base/maps/catalogue.h"
#include "client/preferences/stored.h"
#include "engine/ecs/ecs.h"
#include "engine/render/frame.h"

namespace midnight {

struct CameraEffects {
  std::uint32_t samples = 1;  // both cameras
  bool gun_fxaa = false;      // the weapon camera tonemaps last: its FXAA smooths the whole picture
  std::optional<render::Bloom> world_bloom;
  bool operator==(const CameraEffects&) const = default;
};

// CLASSIC or FUTURE for the map: courtyard is always FUTURE, lantern_wilds always CLASSIC.
bool classic_look(MapId map, Theme theme);

CameraEffects camera_effects(bool classic, Quality anti_aliasing);

// Puts the effects on the world and weapon cameras when the map, theme or anti-aliasing changed (and
// on its first run); each camera is written only when a value differs.
void environment(ecs::World& world);

}  // namespace midnight
