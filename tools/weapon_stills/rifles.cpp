// The rifle stills: DIR/<id>-side.png and DIR/<id>-three_quarter.png for the thirteen rifles, the seven
// models as loaded and the six showroom rifles with their finish applied to a copy of the model's
// materials (the glow re-tinted through the grey mask of the atlas's emissive picture).
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/rifle_look/finishes.h"
#include "client/rifle_look/model.h"
#include "engine/gltf/still.h"
#include "stills.h"

namespace weapon_stills {
namespace {
struct View {
  const char* name;
  glm::vec3 eye;
};
// The rifle spans z -0.64..0.96; both views aim at its middle.
constexpr glm::vec3 TARGET{0.0f, 0.0f, 0.16f};
constexpr View VIEWS[] = {{"side", {1.3f, 0.05f, 0.16f}}, {"three_quarter", {1.2f, 0.45f, -0.4f}}};
constexpr glm::uvec2 RIFLE_SIZE{960, 480};

// The scene with the finish applied to its materials, as the client applies it to a loaded tree.
gltf::Scene finished(const gltf::Scene& loaded, const rifle_models::RifleFinish& finish) {
  gltf::Scene scene = loaded;
  const auto emissive = static_cast<std::size_t>(gltf::TextureSlot::Emissive);
  for (gltf::Material& m : scene.materials) {
    std::optional<std::uint32_t> mask;
    if (finish.glow.kind == rifle_models::GlowKind::Tint && m.name.ends_with(rifle_look::ATLAS_SUFFIX) && m.textures[emissive]) {
      if (std::optional<render::Image> grey = rifle_look::glow_mask(scene.images[*m.textures[emissive]])) {
        scene.images.push_back(std::move(*grey));
        mask = static_cast<std::uint32_t>(scene.images.size() - 1);
      }
    }
    // The material's factors change here; which picture it reads is the scene's texture slot.
    if (std::optional<render::StandardMaterial> done = rifle_look::finished_material(m.material, m.name, finish, std::nullopt)) {
      m.material = *done;
      if (mask) m.textures[emissive] = *mask;
    }
  }
  return scene;
}

}  // namespace

int rifles(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  std::string error;
  int failures = 0;
  for (std::uint8_t rifle = 0; rifle < rifle_models::RIFLE_COUNT; ++rifle) {
    const std::string id(rifle_models::text_id(static_cast<RifleId>(rifle)));
    const gltf::Parsed parsed = gltf::parse(rifle_look::embedded_model(rifle).bytes);
    if (!parsed.scene) {
      std::fprintf(stderr, "weapon_stills: %s: %s\n", id.c_str(), parsed.error.c_str());
      ++failures;
      continue;
    }
    const std::optional<rifle_models::RifleFinish> finish = rifle_models::finish_of(rifle);
    const gltf::Scene scene = finish ? finished(*parsed.scene, *finish) : *parsed.scene;
    for (const View& v : VIEWS) {
      gltf::StillView view;
      view.eye = v.eye;
      view.target = TARGET;
      view.size = RIFLE_SIZE;
      const gltf::Still still = gltf::draw_still(rig.renderer, scene, view);
      for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "weapon_stills: %s: %s\n", id.c_str(), e.c_str());
      const std::filesystem::path path = dir / (id + "-" + v.name + ".png");
      if (!render::write_png(path, still.pixels, error)) {
        std::fprintf(stderr, "weapon_stills: %s: %s\n", path.c_str(), error.c_str());
        ++failures;
      }
    }
  }
  return failures;
}

}  // namespace weapon_stills
