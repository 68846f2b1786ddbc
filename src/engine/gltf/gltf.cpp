#include "engine/gltf/gltf.h"

#include <cstdio>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

namespace gltf {
namespace {

constexpr std::string_view kScheme = "embedded://";
constexpr std::string_view kLabel = "#Scene";

// The elements of an accessor as floats (normalised integers scaled to 0..1), `width` per element.
bool read_floats(const tinygltf::Model& model, int accessor_index, int width, std::vector<float>& out, std::string& error) {
  if (accessor_index < 0 || accessor_index >= static_cast<int>(model.accessors.size())) return error = "accessor out of range", false;
  const tinygltf::Accessor& a = model.accessors[accessor_index];
  if (a.sparse.isSparse) return error = "sparse accessors are not read", false;
  const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  if (components < width - 1 || components > 4) return error = "accessor of the wrong shape", false;
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) return error = "buffer view out of range", false;
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return error = "buffer out of range", false;
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  if (size <= 0) return error = "unknown component type", false;
  const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size) * components;
  const std::size_t start = view.byteOffset + a.byteOffset;
  if (a.count > 0 && start + stride * (a.count - 1) + static_cast<std::size_t>(size) * components > data.size())
    return error = "accessor runs past its buffer", false;
  out.assign(a.count * width, 1.0f);  // a missing fourth colour component is opaque
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + stride * i;
    for (int c = 0; c < std::min(components, width); ++c) {
      float v = 0.0f;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p + 4 * c, 4); break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = p[c] / 255.0f; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t u;
          std::memcpy(&u, p + 2 * c, 2);
          v = u / 65535.0f;
          break;
        }
        default: return error = "unsupported component type", false;
      }
      out[i * width + c] = v;
    }
  }
  return true;
}

bool read_indices(const tinygltf::Model& model, int accessor_index, std::vector<std::uint32_t>& out, std::string& error) {
  const tinygltf::Accessor& a = model.accessors.at(accessor_index);
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) return error = "buffer view out of range", false;
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  const std::vector<unsigned char>& data = model.buffers.at(view.buffer).data;
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size);
  const std::size_t start = view.byteOffset + a.byteOffset;
  if (size <= 0 || (a.count > 0 && start + stride * (a.count - 1) + size > data.size())) return error = "index accessor runs past its buffer", false;
  out.resize(a.count);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + stride * i;
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i] = p[0]; break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t u;
        std::memcpy(&u, p, 2);
        out[i] = u;
        break;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out[i], p, 4); break;
      default: return error = "unsupported index type", false;
    }
  }
  return true;
}

// Gives every triangle its own three vertices and its face normal (a face without area faces up).
void flat_normals(render::Mesh& mesh) {
  render::Mesh flat;
  flat.topology = mesh.topology;
  const std::size_t corners = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
  auto index = [&](std::size_t c) { return mesh.indices.empty() ? static_cast<std::uint32_t>(c) : mesh.indices[c]; };
  for (std::size_t t = 0; t + 2 < corners; t += 3) {
    const std::uint32_t v[3] = {index(t), index(t + 1), index(t + 2)};
    const glm::vec3 cross = glm::cross(mesh.positions[v[1]] - mesh.positions[v[0]], mesh.positions[v[2]] - mesh.positions[v[0]]);
    const float len = glm::length(cross);
    const glm::vec3 n = len > 0.0f && std::isfinite(len) ? cross / len : glm::vec3(0, 1, 0);
    for (const std::uint32_t i : v) {
      flat.indices.push_back(static_cast<std::uint32_t>(flat.positions.size()));
      flat.positions.push_back(mesh.positions[i]);
      flat.normals.push_back(n);
      if (!mesh.uv0.empty()) flat.uv0.push_back(mesh.uv0[i]);
      if (!mesh.colors.empty()) flat.colors.push_back(mesh.colors[i]);
      if (!mesh.tangents.empty()) flat.tangents.push_back(mesh.tangents[i]);
    }
  }
  mesh = std::move(flat);
}

bool read_primitive(const tinygltf::Model& model, const tinygltf::Primitive& p, Primitive& out, std::string& error) {
  if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return error = "only triangle primitives are read", false;
  const auto attribute = [&p](const char* name) {
    const auto found = p.attributes.find(name);
    return found == p.attributes.end() ? -1 : found->second;
  };
  std::vector<float> values;
  render::Mesh& mesh = out.mesh;
  if (!read_floats(model, attribute("POSITION"), 3, values, error)) return false;
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) mesh.positions.emplace_back(values[i], values[i + 1], values[i + 2]);
  const std::size_t n = mesh.positions.size();
  if (attribute("NORMAL") >= 0) {
    if (!read_floats(model, attribute("NORMAL"), 3, values, error) || values.size() != 3 * n) return error = "normals do not match positions", false;
    for (std::size_t i = 0; i < values.size(); i += 3) mesh.normals.emplace_back(values[i], values[i + 1], values[i + 2]);
  }
  if (attribute("TEXCOORD_0") >= 0) {
    if (!read_floats(model, attribute("TEXCOORD_0"), 2, values, error) || values.size() != 2 * n) return error = "texture coordinates do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 2) mesh.uv0.emplace_back(values[i], values[i + 1]);
  }
  if (attribute("COLOR_0") >= 0) {
    if (!read_floats(model, attribute("COLOR_0"), 4, values, error) || values.size() != 4 * n) return error = "colours do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 4) mesh.colors.emplace_back(values[i], values[i + 1], values[i + 2], values[i + 3]);
  }
  if (p.indices >= 0 && !read_indices(model, p.indices, mesh.indices, error)) return false;
  for (const std::uint32_t i : mesh.indices) {
    if (i >= n) return error = "an index past the vertices", false;
  }
  if (mesh.normals.empty()) flat_normals(mesh);
  out.material = p.material;
  return true;
}

