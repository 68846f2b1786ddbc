/*
 * Turns UI entities into sprites and pointer states, with UiContext carrying the data from step to
 * step. Layout flattens the node entities into index-based arrays, shapes changed texts,
 * recomputes boxes when its recorded inputs differ, and places glyphs in the atlas. Draw then
 * walks those arrays from each shown root, filling the sprite list and the pointer targets.
 * Interact runs early in a frame and tests the cursor against the targets of the last draw, so it
 * answers to what was on screen.
 */
#include "engine/ui_layout/systems.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/engine/engine.h"
#include "engine/render/camera.h"

namespace ui_layout {

// Only the fonts are loaded here; the glyph atlas needs the image store, so the first layout makes
// it.
UiContext make_context() {
  UiContext c;
  c.fonts = ui_text::load_fonts();
  return c;
}

void insert_ui_resources(ecs::World& world) {
  // An existing context is kept, so a second call neither reloads the fonts nor drops the cached
  // texts.
  if (!world.has_resource<UiContext>()) world.insert_resource(make_context());
  world.init_resource<UiSurface>();
  world.init_resource<ImageIds>();
  world.init_resource<engine::SpriteList>();
  world.init_resource<engine::Assets>();
}

namespace {

// One FNV-1a step per byte. The running hash goes in and comes out, so calls can be chained; zero
// bytes leave it unchanged.
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
// Hashes the raw bytes of the value, so T has to be a type without padding, whose bytes could
// differ between equal values.
template <class T>
std::uint64_t mix_value(std::uint64_t h, const T& v) {
  return mix(h, &v, sizeof v);
}

// Flattens the entity tree for one layout call. Texts are numbered in walk order, and that number
// selects a cache slot in ctx.texts that outlives the call.
struct Builder {
  ecs::World& world;
  UiContext& ctx;
  // Set when a text was shaped again or its wrap or justify changed; it forces a new layout.
  bool reshaped = false;
  std::uint32_t text_count = 0;

  // Appends the node and then its subtree, and returns the node's index. Nodes are addressed by
  // index throughout, because the recursion grows the vector and would invalidate references into
  // it.
  std::uint32_t add(ecs::Entity e, const Node& node) {
    const auto i = static_cast<std::uint32_t>(ctx.tree.nodes.size());
    ctx.tree.nodes.push_back({node.style});
    ctx.entities.push_back(e);
    ctx.text_of.push_back(kNoIndex);
    if (const Text* text = world.get<Text>(e)) {
      const std::uint32_t t = text_count++;
      ctx.text_of[i] = t;
      ctx.tree.nodes[i].content = t;
      update_text(t, e, *text);
    }
    const ecs::Children* kids = world.get<ecs::Children>(e);
    if (!kids) return i;
    std::uint32_t count = 0;
    // A node's child indices must lie side by side, so their slots are reserved before the
    // recursion appends those of deeper levels. For a root with children A and B, where A has a
    // child C, the nodes are root 0, A 1, C 2, B 3 and the child list becomes 1, 3, 2: the root
    // owns the first two slots, A the third.
    for (const ecs::Entity c : kids->list) count += world.has<Node>(c) ? 1 : 0;
    const auto first = static_cast<std::uint32_t>(ctx.tree.children.size());
    ctx.tree.children.resize(first + count);
    ctx.tree.nodes[i].first_child = first;
    ctx.tree.nodes[i].child_count = count;
    std::uint32_t k = 0;
    for (const ecs::Entity c : kids->list) {
      // This has to be the same test as in the count above, or reserved slots would stay unfilled
      // or be overrun.
      if (const Node* n = world.get<Node>(c)) {
        const std::uint32_t child = add(c, *n);
        ctx.tree.children[first + k++] = child;
      }
    }
    return i;
  }

