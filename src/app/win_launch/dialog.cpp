#include <SDL.h>

#include <cstdio>

#include "app/win_launch/launcher.h"

namespace win_launch {

namespace {

constexpr const char* CAPTION = "Vantor";

}  // namespace

void message_box_once(const std::string& text) {
  if (DIALOG_SHOWN.exchange(true)) return;
  // Only this failure path starts SDL's video; the box can also show without it.
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, CAPTION, text.c_str(), nullptr) != 0) {
    // Nobody will see a box: keep its text in the log instead.
    std::fprintf(stderr, "Vantor could not show its error dialog (%s):\n%s\n", SDL_GetError(), text.c_str());
    std::fflush(stderr);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace win_launch
