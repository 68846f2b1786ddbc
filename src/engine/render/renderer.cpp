/*
 * Draws a frame from start to finish and owns the GL objects behind it. render_frame renders the
 * cameras that target images, then the window's cameras into one shared HDR picture, and takes
 * that picture through bloom, HDR passes, tonemapping, FXAA, LDR passes and sprites, ending in the
 * window's back buffer. All state lives in one RendererState, which the helpers change in place,
 * so their order matters. The setters change what the next frame does, while the last_ functions
 * report counters that render_frame resets at its start. Everything that touches GL needs the
 * renderer's context to be current.
 */
#include "engine/render/renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "engine/render/gl_blocks.h"
#include "engine/render/gl_state.h"
#include "engine/render/shaders.h"

namespace render {

using namespace gl;

// The special members are defined here, where gl_state.h has made RendererState a complete type:
// the owning pointer needs that to delete it.
Renderer::Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

// Needs the GL context that made the objects to be current. Names still 0 (programs that were
// never built, targets that were never needed) can be passed as they are, because GL's delete
// calls ignore 0.
Renderer::~Renderer() {
  // A moved-from renderer holds no state and has nothing to delete.
  if (!state) return;
  RendererState& s = *state;
  gl::free_effects(s.effects);
  for (auto& [key, program] : s.programs) glDeleteProgram(program.id);
  for (auto& [key, program] : s.tonemap_programs) glDeleteProgram(program);
  glDeleteTextures(1, &s.tonemap_lut);
  for (const RendererState::GradedVolume& v : s.graded_luts) glDeleteTextures(1, &v.texture);
  glDeleteProgram(s.sprite_program);
  glDeleteProgram(s.bloom_program);
  for (GLuint program : s.fxaa_programs) glDeleteProgram(program);
  glDeleteProgram(s.fxaa_window_marks_program);
  glDeleteFramebuffers(1, &s.fxaa_framebuffer);
  glDeleteTextures(1, &s.fxaa_marks);
  glDeleteProgram(s.skybox_program);
  glDeleteProgram(s.ambient_occlusion_program);
  glDeleteProgram(s.ambient_occlusion_blur_program);
  glDeleteProgram(s.occluded_light_program);
  glDeleteProgram(s.reflections_program);
  for (GLuint program : s.lamp_tiles_programs) glDeleteProgram(program);
  glDeleteBuffers(1, &s.lamp_tiles_buffer);
  glDeleteTextures(1, &s.lamp_lists);
  glDeleteTextures(1, &s.lamp_records);
  glDeleteTextures(1, &s.normals);
  glDeleteTextures(1, &s.occludable);
  for (Target* t : {&s.occlusion, &s.occlusion_blurred}) {
    glDeleteFramebuffers(1, &t->framebuffer);
    glDeleteTextures(1, &t->colour);
  }
  // release_targets works on the targets held directly in the state, so each image camera's set is
  // swapped in, released and swapped out again. Without the second swap the renderer's own targets
  // would stay in the map entry and miss the deletes below.
  for (auto& [slot, targets] : s.image_targets) {
    gl::swap_targets(s, targets);
    gl::release_targets(s);
    gl::swap_targets(s, targets);
  }
  glDeleteFramebuffers(1, &s.image_framebuffer);
  glDeleteFramebuffers(1, &s.bloom.framebuffer);
  glDeleteTextures(1, &s.bloom.colour);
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
  const GLuint framebuffers[] = {s.hdr_framebuffer, s.hdr_spare.framebuffer, s.ldr[0].framebuffer,
                                 s.ldr[1].framebuffer, s.shadow_framebuffer, s.scene_depth_framebuffer,
                                 s.ms_framebuffer, s.picture_framebuffer};
  glDeleteFramebuffers(static_cast<GLsizei>(std::size(framebuffers)), framebuffers);
  glDeleteRenderbuffers(1, &s.ms_colour);
  const GLuint textures[] = {s.hdr_colour,      s.depth,          s.ms_depth,  s.scene_depth, s.hdr_spare.colour,
                             s.ldr[0].colour, s.ldr[1].colour, s.ldr_bytes, s.shadow_maps, s.white,
                             s.flat_normal,   s.black_cube};
  glDeleteTextures(static_cast<GLsizei>(std::size(textures)), textures);
  const GLuint buffers[] = {s.view_block, s.lights_block, s.joints_buffer, s.pass_block, s.sprite_vbo, s.instances, s.commands};
  glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
  const GLuint arrays[] = {s.empty_vao, s.sprite_vao};
  glDeleteVertexArrays(2, arrays);
}

namespace {

// What the window's back buffer stores: a picture drawn straight into it must be encoded as the
// renderer's own sRGB picture is, on one sample; FXAA's edge marks need its depth buffer.
void read_window_buffers(RendererState& s) {
  // The queries below ask about framebuffer 0. It is bound first, because GL_DOUBLEBUFFER and
  // GL_SAMPLE_BUFFERS describe the framebuffer that is bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A context without a window surface has no complete default framebuffer. Both window flags then
  // keep the values they had, and no attachment is queried.
  if (glCheckNamedFramebufferStatus(0, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  GLint double_buffered = 0, sample_buffers = 0;
  glGetIntegerv(GL_DOUBLEBUFFER, &double_buffered);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
  // A single-buffered window has no back buffer to ask about, so its front buffer answers.
  const GLenum colour = double_buffered ? GL_BACK_LEFT : GL_FRONT_LEFT;
  GLint type = GL_NONE, encoding = GL_LINEAR;
  glGetNamedFramebufferAttachmentParameteriv(0, colour, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  // An attachment of type GL_NONE accepts no query for its encoding: that would raise a GL error.
  // `encoding` then stays linear and the window does not count as sRGB.
  if (type != GL_NONE) {
    glGetNamedFramebufferAttachmentParameteriv(0, colour, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  }
  s.window_srgb = type != GL_NONE && encoding == GL_SRGB && sample_buffers == 0;
  type = GL_NONE;
  glGetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  GLint depth_bits = 0;
  if (type != GL_NONE) glGetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
  // Any depth precision will do: FXAA writes only marks of 0 and 1 there.
  s.window_depth = depth_bits > 0;
}

}  // namespace

// On failure `result.renderer` stays empty and `result.error` says why; the local renderer is then
// destroyed on return and takes with it the GL objects already made. On success it is moved out,
// and the destructor of the emptied local does nothing.
CreatedRenderer create_renderer(const RendererDesc& desc) {
  CreatedRenderer result;
  // Checked before any other GL work, since the code below relies on the direct state access calls
  // of version 4.5.
  if (epoxy_gl_version() < 45 || !epoxy_is_desktop_gl()) {
    result.error = "render: needs OpenGL 4.5 core";
    return result;
  }
  Renderer renderer;
  renderer.state = std::make_unique<RendererState>();
  RendererState& s = *renderer.state;
  s.desc = desc;
  // The default tonemapping program is built without any grading or bloom, so a shader that does
  // not compile on this driver is reported here rather than in the first frame. Other variants are
  // built when a frame first asks for them.
  const GLuint tonemap = tonemap_program(s, Tonemapping::TonyMcMapface, {});
  s.sprite_program = link_program(shaders::sprite_vertex(), shaders::sprite_fragment(), "sprite", s.errors);
  if (!tonemap || !s.sprite_program) {
    result.error = "render: built-in programs failed: " + s.errors.front();
    return result;
  }
  s.post_depth_coverage = epoxy_has_gl_extension("GL_ARB_post_depth_coverage");
  read_window_buffers(s);
  // Reversed depth in [0, 1] keeps precision far away.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glFrontFace(GL_CCW);
  // Attributes a mesh lacks read these values: white vertex colour, no tangent, no weights.
  glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 0.0f);

  // The storage's size is fixed for good; GL_DYNAMIC_STORAGE_BIT is what still lets
  // glNamedBufferSubData replace the contents.
  const auto block = [](GLsizeiptr size) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, size, nullptr, GL_DYNAMIC_STORAGE_BIT);
    return buffer;
  };
  // bind_pass_uniforms rounds each range's offset up to this: glBindBufferRange refuses a uniform
  // offset that is not a multiple of it.
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &s.uniform_alignment);
  s.view_block = block(sizeof(gl::ViewBlock));
  s.lights_block = block(sizeof(gl::LightsBlock));
  glCreateTextures(GL_TEXTURE_BUFFER, 1, &s.lamp_records);
  // A second view of the lights block's bytes, not a copy: what is written to `points` shows up in
  // this texture too. The range starts at byte 0, so it matches `points` only while that is the
  // block's first member.
  glTextureBufferRange(s.lamp_records, GL_RGBA32F, s.lights_block, 0, sizeof(gl::LightsBlock::points));
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &s.max_texture_buffer);
  // Full-screen triangles read no vertex attributes, but a core profile draws nothing without a
  // bound vertex array.
  glCreateVertexArrays(1, &s.empty_vao);
  create_sprite_layer(s);
  s.white = solid_texture(GL_RGBA8, {255, 255, 255, 255});
  s.flat_normal = solid_texture(GL_RGBA8, {128, 128, 255, 255});
  glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &s.black_cube);
  glTextureStorage2D(s.black_cube, 1, GL_RGBA8, 1, 1);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  // The direct state access upload addresses a cube map's faces as layers 0 to 5. All six must be
  // filled for the cube to be complete and readable.
  for (GLint face = 0; face < 6; ++face) {
    glTextureSubImage3D(s.black_cube, 0, 0, 0, face, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black);
  }
  ensure_shadow_maps(s, 16, 1);
  result.renderer = std::move(renderer);
  return result;
}

