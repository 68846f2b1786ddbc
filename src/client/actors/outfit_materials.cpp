// The outfits' materials (made from the surface recipes over the embedded outfit textures) and the two
// systems that put the outfits on: the soldier figures' parts and gear, and the first-person arm wear.
#include <string>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/actors/outfit.h"
#include "client/level_surfaces/textures.h"
#include "engine/render/image_decode.h"

namespace actors::outfits {

using assets::Bytes;

// The two extern arrays mark the first byte of an embedded file and the byte after its last, so
// the range `name()` returns needs no stored length. Both symbols must exist for each name listed
// below.
#define VANTOR_OUTFIT_FILE(name)                                \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
#define VANTOR_OUTFIT_TEXTURE(name) VANTOR_OUTFIT_FILE(outfit_##name) VANTOR_OUTFIT_FILE(outfit_##name##_normal)
VANTOR_OUTFIT_TEXTURE(armor)
VANTOR_OUTFIT_TEXTURE(undersuit)
VANTOR_OUTFIT_TEXTURE(jungle)
VANTOR_OUTFIT_TEXTURE(snow)
VANTOR_OUTFIT_TEXTURE(woodland)
VANTOR_OUTFIT_TEXTURE(webbing)
VANTOR_OUTFIT_TEXTURE(multicam)
VANTOR_OUTFIT_FILE(outfit_visor)
#undef VANTOR_OUTFIT_FILE
#undef VANTOR_OUTFIT_TEXTURE

}  // namespace actors::outfits

namespace actors::outfit {
namespace {

constexpr std::string_view VISOR = "visor";
// The visor's fixed texture map: u' = a u + b, v' = c v + d, whatever the recipe's tiling.
constexpr float VISOR_U_SCALE = 2.9919932f, VISOR_U_OFFSET = -0.9959966f;
// The negative scale flips v: 0.5 becomes -2.1227 + 2.5551 = 0.4324, while u = 0.5 stays at 0.5.
// The ends u = 0 and u = 1 land at about -0.996 and 1.996, which relies on the repeating sampler
// set in `decode_texture`.
constexpr float VISOR_V_SCALE = -4.2453957f, VISOR_V_OFFSET = 2.5551302f;
constexpr float REFLECTANCE = 0.5f;

struct TextureRow {
  std::string_view name;
  assets::Bytes (*colour)();
  assets::Bytes (*normal_map)();  // none for the visor
};
// The row count is fixed in the type. A row left out would still compile and leave an entry with
// an empty name and a null `colour`, so the count must change along with the list.
const std::array<TextureRow, 8>& texture_rows() {
  namespace o = ::actors::outfits;
  static const std::array<TextureRow, 8> rows = {{
      {"armor", o::outfit_armor, o::outfit_armor_normal},
      {"undersuit", o::outfit_undersuit, o::outfit_undersuit_normal},
      {"jungle", o::outfit_jungle, o::outfit_jungle_normal},
      {"snow", o::outfit_snow, o::outfit_snow_normal},
      {"woodland", o::outfit_woodland, o::outfit_woodland_normal},
      {"webbing", o::outfit_webbing, o::outfit_webbing_normal},
      {"multicam", o::outfit_multicam, o::outfit_multicam_normal},
      {"visor", o::outfit_visor, nullptr},
  }};
  return rows;
}

// glm matrices are indexed column first, so `m[2]` is the translation column: (u, v, 1) becomes
// (su u + ou, sv v + ov, 1).
glm::mat3 uv_scale(float su, float sv, float ou, float ov) {
  glm::mat3 m(1.0f);
  m[0][0] = su;
  m[1][1] = sv;
  m[2][0] = ou;
  m[2][1] = ov;
  return m;
}

// Each texture is decoded at its first use and found by name after that, so recipes with the same
// pattern share its images. The reference points into the cache. A name not in the table ends the
// program.
const OutfitTexture& texture_of(MaterialCache& cache, std::string_view name) {
  if (const auto found = cache.textures.find(name); found != cache.textures.end()) return found->second;
  const std::optional<OutfitTextureFiles> files = outfit_texture_files(name);
  if (!files) fatal::end("no outfit texture " + std::string(name));
  OutfitTexture t;
  // Colours are decoded as sRGB, but a normal map holds directions, which an sRGB conversion would
  // bend, so it is read as linear.
  t.colour = cache.images.add(decode_texture(name, files->colour, true));
  if (files->normal_map) t.normal_map = cache.images.add(decode_texture(name, *files->normal_map, false));
  return cache.textures.emplace(std::string(name), t).first->second;
}

// The lookup key of a wearer's outfit and a role.
MaterialKey key_of(OutfitId outfit, std::uint8_t role) { return {static_cast<std::uint8_t>(outfit), role}; }

// The role a piece of the first-person arm wear borrows.
std::uint8_t arm_wear_role(std::uint8_t kind) {
  // Indexed by kind, 0 to 3, so kind 2 gives `BodyShell`. A kind past the end stops the program
  // instead of reading beyond the array.
  constexpr std::array<std::uint8_t, 4> ROLES = {Glove, WristCuff, BodyShell, HipJoint};
  if (kind >= ROLES.size()) fatal::end("arm wear kind");
  return ROLES[kind];
}

}  // namespace

std::optional<OutfitTextureFiles> outfit_texture_files(std::string_view name) {
  for (const TextureRow& row : texture_rows()) {
    if (row.name != name) continue;
    OutfitTextureFiles files{row.colour(), std::nullopt};
    if (row.normal_map) files.normal_map = row.normal_map();
    return files;
  }
  return std::nullopt;
}

// Decides whether `make_material` may hand out an existing material, so a recipe field that
// changes the result has to be compared here; one left out would give a recipe the look of
// another.
bool same_material(const SurfaceRecipe& a, const SurfaceRecipe& b) {
  if (a.pattern != b.pattern || a.base_colour != b.base_colour || a.roughness != b.roughness || a.metallic != b.metallic ||
      a.emissive != b.emissive || a.double_sided != b.double_sided)
    return false;
  // Tiling only affects a material with a texture, so two plain recipes with tilings 1 and 4 count
  // as the same.
  return !a.pattern || a.tiling == b.tiling;
}

render::Image decode_texture(std::string_view name, std::span<const std::uint8_t> png, bool srgb) {
  render::DecodedImage decoded =
      render::decode_image(png, srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear, true);
  if (!decoded.image) fatal::end("outfit texture " + std::string(name) + " must decode", decoded.error);
  render::Image image = std::move(*decoded.image);
  image.sampler = render::Sampler{};  // repeating on every axis
  if (image.format == render::TextureFormat::Rgba8Srgb)
    level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Srgb);
  else if (image.format == render::TextureFormat::Rgba8Unorm)
    level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::NormalMap);
  return image;
}

