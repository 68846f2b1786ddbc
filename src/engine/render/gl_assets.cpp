/*
 * Makes and caches the GL objects for meshes, images and materials, so a draw can ask for an asset
 * by handle and get its current copy. The caches live in RendererState under the handle's slot
 * index, and a copy counts as current only while its generation and version match the store's.
 * Meshes and paced images first ask the upload turns for their place, and one that is refused
 * yields nothing for now. prepare_mesh_uploads may do the CPU part of mesh uploads on threads, so
 * it has to run before the mesh_for calls that pick its results up. GL objects are created and
 * deleted on the calling thread alone, and drop_dead_assets frees those whose handles died.
 */
#include "engine/render/gl_state.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <glm/gtc/packing.hpp>

#include "engine/render/gl_blocks.h"

namespace render::gl {

namespace {

// The most threads that work out a frame's mesh uploads (prepare_mesh_uploads), this one among them,
// and the vertices and indices in all below which they are left to the uploads themselves (starting
// the threads would cost about as much).
constexpr unsigned kMeshUploadWorkers = 8;
// 32768 positions and indices together: two meshes of 4000 vertices and 12000 indices each come to
// 32000 and start no threads.
constexpr std::size_t kLeastWorkedAhead = std::size_t{1} << 15;

// The internal format sizes the texture's storage; format and type describe the bytes handed over,
// so they must agree with bytes_per_texel for the same TextureFormat.
struct FormatInfo {
  GLenum internal, format, type;
};

FormatInfo format_info(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Srgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::R8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::R8Srgb: return {GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE};
    // Stored just as R8Unorm is; the swizzle set in upload_texture is what makes it read as alpha
    // instead of grey.
    case TextureFormat::Alpha8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::Rg8Unorm: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::Rgba32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::Rgb9e5: return {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV};
  }
  // Reached only by a value outside the enumerators, since the switch returns for those it lists.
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

// The sampler's mip filter counts only when the texture has more than one level, so callers pass
// whether the storage does, not whether the image asked for mips.
GLint min_filter(const Sampler& sampler, bool mipmapped) {
  const bool lin = sampler.min == Filter::Linear;
  if (!mipmapped) return lin ? GL_LINEAR : GL_NEAREST;
  if (sampler.mip == Filter::Linear) return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// Greyscale sRGB as four-channel sRGB, for contexts without single-channel sRGB textures.
Image expand_grey(const Image& image) {
  Image out = image;
  // The span views the source image, not the copy, so resizing the copy's data below leaves it
  // valid.
  const std::span<const std::uint8_t> grey = pixels(image);
  out.shared = nullptr;
  out.format = TextureFormat::Rgba8Srgb;
  // Texel order is kept, so layers and stored mip levels stay where the upload loop looks for
  // them. A grey byte of 200 becomes 200, 200, 200, 255.
  out.data.resize(grey.size() * 4);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const std::uint8_t v = grey[i];
    out.data[i * 4] = out.data[i * 4 + 1] = out.data[i * 4 + 2] = v;
    out.data[i * 4 + 3] = 255;
  }
  return out;
}

void apply_sampler(GLuint texture, const Image& image, bool mipmapped) {
  const Sampler& sampler = image.sampler;
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, address_mode(sampler.address_u));
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, address_mode(sampler.address_v));
  glTextureParameteri(texture, GL_TEXTURE_WRAP_R, address_mode(sampler.address_w));
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, sampler.mag == Filter::Linear ? GL_LINEAR : GL_NEAREST);
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, min_filter(sampler, mipmapped));
  // 1 is GL's default, so a texture that asks for no more is left alone.
  if (sampler.anisotropy > 1.0f) glTextureParameterf(texture, GL_TEXTURE_MAX_ANISOTROPY, sampler.anisotropy);
}

// A volume keeps the mip levels it carries; none are generated for it.
GLuint upload_volume(const Image& image, const FormatInfo& info, GLenum& target) {
  target = GL_TEXTURE_3D;
  const std::uint32_t levels = std::max(image.mip_levels, 1u);
  glm::uvec3 size(image.size, std::max(image.layers, 1u));
  GLuint texture = 0;
  glCreateTextures(target, 1, &texture);
  glTextureStorage3D(texture, static_cast<GLsizei>(levels), info.internal, static_cast<GLsizei>(size.x),
                     static_cast<GLsizei>(size.y), static_cast<GLsizei>(size.z));
  // Rows are tightly packed. With GL's default alignment of 4, a one-byte format 3 texels wide
  // would be read as 4 bytes a row and shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const std::uint8_t* cursor = pixels(image).data();
  for (std::uint32_t level = 0; level < levels; ++level) {
    glTextureSubImage3D(texture, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(size.x),
                        static_cast<GLsizei>(size.y), static_cast<GLsizei>(size.z), info.format, info.type, cursor);
    // Widened before multiplying, so a large level does not overflow 32 bits.
    cursor += static_cast<std::size_t>(size.x) * size.y * size.z * bytes_per_texel(image.format);
    // Each side halves on its own and stops at 1: 8 x 8 x 2 goes to 4 x 4 x 1, then 2 x 2 x 1.
    size = glm::max(size / 2u, glm::uvec3(1));
  }
  apply_sampler(texture, image, levels > 1);
  return texture;
}