namespace {

// Whether material code leaves the shaded point where its triangles put it: it names the surface's
// position only to read it (`= pbr.world_position;`, in a sum or product, or a member of it), never as
// a place it might write to (an assignment, or an argument a function could change).
bool keeps_point(std::string_view code) {
  // Errs towards false: a harmless read in a form not listed here, such as a function argument or
  // one at the start of a line, also counts as a possible write. `d = pbr.world_position - c;`
  // passes, with '=' before and '-' after; `pbr.world_position += n;` fails on the "+=", and
  // `f(pbr.world_position)` on both brackets.
  constexpr std::string_view kName = "pbr.world_position";
  for (std::size_t at = code.find(kName); at != std::string_view::npos; at = code.find(kName, at + 1)) {
    std::size_t after = at + kName.size();
    while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
    // The end of the code reads as a semicolon, which keeps both lookups inside the string.
    const char next = after < code.size() ? code[after] : ';';
    const char then = after + 1 < code.size() ? code[after + 1] : ';';
    std::size_t before = at;
    while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
    const char prior = before > 0 ? code[before - 1] : ';';
    const bool read_after = next == ';' || next == '.' || next == '*' || (next == '+' && then != '+' && then != '=') ||
                            (next == '-' && then != '-' && then != '=') || (next == '/' && then != '=');
    // This catches writes to a member: in `pbr.world_position.y = 0.0;` the '.' after the name
    // looks like a read, but no operator stands before it.
    const bool read_before = prior == '=' || prior == '+' || prior == '-' || prior == '*' || prior == '/';
    if (!read_after || !read_before) return false;
  }
  // Any other mention of the position (a bare `world_position`, the record passed on whole) may write it.
  const auto mentions = [&](std::string_view name) {
    std::size_t n = 0;
    for (std::size_t at = code.find(name); at != std::string_view::npos; at = code.find(name, at + 1)) ++n;
    return n;
  };
  // Each full name also contains the short one, so equal counts mean there are no other mentions.
  // `v.world_position` beside one `pbr.world_position` gives 2 against 1, and the answer is false.
  return mentions("world_position") == mentions(kName);
}

// Registers shader code; its id counts from 1 in the order of registration.
ExtensionId register_code(RendererState& s, const std::string& name, const std::string& fragment, PassStage stage,
                          const std::string& vertex = {}, float batch_depth = 0.0f) {
  // A plain text search, so a word inside a comment or a longer identifier counts as well. The
  // flags can therefore claim a feature the code does not use, but do not miss one that it names.
  const auto names = [&fragment](const char* word) { return fragment.find(word) != std::string::npos; };
  const bool names_vertex_colors = names("v.color") || vertex.find("v.color") != std::string::npos;
  s.extensions.push_back({name, fragment, stage, names("scene_depth"), vertex, batch_depth, names("clearcoat"),
                          names("diffuse_transmission"), names("fog"), keeps_point(fragment), names_vertex_colors});
  // The size is taken after the push, so entry n - 1 has id n and no registration returns 0.
  return {static_cast<std::uint32_t>(s.extensions.size())};
}

}  // namespace

// Only stores the text and what was found in it; nothing is compiled here, so a mistake in the
// shader does not show at this call.
ExtensionId register_material_extension(Renderer& renderer, const MaterialExtensionDesc& desc) {
  return register_code(*renderer.state, desc.name, desc.fragment, PassStage::Ldr, desc.vertex, desc.batch_depth);
}

ExtensionId register_fullscreen_pass(Renderer& renderer, const FullscreenPassDesc& desc) {
  return register_code(*renderer.state, desc.name, desc.fragment, desc.stage);
}

