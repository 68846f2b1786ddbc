/*
 * Supplies the embedded rifle files and fits a spawned rifle scene for the first-person view.
 * embed_assets and embedded_model pair a path with its bytes; prepare_model walks the spawned
 * tree, sets the drawing flags, marks bolt and magazine nodes and passes rear-lens meshes to
 * dress_lens. That stores a plain and a lit look in OcularLens, and show_ocular later swaps
 * between them without building anything. bolt_transform and magazine_translation only compute
 * poses.
 */
#include "client/rifle_look/model.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/assets/embedded.h"
#include "client/view/records.h"

namespace rifle_look::rifles {

using assets::Bytes;

// Each name needs two linked symbols, one at the first byte and one just past the last, and
// becomes a function returning that range.
#define VANTOR_RIFLE(name)                                      \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_RIFLE(rifle_lunar_50) VANTOR_RIFLE(rifle_heirloom) VANTOR_RIFLE(rifle_shadow_50) VANTOR_RIFLE(rifle_polymer_x)
VANTOR_RIFLE(rifle_wraith_50) VANTOR_RIFLE(rifle_jungle_k) VANTOR_RIFLE(rifle_arctic_50)
#undef VANTOR_RIFLE

}  // namespace rifle_look::rifles

namespace rifle_look {

namespace {

// The files in model order (the order of the rifle ids 0..6).
constexpr assets::Bytes (*FILES[rifle_models::MODEL_COUNT])() = {
    ::rifle_look::rifles::rifle_lunar_50,  ::rifle_look::rifles::rifle_heirloom, ::rifle_look::rifles::rifle_shadow_50,
    ::rifle_look::rifles::rifle_polymer_x, ::rifle_look::rifles::rifle_wraith_50, ::rifle_look::rifles::rifle_jungle_k,
    ::rifle_look::rifles::rifle_arctic_50,
};

struct Ending {
  std::string_view suffix;
  NodeTag tag;
};
// Tried in order, first match wins.
constexpr Ending ENDINGS[] = {
    {"_Bolt", NodeTag::Bolt},         {"_BoltHandle", NodeTag::Bolt}, {"_BoltKnob", NodeTag::Bolt},
    {"_Magazine", NodeTag::Magazine}, {"_MagBase", NodeTag::Magazine}, {"_MagRibs", NodeTag::Magazine},
};

// The lens's lit look.
constexpr float DOME = 0.75f;
constexpr float RIM_DARKENING = 0.8f;
constexpr glm::vec3 LENS_TINT{0.5f, 0.6f, 0.8f};
constexpr float MIN_LENS_RADIUS = 0.0001f;
constexpr float LENS_ROUGHNESS = 0.03f;
constexpr float LENS_METALLIC = 1.0f;


}  // namespace

// model_of turns the rifle id into the index shared by MODEL_PATHS and FILES, so the two must keep
// one order.
EmbeddedModel embedded_model(std::uint8_t rifle) {
  const auto model = static_cast<std::size_t>(rifle_models::model_of(rifle));
  return {rifle_models::MODEL_PATHS[model], FILES[model]()};
}

void embed_assets(gltf::EmbeddedFiles& files) {
  for (std::size_t i = 0; i < rifle_models::MODEL_COUNT; ++i) files.insert(std::string(rifle_models::MODEL_PATHS[i]), FILES[i]());
}

NodeTag tag_of(std::string_view name) {
  for (const Ending& e : ENDINGS)
    if (name.ends_with(e.suffix)) return e.tag;
  return NodeTag::None;
}

bool is_rear_lens(std::string_view name) { return name.ends_with(REAR_LENS_SUFFIX); }

Prepared prepare_model(ecs::World& world, ecs::Entity root, bool lit) {
  Prepared out;
  std::vector<std::pair<ecs::Entity, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [e, in_lens] = stack.back();
    stack.pop_back();
    if (!world.alive(e)) continue;
    const ecs::Name* name = world.get<ecs::Name>(e);
    // The flag passes down to the children, so a mesh below the named node is treated as lens too.
    if (!in_lens && name && is_rear_lens(name->name)) in_lens = true;
    if (ecs::Mut<engine::Mesh3d> drawn = world.get_mut<engine::Mesh3d>(e)) {
      engine::Mesh3d& mesh = *drawn;
      mesh.item.layers = view::WEAPON_LAYER;
      mesh.item.casts_shadows = false;
      mesh.item.receives_shadows = false;
      mesh.item.frustum_culled = false;
      ++out.meshes;
      if (in_lens && dress_lens(world, e, mesh.item.mesh, lit)) ++out.lenses;
    }
    if (name) {
      switch (tag_of(name->name)) {
        case NodeTag::Bolt:
          world.insert(e, ModelBolt{});
          ++out.bolts;
          break;
        case NodeTag::Magazine:
          world.insert(e, ModelMagazine{});
          ++out.magazines;
          break;
        case NodeTag::None:
          break;
      }
    }
    if (const ecs::Children* children = world.get<ecs::Children>(e)) {
      // Pushed in reverse, so that the stack yields the children in their listed order.
      for (auto it = children->list.rbegin(); it != children->list.rend(); ++it) stack.push_back({*it, in_lens});
    }
  }
  return out;
}

