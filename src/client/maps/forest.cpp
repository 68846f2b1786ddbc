#include "client/maps/forest.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/fatal/fatal.h"
#include "base/math/transform.h"
#include "base/zstd_blob/inflate.h"
#include "engine/render/clusters.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/forest_cairns.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_grass.h"
#include "client/maps/forest_landmarks.h"
#include "client/maps/forest_levels.h"
#include "client/maps/forest_life.h"
#include "client/maps/forest_gather.h"
#include "client/maps/forest_shore.h"
#include "client/sound/forest_floor.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_dens.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_landmarks.h"
#include "game/maps/forest_placement.h"
#include "game/maps/forest_queries.h"
#include "game/maps/forest_sky.h"
#include "game/world/world_entity.h"

namespace maps::forest {

namespace {

// The sun's cascades end here, past the fog's start: farther shadows would cost their casters' draws
// for little that shows.
constexpr float SHADOW_REACH = 100.0f;

// The ground fog: one box over the whole map, 420 m a side and 70 m high about 26 m up.
constexpr glm::vec3 FOG_VOLUME_CENTRE{0.0f, 26.0f, 0.0f};
constexpr glm::vec3 FOG_VOLUME_SIZE{420.0f, 70.0f, 420.0f};

engine::FogVolume ground_fog() {
  engine::FogVolume fog;
  fog.fog_color = render::srgb(0.86f, 0.9f, 0.95f, 1.0f);
  fog.density_factor = 0.0022f;
  fog.absorption = 0.15f;
  fog.scattering = 0.55f;
  fog.scattering_asymmetry = 0.72f;
  fog.light_tint = render::srgb(1.0f, 0.9f, 0.76f, 1.0f);
  fog.light_intensity = 1.0f;
  return fog;
}

void spawn_ground_fog(ecs::Commands& commands) {
  math::Transform at;
  at.translation = FOG_VOLUME_CENTRE;
  at.scale = FOG_VOLUME_SIZE;
  commands.spawn(world::WorldEntity{}, ground_fog(), at, ecs::GlobalTransform{math::to_matrix(at)});
}

template <class T>
const T& checked(const std::vector<T>& list, std::uint64_t i, std::string_view what) {
  if (i >= list.size()) fatal::end("forest manifest", std::string(what) + " " + std::to_string(i) + " past the list's " + std::to_string(list.size()));
  return list[i];
}

glm::quat rotation_of(const std::array<float, 4>& r) {
  // Stored (x, y, z, w).
  const glm::quat q(r[3], r[0], r[1], r[2]);
  const float length = glm::length(q);
  return length > 0.0f && std::isfinite(length) ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::vec3 vec3_of(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// The lowest vertex height of a mesh.
float lowest_y(std::span<const std::uint8_t> blob, const MeshRecord& mesh) { return mesh_bounds(blob, mesh).min.y; }

forest_gather::Piece piece_of(const math::Transform& at, const Placement& p, std::optional<forest_look::ForestSurface> surface,
                             bool drawn_last) {
  engine::VisibilityRange range;
  range.fade_out_start = p.fade_start;
  range.fade_out_end = p.fade_end;
  range.use_box = true;
  return {at, range, p.casts_shadow, drawn_last, surface};
}

void spawn_piece(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> mesh,
                 render::Handle<render::StandardMaterial> material, const math::Transform& at, const Placement& p,
                 std::optional<forest_look::ForestSurface> surface, bool drawn_last) {
  const forest_gather::Piece piece = piece_of(at, p, surface, drawn_last);
  engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
  drawn.item.casts_shadows = piece.casts_shadows;
  drawn.item.drawn_last = piece.drawn_last;
  auto spawned = commands.spawn(world::WorldEntity{}, std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)}, *piece.range);
  if (surface) {
    const render::Mesh* made = assets.meshes.get(mesh);
    spawned.insert(*surface, made ? forest_gather::normal_spread(made->normals) : forest_look::NormalSpread::Mixed);
  }
}

// The terrain is the height grid's own mesh, 1 m quads: its clusters are TERRAIN_BLOCK blocks of the
// grid, their levels taken on the grid's lines, the coarsest with a lighter outline over skirts.
constexpr render::GridLayout TERRAIN_GRID{HEIGHT_GRID_SIDE - 1, HEIGHT_GRID_SIDE - 1};

// The terrain's mesh with its grid clusters made ahead, its skirts' vertices added; as it was when it is
// not the grid.
render::Mesh terrain_mesh(render::Mesh mesh) {
  if (std::optional<render::ClusteredMesh> grid = render::skirted_grid_clusters(mesh, TERRAIN_GRID, TERRAIN_BLOCK)) {
    mesh.made_clusters = std::make_shared<const render::ClusteredMesh>(std::move(*grid));
  }
  return mesh;
}

// A cell cut from a big object as its mesh: detailed, but its clusters split by halves, not again by
// cells about its own centre (which would cut it through the middle on every axis, and every vertex of
// such a cut is kept by the coarser levels).
render::Mesh cut_cell_mesh(UvMeshBuffers&& buffers) {
  render::Mesh mesh = detailed(mesh_from_buffers(std::move(buffers)));
  mesh.cluster_cell = 0.0f;
  return mesh;
}

// The shore's cells, gathered apart from the other pieces: their levels are their own (forest_shore).
struct ShoreCells {
  forest_gather::PartMeshes parts;
  std::map<forest_gather::GatherKey, std::vector<std::uint8_t>> seams;  // a flag a vertex of each mesh
};

// A shore cell as the next part of its material's shore mesh, its seam flags beside its vertices, in
// its far form from forest_shore::FAR_FROM on; one that cannot be a part joins the other pieces.
void gather_shore_cell(ecs::Commands& commands, engine::Assets& assets, forest_gather::PartMeshes& parts, ShoreCells& shore,
                       render::Mesh&& mesh, std::span<const std::uint8_t> seam,
                       render::Handle<render::StandardMaterial> material, forest_gather::Piece piece) {
  mesh.lod_distances = {forest_shore::FAR_FROM};
  const std::optional<forest_gather::PartRef> part = forest_gather::add_part(shore.parts, mesh, material);
  if (!part) {
    mesh.lod_distances.assign(LOD_DISTANCES.begin(), LOD_DISTANCES.end());
    forest_gather::gather(commands, assets, parts, std::move(mesh), material, std::move(piece));
    return;
  }
  std::vector<std::uint8_t>& seams = shore.seams[part->key];
  seams.insert(seams.end(), seam.begin(), seam.end());
  seams.resize(shore.parts[part->key].mesh.positions.size(), 0);  // flags short of the vertices: none on a seam
  forest_gather::place(shore.parts, *part, std::move(piece));
}

// A manifest mesh as drawn.
render::Mesh manifest_mesh(std::span<const std::uint8_t> blob, const MeshRecord& mesh) {
  render::Mesh read = mesh_from_buffers(read_mesh(blob, mesh));
  // A sedge's blades cannot collapse: farther out it keeps fewer of them.
  render::Mesh made = has_prefix(mesh.name, SEDGE_PREFIX) ? thinned_by_pieces(std::move(read))
                      : is_zizavuvoza(mesh)  ? detailed_from(std::move(read), BIRD_LOD_DISTANCES)
                                                            : detailed(std::move(read));
  if (has_prefix(mesh.name, TERRAIN_PREFIX)) made = terrain_mesh(std::move(made));
  return made;
}

// The small objects alone on their meshes, gathered by cell, material, fade and shadow: world positions
// until they are spawned.
using MergeKey = std::tuple<std::int32_t, std::int32_t, std::size_t, float, float, bool>;
using Merged = std::map<MergeKey, UvMeshBuffers>;

void merge_piece(Merged& merged, std::size_t material, const Placement& p, forest_cells::ForestCell&& cell) {
  UvMeshBuffers& into = merged[{cell.cell.first, cell.cell.second, material, p.fade_start, p.fade_end, p.casts_shadow}];
  const auto base = static_cast<std::uint32_t>(into.positions.size());
  for (const glm::vec3& v : cell.buffers.positions) into.positions.push_back(v + cell.centre);
  into.normals.insert(into.normals.end(), cell.buffers.normals.begin(), cell.buffers.normals.end());
  into.uvs.insert(into.uvs.end(), cell.buffers.uvs.begin(), cell.buffers.uvs.end());
  for (const std::uint32_t i : cell.buffers.indices) into.indices.push_back(base + i);
}

void gather_merged(ecs::Commands& commands, engine::Assets& assets, forest_gather::PartMeshes& parts, Merged&& merged,
                   std::span<const render::Handle<render::StandardMaterial>> materials, std::span<const std::uint8_t> classes,
                   const std::vector<bool>& last) {
  for (auto& [key, buffers] : merged) {
    const auto& [cx, cz, material, fade_start, fade_end, shadow] = key;
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (const glm::vec3& v : buffers.positions) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const glm::vec3 centre = (lo + hi) * 0.5f;
    for (glm::vec3& v : buffers.positions) v -= centre;
    Placement p;
    p.fade_start = fade_start;
    p.fade_end = fade_end;
    p.casts_shadow = shadow;
    const math::Transform at{centre, {1, 0, 0, 0}, glm::vec3(1.0f)};
    forest_gather::gather(commands, assets, parts, detailed(mesh_from_buffers(std::move(buffers))), materials[material],
                         piece_of(at, p, surface_of(classes[material]), last[material]));
  }
}

// The parts of the gathered meshes drawn far off as shells, by mesh and how (far_shell).
using ShellKey = std::pair<forest_levels::ShellOf, std::uint32_t>;
using ShelledParts = std::map<forest_gather::GatherKey, std::map<ShellKey, std::vector<std::uint32_t>>>;

// The manifest's objects, each sharing its (cached) manifest mesh, cut into cells or, small and alone
// on its mesh, merged with its cell's others; the cells and merged cells as parts of their material's
// mesh of parts.
void spawn_objects(ecs::Commands& commands, engine::Assets& assets, forest_gather::PartMeshes& parts, ShoreCells& shore,
                   ShelledParts& shelled, const Manifest& manifest,
                   std::span<const std::uint8_t> blob, std::span<const render::Handle<render::StandardMaterial>> materials,
                   std::span<const std::uint8_t> classes, std::span<const MeshBounds> bounds,
                   const std::map<std::uint64_t, render::Mesh>& terrain_meshes,
                   std::vector<std::optional<render::Handle<render::Mesh>>>& cache) {
  // The terrain and the water are drawn after the rest: they shade only what the plants and trunks
  // over them leave in view.
  std::vector<bool> last;
  for (const MaterialRecord& m : manifest.materials) last.push_back(m.terrain || m.water);
  const std::map<PositionKey, float> sinks = cedar_sinks(manifest, blob);
  std::vector<std::size_t> uses(manifest.meshes.size());
  for (const ObjectRecord& object : manifest.objects) {
    if (object.mesh < uses.size()) ++uses[object.mesh];
  }
  Merged merged;
  // A manifest mesh placed by several objects is one part of its material's mesh of parts, which each
  // of its objects stands on (the birds' meshes stay their own, the flock draws them).
  std::vector<std::optional<forest_gather::PartRef>> shared(manifest.meshes.size());
  for (const ObjectRecord& object : manifest.objects) {
    const MeshRecord& mesh = checked(manifest.meshes, object.mesh, "mesh");
    const Placement p = placement(object, mesh, sinks);
    const auto material_index = static_cast<std::size_t>(mesh.material);
    if (material_index >= materials.size()) checked(manifest.materials, mesh.material, "material");
    const render::Handle<render::StandardMaterial> material = materials[material_index];
    const std::optional<forest_look::ForestSurface> surface = surface_of(classes[material_index]);
    const MeshBounds& box = bounds[object.mesh];
    const float extent = forest_cells::world_extent(box.min, box.max, p.transform);
    if (split_object(object.range, extent)) {
      const bool on_shore = has_prefix(mesh.name, SHORE_PREFIX);
      for (forest_cells::ForestCell& cell : forest_cells::split_into_cells(read_mesh(blob, mesh), p.transform)) {
        const math::Transform at{cell.centre, {1, 0, 0, 0}, glm::vec3(1.0f)};
        forest_gather::Piece piece = piece_of(at, p, surface, last[material_index]);
        if (on_shore) {
          gather_shore_cell(commands, assets, parts, shore, cut_cell_mesh(std::move(cell.buffers)), cell.seam, material, std::move(piece));
        } else {
          forest_gather::gather(commands, assets, parts, cut_cell_mesh(std::move(cell.buffers)), material, std::move(piece));
        }
      }
      continue;
    }
    if (merged_object(uses[object.mesh], mesh.indices / 3) && !is_zizavuvoza(mesh)) {
      for (forest_cells::ForestCell& cell : forest_cells::split_into_cells(read_mesh(blob, mesh), p.transform)) {
        merge_piece(merged, material_index, p, std::move(cell));
      }
      continue;
    }
    const math::Transform at{p.transform.translation, p.transform.rotation, p.transform.scale};
    std::optional<render::Handle<render::Mesh>>& slot = cache[object.mesh];
    std::optional<forest_gather::PartRef>& part = shared[object.mesh];
    if (!slot && !part) {
      // The terrain's mesh, the biggest, is made once a process (its grid clusters with it).
      const auto terrain = terrain_meshes.find(object.mesh);
      render::Mesh made = terrain != terrain_meshes.end() ? render::Mesh(terrain->second) : manifest_mesh(blob, mesh);
      // The terrain, its clusters made, stays a mesh of its own.
      if (!is_zizavuvoza(mesh) && !made.made_clusters) part = forest_gather::add_part(parts, made, material);
      if (!part) slot = engine::add_scene_asset(assets.meshes, std::move(made));
      if (const FarShell far = far_shell(mesh.name); part && far.fewest > 0) shelled[part->key][{far.of, far.fewest}].push_back(part->part);
    }
    if (part) {
      forest_gather::place(parts, *part, piece_of(at, p, surface, last[material_index]));
    } else {
      spawn_piece(commands, assets, *slot, material, at, p, surface, last[material_index]);
    }
  }
  gather_merged(commands, assets, parts, std::move(merged), materials, classes, last);
}

// The embedded geometry, inflated once a process.
std::vector<std::uint8_t> inflate_geometry() { return zstd_blob::inflate(assets::forest_geometry()); }
constinit authored::Lazy<std::vector<std::uint8_t>> GEOMETRY(inflate_geometry);

// The terrain albedo with its mip chain, decoded once a process; each build's image refers to its bytes.
render::Image shared_albedo() { return render::share_pixels(albedo_image()); }
constinit authored::Lazy<render::Image> ALBEDO(shared_albedo);
const render::Image& albedo_mips() { return ALBEDO.get(); }

// The embedded meshes' bounds, found once a process.
std::vector<MeshBounds> find_mesh_bounds() { return mesh_bounds(manifest().meshes, GEOMETRY.get()); }
constinit authored::Lazy<std::vector<MeshBounds>> MESH_BOUNDS(find_mesh_bounds);

// The box about every tree crown (an object in a "Canopy /" material, or a spire cedar's foliage), placed
// as the object is.
std::vector<world::ColliderBox> find_crown_boxes() {
  const Manifest& m = manifest();
  const std::vector<MeshBounds>& bounds = MESH_BOUNDS.get();
  std::vector<world::ColliderBox> crowns;
  for (const ObjectRecord& object : m.objects) {
    const MeshRecord& mesh = checked(m.meshes, object.mesh, "mesh");
    const std::string_view material = checked(m.materials, mesh.material, "material").name;
    if (!has_prefix(material, CANOPY_PREFIX) && !has_prefix(material, CEDAR_PREFIX)) continue;
    const MeshBounds& b = bounds[object.mesh];
    if (!(b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z)) continue;
    const glm::quat q = rotation_of(object.rotation);
    const glm::vec3 position = vec3_of(object.position), scale = vec3_of(object.scale);
    world::ColliderBox box{glm::vec3(std::numeric_limits<float>::infinity()), glm::vec3(-std::numeric_limits<float>::infinity()), true};
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z};
      const glm::vec3 w = position + q * (scale * local);
      box.min = glm::min(box.min, w);
      box.max = glm::max(box.max, w);
    }
    crowns.push_back(box);
  }
  return crowns;
}
constinit authored::Lazy<std::vector<world::ColliderBox>> CROWN_BOXES(find_crown_boxes);