namespace {

// A turn by `angle` radians about the grey axis (Rodrigues' formula), as GL's column-major mat3.
glm::mat3 hue_turn(float angle) {
  // No turn gives the exact identity, free of rounding.
  if (angle == 0.0f) return glm::mat3(1.0f);
  // Each component is 1 / sqrt(3), which makes the grey axis (1, 1, 1) a unit vector as the
  // formula requires.
  const glm::vec3 k(0.57735027f);
  const float c = std::cos(angle), sn = std::sin(angle);
  // The cross-product matrix of k, written column by column; given row by row it would turn the
  // other way.
  const glm::mat3 cross(0.0f, k.z, -k.y, -k.z, 0.0f, k.x, k.y, -k.x, 0.0f);
  // Greys lie on the axis and stay as they are. A third of a turn takes pure red (1, 0, 0) to pure
  // green (0, 1, 0).
  return glm::mat3(c) + sn * cross + (1.0f - c) * glm::outerProduct(k, k);
}

// The Rec. 709 weights, meant for linear light. They add up to 1, so a grey's luminance is its own
// value.
float luminance(glm::vec3 c) { return glm::dot(c, glm::vec3(0.2126f, 0.7152f, 0.0722f)); }

// Warm moves light from blue to red, magenta takes it from green; the factors keep grey's luminance.
glm::vec3 white_balance(float temperature, float tint) {
  if (temperature == 0.0f && tint == 0.0f) return glm::vec3(1.0f);
  // Temperature 1 with tint 0 gives (1.2, 1.0, 0.8), whose luminance is about 1.028; divided by it
  // the factors are about (1.167, 0.973, 0.778).
  const glm::vec3 f(1.0f + 0.2f * temperature, 1.0f - 0.2f * tint, 1.0f - 0.2f * temperature);
  // Extreme settings could push a factor below 0 or the luminance to 0; the two limits keep light
  // from turning negative and the division finite.
  return glm::max(f, glm::vec3(0.0f)) / std::max(luminance(f), 1e-3f);
}

// Finds which grading steps differ from neutral, so the program is built with those alone.
// Exposure and white balance set no flag, because set_grading_uniforms always sends them, and
// `bloom` is left to the caller.
TonemapFeatures grading_features(const ColorGrading& g) {
  TonemapFeatures f;
  const GradingSection* parts[] = {&g.shadows, &g.midtones, &g.highlights};
  for (int i = 0; i < 3; ++i) {
    const GradingSection& p = *parts[i];
    // Four bits a section: 1 saturation, 2 contrast, 4 gamma, 8 gain or lift. Shadows take the
    // lowest four, then midtones, then highlights, so contrast on the midtones alone gives 2 << 4
    // = 32. grade_sections and tonemap_program rely on the same layout.
    const unsigned steps = (p.saturation != 1.0f ? 1u : 0u) | (p.contrast != 1.0f ? 2u : 0u) |
                           (p.gamma != 1.0f ? 4u : 0u) | (p.gain != 1.0f || p.lift != 0.0f ? 8u : 0u);
    f.sections = static_cast<std::uint16_t>(f.sections | steps << (4 * i));
  }
  f.hue = g.global.hue != 0.0f;
  f.saturation = g.global.post_saturation != 1.0f;
  return f;
}

// Writes to the program in use, so glUseProgram must come first. `f` has to be the set of features
// that program was built with, after graded_volume may have cleared some of them.
void set_grading_uniforms(const ColorGrading& g, const TonemapFeatures& f, std::uint32_t lut_size) {
  glUniform4f(1, 0.0f, g.global.post_saturation, 0.0f, static_cast<float>(lut_size));
  // Exposure counts in stops: 1 doubles the light, -1 halves it. White balance is multiplied in
  // here, so the program needs a single factor for both.
  const glm::vec3 scale = std::exp2(g.global.exposure) * white_balance(g.global.temperature, g.global.tint);
  glUniform3f(2, scale.x, scale.y, scale.z);
  if (f.hue) {
    const glm::mat3 hue = hue_turn(g.global.hue);
    glUniformMatrix3fv(3, 1, GL_FALSE, &hue[0][0]);
  }
  if (!f.sections) return;
  glUniform2f(4, g.global.midtones_low, g.global.midtones_high);
  const GradingSection* parts[] = {&g.shadows, &g.midtones, &g.highlights};
  // Locations 5, 6 and 7 hold shadows, midtones and highlights, in the order of the section bits;
  // the three lifts share location 8.
  for (int i = 0; i < 3; ++i) glUniform4f(5 + i, parts[i]->saturation, parts[i]->contrast, parts[i]->gamma, parts[i]->gain);
  glUniform3f(8, g.shadows.lift, g.midtones.lift, g.highlights.lift);
}

}  // namespace

// Returns the program for one operator and set of features, building it on first use. Callers must
// be ready for 0, which means the build failed.
GLuint gl::tonemap_program(RendererState& s, Tonemapping op, TonemapFeatures f) {
  // Bloom, saturation and hue take bits 0 to 2, the twelve section bits 3 to 14, and the operator
  // starts at 16. Sections of 32 with hue give 32 << 3 | 4 = 260 in the lower part. A new feature
  // needs a bit of its own, or two variants would share one program.
  const std::uint32_t key = static_cast<std::uint32_t>(op) << 16 | std::uint32_t{f.sections} << 3 | (f.hue ? 4u : 0u) |
                            (f.saturation ? 2u : 0u) | (f.bloom ? 1u : 0u);
  const auto found = s.tonemap_programs.find(key);
  if (found != s.tonemap_programs.end()) return found->second;
  std::string defines = std::string(f.hue ? "#define HUE\n" : "") + (f.saturation ? "#define SATURATION\n" : "") +
                        (f.bloom ? "#define BLOOM\n" : "");
  if (f.sections) {
    defines += "#define SECTIONS\n#define SECTION_STEPS ";
    // Writes the twelve bits as a list of true and false, lowest first: shadows' saturation,
    // contrast, gamma, gain or lift, then the same for midtones and highlights.
    for (int bit = 0; bit < 12; ++bit) defines += std::string(f.sections >> bit & 1u ? "true" : "false") + (bit < 11 ? ", " : "\n");
  }
  const GLuint program =
      link_program(shaders::fullscreen_vertex(), shaders::tonemap_fragment(static_cast<int>(op), defines), "tonemap", s.errors);
  s.tonemap_programs.emplace(key, program);  // a failed build stays 0: not tried again each frame
  return program;
}

namespace {

// The grading's steps as the tonemapping program takes them, on the processor: the colour after the
// exposure through the tonal sections, and the looked-up colour through the post-saturation.
glm::vec3 grade_section(glm::vec3 c, const GradingSection& p, unsigned steps) {
  // The order matters and is not that of the bits: saturation, contrast, gain and lift, then
  // gamma. Saturation above 1 can push a channel below 0, where the powers that follow have no
  // real result, hence the limit at 0.
  if (steps & 1u) c = glm::max(glm::mix(glm::vec3(luminance(c)), c, p.saturation), glm::vec3(0.0f));
  // Contrast pivots on 0.18, which stays where it is. With contrast 2, 0.36 becomes 0.18 x 2 x 2 =
  // 0.72 and 0.09 becomes 0.045.
  if (steps & 2u) c = 0.18f * glm::pow(c / 0.18f, glm::vec3(p.contrast));
  if (steps & 8u) c = glm::max(c * p.gain + p.lift, glm::vec3(0.0f));
  // The lower limit on gamma keeps a setting of 0 from dividing by zero.
  if (steps & 4u) c = glm::pow(c, glm::vec3(1.0f / std::max(p.gamma, 1e-3f)));
  return c;
}

// Grades the colour once for each section and blends the results by its luminance before grading.
glm::vec3 grade_sections(glm::vec3 c, const ColorGrading& g, std::uint16_t sections) {
  const float l = luminance(c);
  // Each border is a ramp 0.2 wide. With midtones_low at 0.2 the shadows weigh 1 up to luminance
  // 0.1, one half at 0.2, and nothing from 0.3.
  const float shadows = 1.0f - glm::smoothstep(g.global.midtones_low - 0.1f, g.global.midtones_low + 0.1f, l);
  const float highlights = glm::smoothstep(g.global.midtones_high - 0.1f, g.global.midtones_high + 0.1f, l);
  // Midtones take what the other two leave. When the two ramps overlap, that remainder can fall
  // below 0 and is held at 0.
  const float weights[3] = {shadows, std::max(1.0f - shadows - highlights, 0.0f), highlights};
  const GradingSection* parts[3] = {&g.shadows, &g.midtones, &g.highlights};
  glm::vec3 out(0.0f);
  // A section without weight adds nothing (its steps may overflow on the volume's last texels).
  for (int i = 0; i < 3; ++i) {
    if (weights[i] > 0.0f) out += grade_section(c, *parts[i], sections >> (4 * i) & 15u) * weights[i];
  }
  return out;
}

// The volume's filtered read of x / (x + 1) of each channel: texel centres at the ends, edges clamped.
glm::vec3 volume_lookup(const std::vector<glm::vec4>& texels, int n, glm::vec3 colour) {
  // With 32 texels a side, a channel of 1 maps to 0.5 x 31 = 15.5, halfway between texels 15 and
  // 16.
  const glm::vec3 at = glm::clamp(colour / (1.0f + colour), 0.0f, 1.0f) * static_cast<float>(n - 1);
  // Stopping at n - 2 keeps the upper neighbour inside the volume: a position of exactly n - 1
  // reads texel n - 2 with weight 0 and n - 1 with weight 1. It needs n to be at least 2, which
  // graded_volume checks.
  const glm::ivec3 low = glm::min(glm::ivec3(at), glm::ivec3(n - 2));
  const glm::vec3 f = at - glm::vec3(low);
  glm::vec3 out(0.0f);
  // The three bits of `corner` choose the lower or upper neighbour along red, green and blue.
  for (int corner = 0; corner < 8; ++corner) {
    const glm::ivec3 step(corner & 1, corner >> 1 & 1, corner >> 2 & 1);
    const glm::ivec3 q = low + step;
    // `step` holds only 0 or 1, so the mix simply picks 1 - f for the lower neighbour and f for
    // the upper one.
    const glm::vec3 w = glm::mix(1.0f - f, f, glm::vec3(step));
    out += w.x * w.y * w.z * glm::vec3(texels[(static_cast<std::size_t>(q.z) * n + q.y) * n + q.x]);
  }
  return out;
}

// The tonemapping volume's filtering, and its folded copies'.
constexpr Sampler kVolumeSampler{AddressMode::ClampToEdge, AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                                 Filter::Linear, Filter::Linear, Filter::Nearest, 1.0f};

// Needed whenever the source volume changes: the folded copies were computed from its texels, and
// same_folded_grading compares only the grading, not the source.
void drop_graded_volumes(RendererState& s) {
  for (const RendererState::GradedVolume& v : s.graded_luts) glDeleteTextures(1, &v.texture);
  s.graded_luts.clear();
}

// Only the folded numbers decide whether a folded volume can be kept; the exposure, white balance and
// hue stay in the program.
bool same_folded_grading(const ColorGrading& a, const ColorGrading& b) {
  return a.shadows == b.shadows && a.midtones == b.midtones && a.highlights == b.highlights &&
         a.global.midtones_low == b.global.midtones_low && a.global.midtones_high == b.global.midtones_high &&
         a.global.post_saturation == b.global.post_saturation;
}

}  // namespace

