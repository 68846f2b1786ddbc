/*
 * Draws two full-screen effects over the scene picture: volumetric fog and temporal anti-aliasing.
 * The fog is marched into a quarter-size target and then blended over the camera's pixels, while
 * the temporal pass mixes the frame with a history picture and copies the result back to the scene
 * framebuffer. Both build their programs and textures on first use and keep them in the renderer's
 * EffectsState, which free_effects empties. The frame counter in that state drives the sub-pixel
 * jitter, the fog's noise and the test whether the history is one frame old. Both effects read the
 * scene depth, so the scene must be drawn before them, and both do nothing with more than one
 * sample a pixel.
 */
#include <algorithm>
#include <cmath>
#include <span>

#include "engine/render/gl_effects.h"
#include "engine/render/gl_state.h"
#include "engine/render/shaders.h"

namespace render::gl {

namespace {

// Sizes are divided rounding up, so a picture 1921 pixels wide gets a fog target of (1921 + 3) / 4
// = 481 texels and its last column is still covered.
constexpr std::uint32_t kFogDivisor = 4;  // the fog is marched at a quarter of the picture a side
// The sub-pixel steps repeat after this many frames.
constexpr std::uint32_t kJitterFrames = 8;
// Applies only where the history is valid and the reprojected pixel falls inside the camera's
// rectangle; elsewhere the new frame stands alone.
constexpr float kTemporalBlend = 0.1f;  // share of the new frame in the history
// The march's uniform locations of the fog volumes (arrays of kMaxFogVolumes from each).
constexpr GLint kFogVolumeCount = 5;
// Each array element, a mat4 included, takes one uniform location, so eight boxes fill 6 to 13 and
// the next array starts at 14, then 22 and 30. These numbers must match the layout qualifiers in
// kFogMarch.
constexpr GLint kFogBoxes = 6;
constexpr GLint kFogBoxMedia = 14;
constexpr GLint kFogBoxAmbient = 22;
constexpr GLint kFogBoxSun = 30;
// The shader text spells out the array size 8, the phase array of 8 x 4 entries and the locations
// above. A change of kMaxFogVolumes means changing all of them together.
static_assert(kMaxFogVolumes == 8, "the march's arrays hold eight volumes");

// The light scattered towards the eye along each pixel's ray with Beer-Lambert extinction: rgb the light
// gathered, a the transmittance. Without fog volumes the camera's medium fills the air from the camera
// to the scene (or max_distance); with them the march spans the stretch of the ray inside any of their
// boxes, up to the scene, and each step takes the media of the boxes it lies in.
constexpr std::string_view kFogMarch = R"(
layout(location = 0) uniform vec4 u_march;     // x: steps, y: max distance, z: density, w: jitter
layout(location = 1) uniform vec4 u_medium;    // x: scattering, y: absorption, z: asymmetry, w: noise seed
layout(location = 2) uniform vec4 u_ambient;   // rgb: ambient radiance before exposure
layout(location = 3) uniform vec4 u_pixels;    // xy: camera origin, zw: camera size (full-size pixels)
layout(location = 4) uniform int u_volumetric; // bit i: directional light i lights the fog
layout(location = 5) uniform int u_volume_count;
// Per volume: world to the box's unit cube; x: scattering, y: extinction (per metre), z: asymmetry;
// rgb: the tint of the ambient light it scatters; rgb: the tint of the suns' light it scatters.
layout(location = 6) uniform mat4 u_box[8];
layout(location = 14) uniform vec4 u_box_medium[8];
layout(location = 22) uniform vec4 u_box_ambient[8];
layout(location = 30) uniform vec4 u_box_sun[8];
const float PI = 3.141592653589793;

// The fog's samples lie in the air: the plain lookup, one comparison.
float shadow_at(int index, vec3 p) {
  vec4 at;
  return shadow_coords(index, p, vec3(0.0), false, at) ? texture(shadow_maps, at) : 1.0;
}

float henyey_greenstein(float cos_theta, float g) {
  float d = 1.0 + g * g - 2.0 * g * cos_theta;
  return (1.0 - g * g) / (4.0 * PI * d * sqrt(d));
}

float noise(vec2 pixel) {
  return fract(52.9829189 * fract(dot(pixel + u_medium.w * vec2(5.588238, 3.7719), vec2(0.06711056, 0.00583715))));
}

// The ray's stretch [enter, leave] inside volume v's box (enter > leave: it misses the box).
vec2 box_span(int v, vec3 eye, vec3 dir) {
  vec3 o = (u_box[v] * vec4(eye, 1.0)).xyz;
  vec3 d = (u_box[v] * vec4(dir, 0.0)).xyz;
  vec3 inv = 1.0 / (d + vec3(equal(d, vec3(0.0))) * 1e-20);
  vec3 a = (vec3(-0.5) - o) * inv, b = (vec3(0.5) - o) * inv;
  vec3 lo = min(a, b), hi = max(a, b);
  return vec2(max(max(lo.x, lo.y), lo.z), min(min(hi.x, hi.y), hi.z));
}

bool in_box(int v, vec3 p) {
  vec3 q = (u_box[v] * vec4(p, 1.0)).xyz;
  return all(lessThanEqual(abs(q), vec3(0.5)));
}

vec4 march_volumes(vec3 eye, vec3 dir, float scene_distance, float offset, vec3 ambient, vec3 sun_colour[4]) {
  float start = 1e30, end = 0.0;
  for (int v = 0; v < u_volume_count; ++v) {
    vec2 span = box_span(v, eye, dir);
    if (span.x > span.y || span.y < 0.0) continue;
    start = min(start, max(span.x, 0.0));
    end = max(end, span.y);
  }
  end = min(end, scene_distance);
  if (start >= end) return vec4(0.0, 0.0, 0.0, 1.0);
  int steps = max(int(u_march.x), 1);
  float ds = (end - start) / float(steps);
  float phase[32];  // volume v, sun l at v * 4 + l: the share of the sun's light scattered towards the eye
  for (int v = 0; v < u_volume_count; ++v) {
    for (int l = 0; l < 4; ++l) {
      phase[v * 4 + l] = henyey_greenstein(dot(dir, lights.directional[l].direction_to_light.xyz), u_box_medium[v].z);
    }
  }
  int suns = min(lights.counts.x, 4);
  vec3 gathered = vec3(0.0);
  float transmittance = 1.0;
  for (int i = 0; i < steps; ++i) {
    vec3 p = eye + dir * (start + (float(i) + offset) * ds);
    float sigma_t = 0.0;
    vec3 light = vec3(0.0);  // scattered towards the eye, per metre
    vec3 by_sun[4] = vec3[4](vec3(0.0), vec3(0.0), vec3(0.0), vec3(0.0));
    for (int v = 0; v < u_volume_count; ++v) {
      if (!in_box(v, p)) continue;
      float sigma_s = u_box_medium[v].x;
      sigma_t += u_box_medium[v].y;
      light += sigma_s * u_box_ambient[v].rgb * ambient;
      for (int l = 0; l < suns; ++l) by_sun[l] += sigma_s * phase[v * 4 + l] * u_box_sun[v].rgb;
    }
    if (sigma_t <= 0.0) continue;
    for (int l = 0; l < suns; ++l) {
      if ((u_volumetric & (1 << l)) != 0) light += sun_colour[l] * by_sun[l] * shadow_at(l, p);
    }
    float step_transmittance = exp(-sigma_t * ds);
    gathered += transmittance * light * (1.0 - step_transmittance) / sigma_t;
    transmittance *= step_transmittance;
  }
  return vec4(gathered, transmittance);
}

void main() {
  vec2 full = u_pixels.xy + uv * u_pixels.zw;
  float depth = texelFetch(scene_depth, ivec2(full), 0).r;
  vec2 ndc = uv * 2.0 - 1.0;
  vec4 far_point = view.inverse_view * (view.inverse_projection * vec4(ndc, depth, 1.0));
  vec3 eye = view.camera_position.xyz;
  vec3 dir;
  float scene_distance;
  if (abs(far_point.w) < 1e-6) {
    dir = normalize(far_point.xyz);
    scene_distance = 1e9;
  } else {
    vec3 p = far_point.xyz / far_point.w;
    dir = normalize(p - eye);
    scene_distance = length(p - eye);
  }
  int steps = max(int(u_march.x), 1);
  float end = min(scene_distance, u_march.y);
  float ds = end / float(steps);
  float offset = mix(0.5, noise(gl_FragCoord.xy), u_march.w);
  float sigma_s = u_march.z * u_medium.x;
  float sigma_t = max(u_march.z * (u_medium.x + u_medium.y), 1e-6);
  float step_transmittance = exp(-sigma_t * ds);
  float exposure = view.camera_position.w;

  vec3 sun_colour[4];
  float sun_phase[4];
  int suns = lights.counts.x;
  for (int i = 0; i < 4; ++i) {
    bool on = i < suns && (u_volumetric & (1 << i)) != 0;
    sun_colour[i] = on ? lights.directional[i].color.rgb * exposure : vec3(0.0);
    sun_phase[i] = henyey_greenstein(dot(dir, lights.directional[i].direction_to_light.xyz), u_medium.z);
  }
  vec3 ambient = u_ambient.rgb * exposure;
  if (u_volume_count > 0) {
    out_color = march_volumes(eye, dir, scene_distance, offset, ambient, sun_colour);
    return;
  }

  vec3 gathered = vec3(0.0);
  float transmittance = 1.0;
  for (int i = 0; i < steps; ++i) {
    vec3 p = eye + dir * ((float(i) + offset) * ds);
    vec3 light = ambient;
    for (int l = 0; l < suns && l < 4; ++l) {
      if ((u_volumetric & (1 << l)) != 0) light += sun_colour[l] * sun_phase[l] * shadow_at(l, p);
    }
    gathered += transmittance * sigma_s * light * (1.0 - step_transmittance) / sigma_t;
    transmittance *= step_transmittance;
  }
  out_color = vec4(gathered, transmittance);
}
)";

// Spreads the marched light over the camera's pixels: picture x transmittance + gathered light.
constexpr std::string_view kFogComposite = R"(
layout(location = 0) uniform vec4 u_rect;  // xy: the marched region's corner, zw: its size (fog uv)
void main() { out_color = texture(source, u_rect.xy + uv * u_rect.zw); }
)";