// Turns about the z axis through the pivot, not the origin: pivot - r * pivot cancels what the
// turn does to the pivot point. At a quarter turn with pivot height h, r * pivot is (-h, 0, 0), so
// the translation is (h, h, -travel) and the pivot itself moves only by -travel along z.
math::Transform bolt_transform(float angle, float travel) {
  const glm::quat r(std::cos(angle / 2), 0.0f, 0.0f, std::sin(angle / 2));
  const glm::vec3 pivot{0.0f, BOLT_PIVOT_Y, 0.0f};
  return math::Transform{pivot - r * pivot + glm::vec3(0.0f, 0.0f, -travel), r, glm::vec3(1.0f)};
}

// Negating x and z is a half turn about y: (0.1, 0.2, 0.3) becomes (-0.1, 0.2, -0.3).
glm::vec3 magazine_translation(glm::vec3 offset) { return {-offset.x, offset.y, -offset.z}; }

std::optional<render::Mesh> lit_lens_mesh(const render::Mesh& loaded) {
  if (loaded.positions.empty() || loaded.normals.size() != loaded.positions.size()) return std::nullopt;
  constexpr float BIG = std::numeric_limits<float>::max();
  glm::vec2 lo{BIG}, hi{-BIG};
  for (const glm::vec3& p : loaded.positions) {
    // NaN coordinates are passed over: comparisons with them are false.
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
  }
  const glm::vec2 centre = (hi + lo) / 2.0f;
  // Half the longer side, so q has length 1 at the rim of a round lens, and on an oval one only
  // along its long axis. The floor keeps the division finite when the vertices share one point.
  const float radius = std::max(std::max((hi.x - lo.x) / 2, (hi.y - lo.y) / 2), MIN_LENS_RADIUS);
  // Starts at negative zero, which leaves the sign of what is added alone; from positive zero, a
  // sum of negative zeros would turn positive and flip the facing.
  float facing_sum = -0.0f;
  for (const glm::vec3& n : loaded.normals) facing_sum += n.z;
  const float facing = std::isnan(facing_sum) ? facing_sum : (std::signbit(facing_sum) ? -1.0f : 1.0f);
  render::Mesh lit = loaded;
  // The tangents belonged to the old normals, and the loop appends one colour per vertex, so
  // colours left over would break the count.
  lit.tangents.clear();
  lit.colors.clear();
  for (std::size_t i = 0; i < loaded.positions.size(); ++i) {
    const glm::vec2 q = (glm::vec2(loaded.positions[i]) - centre) / radius;
    const glm::vec2 a = DOME * q;
    // At the rim, q = (1, 0) gives a = (0.75, 0) and, facing 1, a length of 1.25: the normal is
    // (0.6, 0, 0.8).
    lit.normals[i] = glm::vec3(a, facing) / std::sqrt(a.x * a.x + a.y * a.y + facing * facing);
    // Falls from 1 at the centre through 0.8 halfway out to 0.2 at the rim; the cap holds vertices
    // beyond the unit circle at 0.2.
    const float v = 1.0f - RIM_DARKENING * std::min(q.x * q.x + q.y * q.y, 1.0f);
    lit.colors.push_back(glm::vec4(LENS_TINT * v, 1.0f));
  }
  return lit;
}

// White base and no emission leave the tint to the vertex colours of the lit mesh.
render::StandardMaterial lit_lens_material() {
  render::StandardMaterial m;
  m.base_color = render::linear(1.0f, 1.0f, 1.0f, 1.0f);
  m.emissive = render::kBlack;
  m.perceptual_roughness = LENS_ROUGHNESS;
  m.metallic = LENS_METALLIC;
  m.reflectance = 0.5f;
  m.double_sided = true;
  m.cull = render::Cull::None;
  return m;
}

// The checks come before the first change to a store or the entity, so false leaves the lens as it
// was. The lens must still show its loaded material, since that is kept as the plain look.
bool dress_lens(ecs::World& world, ecs::Entity lens, render::Handle<render::Mesh> mesh, bool lit) {
  engine::Assets& stores = *world.resource_mut<engine::Assets>();
  const engine::Mesh3d* drawn = world.alive(lens) ? world.get<engine::Mesh3d>(lens) : nullptr;
  if (!drawn || !stores.materials.contains(drawn->item.material)) return false;
  const render::Handle<render::StandardMaterial> plain_material = drawn->item.material;
  const render::Mesh* loaded = stores.meshes.get(mesh);
  if (!loaded) return false;
  std::optional<render::Mesh> lit_mesh = lit_lens_mesh(*loaded);
  if (!lit_mesh) return false;
  const OcularLens looks{mesh, plain_material, stores.meshes.add(std::move(*lit_mesh)), stores.materials.add(lit_lens_material())};
  world.insert(lens, looks);
  // Fetched anew because the insert may have moved the entity's components.
  engine::Mesh3d& shown = *world.get_mut<engine::Mesh3d>(lens);
  shown.item.mesh = lit ? looks.lit_mesh : looks.plain_mesh;
  shown.item.material = lit ? looks.lit_material : looks.plain_material;
  return true;
}

void show_ocular(ecs::World& world, bool lit) {
  world.query<const OcularLens, engine::Mesh3d>().each([&](const OcularLens& looks, ecs::Mut<engine::Mesh3d> mesh) {
    const auto want_mesh = lit ? looks.lit_mesh : looks.plain_mesh;
    const auto want_material = lit ? looks.lit_material : looks.plain_material;
    // Compared through read first, so a mesh already showing the wanted look is not opened for
    // writing.
    if (mesh.read().item.mesh != want_mesh || mesh.read().item.material != want_material) {
      engine::Mesh3d& shown = mesh.write();
      shown.item.mesh = want_mesh;
      shown.item.material = want_material;
    }
  });
}

}  // namespace rifle_look
