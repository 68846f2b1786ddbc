/*
 * Moves each body from the decal it shows (`done`) to the one it wants (`want`), a step per run.
 * `paint_one` looks for a cached result or starts `paint_job` on the compute pool; the finished
 * images go into the cache and into a `PaintStage`, which first builds the painted materials and
 * later swaps them onto the meshes. What lasts between runs is in `BodyPaint` and the shared
 * `PaintCache`, and the job works on the bytes it was given, not on the world. A change of `want`
 * on the way drops the stage or job that no longer fits.
 */
#include "client/actors/paint.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <unordered_map>

#include "base/decals/painters.h"
#include "client/actors/body.h"
#include "client/level_surfaces/textures.h"
#include "client/skins/skins.h"
#include "engine/engine/engine.h"

namespace actors::paint {
namespace {

using render::Handle;
using render::Image;
using render::StandardMaterial;

constexpr char COLOUR_FORMAT_WARNING[] = "the body's colour map is not an RGBA8 sRGB image; no decal";

// The meshes below the body's root with their materials, breadth first.
std::vector<MaterialPair> collect(ecs::World& world, ecs::Entity root, engine::Assets& assets) {
  std::vector<MaterialPair> out;
  std::vector<ecs::Entity> level{root};
  while (!level.empty()) {
    std::vector<ecs::Entity> next;
    for (const ecs::Entity e : level) {
      const ecs::Children* children = world.get<ecs::Children>(e);
      if (!children) continue;
      for (const ecs::Entity child : children->list) {
        if (const engine::Mesh3d* drawn = world.get<engine::Mesh3d>(child)) {
          // The strong handle keeps a body's own material alive while painted copies are on the
          // meshes, so it can be put back.
          out.emplace_back(child, assets.materials.strong(drawn->item.material));
        }
        next.push_back(child);
      }
    }
    level = std::move(next);
  }
  return out;
}

void set_material(ecs::World& world, engine::Assets& assets, ecs::Entity mesh, Handle<StandardMaterial> material) {
  // A mesh that went since it was listed is skipped.
  ecs::Mut<engine::Mesh3d> drawn = world.get_mut<engine::Mesh3d>(mesh);
  if (!drawn || drawn.read().item.material == material) return;
  drawn->item.material = material;
  engine::hold(assets, *drawn);
}

Image painted_image(std::vector<std::uint8_t> bytes, std::uint32_t side, render::TextureFormat format) {
  Image image;
  image.size = {side, side};
  image.format = format;
  image.data = std::move(bytes);
  return image;
}

// The image's bytes for a job: shared with the image when it shares its pixels (no copy here), else a
// copy of its first size.x x size.y x 4; none when it is not of that size and format.
SharedBytes job_bytes(const Image* image, glm::uvec2 size, render::TextureFormat format) {
  if (!image || image->format != format || image->size != size || image->layers != 1) return nullptr;
  const std::span<const std::uint8_t> bytes = render::pixels(*image);
  const std::size_t count = std::size_t{size.x} * size.y * 4;
  if (bytes.size() < count) return nullptr;
  // The shared buffer may be longer than `count`, as the size test above sets only a minimum;
  // `painting_copy` later takes just the part it needs.
  if (image->shared) return image->shared;
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.begin() + count);
}

// A copy of the first side x side x 4 bytes, with room for the mip chain built on it.
std::vector<std::uint8_t> painting_copy(const std::vector<std::uint8_t>& bytes, std::uint32_t side) {
  const std::size_t count = std::size_t{side} * side * 4;
  std::vector<std::uint8_t> out;
  // For side 4 the level takes 64 bytes and the chain below it 16 + 4 = 20, which fits in the 21 +
  // 4 bytes of extra room.
  out.reserve(count + count / 3 + 4);  // the chain below a level holds under a third of its bytes (plus the 1 x 1)
  out.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return out;
}

void remember(PaintCache& cache, CacheEntry entry) {
  // A repainted pair of source and decal replaces its old entry and counts as the newest. Cache
  // hits do not reorder the list, so with three entries held, a fourth result drops the one
  // painted longest ago.
  std::erase_if(cache.entries, [&](const CacheEntry& e) { return e.source == entry.source && e.decal == entry.decal; });
  cache.entries.push_back(std::move(entry));
  if (cache.entries.size() > CACHE_ENTRIES) cache.entries.erase(cache.entries.begin());
}

// Starts painting decal `decal` (or takes a cached result); nothing while the meshes, the material or
// the image are not there yet.
void start(ecs::World& world, ecs::Entity root, BodyPaint& paint, engine::Assets& assets, PaintCache& cache,
           decals::DecalId decal) {
  std::optional<MaterialPair> first;
  // Once a decal is on, the meshes carry painted copies. The source must then come from `own`, or
  // the next decal would be painted over the last one.
  if (!paint.own.empty()) {
    first = paint.own.front();
  } else {
    std::vector<MaterialPair> fresh = collect(world, root, assets);
    if (!fresh.empty()) first = fresh.front();
  }
  // Leaving `done` untouched makes the next run try again.
  if (!first) return;
  const StandardMaterial* material = assets.materials.get(first->second.id());
  if (!material || !material->base_color_texture) return;
  const Handle<Image> source = *material->base_color_texture;
  for (const CacheEntry& entry : cache.entries) {
    if (entry.source == source && entry.decal == decal) {
      paint.stage = PaintStage{std::nullopt, entry.colour, entry.surface, decal, 0};
      return;
    }
  }
  const Image* colour = assets.images.get(source);
  if (!colour) return;
  SharedBytes colour_bytes = job_bytes(colour, colour->size, render::TextureFormat::Rgba8Srgb);
  if (!colour_bytes) {
    std::fprintf(stderr, "%s\n", COLOUR_FORMAT_WARNING);
    // Counts the decal as handled, so that the attempt and its warning are not repeated each run.
    paint.done = paint.want;
    return;
  }
  PaintInput input{std::move(colour_bytes), nullptr, colour->size.x, colour->size.y, decal, decals::colour(decal)};
  // A surface map of another size or format gives null, and the job then paints the colour map
  // alone.
  if (material->metallic_roughness_texture) {
    input.surface = job_bytes(assets.images.get(*material->metallic_roughness_texture), colour->size,
                              render::TextureFormat::Rgba8Unorm);
  }
  paint.job = PaintJob{ecs::spawn_compute([input = std::move(input)]() mutable { return paint_job(std::move(input)); }),
                       source, decal};
}

// The stage's painted materials: a copy of every own material showing the painted images.
std::vector<MaterialPair> build_materials(ecs::World& world, ecs::Entity root, BodyPaint& paint, engine::Assets& assets) {
  if (paint.own.empty()) paint.own = collect(world, root, assets);
  const PaintStage& stage = *paint.stage;
  std::vector<MaterialPair> swaps;
  std::unordered_map<std::uint64_t, render::StrongHandle<StandardMaterial>> made;  // own material -> painted
  for (const auto& [mesh, own] : paint.own) {
    const Handle<StandardMaterial> id = own.id();
    // Index and generation together name a material: generation 2 and index 5 give 0x200000005.
    // Meshes that share an own material thus share one painted copy.
    const std::uint64_t key = std::uint64_t{id.generation} << 32 | id.index;
    auto found = made.find(key);
    if (found == made.end()) {
      const StandardMaterial* material = assets.materials.get(id);
      if (!material) continue;
      StandardMaterial copy = *material;
      // The one painted image goes onto each copy, though it was made from the first mesh's
      // material, so the body's materials must share their maps.
      copy.base_color_texture = stage.colour.id();
      if (stage.surface) {
        // An occlusion map that is the same image as the surface map moves along with it, so the
        // two keep reading one texture.
        if (material->occlusion_texture == material->metallic_roughness_texture) copy.occlusion_texture = stage.surface->id();
        copy.metallic_roughness_texture = stage.surface->id();
      }
      found = made.emplace(key, assets.materials.add_strong(std::move(copy))).first;
    }
    swaps.emplace_back(mesh, found->second);
  }
  return swaps;
}

// A finished job's images: into the cache, and staged when the body still wants its decal.
void take_job_result(BodyPaint& paint, engine::Assets& assets, PaintCache& cache) {
  // The outer optional tells whether the task has finished, the inner one whether it painted
  // anything.
  std::optional<std::optional<PaintOutput>> result = paint.job->task.poll();
  if (!result) return;
  const Handle<Image> source = paint.job->source;
  const decals::DecalId decal = paint.job->decal;
  paint.job.reset();
  if (!*result) {
    std::fprintf(stderr, "could not paint decal %.*s onto the body\n", static_cast<int>(decals::slug(decal).size()),
                 decals::slug(decal).data());
    paint.done = paint.want;
    return;
  }
  PaintOutput& out = **result;
  CacheEntry entry{assets.images.add_strong(std::move(out.colour)), source, decal, std::nullopt};
  if (out.surface) entry.surface = assets.images.add_strong(std::move(*out.surface));
  // A result that comes after `want` has changed is still cached. The handles are copied here,
  // before `entry` is moved away.
  if (paint.want == decal) paint.stage = PaintStage{std::nullopt, entry.colour, entry.surface, decal, 0};
  remember(cache, std::move(entry));
}

void paint_one(ecs::World& world, ecs::Entity root, BodyPaint& paint, engine::Assets& assets, PaintCache& cache) {
  if (paint.want == paint.done && !paint.job && !paint.stage) return;
  if (paint.job) take_job_result(paint, assets, cache);
  if (paint.stage) {
    if (paint.want == paint.stage->decal) {
      // With STAGE_FRAMES at 4, the fourth run builds the materials and the eighth swaps them in.
      if (++paint.stage->frames < STAGE_FRAMES) return;
      paint.stage->frames = 0;
      if (!paint.stage->swaps) {
        paint.stage->swaps = build_materials(world, root, paint, assets);
        return;
      }
      // Moved out before the reset, which would destroy the list; its strong handles keep the new
      // materials alive during the swap.
      const std::vector<MaterialPair> swaps = std::move(*paint.stage->swaps);
      const decals::DecalId decal = paint.stage->decal;
      paint.stage.reset();
      for (const auto& [mesh, material] : swaps) set_material(world, assets, mesh, material.id());
      paint.done = decal;
      return;
    }
    paint.stage.reset();
  }
  if (!paint.want) {
    paint.job.reset();
    if (paint.done) {
      // The local list keeps the own materials alive while they are put back, and the emptied
      // `own` makes the next decal list the meshes afresh.
      const std::vector<MaterialPair> own = std::move(paint.own);
      paint.own.clear();
      for (const auto& [mesh, material] : own) set_material(world, assets, mesh, material.id());
      paint.done.reset();
    }
    return;
  }
  // The wish went back to the shown decal while another was being painted.
  if (paint.want == paint.done) {
    paint.job.reset();
    return;
  }
  if (paint.job) {
    if (paint.job->decal == *paint.want) return;  // wait for it
    paint.job.reset();
  }
  start(world, root, paint, assets, cache, *paint.want);
}

}  // namespace

