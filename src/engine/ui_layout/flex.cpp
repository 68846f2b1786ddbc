/*
 * Computes sizes and positions for a tree of styled nodes with flexbox and equal-column grid
 * rules, NaN standing for a size not yet decided. compute calls compute_node for each displayed
 * root; it resolves the node's own size and hands its children to flex_layout or grid_layout,
 * which call back into it, through the cached measure when only a size is wanted. A run with place
 * set writes local, size and baseline into the shared Scratch, while a measuring run leaves only
 * cache entries behind. Absolute children are placed once their parent's size is final, and finish
 * then turns parent-relative results into rounded boxes.
 */
#include "engine/ui_layout/flex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui_layout {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Ordered comparisons with NaN are false, so an open size has to be tested here before it is
// compared or clamped.
bool known(float v) { return !std::isnan(v); }
float or_zero(float v) { return known(v) ? v : 0.0f; }

struct Ctx {
  const Tree& tree;
  const Pass& pass;
  Scratch& s;
};

// Gives physical pixels, or NaN for auto and for a percentage of an open base. Only Px is scaled,
// as the base of a percentage is physical already: at scale 1.5, 10 Px gives 15, while 50 percent
// of 300 gives 150.
float resolve(const Ctx& c, Val v, float base) {
  switch (v.kind) {
    case Val::Kind::Px: return v.value * c.pass.scale;
    case Val::Kind::Percent: return known(base) ? base * v.value / 100.0f : kNaN;
    case Val::Kind::Auto: break;
  }
  return kNaN;
}

struct Frame {
  float pad[4];  // left right top bottom
  float bor[4];
  float x() const { return pad[0] + pad[1] + bor[0] + bor[1]; }
  float y() const { return pad[2] + pad[3] + bor[2] + bor[3]; }
};

// Percentages on all four sides refer to the parent's width, top and bottom included: 10 percent
// padding in a parent 200 wide is 20 on every side. Auto and negative values count as zero, so a
// frame never has a negative thickness.
Frame frame_of(const Ctx& c, const Style& s, float parent_w) {
  Frame f;
  const Val p[4] = {s.padding.left, s.padding.right, s.padding.top, s.padding.bottom};
  const Val b[4] = {s.border.left, s.border.right, s.border.top, s.border.bottom};
  for (int i = 0; i < 4; ++i) {
    f.pad[i] = std::max(0.0f, or_zero(resolve(c, p[i], parent_w)));
    f.bor[i] = std::max(0.0f, or_zero(resolve(c, b[i], parent_w)));
  }
  return f;
}

// Margins: left right top bottom, auto ones as NaN.
void margins_of(const Ctx& c, const Style& s, float parent_w, float out[4]) {
  const Val m[4] = {s.margin.left, s.margin.right, s.margin.top, s.margin.bottom};
  // Negative margins are kept, unlike padding and border. The vertical sides also take their
  // percentage from the width.
  for (int i = 0; i < 4; ++i) out[i] = resolve(c, m[i], parent_w);
}

bool absolute(const Style& s) { return s.position == Position::Absolute; }
// Flex and grid containers lay out just these children. Absolute ones are left to place_absolute
// and take no room in the line or the rows.
bool in_flow(const Style& s) { return s.display != Display::None && !absolute(s); }

// Declared ahead because measuring and both container layouts recurse into it. A known_w or
// known_h overrides the style's own size, parent_* are the bases for percentages, and avail_* are
// the room offered when the size is open.
glm::vec2 compute_node(Ctx& c, std::uint32_t n, float known_w, float known_h, float parent_w, float parent_h,
                       float avail_w, float avail_h, bool place);

