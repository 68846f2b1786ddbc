/*
 * Turns two embedded pictures and a size into the entities of one carriage. build_carriage drives
 * the work: carriage_material takes each picture from a cache that lasts as long as the program,
 * carriage_meshes forms the six faces through push_face, and the results become children of a root
 * that has no mesh of its own. decode_pictures fills the same cache ahead of a build, which then
 * finds its pictures ready.
 */
#include "client/maps/shuttle.h"

#include <mutex>

#include <glm/geometric.hpp>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/effects/box_surface.h"
#include "client/level_surfaces/faces.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/scene.h"
#include "engine/render/image_decode.h"

namespace maps::shuttle {
namespace {

// The decoded pictures with their mip chains, made once a run; each build's assets refer to their shared bytes.
const render::Image& decoded_picture(std::span<const std::uint8_t> png) {
  static std::mutex lock;
  static std::vector<std::pair<const std::uint8_t*, render::Image>> cache;
  // Held through the decoding too, so a second thread asking for the same picture waits and then
  // finds it in the cache.
  const std::lock_guard guard(lock);
  for (const auto& [key, image] : cache) {
    // The key is the address of the bytes, not their content, which suits embedded data that stays
    // in one place for the whole run.
    if (key == png.data()) return image;
  }
  render::DecodedImage decoded = render::decode_image(png, render::ImageEncoding::Srgb);
  if (!decoded.image) fatal::end("carriage texture must decode", decoded.error);
  render::Image image = std::move(*decoded.image);
  level_surfaces::build_mip_chain(image, render::Filter::Nearest, level_surfaces::MipMode::Srgb);
  cache.emplace_back(png.data(), render::share_pixels(std::move(image)));
  return cache.back().second;
}

}  // namespace

void decode_pictures() {
  decoded_picture(assets::carriage_side());
  decoded_picture(assets::carriage_end());
}

level_surfaces::MaterialHandle carriage_material(engine::Assets& assets, std::span<const std::uint8_t> png) {
  render::StandardMaterial material;
  material.base_color_texture = engine::add_scene_asset(assets.images, decoded_picture(png));
  material.perceptual_roughness = 0.42f;
  material.metallic = 0.25f;
  return engine::add_scene_asset(assets.materials, material);
}

// u and v must be non-zero and not parallel, or the cross product has no direction to normalise.
// Every face gets four vertices of its own, so neighbouring faces keep separate normals and a hard
// edge.
void push_face(render::Mesh& mesh, glm::vec3 origin, glm::vec3 u, glm::vec3 v) {
  const glm::vec3 normal = glm::normalize(glm::cross(u, v));
  // Taken before the corners are appended: the second face of a mesh starts at k = 4 and gets the
  // indices 4, 5, 6, 4, 6, 7.
  const auto k = static_cast<std::uint32_t>(mesh.positions.size());
  const glm::vec3 corners[] = {origin, origin + u, origin + u + v, origin + v};
  const glm::vec2 uvs[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    mesh.positions.push_back(corners[i]);
    mesh.normals.push_back(normal);
    mesh.uv0.push_back(uvs[i]);
  }
  mesh.indices.insert(mesh.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
}

// Each origin and pair of edges is chosen so that u x v points out of the car and u runs to the
// right seen from outside, which keeps the pictures unmirrored. For size (3, 3, 12) the first side
// starts at (1.5, -1.5, 6), and (0, 0, -12) x (0, 3, 0) = (36, 0, 0) gives the normal +X.
std::array<render::Mesh, 3> carriage_meshes(glm::vec3 size) {
  const float w = size.x, h = size.y, l = size.z;
  const float a = w / 2, b = h / 2, c = l / 2;
  std::array<render::Mesh, 3> meshes;
  push_face(meshes[0], {a, -b, c}, {0, 0, -l}, {0, h, 0});
  push_face(meshes[0], {-a, -b, -c}, {0, 0, l}, {0, h, 0});
  push_face(meshes[1], {-a, -b, c}, {w, 0, 0}, {0, h, 0});
  push_face(meshes[1], {a, -b, -c}, {-w, 0, 0}, {0, h, 0});
  push_face(meshes[2], {-a, b, c}, {w, 0, 0}, {0, 0, -l});
  push_face(meshes[2], {-a, -b, -c}, {w, 0, 0}, {0, 0, l});
  return meshes;
}

ecs::Entity build_carriage(ecs::Commands& commands, engine::Assets& assets, glm::vec3 centre, glm::vec3 size,
                           level_surfaces::MaterialHandle paint) {
  const level_surfaces::MaterialHandle side = carriage_material(assets, assets::carriage_side());
  const level_surfaces::MaterialHandle end = carriage_material(assets, assets::carriage_end());
  const math::Transform at{centre, {1, 0, 0, 0}, glm::vec3(1.0f)};
  const ecs::GlobalTransform placed{math::to_matrix(at)};
  ecs::EntityCommands root = commands.spawn(MapScene{}, ShuttleCar{}, at, placed, engine::Visibility::Inherited);
  std::array<render::Mesh, 3> meshes = carriage_meshes(size);
  // Matched to the meshes by index, so the order must stay that of carriage_meshes.
  const level_surfaces::MaterialHandle materials[] = {side, end, paint};
  root.with_children([&](ecs::ChildBuilder& children) {
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      // Children carry the root's placement until transform propagation runs, so a still drawn
      // straight after the build shows the car where it stands.
      const auto mesh = engine::add_scene_asset(assets.meshes, level_surfaces::add_tangents(std::move(meshes[i])));
      children.spawn(MapScene{}, engine::held_mesh3d(assets, mesh, materials[i]), math::Transform{}, placed);
    }
    // What shots land on: the car's box, scaled on a child so that the root's meshes keep their size.
    const math::Transform box{glm::vec3(0.0f), {1, 0, 0, 0}, size};
    // The root's matrix comes first in the product: with size (3, 3, 12) the unit cube's corner
    // (0.5, 0.5, 0.5) becomes (1.5, 1.5, 6) and is then moved by the centre.
    children.spawn(MapScene{}, effects::BoxSurface{}, box, ecs::GlobalTransform{placed.matrix * math::to_matrix(box)});
  });
  return root.id();
}

}  // namespace maps::shuttle
