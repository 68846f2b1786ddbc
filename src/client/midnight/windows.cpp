/*
 * Shows lit rooms behind flat glass by following the view ray into an imagined box behind each
 * window cell. The GLSL in kShader does this on the GPU, and the C++ functions below it repeat the
 * same arithmetic, so a change to one has to be made in the other. fragment is the whole path:
 * room_ray turns the view into cell units, room draws the cell's contents from hashes, interior
 * lights the point the ray meets, and far_glow takes over with distance. WindowsPlugin registers
 * the shader in finish, and dress gives the marked meshes their material.
 */
#include "client/midnight/windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/render/color.h"

namespace midnight::windows {

namespace {

constexpr glm::vec3 kGlass{0.02f, 0.026f, 0.038f};  // sRGB
constexpr float kGlassRoughness = 0.34f;
constexpr float kGlassReflectance = 0.3f;
constexpr float kLeastForward = -0.05f;  // a ray along the glass still goes this far into the room
// A ray that does not move along an axis never meets that axis's walls.
constexpr float kNever = std::numeric_limits<float>::max();

// Integer hashes only: cell indices run to the thousands, where a sine hash would fail.
constexpr std::string_view kShader = R"GLSL(
layout(std140, binding = 3) uniform Extension {
  vec4 warm;
  vec4 cool;
  vec4 neon;
  float bay;
  float band;
  float room_floor;
  float ceiling;
  float depth;
  float occupancy;
  float intensity;
  float _pad;
} win;
const float NEVER = 3.402823466e38;

uint hash_u(uint x) {
  uint h = x * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  return (h >> 22u) ^ h;
}
float hash3(int a, int b, uint salt) {
  return float(hash_u(uint(a) * 1597334677u ^ hash_u(uint(b) * 3812015801u ^ salt)) & 0xFFFFu) / 65535.0;
}

struct Room {
  float lit;
  vec3 colour;
  float blinds;
  float desk;
};

// Offices light up in suites of two bays by three floors.
Room room(ivec2 cell) {
  int face = cell.x / 64;
  ivec2 suite = ivec2(cell.x / 2, cell.y / 3);
  float quiet = (face & 1) != 0 ? 0.55 : 1.0;
  float busy = win.occupancy * quiet * (0.55 + 0.45 * hash3(face, 7, 11u));
  bool on = hash3(suite.x, suite.y, 1u) < busy || hash3(cell.x, cell.y, 2u) < 0.06;
  Room r;
  r.lit = on ? 0.55 + 0.6 * hash3(cell.x, cell.y, 3u) : 0.0;
  float tone = hash3(suite.x, cell.y / 5, 4u);
  r.colour = tone < 0.7 ? win.warm.rgb : tone < 0.94 ? win.cool.rgb : win.neon.rgb;
  r.blinds = hash3(cell.x, cell.y, 6u) < 0.3 ? 0.35 + 0.5 * hash3(cell.x, cell.y, 5u) : 1.2;
  r.desk = hash3(cell.x, cell.y, 8u);
  return r;
}

vec3 interior(vec2 f, vec3 ray, Room r) {
  if (r.lit <= 0.0) return win.cool.rgb * 0.015;
  vec3 p = vec3(f, 0.0);
  float tx = ray.x > 0.0 ? (1.0 - p.x) / ray.x : ray.x < 0.0 ? (0.0 - p.x) / ray.x : NEVER;
  float ty = ray.y > 0.0 ? (win.ceiling - p.y) / ray.y : ray.y < 0.0 ? (win.room_floor - p.y) / ray.y : NEVER;
  float tz = -win.depth / ray.z;
  float t = min(min(abs(tx), abs(ty)), tz);
  vec3 hit = p + ray * t;
  float back = (hit.z + win.depth) / win.depth;
  float light;
  if (t == tz) {
    light = 0.55 + 0.25 * smoothstep(win.room_floor, win.ceiling, hit.y);
    float desk_top = win.room_floor + 0.32;
    if (r.desk < 0.7 && hit.y < desk_top && abs(hit.x - 0.5) < 0.38) light = 0.12;
    if (r.desk < 0.35 && abs(hit.y - desk_top - 0.12) < 0.09 && abs(hit.x - 0.4) < 0.12) light = 1.6;
  } else if (t == abs(ty) && ray.y > 0.0) {
    float panel = step(abs(hit.x - 0.5), 0.18) * step(0.25, fract(0.9 * hit.z + 0.1));
    light = 0.35 + 2.2 * panel;
  } else if (t == abs(ty)) {
    light = 0.22 * (0.6 + 0.4 * back);
  } else {
    light = 0.4 * (0.5 + 0.5 * smoothstep(win.room_floor, win.ceiling, hit.y));
  }
  light *= 0.55 + 0.45 * back;
  vec3 colour = r.colour * light * r.lit;
  // Blinds part-drawn over the top.
  if (f.y > r.blinds) {
    float slat = smoothstep(0.35, 0.5, abs(fract(22.0 * f.y) - 0.5));
    colour = mix(0.12 * colour, r.colour * r.lit * 0.5, 0.35 * slat);
  }
  return colour;
}

void extend_material(inout PbrInput pbr) {
  vec2 uv = pbr.uv;
  // Window cells a pixel, before any branch: derivatives need uniform control flow.
  float footprint = max(length(dFdx(uv)), length(dFdy(uv)));
  vec3 n = normalize(pbr.geometric_normal);
  vec3 across = normalize(cross(vec3(0.0, 1.0, 0.0), n));
  vec3 into = normalize(pbr.world_position - view.camera_position.xyz);
  vec3 ray = vec3(dot(into, across) / win.bay, into.y / win.band, min(dot(into, n), -0.05) / win.bay);
  vec3 near = interior(fract(uv), ray, room(ivec2(floor(uv))));
  float fade = smoothstep(0.18, 0.6, footprint);
  float half_bay = fract(2.0 * uv.x);
  float to_mullion = min(half_bay, 1.0 - half_bay) * 0.5;
  float to_rail = min(fract(uv.y), 1.0 - fract(uv.y));
  float width = max(0.8 * footprint, 0.022);
  float frame = (1.0 - smoothstep(width / 2.0, width, min(to_mullion, to_rail))) * (1.0 - fade);
  vec3 far_glow = (0.7 * win.warm.rgb + 0.24 * win.cool.rgb + 0.06 * win.neon.rgb) * win.occupancy * 0.78 * 0.55;
  pbr.emissive = mix(near, far_glow, fade) * (1.0 - 0.9 * frame) * win.intensity;
}

vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)GLSL";

glm::vec3 rgb(const std::array<float, 4>& c) { return {c[0], c[1], c[2]}; }

struct Trace {
  float t = 0.0f, tx = 0.0f, ty = 0.0f, tz = 0.0f;
};

// The ray starts on the glass at (f, 0), and each axis gives the distance to the wall it heads
// for. With depth 2.1, f = (0.5, 0.5) and ray (0.5, 0, -0.5) give tx = 1, ty = kNever and tz =
// 4.2, so t = 1 and a side wall is met. ray.z has to be negative, which room_ray sees to.
Trace trace(const Windows& w, glm::vec2 f, glm::vec3 ray) {
  Trace r;
  r.tx = ray.x > 0.0f ? (1.0f - f.x) / ray.x : ray.x < 0.0f ? (0.0f - f.x) / ray.x : kNever;
  r.ty = ray.y > 0.0f ? (w.ceiling - f.y) / ray.y : ray.y < 0.0f ? (w.room_floor - f.y) / ray.y : kNever;
  r.tz = -w.depth / ray.z;
  r.t = std::min(std::min(std::abs(r.tx), std::abs(r.ty)), r.tz);
  return r;
}

}  // namespace