// The embedded terrain meshes as drawn, by manifest mesh, made once a process.
std::map<std::uint64_t, render::Mesh> make_terrain_meshes() {
  const Manifest& m = manifest();
  std::map<std::uint64_t, render::Mesh> made;
  for (std::uint64_t i = 0; i < m.meshes.size(); ++i) {
    if (has_prefix(m.meshes[i].name, TERRAIN_PREFIX)) made.emplace(i, manifest_mesh(GEOMETRY.get(), m.meshes[i]));
  }
  return made;
}
constinit authored::Lazy<std::map<std::uint64_t, render::Mesh>> TERRAIN_MESHES(make_terrain_meshes);

// The most workers that make the build's levels of detail.
constexpr unsigned LEVEL_WORKERS = 8;
// Told into a shore mesh's key among the made levels: its levels are not those make_clusters makes.
constexpr std::uint64_t SHORE_LEVELS = 0x5A0E5A0E5A0E5A0EULL;

// Which of the store's slots hold a mesh, by generation (0: none): what a build adds is what differs after it.
std::vector<std::uint32_t> held_meshes(const render::Store<render::Mesh>& meshes) {
  std::vector<std::uint32_t> held(meshes.slots.size(), 0);
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (meshes.slots[i].value) held[i] = meshes.slots[i].generation;
  }
  return held;
}

