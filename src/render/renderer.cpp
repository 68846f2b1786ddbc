/*
 * Draws the active cameras of a frame into one shared HDR picture with OpenGL 4.5, then turns it
 * into an sRGB picture and copies that to the window. `render_frame` fixes the order: queued
 * programs, targets, cameras with their shadows, bloom, HDR passes, tonemapping, FXAA, LDR passes,
 * sprites, screenshots. GPU copies of meshes, images and materials are made on first use and
 * checked by generation and version. Programs are built per feature set, and a draw whose program
 * isn't ready is skipped for that frame. Calls need the renderer's GL context to be current.
 */
#include "render/renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <numeric>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl_blocks.h"
#include "render/shaders.h"

namespace render {

// ---------------------------------------------------------------------------------------------
// State

namespace {

// Forward programs shade scene items, Shadow programs fill the light's depth maps, and Pass
// programs process a whole picture.
enum class ProgramKind : std::uint8_t { Forward, Shadow, Pass };

// Features a program is compiled with, one bit each, in the order of kFeatureNames.
enum Feature : std::uint32_t {
  kSkinned = 1u << 0,
  kBaseTexture = 1u << 1,
  kEmissiveTexture = 1u << 2,
  kMetallicRoughnessTexture = 1u << 3,
  kNormalMap = 1u << 4,
  kMeshTangents = 1u << 5,
  kOcclusionTexture = 1u << 6,
  kAlphaMask = 1u << 7,
  kUnlit = 1u << 8,
  kDoubleSided = 1u << 9,
  kFog = 1u << 10,
  kShadows = 1u << 11,
  kLightmap = 1u << 12,
  kEnvironment = 1u << 13,
  kPointLights = 1u << 14,
};
// Entry i names bit i of Feature, and the array length bounds the loop in `feature_defines`. A new
// feature needs its bit and its name at the same position, or shaders get the wrong define.
constexpr std::array<const char*, 15> kFeatureNames = {
    "SKINNED", "BASE_TEXTURE", "EMISSIVE_TEXTURE", "METALLIC_ROUGHNESS_TEXTURE", "NORMAL_MAP", "MESH_TANGENTS",
    "OCCLUSION_TEXTURE", "ALPHA_MASK", "UNLIT", "DOUBLE_SIDED", "FOG", "SHADOWS", "LIGHTMAP", "ENVIRONMENT",
    "POINT_LIGHTS"};

// Features 0b11, for example, give the two lines "#define SKINNED" and "#define BASE_TEXTURE".
std::string feature_defines(std::uint32_t features) {
  std::string out;
  for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
    if (features & (1u << i)) out += std::string("#define ") + kFeatureNames[i] + "\n";
  }
  return out;
}

// The defaulted comparison orders keys for the `std::map` of programs. Two draws share a program
// exactly when all three fields match.
struct ProgramKey {
  ProgramKind kind = ProgramKind::Forward;
  std::uint32_t extension = 0;  // material extension or full-screen pass id
  std::uint32_t features = 0;
  auto operator<=>(const ProgramKey&) const = default;
};

// A nonzero `id` means ready. With `id` 0, `failed` means the build was tried and won't be
// repeated, and `queued` means the key already waits in the queue.
struct Program {
  GLuint id = 0;
  bool failed = false;
  bool queued = false;
};

// The generation and version record which asset content the buffers were made from, and `mesh_for`
// rebuilds when either differs. A `count` of 0 makes `render_camera` skip the mesh.
struct GpuMesh {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  bool indexed = false;
  bool skinned = false;
  bool tangents = false;
  GLenum mode = GL_TRIANGLES;
  // Bounding sphere in the mesh's own space; `world_sphere` carries it into the world for culling.
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
};

struct GpuImage {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
};

struct GpuMaterial {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint block = 0;
  GLuint extension_block = 0;
  // Buffer storage can't be resized, so the size is remembered to tell an update in place from a
  // new buffer.
  GLsizeiptr extension_size = 0;
};

// Holds bare GL names and frees nothing by itself: copies and swaps are cheap, and `free_target`
// or the renderer's destructor must release the originals.
struct Target {
  GLuint framebuffer = 0;
  GLuint colour = 0;
};

struct ExtensionEntry {
  std::string name;
  std::string fragment;
  // Read for full-screen passes; material extensions are registered with a value that drawing them
  // doesn't consult.
  PassStage stage = PassStage::Ldr;
};

}  // namespace

struct RendererState {
  RendererDesc desc;
  std::map<ProgramKey, Program> programs;
  // Keys in the order they were first asked for; `compile_queued` builds from the front.
  std::deque<ProgramKey> queue;
  // Messages from shader builds and refused images collect here in order, and `shader_errors`
  // hands out a copy.
  std::vector<std::string> errors;
  std::vector<ExtensionEntry> extensions;  // index + 1 = id; material extensions and passes

  GLuint tonemap_program = 0;
  GLuint sprite_program = 0;
  // Bloom and FXAA programs are linked when a camera first asks for the effect, unlike the tonemap
  // and sprite programs, which must exist before the renderer is handed out.
  GLuint bloom_program = 0;
  GLuint fxaa_program = 0;
  std::vector<Target> bloom_chain;  // half size, quarter size, ...
  std::vector<glm::uvec2> bloom_sizes;

  // The three caches are keyed by handle index; the stored generation tells successive assets in
  // one slot apart.
  std::unordered_map<std::uint32_t, GpuMesh> meshes;
  std::unordered_map<std::uint32_t, GpuImage> images;
  std::unordered_map<std::uint32_t, GpuMaterial> materials;

  // Size of all picture-sized targets below. `ensure_targets` recreates them together when it
  // changes.
  glm::uvec2 size{0, 0};
  GLuint hdr_framebuffer = 0, hdr_colour = 0, depth = 0;
  GLuint scene_depth = 0;  // copy of the depth after the opaque draws, for blended materials
  GLuint scene_depth_framebuffer = 0;
  // Multisampled scene target, resolved into hdr_colour after the cameras; 1 sample: none.
  std::uint32_t samples = 1;
  GLuint ms_framebuffer = 0, ms_colour = 0, ms_depth = 0;
  GLuint scene_framebuffer = 0;  // where the cameras draw: hdr_framebuffer or ms_framebuffer
  // Second HDR target, so that a pass can read one picture while writing the other.
  Target hdr_spare;
  std::array<Target, 2> ldr{};
  // Which of the two `ldr` targets holds the last finished picture; `read_pixels` reads that one.
  int ldr_current = 0;

  std::uint32_t shadow_size = 0, shadow_layers = 0;
  GLuint shadow_maps = 0, shadow_framebuffer = 0;

  GLuint view_block = 0, lights_block = 0, joints_buffer = 0, pass_block = 0;
  // In bytes. The joint buffer is replaced when a frame needs more and otherwise reused, as the
  // sprite buffer is with its own capacity.
  GLsizeiptr joints_capacity = 0;
  GLuint empty_vao = 0, sprite_vao = 0, sprite_vbo = 0;
  GLsizeiptr sprite_capacity = 0;
  GLuint white = 0, flat_normal = 0, black_cube = 0;

  // Paths wait here until the end of the next frame that is drawn.
  std::vector<std::filesystem::path> screenshot_requests;
  std::vector<ScreenshotResult> screenshot_results;
};

Renderer::Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