math::Transform node_transform(const tinygltf::Node& node) {
  math::Transform t{};
  if (node.matrix.size() == 16) {
    glm::dmat4 m = glm::make_mat4(node.matrix.data());
    glm::dvec3 scale, translation, skew;
    glm::dvec4 perspective;
    glm::dquat rotation;
    if (glm::decompose(m, scale, rotation, translation, skew, perspective)) {
      t.translation = glm::vec3(translation);
      t.rotation = glm::quat(rotation);
      t.scale = glm::vec3(scale);
    }
    return t;
  }
  if (node.translation.size() == 3) t.translation = {node.translation[0], node.translation[1], node.translation[2]};
  if (node.rotation.size() == 4) t.rotation = glm::quat(static_cast<float>(node.rotation[3]), node.rotation[0], node.rotation[1], node.rotation[2]);
  if (node.scale.size() == 3) t.scale = {node.scale[0], node.scale[1], node.scale[2]};
  return t;
}

render::StandardMaterial standard(const tinygltf::Material& m) {
  render::StandardMaterial out;
  const auto& pbr = m.pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4) {
    out.base_color = render::Color{static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                                   static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
  }
  out.metallic = static_cast<float>(pbr.metallicFactor);
  out.perceptual_roughness = static_cast<float>(pbr.roughnessFactor);
  if (m.emissiveFactor.size() == 3) {
    out.emissive = render::Color{static_cast<float>(m.emissiveFactor[0]), static_cast<float>(m.emissiveFactor[1]),
                                 static_cast<float>(m.emissiveFactor[2]), 1.0f};
  }
  out.double_sided = m.doubleSided;
  if (m.doubleSided) out.cull = render::Cull::None;
  if (m.alphaMode == "MASK") {
    out.alpha_mode = render::AlphaMode::Mask;
    out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
  } else if (m.alphaMode == "BLEND") {
    out.alpha_mode = render::AlphaMode::Blend;
  }
  return out;
}

}  // namespace

Parsed parse(std::span<const std::uint8_t> bytes, int index) {
  tinygltf::TinyGLTF loader;
  loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
  tinygltf::Model model;
  std::string error, warning;
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), static_cast<unsigned>(bytes.size()), "")
                         : loader.LoadASCIIFromString(&model, &error, &warning, reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<unsigned>(bytes.size()), "");
  if (!ok) return {nullptr, error.empty() ? "not a glTF file" : error};
  if (model.scenes.empty()) return {nullptr, "the file has no scene"};
  if (index < 0) index = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (index >= static_cast<int>(model.scenes.size())) return {nullptr, "the file has no scene " + std::to_string(index)};
  auto scene = std::make_shared<Scene>();
  for (const tinygltf::Material& m : model.materials) scene->materials.push_back({m.name, standard(m)});
  // Mesh i's primitives, read once however many nodes use the mesh.
  std::vector<std::vector<std::uint32_t>> mesh_primitives(model.meshes.size());
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    for (const tinygltf::Primitive& p : model.meshes[m].primitives) {
      Primitive read;
      if (!read_primitive(model, p, read, error)) return {nullptr, "mesh " + std::to_string(m) + ": " + error};
      if (read.material >= static_cast<int>(scene->materials.size())) read.material = -1;
      mesh_primitives[m].push_back(static_cast<std::uint32_t>(scene->primitives.size()));
      scene->primitives.push_back(std::move(read));
    }
  }
  for (const tinygltf::Node& n : model.nodes) {
    Node node;
    node.name = n.name;
    node.transform = node_transform(n);
    if (n.mesh >= 0 && n.mesh < static_cast<int>(mesh_primitives.size())) node.primitives = mesh_primitives[n.mesh];
    for (const int c : n.children) {
      if (c < 0 || c >= static_cast<int>(model.nodes.size())) return {nullptr, "a child node out of range"};
      node.children.push_back(static_cast<std::uint32_t>(c));
    }
    node.extras = n.extras_json_string;
    scene->nodes.push_back(std::move(node));
  }
  for (const int r : model.scenes[index].nodes) {
    if (r < 0 || r >= static_cast<int>(model.nodes.size())) return {nullptr, "a scene node out of range"};
    scene->roots.push_back(static_cast<std::uint32_t>(r));
  }
  return {scene, {}};
}

