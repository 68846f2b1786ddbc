// midnight_stills DIR: the courtyard's night city drawn headless at 960 x 540, 40 s into the game, from
// a few fixed cameras, one PNG each (DIR/<row>.png); the rows and the look are client/midnight_look's.
//
// midnight_stills --references [DIR]: writes the half-size references that tests/client/midnight_look
// compares the stills with (default DIR: tests/client/midnight_look/references of the source tree). Run
// it after a change that alters the night city's look on purpose, look at the pictures, and commit them.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/map_look/stills.h"
#include "client/midnight_look/stills.h"
#include "engine/ui_layout/still.h"

#ifndef VANTOR_SOURCE_DIR
#define VANTOR_SOURCE_DIR "."
#endif

int main(int argc, char** argv) {
  const bool references = argc >= 2 && std::strcmp(argv[1], "--references") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !references)) {
    std::fprintf(stderr, "usage: midnight_stills DIR | midnight_stills --references [DIR]\n");
    return 2;
  }
  const std::filesystem::path dir =
      references ? (argc == 3 ? std::filesystem::path(argv[2])
                              : std::filesystem::path(VANTOR_SOURCE_DIR) / "tests/client/midnight_look/references")
                 : std::filesystem::path(argv[1]);
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "midnight_stills");
  if (!rig) return 1;
  midnight_look::Shaders shaders;
  if (!midnight_look::prepare(rig->renderer, shaders)) {
    std::fprintf(stderr, "midnight_stills: the tonemapping volume did not load\n");
    return 1;
  }
  int failures = 0;
  for (const midnight_look::Row& row : midnight_look::rows()) {
    const midnight_look::Still still = midnight_look::draw(rig->renderer, shaders, row);
    for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "midnight_stills: %s: %s\n", row.name, e.c_str());
    std::string error;
    const std::filesystem::path path = dir / (std::string(row.name) + ".png");
    if (!render::write_png(path, references ? map_look::half_size(still.pixels) : still.pixels, error)) {
      std::fprintf(stderr, "midnight_stills: %s: %s\n", path.c_str(), error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