// Size of a node without placing it. A container may ask for the same child's size several times,
// and each question can descend the whole subtree, so the last four answers are kept per node. The
// key holds every input that varies within a pass.
glm::vec2 measure(Ctx& c, std::uint32_t n, float known_w, float known_h, float parent_w, float parent_h, float avail_w,
                  float avail_h) {
  Scratch::Work& w = c.s.work[n];
  const float key[6] = {known_w, known_h, parent_w, parent_h, avail_w, avail_h};
  for (std::uint8_t i = 0; i < w.cache_used; ++i) {
    // The keys are compared as bytes because NaN is not equal to itself: with a float comparison,
    // each entry with an open size would miss.
    if (std::memcmp(w.cache[i].key, key, sizeof key) == 0) return w.cache[i].size;
  }
  const glm::vec2 size = compute_node(c, n, known_w, known_h, parent_w, parent_h, avail_w, avail_h, false);
  Scratch::Work& again = c.s.work[n];
  Scratch::CacheEntry& e = again.cache[again.cache_next];
  std::memcpy(e.key, key, sizeof key);
  e.size = size;
  // The entries form a ring, so a fifth distinct question overwrites the first answer.
  again.cache_next = static_cast<std::uint8_t>((again.cache_next + 1) % 4);
  again.cache_used = std::min<std::uint8_t>(4, again.cache_used + 1);
  return size;
}

Align self_align(const Style& parent, const Style& child) {
  return child.align_self == Align::Auto ? parent.align_items : child.align_self;
}