  // Shapes a text only when its hash differs from the one in its slot. Wrap and justify stay out
  // of the hash, since they affect the placing and not the shaped runs.
  void update_text(std::uint32_t t, ecs::Entity e, const Text& text) {
    if (t >= ctx.texts.size()) ctx.texts.emplace_back();
    UiContext::TextWork& w = ctx.texts[t];
    // A text added or removed earlier in the walk shifts the later ones to other slots; clearing
    // the hash makes a slot shape its new entity's text.
    if (w.entity != e) {
      w.entity = e;
      w.hash = 0;
    }
    std::uint64_t h = 0xCBF29CE484222325ull;
    h = mix(h, text.text.data(), text.text.size());
    h = mix_value(h, text.size);
    h = mix_value(h, text.face);
    // The scale is part of the hash because runs are shaped at scaled size: 16 at scale 1.5 is
    // shaped at 24.
    h = mix_value(h, ctx.scale);
    // Colours are refreshed before the early return, so a recolour shows without shaping again.
    // Entry 0 is the text itself and the spans follow in child order, matching the run numbers the
    // glyphs carry.
    w.run_colors.clear();
    w.run_colors.push_back(text.color);
    const ecs::Children* kids = world.get<ecs::Children>(e);
    if (kids) {
      for (const ecs::Entity c : kids->list) {
        if (const TextSpan* span = world.get<TextSpan>(c)) {
          h = mix(h, "\x1f", 1);
          h = mix(h, span->text.data(), span->text.size());
          h = mix_value(h, span->size);
          h = mix_value(h, span->face);
          w.run_colors.push_back(span->color);
        }
      }
    }
    if (w.wrap != text.wrap || w.justify != text.justify) {
      w.wrap = text.wrap;
      w.justify = text.justify;
      // A placed width of -1 means not placed: inner_width never returns less than 0, so the
      // comparison in place_texts must fail.
      w.placed_width = -1.0f;
      reshaped = true;
    }
    if (h == w.hash) return;
    w.hash = h;
    ctx.runs.clear();
    ctx.runs.push_back({text.text, text.size * ctx.scale, text.face});
    if (kids) {
      for (const ecs::Entity c : kids->list) {
        if (const TextSpan* span = world.get<TextSpan>(c)) ctx.runs.push_back({span->text, span->size * ctx.scale, span->face});
      }
    }
    ui_text::shape(ctx.fonts, ctx.runs.data(), ctx.runs.size(), w.shaped);
    w.placed_width = -1.0f;
    reshaped = true;
  }
};

// Callback that compute receives through Pass. The content number is the text slot that
// Builder::add stored in the node.
Measured measure_text(void* context, std::uint32_t content, float max_width) {
  const UiContext& ctx = *static_cast<const UiContext*>(context);
  const UiContext::TextWork& w = ctx.texts[content];
  return {ui_text::measure(w.shaped, max_width, w.wrap), std::round(ui_text::first_baseline(w.shaped))};
}

// Width left for text, in scaled pixels. The box width is scaled already, the edges are not: 200
// at scale 2 with padding 10 and border 1 on both sides leaves 200 - 40 - 4 = 156. Percent and
// auto edges count as 0.
float inner_width(const Style& s, float width, float scale) {
  auto px_of = [&](Val v) { return v.kind == Val::Kind::Px ? v.value * scale : 0.0f; };
  return std::max(0.0f, width - px_of(s.padding.left) - px_of(s.padding.right) - px_of(s.border.left) -
                            px_of(s.border.right));
}

// Places the glyphs of every laid-out text whose width or shape changed; starts over when the atlas did.
void place_texts(UiContext& ctx, render::Store<render::Image>& images) {
  // When place fails, glyphs placed earlier may point into the old atlas content, so every width
  // is invalidated and the pass begins again, at most three times in all.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint32_t generation = ctx.atlas->generation;
    bool reset = false;
    for (std::size_t i = 0; i < ctx.tree.nodes.size() && !reset; ++i) {
      const std::uint32_t t = ctx.text_of[i];
      if (t == kNoIndex || !ctx.boxes[i].displayed) continue;
      UiContext::TextWork& w = ctx.texts[t];
      const float width = inner_width(ctx.tree.nodes[i].style, ctx.boxes[i].size.x, ctx.scale);
      // Glyphs are kept only if the width is exactly the one they were placed at and the atlas has
      // not started over since the last placing.
      if (w.placed_width == width && generation == ctx.last_generation) continue;
      if (!ui_text::place(ctx.fonts, *ctx.atlas, images, w.shaped, width, w.wrap, w.justify, w.glyphs)) reset = true;
      w.placed_width = width;
    }
    if (!reset) {
      ctx.last_generation = ctx.atlas->generation;
      return;
    }
    for (UiContext::TextWork& w : ctx.texts) w.placed_width = -1.0f;
    ctx.last_generation = ctx.atlas->generation;
  }
}

// The viewport of a root's target camera on the surface (the whole surface without one).
RootPort root_port(const ecs::World& world, ecs::Entity root, glm::vec2 surface) {
  const TargetCamera* target = world.get<TargetCamera>(root);
  if (!target || target->camera == ecs::Entity::null()) return RootPort{glm::vec2(0.0f), surface, true};
  const engine::Camera* camera = world.get<engine::Camera>(target->camera);
  // A root whose camera is missing or inactive gets an empty, unshown port. It stays in the tree
  // and is laid out, but draw passes over it.
  if (!camera || !camera->camera.active) return RootPort{glm::vec2(0.0f), glm::vec2(0.0f), false};
  // Negative sizes are raised to 0 first, because converting a negative float to an unsigned
  // integer is undefined.
  const render::Viewport port = render::camera_viewport(camera->camera, glm::uvec2(glm::max(surface, glm::vec2(0.0f))));
  return RootPort{glm::vec2(port.position), glm::vec2(port.size), true};
}

}  // namespace

