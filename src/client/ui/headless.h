#pragma once

#include "client/ui/update.h"
#include "engine/ecs/ecs.h"

// The UI tree and its systems without the application loop: for the still driver, tests and benchmarks,
// which set MenuScreen and UiState directly and run frames.
namespace ui {

struct HeadlessUi {
  ecs::World world;
  ecs::Entity root;

  // `slots`: the panels of the modules above the UI that the tree holds (none unless given).
  explicit HeadlessUi(glm::vec2 size = {1600.0f, 900.0f}, const PanelSlots& slots = {});
  // One frame: the update systems, layout, HUD scaling and drawing.
  void frame(float seconds = 1.0f / 60.0f);
  void set_screen(MenuScreen screen);
  UiState& state();
};

}  // namespace ui