std::optional<PaintOutput> paint_job(PaintInput input) {
  const std::optional<decals::DecalMaps>& maps = decals::projectors();
  if (!maps) return std::nullopt;
  const std::optional<decals::DecalMask> mask = decals::decal_mask(input.decal);
  const std::size_t count = std::size_t{input.width} * input.height * 4;
  if (!mask || input.width != input.height || !input.colour || input.colour->size() < count) return std::nullopt;
  std::vector<std::uint8_t> colour = painting_copy(*input.colour, input.width);
  if (!decals::paint_colour_map(colour, input.width, *maps, *mask, input.colour_bytes)) return std::nullopt;
  PaintOutput out{painted_image(std::move(colour), input.width, render::TextureFormat::Rgba8Srgb), std::nullopt};
  // Built after the painting, so that the decal is in the smaller levels too.
  level_surfaces::build_mip_chain(out.colour, out.colour.sampler.min, level_surfaces::MipMode::Srgb);
  // The surface map is optional: without one, or when painting it fails, the colour alone is a
  // full result and the materials keep their own surface map.
  if (!input.surface || input.surface->size() < count) return out;
  std::vector<std::uint8_t> surface = painting_copy(*input.surface, input.width);
  if (decals::paint_surface_map(surface, input.width, *maps, *mask)) {
    out.surface = painted_image(std::move(surface), input.width, render::TextureFormat::Rgba8Unorm);
    level_surfaces::build_mip_chain(*out.surface, out.surface->sampler.min, level_surfaces::MipMode::Linear);
  }
  return out;
}

