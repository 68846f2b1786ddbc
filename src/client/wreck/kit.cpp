/*
 * Polls the model parse of each skin that still needs a kit and, once a scene is ready, cuts it
 * into loose pieces for wreck::scatter to spawn. Hull triangles are sorted into the hull or one of
 * four hubs, each group becomes a renumbered mesh about a shared origin, and the rotors reuse the
 * model's own meshes. New assets gather as strong handles in an Attempt, while parts name them
 * only by id, so those handles must reach the ModelKit before the Attempt goes. The model's assets
 * have to be held in the stores before cutting, because the cut reads meshes and materials from
 * there.
 */
#include "client/wreck/kit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "base/math/transform.h"

namespace wreck {

namespace {

constexpr float HUB_REACH = 0.135f;  // a hull triangle nearer a hub than this (horizontally) joins the hub
constexpr float START_REST = 0.05f;
constexpr float MIN_REST = 0.02f;
constexpr float ROTOR_REST = 0.012f;
constexpr std::size_t HUBS = 4;
// The order fixes the bucket numbers: rotor_fl is hub 1 and rotor_rr hub 4, with 0 left for the
// hull.
constexpr std::array<std::string_view, HUBS> ROTOR_NODES = {"rotor_fl", "rotor_fr", "rotor_rl", "rotor_rr"};

const render::Color CHARRED = render::linear(0.011f, 0.010f, 0.0095f, 1.0f);
constexpr float CHARRED_ROUGHNESS = 0.82f;
constexpr float CHARRED_METALLIC = 0.3f;
const render::Color EMBER_GLOW = render::linear(0.42f, 0.08f, 0.012f, 1.0f);
const render::Color EYE = render::linear(0.01f, 0.01f, 0.012f, 1.0f);
constexpr float EYE_ROUGHNESS = 0.25f;
constexpr float EYE_METALLIC = 0.1f;

// Stands in only for a rotor whose source material is not in the store; it joins neither the cache
// nor the glow list.
render::StandardMaterial charred_default() {
  render::StandardMaterial m;
  m.base_color = CHARRED;
  m.perceptual_roughness = CHARRED_ROUGHNESS;
  m.metallic = CHARRED_METALLIC;
  return m;
}

render::StandardMaterial eye_material() {
  render::StandardMaterial m;
  m.base_color = EYE;
  m.perceptual_roughness = EYE_ROUGHNESS;
  m.metallic = EYE_METALLIC;
  return m;
}

// Drops the translation, which must move positions but not directions such as normals and
// tangents.
glm::mat3 linear_part(const math::Transform& t) { return glm::mat3(math::to_matrix(t)); }

// Scale in the matrix changes a direction's length, so the result is brought back to unit length;
// a zero or non-finite one becomes the zero vector instead of spreading NaN.
glm::vec3 turned(const glm::mat3& linear, glm::vec3 v) {
  const glm::vec3 w = linear * v;
  const float length = glm::length(w);
  return length > 0.0f && std::isfinite(length) ? w / length : glm::vec3(0.0f);
}

// A mesh without indices gets 0, 1, 2 and so on, so its vertices form triangles three by three and
// the cutting code needs one path only.
std::vector<std::uint32_t> index_list(const render::Mesh& mesh) {
  if (!mesh.indices.empty()) return mesh.indices;
  std::vector<std::uint32_t> all(mesh.positions.size());
  std::iota(all.begin(), all.end(), 0u);
  return all;
}

std::vector<glm::vec3> transformed_positions(const render::Mesh& mesh, const math::Transform& at) {
  const glm::mat4 m = math::to_matrix(at);
  std::vector<glm::vec3> out;
  out.reserve(mesh.positions.size());
  for (const glm::vec3& p : mesh.positions) out.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
  return out;
}

// A negative or too large material index yields the model's fallback, which is then charred like
// any other source.
render::Handle<render::StandardMaterial> material_of(const Model& model, const gltf::Primitive& p) {
  return p.material >= 0 && static_cast<std::size_t>(p.material) < model.assets.materials.size() ? model.assets.materials[p.material]
                                                                                                 : model.assets.fallback;
}

const render::Mesh* stored_mesh(const Model& model, const engine::Assets& assets, std::uint32_t primitive) {
  return primitive < model.assets.meshes.size() ? assets.meshes.get(model.assets.meshes[primitive]) : nullptr;
}

// A piece being assembled from sub-meshes: its origin is the centre of its first sub-mesh.
struct Growing {
  PieceTemplate piece;
  // Empty until the first sub-mesh arrives; build_kit then takes it as the piece's offset.
  std::optional<glm::vec3> pivot;
  // The box starts inside out so that the first vertex sets both corners. A piece that gets no
  // vertex keeps an infinite extent, which build_kit tests for.
  glm::vec3 low{std::numeric_limits<float>::infinity()};
  glm::vec3 high{-std::numeric_limits<float>::infinity()};
};

// Sub-mesh positions arrive about their own centre and are moved to the piece's shared pivot. With
// the pivot at x = 0.10 and a centre at 0.25, the shift is 0.15, so a vertex at -0.02 ends at
// 0.13.
void add_part(Growing& g, Submesh sub, render::Handle<render::StandardMaterial> material, engine::Assets& assets, Attempt& attempt) {
  if (!g.pivot) g.pivot = sub.centre;
  const glm::vec3 shift = sub.centre - *g.pivot;
  for (glm::vec3& p : sub.mesh.positions) {
    p += shift;
    g.low = glm::min(g.low, p);
    g.high = glm::max(g.high, p);
  }
  attempt.meshes.push_back(assets.meshes.add_strong(std::move(sub.mesh)));
  g.piece.parts.push_back({attempt.meshes.back().id(), material});
}

// Splits the hull's primitives between the hull piece and the four hub pieces; false when a mesh or
// material of the hull is missing from the stores.
bool split_hull(const Model& model, const gltf::Node& hull, const std::array<glm::vec2, HUBS>& hubs, std::array<Growing, 1 + HUBS>& pieces,
                engine::Assets& assets, Attempt& attempt, std::optional<render::Handle<render::StandardMaterial>> body,
                std::optional<render::Handle<render::StandardMaterial>> trim, std::vector<render::Handle<render::StandardMaterial>>& glow) {
  const glm::mat3 linear = linear_part(hull.transform);
  for (const std::uint32_t p : hull.primitives) {
    const render::Mesh* stored = stored_mesh(model, assets, p);
    // The index is used for both the stored mesh and the scene's primitive, so both are checked.
    // One gap fails the whole kit, and the caller tries again later.
    if (!stored || p >= model.scene.primitives.size()) return false;
    // Copied because add_part below adds to the same mesh store, so nothing here depends on the
    // pointer staying valid.
    const render::Mesh mesh = *stored;
    const std::optional<render::Handle<render::StandardMaterial>> material =
        charred_material(material_of(model, model.scene.primitives[p]), attempt, body, trim, assets.materials, glow);
    if (!material) return false;
    if (mesh.positions.empty()) continue;
    // Moved into the same space as the rotor translations, so that centroids and hubs can be
    // compared.
    const std::vector<glm::vec3> at = transformed_positions(mesh, hull.transform);
    const std::vector<std::uint32_t> indices = index_list(mesh);
    std::array<std::vector<std::uint32_t>, 1 + HUBS> buckets;
    // Leftover indices that make no full triangle are ignored: 7 indices give 2 triangles.
    for (std::size_t t = 0; t + 3 <= indices.size(); t += 3) {
      // A triangle that names a vertex past the end is dropped whole; extract_submesh indexes
      // without checking.
      if (std::max({indices[t], indices[t + 1], indices[t + 2]}) >= at.size()) continue;
      // The centroid alone decides, so a triangle is never split; vertices on a seam end up in
      // both pieces.
      const glm::vec3 centroid = (at[indices[t]] + at[indices[t + 1]] + at[indices[t + 2]]) / 3.0f;
      const std::size_t bucket = hub_bucket(glm::vec2(centroid.x, centroid.z), hubs);
      buckets[bucket].insert(buckets[bucket].end(), indices.begin() + t, indices.begin() + t + 3);
    }
    for (std::size_t b = 0; b < buckets.size(); ++b) {
      // Each primitive adds at most one part per piece, since a part carries a single material.
      if (!buckets[b].empty()) add_part(pieces[b], extract_submesh(buckets[b], at, mesh, linear), *material, assets, attempt);
    }
  }
  return true;
}

// The eye's primitives joined to the hull piece, each in a dark glossy material of its own.
void add_eye(const Model& model, const gltf::Node& eye, PieceTemplate& hull, engine::Assets& assets, Attempt& attempt) {
  const glm::mat3 linear = linear_part(eye.transform);
  for (const std::uint32_t p : eye.primitives) {
    const render::Mesh* stored = stored_mesh(model, assets, p);
    // The eye is optional, so a missing mesh skips this primitive where split_hull would give up.
    if (!stored || stored->positions.empty()) continue;
    const std::vector<glm::vec3> at = transformed_positions(*stored, eye.transform);
    std::vector<std::uint32_t> indices = index_list(*stored);
    indices.resize(indices.size() / 3 * 3);
    std::erase_if(indices, [&](std::uint32_t i) { return i >= at.size(); });
    indices.resize(indices.size() / 3 * 3);
    if (indices.empty()) continue;
    Submesh sub = extract_submesh(indices, at, *stored, linear);
    // Goes from the sub-mesh's centre to the hull's origin, so hull.offset must already be final.
    for (glm::vec3& position : sub.mesh.positions) position += sub.centre - hull.offset;
    attempt.meshes.push_back(assets.meshes.add_strong(std::move(sub.mesh)));
    attempt.materials.push_back(assets.materials.add_strong(eye_material()));
    hull.parts.push_back({attempt.meshes.back().id(), attempt.materials.back().id()});
  }
}

}  // namespace

std::size_t hub_bucket(glm::vec2 centroid, std::span<const glm::vec2, 4> hubs) {
  float best = HUB_REACH;
  std::size_t bucket = 0;
  for (std::size_t h = 0; h < HUBS; ++h) {
    const float d = glm::distance(centroid, hubs[h]);
    // The strict comparison keeps a triangle exactly at the reach on the hull and gives ties to
    // the earlier hub. With hubs at 0.10 and 0.12, best drops from 0.135 to 0.10, 0.12 no longer
    // beats it, and the result is 1.
    if (d < best) best = d, bucket = h + 1;
  }
  return bucket;
}

// The first match wins; the pointer leads into the model's scene and lasts no longer than it does.
const gltf::Node* node_named(const Model& model, std::string_view name) {
  for (const gltf::Node& node : model.scene.nodes)
    if (node.name == name) return &node;
  return nullptr;
}

std::optional<render::Handle<render::StandardMaterial>> material_named(const Model& model, std::string_view name) {
  // Names come from the scene and handles from the assets, paired by index, so the search stops at
  // the shorter list.
  for (std::size_t i = 0; i < model.scene.materials.size() && i < model.assets.materials.size(); ++i)
    if (model.scene.materials[i].name == name) return model.assets.materials[i];
  return std::nullopt;
}

std::optional<render::Handle<render::StandardMaterial>> charred_material(render::Handle<render::StandardMaterial> source, Attempt& attempt,
                                                                         std::optional<render::Handle<render::StandardMaterial>> body,
                                                                         std::optional<render::Handle<render::StandardMaterial>> trim,
                                                                         render::Store<render::StandardMaterial>& materials,
                                                                         std::vector<render::Handle<render::StandardMaterial>>& glow) {
  // Primitives that share a material share its copy, which also keeps each glowing copy in the
  // glow list once.
  for (const auto& [from, to] : attempt.charred)
    if (from == source) return to;
  const render::StandardMaterial* original = materials.get(source);
  if (!original) return std::nullopt;
  // Starts from the full source, so whatever is not overwritten below, such as its base colour
  // texture, carries over.
  render::StandardMaterial m = *original;
  m.base_color = CHARRED;
  m.perceptual_roughness = CHARRED_ROUGHNESS;
  m.metallic = CHARRED_METALLIC;
  // An empty optional equals no handle, so a model without "body" or "trim" simply has fewer
  // glowing parts.
  const bool glows = source == body || source == trim;
  m.emissive = glows ? EMBER_GLOW : render::kBlack;
  // The paint texture doubles as the emission pattern, so the glow varies with the painted
  // surface.
  m.emissive_texture = glows ? original->base_color_texture : std::nullopt;
  attempt.materials.push_back(materials.add_strong(std::move(m)));
  const render::Handle<render::StandardMaterial> made = attempt.materials.back().id();
  if (glows) glow.push_back(made);
  attempt.charred.emplace_back(source, made);
  return made;
}

Submesh extract_submesh(std::span<const std::uint32_t> triangles, std::span<const glm::vec3> transformed, const render::Mesh& source,
                        const glm::mat3& linear) {
  std::vector<std::uint32_t> order;  // old vertex of each new one
  // The largest value marks a vertex not met yet. Triangles 7 3 9 and 9 3 4 give the order 7, 3,
  // 9, 4 and the new indices 0 1 2, 2 1 3. Every index must be below transformed.size().
  std::vector<std::uint32_t> renumbered(transformed.size(), std::numeric_limits<std::uint32_t>::max());
  Submesh out;
  out.mesh.indices.reserve(triangles.size());
  for (const std::uint32_t old : triangles) {
    if (renumbered[old] == std::numeric_limits<std::uint32_t>::max()) {
      renumbered[old] = static_cast<std::uint32_t>(order.size());
      order.push_back(old);
    }
    out.mesh.indices.push_back(renumbered[old]);
  }
  glm::vec3 low(std::numeric_limits<float>::infinity()), high(-std::numeric_limits<float>::infinity());
  for (const std::uint32_t old : order) low = glm::min(low, transformed[old]), high = glm::max(high, transformed[old]);
  // Without vertices the box is still infinite and its midpoint would be NaN, hence the zero.
  out.centre = order.empty() ? glm::vec3(0.0f) : (low + high) * 0.5f;
  const std::size_t n = source.positions.size();
  // Each list the source carries for every vertex is copied; joints (whole numbers) are left out.
  auto copy = [&](const auto& from, auto& to, auto&& value) {
    // A list that does not match the vertex count stays empty in the result, as it could not be
    // indexed by the old vertex numbers.
    if (from.size() != n) return;
    to.reserve(order.size());
    for (const std::uint32_t old : order) to.push_back(value(from[old]));
  };
  auto same = [](const auto& v) { return v; };
  for (const std::uint32_t old : order) out.mesh.positions.push_back(transformed[old] - out.centre);
  copy(source.normals, out.mesh.normals, [&](glm::vec3 v) { return turned(linear, v); });
  // Only the direction turns; w holds the sign of the bitangent and must survive unchanged.
  copy(source.tangents, out.mesh.tangents, [&](glm::vec4 v) { return glm::vec4(turned(linear, glm::vec3(v)), v.w); });
  copy(source.uv0, out.mesh.uv0, same);
  copy(source.uv1, out.mesh.uv1, same);
  copy(source.colors, out.mesh.colors, same);
  copy(source.weights, out.mesh.weights, same);
  out.mesh.render_only = true;
  return out;
}

std::optional<ModelKit> build_kit(const Model& model, engine::Assets& assets) {
  const gltf::Node* hull = node_named(model, "hull");
  if (!hull || hull->primitives.empty()) return std::nullopt;
  std::array<const gltf::Node*, HUBS> rotors{};
  std::array<glm::vec2, HUBS> hubs{};
  for (std::size_t h = 0; h < HUBS; ++h) {
    rotors[h] = node_named(model, ROTOR_NODES[h]);
    // All four rotors are required, even ones without primitives, because their positions define
    // the hubs.
    if (!rotors[h]) return std::nullopt;
    hubs[h] = glm::vec2(rotors[h]->transform.translation.x, rotors[h]->transform.translation.z);
  }
  const auto body = material_named(model, "body");
  const auto trim = material_named(model, "trim");
  // Every early return from here on drops these handles and with them the assets made so far.
  Attempt attempt;
  ModelKit kit;
  std::array<Growing, 1 + HUBS> growing;
  // Entry 0 keeps the default kind, Hull; the index matches the bucket number from hub_bucket.
  for (std::size_t i = 1; i < growing.size(); ++i) growing[i].piece.kind = PieceKind::Hub;
  if (!split_hull(model, *hull, hubs, growing, assets, attempt, body, trim, kit.glow)) return std::nullopt;
  for (Growing& g : growing) {
    g.piece.offset = g.pivot.value_or(glm::vec3(0.0f));
    // Half the smallest side is the rest height: a box of 0.3 by 0.08 by 0.2 lies at 0.04. An
    // empty piece keeps the template's default.
    const glm::vec3 extent = g.high - g.low;
    if (std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z))
      g.piece.rest = std::max(0.5f * std::min({extent.x, extent.y, extent.z}), MIN_REST);
  }
  // Has to come after the offsets are set and before the pieces are moved into the kit. The eye
  // does not change the hull's rest height.
  if (const gltf::Node* eye = node_named(model, "eye")) add_eye(model, *eye, growing[0].piece, assets, attempt);
  for (Growing& g : growing)
    if (!g.piece.parts.empty()) kit.pieces.push_back(std::move(g.piece));
  for (const gltf::Node* rotor : rotors) {
    if (rotor->primitives.empty()) continue;
    PieceTemplate piece{{}, rotor->transform.translation, ROTOR_REST, PieceKind::Rotor};
    for (const std::uint32_t p : rotor->primitives) {
      if (p >= model.scene.primitives.size() || p >= model.assets.meshes.size()) continue;
      std::optional<render::Handle<render::StandardMaterial>> material =
          charred_material(material_of(model, model.scene.primitives[p]), attempt, body, trim, assets.materials, kit.glow);
      if (!material) {
        attempt.materials.push_back(assets.materials.add_strong(charred_default()));
        material = attempt.materials.back().id();
      }
      // The rotor draws the model's uncut mesh, so the kit takes its own strong handle to it.
      kit.meshes.push_back(assets.meshes.strong(model.assets.meshes[p]));
      piece.parts.push_back({model.assets.meshes[p], *material});
    }
    kit.pieces.push_back(std::move(piece));
  }
  // The parts hold plain ids, so ownership passes to the kit before the attempt is destroyed.
  kit.meshes.insert(kit.meshes.end(), attempt.meshes.begin(), attempt.meshes.end());
  kit.materials = std::move(attempt.materials);
  return kit;
}