void track_surface(ecs::World& world) {
  const engine::PrimaryWindow* window = world.get_resource<engine::PrimaryWindow>();
  if (!window) return;
  const glm::uvec2 px = engine::window_pixels(*window);
  // A window without area, as when minimised, leaves the last surface size in place.
  if (px.x == 0 || px.y == 0) return;
  ecs::Mut<UiSurface> surface = world.resource_mut<UiSurface>();
  if (surface.get().size != glm::vec2(px)) surface->size = glm::vec2(px);
}

void layout(ecs::World& world) {
  UiContext& ctx = world.resource_mut<UiContext>().bypass();
  const UiSurface& surface = world.resource<UiSurface>();
  // A zero, negative or non-finite scale is ignored and the previous one stays in force.
  if (std::isfinite(surface.scale) && surface.scale > 0.0f) ctx.scale = surface.scale;
  render::Store<render::Image>& images = world.resource_mut<engine::Assets>().bypass().images;
  if (!ctx.atlas) ctx.atlas = ui_text::make_atlas(images);
  if (!images.contains(ctx.atlas->image)) {
    // The atlas picture went away with its store: start a new one.
    const std::uint32_t generation = ctx.atlas->generation + 1;
    ctx.atlas = ui_text::make_atlas(images);
    // Counting on from the old generation makes it differ from the one the glyphs were placed
    // under, so they are placed again in the new picture.
    ctx.atlas->generation = generation;
  }

  // Rebuilt on each call. Nodes, entities and text_of share the node index; roots, ports and
  // port_sizes share the root index. Boxes and the last_ values survive, as the comparison below
  // needs them.
  ctx.tree.clear();
  ctx.entities.clear();
  ctx.text_of.clear();
  ctx.roots.clear();
  ctx.ports.clear();
  ctx.port_sizes.clear();
  Builder b{world, ctx};
  // Roots in entity order; each subtree in its children's order.
  world.query<ecs::Entity, const Node, ecs::Opt<const ecs::Parent>>().each(
      [&](ecs::Entity e, const Node& node, const ecs::Parent* parent) {
        // A node under a node is reached through its parent. One whose parent has no Node counts
        // as a root of its own.
        if (parent && world.has<Node>(parent->entity)) return;
        ctx.roots.push_back(b.add(e, node));
        ctx.ports.push_back(root_port(world, e, surface.size));
        ctx.port_sizes.push_back(ctx.ports.back().size);
      });

  // The size comparisons come first, so the loop below can index last_styles with every node
  // index.
  bool dirty = b.reshaped || ctx.last_size != surface.size || ctx.last_ports != ctx.ports || ctx.last_scale != ctx.scale ||
               ctx.last_styles.size() != ctx.tree.nodes.size() || ctx.boxes.size() != ctx.tree.nodes.size();
  if (!dirty) {
    for (std::size_t i = 0; i < ctx.tree.nodes.size(); ++i) {
      if (!(ctx.last_styles[i] == ctx.tree.nodes[i].style)) {
        dirty = true;
        break;
      }
    }
  }
  if (dirty) {
    ctx.last_styles.resize(ctx.tree.nodes.size());
    for (std::size_t i = 0; i < ctx.tree.nodes.size(); ++i) ctx.last_styles[i] = ctx.tree.nodes[i].style;
    ctx.last_size = surface.size;
    ctx.last_ports = ctx.ports;
    ctx.last_scale = ctx.scale;
    const Pass pass{ctx.scale, surface.size, &measure_text, &ctx, ctx.port_sizes.data()};
    compute(ctx.tree, ctx.roots, pass, ctx.scratch, ctx.boxes);
    ++ctx.layouts;
    // The results are written from the collected entity list, after the query has ended, because
    // insert adds components to entities.
    for (std::size_t i = 0; i < ctx.tree.nodes.size(); ++i) {
      const Box& box = ctx.boxes[i];
      const ecs::Entity e = ctx.entities[i];
      const ComputedNode computed{box.size, box.offset, box.baseline, box.displayed};
      if (ecs::Mut<ComputedNode> c = world.get_mut<ComputedNode>(e)) {
        c.set_if_neq(computed);
      } else {
        world.insert(e, computed);
      }
    }
  }
  // The transforms are rewritten every frame, so scaling after the layout never compounds.
  for (std::size_t i = 0; i < ctx.tree.nodes.size(); ++i) {
    const ecs::Entity e = ctx.entities[i];
    const UiTransform t{ctx.boxes[i].offset, 1.0f};
    if (ecs::Mut<UiTransform> m = world.get_mut<UiTransform>(e)) {
      m.set_if_neq(t);
    } else {
      world.insert(e, t);
    }
  }
  // Placing comes last since it needs the final box widths. A changed atlas generation calls for
  // it even when no box moved.
  if (dirty || ctx.last_generation != ctx.atlas->generation) place_texts(ctx, images);
}