// Creates immutable storage, fills it from the image's bytes and reports the kind of texture
// through `target`. The byte count is not checked here: the data must already hold every layer and
// stored level, as texture_for makes sure, or the cursor would run past its end.
GLuint upload_texture(const Image& image, GLenum& target) {
  // Recurses once at most, because the expanded copy has the Rgba8Srgb format.
  if (image.format == TextureFormat::R8Srgb && !epoxy_has_gl_extension("GL_EXT_texture_sRGB_R8")) {
    return upload_texture(expand_grey(image), target);
  }
  const FormatInfo info = format_info(image.format);
  const bool cube = image.dimension == ImageDimension::Cube;
  // A cube has six faces whatever its layer count says.
  const std::uint32_t layers = cube ? 6 : std::max(image.layers, 1u);
  if (image.dimension == ImageDimension::D3) return upload_volume(image, info, target);
  target = cube ? GL_TEXTURE_CUBE_MAP : image.dimension == ImageDimension::D2Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  // An image that carries its own levels keeps them; a chain is generated only from a single
  // stored level.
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
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Levels with data, as against levels allocated: a 256 x 256 image with generated mips has 1
  // stored and 9 allocated.
  const std::uint32_t stored_levels = std::max(image.mip_levels, 1u);
  const std::uint8_t* cursor = pixels(image).data();
  // The data runs layer by layer, each with its whole chain of levels. A 4 x 4 RGBA8 layer with
  // three levels takes 64 + 16 + 4 = 84 bytes, so the second layer starts at byte 84.
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    glm::uvec2 size = image.size;
    for (std::uint32_t level = 0; level < stored_levels; ++level) {
      const auto lw = static_cast<GLsizei>(size.x), lh = static_cast<GLsizei>(size.y);
      if (target == GL_TEXTURE_2D) {
        glTextureSubImage2D(texture, static_cast<GLint>(level), 0, 0, lw, lh, info.format, info.type, cursor);
      } else {
        // Without a bound target, a cube's face is addressed as a layer, so cubes and arrays share
        // this call.
        glTextureSubImage3D(texture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(layer), lw, lh, 1,
                            info.format, info.type, cursor);
      }
      cursor += static_cast<std::size_t>(size.x) * size.y * bytes_per_texel(image.format);
      size = glm::max(size / 2u, glm::uvec2(1));
    }
  }
  // Has to follow the upload of the base level, which the other levels are computed from.
  if (generate && levels > 1) glGenerateTextureMipmap(texture);
  apply_sampler(texture, image, levels > 1);
  if (image.format == TextureFormat::Alpha8) {
    // Samples read as white with the stored value as alpha.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  if (image.format == TextureFormat::R8Unorm || image.format == TextureFormat::R8Srgb) {
    // Greyscale: the one channel stands for colour, and the texel is opaque.
    const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  return texture;
}

// Appends one attribute's list to the shared vertex buffer at `offset`, points the vertex array at
// it and moves the offset on. The lists lie one after another rather than interleaved: 100
// positions fill bytes 0 to 1199 and the normals start at 1200. An empty list leaves the attribute
// disabled, so the programs read its constant value.
template <typename T>
void attribute(GLuint vao, GLuint vbo, GLuint location, const std::vector<T>& data, GLint components, GLenum type,
               GLintptr& offset, bool integer = false) {
  if (data.empty()) return;
  const auto bytes = static_cast<GLsizeiptr>(data.size() * sizeof(T));
  glNamedBufferSubData(vbo, offset, bytes, data.data());
  glEnableVertexArrayAttrib(vao, location);
  if (integer) {
    // The integer form hands joint indices to the shader unconverted; the other form would turn
    // them into floats.
    glVertexArrayAttribIFormat(vao, location, components, type, 0);
  } else {
    glVertexArrayAttribFormat(vao, location, components, type, GL_FALSE, 0);
  }
  // Each list gets the binding of its own number, 0 to 7, which keeps clear of kInstanceBinding at
  // 8.
  glVertexArrayAttribBinding(vao, location, location);
  glVertexArrayVertexBuffer(vao, location, vbo, offset, sizeof(T));
  offset += bytes;
}