// Heights are in bands and the depth is in bays: 2.1 bays of 1.28 make a room 2.69 deep. The floor
// lies below the cell and the ceiling above it, so a ray that starts at f.y in 0..1 starts inside
// the room.
Windows window_values() {
  Windows w;
  w.warm = {1.0f, 0.58f, 0.24f, 1.0f};
  w.cool = {0.42f, 0.58f, 0.95f, 1.0f};
  w.neon = {0.85f, 0.22f, 1.0f, 1.0f};
  w.bay = 1.28f;
  w.band = 1.44f;
  w.room_floor = -0.58f;
  w.ceiling = 1.12f;
  w.depth = 2.1f;
  w.occupancy = 0.72f;
  w.intensity = 0.75f;
  return w;
}

std::string_view shader_source() { return kShader; }

render::StandardMaterial material(render::ExtensionId shader, const Windows& values) {
  render::StandardMaterial m;
  m.base_color = render::srgb(kGlass.r, kGlass.g, kGlass.b);
  m.perceptual_roughness = kGlassRoughness;
  m.reflectance = kGlassReflectance;
  m.fog_enabled = true;
  // The bytes are copied as they stand, so the record must match the shader's uniform block: three
  // vec4 and eight floats, 80 bytes.
  m.extension = extension_data(shader, values);
  return m;
}