namespace {

// State handed down the tree by value: a node changes its own copy, so its children inherit the
// change and its siblings do not.
struct DrawState {
  glm::vec2 centre{0.0f};
  float scale = 1.0f;
  bool visible = true;
  std::int32_t z = 0;
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // x0 y0 x1 y1
};

// Appends sprites parent first and children in order, so among equal z the later sprite belongs on
// top.
struct Painter {
  ecs::World& world;
  UiContext& ctx;
  const ImageIds& ids;
  std::vector<render::Sprite>& out;
  glm::vec4 white;
  render::Handle<render::Image> atlas;

  static void set_clip(render::Sprite& s, const DrawState& st) {
    // Node narrows all four sides together, so looking at x tells whether any clip applies.
    // Corners become position and size: 10, 20, 110, 70 turns into 10, 20, 100, 50. Nested clips
    // that do not overlap give size 0, not a negative one.
    if (st.clip.x > -1e8f || st.clip.z < 1e8f) {
      s.clip = glm::vec4(st.clip.x, st.clip.y, std::max(0.0f, st.clip.z - st.clip.x), std::max(0.0f, st.clip.w - st.clip.y));
    }
  }
  bool clipped_out(glm::vec2 p0, glm::vec2 p1, const DrawState& st) const {
    return p1.x <= st.clip.x || p1.y <= st.clip.y || p0.x >= st.clip.z || p0.y >= st.clip.w;
  }

