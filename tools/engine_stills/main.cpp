// engine_stills DIR: draws each of the engine's glTF fixtures (tools/assetgen group engine_fixtures) and
// writes DIR/<name>.png: the skinned bar at rest and bent by each of its clips three quarters through,
// the box that fills the five texture slots (its glowing rings as loaded, shown as they are, and again
// with their emitted light following the camera's exposure in full, which puts them out under the
// stills' daylight exposure), the clear-coated sphere beside the bare one, the terrain.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/assets/fixtures.h"
#include "engine/gltf/still.h"
#include "engine/ui_layout/still.h"

namespace {

struct Row {
  const char* name;
  assets::Bytes (*file)();
  gltf::StillView view;
  float emissive_exposure_weight = 0.0f;  // given to every material of the scene
};

gltf::StillView look(glm::vec3 eye, glm::vec3 target, glm::uvec2 size) {
  gltf::StillView view;
  view.eye = eye;
  view.target = target;
  view.size = size;
  return view;
}

const gltf::StillView kBar = look({1.6f, 1.6f, 3.8f}, {0.0f, 1.1f, 0.0f}, {480, 480});

gltf::StillView posed(const char* clip) {
  gltf::StillView view = kBar;
  view.clip = clip;
  view.time = 0.75f;
  return view;
}

const Row kRows[] = {
    {"skinned_bar-rest", assets::fixtures::fixture_skinned_bar, kBar},
    {"skinned_bar-bend_step", assets::fixtures::fixture_skinned_bar, posed("bend_step")},
    {"skinned_bar-bend_linear", assets::fixtures::fixture_skinned_bar, posed("bend_linear")},
    {"skinned_bar-bend_cubic", assets::fixtures::fixture_skinned_bar, posed("bend_cubic")},
    {"textured_box", assets::fixtures::fixture_textured_box, look({1.3f, 1.1f, 1.7f}, {0.0f, 0.0f, 0.0f}, {480, 480})},
    {"textured_box-emissive_weight_one", assets::fixtures::fixture_textured_box,
     look({1.3f, 1.1f, 1.7f}, {0.0f, 0.0f, 0.0f}, {480, 480}), 1.0f},
    {"clearcoat_sphere", assets::fixtures::fixture_clearcoat_sphere, look({0.0f, 0.3f, 2.6f}, {0.0f, 0.0f, 0.0f}, {640, 320})},
    {"terrain", assets::fixtures::fixture_terrain, look({-60.0f, 30.0f, 60.0f}, {10.0f, 0.0f, -10.0f}, {960, 540})},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: engine_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "engine_stills");
  if (!rig) return 1;
  std::string error;
  int failures = 0;
  for (const Row& row : kRows) {
    const gltf::Parsed parsed = gltf::parse(row.file());
    if (!parsed.scene) {
      std::fprintf(stderr, "engine_stills: %s: %s\n", row.name, parsed.error.c_str());
      ++failures;
      continue;
    }
    for (const std::string& w : parsed.scene->warnings) std::fprintf(stderr, "engine_stills: %s: %s\n", row.name, w.c_str());
    std::shared_ptr<const gltf::Scene> scene = parsed.scene;
    if (row.emissive_exposure_weight != 0.0f) {
      auto weighted = std::make_shared<gltf::Scene>(*scene);
      for (gltf::Material& m : weighted->materials) m.material.emissive_exposure_weight = row.emissive_exposure_weight;
      scene = std::move(weighted);
    }
    const gltf::Still still = gltf::draw_still(rig->renderer, *scene, row.view);
    for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "engine_stills: %s: %s\n", row.name, e.c_str());
    const std::filesystem::path path = dir / (std::string(row.name) + ".png");
    if (!render::write_png(path, still.pixels, error)) {
      std::fprintf(stderr, "engine_stills: %s: %s\n", path.c_str(), error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