// A digest of all a mesh's clusters are made from: its topology, cells, distances, chosen levels,
// positions, normals, joints and triangles.
std::uint64_t level_key(const render::Mesh& m) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  const auto word = [&h](std::uint64_t w) {
    h ^= w * 0xFF51AFD7ED558CCDULL;
    h = (h << 29 | h >> 35) * 0xC4CEB9FE1A85EC53ULL;
  };
  const auto bytes = [&word](const auto& list) {
    const auto* p = reinterpret_cast<const unsigned char*>(list.data());
    const std::size_t n = list.size() * sizeof(list[0]);
    word(n);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    word(tail);
  };
  word(static_cast<std::uint64_t>(m.topology));
  word(std::bit_cast<std::uint32_t>(m.cluster_cell));
  bytes(m.lod_distances);
  bytes(m.triangle_levels);
  bytes(m.positions);
  bytes(m.normals);
  bytes(m.joints);
  bytes(m.indices);
  return h;
}

// The clusters made for the forest's meshes, by level_key: a second build (a map change back) takes its
// equal meshes' clusters from here. Holds one forest's worth at most, its meshes being the same each build.
struct MadeLevels {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::shared_ptr<const render::ClusteredMesh>> by_key;
};

MadeLevels& made_levels() {
  static MadeLevels made;
  return made;
}