std::optional<ScenePath> parse_scene_path(std::string_view text) {
  if (!text.starts_with(kScheme)) return std::nullopt;
  text.remove_prefix(kScheme.size());
  ScenePath out;
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos) {
    out.path = std::string(text);
    return out;
  }
  const std::string_view label = text.substr(hash);
  if (!label.starts_with(kLabel) || label.size() == kLabel.size() || label.size() > kLabel.size() + 6) return std::nullopt;
  int scene = 0;
  for (const char c : label.substr(kLabel.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    scene = scene * 10 + (c - '0');
  }
  out.path = std::string(text.substr(0, hash));
  out.scene = scene;
  return out;
}

std::string scene_path(std::string_view path, int scene) {
  return std::string(kScheme) + std::string(path) + std::string(kLabel) + std::to_string(scene);
}

std::vector<ecs::Entity> spawn_scene(ecs::Commands& commands, engine::Assets& assets, const Scene& scene, ecs::Entity parent,
                                     const glm::mat4& parent_global, const std::function<void(ecs::EntityCommands&)>& on_spawn) {
  std::vector<render::Handle<render::StandardMaterial>> materials;
  for (const Material& m : scene.materials) materials.push_back(assets.materials.add(m.material));
  const render::Handle<render::StandardMaterial> fallback = assets.materials.add(render::StandardMaterial{});
  std::vector<std::optional<render::Handle<render::Mesh>>> meshes(scene.primitives.size());
  std::vector<ecs::Entity> roots;
  // Nodes are visited from the roots down; a node reached twice is spawned once per path.
  auto spawn_node = [&](auto& self, std::uint32_t index, ecs::Entity under, const glm::mat4& global, int depth) -> ecs::Entity {
    const Node& node = scene.nodes[index];
    const glm::mat4 placed = global * math::to_matrix(node.transform);
    ecs::EntityCommands entity = commands.spawn(node.transform, ecs::GlobalTransform{placed});
    entity.set_parent(under);
    if (!node.extras.empty()) entity.insert(Extras{node.extras});
    if (on_spawn) on_spawn(entity);
    for (const std::uint32_t p : node.primitives) {
      const Primitive& primitive = scene.primitives[p];
      if (!meshes[p]) meshes[p] = assets.meshes.add(primitive.mesh);
      const bool named = primitive.material >= 0;
      ecs::EntityCommands drawn = commands.spawn(engine::mesh3d(*meshes[p], named ? materials[primitive.material] : fallback),
                                                 math::Transform{}, ecs::GlobalTransform{placed},
                                                 MaterialName{named ? scene.materials[primitive.material].name : std::string()});
      drawn.set_parent(entity.id());
      if (on_spawn) on_spawn(drawn);
    }
    if (depth < 64) {
      for (const std::uint32_t c : node.children) self(self, c, entity.id(), placed, depth + 1);
    }
    return entity.id();
  };
  for (const std::uint32_t r : scene.roots) roots.push_back(spawn_node(spawn_node, r, parent, parent_global, 0));
  return roots;
}

void spawn_scenes(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets, ecs::ResMut<SceneLoader> loader,
                  ecs::Res<EmbeddedFiles> files,
                  ecs::Query<ecs::Entity, const SceneRoot, ecs::Opt<const ecs::GlobalTransform>, ecs::Without<SceneSpawned>> roots) {
  if (!assets) return;
  roots.each([&](ecs::Entity e, const SceneRoot& root, const ecs::GlobalTransform* global) {
    auto job = loader->scenes.find(root.path);
    if (job == loader->scenes.end()) {
      const std::optional<ScenePath> where = parse_scene_path(root.path);
      const auto file = where ? files->files.find(where->path) : files->files.end();
      if (file == files->files.end()) {
        std::fprintf(stderr, "scene %s: no such embedded file\n", root.path.c_str());
        commands.entity(e).insert(SceneSpawned{false});
        return;
      }
      const std::span<const std::uint8_t> bytes = file->second;
      const int scene = where->scene;
      job = loader->scenes.emplace(root.path, std::async(std::launch::async, [bytes, scene] { return parse(bytes, scene); }).share()).first;
    }
    if (job->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const Parsed& parsed = job->second.get();
    if (!parsed.scene) {
      std::fprintf(stderr, "scene %s: %s\n", root.path.c_str(), parsed.error.c_str());
      commands.entity(e).insert(SceneSpawned{false});
      return;
    }
    spawn_scene(commands, *assets, *parsed.scene, e, global ? global->matrix : glm::mat4(1.0f), root.on_spawn);
    commands.entity(e).insert(SceneSpawned{true});
  });
}

void GltfPlugin::build(ecs::App& app) {
  app.init_resource<EmbeddedFiles>();
  app.init_resource<SceneLoader>();
  app.add_systems(ecs::Update, spawn_scenes);
}

}  // namespace gltf
