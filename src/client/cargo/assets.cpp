/*
 * Prepares what the drones are drawn with. Embedded model files are checked and registered first;
 * `ensure_drone_scenes` then starts a background parse for each skin that has none, and
 * `build_side_materials`, called again until it succeeds, turns the four parsed files into
 * material sets per side. `build_assets` creates the CargoAssets that those later steps fill. The
 * materials hold plain picture handles, so CargoAssets keeps strong ones beside them.
 */
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/cargo/cargo.h"

namespace cargo::drones {

using assets::Bytes;

// Each use declares the symbols at a file's first byte and one past its last, and a function
// returning the range between them.
#define VANTOR_DRONE(name)                                      \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_DRONE(drone_razor) VANTOR_DRONE(drone_saber) VANTOR_DRONE(drone_lumen) VANTOR_DRONE(drone_wraith)
#undef VANTOR_DRONE

}  // namespace cargo::drones

namespace cargo {
namespace {

// Indexed by skin, as SKINS is, so the order here must match the file names there.
constexpr std::array<assets::Bytes (*)(), DRONE_SKIN_COUNT> EMBEDDED = {
    ::cargo::drones::drone_razor, ::cargo::drones::drone_saber, ::cargo::drones::drone_lumen, ::cargo::drones::drone_wraith};

constexpr glm::vec3 CASE_HALF{0.27f, 0.19f, 0.21f};
constexpr float BEACON_RADIUS = 0.22f;
constexpr std::uint32_t BEACON_SUBDIVISIONS = 1;
// The binary container's magic "glTF" and version 2 (little-endian).
constexpr std::array<std::uint8_t, 8> GLTF_HEADER = {'g', 'l', 'T', 'F', 2, 0, 0, 0};

render::StandardMaterial case_material() {
  render::StandardMaterial m;
  m.base_color = render::srgb(0.95f, 0.72f, 0.18f);
  // The glow is 0.6 times the base colour's numbers, given as linear: 0.95 becomes 0.57.
  m.emissive = render::linear(0.57f, 0.432f, 0.108f);
  m.perceptual_roughness = 0.35f;
  m.metallic = 0.6f;
  return m;
}

render::StandardMaterial beacon_material() {
  render::StandardMaterial m;
  m.base_color = render::srgb(0.96f, 0.44f, 0.12f);
  m.emissive = render::linear(2.2f, 0.65f, 0.12f);
  m.perceptual_roughness = 0.35f;
  m.metallic = 0.0f;
  return m;
}

render::Color opaque(glm::vec3 c) { return render::linear(c.x, c.y, c.z, 1.0f); }

bool ready(const std::shared_future<gltf::Parsed>& parse) {
  // An empty future must be ruled out before wait_for, whose behaviour is undefined on one. The
  // zero wait just polls, so get does not block here. A parse that ended without a scene also
  // counts as not ready.
  return parse.valid() && parse.wait_for(std::chrono::seconds(0)) == std::future_status::ready && parse.get().scene != nullptr;
}

const gltf::Material* named_material(const gltf::Scene& scene, std::string_view name) {
  for (const gltf::Material& m : scene.materials)
    if (m.name == name) return &m;
  return nullptr;
}

// The material's slots (base colour, metallic-roughness, normal, occlusion, emissive) in the
// StandardMaterial, with whether a mip chain of it averages plain data.
struct SlotRow {
  gltf::TextureSlot slot;
  std::optional<render::Handle<render::Image>> render::StandardMaterial::*field;
  std::uint8_t plain;
};
// Emissive has to stay last: MIP_ROWS cuts the table after four rows, so its row queues no mip
// job.
constexpr std::array<SlotRow, 5> SLOT_ROWS = {{
    {gltf::TextureSlot::BaseColor, &render::StandardMaterial::base_color_texture, 0},
    {gltf::TextureSlot::Normal, &render::StandardMaterial::normal_map_texture, 0},
    {gltf::TextureSlot::MetallicRoughness, &render::StandardMaterial::metallic_roughness_texture, 1},
    {gltf::TextureSlot::Occlusion, &render::StandardMaterial::occlusion_texture, 1},
    {gltf::TextureSlot::Emissive, &render::StandardMaterial::emissive_texture, 0},
}};
// The slots whose pictures wait for mip chains: the first four rows.
constexpr std::size_t MIP_ROWS = 4;

// The pictures of one file in the image store, added on first use.
struct FilePictures {
  const gltf::Scene* scene;
  engine::Assets* assets;
  std::unordered_map<std::uint32_t, render::StrongHandle<render::Image>> added;

