#pragma once

// What the night city's builders share while the courtyard is built: the materials and meshes made
// once per build, the merged batches every small box joins, the solid blocks collected for the level
// surfaces, the lamps, and the beam rule that turns two points into a box.

#include <array>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client/level_surfaces/batches.h"
#include "client/midnight/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

using MaterialHandle = render::Handle<render::StandardMaterial>;

struct CityMaterials {
  MaterialHandle dark_metal;
  MaterialHandle steel;
  MaterialHandle textured_dark_metal;
  MaterialHandle textured_steel;
  MaterialHandle textured_bronze;
  MaterialHandle block_panel;
  MaterialHandle floor_panel;
  MaterialHandle third_panel;
  MaterialHandle cyan_glow;
  MaterialHandle faint_blue_glow;
  MaterialHandle marking_glow;
  MaterialHandle amber_glow;
  MaterialHandle glass;
};

// A latitude ring of the tower domes: its height and its own torus.
struct LatitudeRing {
  float height = 0.0f;
  render::Handle<render::Mesh> mesh;
};

struct CityMeshes {
  render::Handle<render::Mesh> unit_cube;
  render::Handle<render::Mesh> cuboid;
  render::Handle<render::Mesh> dome;
  // The bronze rings round the tower blocks, drawn without what lies inside the block
  // (add_outside_block_levels).
  render::Handle<render::Mesh> base_ring;
  // The base ring's full tube, for the glowing one on the dome's foot: only a sliver of its tube shows
  // outside the dome, which a coarser tube would thin. Its inner half, inside the dome, is left out of
  // every view (add_outer_half_level).
  render::Handle<render::Mesh> glowing_base_ring;
  std::array<LatitudeRing, 3> latitude_rings;
  render::Handle<render::Mesh> shaft_cone;
};

// The eight merged batches of the plaza, walls, bridge, towers and props.
struct CityBatches {
  SurfaceBatch markings;
  SurfaceBatch cyan_trim;
  SurfaceBatch faint_grid;
  SurfaceBatch amber;
  SurfaceBatch lenses;
  SurfaceBatch frames;
  SurfaceBatch panels;
  SurfaceBatch bronze;
};

// Where a tower door stands: the middle of its doorway on the face, and the face's outward normal.
struct DoorAnchor {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f};
};

struct City {
  City(ecs::Commands& queue, engine::Assets& stores) : commands(queue), assets(stores) {}
  ecs::Commands& commands;
  engine::Assets& assets;
  CityMaterials materials;
  CityMeshes meshes;
  CityBatches batches;
  level_surfaces::SurfaceBatches blocks;  // the solid blocks, spawned as level surfaces at the end
  std::vector<DoorAnchor> doors;
};

using geometry::kIdentity;

// The four kinds of lamp of the night city; none casts shadows. Colours are sRGB, intensities lumens.
enum class LampKind : std::uint8_t { Face, Spot, Corner, Plaza };
struct LampRecipe {
  glm::vec3 color;
  float intensity;
  float range;
  float radius;
  float inner_angle;  // spot lamps only, radians
  float outer_angle;
};
const LampRecipe& lamp_recipe(LampKind kind);

// A point lamp of the kind at `position` (for LampKind::Spot, a spot lamp turned by `rotation`).
void spawn_lamp(City& city, LampKind kind, glm::vec3 position, glm::quat rotation = kIdentity);

// The shortest turn taking +Y onto the unit direction (client/geometry's, shared with the hologram).
using geometry::beam_rotation;

// A box of thickness t from a to b along its local Y; nothing when the two points (nearly) meet.
void push_beam(SurfaceBatch& batch, glm::vec3 a, glm::vec3 b, float thickness);

// A drawn mesh entity of the scene: `casts_shadows` false keeps it out of the shadow maps.
ecs::EntityCommands spawn_mesh(City& city, render::Handle<render::Mesh> mesh, MaterialHandle material,
                               const math::Transform& at, bool casts_shadows = true);

// A solid block of the level surfaces (midnight::spawn_block on the city's collection).
void block(City& city, MaterialHandle material, glm::vec3 center, glm::vec3 size);

}  // namespace midnight