// Lays the in-flow children of a flex container out along one line. Sizes are of the content box;
// NaN for one that the content decides. Returns the content size used.
glm::vec2 flex_layout(Ctx& c, std::uint32_t n, float inner_w, float inner_h, float min_w, float min_h, float avail_w,
                      float avail_h, const Frame& f, bool place) {
  const TreeNode& node = c.tree.nodes[n];
  const Style& s = node.style;
  const bool row = s.direction == Direction::Row;
  const float main_size = row ? inner_w : inner_h;
  const float cross_size = row ? inner_h : inner_w;
  const float main_avail = row ? avail_w : avail_h;
  const float gap = std::max(0.0f, or_zero(resolve(c, row ? s.column_gap : s.row_gap, main_size)));

  // This container's items start here on the shared stack. Nested containers push above them and
  // cut the stack back to their own start, so the run from first to last stays intact through the
  // recursion.
  const std::size_t first = c.s.items.size();
  for (std::uint32_t k = 0; k < node.child_count; ++k) {
    const std::uint32_t ch = c.tree.children[node.first_child + k];
    const Style& cs = c.tree.nodes[ch].style;
    if (!in_flow(cs)) continue;
    Scratch::Item it{};
    it.node = ch;
    float m[4];
    margins_of(c, cs, inner_w, m);
    // Margins are ordered left, right, top, bottom, so a row has its main pair at index 0 and its
    // cross pair at 2, and a column the reverse.
    const int ms = row ? 0 : 2, cs0 = row ? 2 : 0;
    for (int i = 0; i < 2; ++i) {
      it.auto_main[i] = !known(m[ms + i]);
      it.auto_cross[i] = !known(m[cs0 + i]);
      it.margin_main[i] = or_zero(m[ms + i]);
      it.margin_cross[i] = or_zero(m[cs0 + i]);
    }
    const float cross_margins = it.margin_cross[0] + it.margin_cross[1];
    float stretched = kNaN;
    // Stretching at this stage needs a decided container cross size, no auto cross margin and no
    // cross size in the child's style. Containers with an open cross size stretch their items
    // later, once the tallest is known.
    if (self_align(s, cs) == Align::Stretch && known(cross_size) && !it.auto_cross[0] && !it.auto_cross[1] &&
        !known(resolve(c, row ? cs.height : cs.width, cross_size))) {
      stretched = std::max(0.0f, cross_size - cross_margins);
    }
    it.cross = stretched;
    float basis = resolve(c, cs.basis, main_size);
    // The starting size comes from the basis, then from the style's main size, then from the
    // measured content. A percentage of an open main size is NaN and so falls through to the next
    // source.
    if (!known(basis)) basis = resolve(c, row ? cs.width : cs.height, main_size);
    if (!known(basis)) {
      const float margins = it.margin_main[0] + it.margin_main[1];
      const float room = known(main_avail) ? std::max(0.0f, main_avail - margins) : kNaN;
      const glm::vec2 size = row ? measure(c, ch, kNaN, stretched, inner_w, inner_h, room, avail_h)
                                 : measure(c, ch, stretched, kNaN, inner_w, inner_h, known(stretched) ? stretched : avail_w, room);
      basis = row ? size.x : size.y;
    }
    const Frame cf = frame_of(c, cs, inner_w);
    // Padding and border cannot be squeezed out, so they are the floor of the basis and, below, of
    // the minimum.
    it.basis = std::max(basis, row ? cf.x() : cf.y());
    it.min_main = resolve(c, row ? cs.min_width : cs.min_height, main_size);
    // A clipping item may shrink below its content. For other items without a minimum in the
    // style, NaN marks one still to be measured, which is done only if the line has to shrink.
    if (!known(it.min_main) && cs.clip) it.min_main = 0.0f;
    it.min_main = known(it.min_main) ? std::max(it.min_main, row ? cf.x() : cf.y()) : kNaN;
    it.main = known(it.min_main) ? std::max(it.basis, it.min_main) : it.basis;
    c.s.items.push_back(it);
  }
  const std::size_t last = c.s.items.size();
  const std::size_t count = last - first;
  auto items = [&](std::size_t i) -> Scratch::Item& { return c.s.items[first + i]; };

  float used = count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
  for (std::size_t i = 0; i < count; ++i) used += items(i).main + items(i).margin_main[0] + items(i).margin_main[1];
  const float min_main = row ? min_w : min_h;
  // With an open main size the container takes what its items use, or its own minimum if that is
  // larger. Free space is then zero unless the minimum applies.
  const float container_main = known(main_size) ? main_size : std::max(used, or_zero(min_main));

  // Flexible lengths: grow into free space or shrink out of overflow, freezing items at their minimum.
  const float free0 = container_main - used;
  // The tolerance keeps float noise from starting a round of flexing.
  if (count > 0 && std::fabs(free0) > 0.001f) {
    const bool growing = free0 > 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
      Scratch::Item& it = items(i);
      it.frozen = growing ? it.main > it.basis || c.tree.nodes[it.node].style.grow <= 0.0f
                          : c.tree.nodes[it.node].style.shrink <= 0.0f;
      if (!growing && !it.frozen && !known(it.min_main)) {
        // The automatic minimum: the item's narrowest content.
        const Style& cs = c.tree.nodes[it.node].style;
        const glm::vec2 size = row ? measure(c, it.node, kNaN, it.cross, inner_w, inner_h, 0.0f, avail_h)
                                   : measure(c, it.node, it.cross, kNaN, inner_w, inner_h, known(it.cross) ? it.cross : avail_w, 0.0f);
        const Frame cf = frame_of(c, cs, inner_w);
        it.min_main = std::max(row ? size.x : size.y, row ? cf.x() : cf.y());
      }
      // Flexing starts from the basis even where main was raised to the minimum; when shrinking,
      // the clamp below brings the minimum back.
      if (!it.frozen) it.main = it.basis;
    }
    // Each further round needs an item newly frozen at its minimum, so count + 1 rounds are
    // enough. Shrinking two items of basis 80 into 100, with minimums 60 and 0: the first round
    // gives 50 each, and the first item is frozen at 60. The second round has 100 - 60 - 80 = -40
    // left for the other item, which ends at 40.
    for (std::size_t round = 0; round <= count; ++round) {
      float remaining = container_main - (count > 1 ? gap * static_cast<float>(count - 1) : 0.0f);
      float weights = 0.0f;
      for (std::size_t i = 0; i < count; ++i) {
        const Scratch::Item& it = items(i);
        const Style& cs = c.tree.nodes[it.node].style;
        remaining -= it.margin_main[0] + it.margin_main[1] + (it.frozen ? it.main : it.basis);
        if (!it.frozen) weights += growing ? cs.grow : cs.shrink * it.basis;
      }
      // Reached when all items are frozen, or when the ones left have a basis of zero and nothing
      // to give up. It also guards the division below.
      if (weights <= 0.0f) break;
      bool clamped = false;
      for (std::size_t i = 0; i < count; ++i) {
        Scratch::Item& it = items(i);
        if (it.frozen) continue;
        const Style& cs = c.tree.nodes[it.node].style;
        // Shrinking is weighted by the basis too, so with equal factors a large item gives up more
        // pixels than a small one.
        const float share = (growing ? cs.grow : cs.shrink * it.basis) / weights;
        float target = it.basis + remaining * share;
        if (!growing && target < or_zero(it.min_main)) {
          target = or_zero(it.min_main);
          it.frozen = true;
          clamped = true;
        }
        if (growing && known(it.min_main) && target < it.min_main) target = it.min_main;
        it.main = target;
      }
      if (!clamped) break;
    }
  }

  // Cross sizes.
  float max_cross = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    Scratch::Item& it = items(i);
    const Style& cs = c.tree.nodes[it.node].style;
    float cross = resolve(c, row ? cs.height : cs.width, cross_size);
    if (!known(cross)) cross = it.cross;
    if (!known(cross)) {
      // The cross size is measured only after the main size is settled, because a text's height
      // depends on the width at which it wraps.
      const glm::vec2 size = row ? measure(c, it.node, it.main, kNaN, inner_w, inner_h, it.main, avail_h)
                                 : measure(c, it.node, kNaN, it.main, inner_w, inner_h, avail_w, it.main);
      cross = row ? size.y : size.x;
    }
    const float min_cross = resolve(c, row ? cs.min_height : cs.min_width, cross_size);
    if (known(min_cross)) cross = std::max(cross, min_cross);
    it.cross = cross;
    max_cross = std::max(max_cross, cross + it.margin_cross[0] + it.margin_cross[1]);
  }
  const float min_cross = row ? min_h : min_w;
  const float container_cross = known(cross_size) ? cross_size : std::max(max_cross, or_zero(min_cross));
  // The tallest item has now decided the cross size, so stretch items can be raised to it. Their
  // margins are taken off first to keep the outer size within the line.
  if (!known(cross_size)) {
    for (std::size_t i = 0; i < count; ++i) {
      Scratch::Item& it = items(i);
      const Style& cs = c.tree.nodes[it.node].style;
      if (self_align(s, cs) == Align::Stretch && !it.auto_cross[0] && !it.auto_cross[1] &&
          !known(resolve(c, row ? cs.height : cs.width, cross_size))) {
        it.cross = std::max(it.cross, container_cross - it.margin_cross[0] - it.margin_cross[1]);
      }
    }
  }

  if (place) {
    float total = count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
    int auto_margins = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Scratch::Item& it = items(i);
      total += it.main + it.margin_main[0] + it.margin_main[1];
      auto_margins += int(it.auto_main[0]) + int(it.auto_main[1]);
    }
    float free = container_main - total;
    float each_auto = 0.0f, offset = 0.0f, extra_gap = 0.0f;
    // Auto margins absorb the free space before justify sees it: with 40 free and two auto
    // margins, each gets 20. On overflow they get nothing.
    if (auto_margins > 0) {
      each_auto = std::max(0.0f, free) / static_cast<float>(auto_margins);
    } else {
      switch (s.justify) {
        case Justify::Start: break;
        // Free space may be negative here. Centred items then stick out equally at both ends, and
        // with End they stick out at the start.
        case Justify::Center: offset = free / 2.0f; break;
        case Justify::End: offset = free; break;
        case Justify::SpaceBetween:
          if (count > 1 && free > 0.0f) extra_gap = free / static_cast<float>(count - 1);
          break;
      }
    }
    const float origin_main = row ? f.pad[0] + f.bor[0] : f.pad[2] + f.bor[2];
    const float origin_cross = row ? f.pad[2] + f.bor[2] : f.pad[0] + f.bor[0];
    float cursor = origin_main + offset;
    float max_baseline = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
      Scratch::Item& it = items(i);
      const float w = row ? it.main : it.cross, h = row ? it.cross : it.main;
      // Lays out the whole subtree at the final size. It has to run before the baseline is read
      // below, since that is written only by a placing run.
      compute_node(c, it.node, w, h, inner_w, inner_h, w, h, true);
      cursor += it.margin_main[0] + (it.auto_main[0] ? each_auto : 0.0f);
      Scratch::Work& wk = c.s.work[it.node];
      (row ? wk.local.x : wk.local.y) = cursor;
      cursor += it.main + it.margin_main[1] + (it.auto_main[1] ? each_auto : 0.0f) + gap + extra_gap;
      const Style& cs = c.tree.nodes[it.node].style;
      if (row && self_align(s, cs) == Align::Baseline) {
        max_baseline = std::max(max_baseline, it.margin_cross[0] + wk.baseline);
      }
    }
    // A second pass is needed because baseline alignment depends on the largest baseline of the
    // whole line.
    for (std::size_t i = 0; i < count; ++i) {
      Scratch::Item& it = items(i);
      const Style& cs = c.tree.nodes[it.node].style;
      Scratch::Work& wk = c.s.work[it.node];
      const float room = container_cross - it.cross - it.margin_cross[0] - it.margin_cross[1];
      float pos = it.margin_cross[0];
      // Auto cross margins take precedence over the alignment: two centre the item, a leading one
      // pushes it to the end, and a trailing one leaves it at the start.
      if (it.auto_cross[0] && it.auto_cross[1]) {
        pos += room / 2.0f;
      } else if (it.auto_cross[0]) {
        pos += room;
      } else if (!it.auto_cross[1]) {
        switch (self_align(s, cs)) {
          case Align::End: pos += room; break;
          case Align::Center: pos += room / 2.0f; break;
          case Align::Baseline:
            // Moves each item down until its baseline meets the lowest one. Without margins,
            // baselines of 10 and 14 give positions 4 and 0. The margin is already part of
            // max_baseline, so it is replaced here and not added.
            if (row) pos = max_baseline - wk.baseline;
            break;
          default: break;
        }
      }
      (row ? wk.local.y : wk.local.x) = origin_cross + pos;
    }
    // The container's baseline: its first item's.
    Scratch::Work& self = c.s.work[n];
    self.baseline = 0.0f;
    if (count > 0) {
      const Scratch::Work& wk = c.s.work[items(0).node];
      self.baseline = wk.local.y + wk.baseline;
    }
  }
  // Drops this container's items, which restores the stack for the caller. References into the run
  // must not be used after this.
  c.s.items.resize(first);
  return row ? glm::vec2(container_main, container_cross) : glm::vec2(container_cross, container_main);
}