  render::StrongHandle<render::Image> picture(std::uint32_t index) {
    // A picture used by several materials of the file gets one store entry. The index is not
    // checked here; callers compare it with the image count first.
    if (const auto found = added.find(index); found != added.end()) return found->second;
    render::StrongHandle<render::Image> handle = assets->images.add_strong(scene->images[index]);
    added.emplace(index, handle);
    return handle;
  }
};

render::StandardMaterial copy_material(const gltf::Material& m, FilePictures& pictures) {
  render::StandardMaterial out = m.material;
  for (const SlotRow& row : SLOT_ROWS) {
    const auto& index = m.textures[static_cast<std::size_t>(row.slot)];
    // A missing or out-of-range index leaves the field as the parsed material had it.
    if (index && *index < pictures.scene->images.size()) out.*row.field = pictures.picture(*index).id();
  }
  return out;
}

render::StrongHandle<render::StandardMaterial> variant(render::Store<render::StandardMaterial>& store, render::StandardMaterial m,
                                                        glm::vec3 base, std::optional<glm::vec3> emissive) {
  m.base_color = opaque(base);
  // Without an emissive colour the file's own emission stays.
  if (emissive) m.emissive = opaque(*emissive);
  return store.add_strong(std::move(m));
}

}  // namespace

std::string model_path(std::size_t skin) {
  if (skin >= DRONE_SKIN_COUNT) fatal::end("drone skin");
  return std::string(DRONE_FOLDER) + std::string(SKINS[skin].file);
}

void embed_drone_models(gltf::EmbeddedFiles& files) {
  for (std::size_t skin = 0; skin < DRONE_SKIN_COUNT; ++skin) {
    const assets::Bytes bytes = EMBEDDED[skin]();
    // Size is tested first, so the comparison cannot read past the end of a short file.
    if (bytes.size() < GLTF_HEADER.size() || !std::equal(GLTF_HEADER.begin(), GLTF_HEADER.end(), bytes.begin()))
      fatal::end("embedded drone model");
    files.insert(model_path(skin), bytes);
  }
}

void build_assets(ecs::Commands& commands, engine::Assets& assets) {
  CargoAssets cargo;
  cargo.case_mesh = assets.meshes.add_strong(render::cuboid(CASE_HALF * 2.0f));
  cargo.case_material = assets.materials.add_strong(case_material());
  std::optional<render::Mesh> beacon = render::icosphere(BEACON_RADIUS, BEACON_SUBDIVISIONS);
  if (!beacon) fatal::end("beacon icosphere");
  cargo.beacon_mesh = assets.meshes.add_strong(std::move(*beacon));
  cargo.beacon_material = assets.materials.add_strong(beacon_material());
  commands.insert_resource(std::move(cargo));
}

void ensure_drone_scenes(CargoAssets& cargo, gltf::SceneLoader& loader, const gltf::EmbeddedFiles& files) {
  for (std::size_t skin = 0; skin < DRONE_SKIN_COUNT; ++skin) {
    DroneScene& d = cargo.drone_scenes[skin];
    const std::string path = model_path(skin);
    const auto file = files.files.find(path);
    if (file == files.files.end()) continue;
    const std::string scene = gltf::scene_path(path, 0);
    if (!d.scene) d.scene = scene;
    if (d.model) continue;
    // Indexing creates an empty future for an unknown scene, which valid() then tells apart from a
    // parse already in the table.
    auto& parse = loader.scenes[scene];
    if (!parse.valid()) {
      const std::span<const std::uint8_t> bytes = file->second;
      // The task captures a view, not the bytes, so the registered file must outlive the parse.
      parse = std::async(std::launch::async, [bytes] { return gltf::parse(bytes, 0); }).share();
    }
    d.model = parse;
  }
}

bool build_side_materials(CargoAssets& cargo, engine::Assets& assets) {
  if (cargo.side_materials) return true;
  std::array<std::array<render::StandardMaterial, 3>, DRONE_SKIN_COUNT> captured;
  std::vector<std::pair<render::StrongHandle<render::Image>, std::uint8_t>> queue;
  std::unordered_set<std::uint64_t> listed;
  std::vector<render::StrongHandle<render::Image>> images;
  for (std::size_t skin = 0; skin < DRONE_SKIN_COUNT; ++skin) {
    const DroneScene& d = cargo.drone_scenes[skin];
    // All four skins or none: results gather in locals and reach `cargo` after the loop, so an
    // early return leaves no half-built sets and a later call starts over.
    if (!d.model || !ready(*d.model)) return false;
    const gltf::Scene& scene = *d.model->get().scene;
    std::array<const gltf::Material*, 3> named{};
    for (std::size_t i = 0; i < BOUND_MATERIALS.size(); ++i) named[i] = named_material(scene, BOUND_MATERIALS[i]);
    if (!named[0] || !named[1] || !named[2]) {
      if (!cargo.missing_material_warned) {
        // The flag limits the warning to one print, though `animate` tries again each frame.
        cargo.missing_material_warned = true;
        std::fprintf(stderr, "warning: %s\n", std::string(MISSING_MATERIAL_WARNING).c_str());
      }
      return false;
    }
    FilePictures pictures{&scene, &assets, {}};
    // `trim` is optional. `accent` and `eye` queue nothing themselves, though their pictures still
    // land in the store through copy_material.
    for (const std::string_view textured : {std::string_view("body"), std::string_view("trim")}) {
      const gltf::Material* m = named_material(scene, textured);
      if (!m) continue;
      for (std::size_t r = 0; r < MIP_ROWS; ++r) {
        const auto& index = m->textures[static_cast<std::size_t>(SLOT_ROWS[r].slot)];
        if (!index || *index >= scene.images.size()) continue;
        render::StrongHandle<render::Image> image = pictures.picture(*index);
        const render::Handle<render::Image> id = image.id();
        // A picture serving two slots is queued once, with the flag of the first row that reaches
        // it: one shared by metallic-roughness and occlusion enters a single time, as plain data.
        if (listed.insert((std::uint64_t(id.generation) << 32) | id.index).second) queue.emplace_back(image, SLOT_ROWS[r].plain);
      }
    }
    for (std::size_t i = 0; i < 3; ++i) captured[skin][i] = copy_material(*named[i], pictures);
    for (auto& [index, handle] : pictures.added) images.push_back(handle);
  }
  cargo.mip_queue = std::move(queue);
  cargo.images = std::move(images);
  // Set last, as its presence is what tells this function and its caller that the work is done.
  cargo.side_materials = std::array<std::array<SkinMaterials, DRONE_SKIN_COUNT>, 2>{
      side_material_sets(assets.materials, captured, SIDE_COLOURS[0]), side_material_sets(assets.materials, captured, SIDE_COLOURS[1])};
  return true;
}

std::array<SkinMaterials, DRONE_SKIN_COUNT> side_material_sets(
    render::Store<render::StandardMaterial>& materials, const std::array<std::array<render::StandardMaterial, 3>, DRONE_SKIN_COUNT>& captured,
    glm::vec3 s) {
  std::array<SkinMaterials, DRONE_SKIN_COUNT> out;
  for (std::size_t k = 0; k < DRONE_SKIN_COUNT; ++k) {
    const glm::vec3 b = SKINS[k].body, a = SKINS[k].accent;
    const auto& [body, accent, eye] = captured[k];
    auto& set = out[k].materials;
    set[BODY] = variant(materials, body, b, std::nullopt);
    // Lit accents glow at three times their colour; the dim set, worn under stun, falls to 0.3 for
    // the base and 0.15 for the glow.
    set[ACCENT] = variant(materials, accent, a, 3.0f * a);
    set[ACCENT_DIM] = variant(materials, accent, 0.3f * a, 0.15f * a);
    // With side 0's red of 0.78 the eye glows at 3.9, dimmed at 0.195 and in a dark blink at
    // 0.00975.
    set[EYE] = variant(materials, eye, s, 5.0f * s);
    set[EYE_DIM] = variant(materials, eye, 0.3f * s, 0.25f * s);
    set[EYE_DARK] = variant(materials, eye, 0.05f * s, 0.0125f * s);
  }
  return out;
}

}  // namespace cargo
