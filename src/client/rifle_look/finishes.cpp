/*
 * Recolours a loaded rifle by pointing its meshes at changed copies. apply_finish walks the tree
 * and asks finished_material for one copy per distinct material; for a tinted atlas it first gets
 * a grey picture from mask_of, which keeps the results of glow_mask in the GlowMasks resource. The
 * tree must still hold its loaded materials: a second pass would start from the first one's
 * copies, and multiplied colours would compound.
 */
#include "client/rifle_look/finishes.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/gltf/gltf.h"

namespace rifle_look {

namespace {

// The generation fills the upper 32 bits, so an index reused under a new generation gets another
// key: generation 2, index 5 gives 8589934597.
std::uint64_t key_of(render::Handle<render::Image> h) { return (std::uint64_t{h.generation} << 32) | h.index; }
std::uint64_t key_of(render::Handle<render::StandardMaterial> h) { return (std::uint64_t{h.generation} << 32) | h.index; }

// The first layer whose suffix matches wins, so the order of the finish's layers counts.
const rifle_models::FinishLayer* layer_for(const rifle_models::RifleFinish& finish, std::string_view name) {
  for (const rifle_models::FinishLayer& layer : finish.layers())
    if (name.ends_with(layer.suffix)) return &layer;
  return nullptr;
}

// The mask of `source`, made once per source picture; none when it cannot be had.
std::optional<render::Handle<render::Image>> mask_of(ecs::World& world, render::Handle<render::Image> source) {
  world.init_resource<GlowMasks>();
  engine::Assets& stores = *world.resource_mut<engine::Assets>();
  GlowMasks& cache = *world.resource_mut<GlowMasks>();
  const auto found = cache.masks.find(key_of(source));
  // A cached mask counts only while the store still holds it; otherwise it is made again and
  // replaces the entry. Failures are not stored, so a picture that is not there yet is tried again
  // on the next call.
  if (found != cache.masks.end() && stores.images.contains(found->second.id())) return found->second.id();
  const render::Image* image = stores.images.get(source);
  if (!image) return std::nullopt;
  std::optional<render::Image> mask = glow_mask(*image);
  if (!mask) return std::nullopt;
  render::StrongHandle<render::Image> handle = stores.images.add_strong(std::move(*mask));
  // Read before the handle is moved into the map.
  const render::Handle<render::Image> id = handle.id();
  cache.masks.insert_or_assign(key_of(source), std::move(handle));
  return id;
}

}  // namespace

std::optional<render::Image> glow_mask(const render::Image& source) {
  if (source.format != render::TextureFormat::Rgba8Srgb && source.format != render::TextureFormat::Rgba8Unorm) return std::nullopt;
  const std::span<const std::uint8_t> bytes = render::pixels(source);
  if (bytes.size() % 4 != 0) return std::nullopt;
  render::Image mask = source;
  // The copy drops the shared buffer and gets bytes of its own, so the loop below does not write
  // to the source picture. A pixel (200, 40, 10, 255) becomes (200, 200, 200, 255).
  mask.shared.reset();
  mask.data.assign(bytes.begin(), bytes.end());
  for (std::size_t i = 0; i < mask.data.size(); i += 4) {
    const std::uint8_t m = std::max({mask.data[i], mask.data[i + 1], mask.data[i + 2]});
    mask.data[i] = mask.data[i + 1] = mask.data[i + 2] = m;
  }
  return mask;
}

std::optional<render::StandardMaterial> finished_material(const render::StandardMaterial& loaded, std::string_view name,
                                                          const rifle_models::RifleFinish& finish,
                                                          std::optional<render::Handle<render::Image>> mask) {
  render::StandardMaterial m = loaded;
  bool changed = false;
  if (const rifle_models::FinishLayer* layer = layer_for(finish, name)) {
    const render::Color c = m.base_color;
    const rifle_models::Rgb& k = layer->colour;
    // With a layer value of 0.5 over a loaded 0.8, Multiply gives 0.4 and the other mode 0.5;
    // alpha stays the loaded one.
    m.base_color = layer->mode == rifle_models::TintMode::Multiply ? render::linear(k[0] * c.r, k[1] * c.g, k[2] * c.b, c.a)
                                                                   : render::linear(k[0], k[1], k[2], c.a);
    if (layer->metallic) m.metallic = *layer->metallic;
    if (layer->roughness) m.perceptual_roughness = *layer->roughness;
    changed = true;
  }
  if (name.ends_with(ATLAS_SUFFIX) && finish.glow.kind != rifle_models::GlowKind::Keep) {
    if (finish.glow.kind == rifle_models::GlowKind::Off) {
      m.emissive = render::linear(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
      m.emissive.r *= finish.glow.tint[0];
      m.emissive.g *= finish.glow.tint[1];
      m.emissive.b *= finish.glow.tint[2];
      // The grey picture leaves the hue to the tint: pure red over a pure green picture would come
      // out black, over its mask red.
      if (m.emissive_texture && mask) m.emissive_texture = *mask;
    }
    changed = true;
  }
  if (!changed) return std::nullopt;
  return m;
}

std::size_t apply_finish(ecs::World& world, const rifle_models::RifleFinish& finish, ecs::Entity root) {
  struct Found {
    ecs::Entity entity;
    std::string name;
    render::Handle<render::StandardMaterial> material;
  };
  // Collected before anything changes, so no component pointer is held while the loop below adds
  // resources and assets.
  std::vector<Found> found;
  std::vector<ecs::Entity> stack{root};
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    if (!world.alive(e)) continue;
    const gltf::MaterialName* name = world.get<gltf::MaterialName>(e);
    const engine::Mesh3d* mesh = world.get<engine::Mesh3d>(e);
    if (name && mesh) found.push_back({e, name->name, mesh->item.material});
    if (const ecs::Children* children = world.get<ecs::Children>(e)) stack.insert(stack.end(), children->list.begin(), children->list.end());
  }
  // One result per loaded material: the finished copy, or none for unchanged.
  std::unordered_map<std::uint64_t, std::optional<render::Handle<render::StandardMaterial>>> results;
  std::size_t changed = 0;
  for (const Found& f : found) {
    auto at = results.find(key_of(f.material));
    if (at == results.end()) {
      std::optional<render::Handle<render::StandardMaterial>> result;
      const render::StandardMaterial* loaded = world.resource_mut<engine::Assets>()->materials.get(f.material);
      if (loaded) {
        // Copied out because mask_of and the add below work on the same stores.
        const render::StandardMaterial copy = *loaded;
        std::optional<render::Handle<render::Image>> mask;
        if (finish.glow.kind == rifle_models::GlowKind::Tint && f.name.ends_with(ATLAS_SUFFIX) && copy.emissive_texture)
          mask = mask_of(world, *copy.emissive_texture);
        if (std::optional<render::StandardMaterial> done = finished_material(copy, f.name, finish, mask))
          result = world.resource_mut<engine::Assets>()->materials.add(std::move(*done));
      }
      // An empty result is stored as well, so an unchanged material is judged once. The name on
      // the first mesh found with a material decides for the others that share it.
      at = results.emplace(key_of(f.material), result).first;
    }
    if (at->second && world.alive(f.entity)) {
      world.get_mut<engine::Mesh3d>(f.entity)->item.material = *at->second;
      // Counts entities, not materials: three meshes on one recoloured material add 3.
      ++changed;
    }
  }
  return changed;
}

}  // namespace rifle_look