// A renderer without state owns nothing. Otherwise the context that made the objects must still be
// current. Names that are 0, such as failed programs or targets not yet made, are ignored by the
// GL delete calls.
Renderer::~Renderer() {
  if (!state) return;
  RendererState& s = *state;
  for (auto& [key, program] : s.programs) glDeleteProgram(program.id);
  glDeleteProgram(s.tonemap_program);
  glDeleteProgram(s.sprite_program);
  glDeleteProgram(s.bloom_program);
  glDeleteProgram(s.fxaa_program);
  for (Target& t : s.bloom_chain) {
    glDeleteFramebuffers(1, &t.framebuffer);
    glDeleteTextures(1, &t.colour);
  }
  for (auto& [i, m] : s.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [i, t] : s.images) glDeleteTextures(1, &t.texture);
  for (auto& [i, m] : s.materials) {
    glDeleteBuffers(1, &m.block);
    glDeleteBuffers(1, &m.extension_block);
  }
  // The counts passed to the delete calls below are written by hand and must follow the length of
  // each array, or a new entry would not be freed.
  const GLuint framebuffers[] = {s.hdr_framebuffer, s.hdr_spare.framebuffer, s.ldr[0].framebuffer,
                                 s.ldr[1].framebuffer, s.shadow_framebuffer, s.scene_depth_framebuffer,
                                 s.ms_framebuffer};
  glDeleteFramebuffers(7, framebuffers);
  const GLuint renderbuffers[] = {s.ms_colour, s.ms_depth};
  glDeleteRenderbuffers(2, renderbuffers);
  const GLuint textures[] = {s.hdr_colour, s.depth, s.scene_depth, s.hdr_spare.colour, s.ldr[0].colour,
                             s.ldr[1].colour, s.shadow_maps, s.white, s.flat_normal, s.black_cube};
  glDeleteTextures(10, textures);
  const GLuint buffers[] = {s.view_block, s.lights_block, s.joints_buffer, s.pass_block, s.sprite_vbo};
  glDeleteBuffers(5, buffers);
  const GLuint arrays[] = {s.empty_vao, s.sprite_vao};
  glDeleteVertexArrays(2, arrays);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Programs

GLuint compile_stage(GLenum stage, const std::string& source, std::string& log) {
  // Returns 0 and leaves the driver's message in `log` when compilation fails; on success `log` is
  // untouched and the caller owns the shader.
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    log.resize(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds a whole program or returns 0, and each way of failing adds exactly one message, which
// starts with `name`. `create_renderer` relies on that when it reads the first error.
GLuint link_program(const std::string& vertex, const std::string& fragment, const std::string& name,
                    std::vector<std::string>& errors) {
  std::string log;
  const GLuint vs = compile_stage(GL_VERTEX_SHADER, vertex, log);
  if (!vs) {
    errors.push_back(name + " vertex: " + log);
    return 0;
  }
  const GLuint fs = compile_stage(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    errors.push_back(name + " fragment: " + log);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Shaders attached to a program are only marked for deletion here and go away with the program,
  // so neither needs tracking later.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    log.resize(static_cast<std::size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program, length, nullptr, log.data());
    errors.push_back(name + " link: " + log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Ids start at 1, so id 1 is entry 0. Id 0 means no extension, and it or an unknown id gives null.
const ExtensionEntry* extension_entry(const RendererState& s, std::uint32_t id) {
  return id >= 1 && id <= s.extensions.size() ? &s.extensions[id - 1] : nullptr;
}

void build_program(RendererState& s, const ProgramKey& key) {
  // The entry is created if absent. Clearing `queued` and recording `failed` at the end means a
  // broken shader is tried once rather than at each draw.
  Program& program = s.programs[key];
  program.queued = false;
  const ExtensionEntry* ext = extension_entry(s, key.extension);
  const std::string defines = feature_defines(key.features);
  switch (key.kind) {
    case ProgramKind::Forward:
      // An extension's fragment text becomes part of the standard fragment shader; without an
      // extension an empty text is passed.
      program.id = link_program(shaders::pbr_vertex(defines), shaders::pbr_fragment(defines, ext ? ext->fragment : ""),
                                ext ? "material " + ext->name : "standard material", s.errors);
      break;
    case ProgramKind::Shadow:
      program.id = link_program(shaders::pbr_vertex(defines), shaders::shadow_fragment(defines), "shadow", s.errors);
      break;
    case ProgramKind::Pass:
      if (ext) {
        program.id = link_program(shaders::fullscreen_vertex(), shaders::fullscreen_pass_fragment(ext->fragment),
                                  "pass " + ext->name, s.errors);
      }
      break;
  }
  program.failed = program.id == 0;
}

// The program for `key`, or 0 while it waits in the queue (or failed to build).
GLuint program_for(RendererState& s, const ProgramKey& key) {
  auto it = s.programs.find(key);
  if (it != s.programs.end() && (it->second.id || it->second.failed)) return it->second.id;
  // A budget of 0 turns the queue off: the program is built on the spot and the draw waits for it.
  if (s.desc.program_budget == 0) {
    build_program(s, key);
    return s.programs[key].id;
  }
  Program& program = s.programs[key];
  // Many items can ask for the same missing program in one frame; the flag lets the key into the
  // queue once.
  if (!program.queued) {
    program.queued = true;
    s.queue.push_back(key);
  }
  return 0;
}

void compile_queued(RendererState& s) {
  // Limits the stall per frame. With a budget of 2 and five waiting programs the last is built in
  // the third frame, and items needing it are left out until then.
  for (std::uint32_t built = 0; built < s.desc.program_budget && !s.queue.empty(); ++built) {
    const ProgramKey key = s.queue.front();
    s.queue.pop_front();
    build_program(s, key);
  }
}

// ---------------------------------------------------------------------------------------------
// Assets on the GPU

struct FormatInfo {
  GLenum internal, format, type;
};

FormatInfo format_info(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Srgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::R8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    // This format comes from an extension; `upload_texture` expands the image to four channels
    // first when the context lacks it.
    case TextureFormat::R8Srgb: return {GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::Rg8Unorm: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::Rgba32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::Rgb9e5: return {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV};
  }
  // Reached only by a value outside the enumeration.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GLint address_mode(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
  }
  return GL_REPEAT;
}

// A texture with one level gets a plain filter. With several, `min` chooses the filter within a
// level and `mip` the one between levels: linear `min` with nearest `mip` gives
// GL_LINEAR_MIPMAP_NEAREST.
GLint min_filter(const Sampler& sampler, bool mipmapped) {
  const bool lin = sampler.min == Filter::Linear;
  if (!mipmapped) return lin ? GL_LINEAR : GL_NEAREST;
  if (sampler.mip == Filter::Linear) return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// Levels down to 1x1, halving the longer side and rounding down: 256x64 gives 9 (256, 128, 64, 32,
// 16, 8, 4, 2, 1). `render_camera` uses the same count for generated environment mips.
std::uint32_t full_chain(glm::uvec2 size) {
  std::uint32_t levels = 1;
  for (std::uint32_t side = std::max(size.x, size.y); side > 1; side /= 2) ++levels;
  return levels;
}

// Greyscale sRGB as four-channel sRGB, for contexts without single-channel sRGB textures.
Image expand_grey(const Image& image) {
  Image out = image;
  out.format = TextureFormat::Rgba8Srgb;
  // Each source byte becomes four: grey 90 turns into 90, 90, 90, 255.
  out.data.resize(image.data.size() * 4);
  for (std::size_t i = 0; i < image.data.size(); ++i) {
    const std::uint8_t v = image.data[i];
    out.data[i * 4] = out.data[i * 4 + 1] = out.data[i * 4 + 2] = v;
    out.data[i * 4 + 3] = 255;
  }
  return out;
}

GLuint upload_texture(const Image& image, GLenum& target) {
  // The expanded copy has another format, so the call repeats once at most.
  if (image.format == TextureFormat::R8Srgb && !epoxy_has_gl_extension("GL_EXT_texture_sRGB_R8")) {
    return upload_texture(expand_grey(image), target);
  }
  const FormatInfo info = format_info(image.format);
  const bool cube = image.dimension == ImageDimension::Cube;
  const std::uint32_t layers = cube ? 6 : std::max(image.layers, 1u);
  target = cube ? GL_TEXTURE_CUBE_MAP : image.dimension == ImageDimension::D2Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  // Mips are generated only when the image brings a single level; an image that stores its own
  // chain keeps it.
  const bool generate = image.generate_mips && image.mip_levels == 1;
  const std::uint32_t levels = generate ? full_chain(image.size) : std::max(image.mip_levels, 1u);
  GLuint texture = 0;
  glCreateTextures(target, 1, &texture);
  const auto w = static_cast<GLsizei>(image.size.x), h = static_cast<GLsizei>(image.size.y);
  if (target == GL_TEXTURE_2D_ARRAY) {
    glTextureStorage3D(texture, static_cast<GLsizei>(levels), info.internal, w, h, static_cast<GLsizei>(layers));
  } else {
    // For a cube target this one call allocates all six faces.
    glTextureStorage2D(texture, static_cast<GLsizei>(levels), info.internal, w, h);
  }
  // Rows are packed without padding. At GL's default alignment of 4, a one-channel row 5 texels
  // wide would be read as 8 bytes and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const std::uint32_t stored_levels = std::max(image.mip_levels, 1u);
  const std::uint8_t* cursor = image.data.data();
  // The pixel data must run layer by layer, and within a layer from the largest level to the
  // smallest. `cursor` walks it without bounds checks, which is why `texture_for` compares the
  // byte count before calling.
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    glm::uvec2 size = image.size;
    for (std::uint32_t level = 0; level < stored_levels; ++level) {
      const auto lw = static_cast<GLsizei>(size.x), lh = static_cast<GLsizei>(size.y);
      if (target == GL_TEXTURE_2D) {
        glTextureSubImage2D(texture, static_cast<GLint>(level), 0, 0, lw, lh, info.format, info.type, cursor);
      } else {
        // With this call the faces of a cube are addressed as layers 0 to 5.
        glTextureSubImage3D(texture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(layer), lw, lh, 1,
                            info.format, info.type, cursor);
      }
      cursor += static_cast<std::size_t>(size.x) * size.y * bytes_per_texel(image.format);
      // Sides halve but stop at 1, so 8x2 goes to 4x1, 2x1 and 1x1.
      size = glm::max(size / 2u, glm::uvec2(1));
    }
  }
  // Must follow the upload of all layers, because the smaller levels are computed from level 0.
  if (generate && levels > 1) glGenerateTextureMipmap(texture);
  const Sampler& sampler = image.sampler;
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, address_mode(sampler.address_u));
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, address_mode(sampler.address_v));
  glTextureParameteri(texture, GL_TEXTURE_WRAP_R, address_mode(sampler.address_w));
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, sampler.mag == Filter::Linear ? GL_LINEAR : GL_NEAREST);
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, min_filter(sampler, levels > 1));
  if (sampler.anisotropy > 1.0f) glTextureParameterf(texture, GL_TEXTURE_MAX_ANISOTROPY, sampler.anisotropy);
  if (image.format == TextureFormat::R8Unorm || image.format == TextureFormat::R8Srgb) {
    // Greyscale: the one channel stands for colour, and the texel is opaque.
    const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  return texture;
}

// The GL texture of an image, uploaded when new or changed; 0 when the handle is dead or the
// pixel data does not fit the image's shape.
GLuint texture_for(RendererState& s, const Store<Image>& store, Handle<Image> handle) {
  const Image* image = store.get(handle);
  if (!image) return 0;
  GpuImage& gpu = s.images[handle.index];
  const std::uint64_t version = store.version_of(handle);
  if (gpu.texture && gpu.generation == handle.generation && gpu.version == version) return gpu.texture;
  // Texture storage has a fixed size and format, so a changed image gets a new texture instead of
  // an update.
  glDeleteTextures(1, &gpu.texture);
  gpu = GpuImage{handle.generation, version, 0, GL_TEXTURE_2D};
  if (image->size.x == 0 || image->size.y == 0 || image->data.size() != expected_bytes(*image)) {
    s.errors.push_back("image data does not match its size");
    return 0;
  }
  gpu.texture = upload_texture(*image, gpu.target);
  return gpu.texture;
}

template <typename T>
void attribute(GLuint vao, GLuint vbo, GLuint location, const std::vector<T>& data, GLint components, GLenum type,
               GLintptr& offset, bool integer = false) {
  // Appends one list to the shared vertex buffer and moves `offset` past it, so lists lie one
  // after another rather than interleaved. An absent list leaves its location disabled, and the
  // shader then reads the constant set in `create_renderer`.
  if (data.empty()) return;
  const auto bytes = static_cast<GLsizeiptr>(data.size() * sizeof(T));
  glNamedBufferSubData(vbo, offset, bytes, data.data());
  glEnableVertexArrayAttrib(vao, location);
  if (integer) {
    // The integer format hands joint indices to the shader as whole numbers instead of converting
    // them to float.
    glVertexArrayAttribIFormat(vao, location, components, type, 0);
  } else {
    glVertexArrayAttribFormat(vao, location, components, type, GL_FALSE, 0);
  }
  glVertexArrayAttribBinding(vao, location, location);
  glVertexArrayVertexBuffer(vao, location, vbo, offset, sizeof(T));
  offset += bytes;
}

template <typename T>
GLsizeiptr bytes_if_complete(const std::vector<T>& data, std::size_t vertices) {
  return data.size() == vertices ? static_cast<GLsizeiptr>(data.size() * sizeof(T)) : 0;
}

const GpuMesh* mesh_for(RendererState& s, const Store<Mesh>& store, Handle<Mesh> handle) {
  // Gives null for a dead handle or a mesh without positions. The returned pointer stays valid
  // while other meshes are added, since `std::unordered_map` doesn't move its elements; `sweep`
  // runs before any of these pointers are taken.
  const Mesh* mesh = store.get(handle);
  if (!mesh || mesh->positions.empty()) return nullptr;
  GpuMesh& gpu = s.meshes[handle.index];
  const std::uint64_t version = store.version_of(handle);
  if (gpu.vao && gpu.generation == handle.generation && gpu.version == version) return &gpu;
  glDeleteVertexArrays(1, &gpu.vao);
  glDeleteBuffers(1, &gpu.vbo);
  glDeleteBuffers(1, &gpu.ibo);
  // Resets all fields, so flags such as `indexed` from the earlier content can't carry over to the
  // new one.
  gpu = GpuMesh{};
  gpu.generation = handle.generation;
  gpu.version = version;

  const std::size_t n = mesh->positions.size();
  // Attribute lists whose length differs from the positions are left out rather than read past.
  const auto keep = [n](const auto& list) { return list.size() == n ? list : std::decay_t<decltype(list)>{}; };
  const auto normals = keep(mesh->normals);
  const auto uv0 = keep(mesh->uv0);
  const auto uv1 = keep(mesh->uv1);
  const auto tangents = keep(mesh->tangents);
  const auto colors = keep(mesh->colors);
  const auto joints = keep(mesh->joints);
  const auto weights = keep(mesh->weights);
  const GLsizeiptr total = bytes_if_complete(mesh->positions, n) + bytes_if_complete(normals, n) +
                           bytes_if_complete(uv0, n) + bytes_if_complete(uv1, n) + bytes_if_complete(tangents, n) +
                           bytes_if_complete(colors, n) + bytes_if_complete(joints, n) +
                           bytes_if_complete(weights, n);
  glCreateVertexArrays(1, &gpu.vao);
  glCreateBuffers(1, &gpu.vbo);
  // The total must equal what the `attribute` calls below write, because this storage can't grow.
  glNamedBufferStorage(gpu.vbo, total, nullptr, GL_DYNAMIC_STORAGE_BIT);
  GLintptr offset = 0;
  attribute(gpu.vao, gpu.vbo, 0, mesh->positions, 3, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 1, normals, 3, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 2, uv0, 2, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 3, uv1, 2, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 4, tangents, 4, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 5, colors, 4, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 6, joints, 4, GL_UNSIGNED_SHORT, offset, true);
  attribute(gpu.vao, gpu.vbo, 7, weights, 4, GL_FLOAT, offset);
  // Joints without weights, or the reverse, count as unskinned, and `skin_usable` then turns
  // skinning off for the item.
  gpu.skinned = !joints.empty() && !weights.empty();
  gpu.tangents = !tangents.empty();

  if (!mesh->indices.empty()) {
    // Indices past the vertices would read foreign memory on some drivers: such a mesh draws nothing.
    const bool valid = std::all_of(mesh->indices.begin(), mesh->indices.end(), [n](std::uint32_t i) { return i < n; });
    glCreateBuffers(1, &gpu.ibo);
    glNamedBufferStorage(gpu.ibo, static_cast<GLsizeiptr>(mesh->indices.size() * 4), mesh->indices.data(), 0);
    // The vertex array remembers its index buffer, so `issue` binds only the vertex array.
    glVertexArrayElementBuffer(gpu.vao, gpu.ibo);
    gpu.indexed = true;
    gpu.count = valid ? static_cast<GLsizei>(mesh->indices.size()) : 0;
  } else {
    gpu.count = static_cast<GLsizei>(n);
  }
  gpu.mode = mesh->topology == Topology::Lines ? GL_LINES : mesh->topology == Topology::Points ? GL_POINTS : GL_TRIANGLES;
  const Aabb box = mesh_bounds(*mesh);
  gpu.centre = (box.min + box.max) * 0.5f;
  // Half the box diagonal reaches every corner. A box from -1 to 1 on each axis gets centre 0 and
  // radius 1.73.
  gpu.radius = glm::length(box.max - box.min) * 0.5f;
  return &gpu;
}

std::uint32_t alpha_code(AlphaMode mode) { return static_cast<std::uint32_t>(mode); }

const GpuMaterial* material_for(RendererState& s, const Store<StandardMaterial>& store,
                                Handle<StandardMaterial> handle) {
  const StandardMaterial* m = store.get(handle);
  if (!m) return nullptr;
  GpuMaterial& gpu = s.materials[handle.index];
  const std::uint64_t version = store.version_of(handle);
  if (gpu.block && gpu.generation == handle.generation && gpu.version == version) return &gpu;
  // The block has one fixed size, so the buffer is made once per slot and rewritten when the
  // material changes.
  if (!gpu.block) glCreateBuffers(1, &gpu.block), glNamedBufferStorage(gpu.block, sizeof(gl::MaterialBlock), nullptr, GL_DYNAMIC_STORAGE_BIT);
  gpu.generation = handle.generation;
  gpu.version = version;
  gl::MaterialBlock block{};
  block.base_color = m->base_color.vec();
  block.emissive = m->emissive.vec();
  block.params = {m->perceptual_roughness, m->metallic, m->reflectance, m->alpha_cutoff};
  // Bit numbers here are read by the shader through `block.flags`; changing one means changing the
  // shader too.
  std::uint32_t textures = 0;
  textures |= m->base_color_texture ? 1u : 0u;
  textures |= m->emissive_texture ? 2u : 0u;
  textures |= m->metallic_roughness_texture ? 4u : 0u;
  textures |= m->normal_map_texture ? 8u : 0u;
  textures |= m->occlusion_texture ? 16u : 0u;
  std::uint32_t switches = 0;
  switches |= m->unlit ? 1u : 0u;
  switches |= m->double_sided ? 2u : 0u;
  switches |= m->fog_enabled ? 4u : 0u;
  switches |= m->flip_normal_map_y ? 8u : 0u;
  block.flags = {textures, alpha_code(m->alpha_mode), switches, 0u};
  const glm::mat3& uv = m->uv_transform;
  // glm indexes matrices as [column][row], so this gathers the top row of the UV transform and the
  // next line the second. The third row is left out, which suits affine transforms.
  block.uv_row0 = {uv[0][0], uv[1][0], uv[2][0], 0.0f};
  block.uv_row1 = {uv[0][1], uv[1][1], uv[2][1], 0.0f};
  glNamedBufferSubData(gpu.block, 0, sizeof(block), &block);

  const auto ext_size = static_cast<GLsizeiptr>(m->extension ? m->extension->uniforms.size() : 0);
  // Extension uniforms of an unchanged size are rewritten in place. A new size needs a new buffer,
  // and size 0 leaves none.
  if (ext_size != gpu.extension_size) {
    glDeleteBuffers(1, &gpu.extension_block);
    gpu.extension_block = 0;
    gpu.extension_size = ext_size;
    if (ext_size > 0) {
      glCreateBuffers(1, &gpu.extension_block);
      glNamedBufferStorage(gpu.extension_block, ext_size, nullptr, GL_DYNAMIC_STORAGE_BIT);
    }
  }
  if (ext_size > 0) glNamedBufferSubData(gpu.extension_block, 0, ext_size, m->extension->uniforms.data());
  return &gpu;
}

// Drops the GPU copies of assets whose handles died.
template <typename Gpu, typename T, typename Free>
void sweep(std::unordered_map<std::uint32_t, Gpu>& cache, const Store<T>& store, Free free) {
  for (auto it = cache.begin(); it != cache.end();) {
    // Rebuilds the handle from the slot and the generation the copy was made from, so the store is
    // asked about that asset and not about whichever one uses the index now.
    const Handle<T> handle{it->first, it->second.generation};
    if (store.contains(handle)) {
      ++it;
    } else {
      free(it->second);
      it = cache.erase(it);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Targets

GLuint make_texture(GLenum internal, glm::uvec2 size) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  // One level with linear filtering and clamped edges, so sampling at the border doesn't wrap to
  // the far side. Depth textures made through here are switched to nearest filtering by
  // `ensure_targets`.
  glTextureStorage2D(texture, 1, internal, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

Target make_target(GLenum internal, glm::uvec2 size) {
  Target target;
  target.colour = make_texture(internal, size);
  glCreateFramebuffers(1, &target.framebuffer);
  glNamedFramebufferTexture(target.framebuffer, GL_COLOR_ATTACHMENT0, target.colour, 0);
  return target;
}

void free_target(Target& target) {
  glDeleteFramebuffers(1, &target.framebuffer);
  glDeleteTextures(1, &target.colour);
  target = {};
}

void ensure_targets(RendererState& s, glm::uvec2 size) {
  // Keeps the targets while the size holds. Otherwise all are replaced, and the names deleted
  // below are overwritten before anything binds them again.
  if (s.size == size && s.hdr_framebuffer) return;
  glDeleteFramebuffers(1, &s.hdr_framebuffer);
  glDeleteFramebuffers(1, &s.scene_depth_framebuffer);
  glDeleteFramebuffers(1, &s.ms_framebuffer);
  glDeleteRenderbuffers(1, &s.ms_colour);
  glDeleteRenderbuffers(1, &s.ms_depth);
  s.ms_framebuffer = s.ms_colour = s.ms_depth = 0;
  // Marks the multisampled target as gone. Without this `ensure_multisampling` would find its
  // sample count unchanged and not rebuild it at the new size.
  s.samples = 1;
  glDeleteTextures(1, &s.hdr_colour);
  glDeleteTextures(1, &s.depth);
  glDeleteTextures(1, &s.scene_depth);
  free_target(s.hdr_spare);
  free_target(s.ldr[0]);
  free_target(s.ldr[1]);
  s.size = size;
  s.hdr_colour = make_texture(GL_RGBA16F, size);
  s.depth = make_texture(GL_DEPTH_COMPONENT32F, size);
  glTextureParameteri(s.depth, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(s.depth, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  s.scene_depth = make_texture(GL_DEPTH_COMPONENT32F, size);
  glTextureParameteri(s.scene_depth, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(s.scene_depth, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCreateFramebuffers(1, &s.hdr_framebuffer);
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_COLOR_ATTACHMENT0, s.hdr_colour, 0);
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_DEPTH_ATTACHMENT, s.depth, 0);
  // This framebuffer has depth only and serves as the destination of the depth copy in
  // `render_camera`.
  glCreateFramebuffers(1, &s.scene_depth_framebuffer);
  glNamedFramebufferTexture(s.scene_depth_framebuffer, GL_DEPTH_ATTACHMENT, s.scene_depth, 0);
  s.hdr_spare = make_target(GL_RGBA16F, size);
  // Both LDR targets store sRGB, so with GL_FRAMEBUFFER_SRGB enabled the hardware encodes on write
  // and decodes when reading or blending.
  s.ldr[0] = make_target(GL_SRGB8_ALPHA8, size);
  s.ldr[1] = make_target(GL_SRGB8_ALPHA8, size);
}

// Cameras draw into a multisampled target when any asks for more than one sample; the sample count
// is rounded down to a power of two the context supports.
void ensure_multisampling(RendererState& s, std::uint32_t wanted) {
  GLint max_samples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  std::uint32_t samples = 1;
  while (samples * 2 <= wanted && samples * 2 <= static_cast<std::uint32_t>(max_samples)) samples *= 2;
  // Asking for 6 with a limit of 8 gives 4, and asking for 0 or 1 gives 1. The buffers are rebuilt
  // only when the resulting count changes.
  if (samples != s.samples) {
    glDeleteFramebuffers(1, &s.ms_framebuffer);
    glDeleteRenderbuffers(1, &s.ms_colour);
    glDeleteRenderbuffers(1, &s.ms_depth);
    s.ms_framebuffer = s.ms_colour = s.ms_depth = 0;
    s.samples = samples;
    if (samples > 1) {
      const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
      // Renderbuffers suffice because shaders don't sample these images; blits read them instead.
      glCreateRenderbuffers(1, &s.ms_colour);
      glNamedRenderbufferStorageMultisample(s.ms_colour, static_cast<GLsizei>(samples), GL_RGBA16F, w, h);
      glCreateRenderbuffers(1, &s.ms_depth);
      glNamedRenderbufferStorageMultisample(s.ms_depth, static_cast<GLsizei>(samples), GL_DEPTH_COMPONENT32F, w, h);
      glCreateFramebuffers(1, &s.ms_framebuffer);
      glNamedFramebufferRenderbuffer(s.ms_framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.ms_colour);
      glNamedFramebufferRenderbuffer(s.ms_framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.ms_depth);
    }
  }
  // Chosen again each frame, since `ensure_targets` may have made a new `hdr_framebuffer` even
  // though the sample count stayed.
  s.scene_framebuffer = s.samples > 1 ? s.ms_framebuffer : s.hdr_framebuffer;
}

void ensure_shadow_maps(RendererState& s, std::uint32_t size, std::uint32_t layers) {
  // Clamped before the comparison: a request for 10000 is stored as 8192 and so matches again in
  // the next frame instead of rebuilding the maps.
  size = std::clamp(size, 16u, 8192u);
  // More layers than needed are acceptable, so cameras with fewer cascades reuse the same array.
  if (s.shadow_maps && s.shadow_size == size && s.shadow_layers >= layers) return;
  glDeleteTextures(1, &s.shadow_maps);
  if (!s.shadow_framebuffer) glCreateFramebuffers(1, &s.shadow_framebuffer);
  s.shadow_size = size;
  s.shadow_layers = std::max(layers, 1u);
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &s.shadow_maps);
  glTextureStorage3D(s.shadow_maps, 1, GL_DEPTH_COMPONENT32F, static_cast<GLsizei>(size), static_cast<GLsizei>(size),
                     static_cast<GLsizei>(s.shadow_layers));
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling returns the outcome of a depth comparison instead of the depth. Combined with linear
  // filtering, neighbouring outcomes are blended into softer edges.
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// ---------------------------------------------------------------------------------------------
// Cameras and culling

struct ViewSetup {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};       // reversed depth, unbounded for perspective
  glm::mat4 cull_projection{1.0f};  // ordinary depth with the far plane, for culling
  glm::uvec2 origin{0, 0};          // GL pixels from the bottom left
  glm::uvec2 size{0, 0};
  float near = 0.1f, far = 1000.0f;
  bool perspective = true;
  float fov_y = 0.0f, aspect = 1.0f, height = 2.0f;
};

ViewSetup view_setup(const Camera& camera, glm::uvec2 target) {
  ViewSetup v;
  Viewport port = camera.viewport.value_or(Viewport{{0, 0}, target});
  // Clamping the position first keeps the unsigned subtraction in the next line from wrapping. In
  // an 800x600 target, a port at x 700 and 200 wide is cut to 100.
  port.position = glm::min(port.position, target);
  port.size = glm::min(port.size, target - port.position);
  v.size = port.size;
  // Viewports count from the top, GL from the bottom: height 100 at y 0 in a 600 high target
  // starts at GL row 500.
  v.origin = {port.position.x, target.y - port.position.y - port.size.y};
  v.aspect = v.size.y > 0 ? static_cast<float>(v.size.x) / static_cast<float>(v.size.y) : 1.0f;
  v.view = glm::inverse(camera.world);
  if (const auto* p = std::get_if<Perspective>(&camera.projection)) {
    // Near is kept above zero and far at least twice near, so neither projection divides by zero.
    v.near = std::max(p->near, 1e-4f);
    v.far = std::max(p->far, v.near * 2.0f);
    v.fov_y = p->fov_y;
    const float f = 1.0f / std::tan(p->fov_y * 0.5f);
    // Depth works out as near / distance: 1 at the near plane, 0.01 at distance 10 with near 0.1,
    // and approaching 0 at infinity. The depth clear value of 0 and GL_GREATER in `render_camera`
    // belong to this choice.
    v.projection = glm::mat4(0.0f);
    v.projection[0][0] = f / v.aspect;
    v.projection[1][1] = f;
    v.projection[2][3] = -1.0f;
    v.projection[3][2] = v.near;
    // The drawing projection has no far plane, so culling takes this one to drop items beyond
    // `far`.
    v.cull_projection = glm::perspectiveRH_ZO(p->fov_y, v.aspect, v.near, v.far);
  } else {
    const auto& o = std::get<Orthographic>(camera.projection);
    v.perspective = false;
    v.near = o.near;
    v.far = std::max(o.far, o.near + 1e-3f);
    v.height = o.height;
    const float hh = o.height * 0.5f, hw = hh * v.aspect;
    v.cull_projection = glm::orthoRH_ZO(-hw, hw, -hh, hh, v.near, v.far);
    v.projection = v.cull_projection;
    // Reverses the orthographic depth to (far - distance) / (far - near), giving 1 at near and 0
    // at far, so both kinds of camera share one depth test.
    v.projection[2][2] = 1.0f / (v.far - v.near);
    v.projection[3][2] = v.far / (v.far - v.near);
  }
  return v;
}

using Planes = std::array<glm::vec4, 6>;

// Builds the planes by adding and subtracting rows of the matrix, with normals pointing inwards.
// Row 2 alone is the near plane because depth runs from 0 to 1. The matrix should have ordinary
// depth, as `cull_projection` and the shadow projections do.
Planes frustum_planes(const glm::mat4& m) {
  Planes planes;
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
  // Unit normals make the plane equation a distance in world units, which `sphere_visible`
  // compares with a radius. The lower limit avoids a division by zero for a degenerate plane.
  for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  return planes;
}

// Rejects a sphere only when it lies wholly behind one plane. Some spheres near a corner pass
// although they are outside, which costs a draw but loses nothing visible.
bool sphere_visible(const Planes& planes, glm::vec3 centre, float radius) {
  return std::all_of(planes.begin(), planes.end(),
                     [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), centre) + p.w >= -radius; });
}

struct Sphere {
  glm::vec3 centre;
  float radius;
};

Sphere world_sphere(const GpuMesh& mesh, const glm::mat4& world) {
  // The longest axis sets the scale, so the sphere still encloses an unevenly stretched mesh:
  // scales 1, 2 and 3 triple the radius.
  const float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                glm::length(glm::vec3(world[2]))});
  return {glm::vec3(world * glm::vec4(mesh.centre, 1.0f)), mesh.radius * scale};
}

// Corners of the camera's view volume between two distances along its view axis, in world space.
std::array<glm::vec3, 8> slice_corners(const ViewSetup& v, const glm::mat4& camera_world, float near, float far) {
  std::array<glm::vec3, 8> corners;
  int k = 0;
  for (const float d : {near, far}) {
    // A perspective slice widens with distance, while an orthographic one keeps the camera's
    // height. The camera looks along its negative z axis, hence the -d below.
    const float hh = v.perspective ? d * std::tan(v.fov_y * 0.5f) : v.height * 0.5f;
    const float hw = hh * v.aspect;
    for (const glm::vec2 s : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
      corners[k++] = glm::vec3(camera_world * glm::vec4(s.x * hw, s.y * hh, -d, 1.0f));
    }
  }
  return corners;
}

std::array<float, kMaxCascades> cascade_bounds(const CascadeConfig& config, std::uint32_t count) {
  std::array<float, kMaxCascades> bounds{};
  // A single cascade covers the whole distance; the formula below would divide by count - 1, which
  // is 0 here.
  if (count == 1) {
    bounds[0] = config.maximum_distance;
    return bounds;
  }
  const float first = std::min(config.first_far, config.maximum_distance);
  for (std::uint32_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    // Distances grow by a constant factor. With a first bound of 10, a maximum of 1000 and three
    // cascades they are 10, 100 and 1000, so near cascades are short and get finer texels. Entries
    // past `count` stay 0.
    bounds[i] = first * std::pow(config.maximum_distance / first, t);
  }
  return bounds;
}

// ---------------------------------------------------------------------------------------------
// Drawing

struct Prepared {
  // Borrowed pointers into the frame, the GPU caches and the asset store, gathered anew for each
  // camera and not kept after it.
  const DrawItem* item;
  const GpuMesh* mesh;
  const GpuMaterial* gpu_material;
  const StandardMaterial* material;
  Sphere sphere;
};

void bind_texture_or(GLuint unit, GLuint texture, GLuint fallback) { glBindTextureUnit(unit, texture ? texture : fallback); }

void bind_material(RendererState& s, const AssetRefs& assets, const Prepared& p) {
  const StandardMaterial& m = *p.material;
  // Binding may also upload, since `texture_for` makes missing GPU copies on the way.
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindMaterial, p.gpu_material->block);
  if (p.gpu_material->extension_block) {
    glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindExtension, p.gpu_material->extension_block);
  }
  const auto tex = [&](const std::optional<Handle<Image>>& h) { return h ? texture_for(s, assets.images, *h) : 0u; };
  // Features are chosen by whether the material names a texture, not by whether it could be
  // loaded. A fallback therefore has to be bound: white leaves a multiplied factor unchanged and
  // `flat_normal` leaves the surface normal nearly as it is.
  bind_texture_or(gl::kUnitBaseColor, tex(m.base_color_texture), s.white);
  bind_texture_or(gl::kUnitEmissive, tex(m.emissive_texture), s.white);
  bind_texture_or(gl::kUnitMetallicRoughness, tex(m.metallic_roughness_texture), s.white);
  bind_texture_or(gl::kUnitNormal, tex(m.normal_map_texture), s.flat_normal);
  bind_texture_or(gl::kUnitOcclusion, tex(m.occlusion_texture), s.white);
  if (m.extension) {
    for (std::size_t i = 0; i < extension_texture_slots; ++i) {
      bind_texture_or(gl::kUnitExtension0 + static_cast<GLuint>(i), tex(m.extension->textures[i]), s.white);
    }
  }
}

void set_cull(const StandardMaterial& m) {
  // A double-sided material overrides its own cull setting.
  const Cull cull = m.double_sided ? Cull::None : m.cull;
  if (cull == Cull::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == Cull::Back ? GL_BACK : GL_FRONT);
  }
}