// Blends the frame into the history reprojected through the depth, the history clamped to the new
// frame's 3 x 3 neighbourhood; in a compressed space so that single bright pixels do not smear.
constexpr std::string_view kTemporal = R"(
layout(binding = 1) uniform sampler2D history;
layout(location = 0) uniform mat4 u_reproject;  // this frame's NDC -> the last frame's clip space
layout(location = 4) uniform vec4 u_pixels;     // xy: camera origin, zw: camera size
layout(location = 5) uniform vec4 u_params;     // x: history valid, y: blend, zw: 1 / picture size

vec3 compress(vec3 c) { return c / (1.0 + max(c.r, max(c.g, c.b))); }
vec3 expand(vec3 c) { return c / max(1.0 - max(c.r, max(c.g, c.b)), 1e-4); }

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 first = ivec2(u_pixels.xy), last = ivec2(u_pixels.xy + u_pixels.zw) - 1;
  vec3 current = compress(max(texelFetch(source, pixel, 0).rgb, vec3(0.0)));
  vec3 low = current, high = current;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec3 c = compress(max(texelFetch(source, clamp(pixel + ivec2(x, y), first, last), 0).rgb, vec3(0.0)));
      low = min(low, c);
      high = max(high, c);
    }
  }
  vec3 result = current;
  if (u_params.x > 0.5) {
    float depth = texelFetch(scene_depth, pixel, 0).r;
    vec2 ndc = (gl_FragCoord.xy - u_pixels.xy) / u_pixels.zw * 2.0 - 1.0;
    vec4 previous = u_reproject * vec4(ndc, depth, 1.0);
    vec2 previous_pixel = u_pixels.xy + (previous.xy / previous.w * 0.5 + 0.5) * u_pixels.zw;
    vec2 previous_uv = previous_pixel * u_params.zw;
    bool inside = previous.w > 0.0 && all(greaterThanEqual(previous_pixel, u_pixels.xy)) &&
                  all(lessThan(previous_pixel, u_pixels.xy + u_pixels.zw));
    if (inside) {
      vec3 past = clamp(texture(history, previous_uv).rgb, low, high);
      result = mix(past, current, u_params.y);
    }
  }
  out_color = vec4(expand(result), 1.0);
}
)";

