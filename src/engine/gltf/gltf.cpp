/*
 * Turns the bytes of a glTF file into a Scene and spawns entities from it. request_scene starts
 * parse on a worker thread, one job per path, and spawn_scenes polls the job every Update until it
 * is ready. parse fills the lists of the Scene in an order that matters, because later steps check
 * their indices against the lists filled before. spawn_scene then adds the scene's assets to the
 * stores, or reuses those that an earlier instance still keeps alive, and builds the entity tree
 * under the root. Bad geometry or a bad node index fails the whole parse, while a bad texture,
 * skin or clip is left out with a warning.
 */
#include "engine/gltf/gltf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

#include "engine/render/clusters.h"
#include "engine/render/image_decode.h"
#include "engine/render/mip_chain.h"

namespace gltf {
namespace {

constexpr std::string_view kScheme = "embedded://";
constexpr std::string_view kLabel = "#Scene";
constexpr const char* kEmissiveStrength = "KHR_materials_emissive_strength";
constexpr const char* kClearcoat = "KHR_materials_clearcoat";
// Nodes deeper than this below a scene root are not spawned (a guard against cycles).
constexpr int kMaxDepth = 64;

// The elements of an accessor as floats (normalised integers scaled to 0..1), `width` per element.
bool read_floats(const tinygltf::Model& model, int accessor_index, int width, std::vector<float>& out, std::string& error) {
  // The comma operator stores the message and then yields false, so a single return both reports
  // and fails. The readers below use the same form.
  if (accessor_index < 0 || accessor_index >= static_cast<int>(model.accessors.size())) return error = "accessor out of range", false;
  const tinygltf::Accessor& a = model.accessors[accessor_index];
  if (a.sparse.isSparse) return error = "sparse accessors are not read", false;
  const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  // One component fewer than asked is accepted: an RGB colour read with width 4 keeps the 1.0 that
  // `out` is filled with as its alpha. Extra components are accepted too and skipped. An unknown
  // type gives -1, which is below width - 1 even for width 1, so it is refused here.
  if (components < width - 1 || components > 4) return error = "accessor of the wrong shape", false;
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) return error = "buffer view out of range", false;
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return error = "buffer out of range", false;
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  if (size <= 0) return error = "unknown component type", false;
  // A byteStride of 0 means that the elements are packed, so the step is the size of one element:
  // 12 bytes for three floats.
  const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size) * components;
  const std::size_t start = view.byteOffset + a.byteOffset;
  // The last element needs only its own bytes, not a whole stride. Ten positions of 12 bytes
  // interleaved at a stride of 32 end at start + 32 * 9 + 12 = start + 300, not start + 320. The
  // test of count keeps count - 1 from wrapping round when the accessor is empty.
  if (a.count > 0 && start + stride * (a.count - 1) + static_cast<std::size_t>(size) * components > data.size())
    return error = "accessor runs past its buffer", false;
  out.assign(a.count * width, 1.0f);  // a missing fourth colour component is opaque
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + stride * i;
    for (int c = 0; c < std::min(components, width); ++c) {
      float v = 0.0f;
      switch (a.componentType) {
        // Copied rather than read through a float pointer, since an offset taken from the file
        // need not be aligned for a float.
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
      // The place is reckoned with `width`, not with the number of components read. For RGB into
      // width 4, element 2 writes places 8, 9 and 10, and place 11 keeps its fill value.
      out[i * width + c] = v;
    }
  }
  return true;
}

// A VEC4 accessor of unsigned bytes or shorts as integers (joint numbers are not normalised).
bool read_joints(const tinygltf::Model& model, int accessor_index, std::vector<glm::u16vec4>& out, std::string& error) {
  if (accessor_index < 0 || accessor_index >= static_cast<int>(model.accessors.size())) return error = "accessor out of range", false;
  const tinygltf::Accessor& a = model.accessors[accessor_index];
  if (a.sparse.isSparse) return error = "sparse accessors are not read", false;
  if (a.type != TINYGLTF_TYPE_VEC4) return error = "joints that are not four a vertex", false;
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) return error = "buffer view out of range", false;
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return error = "buffer out of range", false;
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  // The size doubles as the type check: 0 marks a component type that is refused on the next line.
  const int size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? 1 : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2 : 0;
  if (size == 0) return error = "joints that are not unsigned bytes or shorts", false;
  const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size) * 4;
  const std::size_t start = view.byteOffset + a.byteOffset;
  if (a.count > 0 && start + stride * (a.count - 1) + static_cast<std::size_t>(size) * 4 > data.size())
    return error = "accessor runs past its buffer", false;
  out.resize(a.count);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + stride * i;
    for (int c = 0; c < 4; ++c) {
      // For bytes this is the joint number itself. For shorts it is a placeholder that the copy on
      // the next line overwrites with the two bytes at 2 * c.
      std::uint16_t u = p[c];
      if (size == 2) std::memcpy(&u, p + 2 * c, 2);
      out[i][c] = u;
    }
  }
  return true;
}

// Widens indices of one, two or four bytes to 32 bits, so that a mesh has a single index type.
// Nothing is compared with the vertex count here; read_primitive does that once the positions are
// known.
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
  // The result is built from a fresh mesh that replaces the old one, so a field that is not copied
  // below falls back to its default. A vertex list added to render::Mesh has to be copied here as
  // well. The caller must have checked the indices and the lengths of the lists, since they are
  // used unchecked.
  render::Mesh flat;
  flat.topology = mesh.topology;
  const std::size_t corners = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
  // Without an index list the vertices are taken in order, so corner c is vertex c.
  auto index = [&](std::size_t c) { return mesh.indices.empty() ? static_cast<std::uint32_t>(c) : mesh.indices[c]; };
  // An incomplete triangle at the end is dropped: with 7 corners the loop runs for t = 0 and t =
  // 3, and stops at 6 because 8 is not below 7.
  for (std::size_t t = 0; t + 2 < corners; t += 3) {
    const std::uint32_t v[3] = {index(t), index(t + 1), index(t + 2)};
    // The winding decides the side that the normal points to: edges along +X and then +Y give +Z.
    const glm::vec3 cross = glm::cross(mesh.positions[v[1]] - mesh.positions[v[0]], mesh.positions[v[2]] - mesh.positions[v[0]]);
    const float len = glm::length(cross);
    // Dividing by a zero or infinite length would put NaN or zero normals into the mesh, so such
    // faces take the fixed direction. A NaN length fails the first comparison and ends there too.
    const glm::vec3 n = len > 0.0f && std::isfinite(len) ? cross / len : glm::vec3(0, 1, 0);
    for (const std::uint32_t i : v) {
      // The new indices simply count up. A quad of 4 vertices and 6 indices comes out with 6
      // vertices and the indices 0 to 5, as no vertex is shared between faces any more.
      flat.indices.push_back(static_cast<std::uint32_t>(flat.positions.size()));
      flat.positions.push_back(mesh.positions[i]);
      flat.normals.push_back(n);
      if (!mesh.uv0.empty()) flat.uv0.push_back(mesh.uv0[i]);
      if (!mesh.uv1.empty()) flat.uv1.push_back(mesh.uv1[i]);
      if (!mesh.colors.empty()) flat.colors.push_back(mesh.colors[i]);
      if (!mesh.tangents.empty()) flat.tangents.push_back(mesh.tangents[i]);
      if (!mesh.joints.empty()) flat.joints.push_back(mesh.joints[i]);
      if (!mesh.weights.empty()) flat.weights.push_back(mesh.weights[i]);
    }
  }
  mesh = std::move(flat);
}

