// Screen-space reflections: after a camera's opaque draws, each pixel of a surface smoother than the
// threshold sends its reflected view ray through the depth buffer. The ray marches in linear steps
// (their spacing bent by the march exponent), a crossing from in front of the scene to behind it is
// narrowed by bisection and a last secant step, and a crossing that ends within `thickness` of the
// scene's surface is a hit: the lit picture there, weighted by Fresnel and faded towards rough
// surfaces at the threshold, the screen's edges and the ray's far end, is added to the pixel.
#include <algorithm>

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
layout(location = 0) uniform vec4 u_march;   // roughness threshold, thickness, linear steps, march exponent
layout(location = 1) uniform vec4 u_refine;  // bisection steps, secant (1 on), ray length (m), unused

const float NEAR_LIMIT = -0.05;

vec3 view_position(vec2 pixel, float depth) {
  vec2 ndc = (pixel - view.viewport.xy) / view.viewport.zw * 2.0 - 1.0;
  vec4 p = view.inverse_projection * vec4(ndc, depth, 1.0);
  return p.xyz / p.w;
}

vec2 pixel_of(vec3 p) {
  vec4 clip = view.projection * vec4(p, 1.0);
  return (clip.xy / clip.w * 0.5 + 0.5) * view.viewport.zw + view.viewport.xy;
}

bool on_screen(vec2 pixel) {
  return all(greaterThanEqual(pixel, view.viewport.xy)) && all(lessThan(pixel, view.viewport.xy + view.viewport.zw));
}

// How far the ray's point lies behind the scene's surface seen through the same pixel (metres along
// the view axis; negative in front). The sky counts as infinitely far.
float behind(vec3 p) {
  vec2 pixel = pixel_of(p);
  if (!on_screen(pixel)) return -1e9;
  float depth = texelFetch(scene_depth, ivec2(pixel), 0).r;
  if (depth <= 0.0) return -1e9;
  return view_position(pixel, depth).z - p.z;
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

  int steps = int(u_march.z);
  float previous_t = 0.0;
  float previous_f = behind(start);
  float hit_t = -1.0;
  float lo = 0.0, hi = 0.0, f_lo = 0.0, f_hi = 0.0;
  for (int i = 1; i <= steps; ++i) {
    float t = pow(float(i) / float(steps), u_march.w);
    float f = behind(start + R * (t * length_));
    if (f <= -1e8) {
      if (!on_screen(pixel_of(start + R * (t * length_)))) break;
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
    float f = behind(start + R * (mid * length_));
    if (f > 0.0) { hi = mid; f_hi = f; } else { lo = mid; f_lo = f; }
  }
  float t = hi;
  if (u_refine.y > 0.5 && f_lo > -1e8 && f_hi - f_lo > 1e-6) t = lo + (hi - lo) * (-f_lo) / (f_hi - f_lo);
  vec3 hit = start + R * (t * length_);
  float miss = abs(behind(hit));
  if (miss > u_march.y) return;

  vec2 hit_pixel = pixel_of(hit);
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

}  // namespace

namespace shaders {

std::string reflections_fragment() { return view_fragment(kReflections); }

}  // namespace shaders

namespace gl {

void reflect(RendererState& s, const ScreenSpaceReflections& settings, glm::uvec2 origin, glm::uvec2 size) {
  if (!s.reflections_program) {
    s.reflections_program = link_program(shaders::fullscreen_vertex(), shaders::reflections_fragment(),
                                         "screen-space reflections", s.errors);
  }
  if (!s.reflections_program) return;
  // The rays read copies of the lit picture and its depth while the pass adds onto the original.
  const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
  glBlitNamedFramebuffer(s.hdr_framebuffer, s.hdr_spare.framebuffer, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
  glBlitNamedFramebuffer(s.hdr_framebuffer, s.scene_depth_framebuffer, 0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT,
                         GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, s.hdr_framebuffer);
  glViewport(static_cast<GLint>(origin.x), static_cast<GLint>(origin.y), static_cast<GLsizei>(size.x),
             static_cast<GLsizei>(size.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindVertexArray(s.empty_vao);
  glUseProgram(s.reflections_program);
  glUniform4f(0, settings.perceptual_roughness_threshold, settings.thickness,
              static_cast<float>(std::clamp(settings.linear_steps, 1u, 256u)), std::max(settings.linear_march_exponent, 0.01f));
  glUniform4f(1, static_cast<float>(std::min(settings.bisection_steps, 32u)), settings.use_secant ? 1.0f : 0.0f, kRayLength,
              0.0f);
  glBindTextureUnit(0, s.scene_depth);
  glBindTextureUnit(1, s.normals);
  glBindTextureUnit(2, s.hdr_spare.colour);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace gl

}  // namespace render