// Bakes the tonal sections and the post-saturation into a copy of the tonemapping volume, so the
// pixels need no work for them. On success it clears those two features, so callers must run it
// before tonemap_program and set_grading_uniforms; otherwise the grading would be applied twice.
// Whenever it cannot fold, it returns the plain volume with the features untouched, and the
// program does the grading itself.
GLuint gl::graded_volume(RendererState& s, const ColorGrading& grading, TonemapFeatures& features) {
  const int n = static_cast<int>(s.tonemap_lut_size);
  // A hue turn rules out folding, and without sections or saturation there is nothing to fold. The
  // size check also covers a volume whose texels set_tonemap_lut did not keep, because its format
  // was not full floats.
  if (!s.tonemap_lut || features.hue || (!features.sections && !features.saturation) || n < 2 ||
      s.tonemap_lut_texels.size() != static_cast<std::size_t>(n) * n * n) {
    return s.tonemap_lut;
  }
  const auto kept = std::find_if(s.graded_luts.begin(), s.graded_luts.end(), [&](const RendererState::GradedVolume& v) {
    return same_folded_grading(v.grading, grading);
  });
  GLuint texture = kept != s.graded_luts.end() ? kept->texture : 0;
  if (!texture) {
    // Each texel stands for the colour whose x / (x + 1) is its position (the last for a very bright
    // one): the grading's sections then the lookup give what the program would for that colour, and
    // the post-saturation, a blend of the colour and its grey, passes through the filtered read alike.
    std::vector<glm::vec4> folded(s.tonemap_lut_texels.size());
    // The first and last texels stand for positions 0 and 1 exactly, hence n - 1 and not n.
    const float last = static_cast<float>(n - 1);
    for (int b = 0; b < n; ++b) {
      for (int g = 0; g < n; ++g) {
        for (int r = 0; r < n; ++r) {
          const glm::vec3 u = glm::vec3(r, g, b) / last;
          // The inverse of x / (x + 1): position 0.5 stands for the colour 1, and 0.75 for 3. At
          // position 1 the division would be by zero; the two limits make that colour 1e9 instead
          // of infinity.
          glm::vec3 c = glm::min(u / glm::max(1.0f - u, glm::vec3(1e-9f)), glm::vec3(1e9f));
          if (features.sections) c = grade_sections(c, grading, features.sections);
          glm::vec3 looked = volume_lookup(s.tonemap_lut_texels, n, c);
          if (features.saturation) looked = glm::mix(glm::vec3(luminance(looked)), looked, grading.global.post_saturation);
          // Red runs fastest and blue slowest, as volume_lookup reads them and as the upload
          // expects its rows and layers.
          folded[(static_cast<std::size_t>(b) * n + g) * n + r] = glm::vec4(looked, 1.0f);
        }
      }
    }
    Image volume;
    volume.dimension = ImageDimension::D3;
    volume.size = {s.tonemap_lut_size, s.tonemap_lut_size};
    volume.layers = s.tonemap_lut_size;
    volume.format = TextureFormat::Rgba32Float;
    // A mip level would be of no use: the volume is read at its full size alone.
    volume.generate_mips = false;
    volume.sampler = kVolumeSampler;
    volume.data.resize(folded.size() * sizeof(glm::vec4));
    std::memcpy(volume.data.data(), folded.data(), volume.data.size());
    GLenum target = 0;
    texture = upload_image(volume, target);
    // Nothing has been cleared in `features` yet, so the program still does the grading on the
    // plain volume.
    if (!texture) return s.tonemap_lut;
    // The volume made first is dropped, however recently it was used. A grading that changes in
    // every frame finds no match and folds the whole volume again each time, n x n x n lookups.
    constexpr std::size_t kKeptVolumes = 4;
    if (s.graded_luts.size() == kKeptVolumes) {
      glDeleteTextures(1, &s.graded_luts.front().texture);
      s.graded_luts.erase(s.graded_luts.begin());
    }
    s.graded_luts.push_back({grading, texture});
  }
  // Reached with a kept volume as well as a new one: both already contain these steps.
  features.sections = 0;
  features.saturation = false;
  return texture;
}

namespace {

// A shared-exponent volume as full floats, the same values: a software rasteriser's filtered read
// then skips decoding the eight texels it blends in every pixel.
Image full_float_volume(const Image& lut) {
  // The source's bytes are read through `pixels`, and the copy then drops `shared` so that only
  // its own converted data is left to describe it.
  const std::span<const std::uint8_t> bytes = pixels(lut);
  Image volume = lut;
  volume.shared = nullptr;
  volume.format = TextureFormat::Rgba32Float;
  // Four bytes a texel become sixteen.
  volume.data.assign(bytes.size() / 4 * sizeof(glm::vec4), 0);
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) {
    std::uint32_t texel = 0;
    // Copied out because the byte array promises no alignment for a 32-bit read.
    std::memcpy(&texel, bytes.data() + i * 4, 4);
    // Three 9-bit mantissas from the low bits, a 5-bit exponent on top: exact in floats.
    const int exponent = static_cast<int>(texel >> 27) - 15 - 9;
    // The format stores no alpha, so it stays 1.
    glm::vec4 rgba(1.0f);
    // With 16 in the exponent bits the power is 16 - 15 - 9 = -8, so a mantissa of 256 gives 256 /
    // 256 = 1.
    for (int k = 0; k < 3; ++k) rgba[k] = std::ldexp(static_cast<float>((texel >> (9 * k)) & 511u), exponent);
    std::memcpy(volume.data.data() + i * sizeof(glm::vec4), &rgba, sizeof(glm::vec4));
  }
  return volume;
}

}  // namespace