// Reads one triangle primitive into a mesh. The number of positions fixes n, every other attribute
// must supply exactly n elements, and every index must be below n. Later code relies on these
// equal lengths and does not test them again.
bool read_primitive(const tinygltf::Model& model, const tinygltf::Primitive& p, Primitive& out, std::string& error) {
  // tinygltf uses -1 for a mode that was not set, and glTF takes a primitive without a mode as
  // triangles.
  if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return error = "only triangle primitives are read", false;
  const auto attribute = [&p](const char* name) {
    const auto found = p.attributes.find(name);
    return found == p.attributes.end() ? -1 : found->second;
  };
  std::vector<float> values;
  render::Mesh& mesh = out.mesh;
  // A missing POSITION gives -1, which read_floats refuses as out of range, so positions are
  // required without a test of their own. The attributes after it are optional and are tested for
  // presence first.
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
  if (attribute("TEXCOORD_1") >= 0) {
    if (!read_floats(model, attribute("TEXCOORD_1"), 2, values, error) || values.size() != 2 * n) return error = "second texture coordinates do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 2) mesh.uv1.emplace_back(values[i], values[i + 1]);
  }
  if (attribute("TANGENT") >= 0) {
    if (!read_floats(model, attribute("TANGENT"), 4, values, error) || values.size() != 4 * n) return error = "tangents do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 4) mesh.tangents.emplace_back(values[i], values[i + 1], values[i + 2], values[i + 3]);
  }
  if (attribute("COLOR_0") >= 0) {
    if (!read_floats(model, attribute("COLOR_0"), 4, values, error) || values.size() != 4 * n) return error = "colours do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 4) mesh.colors.emplace_back(values[i], values[i + 1], values[i + 2], values[i + 3]);
  }
  // Joints and weights are read only as a pair, since neither can place a vertex alone. The two
  // lists are therefore both empty or both n long when this succeeds.
  if (attribute("JOINTS_0") >= 0 && attribute("WEIGHTS_0") >= 0) {
    if (!read_joints(model, attribute("JOINTS_0"), mesh.joints, error) || mesh.joints.size() != n) return error = "joints do not match", false;
    if (!read_floats(model, attribute("WEIGHTS_0"), 4, values, error) || values.size() != 4 * n) return error = "weights do not match", false;
    for (std::size_t i = 0; i < values.size(); i += 4) mesh.weights.emplace_back(values[i], values[i + 1], values[i + 2], values[i + 3]);
  }
  if (p.indices >= 0 && !read_indices(model, p.indices, mesh.indices, error)) return false;
  // This has to come before flat_normals, which looks up positions and attributes through these
  // indices without a bounds check.
  for (const std::uint32_t i : mesh.indices) {
    if (i >= n) return error = "an index past the vertices", false;
  }
  // Kept as the last change to the mesh, because it rewrites the vertex lists and the index list:
  // afterwards the vertex count is the number of triangle corners and n no longer describes the
  // mesh.
  if (mesh.normals.empty()) flat_normals(mesh);
  // May be -1, for no material, or past the end of the list; parse settles the second case.
  out.material = p.material;
  return true;
}

// A node gives its placement either as a matrix or as separate translation, rotation and scale.
// The matrix wins when there is one. A part that is absent or has the wrong number of values keeps
// its default.
math::Transform node_transform(const tinygltf::Node& node) {
  math::Transform t{};
  if (node.matrix.size() == 16) {
    // glTF stores matrices column by column, as glm does, so the sixteen numbers are taken over
    // without a transpose.
    glm::dmat4 m = glm::make_mat4(node.matrix.data());
    glm::dvec3 scale, translation, skew;
    glm::dvec4 perspective;
    glm::dquat rotation;
    // A Transform has no room for skew or perspective, so these two results are dropped. When the
    // matrix cannot be taken apart, the node keeps the default transform.
    if (glm::decompose(m, scale, rotation, translation, skew, perspective)) {
      t.translation = glm::vec3(translation);
      t.rotation = glm::quat(rotation);
      t.scale = glm::vec3(scale);
    }
    return t;
  }
  if (node.translation.size() == 3) t.translation = {node.translation[0], node.translation[1], node.translation[2]};
  // glTF stores a quaternion as x, y, z, w, while this constructor takes w first. The identity [0,
  // 0, 0, 1] thus becomes quat(1, 0, 0, 0).
  if (node.rotation.size() == 4) t.rotation = glm::quat(static_cast<float>(node.rotation[3]), node.rotation[0], node.rotation[1], node.rotation[2]);
  if (node.scale.size() == 3) t.scale = {node.scale[0], node.scale[1], node.scale[2]};
  return t;
}

// A missing extension, a missing key and a value that is not a number all give `otherwise`, so a
// caller cannot tell them apart.
double extension_number(const tinygltf::Material& m, const char* extension, const char* key, double otherwise) {
  const auto found = m.extensions.find(extension);
  if (found == m.extensions.end() || !found->second.Has(key) || !found->second.Get(key).IsNumber()) return otherwise;
  return found->second.Get(key).GetNumberAsDouble();
}

// A factor the format keeps in 0..1, clamped into it (a value that is not a number is 0).
float unit_factor(double value) { return value >= 0.0 ? static_cast<float>(std::min(value, 1.0)) : 0.0f; }

// Decides only whether read_materials warns; the clamping itself is done by unit_factor. NaN fails
// both comparisons and so counts as out of range, in step with unit_factor turning it into 0.
bool emissive_factor_in_range(const tinygltf::Material& m) {
  return std::all_of(m.emissiveFactor.begin(), m.emissiveFactor.end(), [](double v) { return v >= 0.0 && v <= 1.0; });
}

