/*
 * Holds the sprite shader and the material values that feed it. The vertex half of the text
 * unpacks the transform written by `pack` and turns the quad to the camera; the fragment half
 * works out the colour from kind, age and seed. `sprite_material` stores a `PyroMaterial` as raw
 * bytes beside the shader's id, and `block_of` reads it back. The shader's uniform block and kind
 * numbers must change together with their C++ counterparts, since nothing here checks that they
 * agree.
 */
#include <cstring>

#include "client/pyro/pyro.h"

namespace pyro {

namespace {

// One text for both stages: the renderer compiles the vertex stage with VERTEX_EXTENSION defined.
constexpr std::string_view SHADER = R"(
layout(std140, binding = 3) uniform Extension {
  vec4 tint;
  uint kind;
  float intensity;
  float softness;
  float heat;
} pyro;
const uint FIRE = 0u, SMOKE = 1u, SPARK = 2u, EMBER = 3u, FLASH = 4u;

#ifdef VERTEX_EXTENSION
out vec2 pyro_uv;     // the quad corner in the sprite's own frame
out vec2 pyro_up;     // screen-up in the sprite's frame
out vec3 pyro_state;  // age, seed, half-width

// The transform carries the sprite: translation its centre, X its half-width (and spin), Y its
// half-height or a spark's axis and half-length, the length of Z 1 + seed + age.
void extend_vertex(mat4 model, inout vec3 world_position, inout vec3 world_normal) {
  vec3 centre = model[3].xyz;
  vec3 x_axis = model[0].xyz;
  vec3 y_axis = model[1].xyz;
  float half_width = length(x_axis);
  float packed_length = length(model[2].xyz);
  vec2 corner = a_position.xy;
  vec3 right = view.inverse_view[0].xyz;
  vec3 up = view.inverse_view[1].xyz;
  if (pyro.kind == SPARK) {
    float reach = length(y_axis);
    vec3 axis = y_axis / max(reach, 1e-6);
    vec3 to_eye = normalize(view.camera_position.xyz - centre);
    vec3 side = cross(axis, to_eye);
    float side_length = length(side);
    side = side_length > 1e-4 ? side / max(side_length, 1e-6) : right;
    world_position = centre + axis * (corner.y * reach) + side * (corner.x * half_width);
    pyro_up = vec2(0.0, 1.0);
  } else {
    float spin = atan(x_axis.y, x_axis.x);
    float c = cos(spin), s = sin(spin);
    vec2 turned = vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
    float tall = length(y_axis);
    world_position = centre + right * (turned.x * half_width) + up * (turned.y * tall);
    pyro_up = vec2(s, c);
  }
  world_normal = normalize(view.camera_position.xyz - world_position);
  pyro_uv = corner;
  pyro_state = vec3(fract(packed_length), floor(packed_length), half_width);
}
#else
in vec2 pyro_uv;
in vec2 pyro_up;
in vec3 pyro_state;

vec2 hash2(vec2 p) {
  vec2 q = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
  return fract(sin(q) * 43758.5453) * 2.0 - 1.0;
}
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  float a = dot(hash2(i), f);
  float b = dot(hash2(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float c = dot(hash2(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float d = dot(hash2(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fbm(vec2 p, int octaves) {
  const mat2 R = mat2(0.8, 0.6, -0.6, 0.8);
  float sum = 0.0;
  float amplitude = 0.5;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * noise(p);
    amplitude *= 0.5;
    p = R * p * 2.03 + vec2(1.7, 9.2);
  }
  return sum;
}
// Black body in linear HDR: 0 soot, 0.25 ember red, 0.5 flame orange, 0.75 yellow, 1 white hot.
vec3 heat_color(float t) {
  t = clamp(t, 0.0, 1.0);
  vec3 c = vec3(0.0);
  c = mix(c, vec3(0.42, 0.05, 0.01), smoothstep(0.0, 0.25, t));
  c = mix(c, vec3(1.9, 0.42, 0.05), smoothstep(0.2, 0.5, t));
  c = mix(c, vec3(3.6, 1.55, 0.3), smoothstep(0.45, 0.75, t));
  c = mix(c, vec3(6.0, 3.9, 1.5), smoothstep(0.8, 1.0, t));
  return c;
}
// Thins the sprite out over `softness` metres in front of the opaque scene behind it.
float soft_fade(vec3 world) {
  if (pyro.softness <= 0.0) return 1.0;
  float raw = scene_depth_raw();
  if (raw <= 0.0) return 1.0;  // nothing behind: the sky
  float scene = view_distance(raw);
  float mine = -(view.view_matrix * vec4(world, 1.0)).z;
  return clamp((scene - mine) / pyro.softness, 0.0, 1.0);
}

vec4 fire(vec2 uv, vec2 up, float age, float seed, vec2 offset) {
  float r2 = dot(uv, uv);
  if (r2 >= 1.0) discard;
  float z = sqrt(1.0 - r2);
  vec2 p = uv * (1.0 + 0.35 * (1.0 - z));
  vec2 flow = -up * (age * 1.8);
  vec2 warp = vec2(fbm(p * 1.7 + offset, 3), fbm(p * 1.7 + offset + vec2(5.2, 1.3), 3));
  float n = fbm(p * 3.1 + warp * 1.5 + offset + flow, 5) + 0.5;
  float own = 0.72 + 0.28 * fract(seed * 0.3819);
  float body = z * 1.2 + (n - 0.5) * 1.35 - age * age * 1.1 - 0.12;
  float shape = smoothstep(0.0, 0.5, body);
  float cooling = (1.0 - age) * sqrt(1.0 - age);
  float t = smoothstep(0.08, 1.2, body) * (0.3 + 0.7 * cooling) * pyro.heat * own;
  vec3 glow = heat_color(t) * pyro.intensity;
  float smoky = smoothstep(0.55, 0.85, fbm(p * 2.2 + offset * 1.7 - flow * 0.5, 3) + 0.5 + age * 0.35);
  vec3 soot = pyro.tint.rgb * (1.0 - smoothstep(0.12, 0.45, t));
  vec3 rgb = (glow * (1.0 - smoky * 0.85) + soot) * shape;
  float alpha = shape * pyro.tint.a * mix(1.0 - smoothstep(0.35, 0.75, t) * 0.65, 1.0, smoky);
  return vec4(rgb, alpha);
}

vec4 smoke(vec2 uv, vec2 up, float age, vec2 offset) {
  float r2 = dot(uv, uv);
  if (r2 >= 1.0) discard;
  float z = sqrt(1.0 - r2);
  vec2 p = uv * (1.0 + 0.3 * (1.0 - z));
  vec2 drift = up * (age * 0.5);
  vec2 warp = vec2(fbm(p * 1.4 + offset, 2), fbm(p * 1.4 + offset + vec2(3.1, 7.7), 2));
  float n = fbm(p * 2.1 + warp * 1.4 + offset - drift, 4) + 0.5;
  float body = z * 1.1 + (n - 0.5) * 1.3 - 0.3 - age * 0.35;
  float shape = smoothstep(0.0, 0.45, body);
  float lean = dot(uv + warp * 0.35, up);
  float lit = 0.45 + 0.55 * clamp(lean * 0.6 + z * 0.35 + 0.15, 0.0, 1.0);
  float life = smoothstep(0.0, 0.08, age) * (1.0 - smoothstep(0.55, 1.0, age));
  float alpha = shape * life * pyro.tint.a;
  vec3 colour = pyro.tint.rgb * lit;
  float under = clamp(0.5 - lean * 0.5, 0.0, 1.0);
  float young = pow(max(1.0 - age * 2.5, 0.0), 3.0);
  colour += vec3(0.9, 0.24, 0.035) * (pyro.heat * young * under);
  return vec4(colour * alpha, alpha);
}

vec4 spark(vec2 uv, float age) {
  float across = 1.0 - abs(uv.x);
  float along = smoothstep(-1.0, 0.7, uv.y) * (1.0 - smoothstep(0.85, 1.0, uv.y));
  float shape = across * across * along;
  float t = 0.5 + 0.38 * (1.0 - age) * pyro.heat;
  return vec4(heat_color(t) * (pyro.intensity * shape * (1.0 - age * 0.5)), 0.0);
}

vec4 ember(vec2 uv, float age, float seed) {
  float r2 = dot(uv, uv);
  if (r2 >= 1.0) discard;
  float g = exp(-r2 * 5.0) * (1.0 - r2);
  float flicker = 0.65 + 0.35 * sin(age * 40.0 + seed * 1.7);
  float t = 0.35 + 0.4 * (1.0 - age * 0.6) * pyro.heat;
  return vec4(heat_color(t) * (pyro.intensity * g * flicker * (1.0 - smoothstep(0.7, 1.0, age))), 0.0);
}

vec4 flash(vec2 uv, float age) {
  float r2 = dot(uv, uv);
  if (r2 >= 1.0) discard;
  float g = exp(-r2 * 3.5) * (1.0 - r2) * (1.0 - r2);
  float f = 1.0 - age;
  return vec4(heat_color(0.86) * (pyro.intensity * g * f * f), 0.0);
}

void extend_material(inout PbrInput pbr) {}

// Premultiplied: hot gas with alpha 0 only adds light; soot and smoke cover in proportion to alpha.
vec4 extend_output(PbrInput pbr, vec4 lit) {
  float age = pyro_state.x;
  float seed = pyro_state.y;
  vec2 offset = vec2(fract(seed * 0.6180339) * 97.0, fract(seed * 0.4142135) * 89.0);
  vec4 colour = vec4(0.0);
  if (pyro.kind == FIRE) {
    colour = fire(pyro_uv, pyro_up, age, seed, offset);
  } else if (pyro.kind == SMOKE) {
    colour = smoke(pyro_uv, pyro_up, age, offset);
  } else if (pyro.kind == SPARK) {
    colour = spark(pyro_uv, age);
  } else if (pyro.kind == EMBER) {
    colour = ember(pyro_uv, age, seed);
  } else if (pyro.kind == FLASH) {
    colour = flash(pyro_uv, age);
  }
  return colour * soft_fade(pbr.world_position);
}
#endif
)";

// The copy is byte for byte, so the struct must have the layout of the shader's std140 block: tint
// at offset 0, kind at 16, intensity at 20, softness at 24 and heat at 28, 32 bytes in all. A new
// member has to go into both at the same place, and std140 starts a vec3 or vec4 at a multiple of
// 16.
std::vector<std::byte> bytes_of(const PyroMaterial& block) {
  // Sized up front because memcpy fills existing elements and does not grow the vector.
  std::vector<std::byte> out(sizeof(PyroMaterial));
  std::memcpy(out.data(), &block, sizeof(PyroMaterial));
  return out;
}

}  // namespace

// A view of a string literal, so it stays valid for the whole run. The text does not compile
// alone: it uses `view`, `a_position`, `scene_depth_raw` and `PbrInput` without declaring them.
std::string_view shader_source() { return SHADER; }

render::MaterialExtensionDesc shader_desc() {
  // The same text goes in twice, once for each stage, and VERTEX_EXTENSION picks the half that is
  // compiled. The noise and colour helpers therefore exist in the fragment stage only, and the
  // three `pyro_` variables passed between the stages must keep the same names and types in both
  // halves.
  return {"pyro", std::string(SHADER), std::string(SHADER), BATCH_DEPTH};
}

// Makes the material for one variant. The values are copied in, so a later change to `values` does
// not reach it. Softness thins a sprite close to a surface: at 0.35, a point 0.07 in front of a
// wall keeps 0.2 of its colour and alpha, while 0, as sparks and embers have, turns the fade off.
render::StandardMaterial sprite_material(render::ExtensionId shader, const PyroMaterial& values) {
  render::StandardMaterial m;
  // The shader computes its own glow and shading, and `extend_output` ignores the lit colour it is
  // handed.
  m.unlit = true;
  // The sprite's colour is added to the scene times 1 - alpha. Sparks, embers and flashes return
  // alpha 0 and so only add light, while smoke multiplies its colour by alpha first and at 0.5
  // hides half of what is behind it. Under ordinary alpha blending the kinds with alpha 0 would
  // vanish.
  m.alpha_mode = render::AlphaMode::Premultiplied;
  // Neither face is dropped, so a sprite shows whichever way its corners wind once the vertex
  // stage has placed them.
  m.cull = render::Cull::None;
  m.double_sided = true;
  // Fog mixed into a colour with alpha 0 would show up as extra light over the scene.
  m.fog_enabled = false;
  // `shader` must be the id registered for `shader_desc`, because these bytes make sense only to
  // that uniform block.
  m.extension = render::ExtensionData{shader, bytes_of(values), {}};
  return m;
}

// The reverse of `sprite_material`: returns a copy of the stored values, so changing the result
// leaves the material as it was. To alter a material, change the copy and build a new one from it.
PyroMaterial block_of(const render::StandardMaterial& material) {
  // Returned with its defaults when the material has no extension or its uniforms are of another
  // size, so the caller cannot tell that case from a block that holds the defaults.
  PyroMaterial block;
  // Presence is tested first, as the size can be read only from an extension that exists. The
  // match is by size and not by shader id, so the caller must pass a sprite material. Copying the
  // bytes out also avoids reading the struct in place from a byte buffer.
  if (material.extension && material.extension->uniforms.size() == sizeof(PyroMaterial))
    std::memcpy(&block, material.extension->uniforms.data(), sizeof(PyroMaterial));
  return block;
}

// The sprite variants (linear tints): the bright fireball, a dimmer cooler flame; dark smoke with the
// full fire glow under it, dark smoke with a faint glow, light grey smoke without; spark, ember, flash.
const std::array<PyroMaterial, 8> SPRITE_VARIANTS = {{
    {{0.03f, 0.024f, 0.02f, 0.94f}, FIRE, 1.0f, 0.35f, 1.0f},
    {{0.025f, 0.02f, 0.018f, 0.85f}, FIRE, 0.75f, 0.25f, 0.82f},
    {{0.038f, 0.037f, 0.037f, 0.78f}, SMOKE, 1.0f, 0.6f, 1.0f},
    {{0.042f, 0.04f, 0.039f, 0.72f}, SMOKE, 1.0f, 0.5f, 0.12f},
    {{0.16f, 0.16f, 0.17f, 0.5f}, SMOKE, 1.0f, 0.4f, 0.0f},
    {{1.0f, 1.0f, 1.0f, 1.0f}, SPARK, 1.25f, 0.0f, 1.0f},
    {{1.0f, 1.0f, 1.0f, 1.0f}, EMBER, 1.4f, 0.0f, 1.0f},
    {{1.0f, 1.0f, 1.0f, 1.0f}, FLASH, 1.3f, 0.5f, 1.0f},
}};

}  // namespace pyro
