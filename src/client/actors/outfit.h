#pragma once

// The outfits' side of the soldier figure: the materials by (outfit, surface) made from the surface
// recipes over the embedded outfit textures, and the gear pieces hung under the body parts, built once at
// start-up; the mesh builders the gear pieces are made with; and the two systems that put the outfits on
// (the figures, the first-person arms). A gear piece is built at its real size and stored divided by the
// size of the part it hangs on, so that the part's scale brings it back. Every figure carries the gear of
// every outfit; dressing only shows or hides it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/actors/outfit.h"
#include "client/actors/actor.h"
#include "client/actors/crowd.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/actors/model.h"

namespace actors::outfit {


// The outfit surface a body part shows (0 .. 15).
struct Role {
  std::uint8_t role = 0;
};
// On a gear piece (never with `Role`): the figure's actor and the outfit the piece belongs to; it shows
// only while its actor wears that outfit.
struct OutfitGear {
  std::uint64_t actor = 0;
  OutfitId outfit = OutfitId::Vanguard;
};
struct GearEntry {
  render::Handle<render::Mesh> mesh;
  render::Handle<render::StandardMaterial> material;
  bool casts_shadow = false;
  OutfitId outfit = OutfitId::Vanguard;
};
using MaterialKey = std::pair<std::uint8_t, std::uint8_t>;  // (outfit, role)
// Resource: the outfits' materials by (outfit, surface), none where the outfit does not draw the
// surface (all 8 x 16 keys present), and the gear pieces under each body part's key.
struct OutfitAssets {
  std::map<MaterialKey, std::optional<render::Handle<render::StandardMaterial>>> materials;
  std::array<std::vector<GearEntry>, model::PART_KEYS> gear;
};

// What the outfit assets are made through while they are built: the stores, each texture pair once
// decoded, and every distinct recipe's material in the order made.
struct OutfitTexture {
  render::Handle<render::Image> colour;
  std::optional<render::Handle<render::Image>> normal_map;
};
struct MaterialCache {
  render::Store<render::StandardMaterial>& materials;
  render::Store<render::Image>& images;
  std::map<std::string, OutfitTexture, std::less<>> textures;
  std::vector<std::pair<SurfaceRecipe, render::Handle<render::StandardMaterial>>> made;
};

// The embedded outfit texture pair of `name`: colour and optional normal map PNG bytes; none for a name
// the table lacks.
struct OutfitTextureFiles {
  std::span<const std::uint8_t> colour;
  std::optional<std::span<const std::uint8_t>> normal_map;
};
std::optional<OutfitTextureFiles> outfit_texture_files(std::string_view name);

// The material of `recipe`: an equal recipe made before gives its material again (without a pattern the
// tiling does not count); a pattern's pair is decoded on first use ("no outfit texture <name>" ends the
// program when the table lacks it).
render::Handle<render::StandardMaterial> make_material(MaterialCache& cache, const SurfaceRecipe& recipe);
// Two recipes give one material: equal in every field, the tiling only when both have a pattern.
bool same_material(const SurfaceRecipe& a, const SurfaceRecipe& b);
// One outfit texture decoded, repeating, with its full mip chain when it is RGBA8 (sRGB colour or a
// normal map); a picture that does not decode ends the program.
render::Image decode_texture(std::string_view name, std::span<const std::uint8_t> png, bool srgb);

// The whole resource: every (outfit, role) material, then the gear through the same cache.
OutfitAssets build_outfit_meshes(render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials,
                                 render::Store<render::Image>& images);
// The outfits' gear pieces, in catalogue order, into `assets.gear`.
void build_assets(render::Store<render::Mesh>& meshes, MaterialCache& cache, OutfitAssets& assets);

// Spawns the gear registered under the part (kind, sub) as hidden children of the part.
void spawn_gear(const OutfitAssets& assets, ecs::ChildBuilder& part, std::uint64_t actor, std::uint8_t kind,
                std::uint8_t sub);

// What `dress` applied last: the presented pair (none before its first pass) and the crowd's outfits.
struct DressMemory {
  std::optional<std::array<OutfitId, 2>> pair;
  std::vector<std::uint8_t> crowd;
};
// Every frame, after the actor frame: each body part of every figure in the material of its actor's
// outfit and role (hidden where the outfit does not draw the role), and only the gear of each actor's
// own outfit shown. Works only when the presented pair, the set of roles or the crowd's outfits changed
// (the crowd is rewritten every frame of a match; its fighters alone do not count).
void dress(ecs::OptRes<skins::PresentedOutfits> presented, ecs::OptRes<OutfitAssets> assets, ecs::OptRes<Crowd> crowd,
           ecs::Local<DressMemory> applied, ecs::Query<const Role, ecs::Added<Role>> added,
           ecs::Query<const ActorPart, const Role, engine::Mesh3d, engine::Visibility> parts,
           ecs::Query<const OutfitGear, engine::Visibility, ecs::Without<Role>> gear);
// Every frame: the first-person arm wear in the local fighter's outfit; a material is written only when
// it differs. Works only when the outfit or the set of arm-wear pieces changed.
void dress_view_arms(ecs::OptRes<skins::PresentedOutfits> presented, ecs::Res<ViewState> view, ecs::OptRes<OutfitAssets> assets,
                     ecs::Local<std::optional<OutfitId>> applied, ecs::Query<const rifle::ArmWear, ecs::Added<rifle::ArmWear>> added,
                     ecs::Query<const rifle::ArmWear, engine::Mesh3d> wear);

// The outfit the figure of `actor` wears: a duel fighter's from the presented pair (vanguard without
// it), crowd slot n's from the crowd's outfit list (vanguard past it or without the crowd); an outfit byte
// past the catalogue is an invariant fault.
OutfitId actor_outfit(std::uint64_t actor, const skins::PresentedOutfits* presented, const Crowd* crowd);

// A mesh under construction; every index refers to one of its positions.
struct GearBuilder {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;  // one per position
  std::vector<std::uint32_t> indices;
};

// A box of full extents `size` about `centre`, turned by `rotation`: six faces of four vertices, each
// wound counter-clockwise seen from outside, texture coordinates (0, 0) .. (1, 1) per face.
void push_box(GearBuilder& b, glm::vec3 centre, glm::vec3 size, glm::quat rotation);
// A strip from p0 along a x d (bent by t^2 h) across w, narrowing from width `width` to a fifth of it.
void push_strap(GearBuilder& b, glm::vec3 p0, glm::vec3 d, glm::vec3 w, float a, float width, glm::vec3 h);
// An open tube of n segments from the ring (rx0, rz0) at `base` to (rx1, rz1) at height h, closed on top with `cap`.
void push_tube(GearBuilder& b, glm::vec3 base, float rx0, float rz0, float rx1, float rz1, float h, std::uint32_t n, bool cap);

// An ellipsoid patch, the helmet shells, the hat's brim and the foliage strips of the gear catalogue.
// noise(x): the catalogue's hash of a 32-bit value into [0, 1).
float gear_noise(std::uint32_t x);
// The helmet shell over the head, each vertex pushed out by up to `jitter` of its radius.
void push_helmet_shell(GearBuilder& b, float jitter);
// A flat ring round the hat, drawn from both sides.
void push_hat_brim(GearBuilder& b);
// Strips hanging round the chest and down the back from `candidates` seeded tries; the strips made.
std::size_t push_torso_foliage(GearBuilder& b, std::uint32_t seed, std::uint32_t candidates, float stretch);
// Seventy strips splayed along an upper arm.
void push_arm_foliage(GearBuilder& b, std::uint32_t seed);

// The piece's render mesh for a part of `part_size`: area-weighted normals compensated for the part's
// scale, positions divided by it; none for a builder without triangles.
std::optional<render::Mesh> gear_mesh(const GearBuilder& b, glm::vec3 part_size);

// Registers one piece of `outfit` under every key (kind, sub) of `keys`, sharing one mesh and the material
// of `recipe`; nothing for a builder without triangles. It casts a shadow when the first key is the chest
// or the left upper arm, or when it is canopy's "jungle" cloth.
void add_gear_piece(render::Store<render::Mesh>& meshes, OutfitAssets& assets, std::span<const model::PartId> keys,
                    OutfitId outfit, const GearBuilder& builder, glm::vec3 part_size, const SurfaceRecipe& recipe,
                    MaterialCache& cache);

}  // namespace actors::outfit