// N equal columns (each minmax(0, 1fr)); rows as tall as their tallest item.
glm::vec2 grid_layout(Ctx& c, std::uint32_t n, float inner_w, float inner_h, float min_w, float min_h, float avail_w,
                      const Frame& f, bool place) {
  const TreeNode& node = c.tree.nodes[n];
  const Style& s = node.style;
  // A column count of zero is treated as one, which also keeps the divisor below from being zero.
  const std::uint32_t columns = std::max<std::uint32_t>(1, s.grid_columns);
  const float col_gap = std::max(0.0f, or_zero(resolve(c, s.column_gap, inner_w)));
  const float row_gap = std::max(0.0f, or_zero(resolve(c, s.row_gap, inner_h)));
  float width = inner_w;
  if (!known(width)) {
    float widest = 0.0f;
    for (std::uint32_t k = 0; k < node.child_count; ++k) {
      const std::uint32_t ch = c.tree.children[node.first_child + k];
      if (!in_flow(c.tree.nodes[ch].style)) continue;
      // With an open width, every column is made as wide as the widest item. The parent sizes are
      // passed as NaN so that percentages stay undecided instead of depending on the width being
      // computed.
      widest = std::max(widest, measure(c, ch, kNaN, kNaN, kNaN, kNaN, avail_w, kNaN).x);
    }
    width = std::max(or_zero(min_w), widest * static_cast<float>(columns) + col_gap * static_cast<float>(columns - 1));
  }
  // Gaps come off before the split: a width of 320 with three columns and a gap of 10 gives (320 -
  // 20) / 3 = 100 per column.
  const float col_w = std::max(0.0f, (width - col_gap * static_cast<float>(columns - 1)) / static_cast<float>(columns));
  float height = 0.0f;
  std::uint32_t placed = 0;
  float row_h = 0.0f;
  const std::size_t first = c.s.parents.size();
  // Closes the current row, whose items lie on the parents stack from first upwards. Its height
  // must be final by then, because stretched items take it, and height still holds the row's top
  // edge. Nested grids restore the stack size, so the loop bound holds across compute_node.
  auto finish_row = [&](bool last) {
    if (place) {
      for (std::size_t i = first; i < c.s.parents.size(); ++i) {
        const std::uint32_t ch = c.s.parents[i];
        const Style& cs = c.tree.nodes[ch].style;
        Scratch::Work& wk = c.s.work[ch];
        float h = resolve(c, cs.height, inner_h);
        if (!known(h) && self_align(s, cs) == Align::Stretch) h = row_h;
        compute_node(c, ch, col_w, h, width, inner_h, col_w, row_h, true);
        const std::size_t column = (i - first);
        wk.local = {f.pad[0] + f.bor[0] + static_cast<float>(column) * (col_w + col_gap), f.pad[2] + f.bor[2] + height};
      }
    }
    c.s.parents.resize(first);
    height += row_h + (last ? 0.0f : row_gap);
    row_h = 0.0f;
  };
  std::uint32_t in_row = 0;
  for (std::uint32_t k = 0; k < node.child_count; ++k) {
    const std::uint32_t ch = c.tree.children[node.first_child + k];
    const Style& cs = c.tree.nodes[ch].style;
    if (!in_flow(cs)) continue;
    float h = resolve(c, cs.height, inner_h);
    // Measured at the column's width, so that wrapped text reports the height it will really have.
    if (!known(h)) h = measure(c, ch, col_w, kNaN, width, inner_h, col_w, kNaN).y;
    row_h = std::max(row_h, h);
    c.s.parents.push_back(ch);
    ++placed;
    if (++in_row == columns) {
      in_row = 0;
      finish_row(false);
    }
  }
  if (in_row > 0) finish_row(true);
  else if (placed > 0) height -= row_gap;
  if (place) c.s.work[n].baseline = 0.0f;
  const float content_h = known(inner_h) ? inner_h : std::max(height, or_zero(min_h));
  return {width, content_h};
}

