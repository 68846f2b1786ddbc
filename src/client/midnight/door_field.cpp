/*
 * Computes the moving light of the tower doorways twice: as GLSL for the renderer and as C++ in
 * fragment, with the same formulas and numbers, so a change to one side must be made to the other
 * as well. DoorFieldPlugin::build inserts the shader-id resource and schedules dress, and finish
 * then registers the joined source and stores its id there. dress passes that id on, and material
 * puts it, with door_field_values, into the material the marked doors share.
 */
#include "client/midnight/door_field.h"

#include <cmath>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "client/midnight/shader_noise.h"

namespace midnight::door_field {

namespace {

// This, kClockWrap and kEdgeOn are written out again as constants in kBlock; each pair must stay
// equal.
constexpr int kLayers = 6;
// The field's clock wraps every quarter hour: a jump nobody sees in moving turbulence, before the
// drift grows large enough to cost the sine hash its precision.
constexpr float kClockWrap = 900.0f;
// Limits the parallax at grazing angles: the deepest layer lies 0.825 m in, so it shifts by at
// most 0.825 / 0.12, about 6.9 m.
constexpr float kEdgeOn = 0.12f;  // the least forward part of the view ray in the door's frame

// The members must follow DoorField's order and offsets: four vec4 fill 64 bytes, half_size sits
// at 64, chamfer at 72, depth at 76, flow at 80, intensity at 84 and the padding at 88, which
// makes 96.
constexpr std::string_view kBlock = R"GLSL(
layout(std140, binding = 3) uniform Extension {
  vec4 deep;
  vec4 mist;
  vec4 filament;
  vec4 rim;
  vec2 half_size;
  float chamfer;
  float depth;
  float flow;
  float intensity;
  vec2 _pad;
} field;
const int LAYERS = 6;
const float CLOCK_WRAP = 900.0;
const float EDGE_ON = 0.12;
)GLSL";

// Uses kBlock's names and a noise() it does not define, so it has to come last in the joined
// source.
constexpr std::string_view kField = R"GLSL(
float fbm(vec2 p, int octaves) {
  const mat2 turn = mat2(0.8, 0.6, -0.6, 0.8);
  float sum = 0.0;
  float amplitude = 0.5;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * noise(p);
    p = turn * p * 2.03 + vec2(1.7, 9.2);
    amplitude *= 0.5;
  }
  return sum;
}

// Signed distance to the octagonal doorway, negative inside.
float doorway(vec2 p) {
  vec2 a = abs(p);
  vec2 h = field.half_size;
  float corner = (a.x + a.y - (h.x + h.y - field.chamfer)) * 0.70710678;
  return max(max(a.x - h.x, a.y - h.y), corner);
}

// One layer of the field: (mist, veins).
vec2 slice(vec2 p, float t, float seed) {
  vec2 q = 1.1 * p + vec2(7.13 * seed, -1.1 * field.flow * t);
  vec2 warp = vec2(fbm(0.6 * q + vec2(0.11 * t, seed), 3), fbm(0.6 * q + vec2(5.2 - 0.07 * t, 1.3 + seed), 3));
  float n = fbm(q + 2.4 * warp, 4);
  float ridge = 1.0 - abs(2.4 * n);
  float veins = smoothstep(0.8, 1.0, ridge) * (0.6 + 0.4 * smoothstep(0.93, 1.0, ridge));
  float mist = smoothstep(0.08, 0.55, fbm(0.45 * q - 0.8 * warp, 3) + 0.1);
  return vec2(mist, veins);
}

void extend_material(inout PbrInput pbr) {
  float t = mod(view.globals.x, CLOCK_WRAP);
  vec3 n = normalize(pbr.geometric_normal);
  vec3 up = vec3(0.0, 1.0, 0.0);
  vec3 across = normalize(cross(up, n));
  vec2 h = field.half_size;
  vec2 local = vec2((pbr.uv.x - 0.5) * 2.0 * h.x, (0.5 - pbr.uv.y) * 2.0 * h.y);
  // One seed per door from its centre, rounded to the nearest quarter metre (not floored: a door
  // centred on a grid line still gets a single seed).
  vec3 centre = pbr.world_position - across * local.x - up * local.y;
  float seed = fract(sin(dot(floor(centre.xz * 4.0 + 0.5), vec2(0.129898, 0.78233))) * 43758.5453);
  vec3 to_eye = normalize(view.camera_position.xyz - pbr.world_position);
  vec3 ray = vec3(dot(to_eye, across), dot(to_eye, up), max(dot(to_eye, n), EDGE_ON));
  vec3 colour = vec3(0.0);
  float weight = 0.0;
  for (int i = 0; i < LAYERS; ++i) {
    float f = (float(i) + 0.5) / float(LAYERS);
    vec2 p = local - ray.xy / ray.z * (f * field.depth);
    float inside = 1.0 - smoothstep(-0.05, 0.08, doorway(p));
    vec2 s = slice(p, t + 0.6 * f, seed + 3.1 * f);
    float close = 1.0 - f;
    float w = mix(0.25, 1.0, close);
    colour += w * inside * (field.mist.rgb * s.x * (0.4 + 0.6 * close) + field.filament.rgb * s.y * close * close) +
              w * (1.0 - inside) * field.rim.rgb * 0.05 * close;
    weight += w;
  }
  colour /= weight;
  float rise = clamp(0.5 - local.y / (2.0 * h.y), 0.0, 1.0);
  float middle = 1.0 - clamp(abs(local.x) / h.x, 0.0, 1.0);
  colour *= 0.35 + 0.45 * middle + 0.7 * rise * rise;
  colour += field.deep.rgb * (0.5 + rise * rise);
  colour += field.rim.rgb * exp(22.0 * doorway(local)) * (0.85 + 0.15 * sin(3.1 * t + 6.0 * seed));
  float surge = smoothstep(0.92, 1.0, 0.5 * sin(0.7 * t + 11.0 * seed) + 0.5);
  float hum = 0.93 + 0.05 * sin(17.0 * t + 40.0 * seed) + 0.35 * surge;
  pbr.base_color = vec4(colour * field.intensity * hum, 1.0);
}

vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)GLSL";

glm::vec3 rgb(const std::array<float, 4>& c) { return {c[0], c[1], c[2]}; }

// Each octave has half the amplitude and about twice the frequency of the one before; three
// octaves weigh 0.5 + 0.25 + 0.125. The turn (about 37 degrees) and the offset keep the octaves'
// noise grids from lining up.
float fbm(glm::vec2 p, int octaves) {
  const glm::mat2 turn(0.8f, 0.6f, -0.6f, 0.8f);
  float sum = 0.0f, amplitude = 0.5f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * gradient_noise(p);
    p = turn * p * 2.03f + glm::vec2(1.7f, 9.2f);
    amplitude *= 0.5f;
  }
  return sum;
}

// Zero on the frame and negative inside. With half size (1.16, 1.71) and chamfer 0.43, the centre
// gives -1.16 and the cut-off corner point (1.16, 1.71) gives 0.43 * 0.707, about 0.30.
float doorway(const DoorField& field, glm::vec2 p) {
  const glm::vec2 a = glm::abs(p);
  const glm::vec2 h(field.half_size[0], field.half_size[1]);
  const float corner = (a.x + a.y - (h.x + h.y - field.chamfer)) * 0.70710678f;
  return std::max(std::max(a.x - h.x, a.y - h.y), corner);
}

glm::vec2 slice(const DoorField& field, glm::vec2 p, float t, float seed) {
  // Position and drift are both scaled by 1.1, so the pattern climbs at flow metres per second.
  const glm::vec2 q = 1.1f * p + glm::vec2(7.13f * seed, -1.1f * field.flow * t);
  const glm::vec2 warp(fbm(0.6f * q + glm::vec2(0.11f * t, seed), 3), fbm(0.6f * q + glm::vec2(5.2f - 0.07f * t, 1.3f + seed), 3));
  const float n = fbm(q + 2.4f * warp, 4);
  // Veins follow the zero lines of the noise: ridge passes 0.8 only where |n| is below about
  // 0.083, and the brighter core starts below about 0.029.
  const float ridge = 1.0f - std::abs(2.4f * n);
  const float veins = glm::smoothstep(0.8f, 1.0f, ridge) * (0.6f + 0.4f * glm::smoothstep(0.93f, 1.0f, ridge));
  const float mist = glm::smoothstep(0.08f, 0.55f, fbm(0.45f * q - 0.8f * warp, 3) + 0.1f);
  return {mist, veins};
}

}  // namespace

DoorField door_field_values() {
  DoorField f;
  f.deep = {0.002f, 0.012f, 0.07f, 1.0f};
  f.mist = {0.006f, 0.045f, 0.26f, 1.0f};
  f.filament = {0.5f, 1.6f, 4.6f, 1.0f};
  f.rim = {0.3f, 1.05f, 3.0f, 1.0f};
  // fragment turns UVs into metres with these, so on a door mesh of another size the pattern would
  // stretch and the centre used for the seed would vary across the surface.
  f.half_size = {1.16f, 1.71f};
  f.chamfer = 0.43f;
  f.depth = 0.9f;
  f.flow = 0.35f;
  f.intensity = 1.0f;
  return f;
}

std::string_view shader_source() {
  // Built on the first call and kept for the rest of the program, so the returned view stays
  // valid. GLSL needs declarations before use, hence the order.
  static const std::string source = std::string(kBlock) + std::string(gradient_noise_source()) + std::string(kField);
  return source;
}

render::StandardMaterial material(render::ExtensionId shader) {
  render::StandardMaterial m;
  m.unlit = true;
  m.fog_enabled = true;
  m.base_color = render::kWhite;
  m.emissive = render::kBlack;
  m.extension = extension_data(shader, door_field_values());
  return m;
}

