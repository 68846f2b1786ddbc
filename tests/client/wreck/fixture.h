#pragma once

// A small drone model built in memory: a hull with a triangle over each rotor hub and one in the middle
// (in "body"), a second hull primitive in "accent", four rotors (the rear right one in "trim") and an eye.

#include <future>
#include <memory>

#include <glm/glm.hpp>

#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace test {

inline constexpr float HUB = 0.2f;  // the hubs stand at (+-HUB, +-HUB) in x and z

// A flat triangle about `centre` in the xz plane (y up), `size` across.
inline void add_triangle(render::Mesh& mesh, glm::vec3 centre, float size) {
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  const glm::vec3 corners[3] = {{-size, 0.0f, -size}, {size, 0.0f, -size}, {0.0f, 0.0f, size}};
  for (const glm::vec3& c : corners) {
    mesh.positions.push_back(centre + c);
    mesh.normals.push_back(glm::vec3(0.0f, 1.0f, 0.0f));
    mesh.uv0.push_back(glm::vec2(0.5f));
  }
  for (std::uint32_t i = 0; i < 3; ++i) mesh.indices.push_back(base + i);
}

// A box's twelve triangles about `centre`.
inline render::Mesh box(glm::vec3 centre, glm::vec3 size) {
  render::Mesh mesh = render::cuboid(size);
  for (glm::vec3& p : mesh.positions) p += centre;
  return mesh;
}

struct DroneParts {
  bool eye = true;
  bool rear_hubs = true;  // whether the hull has triangles over the rear hubs
};

inline gltf::Scene drone_scene(DroneParts parts = {}) {
  gltf::Scene scene;
  render::Image picture;
  picture.data = {200, 40, 20, 255};
  scene.images.push_back(picture);
  for (const char* name : {"body", "accent", "trim"}) {
    gltf::Material m;
    m.name = name;
    m.material.base_color = render::linear(0.5f, 0.5f, 0.5f);
    m.material.double_sided = true;
    if (m.name == "body") m.textures[static_cast<std::size_t>(gltf::TextureSlot::BaseColor)] = 0;
    scene.materials.push_back(m);
  }
  render::Mesh hull;
  add_triangle(hull, glm::vec3(0.0f, 0.05f, 0.0f), 0.08f);
  const glm::vec2 hubs[4] = {{-HUB, -HUB}, {HUB, -HUB}, {-HUB, HUB}, {HUB, HUB}};
  for (int h = 0; h < 4; ++h) {
    if (!parts.rear_hubs && h >= 2) continue;
    add_triangle(hull, glm::vec3(hubs[h].x, 0.0f, hubs[h].y), 0.04f);
    add_triangle(hull, glm::vec3(hubs[h].x, 0.02f, hubs[h].y), 0.03f);
  }
  scene.primitives.push_back({hull, 0});
  scene.primitives.push_back({box(glm::vec3(0.0f, 0.1f, 0.0f), glm::vec3(0.1f, 0.04f, 0.2f)), 1});
  gltf::Node hull_node;
  hull_node.name = "hull";
  hull_node.primitives = {0, 1};
  scene.nodes.push_back(hull_node);
  const char* rotors[4] = {"rotor_fl", "rotor_fr", "rotor_rl", "rotor_rr"};
  for (int h = 0; h < 4; ++h) {
    scene.primitives.push_back({box(glm::vec3(0.0f), glm::vec3(0.12f, 0.005f, 0.02f)), h == 3 ? 2 : 1});
    gltf::Node rotor;
    rotor.name = rotors[h];
    rotor.transform.translation = glm::vec3(hubs[h].x, 0.06f, hubs[h].y);
    rotor.primitives = {static_cast<std::uint32_t>(scene.primitives.size() - 1)};
    scene.nodes.push_back(rotor);
  }
  if (parts.eye) {
    scene.primitives.push_back({box(glm::vec3(0.0f), glm::vec3(0.03f)), 1});
    gltf::Node eye;
    eye.name = "eye";
    eye.transform.translation = glm::vec3(0.0f, 0.03f, -0.12f);
    eye.primitives = {static_cast<std::uint32_t>(scene.primitives.size() - 1)};
    scene.nodes.push_back(eye);
  }
  for (std::uint32_t n = 0; n < scene.nodes.size(); ++n) scene.roots.push_back(n);
  return scene;
}

// A parse that has finished with `scene`, as the loader would hand it over.
inline std::shared_future<gltf::Parsed> parsed(gltf::Scene scene) {
  std::promise<gltf::Parsed> done;
  done.set_value(gltf::Parsed{std::make_shared<const gltf::Scene>(std::move(scene)), {}});
  return done.get_future().share();
}

template <class T>
std::size_t live(const render::Store<T>& store) {
  std::size_t n = 0;
  for (const auto& slot : store.slots) n += slot.value ? 1 : 0;
  return n;
}

}  // namespace test