// One column of the drawn copy's placement (see InstanceData); its buffer is bound when drawing.
void instance_attribute(GLuint vao, GLuint location, GLint components, std::size_t offset) {
  glEnableVertexArrayAttrib(vao, location);
  glVertexArrayAttribFormat(vao, location, components, GL_FLOAT, GL_FALSE, static_cast<GLuint>(offset));
  glVertexArrayAttribBinding(vao, location, kInstanceBinding);
}

// A vertex attribute's list as it is uploaded: the mesh's own when no coarser level adds vertices,
// otherwise a copy (held in `copy`) with each added vertex's source's value after its own; empty (as
// `copy` is) when its length differs from the positions, so it is left out rather than read past.
template <typename T>
const std::vector<T>& uploaded_list(const std::vector<T>& list, std::size_t own, const std::vector<AddedVertex>& added,
                                    std::vector<T>& copy) {
  if (list.size() != own) return copy;
  if (added.empty()) return list;
  // Reserved ahead of the assignment so the appended vertices do not force a second allocation.
  copy.reserve(own + added.size());
  copy = list;
  // Each source must be one of the mesh's own vertices. The reference returned points into the
  // mesh or into `copy`, so both must outlive its use.
  for (const AddedVertex& a : added) copy.push_back(list[a.source]);
  return copy;
}

// The part of a mesh upload that needs no GL. Worker threads run it for different meshes at once,
// so it must make no GL calls and change nothing shared. The generation and version go along so
// mesh_for can tell whether the result still fits the mesh.
MeshUploadWork upload_work(const Mesh& mesh, std::uint32_t generation, std::uint64_t version) {
  MeshUploadWork work;
  work.generation = generation;
  work.version = version;
  work.clustered = upload_clusters(mesh);
  work.closed = closed_surfaces(mesh, work.clustered ? &*work.clustered : nullptr);
  work.bounds = mesh_bounds(mesh);
  return work;
}

// Sizes the vertex buffer by the same rule that fills it: uploaded_list gives either a full list
// or an empty one, so the sum matches what the attribute calls write.
template <typename T>
GLsizeiptr bytes_if_complete(const std::vector<T>& data, std::size_t vertices) {
  return data.size() == vertices ? static_cast<GLsizeiptr>(data.size() * sizeof(T)) : 0;
}

// The enumerator's number goes straight into the material block's flags, so reordering AlphaMode
// changes what the programs are told.
std::uint32_t alpha_code(AlphaMode mode) { return static_cast<std::uint32_t>(mode); }

// Drops the GPU copies of assets whose handles died, unless the store is unchanged since the last look.
template <typename Gpu, typename T, typename Free>
void sweep(std::unordered_map<std::uint32_t, Gpu>& cache, const Store<T>& store, std::uint64_t& swept, Free free) {
  if (store.version == swept) return;
  swept = store.version;
  for (auto it = cache.begin(); it != cache.end();) {
    // Rebuilt with the generation the copy was made for, so a slot since reused by another asset
    // does not keep the old copy alive.
    const Handle<T> handle{it->first, it->second.generation};
    if (store.contains(handle)) {
      ++it;
    } else {
      free(it->second);
      it = cache.erase(it);
    }
  }
}

// Whether the asset of `gpu` may upload now under the upload budget (see UploadTurns).
template <typename Gpu>
bool upload_turn(RendererState& s, Gpu& gpu, UploadKey key, std::uint64_t bytes) {
  if (gpu.ticket_generation != key.generation) gpu.upload_ticket = 0;  // the place of an asset now gone
  gpu.ticket_generation = key.generation;
  // The ticket kept in the record is what start_uploads compares with the queue's entries and what
  // image_waits reads; 0 means no place is held.
  return take_upload_turn(s.uploads, key, bytes, gpu.upload_ticket);
}

}  // namespace

// Counts halvings of the longer side down to 1: 300 x 200 goes 300, 150, 75, 37, 18, 9, 4, 2, 1,
// which is 9 levels. An empty size gives 1.
std::uint32_t full_chain(glm::uvec2 size) {
  std::uint32_t levels = 1;
  for (std::uint32_t side = std::max(size.x, size.y); side > 1; side /= 2) ++levels;
  return levels;
}

// Works from the anisotropy the image asked for, which stays in the record, so a limit raised
// later restores it. An image asking for 16 gets 4 under a limit of 4, and 1 under a limit of 0.
void limit_anisotropy(const GpuImage& gpu, float limit) {
  if (gpu.anisotropy <= 1.0f) return;
  glTextureParameterf(gpu.texture, GL_TEXTURE_MAX_ANISOTROPY, std::max(std::min(gpu.anisotropy, limit), 1.0f));
}

