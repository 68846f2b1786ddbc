#include "engine/render/gl_state.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "engine/render/gl_blocks.h"
#include "engine/render/shaders.h"

namespace render::gl {

namespace {

// One level an eighth of the target a side. Every pass costs a synchronisation of a software
// rasteriser's threads (about a millisecond and a half on a busy machine, more than the level's own
// work), and every full-size tap costs more than a small pass: the tonemapping pass reads the level once.
glm::uvec2 bloom_size(glm::uvec2 size) { return glm::max(size / 8u, glm::uvec2(1)); }

// A software rasteriser shares a pass among its threads by 64-pixel tiles: a level smaller than two
// tiles a side drawn at the texture's corner leaves most threads idle. The drawn rectangle (the level
// and a ring of one texel around it, copies of its edge texels) has its centre on a tile corner, so
// its pixels fall evenly into four tiles. Returns where the level itself starts (at least 1, 1).
constexpr std::uint32_t kRasterTile = 64;
glm::uvec2 bloom_origin(glm::uvec2 size) {
  const glm::uvec2 drawn = size + 2u;
  return (glm::uvec2(kRasterTile) - (drawn / 2u) % kRasterTile) % kRasterTile + 1u;
}

// Each pass's uniform bytes get their own range of one buffer kept from frame to frame (grown when a
// frame needs more), so no pass waits for another's bytes to be replaced and no frame creates buffers.
void bind_pass_uniforms(RendererState& s, const std::vector<std::byte>& bytes) {
  const auto align = static_cast<std::size_t>(std::max<GLint>(s.uniform_alignment, 1));
  const std::size_t size = bytes.size();
  std::size_t offset = (s.pass_used + align - 1) / align * align;
  if (offset + size > s.pass_capacity) {
    // A new, larger buffer: passes already issued keep reading the old one.
    glDeleteBuffers(1, &s.pass_block);
    s.pass_capacity = std::max<std::size_t>({4096, (offset + size) * 2, s.pass_capacity});
    glCreateBuffers(1, &s.pass_block);
    glNamedBufferStorage(s.pass_block, static_cast<GLsizeiptr>(s.pass_capacity), nullptr, GL_DYNAMIC_STORAGE_BIT);
    offset = 0;
  }
  glNamedBufferSubData(s.pass_block, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes.data());
  glBindBufferRange(GL_UNIFORM_BUFFER, gl::kBindExtension, s.pass_block, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(size));
  s.pass_used = offset + size;
}

}  // namespace

void fullscreen_triangle(RendererState& s) {
  glBindVertexArray(s.empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
}

// Runs the passes of one stage, each reading the previous picture; returns the texture holding
// the result and leaves `current`/`spare` swapped as needed.
void run_passes(RendererState& s, const Frame& frame, PassStage stage, Target& current, Target& spare,
                const PassRun* into_window) {
  for (const PassRun& run : frame.passes) {
    const ExtensionEntry* entry = extension_entry(s, run.shader.value);
    if (!entry || entry->stage != stage) continue;
    const GLuint program = program_for(s, {ProgramKind::Pass, run.shader.value, false});
    if (!program) continue;
    glBindFramebuffer(GL_FRAMEBUFFER, &run == into_window ? 0 : spare.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
    glUseProgram(program);
    glBindTextureUnit(0, current.colour);
    if (!run.uniforms.empty()) bind_pass_uniforms(s, run.uniforms);
    fullscreen_triangle(s);
    if (&run == into_window) return;
    std::swap(current, spare);
  }
}

const PassRun* last_drawing_pass(RendererState& s, const Frame& frame, PassStage stage) {
  const PassRun* last = nullptr;
  for (const PassRun& run : frame.passes) {
    const ExtensionEntry* entry = extension_entry(s, run.shader.value);
    if (!entry || entry->stage != stage) continue;
    if (program_for(s, {ProgramKind::Pass, run.shader.value, false})) last = &run;
  }
  return last;
}

// Blurs the bright light of the HDR picture into the small texture it returns (0: none), already
// weighed by the intensity. The tonemapping pass spreads it, keeping the total energy:
// picture x (1 - intensity) + blurred x intensity; a full-size blend here would cost more than the
// level itself.
GLuint apply_bloom(RendererState& s, const Bloom& bloom, const Target& hdr) {
  const float intensity = std::min(bloom.intensity, 1.0f);
  if (!(intensity > 0.0f)) return 0;
  if (!s.bloom_program) {
    s.bloom_program = link_program(shaders::fullscreen_vertex(), shaders::bloom_fragment(), "bloom", s.errors);
    if (!s.bloom_program) return 0;
  }
  if (!s.bloom.framebuffer || s.bloom_size != bloom_size(s.size)) {
    free_target(s.bloom);
    s.bloom_size = bloom_size(s.size);
    s.bloom_origin = bloom_origin(s.bloom_size);
    s.bloom_texture_size = s.bloom_origin + s.bloom_size + 1u;
    // Full floats: a software rasteriser's filtered read skips converting four half floats a pixel.
    s.bloom = make_target(GL_RGBA32F, s.bloom_texture_size);
    // Only the level and its ring are read, with weights above 0; the rest holds numbers all the same.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearTexImage(s.bloom.colour, 0, GL_RGBA, GL_FLOAT, zero);
  }
  glDisable(GL_BLEND);
  glBindFramebuffer(GL_FRAMEBUFFER, s.bloom.framebuffer);
  glViewport(static_cast<GLint>(s.bloom_origin.x) - 1, static_cast<GLint>(s.bloom_origin.y) - 1,
             static_cast<GLsizei>(s.bloom_size.x + 2), static_cast<GLsizei>(s.bloom_size.y + 2));
  glUseProgram(s.bloom_program);
  const glm::vec2 level(s.bloom_size);
  glUniform4f(1, 1.0f / static_cast<float>(s.size.x), 1.0f / static_cast<float>(s.size.y), 1.0f / level.x,
              1.0f / level.y);
  glUniform4i(2, static_cast<GLint>(s.bloom_origin.x), static_cast<GLint>(s.bloom_origin.y),
              static_cast<GLint>(s.bloom_size.x) - 1, static_cast<GLint>(s.bloom_size.y) - 1);
  glUniform2f(3, bloom.threshold, intensity);
  glBindTextureUnit(0, hdr.colour);
  fullscreen_triangle(s);
  return s.bloom.colour;
}

void set_bloom_placement(const RendererState& s) {
  // A pixel's centre, in the picture's pixels, to the level's place in its texture.
  const glm::vec2 texture(s.bloom_texture_size), origin(s.bloom_origin), level(s.bloom_size), picture(s.size);
  const glm::vec2 scale = level / (picture * texture), offset = origin / texture;
  glUniform4f(10, scale.x, scale.y, offset.x, offset.y);
}

bool fxaa_ready(RendererState& s, bool into_window) {
  for (int step = 0; step < 2; ++step) {
    if (s.fxaa_programs[step]) continue;
    s.fxaa_programs[step] = link_program(shaders::fullscreen_vertex(), shaders::fxaa_fragment(step), "fxaa", s.errors);
    if (!s.fxaa_programs[step]) return false;
  }
  if (into_window && !s.fxaa_window_marks_program) {
    s.fxaa_window_marks_program = link_program(shaders::fullscreen_vertex(), shaders::fxaa_fragment(2), "fxaa", s.errors);
    if (!s.fxaa_window_marks_program) return false;
  }
  return true;
}

bool apply_fxaa(RendererState& s, FxaaSensitivity sensitivity, bool into_window) {
  if (!fxaa_ready(s, into_window)) return false;
  // Read and written as stored bytes: the filter works in display encoding, as it is tuned for, and a
  // software rasteriser skips decoding every filtered read and encoding the result.
  const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
  // The pixels no edge runs through keep their bytes: the whole picture is copied as memory first (a
  // software rasteriser copies it in a fraction of what a pass writing every pixel costs). A frame
  // without pixels copies nothing. The window's back buffer cannot be copied into so: there the
  // marking pass writes each pixel's bytes beside its mark.
  if (s.pixels && !into_window) {
    glCopyImageSubData(s.ldr[0].colour, GL_TEXTURE_2D, 0, 0, 0, 0, s.ldr[1].colour, GL_TEXTURE_2D, 0, 0, 0, 0, w, h, 1);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, into_window ? 0 : s.fxaa_framebuffer);
  glViewport(0, 0, w, h);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindTextureUnit(0, s.ldr_bytes);
  GLint depth_func = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  glEnable(GL_DEPTH_TEST);
  // Every pixel's mark written (and no colour, unless into the window): 1 where the contrast makes it
  // an edge, 0 elsewhere.
  if (!into_window) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_ALWAYS);
  glUseProgram(into_window ? s.fxaa_window_marks_program : s.fxaa_programs[0]);
  const float threshold = fxaa_edge_threshold(sensitivity);
  glUniform2f(1, threshold, 0.5f * threshold);
  fullscreen_triangle(s);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The triangle lies at depth 0: it passes only over the marks of 1.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LESS);
  glUseProgram(s.fxaa_programs[1]);
  glUniform2f(0, 1.0f / static_cast<float>(s.size.x), 1.0f / static_cast<float>(s.size.y));
  fullscreen_triangle(s);
  glDepthMask(GL_TRUE);
  glDepthFunc(static_cast<GLenum>(depth_func));
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  return true;
}

void create_sprite_layer(RendererState& s) {
  glCreateVertexArrays(1, &s.sprite_vao);
  const GLuint offsets[] = {offsetof(SpriteInstance, rect),  offsetof(SpriteInstance, uv_rect),
                            offsetof(SpriteInstance, color), offsetof(SpriteInstance, clip),
                            offsetof(SpriteInstance, border_color), offsetof(SpriteInstance, border),
                            offsetof(SpriteInstance, shape)};
  const GLint sizes[] = {4, 4, 4, 4, 4, 4, 3};
  for (GLuint i = 0; i < 7; ++i) {
    glEnableVertexArrayAttrib(s.sprite_vao, i);
    glVertexArrayAttribFormat(s.sprite_vao, i, sizes[i], GL_FLOAT, GL_FALSE, offsets[i]);
    glVertexArrayAttribBinding(s.sprite_vao, i, 0);
  }
  glVertexArrayBindingDivisor(s.sprite_vao, 0, 1);
}

void draw_sprites(RendererState& s, const AssetRefs& assets, const Frame& frame) {
  if (frame.sprites.empty()) return;
  // The lists live in the renderer's state: a steady frame refills them without allocating.
  std::vector<std::uint32_t>& order = s.sprite_order;
  order.resize(frame.sprites.size());
  std::iota(order.begin(), order.end(), 0u);
  // Equal z keeps the list's order: the index breaks ties (an in-place sort, no working buffer).
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::pair(frame.sprites[a].z, a) < std::pair(frame.sprites[b].z, b);
  });
  std::vector<SpriteInstance>& instances = s.sprite_instances;
  std::vector<std::pair<GLuint, GLsizei>>& runs = s.sprite_runs;  // texture, quad count
  instances.clear();
  runs.clear();
  for (const std::uint32_t i : order) {
    const Sprite& sp = frame.sprites[i];
    GLuint texture = s.white;
    if (sp.image) {
      texture = texture_for(s, assets.images, *sp.image, GL_TEXTURE_2D, false);
      if (!texture) continue;
    }
    const bool shadow = sp.shadow_blur > 0.0f;
    instances.push_back(SpriteInstance{glm::vec4(sp.position, sp.size), sp.uv_rect, sp.color.vec(),
                                       sp.clip.value_or(glm::vec4(0.0f, 0.0f, -1.0f, -1.0f)),
                                       shadow ? glm::vec4(sp.shadow_caster_radius, 0.0f, 0.0f, 0.0f)
                                              : sp.border_color.vec(),
                                       shadow ? sp.shadow_caster : sp.border,
                                       glm::vec3(sp.corner_radius, sp.shadow_blur, sp.rotation)});
    if (runs.empty() || runs.back().first != texture) runs.emplace_back(texture, 0);
    ++runs.back().second;
  }
  const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(SpriteInstance));
  if (bytes == 0) return;
  if (bytes > s.sprite_capacity) {
    glDeleteBuffers(1, &s.sprite_vbo);
    glCreateBuffers(1, &s.sprite_vbo);
    s.sprite_capacity = std::max<GLsizeiptr>(bytes * 2, 64 * 1024);
    glNamedBufferStorage(s.sprite_vbo, s.sprite_capacity, nullptr, GL_DYNAMIC_STORAGE_BIT);
    glVertexArrayVertexBuffer(s.sprite_vao, 0, s.sprite_vbo, 0, sizeof(SpriteInstance));
  }
  glNamedBufferSubData(s.sprite_vbo, 0, bytes, instances.data());
  glUseProgram(s.sprite_program);
  glUniform2f(0, static_cast<float>(s.size.x), static_cast<float>(s.size.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(s.sprite_vao);
  GLuint first = 0;
  for (const auto& [texture, count] : runs) {
    glBindTextureUnit(0, texture);
    glDrawArraysInstancedBaseInstance(GL_TRIANGLES, 0, 6, count, first);
    ++s.draw_calls;
    first += static_cast<GLuint>(count);
  }
  glDisable(GL_BLEND);
}

}  // namespace render::gl