// Places the absolute children against this node's padding box, meaning its size less the borders.
// It needs the final size, because offsets from the right and bottom are counted back from it.
void place_absolute(Ctx& c, std::uint32_t n, glm::vec2 size, const Frame& f) {
  const TreeNode& node = c.tree.nodes[n];
  const Style& s = node.style;
  const float cb_w = size.x - f.bor[0] - f.bor[1];
  const float cb_h = size.y - f.bor[2] - f.bor[3];
  for (std::uint32_t k = 0; k < node.child_count; ++k) {
    const std::uint32_t ch = c.tree.children[node.first_child + k];
    const Style& cs = c.tree.nodes[ch].style;
    if (cs.display == Display::None || !absolute(cs)) continue;
    float m[4];
    margins_of(c, cs, cb_w, m);
    for (float& v : m) v = or_zero(v);
    const float l = resolve(c, cs.left, cb_w), r = resolve(c, cs.right, cb_w);
    const float t = resolve(c, cs.top, cb_h), b = resolve(c, cs.bottom, cb_h);
    float w = resolve(c, cs.width, cb_w), h = resolve(c, cs.height, cb_h);
    // Two opposite offsets decide an open size: in a box 200 wide, left 10 and right 30 without
    // margins give a width of 160.
    if (!known(w) && known(l) && known(r)) w = std::max(0.0f, cb_w - l - r - m[0] - m[1]);
    if (!known(h) && known(t) && known(b)) h = std::max(0.0f, cb_h - t - b - m[2] - m[3]);
    // With an open size, this is the room the content may fill, and thus the width at which a text
    // wraps.
    const float room_w = known(w) ? w : std::max(0.0f, cb_w - or_zero(l) - or_zero(r) - m[0] - m[1]);
    const float room_h = known(h) ? h : std::max(0.0f, cb_h - or_zero(t) - or_zero(b) - m[2] - m[3]);
    const glm::vec2 got = compute_node(c, ch, w, h, cb_w, cb_h, room_w, room_h, true);
    Scratch::Work& wk = c.s.work[ch];
    const float inner_w = size.x - f.x(), inner_h = size.y - f.y();
    // Without offsets the node sits where the container's alignment would put a sole item.
    const bool row = s.direction == Direction::Row;
    auto static_pos = [&](bool horizontal, float room) {
      // The horizontal axis is the main one in a row and the cross one in a column, which decides
      // whether justify or the alignment applies.
      const bool main = horizontal == row;
      if (main) {
        switch (s.justify) {
          case Justify::Center: return room / 2.0f;
          case Justify::End: return room;
          default: return 0.0f;
        }
      }
      switch (self_align(s, cs)) {
        case Align::Center: return room / 2.0f;
        case Align::End: return room;
        default: return 0.0f;
      }
    };
    // Left wins when both offsets are given, as top does below. The right-hand case needs the
    // computed width: in a box 200 wide with a border of 2, right 10 and a width of 50 give x =
    // 138.
    if (known(l)) wk.local.x = f.bor[0] + l + m[0];
    else if (known(r)) wk.local.x = size.x - f.bor[1] - r - m[1] - got.x;
    else wk.local.x = f.bor[0] + f.pad[0] + m[0] + static_pos(true, inner_w - got.x - m[0] - m[1]);
    if (known(t)) wk.local.y = f.bor[2] + t + m[2];
    else if (known(b)) wk.local.y = size.y - f.bor[3] - b - m[3] - got.y;
    else wk.local.y = f.bor[2] + f.pad[2] + m[2] + static_pos(false, inner_h - got.y - m[2] - m[3]);
  }
}