void set_blend(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Opaque:
    case AlphaMode::Mask: glDisable(GL_BLEND); return;
    case AlphaMode::Blend:
    case AlphaMode::Premultiplied:
    case AlphaMode::Add:
      glEnable(GL_BLEND);
      // One blend function serves three modes, and source alpha sets how much of the background
      // remains: alpha 0 adds the colour on top, alpha 1 replaces what was there. The colour must
      // arrive already multiplied by its alpha.
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case AlphaMode::Multiply:
      glEnable(GL_BLEND);
      // The result is source x background + background x (1 - alpha), and the target's alpha is
      // left alone.
      glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      return;
  }
}

// Masked materials count as opaque: they write depth, cast shadows and aren't sorted by distance.
bool transparent(AlphaMode mode) { return mode != AlphaMode::Opaque && mode != AlphaMode::Mask; }

void set_draw_uniforms(const DrawItem& item, float lightmap_exposure) {
  // The numbers 0 to 4 are uniform locations that the vertex and fragment shaders must declare
  // alike. Shadow programs are fed by this function too.
  glUniformMatrix4fv(0, 1, GL_FALSE, glm::value_ptr(item.world));
  // The inverse transpose keeps normals perpendicular to the surface when the item is scaled
  // unevenly.
  const glm::mat4 normal_matrix = glm::mat4(glm::transpose(glm::inverse(glm::mat3(item.world))));
  glUniformMatrix4fv(1, 1, GL_FALSE, glm::value_ptr(normal_matrix));
  const glm::vec4 rect = item.lightmap ? item.lightmap->uv_rect : glm::vec4(0, 0, 1, 1);
  glUniform4fv(2, 1, glm::value_ptr(rect));
  glUniform4f(3, lightmap_exposure, item.receives_shadows ? 1.0f : 0.0f, 0.0f, 0.0f);
  // Index of the item's first matrix in the joint buffer shared by the whole frame.
  glUniform1ui(4, item.skin ? item.skin->first : 0u);
}