void want_for_holders(ecs::World& world) {
  const auto* presented = world.get_resource<decals::PresentedDecals>();
  // The wishes are gathered first and written after the query, so no `BodyPaint` is changed while
  // the holders are being iterated.
  std::vector<std::pair<ecs::Entity, std::optional<decals::DecalId>>> wants;
  world.query<const body::BodyHolder>().each([&](const body::BodyHolder& holder) {
    if (!holder.scene) return;
    std::optional<decals::DecalId> want;
    // A slot past the pair wants none, which takes off a decal shown earlier.
    if (presented && holder.slot < presented->pair.size()) want = presented->pair[holder.slot];
    wants.emplace_back(*holder.scene, want);
  });
  for (const auto& [scene, want] : wants) {
    ecs::Mut<BodyPaint> paint = world.get_mut<BodyPaint>(scene);
    if (paint && paint.read().want != want) paint->want = want;
  }
}

void paint_all(ecs::World& world, PaintCache& cache) {
  if (!world.has_resource<engine::Assets>()) return;
  std::vector<ecs::Entity> bodies;
  world.query<ecs::Entity, const BodyPaint>().each([&](ecs::Entity e, const BodyPaint&) { bodies.push_back(e); });
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  for (const ecs::Entity root : bodies) {
    BodyPaint* paint = world.get<BodyPaint>(root);
    // The same test as at the top of `paint_one`, made on a plain read so that idle bodies are not
    // opened for writing.
    if (paint && (paint->want != paint->done || paint->job || paint->stage)) {
      paint_one(world, root, world.get_mut<BodyPaint>(root).write(), assets, cache);
    }
  }
}

void paint_bodies(ecs::World& world, ecs::Local<PaintCache> cache) { paint_all(world, *cache); }

}  // namespace actors::paint