// Resolves one node's outer size and, with place set, writes its results and those of its subtree.
// The minimum is never less than padding plus border, so subtracting the frame from a decided size
// cannot go negative.
glm::vec2 compute_node(Ctx& c, std::uint32_t n, float known_w, float known_h, float parent_w, float parent_h,
                       float avail_w, float avail_h, bool place) {
  const TreeNode& node = c.tree.nodes[n];
  const Style& s = node.style;
  const Frame f = frame_of(c, s, parent_w);
  float w = known(known_w) ? known_w : resolve(c, s.width, parent_w);
  float h = known(known_h) ? known_h : resolve(c, s.height, parent_h);
  const float min_w = std::max(or_zero(resolve(c, s.min_width, parent_w)), f.x());
  const float min_h = std::max(or_zero(resolve(c, s.min_height, parent_h)), f.y());
  if (known(w)) w = std::max(w, min_w);
  if (known(h)) h = std::max(h, min_h);

  // A size decided on both axes needs no look at the content, which ends many measuring runs
  // early. A placing run must go on, as the children still need their positions.
  if (!place && known(w) && known(h)) return {w, h};
  glm::vec2 size;
  if (node.content != kNoIndex) {
    // The text's width limit is the decided width, else the available room, less the frame. NaN is
    // passed on as no limit.
    float limit = known(w) ? w - f.x() : (known(avail_w) ? avail_w - f.x() : kNaN);
    if (known(limit)) limit = std::max(0.0f, limit);
    const Measured m = c.pass.measure ? c.pass.measure(c.pass.context, node.content, limit) : Measured{};
    size = {known(w) ? w : std::max(min_w, m.size.x + f.x()), known(h) ? h : std::max(min_h, m.size.y + f.y())};
    if (place) c.s.work[n].baseline = f.pad[2] + f.bor[2] + m.baseline;
  } else {
    const float inner_w = known(w) ? w - f.x() : kNaN;
    const float inner_h = known(h) ? h - f.y() : kNaN;
    const float room_w = known(inner_w) ? inner_w : (known(avail_w) ? std::max(0.0f, avail_w - f.x()) : kNaN);
    const float room_h = known(inner_h) ? inner_h : (known(avail_h) ? std::max(0.0f, avail_h - f.y()) : kNaN);
    // The containers work in content-box sizes, so the frame is taken off the sizes and minimums
    // here and added back afterwards. Passing the minimums down lets a container share out the
    // space they create among its children.
    const glm::vec2 content =
        s.display == Display::Grid
            ? grid_layout(c, n, inner_w, inner_h, min_w - f.x(), min_h - f.y(), room_w, f, place)
            : flex_layout(c, n, inner_w, inner_h, min_w - f.x(), min_h - f.y(), room_w, room_h, f, place);
    size = {known(w) ? w : std::max(min_w, content.x + f.x()), known(h) ? h : std::max(min_h, content.y + f.y())};
  }
  if (place) {
    Scratch::Work& wk = c.s.work[n];
    wk.size = size;
    place_absolute(c, n, size, f);
  }
  return size;
}