std::shared_ptr<const render::ClusteredMesh> levels_of(const render::Mesh& mesh, unsigned threads) {
  MadeLevels& made = made_levels();
  const std::uint64_t key = level_key(mesh);
  {
    std::lock_guard lock(made.mutex);
    if (const auto it = made.by_key.find(key); it != made.by_key.end()) return it->second;
  }
  std::shared_ptr<const render::ClusteredMesh> clusters = render::make_clusters(mesh, threads);
  if (clusters) {
    if (std::optional<render::ClusteredMesh> thinned = forest_levels::pieces_to_shares(mesh, *clusters)) {
      clusters = std::make_shared<const render::ClusteredMesh>(std::move(*thinned));
    }
  }
  std::lock_guard lock(made.mutex);
  made.by_key.emplace(key, clusters);
  return clusters;
}

// The most threads that make the levels of what is gathered ahead (beside the build's own workers).
constexpr unsigned AHEAD_WORKERS = 4;

// What was gathered ahead, each mesh of parts with its clusters and levels made (levels_of), so that a
// build's copies of them need none made.
forest_gather::Ahead with_levels(forest_gather::Ahead ahead) {
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, AHEAD_WORKERS);
  for (auto& [key, gathered] : ahead.parts) gathered.mesh.made_clusters = levels_of(gathered.mesh, count);
  return ahead;
}

// The embedded grass, and the plants at the embedded placements, grown and gathered once a process.
forest_gather::Ahead gather_embedded_grass() { return with_levels(forest_grass::gather_grass()); }
constinit authored::Lazy<forest_gather::Ahead> EMBEDDED_GRASS(gather_embedded_grass);
forest_gather::Ahead gather_embedded_life() {
  const glm::vec3 start = maps::forest_start_point();
  return with_levels(forest_life::gather_life(forest_life::placements(), {start.x, start.z}));
}
constinit authored::Lazy<forest_gather::Ahead> EMBEDDED_LIFE(gather_embedded_life);