render::Handle<render::StandardMaterial> make_material(MaterialCache& cache, const SurfaceRecipe& recipe) {
  for (const auto& [made, material] : cache.made)
    if (same_material(made, recipe)) return material;
  render::StandardMaterial m;
  m.base_color = render::srgb(recipe.base_colour.x, recipe.base_colour.y, recipe.base_colour.z);
  m.emissive = render::linear(recipe.emissive.x, recipe.emissive.y, recipe.emissive.z);
  m.perceptual_roughness = recipe.roughness;
  m.metallic = recipe.metallic;
  m.reflectance = REFLECTANCE;
  if (recipe.pattern) {
    const OutfitTexture& texture = texture_of(cache, *recipe.pattern);
    m.base_color_texture = texture.colour;
    m.normal_map_texture = texture.normal_map;
    if (*recipe.pattern == VISOR) {
      // The colour image doubles as the emissive one, so the glow follows the pattern.
      m.emissive_texture = texture.colour;
      m.uv_transform = uv_scale(VISOR_U_SCALE, VISOR_V_SCALE, VISOR_U_OFFSET, VISOR_V_OFFSET);
    } else {
      // With a tiling of 4, the point (0.5, 0.25) reads the texture at (2, 1).
      m.uv_transform = uv_scale(recipe.tiling, recipe.tiling, 0.0f, 0.0f);
    }
  }
  m.double_sided = recipe.double_sided;
  m.cull = recipe.double_sided ? render::Cull::None : render::Cull::Back;
  const render::Handle<render::StandardMaterial> handle = cache.materials.add(m);
  cache.made.emplace_back(recipe, handle);
  return handle;
}

OutfitAssets build_outfit_meshes(render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials,
                                 render::Store<render::Image>& images) {
  OutfitAssets assets;
  // One cache serves all the outfits, so equal surfaces share a material and a texture is decoded
  // once. It refers to the stores and ends with this call.
  MaterialCache cache{materials, images, {}, {}};
  for (std::size_t o = 0; o < OUTFIT_COUNT; ++o)
    for (std::uint8_t role = 0; role < ROLE_COUNT; ++role) {
      const auto outfit = static_cast<OutfitId>(o);
      const std::optional<SurfaceRecipe> recipe = surface_recipe(outfit, role);
      // A role without a surface gets an empty entry, which `dress` treats like a missing one by
      // hiding the part.
      assets.materials[key_of(outfit, role)] = recipe ? std::optional(make_material(cache, *recipe)) : std::nullopt;
    }
  build_assets(meshes, cache, assets);
  return assets;
}

