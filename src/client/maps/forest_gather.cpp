#include "client/maps/forest_gather.h"

#include <utility>

#include "game/world/world_entity.h"

namespace maps::forest_gather {

namespace {

// Which of the lists a part's vertices bring, one bit a list.
std::uint32_t attribute_bits(const render::Mesh& m) {
  return (m.normals.empty() ? 0u : 1u) | (m.uv0.empty() ? 0u : 2u) | (m.uv1.empty() ? 0u : 4u) |
         (m.tangents.empty() ? 0u : 8u) | (m.colors.empty() ? 0u : 16u);
}

template <class T>
void append(std::vector<T>& into, std::vector<T>&& from) {
  into.insert(into.end(), from.begin(), from.end());
}

void spawn_piece(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> mesh,
                 render::Handle<render::StandardMaterial> material, std::optional<std::uint32_t> part, Piece&& piece) {
  engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
  drawn.item.casts_shadows = piece.casts_shadows;
  drawn.item.drawn_last = piece.drawn_last;
  drawn.item.part = part;
  auto spawned = commands.spawn(world::WorldEntity{}, std::move(drawn), piece.at, ecs::GlobalTransform{math::to_matrix(piece.at)});
  if (piece.range) spawned.insert(*piece.range);
  if (piece.surface) spawned.insert(*piece.surface);
}

}  // namespace

std::optional<PartRef> add_part(PartMeshes& meshes, render::Mesh& mesh, render::Handle<render::StandardMaterial> material) {
  const std::size_t n = mesh.positions.size();
  const auto fits = [n](const auto& list) { return list.empty() || list.size() == n; };
  if (mesh.topology != render::Topology::Triangles || mesh.indices.empty() || mesh.indices.size() % 3 != 0 ||
      !mesh.joints.empty() || !mesh.parts.empty() || !fits(mesh.normals) || !fits(mesh.uv0) || !fits(mesh.uv1) ||
      !fits(mesh.tangents) || !fits(mesh.colors)) {
    return std::nullopt;
  }
  const bool chosen = mesh.triangle_levels.size() == mesh.indices.size() / 3;
  GatherKey key{material, attribute_bits(mesh), mesh.lod_distances, mesh.cluster_cell, chosen, mesh.render_only};
  Gathered& into = meshes[key];
  render::Mesh& all = into.mesh;
  if (all.parts.empty()) {
    all.lod_distances = mesh.lod_distances;
    all.cluster_cell = mesh.cluster_cell;
    all.render_only = mesh.render_only;
  }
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

void place(PartMeshes& meshes, const PartRef& part, Piece piece) { meshes[part.key].pieces.emplace_back(part.part, std::move(piece)); }

void gather(ecs::Commands& commands, engine::Assets& assets, PartMeshes& meshes, render::Mesh&& mesh,
            render::Handle<render::StandardMaterial> material, Piece piece) {
  if (const std::optional<PartRef> part = add_part(meshes, mesh, material)) {
    place(meshes, *part, std::move(piece));
    return;
  }
  spawn_piece(commands, assets, engine::add_scene_asset(assets.meshes, std::move(mesh)), material, std::nullopt, std::move(piece));
}

void spawn_parts(ecs::Commands& commands, engine::Assets& assets, PartMeshes&& meshes) {
  for (auto& [key, gathered] : meshes) {
    const render::Handle<render::StandardMaterial> material = std::get<0>(key);
    const render::Handle<render::Mesh> mesh = engine::add_scene_asset(assets.meshes, std::move(gathered.mesh));
    for (auto& [part, piece] : gathered.pieces) spawn_piece(commands, assets, mesh, material, part, std::move(piece));
  }
  meshes.clear();
}

}  // namespace maps::forest_gather