void blend_mips(const GpuImage& gpu, bool blend) {
  // Only textures uploaded with the fully linear filter are switched, so turning blending back on
  // cannot give another texture a filter its sampler did not ask for.
  if (!gpu.mip_blended) return;
  glTextureParameteri(gpu.texture, GL_TEXTURE_MIN_FILTER, blend ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
}

// The GL texture of an image, uploaded when new or changed; 0 when the handle is dead, the pixel
// data does not fit the image's shape (reported once per version) or the texture is not of the
// kind the caller samples (`target`).
GLuint upload_image(const Image& image, GLenum& target) { return upload_texture(image, target); }

// Finds or refreshes the cached copy. With `paced` set, a new or changed image must first get its
// turn, and until then the answer is 0; otherwise it uploads at once.
GLuint texture_for(RendererState& s, const Store<Image>& store, Handle<Image> handle, GLenum target, bool paced) {
  const Image* image = store.get(handle);
  if (!image) return 0;
  GpuImage& gpu = s.images[handle.index];
  const std::uint64_t version = store.version_of(handle);
  if (gpu.generation != handle.generation || gpu.version != version) {
    // Until its turn the image has no copy: a handle of another store may name the same slot, so an
    // earlier copy is not known to be of this image.
    if (paced && !upload_turn(s, gpu, {UploadKey::Kind::Image, handle.index, handle.generation}, upload_bytes(*image))) {
      return 0;
    }
    glDeleteTextures(1, &gpu.texture);
    // The version is recorded before the data is checked, so an image that fails is not tried
    // again, nor its error repeated, until it changes.
    gpu = GpuImage{handle.generation, version, 0, GL_TEXTURE_2D};
    // This length check is what keeps the upload's cursor inside the pixel data.
    if (image->size.x == 0 || image->size.y == 0 || pixels(*image).size() != expected_bytes(*image)) {
      s.errors.push_back(image->render_only && pixels(*image).empty() ? "a render-only image was changed after its bytes went"
                                                                       : "image data does not match its size");
    } else {
      gpu.texture = upload_texture(*image, gpu.target);
      if (gpu.texture) {
        GLint levels = 1;
        // Read back from GL because upload_texture decides the number of levels itself, generated
        // ones included.
        glGetTextureParameteriv(gpu.texture, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        gpu.levels = static_cast<std::uint32_t>(levels);
        gpu.bytes = gl_texture_bytes(gpu.texture, gpu.target);
        gpu.anisotropy = image->sampler.anisotropy;
        // The record keeps the image's own value and only the texture is lowered.
        if (gpu.anisotropy > s.anisotropy_limit) limit_anisotropy(gpu, s.anisotropy_limit);
        GLint filter = 0;
        glGetTextureParameteriv(gpu.texture, GL_TEXTURE_MIN_FILTER, &filter);
        // Surfaces and environment cubes, whose levels hold the reflections of rougher surfaces.
        const bool blendable = gpu.target == GL_TEXTURE_2D || gpu.target == GL_TEXTURE_CUBE_MAP;
        // The filter is read back after the upload, so a texture that ended up with a single
        // level, and hence a filter without mips, is not marked.
        gpu.mip_blended = filter == GL_LINEAR_MIPMAP_LINEAR && blendable;
        // A texture made while blending is off has to join the others in that state.
        if (!s.mip_blending) blend_mips(gpu, false);
        // Listed only after a successful upload, along with the version that went up.
        if (image->render_only) s.render_only_uploads.push_back({handle, version});
      }
    }
  }
  // A texture of another kind stays cached for callers that sample that kind; only this caller
  // gets 0.
  return gpu.target == target ? gpu.texture : 0;
}

// Turns anisotropic filtering off for an image read as a depth map. The setting sits on the cached
// texture itself, so other uses of the same image see it too. A new upload brings the sampler's
// value back, which is why this is checked at each call.
GLuint depth_map_texture_for(RendererState& s, const Store<Image>& store, Handle<Image> handle) {
  const GLuint texture = texture_for(s, store, handle);
  if (!texture) return 0;
  GpuImage& gpu = s.images[handle.index];
  if (gpu.anisotropy > 1.0f) {
    glTextureParameterf(texture, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
    gpu.anisotropy = 1.0f;  // and so the renderer's limit leaves it alone
  }
  return texture;
}

// Gives the mesh's current copy, making it first if need be. The result is null for a dead handle,
// a mesh without positions, or one whose upload turn has not come, so callers must be ready to
// skip the draw.
const GpuMesh* mesh_for(RendererState& s, const Store<Mesh>& store, Handle<Mesh> handle) {
  const Mesh* mesh = store.get(handle);
  if (!mesh) return nullptr;
  GpuMesh& gpu = s.meshes[handle.index];
  const std::uint64_t version = store.version_of(handle);
  // A render-only mesh's lists go once its copy is up: the copy of its version stands for it.
  if (gpu.vao && gpu.generation == handle.generation && gpu.version == version) return &gpu;
  if (mesh->positions.empty()) return nullptr;
  if (!upload_turn(s, gpu, {UploadKey::Kind::Mesh, handle.index, handle.generation}, upload_bytes(*mesh))) return nullptr;
  // The old objects go before the record is reset, or their names would be lost. GL ignores a name
  // of 0, so a new record passes through as well.
  glDeleteVertexArrays(1, &gpu.vao);
  glDeleteBuffers(1, &gpu.vbo);
  glDeleteBuffers(1, &gpu.ibo);
  gpu = GpuMesh{};
  gpu.generation = handle.generation;
  gpu.version = version;

  const std::size_t own = mesh->positions.size();
  const auto ready = s.mesh_work.find(handle.index);
  MeshUploadWork work;
  // Work made ahead is used only if it was made for this very generation and version; otherwise it
  // is done here.
  if (ready != s.mesh_work.end() && ready->second.generation == handle.generation && ready->second.version == version) {
    work = std::move(ready->second);
    s.mesh_work.erase(ready);
  } else {
    work = upload_work(*mesh, handle.generation, version);
  }
  std::optional<ClusteredMesh>& clustered = work.clustered;
  // A named empty list, so the reference below has something that lasts to bind to when there are
  // no clusters.
  const std::vector<AddedVertex> no_added;
  const std::vector<AddedVertex>& added = clustered ? clustered->added : no_added;
  const std::size_t n = own + added.size();
  // Attribute lists whose length differs from the positions are left out rather than read past; the
  // vertices the coarser levels add copy their sources'.
  std::vector<glm::vec3> position_copy, normal_copy;
  std::vector<glm::vec2> uv0_copy, uv1_copy;
  std::vector<glm::vec4> tangent_copy, colour_copy, weight_copy;
  std::vector<glm::u16vec4> joint_copy;
  const auto& positions = uploaded_list(mesh->positions, own, added, position_copy);
  const auto& normals = uploaded_list(mesh->normals, own, added, normal_copy);
  // Added vertices carry normals of their own, which replace the ones just copied from their
  // sources. A mesh without usable normals has an empty copy and is skipped.
  for (std::size_t i = 0; i < added.size() && !normal_copy.empty(); ++i) normal_copy[own + i] = added[i].normal;
  const auto& uv0 = uploaded_list(mesh->uv0, own, added, uv0_copy);
  const auto& uv1 = uploaded_list(mesh->uv1, own, added, uv1_copy);
  const auto& tangents = uploaded_list(mesh->tangents, own, added, tangent_copy);
  // White colours draw as no colours do: left out, the attribute reads its white default and the
  // programs leave the colour out (kVertexColors).
  const std::vector<glm::vec4> no_colours;
  const std::vector<glm::vec4>& listed_colours = uploaded_list(mesh->colors, own, added, colour_copy);
  // Also true of an empty list, so a mesh without colours takes the same path.
  const bool white = std::all_of(listed_colours.begin(), listed_colours.end(), [](const glm::vec4& c) { return c == glm::vec4(1.0f); });
  const std::vector<glm::vec4>& colors = white ? no_colours : listed_colours;
  const auto& joints = uploaded_list(mesh->joints, own, added, joint_copy);
  const auto& weights = uploaded_list(mesh->weights, own, added, weight_copy);
  // Must add up the same lists that are attached below: the storage cannot grow afterwards.
  const GLsizeiptr total = bytes_if_complete(positions, n) + bytes_if_complete(normals, n) +
                           bytes_if_complete(uv0, n) + bytes_if_complete(uv1, n) + bytes_if_complete(tangents, n) +
                           bytes_if_complete(colors, n) + bytes_if_complete(joints, n) +
                           bytes_if_complete(weights, n);
  glCreateVertexArrays(1, &gpu.vao);
  glCreateBuffers(1, &gpu.vbo);
  // The flag is needed because attribute fills the buffer piece by piece with
  // glNamedBufferSubData.
  glNamedBufferStorage(gpu.vbo, total, nullptr, GL_DYNAMIC_STORAGE_BIT);
  gpu.bytes = static_cast<std::uint64_t>(total);
  GLintptr offset = 0;
  attribute(gpu.vao, gpu.vbo, 0, positions, 3, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 1, normals, 3, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 2, uv0, 2, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 3, uv1, 2, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 4, tangents, 4, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 5, colors, 4, GL_FLOAT, offset);
  attribute(gpu.vao, gpu.vbo, 6, joints, 4, GL_UNSIGNED_SHORT, offset, true);
  attribute(gpu.vao, gpu.vbo, 7, weights, 4, GL_FLOAT, offset);
  for (GLuint column = 0; column < 4; ++column) {
    // A column is 16 bytes, so the model matrix is read at 0, 16, 32 and 48, and the normal
    // matrix, which follows it, at 64, 80 and 96.
    instance_attribute(gpu.vao, kInstanceModelLocation + column, 4, offsetof(InstanceData, model) + column * 16);
  }
  for (GLuint column = 0; column < 3; ++column) {
    instance_attribute(gpu.vao, kInstanceNormalLocation + column, 3, offsetof(InstanceData, normal_matrix) + column * 16);
  }
  // Byte 76: past the model matrix's 64 bytes and the three floats of the normal matrix's first
  // column.
  instance_attribute(gpu.vao, kInstanceFadeLocation, 1, kInstanceFadeOffset);
  // The divisor belongs to the binding, so this one call covers all eight placement attributes.
  glVertexArrayBindingDivisor(gpu.vao, kInstanceBinding, 1);
  // Joints without weights, or weights without joints, cannot skin.
  gpu.skinned = !joints.empty() && !weights.empty();
  gpu.tangents = !tangents.empty();
  gpu.colors = !colors.empty();
  gpu.closed = work.closed;

  if (clustered) {
    glCreateBuffers(1, &gpu.ibo);
    // No flags: the indices are given at creation and cannot be updated later. A changed mesh gets
    // new buffers.
    glNamedBufferStorage(gpu.ibo, static_cast<GLsizeiptr>(clustered->indices.size() * 4), clustered->indices.data(), 0);
    glVertexArrayElementBuffer(gpu.vao, gpu.ibo);
    gpu.indexed = true;
    gpu.bytes += clustered->indices.size() * 4;
    gpu.count = static_cast<GLsizei>(clustered->indices.size());
    gpu.clusters = std::move(clustered->clusters);
    gpu.parts = std::move(clustered->parts);
    gpu.lod_distances = mesh->lod_distances;
  } else if (!mesh->indices.empty()) {
    // Indices past the vertices would read foreign memory on some drivers: such a mesh draws nothing.
    const bool valid = std::all_of(mesh->indices.begin(), mesh->indices.end(), [n](std::uint32_t i) { return i < n; });
    glCreateBuffers(1, &gpu.ibo);
    glNamedBufferStorage(gpu.ibo, static_cast<GLsizeiptr>(mesh->indices.size() * 4), mesh->indices.data(), 0);
    glVertexArrayElementBuffer(gpu.vao, gpu.ibo);
    gpu.indexed = true;
    gpu.bytes += mesh->indices.size() * 4;
    gpu.count = valid ? static_cast<GLsizei>(mesh->indices.size()) : 0;
  } else {
    gpu.count = static_cast<GLsizei>(n);
  }
  // Any topology other than lines and points is drawn as a triangle list.
  gpu.mode = mesh->topology == Topology::Lines ? GL_LINES : mesh->topology == Topology::Points ? GL_POINTS : GL_TRIANGLES;
  const Aabb& box = work.bounds;
  // The sphere goes through the box's corners. A box from (-1, -2, -2) to (1, 2, 2) has a diagonal
  // of length 6, hence a radius of 3 and half extents of (1, 2, 2).
  gpu.centre = (box.min + box.max) * 0.5f;
  gpu.radius = glm::length(box.max - box.min) * 0.5f;
  gpu.half_extent = (box.max - box.min) * 0.5f;
  return &gpu;
}

// Gathers the drawn meshes that lack a current copy and runs upload_work for them on several
// threads, leaving the results in mesh_work. It only saves time: whatever is not prepared here,
// mesh_for works out itself. The store must not change while it runs, since the workers read the
// meshes through plain pointers.
void prepare_mesh_uploads(RendererState& s, const Store<Mesh>& store, const std::vector<DrawItem>& items) {
  // Results nobody picked up since the last call are dropped.
  s.mesh_work.clear();
  // Under a budget many of these meshes would not get their turn this frame, so their work is left
  // to mesh_for.
  if (s.uploads.budget) return;
  struct Waiting {
    const Mesh* mesh;
    Handle<Mesh> handle;
    std::uint64_t version;
  };
  std::vector<Waiting> waiting;
  std::unordered_set<std::uint32_t> seen;
  for (const DrawItem& item : items) {
    const GpuMesh* held = current_copy(s.meshes, store, item.mesh);
    if (held && held->vao) continue;  // the usual case, every frame: its copy is up
    const Mesh* mesh = store.get(item.mesh);
    // The slot is marked as seen last, so only a mesh that can upload claims it, and one drawn by
    // many items is worked out once.
    if (!mesh || mesh->positions.empty() || !seen.insert(item.mesh.index).second) continue;
    waiting.push_back({mesh, item.mesh, store.version_of(item.mesh)});
  }
  const auto size = [](const Waiting& w) { return w.mesh->positions.size() + w.mesh->indices.size(); };
  std::size_t total = 0;
  for (const Waiting& w : waiting) total += size(w);
  // A single mesh cannot be shared out among threads.
  if (waiting.size() < 2 || total < kLeastWorkedAhead) return;
  // The biggest first, so no worker is left with a big one at the end.
  std::sort(waiting.begin(), waiting.end(), [&size](const Waiting& a, const Waiting& b) { return size(a) > size(b); });
  // Sized before the threads start, so each result has its own element and the workers need no
  // lock.
  std::vector<MeshUploadWork> made(waiting.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic counter hands each index to one thread. With three meshes and two threads, 0, 1
    // and 2 are taken, then both draw a number past the end and stop.
    for (std::size_t i = next++; i < waiting.size(); i = next++) {
      made[i] = upload_work(*waiting[i].mesh, waiting[i].handle.generation, waiting[i].version);
    }
  };
  // hardware_concurrency may answer 0 when it cannot tell; the clamp makes that 1, and this thread
  // does everything.
  const unsigned count = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kMeshUploadWorkers);
  std::vector<std::thread> workers;
  // Counts from 1 because this thread works too: with a count of 8 and five meshes, four threads
  // are started.
  for (unsigned k = 1; k < std::min<std::size_t>(count, waiting.size()); ++k) {
    // An exception leaving here would destroy threads that are still joinable, which ends the
    // program.
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the workers already started and this thread share what is left
    }
  }
  work();
  // The results may be read only after every join, and the workers hold references to this
  // function's locals.
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < waiting.size(); ++i) s.mesh_work.emplace(waiting[i].handle.index, std::move(made[i]));
}

