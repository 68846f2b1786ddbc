#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs/ecs.h"
#include "engine/render/assets.h"
#include "engine/render/color.h"
#include "engine/render/frame.h"
#include "engine/render/image.h"
#include "engine/ui_layout/flex.h"
#include "engine/ui_layout/style.h"
#include "engine/ui_text/text.h"

// The UI's components and resources. A UI node is an entity with `Node`; its children in the hierarchy
// (those with `Node`) are its flex items, in order. Colours are linear (render::srgb converts).
namespace ui_layout {

struct Node {
  Style style;
  bool operator==(const Node&) const = default;
};

struct Background {
  render::Color color = render::kTransparent;
  bool operator==(const Background&) const = default;
};
struct BorderColor {
  render::Color color = render::kTransparent;
  bool operator==(const BorderColor&) const = default;
};
// Logical pixels, all four corners alike.
struct CornerRadius {
  float radius = 0.0f;
};
// The node's background quad turned about its centre, clockwise on the screen (radians).
struct Rotation {
  float radians = 0.0f;
};
struct BoxShadow {
  render::Color color = render::kTransparent;
  glm::vec2 offset{0.0f};
  float spread = 0.0f;
  float blur = 0.0f;
};
// Draws the node and its subtree at this stacking level, over every lower level whatever the tree order.
struct GlobalZ {
  std::int32_t z = 0;
};

enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };
struct Visible {
  Visibility mode = Visibility::Inherited;
  bool operator==(const Visible&) const = default;
};

// A text node's runs: its own text, then the runs of its children that carry `TextSpan`, in order.
struct Text {
  std::string text;
  float size = 12.0f;  // logical pixels
  render::Color color = render::kWhite;
  ui_text::Face face = ui_text::Face::Sans;
  ui_text::Justify justify = ui_text::Justify::Left;
  bool wrap = true;  // breaks at word boundaries; newlines always break
};
struct TextSpan {
  std::string text;
  float size = 12.0f;
  render::Color color = render::kWhite;
  ui_text::Face face = ui_text::Face::Sans;
};

// A fixed 128-bit image id: builders and suppliers agree on it, so neither waits for the other.
struct ImageId {
  std::uint64_t high = 0, low = 0;
  bool operator==(const ImageId&) const = default;
};
struct ImageIdHash {
  std::size_t operator()(const ImageId& id) const { return std::hash<std::uint64_t>()(id.high * 0x9E3779B97F4A7C15ull ^ id.low); }
};
// The images stored under fixed ids. An id with nothing stored draws nothing.
struct ImageIds {
  std::unordered_map<ImageId, render::Handle<render::Image>, ImageIdHash> images;
};
struct ImageNode {
  ImageId id;
  render::Color tint = render::kWhite;
};

// Pointer interaction of a node with `Button`: written only when it changes. Pressed lasts the frame of
// the click.
struct Button {};
enum class Interaction : std::uint8_t { None, Hovered, Pressed };
struct Interact {
  Interaction state = Interaction::None;
  bool operator==(const Interact&) const = default;
};
// The cursor's place over the node, 0..1 from its top left; none while outside.
struct RelativeCursor {
  std::optional<glm::vec2> normalized;
  bool operator==(const RelativeCursor&) const = default;
};

// Written by the layout: physical pixels.
struct ComputedNode {
  glm::vec2 size{0.0f};
  glm::vec2 offset{0.0f};  // centre from the parent's centre
  float baseline = 0.0f;
  bool displayed = false;
  bool operator==(const ComputedNode&) const = default;
};
// The node's placement for drawing and pointing: the layout rewrites it every pass (translation = the
// computed offset, scale 1), so a system that scales a panel afterwards never compounds.
struct UiTransform {
  glm::vec2 translation{0.0f};
  float scale = 1.0f;
  bool operator==(const UiTransform&) const = default;
};

// A debug name ("glyph warm-up").
struct DebugName {
  std::string name;
};
// The camera whose picture a root UI node is drawn over: the root is laid out in that camera's viewport of
// the surface and drawn there, and not drawn while the camera is inactive or gone. A root naming the null
// entity, like one without TargetCamera, covers the whole surface.
struct TargetCamera {
  ecs::Entity camera;
};
// Where one root is laid out and drawn: physical pixels from the surface's top left.
struct RootPort {
  glm::vec2 origin{0.0f};
  glm::vec2 size{0.0f};
  bool shown = true;
  bool operator==(const RootPort&) const = default;
};

// ---- resources

// Physical pixels of the surface the UI covers, and the interface scale (physical pixels per logical
// pixel). A scale that is not a number keeps the last good one.
struct UiSurface {
  glm::vec2 size{1600.0f, 900.0f};
  float scale = 1.0f;
};

// The text engine and the working state of layout and drawing, kept between frames.
struct UiContext {
  ui_text::Fonts fonts;
  std::optional<ui_text::Atlas> atlas;
  Tree tree;
  Scratch scratch;
  std::vector<Box> boxes;
  std::vector<ecs::Entity> entities;  // per tree node
  std::vector<std::uint32_t> roots;
  std::vector<RootPort> ports;  // per root
  std::vector<glm::vec2> port_sizes;  // per root, for the layout pass
  std::vector<RootPort> last_ports;
  std::vector<std::uint32_t> text_of;  // per tree node: index into texts, or kNoIndex
  struct TextWork {
    ecs::Entity entity;
    std::uint64_t hash = 0;
    ui_text::ShapedText shaped;
    std::vector<ui_text::Placed> glyphs;
    std::vector<render::Color> run_colors;
    bool wrap = true;
    ui_text::Justify justify = ui_text::Justify::Left;
    float placed_width = -1.0f;
  };
  std::vector<TextWork> texts;
  std::vector<ui_text::Run> runs;
  std::vector<Style> last_styles;
  glm::vec2 last_size{0.0f};
  float last_scale = 0.0f;
  float scale = 1.0f;
  std::uint32_t last_generation = 0;
  std::uint64_t layouts = 0;  // passes run (for tests and benchmarks)
  // Pointer targets of the last drawn frame, in drawing order.
  struct Target {
    ecs::Entity entity;
    glm::vec4 rect;  // x0 y0 x1 y1
    std::int32_t z = 0;
    bool button = false;
  };
  std::vector<Target> targets;
  // The texts of the last drawn frame that put at least one glyph on the surface, with the box of their
  // drawn glyphs (x0 y0 x1 y1, physical pixels).
  struct DrawnText {
    ecs::Entity entity;
    glm::vec4 rect;
  };
  std::vector<DrawnText> drawn_texts;
  std::vector<render::Sprite> sprites;  // the drawn frame
};

UiContext make_context();

}  // namespace ui_layout