void issue(const GpuMesh& mesh) {
  glBindVertexArray(mesh.vao);
  if (mesh.indexed) {
    glDrawElements(mesh.mode, mesh.count, GL_UNSIGNED_INT, nullptr);
  } else {
    glDrawArrays(mesh.mode, 0, mesh.count);
  }
}

bool skin_usable(const DrawItem& item, const GpuMesh& mesh, const Frame& frame) {
  // The joint range must lie inside the frame's list. It is added up as `size_t` so that a large
  // `first` can't wrap around in 32 bits. When this is false the item is drawn without skinning.
  return item.skin && mesh.skinned && item.skin->count > 0 &&
         static_cast<std::size_t>(item.skin->first) + item.skin->count <= frame.joints.size();
}

gl::ViewBlock view_block(const ViewSetup& v, const Camera& camera, const Frame& frame, float env_intensity,
                         float env_mips) {
  gl::ViewBlock b{};
  b.view = v.view;
  b.projection = v.projection;
  b.view_proj = v.projection * v.view;
  b.inverse_view = camera.world;
  b.inverse_projection = glm::inverse(v.projection);
  // Each step of EV100 halves the exposure: 0 gives 0.83, 1 gives 0.42.
  const float exposure = 1.0f / (std::pow(2.0f, camera.exposure_ev100) * 1.2f);
  b.camera_position = glm::vec4(glm::vec3(camera.world[3]), exposure);
  b.viewport = {static_cast<float>(v.origin.x), static_cast<float>(v.origin.y), static_cast<float>(v.size.x),
                static_cast<float>(v.size.y)};
  // The first field holds the falloff mode when the camera has fog, and -1 when it has none.
  b.fog_params = {-1.0f, 0.0f, 0.0f, 0.0f};
  if (camera.fog) {
    const DistanceFog& fog = *camera.fog;
    b.fog_color = fog.color.vec();
    const Color& lc = fog.directional_light_color;
    b.fog_light_color = {lc.r * lc.a, lc.g * lc.a, lc.b * lc.a, lc.a};
    const bool linear = fog.falloff == FogFalloff::Linear;
    // Linear fog uses start and end distances; other falloffs put their density in the second
    // field and leave the third 0.
    b.fog_params = {static_cast<float>(fog.falloff), linear ? fog.start : fog.density, linear ? fog.end : 0.0f,
                    fog.directional_light_exponent};
    b.fog_extinction = glm::vec4(fog.extinction, 0.0f);
    b.fog_inscattering = glm::vec4(fog.inscattering, 0.0f);
  }
  b.globals = {frame.time, env_intensity, env_mips, 0.0f};
  return b;
}