// Told into a mesh's key among the made levels with some of its parts drawn far off as shells.
constexpr std::uint64_t SHELL_LEVELS = 0x5E115E115E115E11ULL;

// Each gathered mesh with shelled parts given its clusters now, those parts' coarsest levels their
// pieces' shells (forest_levels::shells_at_coarsest), or taken from an earlier build's equal mesh.
void make_shelled_levels(forest_gather::PartMeshes& parts, const ShelledParts& shelled) {
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, LEVEL_WORKERS);
  for (const auto& [key, by_fewest] : shelled) {
    const auto it = parts.find(key);
    if (it == parts.end()) continue;
    render::Mesh& mesh = it->second.mesh;
    std::uint64_t level_id = level_key(mesh) ^ SHELL_LEVELS;
    for (const auto& [how, numbers] : by_fewest) {
      level_id = (level_id ^ static_cast<std::uint64_t>(how.first) ^ (std::uint64_t{how.second} << 8)) * 0x100000001B3ULL;
      for (const std::uint32_t n : numbers) level_id = (level_id ^ n) * 0x100000001B3ULL;
    }
    MadeLevels& made = made_levels();
    {
      std::lock_guard lock(made.mutex);
      if (const auto found = made.by_key.find(level_id); found != made.by_key.end()) {
        mesh.made_clusters = found->second;
        continue;
      }
    }
    std::shared_ptr<const render::ClusteredMesh> clusters = levels_of(mesh, count);
    for (const auto& [how, numbers] : by_fewest) {
      if (!clusters) break;
      if (std::optional<render::ClusteredMesh> shells = forest_levels::shells_at_coarsest(mesh, *clusters, numbers, how.first, how.second)) {
        clusters = std::make_shared<const render::ClusteredMesh>(std::move(*shells));
      }
    }
    std::lock_guard lock(made.mutex);
    made.by_key.emplace(level_id, clusters);
    mesh.made_clusters = clusters;
  }
}

// The shore mesh's triangles as its clusters hold them: each part's cluster's own, in order.
void take_near_forms(render::Mesh& mesh, const render::ClusteredMesh& clusters) {
  if (clusters.clusters.size() != mesh.parts.size()) return;
  std::vector<std::uint32_t> indices;
  for (std::size_t k = 0; k < clusters.clusters.size(); ++k) {
    const render::IndexRange& own = clusters.clusters[k].triangles;
    mesh.parts[k] = static_cast<std::uint32_t>(indices.size());
    indices.insert(indices.end(), clusters.indices.begin() + own.first, clusters.indices.begin() + own.first + own.count);
  }
  mesh.indices = std::move(indices);
}

// Each shore mesh drawn by its cells' near forms, each cell one cluster with its far form as its coarser
// level (forest_shore), made on up to LEVEL_WORKERS workers, or taken from an earlier build's equal mesh.
void make_shore_levels(ShoreCells& shore) {
  struct Shore {
    render::Mesh* mesh;
    std::uint64_t level_id;
    std::shared_ptr<const render::ClusteredMesh> clusters;  // an earlier build's, or none yet
    std::vector<forest_shore::CellForms> forms;
  };
  std::vector<Shore> shores;
  MadeLevels& made = made_levels();
  for (auto& [key, gathered] : shore.parts) {
    Shore s{&gathered.mesh, level_key(gathered.mesh) ^ SHORE_LEVELS, nullptr, {}};
    {
      std::lock_guard lock(made.mutex);
      if (const auto it = made.by_key.find(s.level_id); it != made.by_key.end()) s.clusters = it->second;
    }
    if (!s.clusters) s.forms.resize(s.mesh->parts.size());
    shores.push_back(std::move(s));
  }
  // Every cell still to make, of every shore mesh, on one set of workers, the biggest first so that no
  // worker is left with a big one at the end; each cell's forms are its own, whatever the order.
  struct Job {
    std::size_t shore, part, corners;
  };
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < shores.size(); ++i) {
    const render::Mesh& mesh = *shores[i].mesh;
    for (std::size_t k = 0; k < shores[i].forms.size(); ++k) {
      const std::size_t end = k + 1 < mesh.parts.size() ? mesh.parts[k + 1] : mesh.indices.size();
      jobs.push_back({i, k, end - mesh.parts[k]});
    }
  }
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.corners > b.corners; });
  std::vector<const std::vector<std::uint8_t>*> seams;
  for (auto& [key, gathered] : shore.parts) seams.push_back(&shore.seams[key]);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      const Job& job = jobs[j];
      const render::Mesh& mesh = *shores[job.shore].mesh;
      const std::span<const std::uint32_t> corners(mesh.indices.data() + mesh.parts[job.part], job.corners);
      shores[job.shore].forms[job.part] = forest_shore::cell_forms(mesh, corners, *seams[job.shore]);
    }
  };
  if (!jobs.empty()) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, LEVEL_WORKERS);
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < count; ++k) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
  }
  for (Shore& s : shores) {
    render::Mesh& mesh = *s.mesh;
    if (!s.clusters) {
      // The near forms stand as the mesh's triangles while the clusters are made of them.
      std::vector<std::uint32_t> full = std::move(mesh.indices);
      const std::vector<std::uint32_t> full_parts = mesh.parts;
      mesh.indices.clear();
      std::vector<std::vector<std::uint32_t>> far(s.forms.size());
      for (std::size_t k = 0; k < s.forms.size(); ++k) {
        mesh.parts[k] = static_cast<std::uint32_t>(mesh.indices.size());
        mesh.indices.insert(mesh.indices.end(), s.forms[k].near.begin(), s.forms[k].near.end());
        far[k] = std::move(s.forms[k].far);
      }
      std::optional<render::ClusteredMesh> cells = forest_shore::cell_clusters(mesh, far);
      if (!cells) {  // drawn as it came, its clusters made at upload
        mesh.indices = std::move(full);
        mesh.parts = full_parts;
        continue;
      }
      s.clusters = std::make_shared<const render::ClusteredMesh>(std::move(*cells));
      std::lock_guard lock(made.mutex);
      made.by_key.emplace(s.level_id, s.clusters);
    }
    take_near_forms(mesh, *s.clusters);
    mesh.made_clusters = s.clusters;
  }
}