float halton(std::uint32_t index, std::uint32_t base) {
  float f = 1.0f, r = 0.0f;
  while (index > 0) {
    f /= static_cast<float>(base);
    r += f * static_cast<float>(index % base);
    index /= base;
  }
  return r;
}

// Links the program on first use and stores it through the reference, which must be the
// EffectsState field so that later frames find it. While that field stays 0 every call links
// again; the callers take a 0 result as a reason to skip their effect.
GLuint build(RendererState& s, GLuint& program, std::string_view body, const char* name) {
  if (!program) {
    program = link_program(shaders::fullscreen_vertex(), shaders::fullscreen_pass_fragment(body), name, s.errors);
  }
  return program;
}

// Sized after the whole picture, not one camera's viewport, so that cameras with different
// viewports share one target without making it anew. Picture sizes that round to the same quarter
// size keep the target too.
void ensure_fog_target(EffectsState& e, glm::uvec2 size) {
  const glm::uvec2 want = glm::max((size + kFogDivisor - 1u) / kFogDivisor, glm::uvec2(1));
  if (e.fog_size == want && e.fog_framebuffer) return;
  // On the first call both names are 0, which OpenGL ignores when deleting.
  glDeleteFramebuffers(1, &e.fog_framebuffer);
  glDeleteTextures(1, &e.fog_colour);
  e.fog_colour = make_texture(GL_RGBA16F, want);
  glCreateFramebuffers(1, &e.fog_framebuffer);
  glNamedFramebufferTexture(e.fog_framebuffer, GL_COLOR_ATTACHMENT0, e.fog_colour, 0);
  e.fog_size = want;
}