// Relies on unsigned wrap-around, which C++ and GLSL share. The top four bits choose a shift of 4
// to 19.
std::uint32_t hash_u(std::uint32_t x) {
  std::uint32_t h = x * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  return (h >> 22u) ^ h;
}

float hash3(std::int32_t a, std::int32_t b, std::uint32_t salt) {
  const std::uint32_t inner = hash_u(static_cast<std::uint32_t>(b) * 3812015801u ^ salt);
  return static_cast<float>(hash_u(static_cast<std::uint32_t>(a) * 1597334677u ^ inner) & 0xFFFFu) / 65535.0f;
}

Room room(const Windows& w, glm::ivec2 cell) {
  const std::int32_t face = cell.x / 64;
  const glm::ivec2 suite(cell.x / 2, cell.y / 3);
  const float quiet = (face & 1) != 0 ? 0.55f : 1.0f;
  // With occupancy 0.72 the threshold runs from 0.396 to 0.72 on an even face, and 0.55 times that
  // on an odd one. The second draw below lights about 6 in 100 cells whatever their suite drew.
  const float busy = w.occupancy * quiet * (0.55f + 0.45f * hash3(face, 7, 11u));
  const bool on = hash3(suite.x, suite.y, 1u) < busy || hash3(cell.x, cell.y, 2u) < 0.06f;
  Room r;
  r.lit = on ? 0.55f + 0.6f * hash3(cell.x, cell.y, 3u) : 0.0f;
  // The colour draw is shared by two bays and five floors, and its cuts at 0.7 and 0.94 give the
  // 70, 24 and 6 percent that far_glow weighs with.
  const float tone = hash3(suite.x, cell.y / 5, 4u);
  r.colour = tone < 0.7f ? rgb(w.warm) : tone < 0.94f ? rgb(w.cool) : rgb(w.neon);
  // 1.2 is above any f.y in the cell, so it means no blinds.
  r.blinds = hash3(cell.x, cell.y, 6u) < 0.3f ? 0.35f + 0.5f * hash3(cell.x, cell.y, 5u) : 1.2f;
  r.desk = hash3(cell.x, cell.y, 8u);
  return r;
}

Reached reached(const Windows& w, glm::vec2 f, glm::vec3 ray) {
  const Trace tr = trace(w, f, ray);
  // Exact comparison works because std::min returns one of the three distances unchanged. On a tie
  // the back wall wins, then ceiling or floor, as in the shader's branches.
  if (tr.t == tr.tz) return Reached::BackWall;
  if (tr.t == std::abs(tr.ty)) return ray.y > 0.0f ? Reached::Ceiling : Reached::Floor;
  return Reached::SideWall;
}