// The clusters and levels of detail of every mesh added since `before`, made on workers with the build
// (render::make_clusters, or the ones an earlier build made of an equal mesh), so the first frame that
// draws them only copies them up.
void make_levels_ahead(render::Store<render::Mesh>& meshes, const std::vector<std::uint32_t>& before) {
  std::vector<render::Mesh*> added;
  for (std::size_t i = 0; i < meshes.slots.size(); ++i) {
    auto& slot = meshes.slots[i];
    const bool held_before = i < before.size() && before[i] == slot.generation;
    if (slot.value && !held_before && !slot.value->made_clusters) added.push_back(&*slot.value);
  }
  // The biggest first, so no worker is left with a big one at the end.
  const auto size = [](const render::Mesh* m) { return m->positions.size() + m->indices.size(); };
  std::sort(added.begin(), added.end(), [&size](const render::Mesh* a, const render::Mesh* b) { return size(a) > size(b); });
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, LEVEL_WORKERS);
  // A mesh of parts (the grass, one mesh per material) may hold more work than all the others: those of
  // at least a part per worker are made first, one after another, every worker sharing its parts; then
  // the rest, a mesh per worker.
  const auto first_alone = std::stable_partition(added.begin(), added.end(), [count](const render::Mesh* m) {
    return m->parts.size() >= count;
  });
  for (auto it = added.begin(); it != first_alone; ++it) (*it)->made_clusters = levels_of(**it, count);
  std::atomic<std::size_t> next{static_cast<std::size_t>(first_alone - added.begin())};
  const auto work = [&] {
    for (std::size_t i = next++; i < added.size(); i = next++) added[i]->made_clusters = levels_of(*added[i], 1);
  };
  std::vector<std::thread> workers;
  for (unsigned k = 1; k < count; ++k) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
}

// The embedded tables and shapes the build reads after its first materials (the albedo, the terrain, the
// grass, life, dens, landmarks, trails), built once a process: a first build has them made on three other
// threads while it spawns its meshes and makes the shore's levels.
void make_early_statics() {
  std::ignore = albedo_mips();
  std::ignore = TERRAIN_MESHES.get();
}

void make_grass() { std::ignore = EMBEDDED_GRASS.get(); }

void make_late_tables() {
  std::ignore = GEOMETRY.get();
  std::ignore = forest_life::placements();
  std::ignore = forest_dens::den_ground();
  std::ignore = forest_dens::den_layout();
  std::ignore = forest_landmarks::landmarks();
  std::ignore = forest_trails::trail_grid();
  forest_dens::make_den_grounds();
  std::ignore = EMBEDDED_LIFE.get();
}

// The birds' manifest meshes with their names, each through the mesh cache (added on first use).
forest_dens::NamedMeshes bird_meshes(const Manifest& manifest, std::span<const std::uint8_t> blob,
                                     std::vector<std::optional<render::Handle<render::Mesh>>>& cache, engine::Assets& assets) {
  forest_dens::NamedMeshes named;
  for (std::size_t i = 0; i < manifest.meshes.size(); ++i) {
    const MeshRecord& mesh = manifest.meshes[i];
    if (!is_zizavuvoza(mesh)) continue;
    if (!cache[i]) {
      cache[i] = engine::add_scene_asset(assets.meshes, detailed_from(mesh_from_buffers(read_mesh(blob, mesh)), BIRD_LOD_DISTANCES));
    }
    named.emplace_back(mesh.name, *cache[i]);
  }
  return named;
}

}  // namespace

const std::vector<world::ColliderBox>& crown_boxes() { return CROWN_BOXES.get(); }

PositionKey position_key(const std::array<float, 3>& p) {
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2])};
}

float cedar_sink(std::span<const glm::vec3> foot, const ObjectRecord& object) {
  const glm::quat q = rotation_of(object.rotation);
  const glm::vec3 position = vec3_of(object.position), scale = vec3_of(object.scale);
  float lowest = std::numeric_limits<float>::infinity();
  for (const glm::vec3& v : foot) {
    const glm::vec3 w = position + q * (scale * v);
    lowest = std::min(lowest, terrain_height(w.x, w.z));
  }
  return std::clamp(position.y - lowest + SINK_BELOW, 0.0f, MAX_SINK);
}