// Keeps two full-size pictures because a pass cannot sample the texture it draws into: one is read
// as the last frame while the other is written.
void ensure_history(EffectsState& e, glm::uvec2 size) {
  if (e.history_size == size && e.history[0]) return;
  glDeleteFramebuffers(2, e.history_framebuffers.data());
  glDeleteTextures(2, e.history.data());
  for (int i = 0; i < 2; ++i) {
    e.history[i] = make_texture(GL_RGBA16F, size);
    glCreateFramebuffers(1, &e.history_framebuffers[i]);
    glNamedFramebufferTexture(e.history_framebuffers[i], GL_COLOR_ATTACHMENT0, e.history[i], 0);
  }
  e.history_size = size;
  // The new textures hold no earlier frame, so the next temporal pass must not read them.
  e.history_valid = false;
}

// The boxes and media of the first kMaxFogVolumes volumes, as the march reads them.
void set_fog_volumes(std::span<const FogVolume> volumes) {
  // The count is written even when it is 0: uniforms keep their values between frames, and 0 is
  // what sends the shader back to the camera's own medium. Entries past the count keep stale
  // values, which the shader's loops never reach.
  const auto count = static_cast<GLint>(std::min(volumes.size(), kMaxFogVolumes));
  glUniform1i(kFogVolumeCount, count);
  for (GLint v = 0; v < count; ++v) {
    const FogVolume& fog = volumes[static_cast<std::size_t>(v)];
    // Takes world points into the cube from -0.5 to 0.5, so `world` must be invertible. The shader
    // transforms the ray's direction without normalising it again, which keeps the distances it
    // finds in world units.
    const glm::mat4 to_box = glm::inverse(fog.world);
    const float density = std::max(fog.density_factor, 0.0f);
    const float scattering = density * std::max(fog.scattering, 0.0f);
    // Light is lost to scattering and absorption alike. With a density of 0.1 and shares of 0.3
    // each, scattering is 0.03 and extinction 0.06 per metre. Negative inputs count as 0, and
    // where the extinction sums to 0 the march skips the step instead of dividing by it.
    const float extinction = scattering + density * std::max(fog.absorption, 0.0f);
    glUniformMatrix4fv(kFogBoxes + v, 1, GL_FALSE, &to_box[0][0]);
    // At an asymmetry of exactly 1 the phase function divides by zero when looking straight at the
    // sun: 1 + 1 - 2 = 0. At 0.99 that term is still 0.0001.
    glUniform4f(kFogBoxMedia + v, scattering, extinction, std::clamp(fog.scattering_asymmetry, -0.99f, 0.99f), 0.0f);
    glUniform4f(kFogBoxAmbient + v, fog.fog_color.r, fog.fog_color.g, fog.fog_color.b, 0.0f);
    const float sun = std::max(fog.light_intensity, 0.0f);
    glUniform4f(kFogBoxSun + v, fog.light_tint.r * sun, fog.light_tint.g * sun, fog.light_tint.b * sun, 0.0f);
  }
}

}  // namespace