glm::vec3 interior(const Windows& w, glm::vec2 f, glm::vec3 ray, const Room& r) {
  if (r.lit <= 0.0f) return rgb(w.cool) * 0.015f;
  const Trace tr = trace(w, f, ray);
  const glm::vec3 hit = glm::vec3(f, 0.0f) + ray * tr.t;
  const float back = (hit.z + w.depth) / w.depth;
  float light = 0.0f;
  switch (reached(w, f, ray)) {
    case Reached::BackWall: {
      light = 0.55f + 0.25f * glm::smoothstep(w.room_floor, w.ceiling, hit.y);
      const float desk_top = w.room_floor + 0.32f;
      // The desk is a dark shape up to 0.32 above the floor. A draw below 0.35 also passes the 0.7
      // test, so the bright patch above it never comes without a desk.
      if (r.desk < 0.7f && hit.y < desk_top && std::abs(hit.x - 0.5f) < 0.38f) light = 0.12f;
      if (r.desk < 0.35f && std::abs(hit.y - desk_top - 0.12f) < 0.09f && std::abs(hit.x - 0.4f) < 0.12f) light = 1.6f;
      break;
    }
    case Reached::Ceiling: {
      const float panel = glm::step(std::abs(hit.x - 0.5f), 0.18f) * glm::step(0.25f, glm::fract(0.9f * hit.z + 0.1f));
      light = 0.35f + 2.2f * panel;
      break;
    }
    case Reached::Floor:
      light = 0.22f * (0.6f + 0.4f * back);
      break;
    case Reached::SideWall:
      light = 0.4f * (0.5f + 0.5f * glm::smoothstep(w.room_floor, w.ceiling, hit.y));
      break;
  }
  light *= 0.55f + 0.45f * back;
  glm::vec3 colour = r.colour * light * r.lit;
  if (f.y > r.blinds) {
    const float slat = glm::smoothstep(0.35f, 0.5f, std::abs(glm::fract(22.0f * f.y) - 0.5f));
    colour = glm::mix(0.12f * colour, r.colour * r.lit * 0.5f, 0.35f * slat);
  }
  return colour;
}

// Dividing by bay and band puts the ray in cell units while t stays a world distance: looking
// straight in, ray.z = -1 / 1.28 = -0.78 and the back wall is met at 2.1 / 0.78 = 2.69. The normal
// must not be vertical, or the cross product is zero and cannot be normalized.
glm::vec3 room_ray(const Windows& w, glm::vec3 world, glm::vec3 normal, glm::vec3 eye) {
  const glm::vec3 n = glm::normalize(normal);
  const glm::vec3 across = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), n));
  const glm::vec3 into = glm::normalize(world - eye);
  return {glm::dot(into, across) / w.bay, into.y / w.band, std::min(glm::dot(into, n), kLeastForward) / w.bay};
}

glm::vec3 far_glow(const Windows& w) {
  return (0.7f * rgb(w.warm) + 0.24f * rgb(w.cool) + 0.06f * rgb(w.neon)) * w.occupancy * 0.78f * 0.55f;
}

// footprint is in cells a pixel: up to 0.18 the room is drawn in full, and from 0.6 on only the
// far glow is left, without frames.
glm::vec3 fragment(const Windows& w, glm::vec2 uv, float footprint, glm::vec3 world, glm::vec3 normal, glm::vec3 eye) {
  const glm::vec3 ray = room_ray(w, world, normal, eye);
  const glm::vec2 cell = glm::floor(uv);
  const glm::vec3 near = interior(w, uv - cell, ray, room(w, glm::ivec2(cell)));
  const float fade = glm::smoothstep(0.18f, 0.6f, footprint);
  const float half_bay = glm::fract(2.0f * uv.x);
  const float to_mullion = std::min(half_bay, 1.0f - half_bay) * 0.5f;
  const float to_rail = std::min(glm::fract(uv.y), 1.0f - glm::fract(uv.y));
  // The frame's reach to each side grows with the footprint, so thin lines do not fall between
  // pixels: 0.1 gives 0.08 instead of 0.022.
  const float width = std::max(0.8f * footprint, 0.022f);
  const float frame = (1.0f - glm::smoothstep(width / 2.0f, width, std::min(to_mullion, to_rail))) * (1.0f - fade);
  return glm::mix(near, far_glow(w), fade) * (1.0f - 0.9f * frame) * w.intensity;
}

void WindowsPlugin::build(ecs::App& app) {
  if (!app.world().has_resource<WindowsShader>()) app.insert_resource(WindowsShader{});
  app.add_systems(ecs::Update, dress);
}

void WindowsPlugin::finish(ecs::App& app) {
  // build has to come first, as it inserts the resource written here.
  app.world().resource_mut<WindowsShader>().bypass().id = register_shader(app, "windows", shader_source());
}

void dress(ecs::Query<engine::Mesh3d, ecs::Added<WindowSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<WindowsShader> shader, ecs::Local<SharedMaterial> shared) {
  // The id is read when the first slot appears and the material made from it is kept, so a later
  // change of the id does not reach it.
  dress_slots(slots, assets, shader ? shader->id : render::ExtensionId{}, *shared,
              [](render::ExtensionId id) { return material(id); });
}

}  // namespace midnight::windows