std::map<PositionKey, float> cedar_sinks(const Manifest& manifest, std::span<const std::uint8_t> blob) {
  std::map<PositionKey, float> sinks;
  std::map<std::uint64_t, std::vector<glm::vec3>> feet;  // per wood mesh, found once
  for (const ObjectRecord& object : manifest.objects) {
    const MeshRecord& mesh = checked(manifest.meshes, object.mesh, "mesh");
    if (!has_prefix(mesh.name, CEDAR_WOOD_PREFIX)) continue;
    auto [it, added] = feet.try_emplace(object.mesh);
    if (added) it->second = base_vertices(mesh, blob, lowest_y(blob, mesh));
    sinks[position_key(object.position)] = cedar_sink(it->second, object);
  }
  return sinks;
}

Placement placement(const ObjectRecord& object, const MeshRecord& mesh, const std::map<PositionKey, float>& sinks) {
  Placement p;
  p.transform.rotation = rotation_of(object.rotation);
  p.transform.translation = vec3_of(object.position);
  p.transform.scale = vec3_of(object.scale);
  if (has_prefix(mesh.name, CEDAR_PREFIX)) {
    const auto it = sinks.find(position_key(object.position));
    if (it != sinks.end()) p.transform.translation.y -= it->second;
  }
  const bool undergrowth = has_prefix(mesh.name, FERN_PREFIX) || has_prefix(mesh.name, SEDGE_PREFIX);
  // The ground casts no shadow: the valley's gentle slopes barely shade themselves under this sun, and
  // its hundreds of thousands of triangles would fill both cascades.
  p.casts_shadow = !has_prefix(mesh.name, SHORE_PREFIX) && !has_prefix(mesh.name, CREEK_PREFIX) &&
                   !has_prefix(mesh.name, TERRAIN_PREFIX);
  if (undergrowth) {
    p.fade_start = p.fade_end = UNDERGROWTH_RANGE;
  } else {
    p.fade_start = object.range - FADE_BAND;
    p.fade_end = object.range;
  }
  return p;
}

std::optional<forest_look::ForestSurface> surface_of(std::uint8_t surface_class) {
  if (surface_class > static_cast<std::uint8_t>(forest_look::ForestSurface::Terrain)) return std::nullopt;
  return static_cast<forest_look::ForestSurface>(surface_class);
}

render::Image albedo_image() {
  forest_albedo::Picture picture = forest_albedo::decode_albedo();
  render::Image image;
  image.size = {picture.width, picture.height};
  image.format = render::TextureFormat::Rgba8Srgb;
  image.data = std::move(picture.data);
  level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Srgb);
  return image;
}

void build(ecs::Commands& commands, engine::Assets& assets) {
  const std::vector<std::uint32_t> before = held_meshes(assets.meshes);
  std::thread early_statics(make_early_statics);
  std::thread grass_ahead(make_grass);
  std::thread late_tables(make_late_tables);
  const Manifest& manifest = maps::forest::manifest();
  const std::vector<std::uint8_t>& blob = GEOMETRY.get();
  const render::Handle<render::Image> albedo = engine::add_scene_asset(assets.images, render::Image(albedo_mips()));
  const std::vector<render::Handle<render::StandardMaterial>> materials =
      forest_materials(manifest.materials, assets.materials, albedo);
  std::vector<std::uint8_t> classes;
  classes.reserve(manifest.materials.size());
  for (const MaterialRecord& m : manifest.materials) classes.push_back(sound::forest_floor::surface_class(m.name, m.terrain));
  std::vector<std::optional<render::Handle<render::Mesh>>> cache(manifest.meshes.size());
  forest_gather::PartMeshes parts;
  ShoreCells shore;
  ShelledParts shelled;
  spawn_objects(commands, assets, parts, shore, shelled, manifest, blob, materials, classes, MESH_BOUNDS.get(),
                TERRAIN_MESHES.get(), cache);
  make_shelled_levels(parts, shelled);
  forest_gather::spawn_parts(commands, assets, std::move(parts));
  {
    // The levels of the meshes added so far are made on workers of their own while the shore's are: the
    // store is not touched until both are done.
    std::thread object_levels(make_levels_ahead, std::ref(assets.meshes), std::cref(before));
    make_shore_levels(shore);
    object_levels.join();
  }
  forest_gather::spawn_parts(commands, assets, std::move(shore.parts));
  forest_grass::spawn_grass(commands, assets, EMBEDDED_GRASS.get());

  std::optional<render::Handle<render::StandardMaterial>> lantern;
  for (std::size_t i = 0; i < manifest.materials.size() && !lantern; ++i) {
    if (is_lantern_material(manifest.materials[i].name)) lantern = materials[i];
  }
  const glm::vec3 start = maps::forest_start_point();
  early_statics.join();
  grass_ahead.join();
  late_tables.join();
  const forest_life::LifeMaterials life = forest_life::spawn_gathered_life(commands, assets, EMBEDDED_LIFE.get(), lantern);
  forest_landmarks::spawn_landmarks(commands, assets, life.vegetation, life.glow);
  forest_dens::spawn_dens(commands, assets, bird_meshes(manifest, blob, cache, assets));
  forest_trails::spawn_cairns(commands, assets, forest_trails::build_cairns(forest_trails::trail_grid(), {start.x, start.z}),
                              life.vegetation, life.glow);
  spawn_ground_fog(commands);
  make_levels_ahead(assets.meshes, before);
}

render::Color fog_colour() {
  const auto& h = forest_look::forest_sky().horizon_linear;
  return render::Color{HORIZON_GAIN * h[0], HORIZON_GAIN * h[1], HORIZON_GAIN * h[2], 1.0f};
}

