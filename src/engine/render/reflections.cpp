// Screen-space reflections: after a camera's opaque draws, each pixel of a surface smoother than the
// threshold sends its reflected view ray through the depth buffer. The ray marches in linear steps
// (their spacing bent by the march exponent), a crossing from in front of the scene to behind it is
// narrowed by bisection and a last secant step, and a crossing that ends within `thickness` of the
// scene's surface is a hit: the lit picture there, weighted by Fresnel and faded towards rough
// surfaces at the threshold, the screen's edges and the ray's far end, is added to the pixel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/render/gl_state.h"
#include "engine/render/shaders.h"

namespace render {

namespace {

// The surfaces' normals carry each pixel's perceptual roughness r (0 .. 0.999; 1 for unlit surfaces,
// which never reflect) and its metallic m in thirds in their alpha as r + 2 * round(3 m).
constexpr std::string_view kReflections = R"(
layout(location = 0) out vec4 out_colour;
layout(binding = 0) uniform sampler2D scene_depth;
layout(binding = 1) uniform sampler2D scene_normals;
layout(binding = 2) uniform sampler2D scene_colour;
layout(location = 0) uniform vec4 u_march;   // roughness threshold, thickness, linear steps, march exponent (u_step_at applies it)
layout(location = 1) uniform vec4 u_refine;  // bisection steps, secant (1 on), ray length (m), unused
// Where along the ray each linear step lands (0 .. 1), bent by the march exponent.
layout(location = 2) uniform float u_step_at[kMaxSteps];

const float NEAR_LIMIT = -0.05;

// The view-space depth (z) of a pixel's depth value: the two rows of the inverse projection it needs.
vec4 z_row, w_row;

vec2 ndc_of(vec2 pixel) { return (pixel - view.viewport.xy) / view.viewport.zw * 2.0 - 1.0; }

vec3 view_position(vec2 pixel, float depth) {
  vec4 p = view.inverse_projection * vec4(ndc_of(pixel), depth, 1.0);
  return p.xyz / p.w;
}

float view_z(vec2 pixel, float depth) {
  vec4 ndc = vec4(ndc_of(pixel), depth, 1.0);
  return dot(z_row, ndc) / dot(w_row, ndc);
}

bool on_screen(vec2 pixel) {
  return all(greaterThanEqual(pixel, view.viewport.xy)) && all(lessThan(pixel, view.viewport.xy + view.viewport.zw));
}

// The ray runs from its start to its end, both projected: a point along it is the mix of the two in
// clip space (a projection keeps straight lines straight in clip space) and of their depths.
vec4 clip_start, clip_end;
float z_start, z_end;

vec2 pixel_at(float t) {
  vec4 clip = mix(clip_start, clip_end, t);
  return (clip.xy / clip.w * 0.5 + 0.5) * view.viewport.zw + view.viewport.xy;
}

// How far the ray's point at `t` lies behind the scene's surface seen through the same pixel (metres
// along the view axis; negative in front). The sky counts as infinitely far.
float behind(float t) {
  vec2 pixel = pixel_at(t);
  if (!on_screen(pixel)) return -1e9;
  float depth = texelFetch(scene_depth, ivec2(pixel), 0).r;
  if (depth <= 0.0) return -1e9;
  return view_z(pixel, depth) - mix(z_start, z_end, t);
}

void main() {
  out_colour = vec4(0.0);
  vec2 pixel = gl_FragCoord.xy;
  float depth = texelFetch(scene_depth, ivec2(pixel), 0).r;
  if (depth <= 0.0) return;
  vec4 stored = texelFetch(scene_normals, ivec2(pixel), 0);
  float metal = floor(stored.a * 0.5);
  float roughness = stored.a - 2.0 * metal;
  float threshold = u_march.x;
  if (roughness > threshold) return;

  vec3 P = view_position(pixel, depth);
  vec3 N = normalize(stored.xyz);
  vec3 V = normalize(-P);
  vec3 R = reflect(-V, N);
  float length_ = u_refine.z;
  // Keep the ray in front of the camera's near plane.
  if (R.z > 0.0) length_ = min(length_, max((NEAR_LIMIT - P.z) / R.z, 0.0));
  if (length_ <= 0.0) return;
  vec3 start = P + N * 0.02;
  vec3 end = start + R * length_;
  mat4 inverse_projection = view.inverse_projection;
  z_row = vec4(inverse_projection[0][2], inverse_projection[1][2], inverse_projection[2][2], inverse_projection[3][2]);
  w_row = vec4(inverse_projection[0][3], inverse_projection[1][3], inverse_projection[2][3], inverse_projection[3][3]);
  clip_start = view.projection * vec4(start, 1.0);
  clip_end = view.projection * vec4(end, 1.0);
  z_start = start.z;
  z_end = end.z;

  int steps = int(u_march.z);
  float previous_t = 0.0;
  float previous_f = behind(0.0);
  float hit_t = -1.0;
  float lo = 0.0, hi = 0.0, f_lo = 0.0, f_hi = 0.0;
  for (int i = 1; i <= steps; ++i) {
    float t = u_step_at[i - 1];
    float f = behind(t);
    if (f <= -1e8) {
      if (!on_screen(pixel_at(t))) break;
    } else if (f > 0.0 && previous_f <= 0.0) {
      lo = previous_t; hi = t; f_lo = previous_f; f_hi = f;
      hit_t = t;
      break;
    }
    previous_t = t;
    previous_f = f;
  }
  if (hit_t < 0.0) return;

  int bisections = int(u_refine.x);
  for (int j = 0; j < bisections; ++j) {
    float mid = 0.5 * (lo + hi);
    float f = behind(mid);
    if (f > 0.0) { hi = mid; f_hi = f; } else { lo = mid; f_lo = f; }
  }
  float t = hi;
  if (u_refine.y > 0.5 && f_lo > -1e8 && f_hi - f_lo > 1e-6) t = lo + (hi - lo) * (-f_lo) / (f_hi - f_lo);
  float miss = abs(behind(t));
  if (miss > u_march.y) return;

  vec2 hit_pixel = pixel_at(t);
  vec2 hit_uv = (hit_pixel - view.viewport.xy) / view.viewport.zw;
  vec3 colour = texture(scene_colour, hit_pixel / vec2(textureSize(scene_colour, 0))).rgb;
  vec2 edge = min(hit_uv, 1.0 - hit_uv);
  float fade = smoothstep(0.0, 0.08, min(edge.x, edge.y));
  fade *= 1.0 - smoothstep(0.9 * threshold, threshold, roughness);
  fade *= 1.0 - t * t;
  fade *= 1.0 - smoothstep(0.5, 1.0, R.z);  // rays back at the camera see little of what they hit
  float f0 = mix(0.04, 0.75, metal / 3.0);
  float fresnel = f0 + (1.0 - f0) * pow(1.0 - max(dot(N, V), 0.0), 5.0);
  out_colour = vec4(max(colour, vec3(0.0)) * fresnel * fade, 0.0);
}
)";

// Metres a reflected ray travels at most.
constexpr float kRayLength = 120.0f;
// Linear steps a ray takes at most.
constexpr std::uint32_t kMaxSteps = 256;

}  // namespace

