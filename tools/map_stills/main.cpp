// map_stills DIR [SLUG EX EY EZ TX TY TZ]: builds each layout map's scene in both themes, views it from the
// map's overview camera under the game's sun and writes DIR/<slug>-<theme>.png (960 x 540), then
// lantern_wilds from each of its views in the game's LOW frame (DIR/lantern_wilds-<view>.png, 960 x 540)
// and the start in its HIGH frame (DIR/lantern_wilds-start-high.png), then den 0's bird and floor close up
// (DIR/lantern_wilds-den0-bird.png, DIR/lantern_wilds-den0-floor.png). With a slug
// and two points, only that map, seen from the eye point towards the target (DIR/<slug>-<theme>-near.png).
//
// map_stills --references [DIR]: writes the half-size references that tests/client/map_look compares
// the stills with (default DIR: tests/client/map_look/references of the source tree). Run it after a
// change that alters the maps' look on purpose, look at the pictures, and commit them.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "base/maps/catalogue.h"
#include "client/map_look/stills.h"
#include "client/maps/forest.h"
#include "client/maps/scene.h"
#include "engine/ui_layout/still.h"

#ifndef VANTOR_SOURCE_DIR
#define VANTOR_SOURCE_DIR "."
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_stills DIR [SLUG EX EY EZ TX TY TZ] | map_stills --references [DIR]\n");
    return 2;
  }
  const bool references = std::strcmp(argv[1], "--references") == 0;
  const std::filesystem::path dir =
      references ? (argc >= 3 ? std::filesystem::path(argv[2]) : std::filesystem::path(VANTOR_SOURCE_DIR) / "tests/client/map_look/references")
                 : std::filesystem::path(argv[1]);
  std::optional<MapId> only;
  std::optional<math::Transform> near;
  if (!references && argc == 9) {
    only = maps::parse_map_slug(argv[2]);
    if (!only) {
      std::fprintf(stderr, "map_stills: unknown map %s\n", argv[2]);
      return 2;
    }
    const glm::vec3 eye(std::stof(argv[3]), std::stof(argv[4]), std::stof(argv[5]));
    const glm::vec3 target(std::stof(argv[6]), std::stof(argv[7]), std::stof(argv[8]));
    near = math::Transform{eye, glm::quatLookAt(glm::normalize(target - eye), glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  }
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "map_stills");
  if (!rig) return 1;
  std::string error;
  int failures = 0;
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map) || (only && map != *only)) continue;
    for (const bool classic : {true, false}) {
      const map_look::Still still = map_look::draw_still(rig->renderer, map, classic, near ? *near : maps::overview_camera(map));
      if (!still.models_dressed) {
        std::fprintf(stderr, "map_stills: %s: the map model did not load\n", std::string(maps::slug(map)).c_str());
        ++failures;
      }
      for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "map_stills: %s: %s\n", maps::slug(map).data(), e.c_str());
      std::string name = map_look::still_name(map, classic);
      if (near) name.replace(name.size() - 4, 4, "-near.png");
      const std::filesystem::path path = dir / name;
      if (!render::write_png(path, references ? map_look::half_size(still.pixels) : still.pixels, error)) {
        std::fprintf(stderr, "map_stills: %s: %s\n", path.c_str(), error.c_str());
        ++failures;
      }
    }
  }
  // lantern_wilds from each of its views in the game's own frame, after the layout maps (the forest sets
  // the renderer's tonemapping volume and filters as the game does).
  if (!only && !near) {
    const std::optional<map_look::ForestShaders> shaders = map_look::prepare_forest(rig->renderer);
    if (!shaders) {
      std::fprintf(stderr, "map_stills: lantern_wilds: the tonemapping volume did not load\n");
      return 1;
    }
    for (const map_look::ForestStill& shown : map_look::forest_stills()) {
      const map_look::Still still = map_look::forest_still(rig->renderer, *shaders, shown);
      for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "map_stills: lantern_wilds: %s\n", e.c_str());
      const std::filesystem::path path = dir / map_look::forest_still_name(shown);
      if (!still.models_dressed) {
        std::fprintf(stderr, "map_stills: %s: the forest's surfaces were not dressed\n", path.c_str());
        ++failures;
      }
      if (!render::write_png(path, references ? map_look::half_size(still.pixels) : still.pixels, error)) {
        std::fprintf(stderr, "map_stills: %s: %s\n", path.c_str(), error.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