// Carries over the factors and flags of a material. Its textures are not touched here;
// read_materials reads them into a list of their own. A colour list of unexpected length leaves
// the engine's default in place.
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
    // The factor lies in 0..1 (a brighter emission is the strength extension's); one past it is clamped.
    const auto strength = static_cast<float>(extension_number(m, kEmissiveStrength, "emissiveStrength", 1.0));
    // Clamping comes before the strength, so the strength can still take the emission above 1: a
    // factor of 0.5 with strength 4 gives 2, and a factor of 1.5 is first cut to 1 and gives 4.
    const auto factor = [&](std::size_t c) { return unit_factor(m.emissiveFactor[c]) * strength; };
    out.emissive = render::Color{factor(0), factor(1), factor(2), 1.0f};
  }
  out.clearcoat = static_cast<float>(extension_number(m, kClearcoat, "clearcoatFactor", 0.0));
  out.clearcoat_perceptual_roughness = static_cast<float>(extension_number(m, kClearcoat, "clearcoatRoughnessFactor", 0.0));
  // The call above gives 0 when the extension is absent as well as when only its key is. Without
  // the extension the engine's own default is put back, so a material with no clearcoat matches a
  // plain StandardMaterial.
  if (m.extensions.find(kClearcoat) == m.extensions.end()) out.clearcoat_perceptual_roughness = render::StandardMaterial{}.clearcoat_perceptual_roughness;
  out.double_sided = m.doubleSided;
  if (m.doubleSided) out.cull = render::Cull::None;
  // OPAQUE, or any other word, matches neither branch and leaves the default alpha mode.
  if (m.alphaMode == "MASK") {
    out.alpha_mode = render::AlphaMode::Mask;
    out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
  } else if (m.alphaMode == "BLEND") {
    out.alpha_mode = render::AlphaMode::Blend;
  }
  return out;
}

// Repeat is also glTF's wrap mode when the file names none, so it serves as the answer for every
// other value.
render::AddressMode address_mode(int wrap) {
  switch (wrap) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE: return render::AddressMode::ClampToEdge;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT: return render::AddressMode::MirrorRepeat;
    default: return render::AddressMode::Repeat;
  }
}

// Translates a glTF sampler into the engine's. An index of -1 or one past the list gives the
// default sampler, which is what a texture without a sampler gets.
render::Sampler sampler_of(const tinygltf::Model& model, int index) {
  render::Sampler out;
  if (index < 0 || index >= static_cast<int>(model.samplers.size())) return out;
  const tinygltf::Sampler& s = model.samplers[index];
  out.address_u = address_mode(s.wrapS);
  out.address_v = address_mode(s.wrapT);
  if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) out.mag = render::Filter::Nearest;
  // glTF packs the filter within a level and the filter between levels into one number. Only the
  // halves that are Nearest are written; the others keep the defaults of render::Sampler. For
  // example, LINEAR_MIPMAP_NEAREST changes `mip` alone.
  switch (s.minFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST: out.min = render::Filter::Nearest, out.mip = render::Filter::Nearest; break;
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST: out.mip = render::Filter::Nearest; break;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR: out.min = render::Filter::Nearest; break;
    default: break;
  }
  return out;
}

// The pictures of the materials' texture slots, decoded once per (picture, sampler, encoding).
struct TextureReader {
  const tinygltf::Model& model;
  Scene& scene;
  // The sampler is part of the key because it is stored in the image, and the encoding because it
  // changes how the picture is decoded and its mip chain averaged. A picture used as both base
  // colour and normal map gives two images, while two materials using it alike share one. An empty
  // value records a picture that could not be read.
  std::map<std::tuple<int, int, bool>, std::optional<std::uint32_t>> decoded;

  std::optional<std::uint32_t> read(int texture, bool srgb, const std::string& item) {
    if (texture < 0) return std::nullopt;
    if (texture >= static_cast<int>(model.textures.size())) {
      scene.warnings.push_back(item + " left out: texture " + std::to_string(texture) + " out of range");
      return std::nullopt;
    }
    const tinygltf::Texture& t = model.textures[texture];
    const auto key = std::make_tuple(t.source, t.sampler, srgb);
    if (const auto found = decoded.find(key); found != decoded.end()) return found->second;
    // The entry is made before the checks, so a failure stays in the map as empty: the next
    // material with the same key gets that answer without a second decode or warning. The
    // reference stays good because a std::map does not move its entries.
    std::optional<std::uint32_t>& slot = decoded[key];
    if (t.source < 0 || t.source >= static_cast<int>(model.images.size())) {
      scene.warnings.push_back(item + " left out: texture " + std::to_string(texture) + " has no picture");
      return slot;
    }
    const tinygltf::Image& picture = model.images[t.source];
    // `picture.image` holds the bytes of the picture file here, not pixels, because
    // keep_picture_bytes stored them undecoded while the model was loading.
    render::DecodedImage image = render::decode_image(picture.image, srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear, true);
    if (!image.image) {
      scene.warnings.push_back(item + " left out: image " + std::to_string(t.source) + " does not decode (" + image.error + ")");
      return slot;
    }
    image.image->sampler = sampler_of(model, t.sampler);
    // The chain the renderer would generate at upload is made here, on the parse's worker, by the
    // same rule (colour averaged in linear light, data as it is): the frame that uploads the picture
    // only copies it. `generate_mips` stays set: an owner with a rule of its own may make its own.
    render::append_mip_chain(*image.image, srgb ? render::MipMode::Srgb : render::MipMode::Linear);
    // The index is taken before the push, when the size of the list is the place that the new
    // image will get.
    slot = static_cast<std::uint32_t>(scene.images.size());
    // Its bytes shared: every instance's image asset refers to the parsed scene's, never a copy.
    scene.images.push_back(render::share_pixels(std::move(*image.image)));
    return slot;
  }
};