// A volume that fails the check leaves the previous one in use and adds a message to the
// renderer's errors.
bool set_tonemap_lut(Renderer& renderer, const Image& lut) {
  RendererState& s = *renderer.state;
  // At least two texels a side, since the filtering blends between neighbours, and all three sides
  // equal, since the program receives one size.
  if (lut.dimension != ImageDimension::D3 || lut.size.x < 2 || lut.size.x != lut.size.y || lut.size.x != lut.layers ||
      lut.data.size() != expected_bytes(lut)) {
    s.errors.push_back("tonemapping volume must be a cube of texels");
    return false;
  }
  Image volume = lut;
  if (lut.format == TextureFormat::Rgb9e5) volume = full_float_volume(lut);
  // Whatever sampler the image came with is replaced: the lookups count on linear filtering with
  // clamped edges, which volume_lookup imitates on the processor.
  volume.sampler = kVolumeSampler;
  glDeleteTextures(1, &s.tonemap_lut);
  // The folded volumes came from the old texels and would otherwise go on being matched by their
  // grading alone.
  drop_graded_volumes(s);
  GLenum target = 0;
  s.tonemap_lut = upload_image(volume, target);
  s.tonemap_lut_size = lut.size.x;
  s.tonemap_lut_texels.clear();
  // The texels are kept in memory for graded_volume to fold. For any other format the list stays
  // empty, which makes graded_volume hand back the plain volume.
  if (volume.format == TextureFormat::Rgba32Float) {
    const std::span<const std::uint8_t> bytes = pixels(volume);
    s.tonemap_lut_texels.resize(bytes.size() / sizeof(glm::vec4));
    std::memcpy(s.tonemap_lut_texels.data(), bytes.data(), s.tonemap_lut_texels.size() * sizeof(glm::vec4));
  }
  return true;
}

void set_shadow_one_tap(Renderer& renderer, bool one_tap) { renderer.state->shadow_one_tap = one_tap; }

// Clears both tables, so times from an earlier run are not taken for new ones.
void set_stage_timing(Renderer& renderer, bool on) {
  renderer.state->stage_timing = on;
  renderer.state->stage_ms = {};
  renderer.state->stage_work_ms = {};
}

double last_stage_ms(const Renderer& renderer, FrameStage stage) {
  return renderer.state->stage_ms[static_cast<std::size_t>(stage)];
}

LampListCount last_lamp_lists(const Renderer& renderer) { return renderer.state->lamp_list_count; }
// Processor time of the whole process, against the elapsed time of last_stage_ms: four threads
// busy for 2 ms count as about 8 ms here and 2 ms there.
double last_stage_work_ms(const Renderer& renderer, FrameStage stage) {
  return renderer.state->stage_work_ms[static_cast<std::size_t>(stage)];
}

// Charges the time since the previous call to `stage`, so calls must follow the order in which the
// work is done: a stage without its call would have its time counted in the next one.
void gl::end_stage(RendererState& s, FrameStage stage) {
  if (!s.stage_timing) return;
  // GL only queues work; without waiting, a stage's cost would land in whichever later stage
  // happened to wait for it. This makes timed frames slower than untimed ones.
  glFinish();
  const auto now = std::chrono::steady_clock::now();
  const std::clock_t work = std::clock();
  const auto i = static_cast<std::size_t>(stage);
  // Added rather than set, because render_frame ends the Passes stage twice, after the HDR passes
  // and after the LDR ones.
  s.stage_ms[i] += std::chrono::duration<double, std::milli>(now - s.stage_start).count();
  s.stage_work_ms[i] += 1000.0 * static_cast<double>(work - s.stage_work_start) / CLOCKS_PER_SEC;
  s.stage_start = now;
  s.stage_work_start = work;
}

// Besides being remembered, the setting is applied at once to each texture already on the GPU; an
// unchanged value returns early and spares the walk over them.
void set_mip_blending(Renderer& renderer, bool blend) {
  RendererState& s = *renderer.state;
  if (blend == s.mip_blending) return;
  s.mip_blending = blend;
  for (const auto& [index, gpu] : s.images) {
    if (gpu.texture) blend_mips(gpu, blend);
  }
}

void set_anisotropy_limit(Renderer& renderer, float limit) {
  RendererState& s = *renderer.state;
  // 1 means no anisotropy, the least GL accepts. Clamping before the comparison makes 0 and 1 the
  // same setting.
  limit = std::max(limit, 1.0f);
  if (limit == s.anisotropy_limit) return;
  s.anisotropy_limit = limit;
  for (const auto& [index, gpu] : s.images) {
    if (gpu.texture) limit_anisotropy(gpu, limit);
  }
}

