/*
 * Grows a GearBuilder shape by shape, turns it into a render mesh, files that under body part keys
 * and later spawns it as hidden children of a part. The push functions only append, and each
 * offsets its indices by the vertex count it found, so several shapes can share one builder.
 * add_gear_piece closes the builder through gear_mesh and fills assets.gear; spawn_gear only reads
 * those lists, so a piece registered after a figure's parts are spawned does not reach them.
 * Meshes hold positions divided by the part's size, which is why a piece hangs under its part with
 * an identity transform.
 */
#include "client/actors/outfit.h"

#include <cmath>

#include "base/math/frames.h"

namespace actors::outfit {
namespace {

// The corners of each face as (x, y, z) signs, in the order the face's four vertices take.
constexpr std::array<std::array<glm::vec3, 4>, 6> BOX_FACES = {{
    {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},      // +z
    {{{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},  // -z
    {{{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},      // +x
    {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},  // -x
    {{{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},      // +y
    {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},  // -y
}};
constexpr std::array<glm::vec2, 4> FACE_UVS = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
constexpr float STRAP_NARROWING = 0.8f;  // the strip ends at a fifth of its start width
constexpr int STRAP_SECTIONS = 4;
constexpr float TWO_PI = 6.2831853f;
constexpr std::string_view JUNGLE = "jungle";

std::uint32_t next_index(const GearBuilder& b) { return static_cast<std::uint32_t>(b.positions.size()); }

}  // namespace

void spawn_gear(const OutfitAssets& assets, ecs::ChildBuilder& part, std::uint64_t actor, std::uint8_t kind,
                std::uint8_t sub) {
  for (const GearEntry& e : assets.gear[model::part_key(kind, sub)]) {
    engine::Mesh3d drawn = engine::mesh3d(e.mesh, e.material);
    drawn.item.casts_shadows = e.casts_shadow;
    part.spawn(drawn, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden, OutfitGear{actor, e.outfit});
  }
}

void push_box(GearBuilder& b, glm::vec3 centre, glm::vec3 size, glm::quat rotation) {
  const glm::vec3 half = size * 0.5f;
  // Faces share no vertices: each box corner is stored three times, so the normals summed in
  // gear_mesh stay flat per face instead of rounding the edges.
  for (const auto& face : BOX_FACES) {
    const std::uint32_t first = next_index(b);
    for (std::size_t k = 0; k < 4; ++k) {
      b.positions.push_back(centre + rotation * (face[k] * half));
      b.uvs.push_back(FACE_UVS[k]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) b.indices.push_back(first + i);
  }
}

void push_strap(GearBuilder& b, glm::vec3 p0, glm::vec3 d, glm::vec3 w, float a, float width, glm::vec3 h) {
  const std::uint32_t first = next_index(b);
  for (int i = 0; i < STRAP_SECTIONS; ++i) {
    // t takes 0, 1/3, 2/3 and 1, giving widths of 1, 0.73, 0.47 and 0.2 times `width`. The bend
    // grows with t squared, so the strip leaves p0 along d and is displaced by the whole of h at
    // its tip.
    const float t = static_cast<float>(i) / static_cast<float>(STRAP_SECTIONS - 1);
    const glm::vec3 c = p0 + a * t * d + t * t * h;
    const float u = (1.0f - STRAP_NARROWING * t) * width;
    b.positions.push_back(c - w * (u * 0.5f));
    b.uvs.push_back({0.0f, t});
    b.positions.push_back(c + w * (u * 0.5f));
    b.uvs.push_back({1.0f, t});
  }
  for (std::uint32_t i = 0; i + 1 < STRAP_SECTIONS; ++i) {
    const std::uint32_t s = first + 2 * i;
    for (std::uint32_t k : {s, s + 1, s + 3, s, s + 3, s + 2}) b.indices.push_back(k);
  }
}

void push_tube(GearBuilder& b, glm::vec3 base, float rx0, float rz0, float rx1, float rz1, float h, std::uint32_t n, bool cap) {
  // Each ring has n + 1 vertices: the last repeats the first position with u = 1, so the texture
  // does not run backwards over the closing segment. n must be above zero, as f divides by it.
  const std::uint32_t bottom = next_index(b);
  for (int ring = 0; ring < 2; ++ring)
    for (std::uint32_t i = 0; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      const float angle = TWO_PI * f;
      const float rx = ring == 0 ? rx0 : rx1, rz = ring == 0 ? rz0 : rz1;
      b.positions.push_back({base.x + rx * std::cos(angle), base.y + (ring == 0 ? 0.0f : h), base.z + rz * std::sin(angle)});
      b.uvs.push_back({f, static_cast<float>(ring)});
    }
  const std::uint32_t top = bottom + n + 1;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t k : {bottom + i, top + i + 1, bottom + i + 1, bottom + i, top + i, top + i + 1}) b.indices.push_back(k);
  if (!cap) return;
  const std::uint32_t centre = next_index(b);
  b.positions.push_back({base.x, base.y + h, base.z});
  b.uvs.push_back({0.5f, 0.5f});
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t k : {centre, top + i + 1, top + i}) b.indices.push_back(k);
}

std::optional<render::Mesh> gear_mesh(const GearBuilder& b, glm::vec3 part_size) {
  if (b.indices.empty()) return std::nullopt;
  std::vector<glm::vec3> normals(b.positions.size(), glm::vec3(0.0f));
  for (std::size_t t = 0; t + 2 < b.indices.size(); t += 3) {
    const glm::vec3 p0 = b.positions[b.indices[t]], p1 = b.positions[b.indices[t + 1]], p2 = b.positions[b.indices[t + 2]];
    const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);  // larger triangles weigh more
    for (std::size_t k = 0; k < 3; ++k) normals[b.indices[t + k]] += n;
  }
  std::vector<glm::vec3> positions(b.positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Scaling by the part divides normals by the factors that multiply positions, so the factors
    // go in here to cancel. Vertices that no triangle uses, such as those of quads a patch left
    // out, sum to zero and take the upward fallback.
    normals[i] = math::normalize_or(normals[i] * part_size, glm::vec3(0.0f, 1.0f, 0.0f));
    positions[i] = b.positions[i] / part_size;
  }
  render::Mesh mesh;
  mesh.positions = std::move(positions);
  mesh.normals = std::move(normals);
  mesh.uv0 = b.uvs;
  mesh.indices = b.indices;
  return mesh;
}

void add_gear_piece(render::Store<render::Mesh>& meshes, OutfitAssets& assets, std::span<const model::PartId> keys,
                    OutfitId outfit, const GearBuilder& builder, glm::vec3 part_size, const SurfaceRecipe& recipe,
                    MaterialCache& cache) {
  std::optional<render::Mesh> mesh = gear_mesh(builder, part_size);
  // Both tests come before make_material, so a skipped piece asks for no material, and
  // keys.front() below has a key to read.
  if (!mesh || keys.empty()) return;
  render::generate_tangents(*mesh);
  const render::Handle<render::StandardMaterial> material = make_material(cache, recipe);
  const std::uint8_t first = keys.front().kind;
  // The first key decides for all of them: a right upper arm casts a shadow when the left one is
  // listed ahead of it.
  const bool shadow = first == model::Chest || first == model::UpperArmL ||
                      (outfit == OutfitId::Canopy && recipe.pattern == JUNGLE);
  const render::Handle<render::Mesh> handle = meshes.add(std::move(*mesh));
  for (const model::PartId& key : keys)
    assets.gear[model::part_key(key.kind, key.sub)].push_back({handle, material, shadow, outfit});
}

}  // namespace actors::outfit
