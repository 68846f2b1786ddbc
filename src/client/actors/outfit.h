#pragma once

// The outfits' side of the soldier figure: the materials by (outfit, surface) and the gear pieces hung
// under the body parts, built once at start-up, and the mesh builders the gear pieces are made with.
// A gear piece is built at its real size and stored divided by the size of the part it hangs on, so that
// the part's scale brings it back.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/actors/model.h"

namespace actors::outfit {


// The outfit surface a body part shows (0 .. 15).
struct Role {
  std::uint8_t role = 0;
};
// On a gear piece: the figure's actor and (1) that it is gear.
struct OutfitGear {
  std::uint64_t actor = 0;
  std::uint8_t outfit = 1;
};
struct GearEntry {
  render::Handle<render::Mesh> mesh;
  render::Handle<render::StandardMaterial> material;
  std::uint8_t role = 0;
};
// Resource: the outfits' materials by (outfit, surface) and the gear pieces under each body part's key.
struct OutfitAssets {
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::optional<render::Handle<render::StandardMaterial>>> materials;
  std::array<std::vector<GearEntry>, model::PART_KEYS> gear;
};

// Spawns the gear registered under the part (kind, sub) as children of the part.
void spawn_gear(const OutfitAssets& assets, ecs::ChildBuilder& part, std::uint64_t actor, std::uint8_t kind,
                std::uint8_t sub);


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

// The piece's render mesh for a part of `part_size`: area-weighted normals compensated for the part's
// scale, positions divided by it; none for a builder without triangles.
std::optional<render::Mesh> gear_mesh(const GearBuilder& b, glm::vec3 part_size);

// Registers one piece under every key (kind, sub) of `keys`, sharing one mesh and one material.
void add_gear_piece(render::Store<render::Mesh>& meshes, OutfitAssets& assets, std::span<const model::PartId> keys,
                    std::uint8_t role, const GearBuilder& builder, glm::vec3 part_size,
                    render::Handle<render::StandardMaterial> material);

}  // namespace actors::outfit