// Actors 0 and 1 are the presented pair and the rest index the crowd from 2 up, so actor 5 reads
// `outfits[3]`. An actor beyond the crowd's list wears Vanguard, but a listed outfit out of range
// ends the program, as the cast would make an invalid `OutfitId`.
OutfitId actor_outfit(std::uint64_t actor, const skins::PresentedOutfits* presented, const Crowd* crowd) {
  if (actor < 2) return skins::presented_outfit(presented, static_cast<std::size_t>(actor));
  const std::uint64_t n = actor - 2;
  if (!crowd || n >= crowd->outfits.size()) return OutfitId::Vanguard;
  if (crowd->outfits[n] >= OUTFIT_COUNT) fatal::end("crowd outfit");
  return static_cast<OutfitId>(crowd->outfits[n]);
}

void dress(ecs::OptRes<skins::PresentedOutfits> presented, ecs::OptRes<OutfitAssets> assets, ecs::OptRes<Crowd> crowd,
           ecs::Local<DressMemory> applied, ecs::Query<const Role, ecs::Added<Role>> added,
           ecs::Query<const ActorPart, const Role, engine::Mesh3d, engine::Visibility> parts,
           ecs::Query<const OutfitGear, engine::Visibility, ecs::Without<Role>> gear) {
  if (!assets) return;
  const skins::PresentedOutfits* pair = presented ? &*presented : nullptr;
  const std::array<OutfitId, 2> wanted = {skins::presented_outfit(pair, 0), skins::presented_outfit(pair, 1)};
  // The lists are compared only after a reported change, and a change that leaves the outfits as
  // they were redresses nobody.
  const bool crowd_changed = crowd && crowd.is_changed() && crowd->outfits != applied->crowd;
  // New parts force a full pass even with the same outfits, since this system has not yet given
  // them a material.
  if (applied->pair == wanted && added.count() == 0 && !crowd_changed) return;
  applied->pair = wanted;
  if (crowd) applied->crowd = crowd->outfits;
  const Crowd* members = crowd ? &*crowd : nullptr;
  parts.each([&](const ActorPart& part, const Role& role, ecs::Mut<engine::Mesh3d> drawn, ecs::Mut<engine::Visibility> shown) {
    const auto found = assets->materials.find(key_of(actor_outfit(part.actor, pair, members), role.role));
    if (found == assets->materials.end() || !found->second) {
      shown.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    drawn->item.material = *found->second;
    shown.set_if_neq(engine::Visibility::Inherited);
  });
  // Gear has no `Role`, and the `Without<Role>` filter keeps this query apart from that of the
  // parts, which also writes `Visibility`. A piece belongs to one outfit and shows only while its
  // actor wears it.
  gear.each([&](const OutfitGear& piece, ecs::Mut<engine::Visibility> shown) {
    const bool worn = actor_outfit(piece.actor, pair, members) == piece.outfit;
    shown.set_if_neq(worn ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
}

void dress_view_arms(ecs::OptRes<skins::PresentedOutfits> presented, ecs::Res<ViewState> view, ecs::OptRes<OutfitAssets> assets,
                     ecs::Local<std::optional<OutfitId>> applied, ecs::Query<const rifle::ArmWear, ecs::Added<rifle::ArmWear>> added,
                     ecs::Query<const rifle::ArmWear, engine::Mesh3d> wear) {
  if (!assets) return;
  // Vanguard is used when nothing is presented or the viewed seat is not 0 or 1, which also keeps
  // the index inside the pair.
  const OutfitId outfit = presented && view->seat < 2 ? presented->pair[view->seat] : OutfitId::Vanguard;
  // `applied` starts empty, so the first run with assets differs from it and dresses the arms.
  if (*applied == outfit && added.count() == 0) return;
  *applied = outfit;
  wear.each([&](const rifle::ArmWear& piece, ecs::Mut<engine::Mesh3d> drawn) {
    const auto found = assets->materials.find(key_of(outfit, arm_wear_role(piece.kind)));
    // Unlike a figure's part, wear without a material is left as it is instead of being hidden.
    if (found == assets->materials.end() || !found->second) return;
    if (drawn.get().item.material != *found->second) drawn->item.material = *found->second;
  });
}

}  // namespace actors::outfit
