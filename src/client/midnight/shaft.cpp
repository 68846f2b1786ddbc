/*
 * Builds the beams' cone mesh, their shader text and material, and repeats the shader's brightness
 * maths in C++. The plugin first makes room for the shader's id, fills it in once the renderer can
 * register the text, and a system then dresses marked cones with the material. The shader and the
 * C++ version share the noise maths but not their constants, so both have to be edited together.
 */
#include "client/midnight/shaft.h"

#include <cmath>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "client/midnight/shader_noise.h"

namespace midnight::shaft {

namespace {

// The shader text repeats these five values as plain numbers (900.0, 1.6, 0.06, 0.8 and 0.4); a
// change here has to be made there too.
constexpr float kClockWrap = 900.0f;  // the dust's clock wraps like the door fields'
constexpr float kThroughPower = 1.6f;
constexpr float kLampRamp = 0.06f;  // share of the beam over which it ramps up from the lamp
constexpr float kEndPower = 0.8f;
constexpr float kNearStart = 0.4f;  // share of the near fade inside which nothing shows

// The members mirror ShaftLight in order: colour at byte 0, softness at 16, near_fade at 20 and
// padding from 24 to 32. Reordering one side alone would feed the shader wrong values.
constexpr std::string_view kBlock = R"GLSL(
layout(std140, binding = 3) uniform Extension {
  vec4 colour;
  float softness;
  float near_fade;
  vec2 _pad;
} shaft;
const float CLOCK_WRAP = 900.0;
)GLSL";

// The incoming `lit` colour is dropped and the result is built from the factors alone. abs() lets
// walls facing away from the eye count like those facing it, and clamping `along` keeps the base
// of the second pow from going negative.
constexpr std::string_view kBeam = R"GLSL(
void extend_material(inout PbrInput pbr) {}

vec4 extend_output(PbrInput pbr, vec4 lit) {
  vec3 to_eye = view.camera_position.xyz - pbr.world_position;
  float distance = length(to_eye);
  vec3 v = to_eye / max(distance, 1e-4);
  vec3 n = normalize(pbr.geometric_normal);
  float through = pow(abs(dot(n, v)), 1.6);
  float along = clamp(pbr.uv.y, 0.0, 1.0);
  float falloff = smoothstep(0.0, 0.06, along) * pow(1.0 - along, 0.8);
  // Dust in the cone's own coordinates (round it, down it), where the sine hash stays precise.
  float t = mod(view.globals.x, CLOCK_WRAP);
  float dust = 0.7 + 0.3 * noise(vec2(9.0 * pbr.uv.x, 6.0 * along - 0.12 * t)) +
               0.15 * noise(vec2(23.0 * pbr.uv.x + 0.05 * t, 17.0 * along));
  float near = smoothstep(0.4 * shaft.near_fade, shaft.near_fade, distance);
  // Soft where the beam meets the scene; nothing opaque behind the pixel: no fade.
  float soft = 1.0;
  float raw = scene_depth_raw();
  if (raw > 0.0) {
    float mine = -(view.view_matrix * vec4(pbr.world_position, 1.0)).z;
    soft = clamp((view_distance(raw) - mine) / shaft.softness, 0.0, 1.0);
  }
  // Premultiplied with no coverage: the beam only adds light.
  return vec4(shaft.colour.rgb * (through * falloff * dust * near * soft), 0.0);
}
)GLSL";

}  // namespace