void prepare(ecs::ResMut<WreckKit> kit, ecs::OptResMut<gltf::SceneLoader> loader, ecs::OptRes<gltf::EmbeddedFiles> files,
             ecs::OptResMut<engine::Assets> assets) {
  const WreckKit& k = kit.get();
  bool waiting = false;
  // Only a wanted skin without a kit counts, so the system leaves early once those are built.
  for (std::size_t m = 0; m < kSkins; ++m) waiting = waiting || (k.wanted[m] && !k.models[m]);
  if (!waiting || !loader || !files || !assets) return;
  for (std::size_t m = 0; m < kSkins; ++m) {
    if (!kit.get().wanted[m] || kit.get().models[m]) continue;
    const std::string path = gltf::scene_path(MODEL_PATHS[m], 0);
    if (!kit.get().scenes[m]) {
      const std::shared_future<gltf::Parsed>* job = gltf::request_scene(*loader, *files, path);
      if (!job) continue;
      // The future is kept so that later frames poll the same parse without requesting it again.
      kit->scenes[m] = *job;
    }
    const std::shared_future<gltf::Parsed>& job = *kit.get().scenes[m];
    // A zero wait only polls and never stalls the frame; a parse that finished without a scene is
    // passed over too.
    if (job.wait_for(std::chrono::seconds(0)) != std::future_status::ready || !job.get().scene) continue;
    const gltf::Scene& scene = *job.get().scene;
    gltf::SceneAssets& shared = loader->assets[path];
    // Must precede build_kit, which looks the model's meshes and materials up in the stores. If
    // the build fails, this hold is released and taken anew next frame.
    std::shared_ptr<const gltf::SceneHandles> held = gltf::hold_scene_assets(*assets, scene, shared);
    std::optional<ModelKit> built = build_kit(Model{scene, shared}, *assets);
    if (!built) continue;
    built->model = std::move(held);
    // From here scatter finds the kit; it runs after this system, so bursts still pending for the
    // skin can spawn in the same frame.
    kit->models[m] = std::move(built);
  }
}

}  // namespace wreck