void upload_view(RendererState& s, const gl::ViewBlock& block) {
  // One buffer serves all cameras and cascades. GL applies updates in order with draws, so earlier
  // draws keep the view they were issued with.
  glNamedBufferSubData(s.view_block, 0, sizeof(block), &block);
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindView, s.view_block);
}

// Renders the shadow cascades of every shadowed light for one camera and fills their blocks.
void render_shadows(RendererState& s, const Frame& frame, const ViewSetup& v, const Camera& camera,
                    const std::vector<Prepared>& casters, const std::vector<const DirectionalLight*>& suns,
                    gl::LightsBlock& lights) {
  std::uint32_t layers = 0;
  const std::size_t count = suns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const DirectionalLight& light = *suns[i];
    // Counted first because the texture array must have all its layers before any is drawn. The
    // clamp has to match the one in the drawing loop, or cascades would run past the array.
    if (light.shadows) layers += std::clamp(light.cascades.count, 1u, kMaxCascades);
  }
  if (layers == 0) return;
  ensure_shadow_maps(s, frame.shadow_map_size, layers);
  const auto size = static_cast<GLsizei>(s.shadow_size);

  // Shadow maps use ordinary depth: cleared to 1, and the smaller value wins. `render_camera` sets
  // its own framebuffer, viewport, clear value and depth test afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, s.shadow_framebuffer);
  glViewport(0, 0, size, size);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);

  std::uint32_t layer = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const DirectionalLight& light = *suns[i];
    gl::DirectionalLightBlock& block = lights.directional[i];
    if (!light.shadows) continue;
    const std::uint32_t cascades = std::clamp(light.cascades.count, 1u, kMaxCascades);
    const glm::vec3 dir = glm::normalize(light.direction);
    // A light pointing almost straight up or down is nearly parallel to the y axis, which would
    // leave the view matrix undefined, so z takes over as up.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The view sits at the origin and only rotates, so its texel grid is fixed in the world for a
    // given light direction. Greater z means nearer to the light.
    const glm::mat4 light_view = glm::lookAtRH(glm::vec3(0.0f), dir, up);
    float caster_top = -std::numeric_limits<float>::infinity();
    for (const Prepared& p : casters) {
      // Finds how far towards the light any caster reaches, as a z value in light space.
      caster_top = std::max(caster_top, (light_view * glm::vec4(p.sphere.centre, 1.0f)).z + p.sphere.radius);
    }
    const auto bounds = cascade_bounds(light.cascades, cascades);
    // The last field is the light's first layer in the shared array. It replaces the -1 from
    // `lights_block`, which is how `render_camera` recognises a light with shadows.
    block.shadow = {light.shadow_depth_bias, light.shadow_normal_bias, static_cast<float>(cascades),
                    static_cast<float>(layer)};
    for (std::uint32_t c = 0; c < cascades; ++c) {
      // Cascades overlap: with a bound of 10 and an overlap of 0.2 the next one starts at 8,
      // leaving room to blend across the seam.
      const float near = c == 0 ? light.cascades.minimum_distance : bounds[c - 1] * (1.0f - light.cascades.overlap);
      const auto corners = slice_corners(v, camera.world, std::max(near, v.near), bounds[c]);
      glm::vec3 centre(0.0f);
      for (const glm::vec3& p : corners) centre += p / 8.0f;
      float radius = 0.0f;
      // The map covers a sphere around the slice rather than a tight box, because a sphere's
      // extent doesn't change when the camera turns.
      for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
      radius = std::ceil(radius * 16.0f) / 16.0f;  // steadier texel size as the camera turns
      glm::vec3 lc = glm::vec3(light_view * glm::vec4(centre, 1.0f));
      // Snap to whole texels so the map does not swim when the camera moves.
      const float texel = 2.0f * radius / static_cast<float>(size);
      lc.x = std::floor(lc.x / texel) * texel;
      lc.y = std::floor(lc.y / texel) * texel;
      // Moves the near plane up to the highest caster. Otherwise objects between the light and the
      // slice would be clipped and cast no shadow into it.
      const float top = std::max(lc.z + radius, caster_top);
      const glm::mat4 projection =
          glm::orthoRH_ZO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -top, -(lc.z - radius));
      const glm::mat4 view_proj = projection * light_view;
      block.cascade_matrix[c] = view_proj;
      block.cascade_far[static_cast<int>(c)] = bounds[c];
      block.texel_size[static_cast<int>(c)] = texel;

      // One framebuffer is reused, with a different layer attached for each cascade. The clear
      // below touches just that layer.
      glNamedFramebufferTextureLayer(s.shadow_framebuffer, GL_DEPTH_ATTACHMENT, s.shadow_maps, 0,
                                     static_cast<GLint>(layer + c));
      glClear(GL_DEPTH_BUFFER_BIT);
      gl::ViewBlock vb{};
      vb.view_proj = view_proj;
      vb.view = light_view;
      vb.projection = projection;
      upload_view(s, vb);
      const Planes planes = frustum_planes(view_proj);
      GLuint bound = 0;
      for (const Prepared& p : casters) {
        if (!sphere_visible(planes, p.sphere.centre, p.sphere.radius)) continue;
        std::uint32_t features = skin_usable(*p.item, *p.mesh, frame) ? kSkinned : 0u;
        if (p.material->alpha_mode == AlphaMode::Mask) {
          features |= kAlphaMask | (p.material->base_color_texture ? kBaseTexture : 0u);
        }
        // A caster whose program is still queued is left out, so its shadow can appear some frames
        // after the caster asks for it.
        const GLuint program = program_for(s, {ProgramKind::Shadow, 0, features});
        if (!program) continue;
        if (program != bound) glUseProgram(bound = program);
        glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindMaterial, p.gpu_material->block);
        set_cull(*p.material);
        set_draw_uniforms(*p.item, 0.0f);
        issue(*p.mesh);
      }
    }
    // Only lights with shadows reach this line, so the others take up no layers.
    layer += cascades;
  }
}

// What the camera and the frame add to every forward program of the camera's pass.
struct PassFeatures {
  bool fog = false;
  bool shadows = false;
  bool environment = false;
  bool point_lights = false;
};

std::uint32_t forward_features(const Prepared& p, const Frame& frame, const PassFeatures& pass, bool lightmapped) {
  const StandardMaterial& m = *p.material;
  std::uint32_t f = 0;
  f |= skin_usable(*p.item, *p.mesh, frame) ? kSkinned : 0u;
  f |= m.base_color_texture ? kBaseTexture : 0u;
  f |= m.emissive_texture ? kEmissiveTexture : 0u;
  f |= m.metallic_roughness_texture ? kMetallicRoughnessTexture : 0u;
  f |= m.normal_map_texture ? kNormalMap : 0u;
  // Mesh tangents matter only along with a normal map; leaving the bit off otherwise avoids a
  // second program that would draw the same.
  f |= m.normal_map_texture && p.mesh->tangents ? kMeshTangents : 0u;
  f |= m.occlusion_texture ? kOcclusionTexture : 0u;
  f |= m.alpha_mode == AlphaMode::Mask ? kAlphaMask : 0u;
  f |= m.double_sided ? kDoubleSided : 0u;
  f |= pass.fog && m.fog_enabled ? kFog : 0u;
  // Unlit materials skip all lighting bits, so one unlit program serves whatever lights the pass
  // has.
  if (m.unlit) return f | kUnlit;
  f |= pass.shadows && p.item->receives_shadows ? kShadows : 0u;
  f |= lightmapped ? kLightmap : 0u;
  f |= pass.environment ? kEnvironment : 0u;
  f |= pass.point_lights ? kPointLights : 0u;
  return f;
}