  void node(std::uint32_t i, DrawState st) {
    const Box& box = ctx.boxes[i];
    // An undisplayed node ends the walk for its whole subtree, whereas a hidden one is still
    // descended, as a child may switch itself visible again.
    if (!box.displayed) return;
    const ecs::Entity e = ctx.entities[i];
    const Style& style = ctx.tree.nodes[i].style;
    if (const UiTransform* t = world.get<UiTransform>(e)) {
      // The offset runs from the parent's centre to this one's and is scaled by the parent's
      // scale, so it must be applied before the node's own scale is multiplied in. With parent
      // centre 400, offset 50 and inherited scale 2, the centre is 500.
      st.centre += t->translation * st.scale;
      st.scale *= t->scale;
    }
    if (const Visible* v = world.get<Visible>(e)) {
      if (v->mode == Visibility::Hidden) st.visible = false;
      if (v->mode == Visibility::Visible) st.visible = true;
    }
    if (const GlobalZ* z = world.get<GlobalZ>(e)) st.z = z->z;
    const glm::vec2 half = box.size * 0.5f * st.scale;
    const glm::vec2 p0 = st.centre - half, p1 = st.centre + half;
    const float s = st.scale;
    const float sc = ctx.scale * s;  // logical to drawn pixels
    if (st.visible && !clipped_out(p0, p1, st)) paint(e, style, p0, p1, st, sc, i);
    if (world.has<Button>(e) || world.has<RelativeCursor>(e)) {
      if (st.visible) {
        // Only the part inside the clip reacts to the pointer. A node fully outside gets a
        // rectangle with its corners crossed or touching, which contains no point.
        const glm::vec4 r{std::max(p0.x, st.clip.x), std::max(p0.y, st.clip.y), std::min(p1.x, st.clip.z),
                          std::min(p1.y, st.clip.w)};
        ctx.targets.push_back({e, r, st.z, world.has<Button>(e)});
      }
    }
    // Applied after painting, so the node's own border is not cut by its own clip. The max and min
    // let a nested clip only shrink the inherited one.
    if (style.clip) {
      const float bl = style.border.left.value * sc, br = style.border.right.value * sc;
      const float bt = style.border.top.value * sc, bb = style.border.bottom.value * sc;
      st.clip = {std::max(st.clip.x, p0.x + bl), std::max(st.clip.y, p0.y + bt), std::min(st.clip.z, p1.x - br),
                 std::min(st.clip.w, p1.y - bb)};
    }
    const TreeNode& tn = ctx.tree.nodes[i];
    for (std::uint32_t k = 0; k < tn.child_count; ++k) node(ctx.tree.children[tn.first_child + k], st);
  }

