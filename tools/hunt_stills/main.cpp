// hunt_stills DIR: the hunt's looks as PNGs in DIR, drawn headless: both monster models in each of their
// clips (monster_rows.cpp), the extract pad, trophies and the net wrap through the game's own systems
// (fx_rows.cpp), and the hunt HUD with the feed's hunt lines (hud_rows.cpp). Set SDL_VIDEODRIVER=offscreen
// where there is no display.
#include <cstdio>

#include "fx_rows.h"
#include "hud_rows.h"
#include "monster_rows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hunt_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "hunt_stills");
  if (!rig) return 1;
  const int failures =
      hunt_stills::write_monster_rows(*rig, dir) + hunt_stills::write_fx_rows(*rig, dir) + hunt_stills::write_hud_rows(*rig, dir);
  return failures == 0 ? 0 : 1;
}