void finish(const Ctx& c, std::uint32_t n, glm::vec2 parent_origin, glm::vec2 parent_centre, std::vector<Box>& boxes) {
  const Scratch::Work& wk = c.s.work[n];
  const glm::vec2 origin = parent_origin + wk.local;
  Box& b = boxes[n];
  const glm::vec2 p0 = glm::round(origin), p1 = glm::round(origin + wk.size);
  b.position = p0;
  b.size = p1 - p0;
  b.baseline = std::round(wk.baseline);
  b.displayed = true;
  const glm::vec2 centre = (p0 + p1) * 0.5f;
  // Taken between rounded centres, so adding the offsets up from the root leads back to the
  // rounded boxes.
  b.offset = centre - parent_centre;
  const TreeNode& node = c.tree.nodes[n];
  for (std::uint32_t k = 0; k < node.child_count; ++k) {
    const std::uint32_t ch = c.tree.children[node.first_child + k];
    if (c.tree.nodes[ch].style.display == Display::None) continue;
    // The children get the unrounded origin, so rounding errors do not pile up with depth, but the
    // rounded centre for their offsets.
    finish(c, ch, origin, centre, boxes);
  }
}

}  // namespace

void compute(const Tree& tree, const std::vector<std::uint32_t>& roots, const Pass& pass, Scratch& scratch,
             std::vector<Box>& boxes) {
  scratch.work.resize(tree.nodes.size());
  // Cached sizes hold for one pass only: the keys say nothing of styles, content or scale, so
  // entries kept from an earlier pass could answer for a changed tree.
  for (Scratch::Work& w : scratch.work) {
    w.local = {0.0f, 0.0f};
    w.size = {0.0f, 0.0f};
    w.baseline = 0.0f;
    w.cache_used = 0;
    w.cache_next = 0;
  }
  // Nested containers push onto these stacks; with room for every node they never move.
  scratch.items.clear();
  // flex_layout holds references to its items across nested calls, and a reallocation would leave
  // them dangling. A node is on the stack at most once, as the child of one container, so the node
  // count bounds its depth.
  scratch.items.reserve(tree.nodes.size() + 1);
  scratch.parents.clear();
  scratch.parents.reserve(tree.nodes.size() + 1);
  boxes.resize(tree.nodes.size());
  // Resetting every box first leaves hidden nodes and their subtrees marked as not displayed,
  // because finish does not visit them.
  for (Box& b : boxes) b = Box{};
  Ctx c{tree, pass, scratch};
  for (std::size_t k = 0; k < roots.size(); ++k) {
    const std::uint32_t r = roots[k];
    const Style& s = tree.nodes[r].style;
    if (s.display == Display::None) continue;
    // Indexed by the place in roots and not by node, so a hidden root still uses up its entry.
    const glm::vec2 viewport = pass.root_viewports ? pass.root_viewports[k] : pass.viewport;
    const float vw = viewport.x, vh = viewport.y;
    float w = resolve(c, s.width, vw), h = resolve(c, s.height, vh);
    if (absolute(s)) {
      const float l = resolve(c, s.left, vw), rr = resolve(c, s.right, vw);
      const float t = resolve(c, s.top, vh), b = resolve(c, s.bottom, vh);
      if (!known(w) && known(l) && known(rr)) w = std::max(0.0f, vw - l - rr);
      if (!known(h) && known(t) && known(b)) h = std::max(0.0f, vh - t - b);
      const glm::vec2 got = compute_node(c, r, w, h, vw, vh, vw, vh, true);
      // Left and top win over right and bottom, and a root without offsets on an axis stays at
      // zero there. This is set after compute_node because the right and bottom cases need the
      // computed size.
      scratch.work[r].local = {known(l) ? l : (known(rr) ? vw - rr - got.x : 0.0f),
                               known(t) ? t : (known(b) ? vh - b - got.y : 0.0f)};
    } else {
      compute_node(c, r, w, h, vw, vh, vw, vh, true);
    }
    finish(c, r, {0.0f, 0.0f}, viewport * 0.5f, boxes);
  }
}

}  // namespace ui_layout