float seed(glm::vec3 centre) {
  // A centre at x = 10, z = -4.1 falls in cell (40, -16), as does any centre within about an
  // eighth of a metre of (10, -4). Height is ignored, so doors stacked above each other share a
  // seed.
  const glm::vec2 cell = glm::floor(glm::vec2(centre.x, centre.z) * 4.0f + 0.5f);
  return glm::fract(std::sin(glm::dot(cell, glm::vec2(0.129898f, 0.78233f))) * 43758.5453f);
}

glm::vec3 fragment(const DoorField& field, glm::vec2 uv, glm::vec3 world, glm::vec3 normal, glm::vec3 eye, float time) {
  const float t = glm::mod(time, kClockWrap);
  const glm::vec3 n = glm::normalize(normal);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // The normal must not be vertical, or this cross product is zero and cannot be normalized. A
  // door facing +Z gets +X, the viewer's right.
  const glm::vec3 across = glm::normalize(glm::cross(up, n));
  const glm::vec2 h(field.half_size[0], field.half_size[1]);
  // v runs downwards, so y is flipped: uv (0.75, 0.25) becomes (0.58, 0.855) m from the centre.
  const glm::vec2 local((uv.x - 0.5f) * 2.0f * h.x, (0.5f - uv.y) * 2.0f * h.y);
  const float s0 = seed(world - across * local.x - up * local.y);
  const glm::vec3 to_eye = glm::normalize(eye - world);
  const glm::vec3 ray(glm::dot(to_eye, across), glm::dot(to_eye, up), std::max(glm::dot(to_eye, n), kEdgeOn));
  glm::vec3 colour(0.0f);
  float weight = 0.0f;
  for (int i = 0; i < kLayers; ++i) {
    const float f = (static_cast<float>(i) + 0.5f) / static_cast<float>(kLayers);
    // Seen from the right, deeper layers are sampled further left, as in a real tunnel. At 45
    // degrees the second layer (f = 0.25) shifts by 0.225 m.
    const glm::vec2 p = local - glm::vec2(ray) / ray.z * (f * field.depth);
    const float inside = 1.0f - glm::smoothstep(-0.05f, 0.08f, doorway(field, p));
    // Time and seed are offset per layer, so the layers do not repeat one pattern.
    const glm::vec2 s = slice(field, p, t + 0.6f * f, s0 + 3.1f * f);
    const float close = 1.0f - f;
    const float w = glm::mix(0.25f, 1.0f, close);
    colour += w * inside * (rgb(field.mist) * s.x * (0.4f + 0.6f * close) + rgb(field.filament) * s.y * close * close) +
              w * (1.0f - inside) * rgb(field.rim) * 0.05f * close;
    weight += w;
  }
  // The weights fall from 0.9375 at the front to 0.3125 at the back; dividing by their sum keeps
  // brightness independent of the layer count.
  colour /= weight;
  // This is 1 at the foot of the door and 0 at the top, so the light is strongest low down.
  const float rise = glm::clamp(0.5f - local.y / (2.0f * h.y), 0.0f, 1.0f);
  const float middle = 1.0f - glm::clamp(std::abs(local.x) / h.x, 0.0f, 1.0f);
  colour *= 0.35f + 0.45f * middle + 0.7f * rise * rise;
  colour += rgb(field.deep) * (0.5f + rise * rise);
  // The rim glow is full on the frame and down to about a ninth 0.1 m inside it.
  colour += rgb(field.rim) * std::exp(22.0f * doorway(field, local)) * (0.85f + 0.15f * std::sin(3.1f * t + 6.0f * s0));
  // Above zero for roughly 1.6 s of each 9 s cycle, shifted by the seed so doors do not surge
  // together.
  const float surge = glm::smoothstep(0.92f, 1.0f, 0.5f * std::sin(0.7f * t + 11.0f * s0) + 0.5f);
  const float hum = 0.93f + 0.05f * std::sin(17.0f * t + 40.0f * s0) + 0.35f * surge;
  return colour * field.intensity * hum;
}

void DoorFieldPlugin::build(ecs::App& app) {
  // A resource that is already there is kept, along with its id.
  if (!app.world().has_resource<DoorFieldShader>()) app.insert_resource(DoorFieldShader{});
  app.add_systems(ecs::Update, dress);
}

void DoorFieldPlugin::finish(ecs::App& app) {
  app.world().resource_mut<DoorFieldShader>().bypass().id = register_shader(app, "door_field", shader_source());
}

void dress(ecs::Query<engine::Mesh3d, ecs::Added<DoorFieldSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<DoorFieldShader> shader, ecs::Local<SharedMaterial> shared) {
  // Until the shader resource exists, an empty id is passed on. shared persists between runs, so
  // doors marked later can get the same material.
  dress_slots(slots, assets, shader ? shader->id : render::ExtensionId{}, *shared, material);
}

}  // namespace midnight::door_field
