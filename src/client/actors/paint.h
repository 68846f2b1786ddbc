#pragma once

// The decal a body model wears: painted on the compute pool into copies of the body's colour and
// metallic-roughness maps (through the decal projectors' spots on its chest and back plates), then shown
// by switching the body's meshes to copies of their materials that use the painted images. Each body
// scene's root carries a `BodyPaint`; `want_for_holders` tells the duel fighters' bodies which decal
// to show, the showcase sets its own figure's, and `paint_bodies` drives the jobs and the swaps.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/decals/catalogue.h"
#include "engine/ecs/ecs.h"
#include "engine/ecs/tasks.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace actors::paint {

using MaterialPair = std::pair<ecs::Entity, render::StrongHandle<render::StandardMaterial>>;

// Painted images waiting to be shown: the painted materials are built, then swapped in, each after
// STAGE_FRAMES runs (so the images' upload and the materials' are spread over frames).
inline constexpr std::uint8_t STAGE_FRAMES = 4;
struct PaintStage {
  std::optional<std::vector<MaterialPair>> swaps;  // (mesh, painted material), once built
  render::StrongHandle<render::Image> colour;
  std::optional<render::StrongHandle<render::Image>> surface;
  decals::DecalId decal = 0;
  std::uint8_t frames = 0;
};

struct PaintOutput {
  render::Image colour;
  std::optional<render::Image> surface;
};
struct PaintJob {
  ecs::Task<std::optional<PaintOutput>> task;
  render::Handle<render::Image> source;  // the colour image painted from
  decals::DecalId decal = 0;
};

// On the root of a body scene.
struct BodyPaint {
  std::vector<MaterialPair> own;  // the meshes and their own materials (filled when first needed)
  std::optional<PaintStage> stage;
  std::optional<PaintJob> job;
  std::optional<decals::DecalId> want;  // the decal to show
  std::optional<decals::DecalId> done;  // the decal shown; none: the body's own materials
};

// What a paint job reads: the maps' bytes (at least width x height x 4 each), shared with the images they
// come from and never written; the job paints copies of their first width x height x 4 bytes.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
struct PaintInput {
  SharedBytes colour;
  SharedBytes surface;  // none: no metallic-roughness map
  std::uint32_t width = 0, height = 0;
  decals::DecalId decal = 0;
  std::uint32_t colour_bytes = 0;  // the decal's colour, red | green << 8 | blue << 16
};
// The job body: the painted colour image (sRGB, with its mip chain) and, when a metallic-roughness map
// was given and painted, the painted one (linear, with its chain); none when the paint maps, the decal's
// mask or a square map of the maps' size is missing.
std::optional<PaintOutput> paint_job(PaintInput input);

// The last painted results, oldest first: a body switching back to a recent decal needs no new job.
inline constexpr std::size_t CACHE_ENTRIES = 3;
struct CacheEntry {
  render::StrongHandle<render::Image> colour;
  render::Handle<render::Image> source;
  decals::DecalId decal = 0;
  std::optional<render::StrongHandle<render::Image>> surface;
};
struct PaintCache {
  std::vector<CacheEntry> entries;
};

// Update: the duel fighters' bodies want the presented decals (none without them); crowd bodies none.
void want_for_holders(ecs::World& world);
// Update: every body's painting, one step a run (see BodyPaint).
void paint_bodies(ecs::World& world, ecs::Local<PaintCache> cache);
void paint_all(ecs::World& world, PaintCache& cache);

}  // namespace actors::paint