namespace {

// One image camera's pass: its scene into its own targets, tonemapped and graded by it, then copied
// into the image's texture with the rows flipped (images run from the top). An image that is not a
// one-level sRGB RGBA8 picture, or whose texture is not uploaded yet, is left as it is.
void render_into_image(RendererState& s, const AssetRefs& assets, const Frame& frame, const Camera& camera) {
  // The caller has to make sure the camera has a target.
  const Handle<Image> handle = *camera.target;
  const Image* image = assets.images.get(handle);
  if (!image || image->format != TextureFormat::Rgba8Srgb || image->layers != 1 || image->mip_levels != 1 ||
      image->dimension != ImageDimension::D2 || image->size.x == 0 || image->size.y == 0) {
    return;
  }
  const GLuint texture = texture_for(s, assets.images, handle);
  if (!texture) return;
  // Each image slot keeps targets of its own from frame to frame, so cameras of different sizes do
  // not force the window's targets to be made anew.
  PictureTargets& own = s.image_targets[handle.index];
  // The functions below work on whatever targets the state holds, so the image's are swapped in,
  // and swapped out again at the end. Every early return must come before this line, or the
  // window's cameras would draw into the image's targets.
  swap_targets(s, own);
  ensure_targets(s, image->size);
  ensure_multisampling(s, camera.msaa_samples);
  glBindFramebuffer(GL_FRAMEBUFFER, s.hdr_framebuffer);
  glDisable(GL_SCISSOR_TEST);
  render_camera(s, assets, frame, camera);
  const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
  // The two framebuffers differ only when the scene was drawn multisampled; its samples are then
  // resolved into the HDR picture that the tonemapping reads.
  if (s.scene_framebuffer != s.hdr_framebuffer) {
    glBlitNamedFramebuffer(s.ms_framebuffer, s.hdr_framebuffer, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, s.ldr[0].framebuffer);
  glViewport(0, 0, w, h);
  glEnable(GL_FRAMEBUFFER_SRGB);
  Tonemapping op = camera.tonemapping;
  // That operator is nothing but a lookup in the volume; without one, another operator stands in.
  if (op == Tonemapping::TonyMcMapface && !s.tonemap_lut) op = Tonemapping::ReinhardLuminance;
  // `bloom` stays off: an image camera gets tonemapping and grading, but none of the bloom,
  // full-screen passes, FXAA or sprites of the window's picture.
  TonemapFeatures features = grading_features(camera.grading);
  const GLuint volume = op == Tonemapping::TonyMcMapface ? graded_volume(s, camera.grading, features) : s.tonemap_lut;
  if (const GLuint tonemap = tonemap_program(s, op, features)) {
    glUseProgram(tonemap);
    set_grading_uniforms(camera.grading, features, s.tonemap_lut_size);
    glBindTextureUnit(0, s.hdr_colour);
    glBindTextureUnit(1, volume);
    fullscreen_triangle(s);
  }
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The picture is opaque wherever it is shown: its alpha is 1, whatever the scene's alpha was.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // One framebuffer serves all the images; the texture is attached only for the copy.
  if (!s.image_framebuffer) glCreateFramebuffers(1, &s.image_framebuffer);
  glNamedFramebufferTexture(s.image_framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  const auto iw = static_cast<GLint>(image->size.x), ih = static_cast<GLint>(image->size.y);
  // The destination's rows run from `ih` down to 0, which turns the picture over during the copy.
  glBlitNamedFramebuffer(s.ldr[0].framebuffer, s.image_framebuffer, 0, 0, w, h, 0, ih, iw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Detached again, so the framebuffer neither keeps a deleted texture's storage alive nor still
  // has the image as its target when a material samples it.
  glNamedFramebufferTexture(s.image_framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  swap_targets(s, own);
}

}  // namespace

// `frame` and `assets` need to live only for this call. A target without area returns before
// anything changes, so the last_ functions go on describing the frame before it.
void render_frame(Renderer& renderer, const AssetRefs& assets, const Frame& frame, glm::uvec2 target_size) {
  RendererState& s = *renderer.state;
  if (target_size.x == 0 || target_size.y == 0) return;
  if (s.stage_timing) {
    // Without this wait, the first stage would also pay for work queued by the caller.
    glFinish();  // the work queued before this frame is none of its stages'
    s.stage_start = std::chrono::steady_clock::now();
    s.stage_work_start = std::clock();
  }
  compile_queued(s);
  ensure_targets(s, target_size);
  ++s.effects.frame;
  // Copies of assets that are gone are dropped before new uploads start.
  drop_dead_assets(s, assets);
  start_uploads(s, assets);
  // A frame without pixels works out the same lists, programs, draw states and counts, but makes no
  // scene draw or lamp-list dispatch, and its full-screen passes and clears run with rasterisation
  // discarded: none of the software rasteriser's vertex or pixel work.
  // A still asked for, or pixels a later frame reads, overrule it.
  s.pixels = frame.pixels || !s.screenshot_requests.empty() || pixels_carry_over(frame);
  // Stays on until the matching glDisable near the end; leaving it set would keep later draws and
  // clears from showing.
  if (!s.pixels) glEnable(GL_RASTERIZER_DISCARD);
  s.instances_used = 0;
  s.commands_used = 0;
  // Back to the start of the buffer that bind_pass_uniforms hands out in ranges; without the reset
  // the buffer would grow from frame to frame.
  s.pass_used = 0;
  // One entry per item of the frame, in the frame's order, which is how last_item_draws is to be
  // read. Items no pass reaches stay NotDrawn.
  s.item_draws.assign(frame.items.size(), ItemDraw::NotDrawn);
  s.draw_calls = 0;
  s.triangles = 0;
  s.pass_counts = {};
  s.kept_shadow_layers = 0;
  for (std::vector<std::uint32_t>& counts : s.item_triangles) counts.assign(frame.items.size(), 0);
  s.frame_items = frame.items.data();
  s.stage_ms = {};
  s.lamp_list_count = {};
  s.stage_work_ms = {};

  // The list is kept in the state so that a steady frame reuses its memory. Cameras that draw into
  // images are left out of it.
  std::vector<const Camera*>& cameras = s.cameras;
  cameras.clear();
  bool image_cameras = false;
  for (const Camera& camera : frame.cameras) {
    if (camera.active && !camera.target) cameras.push_back(&camera);
    image_cameras = image_cameras || (camera.active && camera.target);
  }
  // Images are rendered first, so the window's cameras can show this frame's version of them. The
  // items are prepared once for all cameras, which is why the window's part below skips that step
  // when it has been done here.
  if (image_cameras) {
    prepare_items(s, assets, frame);
    for (const Camera& camera : frame.cameras) {
      if (camera.active && camera.target) render_into_image(s, assets, frame, camera);
    }
  }
  // Equal orders keep the frame's order (the cameras lie in one array): an in-place sort.
  std::sort(cameras.begin(), cameras.end(),
            [](const Camera* a, const Camera* b) { return std::pair(a->order, a) < std::pair(b->order, b); });

  // The window's cameras share one picture, so the most demanding one decides the sample count for
  // all.
  std::uint32_t samples = 1;
  for (const Camera* camera : cameras) samples = std::max(samples, camera->msaa_samples);
  ensure_multisampling(s, samples);

  // Without any camera the picture is the clear colour.
  glBindFramebuffer(GL_FRAMEBUFFER, s.hdr_framebuffer);
  glDisable(GL_SCISSOR_TEST);
  if (cameras.empty()) {
    glClearColor(frame.clear_color.r, frame.clear_color.g, frame.clear_color.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (!cameras.empty() && !image_cameras) prepare_items(s, assets, frame);
  // In ascending order, so a camera of higher order draws over what the lower ones left.
  for (const Camera* camera : cameras) render_camera(s, assets, frame, *camera);
  if (s.scene_framebuffer != s.hdr_framebuffer) {
    const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
    glBlitNamedFramebuffer(s.ms_framebuffer, s.hdr_framebuffer, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Local copies: run_passes swaps the two as it goes, and the state must keep its own names in
  // place for the next frame.
  Target hdr{s.hdr_framebuffer, s.hdr_colour};
  Target spare = s.hdr_spare;
  GLuint bloom = 0;
  float bloom_intensity = 0.0f;
  for (const Camera* camera : cameras) {
    if (camera->bloom) {
      // Taken before the HDR passes run, so what they add to the picture does not bloom.
      bloom = apply_bloom(s, *camera->bloom, hdr);
      bloom_intensity = bloom ? std::min(camera->bloom->intensity, 1.0f) : 0.0f;
      break;  // one bloom for the shared picture: the lowest-order camera that asks for it
    }
  }
  end_stage(s, FrameStage::Bloom);
  if (!frame.passes.empty()) {
    // The passes read a single-sample copy of the scene depth (the scene's own may be multisampled),
    // made only when one of them reads it: a full-screen copy costs a software rasteriser a pass.
    if (std::any_of(frame.passes.begin(), frame.passes.end(),
                    [&](const PassRun& run) { return extension_reads_depth(s, run.shader.value); })) {
      // GL copies depth only with nearest filtering, and a multisampled source only to a rectangle
      // of the same size, which these are.
      const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
      glBlitNamedFramebuffer(s.scene_framebuffer, s.scene_depth_framebuffer, 0, 0, w, h, 0, 0, w, h,
                             GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindTextureUnit(kUnitSceneDepth, s.scene_depth);
    glBindTextureUnit(kUnitShadow, s.shadow_maps);
  }
  // Afterwards `hdr` names whichever texture holds the result; the tonemapping must read that one
  // and not the state's.
  run_passes(s, frame, PassStage::Hdr, hdr, spare);
  end_stage(s, FrameStage::Passes);

  // A picture that fits the window's back buffer has its last full-screen stage write that buffer and
  // the quads drawn there: no copy of the whole picture at the end. FXAA as that stage marks its
  // edges in the window's depth buffer; without one the picture is copied as a larger one is.
  const bool fxaa = !cameras.empty() && cameras.back()->fxaa && fxaa_ready(s, false);
  // Found before the tonemapping, since it decides which stage may write straight to the window.
  // Only passes whose program exists count: waiting for one that cannot draw would leave the
  // window without the picture.
  const PassRun* last_ldr_pass = last_drawing_pass(s, frame, PassStage::Ldr);
  // A 1280 x 720 picture fits a 1920 x 1080 window; one that is larger along either side does not.
  const bool fits = s.size.x <= s.window_size.x && s.size.y <= s.window_size.y;
  const bool direct = s.pixels && s.window_srgb && fits &&
                      (last_ldr_pass || !fxaa || (s.window_depth && fxaa_ready(s, true)));
  // Only one stage starts writing the window: the last LDR pass if there is one, else FXAA, else
  // the tonemapping. Whatever runs before it still draws into textures, because the next stage has
  // to read its result.
  const bool tonemap_direct = direct && !last_ldr_pass && !fxaa;
  const bool fxaa_direct = direct && !last_ldr_pass && fxaa;

  // Tonemap into the sRGB target; writes and blending there happen in linear light.
  Target ldr = s.ldr[0], ldr_spare = s.ldr[1];
  glBindFramebuffer(GL_FRAMEBUFFER, tonemap_direct ? 0 : ldr.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
  glEnable(GL_FRAMEBUFFER_SRGB);
  // The shared picture can be tonemapped and graded only once: the camera of highest order
  // decides, while bloom comes from the lowest that asks for it.
  Tonemapping op = cameras.empty() ? Tonemapping::None : cameras.back()->tonemapping;
  if (op == Tonemapping::TonyMcMapface && !s.tonemap_lut) op = Tonemapping::ReinhardLuminance;
  const ColorGrading grading = cameras.empty() ? ColorGrading{} : cameras.back()->grading;
  TonemapFeatures features = grading_features(grading);
  // A failed bloom turns the feature off, so the program without it runs and the picture keeps its
  // full brightness.
  features.bloom = bloom != 0 && bloom_intensity > 0.0f;
  // Must come before tonemap_program: it may clear the features that the program would otherwise
  // apply a second time.
  const GLuint volume = op == Tonemapping::TonyMcMapface ? graded_volume(s, grading, features) : s.tonemap_lut;
  if (const GLuint tonemap = tonemap_program(s, op, features)) {
    glUseProgram(tonemap);
    set_grading_uniforms(grading, features, s.tonemap_lut_size);
    glBindTextureUnit(0, hdr.colour);
    glBindTextureUnit(1, volume);
    if (features.bloom) {
      glBindTextureUnit(2, bloom);
      // The bloom texture already carries its intensity; this is the picture's own share. At
      // intensity 0.2 the picture weighs 0.8.
      glUniform1f(9, 1.0f - bloom_intensity);
      set_bloom_placement(s);
    }
    fullscreen_triangle(s);
  }
  end_stage(s, FrameStage::Tonemap);
  // FXAA reads the first LDR texture and writes the second, so the two change places, but only if
  // it ran and did not write the window instead. When it fails, the tonemapped picture stays
  // current.
  if (fxaa && apply_fxaa(s, cameras.back()->fxaa_sensitivity, fxaa_direct) && !fxaa_direct) std::swap(ldr, ldr_spare);
  end_stage(s, FrameStage::Fxaa);
  run_passes(s, frame, PassStage::Ldr, ldr, ldr_spare, direct ? last_ldr_pass : nullptr);
  end_stage(s, FrameStage::Passes);
  // The sprites go over the finished picture, wherever the last stage put it, so neither FXAA nor
  // the LDR passes touch them.
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : ldr.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y));
  draw_sprites(s, assets, frame);
  glDisable(GL_FRAMEBUFFER_SRGB);
  // Remembers which of the two textures holds the result, since the swaps depend on the passes and
  // FXAA; read_pixels uses it when the picture is not in the window.
  s.ldr_current = ldr.framebuffer == s.ldr[0].framebuffer ? 0 : 1;
  end_stage(s, FrameStage::Sprites);

  // Nothing was drawn, so nothing is copied to the window. No screenshot can be waiting here,
  // because a request makes the frame draw its pixels.
  if (!s.pixels) {
    glDisable(GL_RASTERIZER_DISCARD);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  // Tells read_pixels where the finished picture is; a frame without pixels has returned before
  // this and leaves it unchanged.
  s.shown_in_window = direct;
  if (!direct) {
    // A raw copy: the window receives the sRGB-encoded bytes.
    const auto w = static_cast<GLint>(s.size.x), h = static_cast<GLint>(s.size.y);
    glBlitNamedFramebuffer(ldr.framebuffer, 0, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  end_stage(s, FrameStage::Present);

  // Done before the caller presents the window: a picture drawn straight into the back buffer may
  // be gone once the buffers are swapped. One read serves all the paths that were asked for.
  if (!s.screenshot_requests.empty()) {
    const Pixels pixels = read_pixels(renderer);
    for (std::filesystem::path& path : s.screenshot_requests) {
      ScreenshotResult r;
      r.path = std::move(path);
      r.ok = write_png(r.path, pixels, r.error);
      s.screenshot_results.push_back(std::move(r));
    }
    s.screenshot_requests.clear();
  }
}

// True when an active camera draws into an image or uses `taa`: what such a frame draws is still
// looked at in later ones, so skipping its pixels would leave them with an old picture.
bool pixels_carry_over(const Frame& frame) {
  return std::any_of(frame.cameras.begin(), frame.cameras.end(), [](const Camera& c) {
    return c.active && (c.target || c.taa);
  });
}

std::size_t waiting_programs(const Renderer& renderer) { return renderer.state->queue.size(); }

void set_upload_budget(Renderer& renderer, std::optional<std::uint64_t> bytes_per_frame) {
  renderer.state->uploads.budget = bytes_per_frame;
}

std::size_t waiting_uploads(const Renderer& renderer) { return renderer.state->uploads.waiting.size(); }

// Hands the list over and leaves an empty one, so each upload is reported once.
std::vector<RenderOnlyUpload> take_render_only_uploads(Renderer& renderer) {
  return std::exchange(renderer.state->render_only_uploads, {});
}

// The list belongs to the renderer and is refilled by the next render_frame; copy it to keep it
// longer.
const std::vector<ItemDraw>& last_item_draws(const Renderer& renderer) { return renderer.state->item_draws; }

bool last_frame_pixels(const Renderer& renderer) { return renderer.state->pixels; }

std::uint32_t last_draw_calls(const Renderer& renderer) { return renderer.state->draw_calls; }

std::uint64_t last_triangles(const Renderer& renderer) { return renderer.state->triangles; }

PassCount last_pass_count(const Renderer& renderer, DrawPass pass) {
  return renderer.state->pass_counts[static_cast<std::size_t>(pass)];
}

std::uint32_t last_kept_shadow_layers(const Renderer& renderer) { return renderer.state->kept_shadow_layers; }

// Counts of one pass, one per item in the frame's order, overwritten by the next render_frame.
const std::vector<std::uint32_t>& last_item_triangles(const Renderer& renderer, DrawPass pass) {
  return renderer.state->item_triangles[static_cast<std::size_t>(pass)];
}

// A copy may be listed without its GL objects, so both the entry and its vertex array are checked.
bool mesh_resident(const Renderer& renderer, const Store<Mesh>& store, Handle<Mesh> handle) {
  const GpuMesh* gpu = gl::current_copy(renderer.state->meshes, store, handle);
  return gpu && gpu->vao != 0;
}

bool material_resident(const Renderer& renderer, const Store<StandardMaterial>& store, Handle<StandardMaterial> handle) {
  const GpuMaterial* gpu = gl::current_copy(renderer.state->materials, store, handle);
  return gpu && gpu->block != 0;
}

// Nothing at all, rather than 0, when the image has no texture on the GPU at present.
std::optional<std::uint32_t> resident_mip_levels(const Renderer& renderer, const Store<Image>& store, Handle<Image> handle) {
  const GpuImage* gpu = gl::current_copy(renderer.state->images, store, handle);
  if (!gpu || gpu->texture == 0) return std::nullopt;
  return gpu->levels;
}

namespace {

// The bytes of one picture size's targets (the renderer's own, or an image camera's).
template <class Targets>
std::uint64_t picture_bytes(const Targets& t) {
  // The template takes the renderer's state and an image camera's targets alike, because both use
  // the same member names.
  std::uint64_t bytes = gl::gl_texture_bytes(t.hdr_colour) + gl::gl_texture_bytes(t.depth) + gl::gl_texture_bytes(t.scene_depth) +
                        gl::gl_texture_bytes(t.normals) + gl::gl_texture_bytes(t.occludable) +
                        gl::gl_texture_bytes(t.hdr_spare.colour) + gl::gl_texture_bytes(t.ldr[0].colour) +
                        gl::gl_texture_bytes(t.ldr[1].colour) + gl::gl_texture_bytes(t.fxaa_marks) +
                        gl::gl_texture_bytes(t.occlusion.colour) + gl::gl_texture_bytes(t.occlusion_blurred.colour);
  bytes += gl::gl_renderbuffer_bytes(t.ms_colour) + gl::gl_texture_bytes(t.ms_depth, GL_TEXTURE_2D_MULTISAMPLE);
  return bytes;  // ldr_bytes is a view of ldr[0]: no storage of its own
}

}  // namespace

// Counts meshes, images, shadow maps and picture-sized targets. The tonemapping volumes, the small
// built-in textures and the uniform buffers are left out.
HeldBytes held_bytes(const Renderer& renderer) {
  const RendererState& s = *renderer.state;
  HeldBytes held;
  for (const auto& [slot, gpu] : s.images) held.textures += gpu.texture ? gpu.bytes : 0;
  for (const auto& [slot, gpu] : s.meshes) held.buffers += gpu.vao ? gpu.bytes : 0;
  held.shadow_maps = gl::gl_texture_bytes(s.shadow_maps, GL_TEXTURE_2D_ARRAY);
  held.targets = picture_bytes(s) + gl::gl_texture_bytes(s.bloom.colour) + gl::gl_texture_bytes(s.effects.fog_colour) +
                 gl::gl_texture_bytes(s.effects.history[0]) + gl::gl_texture_bytes(s.effects.history[1]);
  for (const auto& [slot, targets] : s.image_targets) held.targets += picture_bytes(targets);
  return held;
}

std::uint64_t resident_texture_bytes(const Renderer& renderer, const Store<Image>& store, Handle<Image> handle) {
  const GpuImage* gpu = gl::current_copy(renderer.state->images, store, handle);
  return gpu && gpu->texture ? gpu->bytes : 0;
}

// Clears the window to black, because a picture smaller than the window covers only part of it and
// nothing else here paints the rest.
void set_window_size(Renderer& renderer, glm::uvec2 size) {
  RendererState& s = *renderer.state;
  if (size == s.window_size) return;
  s.window_size = size;
  // A window without area, as when minimised, is remembered but has nothing to clear; its size of
  // 0 also keeps the next frame from drawing straight into it.
  if (size.x == 0 || size.y == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // glClear obeys both the scissor rectangle and the colour mask, so either one left over from a
  // frame would leave part of the window uncleared.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
}

bool last_frame_in_window(const Renderer& renderer) { return renderer.state->shown_in_window; }

// Only queues the path; the next render_frame that has a target with area writes the file, even if
// that frame asked for no pixels.
void request_screenshot(Renderer& renderer, std::filesystem::path path) {
  renderer.state->screenshot_requests.push_back(std::move(path));
}

// One result per request, in the order of the requests, each with its own success flag; taking
// them empties the list.
std::vector<ScreenshotResult> take_screenshot_results(Renderer& renderer) {
  return std::exchange(renderer.state->screenshot_results, {});
}

// Returns an empty picture before the first frame has made its targets. It waits for the GPU to
// finish the picture, so it is costly in the middle of play.
Pixels read_pixels(const Renderer& renderer) {
  const RendererState& s = *renderer.state;
  Pixels pixels;
  if (!s.ldr[0].colour) return pixels;
  pixels.size = s.size;
  const std::size_t row = static_cast<std::size_t>(s.size.x) * 4;
  std::vector<std::uint8_t> raw(row * s.size.y);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (s.shown_in_window) {
    // The stored bytes, undecoded, as the renderer's own picture gives them.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadnPixels(0, 0, static_cast<GLsizei>(s.size.x), static_cast<GLsizei>(s.size.y), GL_RGBA, GL_UNSIGNED_BYTE,
                  static_cast<GLsizei>(raw.size()), raw.data());
  } else {
    glGetTextureImage(s.ldr[s.ldr_current].colour, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(raw.size()),
                      raw.data());
  }
  // GL rows run from the bottom; pictures from the top.
  pixels.rgba.resize(raw.size());
  // The first row out is the last one read: in a picture of 720 rows, row 0 comes from row 719.
  for (std::uint32_t y = 0; y < s.size.y; ++y) {
    std::copy_n(raw.data() + (s.size.y - 1 - y) * row, row, pixels.rgba.data() + y * row);
  }
  return pixels;
}

// Writes RGB and drops the alpha. `error` is set only when the result is false.
bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error) {
  const std::size_t count = static_cast<std::size_t>(pixels.size.x) * pixels.size.y;
  // The copy below trusts `size`, so a pixel list of another length is refused before it could be
  // read past its end.
  if (count == 0 || pixels.rgba.size() != count * 4) {
    error = "no picture to write";
    return false;
  }
  std::vector<std::uint8_t> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) std::copy_n(pixels.rgba.data() + i * 4, 3, rgb.data() + i * 3);
  const int ok = stbi_write_png(path.c_str(), static_cast<int>(pixels.size.x), static_cast<int>(pixels.size.y), 3,
                                rgb.data(), static_cast<int>(pixels.size.x * 3));
  if (!ok) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Asks the context that is current; the renderer itself is not consulted. A string the driver does
// not give comes back empty.
AdapterInfo adapter_info(const Renderer&) {
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  return AdapterInfo{text(GL_RENDERER), text(GL_VENDOR), text(GL_VERSION)};
}

std::vector<std::string> renderer_errors(const Renderer& renderer) { return renderer.state->errors; }

}  // namespace render