// Adds one material for each of the file's, in the same order and even when its textures fail, so
// that a primitive's material number can be used on scene.materials unchanged.
void read_materials(const tinygltf::Model& model, Scene& scene) {
  TextureReader textures{model, scene, {}};
  for (std::size_t i = 0; i < model.materials.size(); ++i) {
    const tinygltf::Material& m = model.materials[i];
    Material out{m.name, standard(m), {}};
    const std::string item = "material " + std::to_string(i) + (m.name.empty() ? "" : " (" + m.name + ")");
    if (!emissive_factor_in_range(m)) scene.warnings.push_back(item + " emissive factor clamped to 0..1 (a brighter emission is KHR_materials_emissive_strength)");
    // `uv` is the texture's place in the material's coordinate choice; texCoord picks the mesh's set.
    const auto slot = [&](TextureSlot s, int texture, int tex_coord, render::UvSet& uv, bool srgb, const char* what) {
      const std::string name = item + " " + what + " texture";
      // The first test keeps this quiet for an absent texture. The engine's mesh has two
      // coordinate sets, so a texture on a third or later one is dropped rather than drawn with
      // the wrong coordinates.
      if (texture >= 0 && tex_coord != 0 && tex_coord != 1) {
        scene.warnings.push_back(name + " left out: texture coordinates " + std::to_string(tex_coord) + " are not read");
        return;
      }
      out.textures[static_cast<std::size_t>(s)] = textures.read(texture, srgb, name);
      uv = tex_coord == 1 ? render::UvSet::Second : render::UvSet::First;
    };
    render::TextureUvSets& uvs = out.material.texture_uvs;
    const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
    // Base colour and emissive hold colours and are read as sRGB. The other three hold data, such
    // as directions and roughness, which the sRGB curve would distort, so they are read as linear.
    slot(TextureSlot::BaseColor, pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord, uvs.base_color, true, "base colour");
    slot(TextureSlot::MetallicRoughness, pbr.metallicRoughnessTexture.index, pbr.metallicRoughnessTexture.texCoord, uvs.metallic_roughness,
         false, "metallic-roughness");
    slot(TextureSlot::Normal, m.normalTexture.index, m.normalTexture.texCoord, uvs.normal_map, false, "normal");
    slot(TextureSlot::Occlusion, m.occlusionTexture.index, m.occlusionTexture.texCoord, uvs.occlusion, false, "occlusion");
    slot(TextureSlot::Emissive, m.emissiveTexture.index, m.emissiveTexture.texCoord, uvs.emissive, true, "emissive");
    scene.materials.push_back(std::move(out));
  }
}

// The matrices of a MAT4 float accessor, packed.
bool read_matrices(const tinygltf::Model& model, int accessor, std::vector<glm::mat4>& out, std::string& error) {
  if (accessor < 0 || accessor >= static_cast<int>(model.accessors.size())) return error = "inverse binds out of range", false;
  const tinygltf::Accessor& a = model.accessors[accessor];
  if (a.type != TINYGLTF_TYPE_MAT4 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.sparse.isSparse)
    return error = "inverse binds that are not float matrices", false;
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) return error = "buffer view out of range", false;
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return error = "buffer out of range", false;
  // The copy below steps by the size of a matrix, so only packed data fits: a stride of 0, or one
  // of exactly 64 bytes.
  if (view.byteStride != 0 && view.byteStride != sizeof(glm::mat4)) return error = "inverse binds with a stride", false;
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  const std::size_t start = view.byteOffset + a.byteOffset;
  // The count is compared through a division, so that a huge one cannot overflow a product, and
  // start is tested first so that the subtraction cannot wrap. With 1000 bytes and a start of 40,
  // 960 / 64 allows 15 matrices.
  if (start > data.size() || a.count > (data.size() - start) / sizeof(glm::mat4)) return error = "inverse binds run past their buffer", false;
  out.resize(a.count);
  for (std::size_t i = 0; i < a.count; ++i) std::memcpy(static_cast<void*>(&out[i]), data.data() + start + sizeof(glm::mat4) * i, sizeof(glm::mat4));
  return true;
}

// Skins that cannot be posed are left out (warned) and stay empty.
void read_skins(const tinygltf::Model& model, Scene& scene) {
  // Every skin of the file gets an entry, even one that is left out, so the skin numbers in the
  // nodes still point at the right one.
  for (std::size_t i = 0; i < model.skins.size(); ++i) {
    const tinygltf::Skin& k = model.skins[i];
    Skin out{k.name, {}, {}};
    std::string fault;
    for (const int j : k.joints) {
      if (j < 0 || j >= static_cast<int>(model.nodes.size())) fault = "a joint node out of range";
      else out.joints.push_back(static_cast<std::uint32_t>(j));
    }
    if (fault.empty() && k.inverseBindMatrices >= 0) {
      // When the read itself fails it has already put its message in `fault`; the counts are
      // compared only after a good read.
      if (read_matrices(model, k.inverseBindMatrices, out.inverse_binds, fault) && out.inverse_binds.size() != out.joints.size())
        fault = std::to_string(out.joints.size()) + " joints but " + std::to_string(out.inverse_binds.size()) + " inverse bind matrices";
    } else if (fault.empty()) {
      // glTF lets a skin omit its inverse bind matrices, which then count as identity for each
      // joint.
      out.inverse_binds.assign(out.joints.size(), glm::mat4(1.0f));
    }
    for (const glm::mat4& m : out.inverse_binds) {
      // c runs over the sixteen numbers column by column: c = 6 is column 1, row 2. A single
      // infinity or NaN would spread through the joint's matrix to each vertex that it moves.
      for (int c = 0; c < 16 && fault.empty(); ++c)
        if (!std::isfinite(m[c / 4][c % 4])) fault = "an inverse bind matrix that is not a number";
    }
    if (fault.empty() && out.joints.empty()) fault = "no joints";
    if (!fault.empty()) {
      scene.warnings.push_back("skin " + std::to_string(i) + (k.name.empty() ? "" : " (" + k.name + ")") + " left out: " + fault);
      // Empty joints are the mark by which check_skinned_nodes recognises a skin that was left
      // out.
      out = Skin{k.name, {}, {}};
    }
    scene.skins.push_back(std::move(out));
  }
}

// The nodes a spawn reaches from the scene's roots (as deep as spawn_scene goes).
std::vector<bool> reached_nodes(const Scene& scene) {
  // One past the depth limit stands for a node not reached yet, so any route within the limit is
  // shallower and replaces it.
  std::vector<int> shallowest(scene.nodes.size(), kMaxDepth + 1);
  std::vector<std::pair<std::uint32_t, int>> stack;
  for (const std::uint32_t r : scene.roots) stack.emplace_back(r, 0);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    // A node is visited again only along a shallower route. That ends cycles, since the depth
    // grows on each trip round, yet still matters for the result: a node first met at depth 64 has
    // its children passed over, and a later route at depth 3 must expand it.
    if (depth >= shallowest[node]) continue;
    shallowest[node] = depth;
    if (depth >= kMaxDepth) continue;
    for (const std::uint32_t c : scene.nodes[node].children) stack.emplace_back(c, depth + 1);
  }
  std::vector<bool> reached(scene.nodes.size());
  for (std::size_t n = 0; n < reached.size(); ++n) reached[n] = shallowest[n] <= kMaxDepth;
  return reached;
}