glm::quat sun_rotation() {
  const auto& t = forest_look::forest_sky().toward_sun;
  const glm::vec3 toward(t[0], t[1], t[2]);
  return math::look_rotation(-toward / glm::length(toward), glm::vec3(0.0f, 1.0f, 0.0f));
}

render::DistanceFog forest_distance_fog() {
  render::DistanceFog fog;
  fog.color = fog_colour();
  fog.directional_light_color = fog_sun_colour();
  fog.directional_light_exponent = FOG_SUN_EXPONENT;
  fog.falloff = render::FogFalloff::Linear;
  fog.start = FOG_START;
  fog.end = FOG_END;
  return fog;
}

namespace {

// The views: the start toward the halo, spawn 0 toward the start, den 0 (from afar and looking up, so
// that its circling birds show over its floor), the creek, the halo's glade,
// the valley from above; the start scoped.
constexpr ForestView VIEWS[] = {
    {"start", {-10.0f, 58.0f}, {11.0f, -35.0f}},
    {"spawn0", {0.0f, -140.0f}, {-10.0f, 58.0f}},
    {"den0", {120.0f, 92.0f}, {120.0f, 122.0f}, 22.0f, 1.2f, 18.0f},
    {"creek", {6.0f, 0.0f}, {14.0f, 50.0f}},
    {"halo", {9.0f, -6.0f}, {11.0f, -35.0f}, 1.7f, 1.2f},
    {"valley", {0.0f, 150.0f}, {0.0f, 20.0f}, 45.0f},
    {"scoped", {-10.0f, 58.0f}, {11.0f, -35.0f}, 1.7f, SCOPED_FOV},
};

}  // namespace

std::span<const ForestView> forest_views() { return VIEWS; }

math::Transform view_transform(const ForestView& v) {
  const glm::vec3 eye(v.eye.x, forest_life::ground_height(v.eye.x, v.eye.y) + v.eye_height, v.eye.y);
  const glm::vec3 target(v.target.x, forest_life::ground_height(v.target.x, v.target.y) + v.target_height, v.target.y);
  return math::Transform{eye, math::look_rotation(target - eye), glm::vec3(1.0f)};
}

void stage_light(ecs::World& world, bool shadow_high) {
  world.insert_resource(engine::ClearColor{fog_colour()});
  world.insert_resource(engine::AmbientLight{ambient_colour(), AMBIENT_BRIGHTNESS});
  world.insert_resource(engine::DirectionalLightShadowMap{shadow_high ? 4096u : 2048u});
  render::DirectionalLight sun;
  sun.color = sun_colour();
  sun.illuminance = SUN_ILLUMINANCE;
  sun.shadows = true;
  sun.cascades = render::CascadeConfig{shadow_high ? 4u : 2u, 0.1f, shadow_high ? 12.0f : 24.0f, SHADOW_REACH, 0.2f};
  const math::Transform at{glm::vec3(0.0f), sun_rotation(), glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, maps::sky::SceneLight{}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

render::Color fog_sun_colour() { return render::srgb(1.0f, 0.86f, 0.66f, 0.5f); }
render::Color ambient_colour() { return render::srgb(0.65f, 0.78f, 0.86f, 1.0f); }
render::Color sun_colour() { return render::srgb(1.0f, 0.88f, 0.72f, 1.0f); }

void environment(ecs::Res<Settings> settings, ecs::OptResMut<engine::ClearColor> clear,
                 ecs::OptResMut<engine::AmbientLight> ambient,
                 ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<maps::sky::SceneLight>> suns,
                 ecs::Query<engine::Camera> cameras) {
  if (!settings.is_changed() || settings->map != MapId::LanternWilds) return;
  const render::Color fog = fog_colour();
  cameras.each([&](ecs::Mut<engine::Camera> camera) {
    const std::optional<render::DistanceFog>& have = camera.get().camera.fog;
    if (!have) return;
    render::DistanceFog next = *have;
    next.color = fog;
    next.directional_light_color = fog_sun_colour();
    next.directional_light_exponent = FOG_SUN_EXPONENT;
    next.falloff = render::FogFalloff::Linear;
    next.start = FOG_START;
    next.end = FOG_END;
    const render::DistanceFog& old = *have;
    if (old.color != next.color || old.directional_light_color != next.directional_light_color ||
        old.directional_light_exponent != next.directional_light_exponent || old.falloff != next.falloff ||
        old.start != next.start || old.end != next.end) {
      camera->camera.fog = next;
    }
  });
  if (clear && clear.get().color != fog) clear->color = fog;
  if (ambient && (ambient.get().color != ambient_colour() || ambient.get().brightness != AMBIENT_BRIGHTNESS)) {
    ambient->color = ambient_colour();
    ambient->brightness = AMBIENT_BRIGHTNESS;
  }
  const glm::quat rotation = sun_rotation();
  suns.each([&](ecs::Mut<engine::DirectionalLight> sun, ecs::Mut<math::Transform> at) {
    if (sun.get().light.color != sun_colour() || sun.get().light.illuminance != SUN_ILLUMINANCE) {
      sun->light.color = sun_colour();
      sun->light.illuminance = SUN_ILLUMINANCE;
    }
    if (at.get().rotation != rotation) at->rotation = rotation;
  });
}

}  // namespace maps::forest
