/*
 * Builds mip chains in compute jobs and swaps them into the image store. The queue functions end
 * in `queue_image_mips`, which starts a job on a copy that shares the pixels and spawns a
 * `BodyMips` entity holding the image handle and the job. `finish_mips` needs two runs per
 * finished entity: one stores the chain, the next touches the materials and despawns it. Until
 * then the entity marks the image as taken, which is what `pending_mips` reports to the next pass.
 */
#include "client/body/mips.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "client/level_surfaces/textures.h"

namespace actors::body {
namespace {

// The texture slots a chain is made for, in queueing order, with whether they hold plain data.
struct MipSlot {
  std::optional<render::Handle<render::Image>> render::StandardMaterial::*texture;
  bool linear;
};
constexpr std::array<MipSlot, 4> MIP_SLOTS = {{
    {&render::StandardMaterial::base_color_texture, false},
    {&render::StandardMaterial::normal_map_texture, false},
    {&render::StandardMaterial::metallic_roughness_texture, true},
    {&render::StandardMaterial::occlusion_texture, true},
}};

// Generation in the high half, slot index in the low: generation 2, index 5 gives 0x200000005. The
// same slot under another generation gets another key.
std::uint64_t image_key(render::Handle<render::Image> h) { return (std::uint64_t(h.generation) << 32) | h.index; }

// The image's pixels in `data`, as the chain builder reads them.
render::Image with_own_pixels(render::Image image) {
  // Shared pixels are copied out and the share dropped, so own_chain can cut `data` without
  // touching what other holders see.
  if (image.shared) {
    image.data.assign(image.shared->begin(), image.shared->end());
    image.shared.reset();
  }
  return image;
}

// Whether the image still lacks a chain by this rule: it has one level, or only the renderer's chain
// (the one a glTF parse makes ahead).
bool needs_chain(const render::Image& image) { return image.mip_levels == 1 || image.generate_mips; }

// The image with its chain by `mode`. The chain the renderer's rule made ahead (a glTF parse's) is
// already this one for colour and plain data (the same builder): it takes the sampler alone. A normal
// map's is made again from its first level.
render::Image own_chain(render::Image image, render::Filter filter, level_surfaces::MipMode mode) {
  const bool made = image.generate_mips && image.mip_levels > 1;
  if (made && mode != level_surfaces::MipMode::NormalMap) {
    level_surfaces::set_chain_sampler(image, filter);
    return image;
  }
  image = with_own_pixels(std::move(image));
  // Cuts the buffer back to its first level: a 4x4 image of 4-byte texels keeps 64 of its 84
  // bytes. The min keeps a shorter buffer from being grown.
  if (made && image.layers == 1 && image.dimension == render::ImageDimension::D2) {
    image.data.resize(std::min(image.data.size(), std::size_t(image.size.x) * image.size.y * render::bytes_per_texel(image.format)));
    image.mip_levels = 1;
  }
  level_surfaces::build_mip_chain(image, filter, mode);
  return image;
}

}  // namespace

render::Image generate_mips(bool linear, render::Image image) {
  using level_surfaces::MipMode;
  const render::Filter filter = image.sampler.min;
  // The format settles what `linear` false means: Unorm data is then a normal map, while sRGB data
  // is colour. An sRGB image asked for as linear falls through unchanged.
  if (image.format == render::TextureFormat::Rgba8Unorm) return own_chain(std::move(image), filter, linear ? MipMode::Linear : MipMode::NormalMap);
  if (image.format == render::TextureFormat::Rgba8Srgb && !linear) return own_chain(std::move(image), filter, MipMode::Srgb);
  return image;
}

bool material_uses_image(const render::StandardMaterial& material, render::Handle<render::Image> image) {
  for (const MipSlot& slot : MIP_SLOTS) {
    if (material.*slot.texture == image) return true;
  }
  return false;
}

bool queue_image_mips(render::Handle<render::Image> texture, std::uint8_t plain, engine::Assets& assets,
                      std::span<const render::Handle<render::Image>> pending, std::unordered_set<std::uint64_t>& queued,
                      ecs::Commands& commands) {
  const render::Image* image = assets.images.get(texture);
  if (!image || !needs_chain(*image)) return false;
  bool busy = false;
  for (const auto& p : pending) busy = busy || p == texture;
  // The insert comes last, so a key is recorded just for an image whose job starts. `queued` is
  // needed beside `pending` because the entity spawned below goes through deferred commands and
  // cannot show in `pending` during this pass.
  if (busy || !queued.insert(image_key(texture)).second) return false;
  // The job reads a copy that shares the pixels: starting it copies no picture.
  if (!image->shared) {
    render::Image* stored = assets.images.edit(texture);
    *stored = render::share_pixels(std::move(*stored));
    image = stored;
  }
  render::Image copy = *image;
  // The job owns its copy and holds no reference to the store, so the stored image may change or
  // vanish while it runs; finish_mips checks for that.
  auto job = ecs::spawn_compute([linear = plain != 0, copy = std::move(copy)]() mutable { return generate_mips(linear, std::move(copy)); });
  commands.spawn(view_gpu::BodyMips{texture, std::move(job)});
  return true;
}

void queue_material_mips(const render::StandardMaterial& material, engine::Assets& assets,
                         std::span<const render::Handle<render::Image>> pending,
                         std::unordered_set<std::uint64_t>& queued, ecs::Commands& commands) {
  for (const MipSlot& slot : MIP_SLOTS) {
    const auto& texture = material.*slot.texture;
    if (texture) queue_image_mips(*texture, slot.linear ? 1 : 0, assets, pending, queued, commands);
  }
}

void queue_scene_mips(ecs::World& world, ecs::Entity root) {
  if (!world.get_resource<engine::Assets>()) return;
  const std::vector<render::Handle<render::Image>> pending = pending_mips(world);
  const std::vector<ecs::Entity> scene = walk_scene(world, root);
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  std::unordered_set<std::uint64_t> queued;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  for (const ecs::Entity e : scene) {
    const engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
    if (!drawn) continue;
    if (const render::StandardMaterial* material = assets.materials.get(drawn->item.material))
      queue_material_mips(*material, assets, pending, queued, commands);
  }
  queue.apply(world);
}

void finish_mips(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets,
                 ecs::Query<ecs::Entity, view_gpu::BodyMips> jobs) {
  if (!assets) return;
  jobs.each([&](ecs::Entity entity, ecs::Mut<view_gpu::BodyMips> mips) {
    if (mips.read().job) {
      std::optional<render::Image> done = mips->job->poll();
      if (!done) return;
      mips->job.reset();
      const render::Image* now = assets->images.get(mips.read().image);
      // The result is dropped if the image is gone, already has a chain, or changed size or layer
      // count since the job began.
      if (now && needs_chain(*now) && now->size == done->size && now->layers == done->layers) {
        *assets->images.edit(mips.read().image) = std::move(*done);
      }
      // The entity stays with an empty job, so the material refresh waits for the next run and the
      // image still counts as pending until then.
      return;
    }
    auto& materials = assets->materials;
    for (std::uint32_t i = 0; i < materials.slots.size(); ++i) {
      const auto& slot = materials.slots[i];
      if (slot.value && material_uses_image(*slot.value, mips.read().image)) {
        materials.edit(render::Handle<render::StandardMaterial>{i, slot.generation});
      }
    }
    commands.entity(entity).despawn();
  });
}

// An explicit stack replaces recursion. With children A and B under the root and C under B, the
// order is root, B, C, A. The links must form a tree, as visited entities are not remembered.
std::vector<ecs::Entity> walk_scene(const ecs::World& world, ecs::Entity root) {
  std::vector<ecs::Entity> out, stack{root};
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    out.push_back(e);
    if (const ecs::Children* c = world.get<ecs::Children>(e)) stack.insert(stack.end(), c->list.begin(), c->list.end());
  }
  return out;
}

std::vector<render::Handle<render::Image>> pending_mips(ecs::World& world) {
  std::vector<render::Handle<render::Image>> out;
  world.query<const view_gpu::BodyMips>().each([&](const view_gpu::BodyMips& m) { out.push_back(m.image); });
  return out;
}

}  // namespace actors::body