// Packs a material into the uniform block its programs read and rewrites it when the version
// changes. The block's size is fixed, so its buffer is created once and then updated in place;
// only the extension's buffer may have to be replaced.
const GpuMaterial* material_for(RendererState& s, const Store<StandardMaterial>& store,
                                Handle<StandardMaterial> handle) {
  const StandardMaterial* m = store.get(handle);
  if (!m) return nullptr;
  GpuMaterial& gpu = s.materials[handle.index];
  const std::uint64_t version = store.version_of(handle);
  if (gpu.block && gpu.generation == handle.generation && gpu.version == version) return &gpu;
  if (!gpu.block) glCreateBuffers(1, &gpu.block), glNamedBufferStorage(gpu.block, sizeof(gl::MaterialBlock), nullptr, GL_DYNAMIC_STORAGE_BIT);
  gpu.generation = handle.generation;
  gpu.version = version;
  gl::MaterialBlock block{};
  block.base_color = m->base_color.vec();
  block.emissive = {m->emissive.r, m->emissive.g, m->emissive.b, m->emissive_exposure_weight};
  block.params = {m->perceptual_roughness, m->metallic, m->reflectance, m->alpha_cutoff};
  // Each texture's bit is its unit's number (kUnitBaseColor to kUnitOcclusion), so base colour and
  // normal map together give 1 + 8 = 9.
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
  // Bits 8 to 15: the relief mapping's search steps (0: occlusion mapping).
  const bool relief = m->parallax_mapping_method == ParallaxMethod::Relief;
  // Capped at 255 so the count cannot spill into the bits above: 300 steps are stored as 255.
  // Relief with 0 steps reads the same as occlusion mapping.
  switches |= (relief ? std::min(m->max_relief_mapping_search_steps, 255u) : 0u) << 8;
  // Bits 16 to 20: the textures (by their bit above) that sample the second texture coordinates.
  const TextureUvSets& uvs = m->texture_uvs;
  std::uint32_t second = 0;
  second |= uvs.base_color == UvSet::Second ? 1u : 0u;
  second |= uvs.emissive == UvSet::Second ? 2u : 0u;
  second |= uvs.metallic_roughness == UvSet::Second ? 4u : 0u;
  second |= uvs.normal_map == UvSet::Second ? 8u : 0u;
  second |= uvs.occlusion == UvSet::Second ? 16u : 0u;
  // Base colour and occlusion on the second set give 1 + 16 = 17, so bits 16 and 20 are set.
  switches |= second << 16;
  // The last word holds two half floats, the clearcoat in the low 16 bits and its roughness in the
  // high ones.
  block.flags = {textures, alpha_code(m->alpha_mode), switches,
                 glm::packHalf2x16({std::clamp(m->clearcoat, 0.0f, 1.0f), std::clamp(m->clearcoat_perceptual_roughness, 0.0f, 1.0f)})};
  const glm::mat3& uv = m->uv_transform;
  // glm indexes by column first, so this gathers a row: u is then the dot product of the row's xyz
  // with (u, v, 1). A shift of 0.25 along u gives 1, 0, 0.25. The spare w carries a parallax
  // setting.
  block.uv_row0 = {uv[0][0], uv[1][0], uv[2][0], m->parallax_depth_scale};
  block.uv_row1 = {uv[0][1], uv[1][1], uv[2][1], std::max(m->max_parallax_layer_count, 1.0f)};
  block.extra = {std::clamp(m->diffuse_transmission, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f};
  glNamedBufferSubData(gpu.block, 0, sizeof(block), &block);

  const auto ext_size = static_cast<GLsizeiptr>(m->extension ? m->extension->uniforms.size() : 0);
  // Buffer storage cannot be resized, so another size needs a new buffer. An extension that went
  // away has size 0: its buffer is deleted and none takes its place.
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

// Serves the assets queued in earlier frames, in order from the front, until one is refused. An
// upload that is let through leaves the queue inside mesh_for or texture_for, which is how the
// loop moves on.
void start_uploads(RendererState& s, const AssetRefs& assets) {
  UploadTurns& turns = s.uploads;
  start_upload_frame(turns);
  while (!turns.waiting.empty()) {
    // A copy, because the calls below may remove the entry from the queue while `key` still refers
    // to it.
    const UploadTurns::Waiting head = turns.waiting.front();
    const UploadKey& key = head.key;
    const bool mesh = key.kind == UploadKey::Kind::Mesh;
    const bool alive = mesh ? assets.meshes.contains(Handle<Mesh>{key.index, key.generation})
                            : assets.images.contains(Handle<Image>{key.index, key.generation});
    const auto holds = [&](const auto& cache) {
      // Looked up with find, since indexing would create a record for an asset that has none.
      const auto found = cache.find(key.index);
      return found != cache.end() && found->second.ticket_generation == key.generation &&
             found->second.upload_ticket == head.ticket;
    };
    // An entry whose asset went, or whose record no longer holds its place, waits for nothing.
    if (!alive || !(mesh ? holds(s.meshes) : holds(s.images))) {
      turns.waiting.pop_front();
      continue;
    }
    if (mesh) {
      mesh_for(s, assets.meshes, Handle<Mesh>{key.index, key.generation});
    } else {
      texture_for(s, assets.images, Handle<Image>{key.index, key.generation});
    }
    if (!turns.waiting.empty() && turns.waiting.front().ticket == head.ticket) break;  // the budget is spent
  }
}

// Asking is not passive: it requests the texture, which may upload the image or give it a place in
// the queue. The ticket left in its record then tells whether it still waits.
bool image_waits(RendererState& s, const Store<Image>& store, Handle<Image> handle) {
  if (!store.get(handle)) return false;
  texture_for(s, store, handle);
  return s.images[handle.index].upload_ticket != 0;
}

// Each cache has its own swept version, so an unchanged store costs one comparison. This makes GL
// calls, so it needs the context current.
void drop_dead_assets(RendererState& s, const AssetRefs& assets) {
  sweep(s.meshes, assets.meshes, s.swept_meshes, [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  });
  sweep(s.images, assets.images, s.swept_images, [](GpuImage& t) { glDeleteTextures(1, &t.texture); });
  sweep(s.materials, assets.materials, s.swept_materials, [](GpuMaterial& m) {
    glDeleteBuffers(1, &m.block);
    glDeleteBuffers(1, &m.extension_block);
  });
}

}  // namespace render::gl

namespace render {

// Weighs a mesh for the upload budget by the lists it carries. Lists that mesh_for leaves out
// still count, and vertices added for coarser levels do not, so it can differ from the copy's
// `bytes`. 1000 positions and normals with 3000 indices weigh 24000 + 12000 = 36000.
std::uint64_t upload_bytes(const Mesh& mesh) {
  const auto bytes = [](const auto& list) { return static_cast<std::uint64_t>(list.size() * sizeof(list[0])); };
  return bytes(mesh.positions) + bytes(mesh.normals) + bytes(mesh.uv0) + bytes(mesh.uv1) + bytes(mesh.tangents) +
         bytes(mesh.colors) + bytes(mesh.joints) + bytes(mesh.weights) + bytes(mesh.indices);
}

// Only the bytes the image carries: generated mips and the grey expansion are not counted.
std::uint64_t upload_bytes(const Image& image) { return pixels(image).size(); }

}  // namespace render