// A skinned node whose meshes name joints its skin lacks, or whose skin's joints lie outside the
// spawned scene, is drawn unskinned.
void check_skinned_nodes(Scene& scene) {
  // Needs the nodes, roots, skins and primitives to be complete, as it follows indices among all
  // four.
  const std::vector<bool> reached = reached_nodes(scene);
  for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
    Node& node = scene.nodes[n];
    if (node.skin < 0) continue;
    const Skin& skin = scene.skins[node.skin];
    std::string fault = skin.joints.empty() ? "its skin was left out" : "";
    for (const std::uint32_t j : skin.joints) {
      // A joint that the spawn does not reach gets no entity, so nothing could pose it.
      if (fault.empty() && !reached[j]) fault = "joint node " + std::to_string(j) + " of skin " + std::to_string(node.skin) + " lies outside the scene";
    }
    for (const std::uint32_t p : node.primitives) {
      const render::Mesh& mesh = scene.primitives[p].mesh;
      if (fault.empty() && mesh.joints.empty()) fault = "a mesh without joints";
      for (const glm::u16vec4& j : mesh.joints) {
        // All four joint numbers of a vertex are tested, whatever their weights. A skin of 20
        // joints admits 0 to 19. One bad vertex or mesh takes the skin from the whole node, as its
        // primitives share it.
        if (fault.empty() && (j.x >= skin.joints.size() || j.y >= skin.joints.size() || j.z >= skin.joints.size() || j.w >= skin.joints.size()))
          fault = "a joint index out of range of skin " + std::to_string(node.skin);
      }
    }
    if (fault.empty()) continue;
    // Nothing is added for a skin without joints, because read_skins has warned about it already.
    if (!skin.joints.empty()) scene.warnings.push_back("node " + std::to_string(n) + " (" + node.name + ") drawn unskinned: " + fault);
    node.skin = -1;
  }
}

// The names from the scene's top node down to `node` (empty when a node on the way has no name).
animation::TargetPath node_path(const Scene& scene, const std::vector<int>& parent_of, std::uint32_t node) {
  animation::TargetPath path;
  // Names are put in front while climbing, so the path reads from the top down. A parent of -1
  // ends the climb, and the depth count ends it when the nodes form a cycle.
  for (int at = static_cast<int>(node), depth = 0; at >= 0 && depth < 64; at = parent_of[at], ++depth) {
    if (scene.nodes[at].name.empty()) return {};
    path.insert(path.begin(), scene.nodes[at].name);
  }
  return path;
}

// Reads each translation, rotation and scale channel into a curve. The first faulty channel fails
// the clip, and the caller then drops it whole instead of playing part of it.
bool read_clip(const tinygltf::Model& model, const tinygltf::Animation& a, const Scene& scene, const std::vector<int>& parent_of,
               animation::AnimationClip& clip, std::string& fault) {
  std::map<int, std::uint32_t> target_of;  // node -> index into clip.targets
  for (const tinygltf::AnimationChannel& channel : a.channels) {
    animation::Curve curve;
    if (channel.target_path == "translation") curve.property = animation::Property::Translation;
    else if (channel.target_path == "rotation") curve.property = animation::Property::Rotation;
    else if (channel.target_path == "scale") curve.property = animation::Property::Scale;
    else continue;  // morph weights are not played
    if (channel.target_node < 0 || channel.target_node >= static_cast<int>(scene.nodes.size())) return fault = "a channel's node out of range", false;
    if (channel.sampler < 0 || channel.sampler >= static_cast<int>(a.samplers.size())) return fault = "a channel's sampler out of range", false;
    const tinygltf::AnimationSampler& sampler = a.samplers[channel.sampler];
    // LINEAR, or a missing mode, keeps the default interpolation of the curve.
    if (sampler.interpolation == "STEP") curve.interpolation = animation::Interpolation::Step;
    else if (sampler.interpolation == "CUBICSPLINE") curve.interpolation = animation::Interpolation::CubicSpline;
    std::vector<float> times, values;
    if (!read_floats(model, sampler.input, 1, times, fault)) return false;
    const int width = curve.property == animation::Property::Rotation ? 4 : 3;
    if (!read_floats(model, sampler.output, width, values, fault)) return false;
    curve.times = std::move(times);
    // Values of either width are stored as four numbers, with 0 in the last place for translation
    // and scale. A cubic spline has three values per key, tangents included, and they stay in file
    // order: 5 keys give 15 values.
    for (std::size_t i = 0; i + width <= values.size(); i += width)
      curve.values.emplace_back(values[i], values[i + 1], values[i + 2], width == 4 ? values[i + 3] : 0.0f);
    if (const std::string bad = animation::curve_fault(curve); !bad.empty()) return fault = bad, false;
    // The next free index is offered, and emplace keeps the older one when the node has a target
    // already. Translation and rotation channels of node 7 thus give two curves with one target.
    const auto [found, fresh] = target_of.emplace(channel.target_node, static_cast<std::uint32_t>(clip.targets.size()));
    if (fresh) clip.targets.push_back(node_path(scene, parent_of, static_cast<std::uint32_t>(channel.target_node)));
    curve.target = found->second;
    // The clip lasts as long as its latest key: curves ending at 1.5 and 2.0 seconds give 2.0.
    clip.duration = std::max(clip.duration, curve.times.back());
    clip.curves.push_back(std::move(curve));
  }
  return true;
}

void read_clips(const tinygltf::Model& model, Scene& scene) {
  // glTF lists children, not parents, so the links are turned round once for all clips. A node
  // that nobody lists as a child keeps -1, the end mark for node_path.
  std::vector<int> parent_of(scene.nodes.size(), -1);
  for (std::size_t n = 0; n < scene.nodes.size(); ++n)
    for (const std::uint32_t c : scene.nodes[n].children) parent_of[c] = static_cast<int>(n);
  for (std::size_t i = 0; i < model.animations.size(); ++i) {
    const tinygltf::Animation& a = model.animations[i];
    Clip clip{a.name.empty() ? "animation" + std::to_string(i) : a.name, {}};
    std::string fault;
    if (!read_clip(model, a, scene, parent_of, clip.clip, fault)) {
      scene.warnings.push_back("clip " + std::to_string(i) + " (" + clip.name + ") left out: " + fault);
      // A clip that is left out takes no place, so later clips move up: the position in
      // scene.clips can differ from the number in the file, which is the one used in warnings and
      // in names given to unnamed clips.
      continue;
    }
    scene.clips.push_back(std::move(clip));
  }
}