// The sub-pixel offset of a frame, in pixels, with each axis from -0.5 up to but not including
// 0.5. The index runs from 1 to 8, because index 0 would give 0 in both bases and so the pixel's
// corner. Index 1 gives (0.5 - 0.5, 1/3 - 0.5), about (0, -0.167).
glm::vec2 jitter_step(std::uint64_t frame) {
  const auto index = static_cast<std::uint32_t>(frame % kJitterFrames) + 1;
  return {halton(index, 2) - 0.5f, halton(index, 3) - 0.5f};
}

// A matrix to multiply onto the projection from the left. It is the identity under the same camera
// and sample conditions that make apply_temporal return early, since a jittered picture that is
// not blended over time would visibly shake.
glm::mat4 temporal_jitter(const RendererState& s, const Camera& camera, glm::uvec2 size) {
  glm::mat4 m(1.0f);
  if (!camera.taa || s.samples != 1 || size.x == 0 || size.y == 0) return m;
  const glm::vec2 step = jitter_step(s.effects.frame);
  // clip.xy += offset * clip.w: a constant shift of the picture by `step` pixels.
  m[3][0] = 2.0f * step.x / static_cast<float>(size.x);
  // Clip space spans 2 units over the viewport after the division by w, hence the factor 2: a step
  // of 0.25 pixel in a viewport 1000 pixels high moves the picture by 0.0005.
  m[3][1] = 2.0f * step.y / static_cast<float>(size.y);
  return m;
}