void draw_items(RendererState& s, const AssetRefs& assets, const Frame& frame, const std::vector<Prepared>& list,
                bool blended, const PassFeatures& pass) {
  GLuint bound = 0;
  // Draws in the order given, so sorting is the caller's job. `bound` starts at 0 because the
  // program in use on entry is unknown.
  for (const Prepared& p : list) {
    const StandardMaterial& m = *p.material;
    const std::uint32_t ext = m.extension ? m.extension->id.value : 0;
    const GLuint lightmap = p.item->lightmap ? texture_for(s, assets.images, p.item->lightmap->image) : 0u;
    // Unlike material textures, a lightmap that can't be loaded switches its feature off.
    const std::uint32_t features = forward_features(p, frame, pass, lightmap != 0);
    // An unregistered extension id falls back to the standard material.
    const GLuint program = program_for(s, {ProgramKind::Forward, extension_entry(s, ext) ? ext : 0, features});
    if (!program) continue;
    if (program != bound) glUseProgram(bound = program);
    bind_material(s, assets, p);
    set_cull(m);
    set_blend(m.alpha_mode);
    // Blended surfaces are tested against depth but don't write it, so they can't hide other
    // blended surfaces drawn after them.
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    if (m.depth_bias != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Depth is reversed here, so a positive bias pulls the surface towards the camera.
      glPolygonOffset(0.0f, m.depth_bias);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    float lightmap_exposure = 0.0f;
    if (lightmap) {
      glBindTextureUnit(gl::kUnitLightmap, lightmap);
      lightmap_exposure = p.item->lightmap->exposure;
    }
    set_draw_uniforms(*p.item, lightmap_exposure);
    issue(*p.mesh);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Depth clears obey the write mask, so it must be on again before the next camera or shadow
  // layer is cleared.
  glDepthMask(GL_TRUE);
}

gl::LightsBlock lights_block(const Frame& frame, const std::vector<const DirectionalLight*>& suns,
                             RenderLayers layers);
std::vector<const DirectionalLight*> suns_for(const Frame& frame, RenderLayers layers);

void render_camera(RendererState& s, const AssetRefs& assets, const Frame& frame, const Camera& camera) {
  const ViewSetup v = view_setup(camera, s.size);
  // A viewport lying wholly outside the target has been cut to nothing, and the aspect ratio would
  // have no meaning.
  if (v.size.x == 0 || v.size.y == 0) return;
  const Planes planes = frustum_planes(v.cull_projection * v.view);

  std::vector<Prepared> opaque, blended, casters;
  for (const DrawItem& item : frame.items) {
    const GpuMesh* mesh = mesh_for(s, assets.meshes, item.mesh);
    const StandardMaterial* material = assets.materials.get(item.material);
    // Missing assets and meshes refused for bad indices end here and can't reach a draw call.
    if (!mesh || !material || mesh->count == 0) continue;
    const GpuMaterial* gpu_material = material_for(s, assets.materials, item.material);
    const Prepared p{&item, mesh, gpu_material, material, world_sphere(*mesh, item.world)};
    // Skinned items move away from their bind pose: they are never culled.
    const bool skinned = skin_usable(item, *mesh, frame);
    // Casters are gathered before the layer and frustum tests, so objects outside the picture can
    // still throw shadows into it.
    if (item.casts_shadows && !transparent(material->alpha_mode)) casters.push_back(p);
    if ((item.layers & camera.layers) == 0) continue;
    if (!skinned && !sphere_visible(planes, p.sphere.centre, p.sphere.radius)) continue;
    (transparent(material->alpha_mode) ? blended : opaque).push_back(p);
  }

  if (!frame.joints.empty()) {
    const auto bytes = static_cast<GLsizeiptr>(frame.joints.size() * sizeof(glm::mat4));
    // The buffer is replaced only when too small, then filled from the start. It must be bound
    // before the shadows are drawn, since skinned casters read it too.
    if (bytes > s.joints_capacity) {
      glDeleteBuffers(1, &s.joints_buffer);
      glCreateBuffers(1, &s.joints_buffer);
      glNamedBufferStorage(s.joints_buffer, bytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
      s.joints_capacity = bytes;
    }
    glNamedBufferSubData(s.joints_buffer, 0, bytes, frame.joints.data());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, gl::kBindJoints, s.joints_buffer);
  }

  const std::vector<const DirectionalLight*> suns = suns_for(frame, camera.layers);
  gl::LightsBlock lights = lights_block(frame, suns, camera.layers);
  // A camera that sees no shadow receiver (an overlay of unlit quads, say) costs no shadow maps.
  const auto receives = [](const Prepared& p) { return p.item->receives_shadows && !p.material->unlit; };
  if (std::any_of(opaque.begin(), opaque.end(), receives) || std::any_of(blended.begin(), blended.end(), receives)) {
    render_shadows(s, frame, v, camera, casters, suns, lights);
  }
  // Uploaded after `render_shadows`, which fills in the cascade matrices and layer numbers of
  // `lights`.
  glNamedBufferSubData(s.lights_block, 0, sizeof(gl::LightsBlock), &lights);
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindLights, s.lights_block);

  float env_intensity = 0.0f, env_mips = 0.0f;
  if (camera.environment) {
    const GLuint diffuse = texture_for(s, assets.images, camera.environment->diffuse);
    const GLuint specular = texture_for(s, assets.images, camera.environment->specular);
    const Image* spec_image = assets.images.get(camera.environment->specular);
    // Both maps must be usable and the specular one must be a cube; otherwise intensity stays 0
    // and the black cube is bound below.
    if (diffuse && specular && spec_image && spec_image->dimension == ImageDimension::Cube) {
      glBindTextureUnit(gl::kUnitEnvDiffuse, diffuse);
      glBindTextureUnit(gl::kUnitEnvSpecular, specular);
      env_intensity = camera.environment->intensity;
      // Follows the rule in `upload_texture`: generated mips form a full chain, otherwise the
      // stored number of levels counts. A generated 256x256 map gives 9.
      env_mips = static_cast<float>(spec_image->generate_mips && spec_image->mip_levels == 1
                                        ? full_chain(spec_image->size)
                                        : spec_image->mip_levels);
    }
  }
  if (env_intensity == 0.0f) {
    glBindTextureUnit(gl::kUnitEnvDiffuse, s.black_cube);
    glBindTextureUnit(gl::kUnitEnvSpecular, s.black_cube);
  }
  // Bound here and not earlier because `render_shadows` may have replaced the texture array.
  glBindTextureUnit(gl::kUnitShadow, s.shadow_maps);
  glBindTextureUnit(gl::kUnitLightmap, s.white);

  // Must follow the shadow pass, which writes the light's matrices into the same view buffer.
  upload_view(s, view_block(v, camera, frame, env_intensity, env_mips));
  glBindFramebuffer(GL_FRAMEBUFFER, s.scene_framebuffer);
  glViewport(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
             static_cast<GLsizei>(v.size.y));
  // `glClear` ignores the viewport, so the scissor keeps one camera from wiping the rest of the
  // shared picture.
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
            static_cast<GLsizei>(v.size.y));
  glDepthMask(GL_TRUE);
  glClearDepth(0.0);  // reversed depth: 0 is infinitely far
  // Depth is cleared for each camera, even with ClearMode::None. A later camera thus draws over
  // the earlier picture without being hidden by its geometry.
  GLbitfield clear = GL_DEPTH_BUFFER_BIT;
  if (camera.clear != ClearMode::None) {
    const Color c = camera.clear == ClearMode::Custom ? camera.clear_color : frame.clear_color;
    // The clear colour is shown as is: it is not scaled by the exposure.
    glClearColor(c.r, c.g, c.b, c.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  glClear(clear);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);

  // Opaque grouped by program and material; blended far to near.
  std::stable_sort(opaque.begin(), opaque.end(), [](const Prepared& a, const Prepared& b) {
    // Extension id first, then material index, so items likely to share a program and bindings
    // become neighbours. Equal items keep the frame's order.
    const std::uint32_t ea = a.material->extension ? a.material->extension->id.value : 0;
    const std::uint32_t eb = b.material->extension ? b.material->extension->id.value : 0;
    return std::tie(ea, a.item->material.index) < std::tie(eb, b.item->material.index);
  });
  const glm::vec3 eye(camera.world[3]);
  std::stable_sort(blended.begin(), blended.end(), [&](const Prepared& a, const Prepared& b) {
    // Compares distances from the eye to the sphere centres. Large or intersecting surfaces are
    // ordered by centre alone, and ties keep the frame's order.
    return glm::length(a.sphere.centre - eye) > glm::length(b.sphere.centre - eye);
  });
  PassFeatures pass;
  pass.fog = camera.fog.has_value();
  pass.environment = env_intensity > 0.0f;
  pass.point_lights = lights.counts.y > 0;
  // Lights start at -1 and only `render_shadows` raises that, so shadows stay off when it was
  // skipped because nothing visible receives them.
  pass.shadows = std::any_of(lights.directional, lights.directional + lights.counts.x,
                             [](const gl::DirectionalLightBlock& d) { return d.shadow.w >= 0.0f; });
  draw_items(s, assets, frame, opaque, false, pass);
  if (!blended.empty()) {
    const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
    // Blended materials can read the depth behind them from this copy while the original stays
    // attached for testing. With multisampling the blit also resolves the samples.
    glBlitNamedFramebuffer(s.scene_framebuffer, s.scene_depth_framebuffer, 0, 0, w, h, 0, 0, w, h,
                           GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindTextureUnit(gl::kUnitSceneDepth, s.scene_depth);
  }
  draw_items(s, assets, frame, blended, true, pass);
  glDisable(GL_BLEND);
}

// The directional lights that reach a camera: those sharing a render layer with it.
std::vector<const DirectionalLight*> suns_for(const Frame& frame, RenderLayers layers) {
  std::vector<const DirectionalLight*> suns;
  for (const DirectionalLight& l : frame.directional_lights) {
    // Lights beyond the limit are dropped in frame order. The pointers refer into `frame` and are
    // used only while it is being drawn.
    if ((l.layers & layers) != 0 && suns.size() < kMaxDirectionalLights) suns.push_back(&l);
  }
  return suns;
}

gl::LightsBlock lights_block(const Frame& frame, const std::vector<const DirectionalLight*>& suns,
                             RenderLayers layers) {
  gl::LightsBlock b{};
  const Color& a = frame.ambient.color;
  b.ambient = {a.r * frame.ambient.brightness, a.g * frame.ambient.brightness, a.b * frame.ambient.brightness, 1.0f};
  const std::size_t dirs = suns.size();
  for (std::size_t i = 0; i < dirs; ++i) {
    const DirectionalLight& l = *suns[i];
    b.directional[i].color = {l.color.r * l.illuminance, l.color.g * l.illuminance, l.color.b * l.illuminance, 1.0f};
    b.directional[i].direction_to_light = glm::vec4(-glm::normalize(l.direction), 0.0f);
    // Assume no shadow until `render_shadows` has assigned layers.
    b.directional[i].shadow = {0.0f, 0.0f, 0.0f, -1.0f};
  }
  constexpr float kFourPi = 4.0f * 3.14159265358979f;
  std::size_t lamps = 0;
  for (const PointLight& l : frame.point_lights) {
    // Point and spot lights share one array, and points come first, so many point lights can leave
    // no room for spots.
    if (lamps == kMaxPointLights) break;
    if ((l.layers & layers) == 0) continue;
    // Spreads the intensity over the full sphere of 4 pi: 1000 becomes about 79.6 per unit of
    // solid angle.
    const float k = l.intensity / kFourPi;
    gl::PointLightBlock& block = b.points[lamps++];
    block.position_radius = glm::vec4(l.position, l.radius);
    // The lower limit keeps a range of 0 from dividing by zero.
    const float range = std::max(l.range, 1e-4f);
    block.color_inverse_range_squared = {l.color.r * k, l.color.g * k, l.color.b * k, 1.0f / (range * range)};
  }
  for (const SpotLight& l : frame.spot_lights) {
    if (lamps == kMaxPointLights) break;
    if ((l.layers & layers) == 0) continue;
    const float k = l.intensity / kFourPi;
    const float range = std::max(l.range, 1e-4f);
    gl::PointLightBlock& block = b.points[lamps++];
    block.position_radius = glm::vec4(l.position, l.radius);
    block.color_inverse_range_squared = {l.color.r * k, l.color.g * k, l.color.b * k, 1.0f / (range * range)};
    // The 1 in the last field marks a spot; point lights leave it 0 from the zeroed block.
    block.spot_direction = glm::vec4(glm::normalize(l.direction), 1.0f);
    const float cos_outer = std::cos(l.outer_angle);
    // Scale and offset map the cosine to 0 at the outer edge and 1 at the inner. With cosines 0.9
    // inside and 0.8 outside they are 10 and -8, so 0.85 gives 0.5. The limit covers equal angles.
    const float scale = 1.0f / std::max(std::cos(l.inner_angle) - cos_outer, 1e-4f);
    block.spot_params = {scale, -cos_outer * scale, 0.0f, 0.0f};
  }
  b.counts = {static_cast<int>(dirs), static_cast<int>(lamps), 0, 0};
  return b;
}

// ---------------------------------------------------------------------------------------------
// Full-screen work and the screen-space layer

void fullscreen_triangle(RendererState& s) {
  // Core GL needs some vertex array bound even though no attributes are read; the vertex shader
  // has only the vertex number to place its three corners.
  glBindVertexArray(s.empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Runs the passes of one stage, each reading the previous picture; returns the texture holding
// the result and leaves `current`/`spare` swapped as needed.
void run_passes(RendererState& s, const Frame& frame, PassStage stage, Target& current, Target& spare) {
  for (const PassRun& run : frame.passes) {
    const ExtensionEntry* entry = extension_entry(s, run.shader.value);
    // Unknown ids and passes meant for the other stage are passed over, so one list in the frame
    // serves both calls.
    if (!entry || entry->stage != stage) continue;
    const GLuint program = program_for(s, {ProgramKind::Pass, run.shader.value, false});
    // While a pass waits for its program the picture goes on unchanged, without a swap.
    if (!program) continue;
    glBindFramebuffer(GL_FRAMEBUFFER, spare.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
    glUseProgram(program);
    glBindTextureUnit(0, current.colour);
    if (!run.uniforms.empty()) {
      // The storage is fixed and filled at creation, so each run gets a new buffer. GL keeps a
      // deleted one alive while earlier draws still need it.
      glDeleteBuffers(1, &s.pass_block);
      glCreateBuffers(1, &s.pass_block);
      glNamedBufferStorage(s.pass_block, static_cast<GLsizeiptr>(run.uniforms.size()), run.uniforms.data(), 0);
      glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindExtension, s.pass_block);
    }
    fullscreen_triangle(s);
    // After the swap `current` is the picture just written, and the next pass or the caller reads
    // it from there.
    std::swap(current, spare);
  }
}

constexpr std::size_t kBloomLevels = 6;

void ensure_bloom_chain(RendererState& s) {
  // The first level's size stands for the whole chain, since the others are derived from it by
  // halving.
  if (!s.bloom_chain.empty() && s.bloom_sizes.front() == glm::max(s.size / 2u, glm::uvec2(1))) return;
  for (Target& t : s.bloom_chain) free_target(t);
  s.bloom_chain.clear();
  s.bloom_sizes.clear();
  glm::uvec2 size = s.size;
  // Stops after six levels or once the shorter side is 2 or less. A 1920x1080 picture gives
  // 960x540 down to 30x16, while a picture 2 pixels high gives no levels and `apply_bloom`
  // returns.
  for (std::size_t i = 0; i < kBloomLevels && std::min(size.x, size.y) > 2; ++i) {
    size = glm::max(size / 2u, glm::uvec2(1));
    s.bloom_chain.push_back(make_target(GL_RGBA16F, size));
    s.bloom_sizes.push_back(size);
  }
}

// Spreads the light of bright areas of the HDR picture around them, keeping the total energy: the
// result is picture x (1 - intensity) + blurred x intensity.
void apply_bloom(RendererState& s, const Bloom& bloom, const Target& hdr) {
  if (bloom.intensity <= 0.0f) return;
  if (!s.bloom_program) {
    s.bloom_program = link_program(shaders::fullscreen_vertex(), shaders::bloom_fragment(), "bloom", s.errors);
    if (!s.bloom_program) return;
  }
  ensure_bloom_chain(s);
  if (s.bloom_chain.empty()) return;
  glUseProgram(s.bloom_program);
  glDisable(GL_BLEND);
  glUniform1f(2, bloom.threshold);
  GLuint source = hdr.colour;
  glm::uvec2 source_size = s.size;
  // Way down: each level reads the one before it, starting from the HDR picture. The first step
  // uses its own shader mode, and the texel size passed is that of the source, not the target.
  for (std::size_t i = 0; i < s.bloom_chain.size(); ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.bloom_chain[i].framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(s.bloom_sizes[i].x), static_cast<GLsizei>(s.bloom_sizes[i].y));
    glUniform1i(0, i == 0 ? 0 : 1);
    glUniform2f(1, 1.0f / static_cast<float>(source_size.x), 1.0f / static_cast<float>(source_size.y));
    glBindTextureUnit(0, source);
    fullscreen_triangle(s);
    source = s.bloom_chain[i].colour;
    source_size = s.bloom_sizes[i];
  }
  // Each level becomes the average of itself and the tent-filtered level below it.
  glEnable(GL_BLEND);
  glUniform1i(0, 2);
  glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  // Way up, from the smallest level to the largest. With three levels the first ends as 1/2 of
  // itself, 1/4 of the second and 1/4 of the third. Stopping at i = 1 keeps i - 1 in range.
  for (std::size_t i = s.bloom_chain.size() - 1; i > 0; --i) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.bloom_chain[i - 1].framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(s.bloom_sizes[i - 1].x), static_cast<GLsizei>(s.bloom_sizes[i - 1].y));
    glUniform2f(1, 1.0f / static_cast<float>(s.bloom_sizes[i].x), 1.0f / static_cast<float>(s.bloom_sizes[i].y));
    glBindTextureUnit(0, s.bloom_chain[i].colour);
    fullscreen_triangle(s);
  }
  // The blend constant does the final mix: intensity 0.2 keeps 0.8 of the picture and adds 0.2 of
  // the blur. Above 1 the picture's weight would turn negative, hence the limit.
  const float intensity = std::min(bloom.intensity, 1.0f);
  glBlendColor(intensity, intensity, intensity, intensity);
  glBindFramebuffer(GL_FRAMEBUFFER, hdr.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
  glUniform2f(1, 1.0f / static_cast<float>(s.bloom_sizes[0].x), 1.0f / static_cast<float>(s.bloom_sizes[0].y));
  glBindTextureUnit(0, s.bloom_chain[0].colour);
  fullscreen_triangle(s);
  glDisable(GL_BLEND);
}

// The field order and types are mirrored by the attribute table in `create_renderer`. Colour and
// clip rectangle repeat on all six vertices of a sprite.
struct SpriteVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 clip;
};

void draw_sprites(RendererState& s, const AssetRefs& assets, const Frame& frame) {
  if (frame.sprites.empty()) return;
  std::vector<std::size_t> order(frame.sprites.size());
  // Sorts indices instead of sprites, as the frame is read-only. Lower z is drawn first and ends
  // up underneath; equal z keeps the frame's order.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return frame.sprites[a].z < frame.sprites[b].z; });
  std::vector<SpriteVertex> vertices;
  std::vector<std::pair<GLuint, GLsizei>> runs;  // texture, vertex count
  vertices.reserve(order.size() * 6);
  for (const std::size_t i : order) {
    const Sprite& sp = frame.sprites[i];
    GLuint texture = s.white;
    if (sp.image) {
      texture = texture_for(s, assets.images, *sp.image);
      // A sprite whose image can't be used is left out, whereas one that names no image is drawn
      // as plain colour through the white texture.
      if (!texture) continue;
    }
    const glm::vec4 clip = sp.clip.value_or(glm::vec4(0.0f, 0.0f, -1.0f, -1.0f));
    const glm::vec4 c = sp.color.vec();
    const glm::vec2 p0 = sp.position, p1 = sp.position + sp.size;
    const glm::vec2 t0(sp.uv_rect.x, sp.uv_rect.y), t1(sp.uv_rect.z, sp.uv_rect.w);
    const SpriteVertex a{p0, t0, c, clip}, b{{p1.x, p0.y}, {t1.x, t0.y}, c, clip}, d{p1, t1, c, clip},
        e{{p0.x, p1.y}, {t0.x, t1.y}, c, clip};
    // Two triangles sharing the diagonal from `a` to `d`.
    vertices.insert(vertices.end(), {a, e, d, a, d, b});
    // Only neighbours in drawing order are merged, because reordering would change what covers
    // what: textures A, A, B, A make three draws.
    if (runs.empty() || runs.back().first != texture) runs.emplace_back(texture, 0);
    runs.back().second += 6;
  }
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex));
  if (bytes == 0) return;
  if (bytes > s.sprite_capacity) {
    glDeleteBuffers(1, &s.sprite_vbo);
    glCreateBuffers(1, &s.sprite_vbo);
    s.sprite_capacity = std::max<GLsizeiptr>(bytes, 64 * 1024);
    glNamedBufferStorage(s.sprite_vbo, s.sprite_capacity, nullptr, GL_DYNAMIC_STORAGE_BIT);
    // The vertex array still refers to the deleted buffer and must be pointed at the new one.
    glVertexArrayVertexBuffer(s.sprite_vao, 0, s.sprite_vbo, 0, sizeof(SpriteVertex));
  }
  glNamedBufferSubData(s.sprite_vbo, 0, bytes, vertices.data());
  glUseProgram(s.sprite_program);
  glUniform2f(0, static_cast<float>(s.size.x), static_cast<float>(s.size.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Sprite colours are not multiplied by alpha beforehand, unlike scene materials, so the blend
  // does it. Alpha has factors of its own so that it isn't multiplied by itself.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(s.sprite_vao);
  GLint first = 0;
  for (const auto& [texture, count] : runs) {
    glBindTextureUnit(0, texture);
    glDrawArrays(GL_TRIANGLES, first, count);
    // The runs lie back to back in the buffer, so each starts where the last ended.
    first += count;
  }
  glDisable(GL_BLEND);
}

GLuint solid_texture(GLenum internal, const std::uint8_t (&rgba)[4]) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, internal, 1, 1);
  glTextureSubImage2D(texture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return texture;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

CreatedRenderer create_renderer(const RendererDesc& desc) {
  CreatedRenderer result;
  // A GL context must be current before this call. On any early return the result carries an error
  // and no renderer, and the local one frees what was already made.
  if (epoxy_gl_version() < 45 || !epoxy_is_desktop_gl()) {
    result.error = "render: needs OpenGL 4.5 core";
    return result;
  }
  Renderer renderer;
  renderer.state = std::make_unique<RendererState>();
  RendererState& s = *renderer.state;
  s.desc = desc;
  s.tonemap_program = link_program(shaders::fullscreen_vertex(), shaders::tonemap_fragment(), "tonemap", s.errors);
  s.sprite_program = link_program(shaders::sprite_vertex(), shaders::sprite_fragment(), "sprite", s.errors);
  if (!s.tonemap_program || !s.sprite_program) {
    result.error = "render: built-in programs failed: " + s.errors.front();
    return result;
  }
  // Reversed depth in [0, 1] keeps precision far away.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Filters across the edges of cube faces, which hides seams in blurred environment maps.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glFrontFace(GL_CCW);
  // Attributes a mesh lacks read these values: white vertex colour, no tangent, no weights.
  glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 0.0f);

  const auto block = [](GLsizeiptr size) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, size, nullptr, GL_DYNAMIC_STORAGE_BIT);
    return buffer;
  };
  s.view_block = block(sizeof(gl::ViewBlock));
  s.lights_block = block(sizeof(gl::LightsBlock));
  glCreateVertexArrays(1, &s.empty_vao);
  glCreateVertexArrays(1, &s.sprite_vao);
  const GLuint offsets[] = {offsetof(SpriteVertex, position), offsetof(SpriteVertex, uv), offsetof(SpriteVertex, color),
                            offsetof(SpriteVertex, clip)};
  const GLint sizes[] = {2, 2, 4, 4};
  // All four attributes read binding 0, one interleaved buffer. `draw_sprites` attaches that
  // buffer when it first needs one.
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexArrayAttrib(s.sprite_vao, i);
    glVertexArrayAttribFormat(s.sprite_vao, i, sizes[i], GL_FLOAT, GL_FALSE, offsets[i]);
    glVertexArrayAttribBinding(s.sprite_vao, i, 0);
  }
  s.white = solid_texture(GL_RGBA8, {255, 255, 255, 255});
  // Decodes to roughly (0, 0, 1), a normal pointing straight out of the surface.
  s.flat_normal = solid_texture(GL_RGBA8, {128, 128, 255, 255});
  glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &s.black_cube);
  glTextureStorage2D(s.black_cube, 1, GL_RGBA8, 1, 1);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  for (GLint face = 0; face < 6; ++face) {
    glTextureSubImage3D(s.black_cube, 0, 0, 0, face, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black);
  }
  // A tiny map made up front, so the shadow unit has a depth array to bind even if no light casts
  // shadows.
  ensure_shadow_maps(s, 16, 1);
  result.renderer = std::move(renderer);
  return result;
}

