#pragma once

#include "engine/ecs/ecs.h"
#include "engine/ui_layout/node.h"

// The UI's per-frame systems: pointer (pre-update, after the devices are read), layout and drawing
// (post-update, in the sets below; a system that scales laid-out nodes runs between them).
namespace ui_layout {

enum class UiSet { Layout, Draw };

// Pre-update: hover and press of the buttons under the cursor (topmost by stacking level and tree order,
// inside their clips, visible only), from the rectangles of the last drawn frame; the cursor's place over
// nodes with RelativeCursor.
void interact(ecs::World& world);
// Post-update: lays the tree out again when a style, a text, the surface or the scale changed; shapes
// every text (hidden ones too, so their glyphs are in the atlas before they show).
void layout(ecs::World& world);
// Post-update, after layout: the quads of every visible node into engine::SpriteList.
void draw(ecs::World& world);

// Tracks the primary window's size in UiSurface.
void track_surface(ecs::World& world);

struct UiPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

// Adds the UI resources without systems (headless tests drive layout and draw themselves).
void insert_ui_resources(ecs::World& world);

}  // namespace ui_layout
