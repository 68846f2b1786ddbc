#pragma once

// Baked light on the courtyard: each new top-level world mesh finds its entry in the UV side file by
// its bake key and is redrawn from a copy carrying the baked coordinates, with the lightmap attached.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/assets/embedded.h"
#include "base/maps/catalogue.h"
#include "client/lightmaps/side_file.h"
#include "client/maps/scene.h"
#include "client/preferences/run_settings.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace lightmaps {

// The baked data: the KTX2 lightmap (2048 x 2048 shared-exponent HDR) and its UV side file. Start-up
// inserts the embedded pair; tests bring their own.
struct LightmapData {
  assets::Bytes ktx2;
  assets::Bytes uv;
};
LightmapData embedded_data();

enum class CacheState : std::uint8_t { NeverBuilt, Off, On };

// Kept by the system between runs; rebuilt when the map or the switch changes.
struct Cache {
  std::optional<render::StrongHandle<render::Image>> lightmap;
  UvTable uv_table;
  std::unordered_set<std::uint64_t> claimed;
  MapId built_for = MapId::Courtyard;
  CacheState state = CacheState::NeverBuilt;
  bool reported = false;
};

// Lightmaps draw on the courtyard unless VANTOR_LIGHTMAPS says "off"; on other maps the variable is not
// read. `getenv` is the environment's reader (std::getenv in the game).
bool enabled(MapId map, const char* (*getenv)(const char*));

// The decoded lightmap with its sampler (linear, clamped on every axis, one level). Broken embedded
// data ends the program with "the baked lightmap must decode".
render::Image decode_lightmap(assets::Bytes ktx2);

// The warning line of a run that left surfaces without baked light.
std::string missing_warning(std::size_t missing, MapId map, std::size_t unclaimed, std::size_t entries);

// The per-frame system (update schedule, no ordering).
void apply(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<engine::Assets> assets,
           ecs::Res<LightmapData> data, ecs::Local<Cache> cache,
           ecs::Query<ecs::Entity, const engine::Mesh3d, const math::Transform, ecs::With<maps::MapScene>,
                      ecs::Added<engine::Mesh3d>, ecs::Without<ecs::Parent>> added);

// Adds the system and the embedded data.
void install(ecs::App& app);

}  // namespace lightmaps