// A mesh's levels of detail from its extras' "lod_distances" (render::Mesh::lod_distances): a list of
// finite, increasing distances in metres. Absent: none; any other value is left out with a warning.
std::vector<float> lod_distances(const tinygltf::Mesh& m, std::size_t index, Scene& scene) {
  if (!m.extras.IsObject() || !m.extras.Has("lod_distances")) return {};
  const tinygltf::Value& list = m.extras.Get("lod_distances");
  std::vector<float> out;
  bool sound = list.IsArray();
  for (std::size_t i = 0; sound && i < list.ArrayLen(); ++i) {
    const tinygltf::Value& d = list.Get(static_cast<int>(i));
    // The order is tested after narrowing to float, so two distances that become the same float
    // count as equal and are refused. [10, 25, 60] passes and [10, 10] fails; the first distance
    // may be 0. One bad entry discards the whole list.
    sound = d.IsNumber() && std::isfinite(d.GetNumberAsDouble()) && d.GetNumberAsDouble() >= 0.0 &&
            (out.empty() || static_cast<float>(d.GetNumberAsDouble()) > out.back());
    if (sound) out.push_back(static_cast<float>(d.GetNumberAsDouble()));
  }
  if (sound) return out;
  scene.warnings.push_back("mesh " + std::to_string(index) + " levels of detail left out: lod_distances is not a list of increasing distances");
  return {};
}

// Keeps the pictures' file bytes: they are decoded after parsing, per texture slot, as colour or data.
bool keep_picture_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes, int size, void*) {
  // The bytes are copied because they belong to the loader. Reporting success without decoding
  // means that a broken picture does not fail the load; TextureReader finds it later and costs the
  // material just that texture.
  if (size > 0) image->image.assign(bytes, bytes + size);
  image->as_is = true;
  return true;
}

}  // namespace

// Builds a whole Scene from one scene of the file. It works on its arguments and locals alone,
// which lets request_scene run it on another thread. On failure the scene pointer is null and the
// error says why.
Parsed parse(std::span<const std::uint8_t> bytes, int index) {
  tinygltf::TinyGLTF loader;
  // Makes the loader fill extras_json_string, from which each node's extras are taken below.
  loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
  loader.SetImageLoader(keep_picture_bytes, nullptr);
  tinygltf::Model model;
  std::string error, warning;
  // A binary glTF file begins with these four bytes; anything else is tried as JSON. The size is
  // tested first, so a shorter input is not read past its end.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), static_cast<unsigned>(bytes.size()), "")
                         : loader.LoadASCIIFromString(&model, &error, &warning, reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<unsigned>(bytes.size()), "");
  if (!ok) return {nullptr, error.empty() ? "not a glTF file" : error};
  if (model.scenes.empty()) return {nullptr, "the file has no scene"};
  // A negative index asks for the file's default scene, or for scene 0 when the file names none.
  if (index < 0) index = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (index >= static_cast<int>(model.scenes.size())) return {nullptr, "the file has no scene " + std::to_string(index)};
  auto scene = std::make_shared<Scene>();
  // Materials come before the meshes, which compare their material numbers with this list, and
  // skins come before the nodes, which do the same with theirs.
  read_materials(model, *scene);
  read_skins(model, *scene);
  // Mesh i's primitives, read once however many nodes use the mesh.
  std::vector<std::vector<std::uint32_t>> mesh_primitives(model.meshes.size());
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    const std::vector<float> levels = lod_distances(model.meshes[m], m, *scene);
    for (const tinygltf::Primitive& p : model.meshes[m].primitives) {
      Primitive read;
      if (!read_primitive(model, p, read, error)) return {nullptr, "mesh " + std::to_string(m) + ": " + error};
      read.mesh.lod_distances = levels;
      // A primitive whose material does not exist is treated like one without a material, and
      // spawn_scene draws it with the fallback.
      if (read.material >= static_cast<int>(scene->materials.size())) read.material = -1;
      mesh_primitives[m].push_back(static_cast<std::uint32_t>(scene->primitives.size()));
      scene->primitives.push_back(std::move(read));
    }
  }
  // The nodes keep their order in the file, so children, joints, roots and animation channels can
  // name them by the file's own numbers.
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
    // A skin counts only on a node that draws something; elsewhere, or with a number out of range,
    // the node stays without one.
    if (n.skin >= 0 && n.skin < static_cast<int>(scene->skins.size()) && !node.primitives.empty()) node.skin = n.skin;
    scene->nodes.push_back(std::move(node));
  }
  for (const int r : model.scenes[index].nodes) {
    if (r < 0 || r >= static_cast<int>(model.nodes.size())) return {nullptr, "a scene node out of range"};
    scene->roots.push_back(static_cast<std::uint32_t>(r));
  }
  // Runs after the roots are filled in, since the search for reachable joints starts from them.
  check_skinned_nodes(*scene);
  read_clips(model, *scene);
  // A skinned mesh's levels of detail are made here, on the parse's worker, not when it is uploaded.
  for (Primitive& p : scene->primitives) p.mesh.joint_levels = render::make_joint_levels(p.mesh);
  return {scene, {}};
}

// Splits a path into the file and the number of its scene. Without a label the whole rest is the
// file and `scene` keeps its default. A path that has a '#' must end in a well-formed label, or it
// is refused.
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
  // The label must be followed by one to six digits, so the number is at most 999999 and cannot
  // overflow an int.
  if (!label.starts_with(kLabel) || label.size() == kLabel.size() || label.size() > kLabel.size() + 6) return std::nullopt;
  int scene = 0;
  for (const char c : label.substr(kLabel.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    // Digits are gathered from the left: for "#Scene12" the value is 1, then 1 * 10 + 2 = 12.
    scene = scene * 10 + (c - '0');
  }
  out.path = std::string(text.substr(0, hash));
  out.scene = scene;
  return out;
}

std::string with_scene(std::string_view embedded, int scene) {
  return std::string(embedded) + std::string(kLabel) + std::to_string(scene);
}

// Writes the form that parse_scene_path reads back, scheme and label included.
std::string scene_path(std::string_view path, int scene) { return with_scene(std::string(kScheme) + std::string(path), scene); }