// Runs two passes, the march into the small fog target and the blend over the scene. It leaves the
// scene framebuffer bound with depth test and depth writes on, and blending and face culling off.
void apply_volumetric_fog(RendererState& s, const Camera& camera, const EffectView& view,
                          const std::vector<const DirectionalLight*>& suns, std::span<const FogVolume> volumes) {
  if (!camera.volumetric_fog || s.samples != 1) return;
  const VolumetricFog& fog = *camera.volumetric_fog;
  EffectsState& e = s.effects;
  if (!build(s, e.fog_program, kFogMarch, "volumetric fog") || !build(s, e.fog_composite_program, kFogComposite, "volumetric fog composite")) return;
  ensure_fog_target(e, s.size);
  // The origin rounds down and the size up, which keeps the region inside the fog target for any
  // viewport inside the picture. An origin of 7 and a size of 5 give texels 1 to 2 of a target 3
  // wide. The region need not line up with the pixels exactly, as both passes map it to the
  // viewport by uv.
  const glm::uvec2 origin = view.origin / kFogDivisor;
  const glm::uvec2 size = glm::max((view.size + kFogDivisor - 1u) / kFogDivisor, glm::uvec2(1));

  int volumetric = 0;
  for (std::size_t i = 0; i < suns.size() && i < kMaxDirectionalLights; ++i) {
    // Bit i stands for the shader's lights.directional[i], so `suns` must be in the order of that
    // light block. Suns 0 and 2 give 1 + 4 = 5. Suns without shadows are left out because the
    // march looks each sample up in the shadow map.
    if (suns[i]->volumetric && suns[i]->shadows) volumetric |= 1 << i;
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // The march overwrites its region, so the target needs no clearing.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, e.fog_framebuffer);
  glViewport(static_cast<GLint>(origin.x), static_cast<GLint>(origin.y), static_cast<GLsizei>(size.x),
             static_cast<GLsizei>(size.y));
  glUseProgram(e.fog_program);
  // With jitter 0 each sample sits in the middle of its step; with 1 the noise alone places it.
  // The shader raises a step count of 0 to 1.
  glUniform4f(0, static_cast<float>(fog.step_count), fog.max_distance, fog.density, std::clamp(fog.jitter, 0.0f, 1.0f));
  // The frame number seeds the noise and wraps at 64, so that it stays small enough for a float to
  // keep the fraction the noise is made of.
  glUniform4f(1, fog.scattering, fog.absorption, std::clamp(fog.asymmetry, -0.99f, 0.99f),
              static_cast<float>(e.frame % 64));
  // The ambient term is the sky's light: the colour times the image-based light's intensity.
  const float sky = camera.environment ? camera.environment->intensity : 1.0f;
  glUniform4f(2, fog.ambient_color.r * fog.ambient_intensity * sky, fog.ambient_color.g * fog.ambient_intensity * sky,
              fog.ambient_color.b * fog.ambient_intensity * sky, 0.0f);
  // In full-size pixels although the viewport is a quarter of that, because the shader uses them
  // to fetch the scene depth.
  glUniform4f(3, static_cast<float>(view.origin.x), static_cast<float>(view.origin.y), static_cast<float>(view.size.x),
              static_cast<float>(view.size.y));
  glUniform1i(4, volumetric);
  // Writes to the program in use, so it must come after glUseProgram.
  set_fog_volumes(volumes);
  glBindTextureUnit(kUnitSceneDepth, s.depth);
  glBindTextureUnit(kUnitShadow, s.shadow_maps);
  // Each step uses the exact integral of constant light over its length, so in an even medium the
  // step count does not change the transmittance. The default medium loses 0.02 x (0.3 + 0.3) =
  // 0.012 per metre, which leaves exp(-0.768), about 0.46, after 64 metres.
  fullscreen_triangle(s);

  // picture x transmittance + gathered light, over the camera's pixels.
  glBindFramebuffer(GL_FRAMEBUFFER, s.scene_framebuffer);
  glViewport(static_cast<GLint>(view.origin.x), static_cast<GLint>(view.origin.y), static_cast<GLsizei>(view.size.x),
             static_cast<GLsizei>(view.size.y));
  glUseProgram(e.fog_composite_program);
  glBindTextureUnit(0, e.fog_colour);
  const glm::vec2 fog_size(e.fog_size);
  // For a 1920 pixel wide picture and a camera on its right half, the region starts at 240 / 480 =
  // 0.5 and is 0.5 wide.
  glUniform4f(0, origin.x / fog_size.x, origin.y / fog_size.y, size.x / fog_size.x, size.y / fog_size.y);
  glEnable(GL_BLEND);
  // The source alpha is the transmittance: a picture value of 2 behind 0.75 with 0.3 gathered
  // becomes 0.3 + 2 x 0.75 = 1.8. The second pair of factors keeps the picture's own alpha.
  glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
  fullscreen_triangle(s);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

// Draws into the spare history texture, copies the result to the scene framebuffer and then swaps
// the two textures' roles. The view must carry the matrix without jitter, as it is also stored for
// the next frame's reprojection.
void apply_temporal(RendererState& s, const Camera& camera, const EffectView& view) {
  EffectsState& e = s.effects;
  if (!camera.taa || s.samples != 1) return;
  if (!build(s, e.taa_program, kTemporal, "temporal anti-aliasing")) return;
  ensure_history(e, s.size);
  // The history holds the previous frame only if the camera drew with TAA in it.
  const bool valid = e.history_valid && e.history_frame + 1 == e.frame && !camera.taa->reset;
  const int read = e.history_current, write = 1 - e.history_current;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, e.history_framebuffers[write]);
  glViewport(static_cast<GLint>(view.origin.x), static_cast<GLint>(view.origin.y), static_cast<GLsizei>(view.size.x),
             static_cast<GLsizei>(view.size.y));
  glUseProgram(e.taa_program);
  // Both without jitter: the history holds the picture at the pixel centres, not at this frame's step.
  const glm::mat4 reproject = e.previous_view_proj * glm::inverse(view.unjittered_view_proj);
  // Goes from this frame's position to the world and on to the last frame's clip space. It follows
  // the camera's movement only; objects that moved by themselves are looked up where they stand
  // now.
  glUniformMatrix4fv(0, 1, GL_FALSE, &reproject[0][0]);
  glUniform4f(4, static_cast<float>(view.origin.x), static_cast<float>(view.origin.y), static_cast<float>(view.size.x),
              static_cast<float>(view.size.y));
  // The scale covers the whole picture, not the viewport, because the history textures are as
  // large as the picture.
  glUniform4f(5, valid ? 1.0f : 0.0f, kTemporalBlend, 1.0f / static_cast<float>(s.size.x),
              1.0f / static_cast<float>(s.size.y));
  glBindTextureUnit(0, s.hdr_colour);
  glBindTextureUnit(1, e.history[read]);
  glBindTextureUnit(kUnitSceneDepth, s.depth);
  fullscreen_triangle(s);
  const auto x0 = static_cast<GLint>(view.origin.x), y0 = static_cast<GLint>(view.origin.y);
  const auto x1 = x0 + static_cast<GLint>(view.size.x), y1 = y0 + static_cast<GLint>(view.size.y);
  // Source and destination rectangles are the same, so this is a plain copy that leaves the pixels
  // of other viewports alone.
  glBlitNamedFramebuffer(e.history_framebuffers[write], s.scene_framebuffer, x0, y0, x1, y1, x0, y0, x1, y1,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, s.scene_framebuffer);
  e.history_current = write;
  e.history_valid = true;
  // Lets the next call notice a gap: a history written in frame 41 is used in frame 42 but not in
  // 43. This relies on the frame counter going up by one each frame.
  e.history_frame = e.frame;
  e.previous_view_proj = view.unjittered_view_proj;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

// Needs the OpenGL context that made the objects to be current. Names that are 0 are ignored, so
// effects that were never used need no special case.
void free_effects(EffectsState& e) {
  const GLuint programs[] = {e.fog_program, e.fog_composite_program, e.taa_program};
  for (GLuint p : programs) glDeleteProgram(p);
  glDeleteFramebuffers(1, &e.fog_framebuffer);
  glDeleteTextures(1, &e.fog_colour);
  glDeleteFramebuffers(2, e.history_framebuffers.data());
  glDeleteTextures(2, e.history.data());
  // Forgets the deleted names, so that a later frame builds everything afresh instead of using
  // them.
  e = EffectsState{};
}

}  // namespace render::gl