namespace shaders {

std::string reflections_fragment() {
  return view_fragment("const int kMaxSteps = " + std::to_string(kMaxSteps) + ";\n" + std::string(kReflections));
}

}  // namespace shaders

namespace gl {

void reflect(RendererState& s, const ScreenSpaceReflections& settings, glm::uvec2 origin, glm::uvec2 size,
             glm::uvec4 shaded) {
  if (!s.reflections_program) {
    s.reflections_program = link_program(shaders::fullscreen_vertex(), shaders::reflections_fragment(),
                                         "screen-space reflections", s.errors);
  }
  if (!s.reflections_program) return;
  // The rays read a copy of the lit picture while the pass adds onto the original, and the depth and
  // normals themselves: the pass draws through a framebuffer that holds neither.
  const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
  glBlitNamedFramebuffer(s.hdr_framebuffer, s.hdr_spare.framebuffer, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, s.picture_framebuffer);
  glViewport(static_cast<GLint>(origin.x), static_cast<GLint>(origin.y), static_cast<GLsizei>(size.x),
             static_cast<GLsizei>(size.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindVertexArray(s.empty_vao);
  glUseProgram(s.reflections_program);
  const std::uint32_t steps = std::clamp(settings.linear_steps, 1u, kMaxSteps);
  const float exponent = std::max(settings.linear_march_exponent, 0.01f);
  glUniform4f(0, settings.perceptual_roughness_threshold, settings.thickness, static_cast<float>(steps), exponent);
  // A table of the steps' places: a power a step would cost a software rasteriser every pixel's turn.
  std::array<float, kMaxSteps> step_at{};
  for (std::uint32_t i = 0; i < steps; ++i) {
    step_at[i] = std::pow(static_cast<float>(i + 1) / static_cast<float>(steps), exponent);
  }
  glUniform1fv(2, static_cast<GLsizei>(steps), step_at.data());
  glUniform4f(1, static_cast<float>(std::min(settings.bisection_steps, 32u)), settings.use_secant ? 1.0f : 0.0f, kRayLength,
              0.0f);
  glBindTextureUnit(0, s.depth);
  glBindTextureUnit(1, s.normals);
  glBindTextureUnit(2, s.hdr_spare.colour);
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(shaded.x), static_cast<GLint>(shaded.y), static_cast<GLsizei>(shaded.z),
            static_cast<GLsizei>(shaded.w));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, s.hdr_framebuffer);
}

}  // namespace gl

}  // namespace render