namespace {

template <class T>
bool all_live(const render::Store<T>& store, const std::vector<render::Handle<T>>& handles) {
  return std::all_of(handles.begin(), handles.end(), [&](render::Handle<T> h) { return store.contains(h); });
}

// Whether `held` still names live assets of these stores for every part of the scene.
bool holds(const SceneAssets& held, const engine::Assets& assets, const animation::Animations* animations, const Scene& scene) {
  // The lists are compared by length and then handle by handle, because the assets may have been
  // freed since the last instance went. The stores and the scene are compared by address. Clips
  // are looked at only when the caller has an animation store.
  return held.stores == &assets && held.scene == &scene && held.meshes.size() == scene.primitives.size() && held.materials.size() == scene.materials.size() &&
         held.images.size() == scene.images.size() && held.inverse_binds.size() == scene.skins.size() &&
         (!animations || held.clips.size() == scene.clips.size()) && assets.materials.contains(held.fallback) &&
         all_live(assets.meshes, held.meshes) && all_live(assets.materials, held.materials) && all_live(assets.images, held.images) &&
         all_live(assets.inverse_binds, held.inverse_binds) && (!animations || all_live(animations->clips, held.clips));
}

// The scene's assets added to the stores; the clips of `before` are kept when they are still there
// (the clip store keeps what it is given).
SceneAssets add_scene_assets(engine::Assets& assets, animation::Animations* animations, const Scene& scene, const SceneAssets& before) {
  // The result is gathered in `out` while `before` is still being read, which is what allows the
  // callers to assign it over the very object they pass as `before`.
  SceneAssets out;
  out.stores = &assets;
  out.scene = &scene;
  // Images go first: a material's texture numbers are places in this list and are turned into
  // handles below.
  for (const render::Image& image : scene.images) out.images.push_back(assets.images.add(image));
  for (const Material& m : scene.materials) {
    render::StandardMaterial material = m.material;
    // The order of these pointers must follow the numbering of TextureSlot, because the same s
    // indexes m.textures. A slot added there needs its pointer here.
    std::optional<render::Handle<render::Image>>* slots[kTextureSlots] = {&material.base_color_texture, &material.metallic_roughness_texture,
                                                                           &material.normal_map_texture, &material.occlusion_texture,
                                                                           &material.emissive_texture};
    for (std::size_t s = 0; s < kTextureSlots; ++s) {
      if (m.textures[s] && *m.textures[s] < out.images.size()) *slots[s] = out.images[*m.textures[s]];
    }
    out.materials.push_back(assets.materials.add(std::move(material)));
  }
  // Drawn by the primitives that have no material; one such material serves the whole scene.
  out.fallback = assets.materials.add(render::StandardMaterial{});
  for (const Primitive& p : scene.primitives) out.meshes.push_back(assets.meshes.add(p.mesh));
  for (const Skin& skin : scene.skins) out.inverse_binds.push_back(assets.inverse_binds.add(engine::InverseBindPoses{skin.inverse_binds}));
  if (animations) {
    const bool kept = before.scene == &scene && before.clips.size() == scene.clips.size() && all_live(animations->clips, before.clips);
    if (kept) {
      out.clips = before.clips;
    } else {
      for (const Clip& clip : scene.clips) out.clips.push_back(animations->clips.add(clip.clip));
    }
  }
  return out;
}

template <class T>
std::vector<render::StrongHandle<T>> strong_all(render::Store<T>& store, const std::vector<render::Handle<T>>& handles) {
  std::vector<render::StrongHandle<T>> out;
  out.reserve(handles.size());
  for (const render::Handle<T> h : handles) out.push_back(store.strong(h));
  return out;
}

// The instances' share of live scene assets: the one an instance already holds, else a new one.
std::shared_ptr<const SceneHandles> share(SceneAssets& held, engine::Assets& assets) {
  // `instances` is a weak reference, so the record does not keep the assets alive by itself. While
  // an instance lives, new ones join its handles; after the last has gone the lock gives nothing,
  // and fresh strong handles are made.
  if (std::shared_ptr<const SceneHandles> live = held.instances.lock()) return live;
  auto handles = std::make_shared<SceneHandles>();
  handles->meshes = strong_all(assets.meshes, held.meshes);
  handles->materials = strong_all(assets.materials, held.materials);
  // The fallback goes behind the scene's own materials, so this list is one longer than
  // held.materials.
  handles->materials.push_back(assets.materials.strong(held.fallback));
  handles->images = strong_all(assets.images, held.images);
  handles->inverse_binds = strong_all(assets.inverse_binds, held.inverse_binds);
  held.instances = handles;
  return handles;
}

}  // namespace

// Spawns one instance under `parent` and returns the entities of its top nodes, in the order of
// scene.roots. Calls that pass the same `shared` record use the same assets; without one, each
// call adds its own.
std::vector<ecs::Entity> spawn_scene(ecs::Commands& commands, engine::Assets& assets, const Scene& scene, ecs::Entity parent,
                                     const glm::mat4& parent_global, const std::function<void(ecs::EntityCommands&)>& on_spawn,
                                     SceneAssets* shared, animation::Animations* animations) {
  SceneAssets local;
  SceneAssets& held = shared ? *shared : local;
  if (!holds(held, assets, animations, scene)) held = add_scene_assets(assets, animations, scene, held);
  if (parent != ecs::Entity::null()) commands.entity(parent).insert(SceneHold{share(held, assets)});
  std::vector<ecs::Entity> roots;
  // The entity of each node by its number in the scene, null until spawned. Joints are looked up
  // here.
  std::vector<ecs::Entity> node_entity(scene.nodes.size(), ecs::Entity::null());
  struct Skinned {
    ecs::Entity entity;
    int skin;
  };
  // Skinned meshes are set aside and bound after the walk, since a joint may be spawned later than
  // the mesh it moves.
  std::vector<Skinned> skinned;
  // Nodes are visited from the roots down; a node reached twice is spawned once per path (joints name
  // the first).
  auto spawn_node = [&](auto& self, std::uint32_t index, ecs::Entity under, const glm::mat4& global, int depth) -> ecs::Entity {
    const Node& node = scene.nodes[index];
    // The world placement is worked out on the way down, so the entities carry a correct
    // GlobalTransform from the start and need not wait for transform propagation.
    const glm::mat4 placed = global * math::to_matrix(node.transform);
    ecs::EntityCommands entity = commands.spawn(node.transform, ecs::GlobalTransform{placed});
    entity.set_parent(under);
    if (node_entity[index] == ecs::Entity::null()) node_entity[index] = entity.id();
    if (!node.name.empty()) entity.insert(ecs::Name{node.name});
    if (!node.extras.empty()) entity.insert(Extras{node.extras});
    if (on_spawn) on_spawn(entity);
    for (const std::uint32_t p : node.primitives) {
      const Primitive& primitive = scene.primitives[p];
      const bool named = primitive.material >= 0;
      // Each primitive becomes a child entity of its own with an identity transform, so it stands
      // where its node stands. Its name component is empty when the fallback material is used.
      ecs::EntityCommands drawn = commands.spawn(engine::held_mesh3d(assets, held.meshes[p], named ? held.materials[primitive.material] : held.fallback),
                                                 math::Transform{}, ecs::GlobalTransform{placed},
                                                 MaterialName{named ? scene.materials[primitive.material].name : std::string()});
      drawn.set_parent(entity.id());
      if (node.skin >= 0) skinned.push_back({drawn.id(), node.skin});
      if (on_spawn) on_spawn(drawn);
    }
    // Nodes at the limit are spawned but their children are not. reached_nodes stops at the same
    // depth, and the two must agree, or a joint could pass the check and still have no entity.
    if (depth < kMaxDepth) {
      for (const std::uint32_t c : node.children) self(self, c, entity.id(), placed, depth + 1);
    }
    return entity.id();
  };
  for (const std::uint32_t r : scene.roots) roots.push_back(spawn_node(spawn_node, r, parent, parent_global, 0));
  for (const Skinned& s : skinned) {
    engine::SkinnedMesh skin{held.inverse_binds[s.skin], {}};
    // The order of the skin's joints is kept, because the joint numbers in the mesh are places in
    // this list.
    for (const std::uint32_t joint : scene.skins[s.skin].joints) skin.joints.push_back(node_entity[joint]);
    // A joint outside the spawned scene has no entity: the mesh is drawn unskinned rather than torn.
    if (std::find(skin.joints.begin(), skin.joints.end(), ecs::Entity::null()) == skin.joints.end()) commands.entity(s.entity).insert(std::move(skin));
  }
  // The player goes on the parent, above the top nodes. Clip c of the scene and handle c of
  // held.clips belong together.
  if (animations && !scene.clips.empty()) {
    SceneClips clips;
    for (std::size_t c = 0; c < scene.clips.size(); ++c) clips.clips.emplace_back(scene.clips[c].name, held.clips[c]);
    commands.entity(parent).insert(animation::AnimationPlayer{}, std::move(clips));
  }
  return roots;
}