render::Mesh cone_mesh(float near_radius, float far_radius, float length) {
  constexpr float kTurn = 6.2831855f;
  render::Mesh mesh;
  // The wall's slope gives the normal its Z part: radii 0.2 and 1.2 over a length of 5 give 0.2,
  // tilted back towards the lamp as the cone widens. The length must not be 0.
  const float lean = (far_radius - near_radius) / length;
  // Runs one step past the last segment so that u reaches 1 there; sharing the first pair would
  // make the last segment run back from 31/32 to 0.
  for (std::uint32_t i = 0; i <= cone_segments; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(cone_segments);
    const float c = std::cos(kTurn * u), s = std::sin(kTurn * u);
    const glm::vec3 normal = glm::normalize(glm::vec3(c, s, lean));
    mesh.positions.emplace_back(near_radius * c, near_radius * s, 0.0f);
    mesh.normals.push_back(normal);
    mesh.uv0.emplace_back(u, 0.0f);
    mesh.positions.emplace_back(far_radius * c, far_radius * s, -length);
    mesh.normals.push_back(normal);
    mesh.uv0.emplace_back(u, 1.0f);
  }
  // Even indices lie on the lamp's ring and odd ones on the far ring, so j to j + 3 are the
  // corners of one segment.
  for (std::uint32_t j = 0; j < 2 * cone_segments; j += 2)
    mesh.indices.insert(mesh.indices.end(), {j, j + 1, j + 2, j + 2, j + 1, j + 3});
  return mesh;
}

// softness is a divisor and near_fade sets both edges of a smoothstep, so both must stay above 0.
// The shader reads only the first three colour components.
ShaftLight shaft_values() {
  ShaftLight light;
  light.colour = {0.045f, 0.07f, 0.115f, 1.0f};
  light.softness = 0.6f;
  light.near_fade = 5.0f;
  return light;
}

std::string_view shader_source() {
  // The noise has to come before the beam code that calls it. The string is static because the
  // returned view points into it.
  static const std::string source = std::string(kBlock) + std::string(gradient_noise_source()) + std::string(kBeam);
  return source;
}

render::StandardMaterial material(render::ExtensionId shader, const ShaftLight& light) {
  render::StandardMaterial m;
  m.unlit = true;
  m.fog_enabled = false;
  // With an alpha of 0 this blend keeps the whole background and adds the beam, so overlapping
  // beams sum the same in any order.
  m.alpha_mode = render::AlphaMode::Premultiplied;
  m.extension = extension_data(shader, light);
  return m;
}

ShaftFactors fragment(const ShaftLight& light, const ShaftFragment& at) {
  ShaftFactors f;
  const glm::vec3 to_eye = at.eye - at.world;
  const float distance = glm::length(to_eye);
  const glm::vec3 v = to_eye / std::max(distance, 1e-4f);
  f.through = std::pow(std::abs(glm::dot(glm::normalize(at.normal), v)), kThroughPower);
  const float along = glm::clamp(at.uv.y, 0.0f, 1.0f);
  // Zero at both ends of the beam: it climbs to about 0.95 at 0.06 of the length and is down to
  // about 0.57 halfway.
  f.falloff = glm::smoothstep(0.0f, kLampRamp, along) * std::pow(1.0f - along, kEndPower);
  const float t = glm::mod(at.time, kClockWrap);
  f.dust = 0.7f + 0.3f * gradient_noise({9.0f * at.uv.x, 6.0f * along - 0.12f * t}) +
           0.15f * gradient_noise({23.0f * at.uv.x + 0.05f * t, 17.0f * along});
  // With near_fade = 5 the beam is invisible within 2 m of the eye, half strength at 3.5 m and
  // full from 5 m.
  f.near = glm::smoothstep(kNearStart * light.near_fade, light.near_fade, distance);
  f.soft = at.scene ? glm::clamp((at.scene_distance - at.view_distance) / light.softness, 0.0f, 1.0f) : 1.0f;
  return f;
}

void ShaftPlugin::build(ecs::App& app) {
  // Inserted only when absent, so an id already stored is kept; finish needs the resource to
  // exist.
  if (!app.world().has_resource<ShaftShader>()) app.insert_resource(ShaftShader{});
  app.add_systems(ecs::Update, dress);
}

void ShaftPlugin::finish(ecs::App& app) {
  app.world().resource_mut<ShaftShader>().bypass().id = register_shader(app, "shaft", shader_source());
}

void dress(ecs::Query<engine::Mesh3d, ecs::Added<ShaftSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<ShaftShader> shader, ecs::Local<SharedMaterial> shared) {
  // Without the resource a default id is passed on. `shared` lives across runs, which lets later
  // cones reuse the same material.
  dress_slots(slots, assets, shader ? shader->id : render::ExtensionId{},
              *shared, [](render::ExtensionId id) { return material(id); });
}

}  // namespace midnight::shaft
