// hunt_fx_stills DIR: writes DIR/<name>.png for every row of fx_rows.cpp. Set SDL_VIDEODRIVER=offscreen
// where there is no display.
#include <cstdio>

#include "fx_rows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hunt_fx_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "hunt_fx_stills");
  if (!rig) return 1;
  return hunt_stills::write_fx_rows(*rig, dir) == 0 ? 0 : 1;
}
