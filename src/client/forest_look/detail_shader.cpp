#include <string>

#include "client/forest_look/look.h"

namespace maps::forest_look {

namespace {

// Compile the code from above only, and from the sides only.
constexpr std::string_view PLANAR_DEFINE = "#define FOREST_DETAIL_PLANAR\n";
constexpr std::string_view SIDES_DEFINE = "#define FOREST_DETAIL_SIDES\n";

}  // namespace

// The forest detail material: a photographed scan projected onto the surface in world space along the
// three axes (only from above on the terrain and on flat pieces, only from the sides on upright ones),
// applied as variation around the scan's mean so the palette stays the base material's. Every tap is
// taken unconditionally: sampling stays in uniform control flow. The scans are filtered without
// anisotropy, so the taps read them with texture() itself.
// Compiled with FOREST_DETAIL_PLANAR it takes only the three taps from above: what the three planes'
// blend comes to with all its weight above (the material's planar flag), to the last bit. Compiled with
// FOREST_DETAIL_SIDES it takes only the six taps of the two level axes: what the blend comes to where
// the normal has no vertical part (its weight above exactly 0), to the last bit.
std::string_view detail_shader_source() {
  return R"GLSL(
layout(std140, binding = 3) uniform Extension {
  vec4 mean;              // the scan's mean colour, linear
  float scale;            // tiles per metre, detail layer
  float macro_scale;      // tiles per metre, macro layer
  float albedo_mix;
  float normal_strength;
  float rough_mix;
  float planar;           // above 0.5: from above only
  float _pad0;
  float _pad1;
} detail;

// ext_texture0: albedo (sRGB); ext_texture1: normal x, y (green up) and roughness in blue.

const vec3 LUMINANCE = vec3(0.2126, 0.7152, 0.0722);

vec3 tangent_normal(vec2 encoded) {
  vec2 s = (encoded * 2.0 - 1.0) * detail.normal_strength;
  return vec3(s, sqrt(max(1.0 - dot(s, s), 0.0)));
}

void extend_material(inout PbrInput pbr) {
  vec3 p = pbr.world_position;
  vec3 n = pbr.N;
  // Each plane's coordinates run along (tangent, -bitangent): up in the world is up in the scan.
  vec2 uv_y = vec2(p.x, -p.z);

  float mean_y = dot(detail.mean.rgb, LUMINANCE);

#ifndef FOREST_DETAIL_SIDES
  vec3 albedo_y = texture(ext_texture0, uv_y * detail.scale).rgb;
  vec3 normal_y = texture(ext_texture1, uv_y * detail.scale).rgb;
  vec3 macro_y = texture(ext_texture0, uv_y * detail.macro_scale + 0.61).rgb;
  vec3 t_y = tangent_normal(normal_y.rg);
  // Whiteout blend of each plane's tangent normal with the surface normal.
  vec3 by = vec3(t_y.xy + n.xz, abs(t_y.z) * n.y);
#endif

#ifdef FOREST_DETAIL_PLANAR
  vec3 colour = albedo_y;
  float rough = normal_y.b;
  float macro_tone = dot(macro_y, LUMINANCE);
  vec3 blended = normalize(by.xzy);
#else
  vec2 uv_x = vec2(p.z, -p.y);
  vec2 uv_z = vec2(p.x, -p.y);

  // |n| to the sixth by multiplying: a software rasteriser's pow is an exp2 of a log2.
  vec3 n2 = n * n;
  vec3 w = n2 * n2 * n2;
#ifdef FOREST_DETAIL_SIDES
  // The weight above is 0: the sum and each term below are the three planes' own.
  w.xz /= (w.x + w.z);
#else
  w /= (w.x + w.y + w.z);
  if (detail.planar > 0.5) w = vec3(0.0, 1.0, 0.0);
#endif

  vec3 albedo_x = texture(ext_texture0, uv_x * detail.scale).rgb;
  vec3 albedo_z = texture(ext_texture0, uv_z * detail.scale).rgb;
  vec3 normal_x = texture(ext_texture1, uv_x * detail.scale).rgb;
  vec3 normal_z = texture(ext_texture1, uv_z * detail.scale).rgb;
  vec3 macro_x = texture(ext_texture0, uv_x * detail.macro_scale + 0.37).rgb;
  vec3 macro_z = texture(ext_texture0, uv_z * detail.macro_scale + 0.13).rgb;

  vec3 t_x = tangent_normal(normal_x.rg);
  vec3 t_z = tangent_normal(normal_z.rg);
  vec3 bx = vec3(t_x.xy + n.zy, abs(t_x.z) * n.x);
  vec3 bz = vec3(t_z.xy + n.xy, abs(t_z.z) * n.z);
#ifdef FOREST_DETAIL_SIDES
  vec3 colour = albedo_x * w.x + albedo_z * w.z;
  float rough = normal_x.b * w.x + normal_z.b * w.z;
  float macro_tone = dot(macro_x, LUMINANCE) * w.x + dot(macro_z, LUMINANCE) * w.z;
  vec3 blended = normalize(bx.zyx * w.x + bz.xyz * w.z);
#else
  vec3 colour = albedo_x * w.x + albedo_y * w.y + albedo_z * w.z;
  float rough = normal_x.b * w.x + normal_y.b * w.y + normal_z.b * w.z;
  float macro_tone = dot(macro_x, LUMINANCE) * w.x + dot(macro_y, LUMINANCE) * w.y + dot(macro_z, LUMINANCE) * w.z;
  vec3 blended = normalize(bx.zyx * w.x + by.xzy * w.y + bz.xyz * w.z);
#endif
#endif

  vec3 ratio = colour / max(detail.mean.rgb, vec3(0.001));
  float macro_ratio = macro_tone / max(mean_y, 0.001);
  vec3 variation = mix(vec3(1.0), ratio, detail.albedo_mix) * mix(1.0, macro_ratio, 0.3);
  pbr.base_color.rgb *= clamp(variation, vec3(0.0), vec3(3.0));

  pbr.perceptual_roughness = clamp(mix(pbr.perceptual_roughness, rough, detail.rough_mix), 0.089, 1.0);

  // The shading normal keeps facing the viewer's side of the surface.
  if (dot(blended, n) > 0.05) pbr.N = blended;
}

vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)GLSL";
}

std::string planar_detail_shader_source() {
  return std::string(PLANAR_DEFINE) + std::string(detail_shader_source());
}

std::string sides_detail_shader_source() { return std::string(SIDES_DEFINE) + std::string(detail_shader_source()); }

ForestDetailShader register_detail_shaders(render::Renderer& renderer) {
  ForestDetailShader shaders;
  shaders.id = render::register_material_extension(renderer, {std::string(DETAIL_SHADER_NAME), std::string(detail_shader_source()), {}});
  shaders.planar =
      render::register_material_extension(renderer, {std::string(PLANAR_DETAIL_SHADER_NAME), planar_detail_shader_source(), {}});
  shaders.sides =
      render::register_material_extension(renderer, {std::string(SIDES_DETAIL_SHADER_NAME), sides_detail_shader_source(), {}});
  return shaders;
}

}  // namespace maps::forest_look