// Gives the job that parses `path`, starting it at the first request; later requests for the same
// path share its result. Null means that the path is malformed or names no embedded file.
const std::shared_future<Parsed>* request_scene(SceneLoader& loader, const EmbeddedFiles& files, const std::string& path) {
  if (const auto job = loader.scenes.find(path); job != loader.scenes.end()) return &job->second;
  const std::optional<ScenePath> where = parse_scene_path(path);
  const auto file = where ? files.files.find(where->path) : files.files.end();
  if (file == files.files.end()) return nullptr;
  // The task takes a view and not a copy, so the file's bytes must stay in place until the parse
  // is done.
  const std::span<const std::uint8_t> bytes = file->second;
  const int scene = where->scene;
  // launch::async is needed, not just quicker: a deferred task would start only on a blocking
  // wait, and spawn_scenes only polls with a wait of zero, so it would never see the scene ready.
  return &loader.scenes.emplace(path, std::async(std::launch::async, [bytes, scene] { return parse(bytes, scene); }).share()).first->second;
}

// Keeps a scene's assets alive without spawning it, for as long as the caller holds the result.
// Instances spawned with the same record can then share them. Clips are neither added nor checked,
// as no animation store is passed.
std::shared_ptr<const SceneHandles> hold_scene_assets(engine::Assets& assets, const Scene& scene, SceneAssets& shared) {
  if (!holds(shared, assets, nullptr, scene)) shared = add_scene_assets(assets, nullptr, scene, shared);
  return share(shared, assets);
}

// Handles each root until it carries SceneSpawned, which is set on success and failure alike so
// that no root is tried again. A root whose parse is still running gets no mark and comes round at
// the next update.
void spawn_scenes(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets, ecs::ResMut<SceneLoader> loader,
                  ecs::Res<EmbeddedFiles> files, ecs::OptResMut<animation::Animations> animations,
                  ecs::Query<ecs::Entity, const SceneRoot, ecs::Opt<const ecs::GlobalTransform>, ecs::Without<SceneSpawned>> roots) {
  if (!assets) return;
  roots.each([&](ecs::Entity e, const SceneRoot& root, const ecs::GlobalTransform* global) {
    const std::shared_future<Parsed>* job = request_scene(*loader, *files, root.path);
    if (!job) {
      std::fprintf(stderr, "scene %s: no such embedded file\n", root.path.c_str());
      commands.entity(e).insert(SceneSpawned{false});
      return;
    }
    if (job->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const Parsed& parsed = job->get();
    // emplace succeeds only for the first root with this path, so ten instances of a scene print
    // its error or warnings once.
    const bool first = loader->reported.emplace(root.path, true).second;
    if (!parsed.scene) {
      if (first) std::fprintf(stderr, "scene %s: %s\n", root.path.c_str(), parsed.error.c_str());
      commands.entity(e).insert(SceneSpawned{false});
      return;
    }
    if (first) {
      for (const std::string& warning : parsed.scene->warnings) std::fprintf(stderr, "scene %s: %s\n", root.path.c_str(), warning.c_str());
    }
    animation::Animations* clips = animations ? &*animations : nullptr;
    // A root that has no GlobalTransform is taken to stand at the origin. The asset record is kept
    // per path, which is how several roots of one scene share their meshes and materials.
    spawn_scene(commands, *assets, *parsed.scene, e, global ? global->matrix : glm::mat4(1.0f), root.on_spawn,
                &loader->assets[root.path], clips);
    commands.entity(e).insert(SceneSpawned{true});
  });
}

void bind_scene_players(ecs::World& world) {
  // The entities are listed first and bound after the query has finished, since binding works on
  // the whole world and should not change it in the middle of the iteration.
  std::vector<ecs::Entity> ready;
  world.query<ecs::Entity, const SceneSpawned, const animation::AnimationPlayer, ecs::Without<animation::AnimationBindings>>().each(
      [&](ecs::Entity e, const SceneSpawned&, const animation::AnimationPlayer&) { ready.push_back(e); });
  for (const ecs::Entity e : ready) animation::bind_player(world, e);
}

void GltfPlugin::build(ecs::App& app) {
  app.init_resource<EmbeddedFiles>();
  app.init_resource<SceneLoader>();
  // An application may have added the animation plugin itself; it is added here only when it is
  // missing.
  if (!app.has_plugin<animation::AnimationPlugin>()) app.add_plugins(animation::AnimationPlugin{});
  app.add_systems(ecs::Update, spawn_scenes);
  // Binding before animate lets a player bound in this pass be animated in the same one.
  app.add_systems(ecs::PostUpdate, ecs::systems(bind_scene_players).before(&animation::animate));
}

// Runs the application until every scene root has been dealt with, or until the limit. Roots that
// failed count as settled, since they are marked too. A limit of zero returns false without a
// single update.
bool settle_scenes(ecs::App& app, std::chrono::steady_clock::duration limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    app.update();
    if (app.world().query<const SceneRoot, ecs::Without<SceneSpawned>>().count() == 0) {
      // One more update lets the systems run once with the spawned entities in place.
      app.update();
      return true;
    }
    // The short sleep leaves time to the parsing threads instead of spinning through updates.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace gltf