  // Pushes shadow, box, image and glyphs in that order, back to front at one z.
  void paint(ecs::Entity e, const Style& style, glm::vec2 p0, glm::vec2 p1, const DrawState& st, float sc,
             std::uint32_t i) {
    const float radius = [&] {
      const CornerRadius* r = world.get<CornerRadius>(e);
      return r ? r->radius * sc : 0.0f;
    }();
    if (const BoxShadow* sh = world.get<BoxShadow>(e); sh && sh->color.a > 0.0f) {
      // One soft quad: the box moved by the offset and grown by the spread, blurred in the shader.
      const float grow = sh->spread * sc;
      const glm::vec2 o = sh->offset * sc;
      render::Sprite sp;
      // A box at 10, 10 sized 100 by 40, with offset 0, 4 and spread 2, gives a quad at 8, 12
      // sized 104 by 44.
      sp.position = p0 + o - grow;
      sp.size = glm::max(p1 - p0 + 2.0f * grow, glm::vec2(0.0f));
      sp.image = atlas;  // unsampled, but it keeps the quad in the atlas's batch
      sp.uv_rect = white;
      sp.color = sh->color;
      sp.z = st.z;
      sp.corner_radius = std::max(0.0f, radius + grow);
      sp.shadow_blur = std::max(sh->blur * sc, 1.0f);  // an unblurred shadow keeps a one-pixel soft edge
      sp.shadow_caster = glm::vec4(p0, p1 - p0);
      sp.shadow_caster_radius = radius;
      set_clip(sp, st);
      out.push_back(sp);
    }
    const Background* bg = world.get<Background>(e);
    const BorderColor* bc = world.get<BorderColor>(e);
    // Each drawn side at least one whole pixel wide.
    auto side = [&](float w) { return w > 0.0f ? std::max(1.0f, std::round(w)) : 0.0f; };
    // The order is left, top, right, bottom. A width of 0.3 becomes 1, 2.6 becomes 3, and 0 stays
    // 0.
    const glm::vec4 widths{side(style.border.left.value * sc), side(style.border.top.value * sc),
                           side(style.border.right.value * sc), side(style.border.bottom.value * sc)};
    const bool border = bc && bc->color.a > 0.0f && (widths != glm::vec4(0.0f));
    if ((bg && bg->color.a > 0.0f) || border) {
      render::Sprite sp;
      sp.position = p0;
      sp.size = p1 - p0;
      sp.image = atlas;
      sp.uv_rect = white;
      // A node with only a border still needs the quad, so its fill is transparent.
      sp.color = bg ? bg->color : render::kTransparent;
      sp.z = st.z;
      sp.corner_radius = radius;
      if (const Rotation* r = world.get<Rotation>(e)) sp.rotation = r->radians;
      if (border) {
        sp.border = widths;
        sp.border_color = bc->color;
      }
      set_clip(sp, st);
      out.push_back(sp);
    }
    if (const ImageNode* img = world.get<ImageNode>(e)) {
      auto it = ids.images.find(img->id);
      // An id that is not registered in ImageIds draws nothing.
      if (it != ids.images.end()) {
        render::Sprite sp;
        sp.position = p0;
        sp.size = p1 - p0;
        sp.image = it->second;
        sp.color = img->tint;
        sp.z = st.z;
        set_clip(sp, st);
        out.push_back(sp);
      }
    }
    const std::uint32_t t = ctx.text_of[i];
    if (t != kNoIndex) {
      const UiContext::TextWork& w = ctx.texts[t];
      const float s = st.scale;
      auto px_of = [&](Val v) { return v.kind == Val::Kind::Px ? v.value * sc : 0.0f; };
      // Padding and border are logical pixels and take the full factor sc. Glyph positions already
      // include the UI scale from shaping, so below they are multiplied by the node scale s alone.
      const glm::vec2 origin = p0 + glm::vec2(px_of(style.padding.left) + px_of(style.border.left),
                                              px_of(style.padding.top) + px_of(style.border.top));
      // Grows to the bounds of the glyphs that are not wholly clipped away; it stays empty, and no
      // entry is recorded, when none remain.
      std::optional<glm::vec4> drawn;
      for (const ui_text::Placed& g : w.glyphs) {
        render::Sprite sp;
        sp.position = origin + g.position * s;
        sp.size = g.size * s;
        if (clipped_out(sp.position, sp.position + sp.size, st)) continue;
        sp.image = atlas;
        sp.uv_rect = g.uv;
        sp.color = g.run < w.run_colors.size() ? w.run_colors[g.run] : w.run_colors.front();
        sp.z = st.z;
        set_clip(sp, st);
        out.push_back(sp);
        const glm::vec4 box{sp.position, sp.position + sp.size};
        drawn = drawn ? glm::vec4(glm::min(glm::vec2(*drawn), glm::vec2(box)), glm::max(glm::vec2(drawn->z, drawn->w),
                                                                                     glm::vec2(box.z, box.w)))
                      : box;
      }
      if (drawn) ctx.drawn_texts.push_back({e, *drawn});
    }
  }
};

}  // namespace

