#pragma once

// The paints of the seven kit-model maps: a table from paint name to material that the map models'
// material names are looked up in (exact, case-sensitive). Twelve paints are the kit's own surface
// materials; the rest are made here from the kit's decoded pictures on every build.

#include <string>
#include <unordered_map>
#include <vector>

#include "base/maps/catalogue.h"
#include "client/level_surfaces/batches.h"
#include "engine/engine/engine.h"

namespace maps::kit {

struct KitMaterials;

struct KitPaint {
  std::unordered_map<std::string, level_surfaces::MaterialHandle> paints;
  // Keeps every paint alive while the table is the map's (the models are dressed frames after the build).
  std::vector<render::StrongHandle<render::StandardMaterial>> held;

  const level_surfaces::MaterialHandle* find(std::string_view name) const {
    const auto found = paints.find(std::string(name));
    return found == paints.end() ? nullptr : &found->second;
  }
};

// Whether a map is dressed with a map model and its paints (night_shuttle .. gallery).
bool has_model(MapId map);

// The paint table of a kit-model map; `grime` is the grime paint's material.
KitPaint paints(engine::Assets& assets, const KitMaterials& kit, level_surfaces::MaterialHandle grime, bool classic, MapId map);

}  // namespace maps::kit
