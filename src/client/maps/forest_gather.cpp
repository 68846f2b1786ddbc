/*
 * Merges meshes that agree on material, vertex lists and levels into one mesh with many parts, and
 * spawns an entity for each piece standing on them. Geometry enters through add_part, whose
 * returned reference lets place put pieces on that part; gather does both for a single piece and
 * spawns at once a mesh that cannot be merged. The PartMeshes map is the state they share, and it
 * has to be complete before spawn_parts, which moves everything out and empties it. gather_ahead
 * and spawn_ahead run the same path in two halves, with numbers in place of materials until the
 * second.
 */
#include "client/maps/forest_gather.h"

#include <string>
#include <utility>

#include "base/fatal/fatal.h"
#include "game/world/world_entity.h"

namespace maps::forest_gather {

namespace {

// Which of the lists a part's vertices bring, one bit a list.
std::uint32_t attribute_bits(const render::Mesh& m) {
  // Part of the key, so that two meshes merge only if they fill the same lists: normals and
  // colours alone give 1 | 16 = 17. Otherwise a merged list would fall out of step with the
  // positions.
  return (m.normals.empty() ? 0u : 1u) | (m.uv0.empty() ? 0u : 2u) | (m.uv1.empty() ? 0u : 4u) |
         (m.tangents.empty() ? 0u : 8u) | (m.colors.empty() ? 0u : 16u);
}

template <class T>
void append(std::vector<T>& into, std::vector<T>&& from) {
  // The elements are copied even from an rvalue, so the source stays filled until add_part resets
  // the mesh.
  into.insert(into.end(), from.begin(), from.end());
}

// `part` is empty for a mesh drawn on its own, and `spread` is attached only along with a surface.
void spawn_piece(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> mesh,
                 render::Handle<render::StandardMaterial> material, std::optional<std::uint32_t> part, Piece&& piece,
                 forest_look::NormalSpread spread) {
  engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
  drawn.item.casts_shadows = piece.casts_shadows;
  drawn.item.drawn_last = piece.drawn_last;
  drawn.item.part = part;
  auto spawned = commands.spawn(world::WorldEntity{}, std::move(drawn), piece.at, ecs::GlobalTransform{math::to_matrix(piece.at)});
  if (piece.range) spawned.insert(*piece.range);
  if (piece.surface) spawned.insert(*piece.surface, spread);
}

}  // namespace

std::optional<PartRef> add_part(PartMeshes& meshes, render::Mesh& mesh, render::Handle<render::StandardMaterial> material) {
  const std::size_t n = mesh.positions.size();
  // An absent list fits; a present one needs an entry for each vertex, because one index offset
  // serves all lists.
  const auto fits = [n](const auto& list) { return list.empty() || list.size() == n; };
  // Tested before anything is moved or a key is made, so a refusal leaves both the mesh and the
  // map untouched.
  if (mesh.topology != render::Topology::Triangles || mesh.indices.empty() || mesh.indices.size() % 3 != 0 ||
      !mesh.joints.empty() || !mesh.parts.empty() || !fits(mesh.normals) || !fits(mesh.uv0) || !fits(mesh.uv1) ||
      !fits(mesh.tangents) || !fits(mesh.colors)) {
    return std::nullopt;
  }
  // Levels count only with one for each triangle (12 indices need 4); a list of another length is
  // dropped.
  const bool chosen = mesh.triangle_levels.size() == mesh.indices.size() / 3;
  GatherKey key{material, attribute_bits(mesh), mesh.lod_distances, mesh.cluster_cell, chosen, mesh.render_only};
  Gathered& into = meshes[key];
  render::Mesh& all = into.mesh;
  // The first part sets these values; later parts have equal ones, as they belong to the key.
  if (all.parts.empty()) {
    all.lod_distances = mesh.lod_distances;
    all.cluster_cell = mesh.cluster_cell;
    all.render_only = mesh.render_only;
  }
  // Part number, vertex offset and first index are all read before the lists grow. After a first
  // mesh of 4 vertices and 6 indices, the next is part 1, starts at index 6, and its vertex 0
  // becomes 4.
  const auto part = static_cast<std::uint32_t>(all.parts.size());
  const auto base = static_cast<std::uint32_t>(all.positions.size());
  all.parts.push_back(static_cast<std::uint32_t>(all.indices.size()));
  for (const std::uint32_t i : mesh.indices) all.indices.push_back(base + i);
  if (chosen) append(all.triangle_levels, std::move(mesh.triangle_levels));
  append(all.positions, std::move(mesh.positions));
  append(all.normals, std::move(mesh.normals));
  append(all.uv0, std::move(mesh.uv0));
  append(all.uv1, std::move(mesh.uv1));
  append(all.tangents, std::move(mesh.tangents));
  append(all.colors, std::move(mesh.colors));
  mesh = render::Mesh{};
  return PartRef{std::move(key), part};
}

// The reference has to come from add_part on this same map: indexing with an unknown key would
// create an entry without geometry.
void place(PartMeshes& meshes, const PartRef& part, Piece piece) { meshes[part.key].pieces.emplace_back(part.part, std::move(piece)); }

void gather(ecs::Commands& commands, engine::Assets& assets, PartMeshes& meshes, render::Mesh&& mesh,
            render::Handle<render::StandardMaterial> material, Piece piece) {
  if (const std::optional<PartRef> part = add_part(meshes, mesh, material)) {
    place(meshes, *part, std::move(piece));
    return;
  }
  // Read here because the next statement moves the mesh away; the refused mesh still has its
  // normals.
  const forest_look::NormalSpread spread = piece.surface ? normal_spread(mesh.normals) : forest_look::NormalSpread::Mixed;
  spawn_piece(commands, assets, engine::add_scene_asset(assets.meshes, std::move(mesh)), material, std::nullopt, std::move(piece),
              spread);
}

void spawn_parts(ecs::Commands& commands, engine::Assets& assets, PartMeshes&& meshes) {
  for (auto& [key, gathered] : meshes) {
    const render::Handle<render::StandardMaterial> material = std::get<0>(key);
    // Each part's spread, looked at before the store takes the vertex lists (those of parts no piece
    // with a surface stands on are not looked at).
    const render::Mesh& all = gathered.mesh;
    std::vector<forest_look::NormalSpread> spreads(all.parts.size(), forest_look::NormalSpread::Mixed);
    std::vector<bool> seen(all.parts.size(), false);
    for (const auto& [part, piece] : gathered.pieces) {
      // Copies standing on one part share its spread, so its triangles are walked once.
      if (!piece.surface || part >= all.parts.size() || seen[part]) continue;
      const std::size_t start = all.parts[part];
      // A part ends where the next begins, the last at the end of the indices: starts {0, 6} with
      // 15 indices give part 1 the 9 from 6 on.
      const std::size_t end = part + 1 < all.parts.size() ? all.parts[part + 1] : all.indices.size();
      spreads[part] = normal_spread(all.normals, std::span(all.indices).subspan(start, end - start));
      seen[part] = true;
    }
    // `all` refers to a moved-from mesh after this, which is why the loop below checks against the
    // size of `spreads`.
    const render::Handle<render::Mesh> mesh = engine::add_scene_asset(assets.meshes, std::move(gathered.mesh));
    for (auto& [part, piece] : gathered.pieces) {
      const forest_look::NormalSpread spread = part < spreads.size() ? spreads[part] : forest_look::NormalSpread::Mixed;
      spawn_piece(commands, assets, mesh, material, part, std::move(piece), spread);
    }
  }
  meshes.clear();
}

void gather_ahead(Ahead& ahead, render::Mesh&& mesh, std::uint32_t material, Piece piece) {
  // The number travels in the handle's index, where spawn_ahead reads it back, so different
  // numbers keep their meshes apart.
  if (const std::optional<PartRef> part = add_part(ahead.parts, mesh, {material, 0})) {
    place(ahead.parts, *part, std::move(piece));
    return;
  }
  ahead.alone.emplace_back(std::move(mesh), material, std::move(piece));
}

void spawn_ahead(ecs::Commands& commands, engine::Assets& assets, const Ahead& ahead,
                 std::span<const render::Handle<render::StandardMaterial>> materials) {
  const auto material_of = [materials](std::uint32_t k) {
    if (k >= materials.size()) fatal::end("forest gathering", "material " + std::to_string(k) + " not given");
    return materials[k];
  };
  PartMeshes parts;
  // Copied because `ahead` is const and can be spawned again. add_part refused these meshes before
  // and does so again, so they spawn at once and `parts` stays empty.
  for (const auto& [mesh, material, piece] : ahead.alone) gather(commands, assets, parts, render::Mesh(mesh), material_of(material), piece);
  for (const auto& [key, gathered] : ahead.parts) {
    GatherKey with_material = key;
    std::get<0>(with_material) = material_of(std::get<0>(key).index);
    // Two numbers given the same handle can make equal keys; emplace would then keep the first
    // mesh and lose the other's pieces.
    if (!parts.emplace(std::move(with_material), gathered).second) fatal::end("forest gathering", "two materials given as one");
  }
  spawn_parts(commands, assets, std::move(parts));
}

forest_look::NormalSpread normal_spread(std::span<const glm::vec3> normals, std::span<const std::uint32_t> indices) {
  using forest_look::NormalSpread;
  if (normals.empty()) return NormalSpread::Mixed;
  // Exact tests, with no tolerance: any length passes, but a slight tilt fits neither case, nor
  // does a zero normal.
  const auto up = [](const glm::vec3& n) { return n.x == 0.0f && n.z == 0.0f && n.y > 0.0f; };
  const auto level = [](const glm::vec3& n) { return n.y == 0.0f && (n.x != 0.0f || n.z != 0.0f); };
  bool all_up = true, all_level = true;
  // False once neither holds: the rest need not be looked at.
  const auto see = [&](const glm::vec3& n) {
    all_up = all_up && up(n);
    all_level = all_level && level(n);
    return all_up || all_level;
  };
  if (indices.empty()) {
    for (const glm::vec3& n : normals) {
      if (!see(n)) return NormalSpread::Mixed;
    }
  } else {
    for (const std::uint32_t i : indices) {
      if (i >= normals.size() || !see(normals[i])) return NormalSpread::Mixed;
    }
  }
  // Both flags cannot hold here, since a single normal cannot have y above zero and equal to zero.
  return all_up ? NormalSpread::Up : all_level ? NormalSpread::Level : NormalSpread::Mixed;
}

}  // namespace maps::forest_gather
