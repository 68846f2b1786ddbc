/*
 * Creates, resizes, swaps and deletes the OpenGL textures and framebuffers that a picture is drawn
 * through, all held as names in RendererState, and adds up the bytes such objects take. For a
 * picture, ensure_targets comes first because it sets the size, then ensure_multisampling, which
 * uses that size and picks the framebuffer the scene goes into. Both keep what already fits and
 * rebuild otherwise. Shadow maps have their own size and lifetime, and neither release_targets nor
 * swap_targets touches them. The calls name objects directly instead of binding them, so they need
 * a current context with direct state access.
 */
#include "engine/render/gl_state.h"

#include <algorithm>
#include <utility>

namespace render::gl {

// Storage is immutable, so a new size needs a new texture, and both sides must be at least 1.
// There is a single mip level, hence a minifying filter without mipmaps. Clamping keeps a filter
// near one border from blending in texels of the opposite one.
GLuint make_texture(GLenum internal, glm::uvec2 size) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, internal, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// The caller owns both names and gives them back through free_target. There is no depth
// attachment, so drawing into a Target runs without a depth test.
Target make_target(GLenum internal, glm::uvec2 size) {
  Target target;
  target.colour = make_texture(internal, size);
  glCreateFramebuffers(1, &target.framebuffer);
  glNamedFramebufferTexture(target.framebuffer, GL_COLOR_ATTACHMENT0, target.colour, 0);
  return target;
}

// OpenGL ignores deletion of name 0, so freeing an empty Target does nothing. Resetting the struct
// matters because a deleted name can be handed out again, and a second free would then delete
// another object.
void free_target(Target& target) {
  glDeleteFramebuffers(1, &target.framebuffer);
  glDeleteTextures(1, &target.colour);
  target = {};
}

// Works on a state with no targets or only some of them, since zero names are skipped. A target
// added to ensure_targets needs its deletion here and its swap in swap_targets. The
// scene_framebuffer field keeps its old value until ensure_multisampling chooses again.
void release_targets(RendererState& s) {
  glDeleteFramebuffers(1, &s.hdr_framebuffer);
  glDeleteFramebuffers(1, &s.scene_depth_framebuffer);
  glDeleteFramebuffers(1, &s.picture_framebuffer);
  glDeleteFramebuffers(1, &s.ms_framebuffer);
  glDeleteRenderbuffers(1, &s.ms_colour);
  glDeleteTextures(1, &s.ms_depth);
  s.hdr_framebuffer = s.scene_depth_framebuffer = s.picture_framebuffer = 0;
  s.ms_framebuffer = s.ms_colour = s.ms_depth = 0;
  // Back to one sample, so that the next ensure_multisampling asking for more sees a change and
  // builds its targets at the new size.
  s.samples = 1;
  glDeleteTextures(1, &s.hdr_colour);
  glDeleteTextures(1, &s.depth);
  glDeleteTextures(1, &s.scene_depth);
  s.hdr_colour = s.depth = s.scene_depth = 0;
  free_target(s.hdr_spare);
  free_target(s.ldr[0]);
  free_target(s.ldr[1]);
  // This view shares storage with ldr[0].colour, deleted just above. OpenGL frees the storage once
  // the last texture using it is gone, so the order of the two does not matter.
  glDeleteTextures(1, &s.ldr_bytes);
  glDeleteFramebuffers(1, &s.fxaa_framebuffer);
  glDeleteTextures(1, &s.fxaa_marks);
  s.ldr_bytes = s.fxaa_framebuffer = s.fxaa_marks = 0;
  glDeleteTextures(1, &s.normals);
  glDeleteTextures(1, &s.occludable);
  s.normals = s.occludable = 0;
  free_target(s.occlusion);
  free_target(s.occlusion_blurred);
  s.size = {0, 0};
}

// Trades names and sizes only, with no OpenGL call and no pixels copied; a second call with the
// same pair puts everything back. Size, samples and names have to travel together: if one stayed
// behind, the ensure functions would compare a request with the wrong picture's targets and keep
// or delete the wrong ones.
void swap_targets(RendererState& s, PictureTargets& t) {
  std::swap(s.size, t.size);
  std::swap(s.hdr_framebuffer, t.hdr_framebuffer);
  std::swap(s.hdr_colour, t.hdr_colour);
  std::swap(s.depth, t.depth);
  std::swap(s.picture_framebuffer, t.picture_framebuffer);
  std::swap(s.scene_depth, t.scene_depth);
  std::swap(s.scene_depth_framebuffer, t.scene_depth_framebuffer);
  std::swap(s.samples, t.samples);
  std::swap(s.ms_framebuffer, t.ms_framebuffer);
  std::swap(s.ms_colour, t.ms_colour);
  std::swap(s.ms_depth, t.ms_depth);
  std::swap(s.scene_framebuffer, t.scene_framebuffer);
  std::swap(s.hdr_spare, t.hdr_spare);
  std::swap(s.ldr, t.ldr);
  std::swap(s.ldr_current, t.ldr_current);
  std::swap(s.ldr_bytes, t.ldr_bytes);
  std::swap(s.fxaa_framebuffer, t.fxaa_framebuffer);
  std::swap(s.fxaa_marks, t.fxaa_marks);
  std::swap(s.normals, t.normals);
  std::swap(s.occludable, t.occludable);
  std::swap(s.occlusion, t.occlusion);
  std::swap(s.occlusion_blurred, t.occlusion_blurred);
  std::swap(s.occlusion_size, t.occlusion_size);
}

void ensure_targets(RendererState& s, glm::uvec2 size) {
  // The framebuffer test covers a state whose size matches but whose targets have not been made.
  if (s.size == size && s.hdr_framebuffer) return;
  release_targets(s);
  s.size = size;
  s.hdr_colour = make_texture(GL_RGBA16F, size);
  s.depth = make_texture(GL_DEPTH_COMPONENT32F, size);
  // Replaces the linear filter from make_texture: blending the depths of a near and a far surface
  // gives a depth where neither lies.
  glTextureParameteri(s.depth, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(s.depth, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  s.scene_depth = make_texture(GL_DEPTH_COMPONENT32F, size);
  glTextureParameteri(s.scene_depth, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(s.scene_depth, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCreateFramebuffers(1, &s.hdr_framebuffer);
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_COLOR_ATTACHMENT0, s.hdr_colour, 0);
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_DEPTH_ATTACHMENT, s.depth, 0);
  // Same colour texture as hdr_framebuffer but no depth, so a pass drawing through it can sample
  // s.depth without reading an attachment of its own framebuffer.
  glCreateFramebuffers(1, &s.picture_framebuffer);
  glNamedFramebufferTexture(s.picture_framebuffer, GL_COLOR_ATTACHMENT0, s.hdr_colour, 0);
  glCreateFramebuffers(1, &s.scene_depth_framebuffer);
  glNamedFramebufferTexture(s.scene_depth_framebuffer, GL_DEPTH_ATTACHMENT, s.scene_depth, 0);
  s.normals = make_texture(GL_RGBA16F, size);
  s.occludable = make_texture(GL_RGBA16F, size);
  // The picture's second and third targets, written only while the opaque items of a camera with
  // screen-space reflections or occlusion are shaded (its draw buffers name them then).
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_COLOR_ATTACHMENT1, s.normals, 0);
  glNamedFramebufferTexture(s.hdr_framebuffer, GL_COLOR_ATTACHMENT2, s.occludable, 0);
  // Half size, rounded down, at least one texel: 1921 x 1080 gives 960 x 540, and 1 x 1 stays 1 x
  // 1 instead of asking for empty storage.
  s.occlusion_size = glm::max(size / 2u, glm::uvec2(1));
  s.occlusion = make_target(GL_R8, s.occlusion_size);
  s.occlusion_blurred = make_target(GL_R8, s.occlusion_size);
  s.hdr_spare = make_target(GL_RGBA16F, size);
  s.ldr[0] = make_target(GL_SRGB8_ALPHA8, size);
  s.ldr[1] = make_target(GL_SRGB8_ALPHA8, size);
  // glTextureView needs a name that has no target yet, so this one comes from glGenTextures; a
  // name from glCreateTextures would be refused.
  glGenTextures(1, &s.ldr_bytes);
  // Shows the sRGB texels of ldr[0] as plain RGBA8, so sampling returns the encoded values without
  // conversion to linear. Filter and wrap settings belong to each texture, not to the storage, and
  // are set again for the view.
  glTextureView(s.ldr_bytes, GL_TEXTURE_2D, s.ldr[0].colour, GL_RGBA8, 0, 1, 0, 1);
  glTextureParameteri(s.ldr_bytes, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(s.ldr_bytes, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(s.ldr_bytes, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(s.ldr_bytes, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  s.fxaa_marks = make_texture(GL_DEPTH_COMPONENT16, size);
  glCreateFramebuffers(1, &s.fxaa_framebuffer);
  // The colour goes to ldr[1] while ldr_bytes looks at ldr[0], so a pass can read one and write
  // the other.
  glNamedFramebufferTexture(s.fxaa_framebuffer, GL_COLOR_ATTACHMENT0, s.ldr[1].colour, 0);
  glNamedFramebufferTexture(s.fxaa_framebuffer, GL_DEPTH_ATTACHMENT, s.fxaa_marks, 0);
}

// Cameras draw into a multisampled target when any asks for more than one sample; the sample count
// is rounded down to a power of two the context supports.
void ensure_multisampling(RendererState& s, std::uint32_t wanted) {
  GLint max_samples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Doubles while both limits allow: wanted 6 with a maximum of 8 goes 1, 2, 4 and stops, as 8
  // exceeds 6. Wanted 0 or 1 leaves 1, which means no multisampled targets.
  std::uint32_t samples = 1;
  while (samples * 2 <= wanted && samples * 2 <= static_cast<std::uint32_t>(max_samples)) samples *= 2;
  // An equal count keeps the targets without checking their size; that holds because
  // release_targets resets the count whenever the size changes.
  if (samples != s.samples) {
    glDeleteFramebuffers(1, &s.ms_framebuffer);
    glDeleteRenderbuffers(1, &s.ms_colour);
    glDeleteTextures(1, &s.ms_depth);
    s.ms_framebuffer = s.ms_colour = s.ms_depth = 0;
    s.samples = samples;
    if (samples > 1) {
      const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
      glCreateRenderbuffers(1, &s.ms_colour);
      glNamedRenderbufferStorageMultisample(s.ms_colour, static_cast<GLsizei>(samples), GL_RGBA16F, w, h);
      // The depth is a texture: the screen tiles' lamp lists read every sample of it.
      glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &s.ms_depth);
      // The last argument fixes the sample locations. A framebuffer mixing multisampled textures
      // with renderbuffers is complete only when its textures have this set, and the sample counts
      // must agree too.
      glTextureStorage2DMultisample(s.ms_depth, static_cast<GLsizei>(samples), GL_DEPTH_COMPONENT32F, w, h, GL_TRUE);
      glCreateFramebuffers(1, &s.ms_framebuffer);
      glNamedFramebufferRenderbuffer(s.ms_framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.ms_colour);
      glNamedFramebufferTexture(s.ms_framebuffer, GL_DEPTH_ATTACHMENT, s.ms_depth, 0);
    }
  }
  // Chosen on every call, since ensure_targets may have made a new hdr_framebuffer while the count
  // stayed 1.
  s.scene_framebuffer = s.samples > 1 ? s.ms_framebuffer : s.hdr_framebuffer;
}

void ensure_shadow_maps(RendererState& s, std::uint32_t size, std::uint32_t layers) {
  // Clamped before the comparison below, so a request for 10000 is kept as 8192 and matches the
  // next time instead of rebuilding.
  size = std::clamp(size, 16u, 8192u);
  // Layers only grow while the size stays: with 4 held, a request for 2 keeps 4 and one for 6
  // rebuilds.
  if (s.shadow_maps && s.shadow_size == size && s.shadow_layers >= layers) return;
  glDeleteTextures(1, &s.shadow_maps);
  // New storage starts with undefined contents, so nothing remembered about the old layers may
  // carry over.
  s.shadow_layer_draws.clear();
  // Made once and kept across rebuilds. No layer is attached here, so drawing code has to attach
  // one of the current texture.
  if (!s.shadow_framebuffer) glCreateFramebuffers(1, &s.shadow_framebuffer);
  s.shadow_size = size;
  s.shadow_layers = std::max(layers, 1u);
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &s.shadow_maps);
  // 16-bit depths: a cascade's depth range spans its casters, a few hundred units on our maps, so a
  // step stays under a centimetre, inside the lights' depth biases; clearing and filling the maps then
  // moves half the bytes (on a software rasteriser the cascades' clears were most of the shadow pass).
  glTextureStorage3D(s.shadow_maps, 1, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(size), static_cast<GLsizei>(size),
                     static_cast<GLsizei>(s.shadow_layers));
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling through a shadow sampler returns the result of reference <= stored depth, not the
  // depth. With linear filtering the results are blended, so three passing texels of four equally
  // weighted ones give 0.75.
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTextureParameteri(s.shadow_maps, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// The four bytes are read from client memory, so no pixel unpack buffer may be bound. With an sRGB
// internal format they count as encoded values. The caller owns the texture.
GLuint solid_texture(GLenum internal, const std::uint8_t (&rgba)[4]) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, internal, 1, 1);
  glTextureSubImage2D(texture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return texture;
}

}  // namespace render::gl

namespace render::gl {

namespace {

// Bytes a texel of an internal format holds (uncompressed formats the renderer makes; 4 for others).
std::uint64_t texel_bytes(GLint internal) {
  switch (internal) {
    case GL_R8: case GL_SR8_EXT: return 1;
    case GL_RG8: case GL_DEPTH_COMPONENT16: case GL_R16F: return 2;
    // Counted as padded to 32 bits.
    case GL_DEPTH_COMPONENT24: return 4;
    case GL_RGBA16F: case GL_RG32F: return 8;
    case GL_RGBA32F: return 16;
    case GL_RGB16F: return 6;
    case GL_RGB32F: return 12;
    default: return 4;  // RGBA8 (linear or sRGB), RGB9E5, R32F, R32I, 32-bit depth, R11G11B10
  }
}

}  // namespace

// An estimate from the sizes OpenGL reports, without driver padding. A texture view reports its
// full size although it shares storage, so adding it to its parent counts those bytes twice.
std::uint64_t gl_texture_bytes(GLuint texture, GLenum target) {
  if (!texture) return 0;
  GLint levels = 0;
  glGetTextureParameteriv(texture, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  const std::uint64_t faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  std::uint64_t bytes = 0;
  // A texture without immutable storage reports 0 levels, and then only its level 0 is counted.
  for (GLint level = 0; level < std::max(levels, 1); ++level) {
    GLint w = 0, h = 0, d = 0, internal = 0, samples = 0, compressed = 0;
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_WIDTH, &w);
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_HEIGHT, &h);
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_DEPTH, &d);
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_SAMPLES, &samples);
    glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_COMPRESSED, &compressed);
    if (w <= 0 || h <= 0) break;
    if (compressed) {
      GLint size = 0;
      glGetTextureLevelParameteriv(texture, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
      bytes += static_cast<std::uint64_t>(std::max(size, 0)) * faces;
      continue;
    }
    // Depth is the slice or layer count, and samples is 0 without multisampling, so both count as
    // at least 1. A 1024 x 1024 array of 4 layers in 16-bit depth gives 1024 * 1024 * 4 * 2 =
    // 8388608 bytes.
    bytes += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(std::max(d, 1)) *
             static_cast<std::uint64_t>(std::max(samples, 1)) * texel_bytes(internal) * faces;
  }
  return bytes;
}

// The same sum for a renderbuffer, which has no levels or layers: 1920 x 1080 RGBA16F with 4
// samples is 1920 * 1080 * 4 * 8 = 66355200 bytes.
std::uint64_t gl_renderbuffer_bytes(GLuint renderbuffer) {
  if (!renderbuffer) return 0;
  GLint w = 0, h = 0, internal = 0, samples = 0;
  glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_WIDTH, &w);
  glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_HEIGHT, &h);
  glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
  glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_SAMPLES, &samples);
  return static_cast<std::uint64_t>(std::max(w, 0)) * static_cast<std::uint64_t>(std::max(h, 0)) *
         static_cast<std::uint64_t>(std::max(samples, 1)) * texel_bytes(internal);
}

}  // namespace render::gl