ExtensionId register_material_extension(Renderer& renderer, const MaterialExtensionDesc& desc) {
  renderer.state->extensions.push_back({desc.name, desc.fragment, PassStage::Ldr});
  // The size after the push is the new id, so the first registration returns 1 and 0 stays free
  // for none. Passes draw their ids from the same list.
  return {static_cast<std::uint32_t>(renderer.state->extensions.size())};
}

ExtensionId register_fullscreen_pass(Renderer& renderer, const FullscreenPassDesc& desc) {
  renderer.state->extensions.push_back({desc.name, desc.fragment, desc.stage});
  return {static_cast<std::uint32_t>(renderer.state->extensions.size())};
}

void render_frame(Renderer& renderer, const AssetRefs& assets, const Frame& frame, glm::uvec2 target_size) {
  RendererState& s = *renderer.state;
  // With no area, as for a minimised window, nothing happens: queued programs and screenshot
  // requests wait for a later frame.
  if (target_size.x == 0 || target_size.y == 0) return;
  // Runs first so that programs queued during the previous frame can be used in this one.
  compile_queued(s);
  ensure_targets(s, target_size);
  // Cleanup comes before any drawing, because cameras hold pointers into these caches while they
  // draw.
  sweep(s.meshes, assets.meshes, [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  });
  sweep(s.images, assets.images, [](GpuImage& t) { glDeleteTextures(1, &t.texture); });
  sweep(s.materials, assets.materials, [](GpuMaterial& m) {
    glDeleteBuffers(1, &m.block);
    glDeleteBuffers(1, &m.extension_block);
  });

  std::vector<const Camera*> cameras;
  for (const Camera& camera : frame.cameras) {
    if (camera.active) cameras.push_back(&camera);
  }
  // Cameras are drawn by ascending `order`, with ties as listed. The last one also decides
  // tonemapping, grading and FXAA below.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->order < b->order; });

  std::uint32_t samples = 1;
  // The target is shared, so the most demanding camera sets the sample count for all.
  for (const Camera* camera : cameras) samples = std::max(samples, camera->msaa_samples);
  ensure_multisampling(s, samples);

  // Without any camera the picture is the clear colour.
  glBindFramebuffer(GL_FRAMEBUFFER, s.hdr_framebuffer);
  glDisable(GL_SCISSOR_TEST);
  if (cameras.empty()) {
    glClearColor(frame.clear_color.r, frame.clear_color.g, frame.clear_color.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  for (const Camera* camera : cameras) render_camera(s, assets, frame, *camera);
  if (s.scene_framebuffer != s.hdr_framebuffer) {
    const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
    // Averages the samples into the HDR picture once all cameras are done. A multisample resolve
    // needs source and destination rectangles of equal size.
    glBlitNamedFramebuffer(s.ms_framebuffer, s.hdr_framebuffer, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Local copies of the names: passes may swap them freely while the state keeps its originals for
  // deletion.
  Target hdr{s.hdr_framebuffer, s.hdr_colour};
  Target spare = s.hdr_spare;
  for (const Camera* camera : cameras) {
    if (camera->bloom) {
      apply_bloom(s, *camera->bloom, hdr);
      break;  // one bloom for the shared picture: the lowest-order camera that asks for it
    }
  }
  run_passes(s, frame, PassStage::Hdr, hdr, spare);

  // Tonemap into the sRGB target; writes and blending there happen in linear light.
  Target ldr = s.ldr[0], ldr_spare = s.ldr[1];
  glBindFramebuffer(GL_FRAMEBUFFER, ldr.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
  // Stays on through FXAA, LDR passes and sprites, so all of them write linear values and the
  // target encodes them.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glUseProgram(s.tonemap_program);
  const Tonemapping op = cameras.empty() ? Tonemapping::None : cameras.back()->tonemapping;
  glUniform1i(0, static_cast<GLint>(op));
  const ColorGrading grading = cameras.empty() ? ColorGrading{} : cameras.back()->grading;
  glUniform4f(1, grading.exposure, grading.pre_saturation, grading.post_saturation, grading.gamma);
  glBindTextureUnit(0, hdr.colour);
  fullscreen_triangle(s);
  if (!cameras.empty() && cameras.back()->fxaa) {
    if (!s.fxaa_program) s.fxaa_program = link_program(shaders::fullscreen_vertex(), shaders::fxaa_fragment(), "fxaa", s.errors);
    if (s.fxaa_program) {
      glBindFramebuffer(GL_FRAMEBUFFER, ldr_spare.framebuffer);
      glUseProgram(s.fxaa_program);
      glUniform2f(0, 1.0f / static_cast<float>(s.size.x), 1.0f / static_cast<float>(s.size.y));
      glBindTextureUnit(0, ldr.colour);
      fullscreen_triangle(s);
      // The smoothed picture is now the current one, and the unsmoothed becomes scratch space for
      // the LDR passes.
      std::swap(ldr, ldr_spare);
    }
  }
  run_passes(s, frame, PassStage::Ldr, ldr, ldr_spare);
  // FXAA or a pass may have left the other target bound, and sprites belong on the final picture.
  glBindFramebuffer(GL_FRAMEBUFFER, ldr.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
  draw_sprites(s, assets, frame);
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The number of swaps varies from frame to frame, so the result is identified by its framebuffer
  // name.
  s.ldr_current = ldr.framebuffer == s.ldr[0].framebuffer ? 0 : 1;

  // A raw copy: the window receives the sRGB-encoded bytes.
  const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
  glBlitNamedFramebuffer(ldr.framebuffer, 0, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  if (!s.screenshot_requests.empty()) {
    // Read once for all requests, and after `ldr_current` is set, since `read_pixels` depends on
    // it.
    const Pixels pixels = read_pixels(renderer);
    for (std::filesystem::path& path : s.screenshot_requests) {
      ScreenshotResult r;
      r.path = std::move(path);
      // Uses `r.path` because `path` has just been moved from. A failed write is reported in its
      // result and doesn't stop the others.
      r.ok = write_png(r.path, pixels, r.error);
      s.screenshot_results.push_back(std::move(r));
    }
    s.screenshot_requests.clear();
  }
}

// Programs still to be built. Zero after a frame means no draw of that frame is waiting in the
// queue.
std::size_t waiting_programs(const Renderer& renderer) { return renderer.state->queue.size(); }

void request_screenshot(Renderer& renderer, std::filesystem::path path) {
  renderer.state->screenshot_requests.push_back(std::move(path));
}

std::vector<ScreenshotResult> take_screenshot_results(Renderer& renderer) {
  // Leaves an empty list behind, so each result is handed out once.
  return std::exchange(renderer.state->screenshot_results, {});
}

Pixels read_pixels(const Renderer& renderer) {
  const RendererState& s = *renderer.state;
  Pixels pixels;
  // Before the first frame there is no target, and the returned picture is empty, which
  // `write_png` refuses.
  if (!s.ldr[0].colour) return pixels;
  pixels.size = s.size;
  const std::size_t row = static_cast<std::size_t>(s.size.x) * 4;
  std::vector<std::uint8_t> raw(row * s.size.y);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Copies into ordinary memory, so the call waits until the GPU has finished the picture.
  glGetTextureImage(s.ldr[s.ldr_current].colour, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(raw.size()),
                    raw.data());
  // GL rows run from the bottom; pictures from the top.
  pixels.rgba.resize(raw.size());
  for (std::uint32_t y = 0; y < s.size.y; ++y) {
    // In a picture 3 rows high, output row 0 comes from raw row 2 and row 2 from raw row 0.
    std::copy_n(raw.data() + (s.size.y - 1 - y) * row, row, pixels.rgba.data() + y * row);
  }
  return pixels;
}

bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error) {
  // The byte count must be exactly four per pixel, because the encoder trusts the size it is given
  // and would read past a shorter buffer.
  if (pixels.size.x == 0 || pixels.size.y == 0 ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.size.x) * pixels.size.y * 4) {
    error = "no picture to write";
    return false;
  }
  const int ok = stbi_write_png(path.c_str(), static_cast<int>(pixels.size.x), static_cast<int>(pixels.size.y), 4,
                                pixels.rgba.data(), static_cast<int>(pixels.size.x * 4));
  if (!ok) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

std::vector<std::string> shader_errors(const Renderer& renderer) { return renderer.state->errors; }

}  // namespace render
