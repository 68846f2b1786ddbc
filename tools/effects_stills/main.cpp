// effects_stills DIR: draws the gameplay effects headless through the game's systems and writes one PNG
// per row into DIR. Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <cstdio>
#include <filesystem>

#include "rows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: effects_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "effects_stills");
  if (!rig) return 1;
  const int failures = effects_stills::write_net_rows(*rig, dir);
  return failures == 0 ? 0 : 1;
}