void draw(ecs::World& world) {
  UiContext& ctx = world.resource_mut<UiContext>().bypass();
  std::vector<render::Sprite>& out = world.resource_mut<engine::SpriteList>().bypass().sprites;
  // The lists are emptied before the atlas check, so a draw before the first layout leaves no old
  // sprites or targets behind.
  out.clear();
  ctx.targets.clear();
  ctx.drawn_texts.clear();
  if (!ctx.atlas) return;
  Painter p{world, ctx, world.resource<ImageIds>(), out, ui_text::white_uv(*ctx.atlas), ctx.atlas->image};
  for (std::size_t k = 0; k < ctx.roots.size(); ++k) {
    const RootPort& port = ctx.ports[k];
    if (!port.shown) continue;
    DrawState st;
    // Node offsets count from centres, so a root starts at the middle of its port: 800, 450 for a
    // port of 1600 by 900 at the origin.
    st.centre = port.origin + port.size * 0.5f;
    p.node(ctx.roots[k], st);
  }
}

void interact(ecs::World& world) {
  UiContext& ctx = world.resource_mut<UiContext>().bypass();
  const engine::Input* input = world.get_resource<engine::Input>();
  std::optional<glm::vec2> cursor;
  bool click = false;
  // Without focus the cursor stays empty, which resets the buttons to None and the relative
  // cursors to their default.
  if (input && input->frame.focused) {
    cursor = input->frame.mouse.position;
    click = platform::mouse_just_pressed(input->frame, platform::MouseButton{platform::MouseButtonKind::Left});
  }
  auto inside = [&](const glm::vec4& r) {
    // The right and bottom edges are excluded, so two buttons sharing an edge are never both hit.
    return cursor && cursor->x >= r.x && cursor->y >= r.y && cursor->x < r.z && cursor->y < r.w;
  };
  // The topmost button: the highest stacking level, the latest in drawing order among equals.
  ecs::Entity top = ecs::Entity::null();
  std::int32_t top_z = 0;
  // A separate flag is needed because z may be negative: a lone button at -5 would lose against
  // the initial 0.
  bool found = false;
  for (const UiContext::Target& t : ctx.targets) {
    if (!t.button || !inside(t.rect)) continue;
    if (!found || t.z >= top_z) {
      top = t.entity;
      top_z = t.z;
      found = true;
    }
  }
  // Buttons that were not drawn are visited too, so one that has just been hidden falls back to
  // None.
  world.query<ecs::Entity, Interact, ecs::With<Button>>().each([&](ecs::Entity e, ecs::Mut<Interact> state) {
    const Interaction now = found && e == top ? (click ? Interaction::Pressed : Interaction::Hovered) : Interaction::None;
    state.set_if_neq(Interact{now});
  });
  for (const UiContext::Target& t : ctx.targets) {
    ecs::Mut<RelativeCursor> rc = world.get_mut<RelativeCursor>(t.entity);
    if (!rc) continue;
    RelativeCursor value;
    if (inside(t.rect)) {
      const glm::vec2 size = glm::vec2(t.rect.z - t.rect.x, t.rect.w - t.rect.y);
      // The fraction is of the clipped rectangle: for x from 100 to 300, a cursor at 150 gives
      // 0.25.
      if (size.x > 0.0f && size.y > 0.0f) value.normalized = (*cursor - glm::vec2(t.rect.x, t.rect.y)) / size;
    }
    rc.set_if_neq(value);
  }
}

void UiPlugin::build(ecs::App& app) {
  insert_ui_resources(app.world());
  // The chains matter: layout needs this frame's surface size, and draw reads the arrays that
  // layout has just rebuilt.
  app.configure_sets(ecs::PostUpdate, ecs::sets(UiSet::Layout, UiSet::Draw).chain());
  app.add_systems(ecs::PostUpdate, ecs::systems(track_surface, layout).chain().in_set(UiSet::Layout));
  app.add_systems(ecs::PostUpdate, ecs::systems(draw).in_set(UiSet::Draw));
  app.add_systems(ecs::PreUpdate, ecs::systems(interact).after(engine::InputSystem::Read));
}

}  // namespace ui_layout
