#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui_layout/style.h"

// The layout pass over a plain tree of styled nodes: no entities, no text engine. Leaves with content
// (texts) are measured through a callback. Results are in physical pixels.
namespace ui_layout {

inline constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

// A leaf's content at a width limit (NaN: no limit): its size and the first line's baseline from its top.
struct Measured {
  glm::vec2 size{0.0f};
  float baseline = 0.0f;
};
using MeasureFn = Measured (*)(void* context, std::uint32_t content, float max_width);

struct TreeNode {
  Style style;
  std::uint32_t first_child = 0;  // into Tree::children
  std::uint32_t child_count = 0;
  std::uint32_t content = kNoIndex;  // handed to the measure callback; kNoIndex: no content
};

// Nodes in any order; each node's children are a run of Tree::children, in drawing order.
struct Tree {
  std::vector<TreeNode> nodes;
  std::vector<std::uint32_t> children;

  void clear() {
    nodes.clear();
    children.clear();
  }
};

// One node's result: rounded to whole pixels at its edges.
struct Box {
  glm::vec2 position{0.0f};  // top left, from the viewport's origin
  glm::vec2 size{0.0f};
  glm::vec2 offset{0.0f};  // centre from the parent's centre (from the viewport's for a root)
  float baseline = 0.0f;   // first text baseline from the box's top
  bool displayed = false;  // false for display none and everything under it
};

// Working memory of the pass, kept between passes so a steady layout allocates nothing.
struct Scratch {
  struct CacheEntry {
    float key[6];
    glm::vec2 size;
  };
  struct Work {
    glm::vec2 local{0.0f};  // top left from the parent's top left, unrounded
    glm::vec2 size{0.0f};
    float baseline = 0.0f;
    std::uint8_t cache_used = 0, cache_next = 0;
    CacheEntry cache[4];
  };
  std::vector<Work> work;
  struct Item {
    std::uint32_t node;
    float basis, main, cross, min_main;
    float margin_main[2], margin_cross[2];
    bool auto_main[2], auto_cross[2];
    bool frozen;
  };
  std::vector<Item> items;  // a stack shared by nested containers
  std::vector<std::uint32_t> parents;
};

struct Pass {
  float scale = 1.0f;  // physical pixels per logical pixel
  glm::vec2 viewport{0.0f};
  MeasureFn measure = nullptr;
  void* context = nullptr;
  const glm::vec2* root_viewports = nullptr;  // one per root, in the roots' order; none: `viewport` for all
};

// Lays out every root at its viewport's size (roots are placed at the origin) and writes one box per
// node into `boxes` (resized to the tree).
void compute(const Tree& tree, const std::vector<std::uint32_t>& roots, const Pass& pass, Scratch& scratch,
             std::vector<Box>& boxes);

}  // namespace ui_layout
