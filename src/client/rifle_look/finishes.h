#pragma once

// The showroom finishes on a loaded rifle tree: its materials copied and recoloured by the finish's
// layers, the atlas's glow switched off or re-tinted through a grey mask of its emissive picture. The
// loaded materials are never changed; the masks are made once per source picture and shared by every
// model, finish and rifle that uses it.

#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/rifle_models/finishes.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace rifle_look {

inline constexpr std::string_view ATLAS_SUFFIX = "_Atlas";

// The grey glow mask of each source emissive picture, by the source's asset index and generation.
struct GlowMasks {
  std::unordered_map<std::uint64_t, render::StrongHandle<render::Image>> masks;
};

// The mask of an RGBA8 picture: every pixel (r, g, b, a) becomes (m, m, m, a), m = max(r, g, b); its
// size, format and sampler kept. None for another format or a byte count not a multiple of four.
std::optional<render::Image> glow_mask(const render::Image& source);

// The finished copy of material `m` named `name`; none when the finish leaves it unchanged. The glow's
// new emissive picture (when the glow is re-tinted) is `mask`; without one the picture stays.
std::optional<render::StandardMaterial> finished_material(const render::StandardMaterial& m, std::string_view name,
                                                          const rifle_models::RifleFinish& finish,
                                                          std::optional<render::Handle<render::Image>> mask);

// Gives every material-named mesh entity of the tree under `root` its finished material; meshes that
// share a loaded material share one finished copy. Returns the number of entities changed.
std::size_t apply_finish(ecs::World& world, const rifle_models::RifleFinish& finish, ecs::Entity root);

}  // namespace rifle_look
