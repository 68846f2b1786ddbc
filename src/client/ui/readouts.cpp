/*
 * Keeps the menu and HUD in step with UiState, the clock and the window size: setting labels,
 * brand cursor, hero readout, scope picture and panel transparency. The updating functions read
 * resources, find their nodes through marker components and compare before they write, while the
 * others only turn numbers into words, sizes or pixels. HeroRefresh and HudFade are private
 * resources, inserted on first use, that carry state from one call to the next.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "client/ui/scope_readout.h"
#include "client/ui/tree.h"
#include "client/ui/update.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"

namespace ui {

// Gives 0 when there is no RealTime resource, which leaves the brand cursor lit and the hero text
// at its first refresh.
float real_seconds(const ecs::World& world) {
  const ecs::RealTime* real = world.get_resource<ecs::RealTime>();
  return real ? real->elapsed_secs() : 0.0f;
}

namespace {

constexpr std::array<std::string_view, 4> LOOK_LABELS = {"CLEAN", "DITHER", "TERMINAL", "UNSCOPED"};

// An out-of-range look falls back to entry 0, so the index cannot run past the table.
std::string_view look_label(std::uint8_t look) { return LOOK_LABELS[look < LOOK_LABELS.size() ? look : 0]; }

template <class M>
void write_marked(ecs::World& w, std::string_view words) {
  w.query<const M, ui_layout::Text>().each([&](const M&, ecs::Mut<ui_layout::Text> t) { set_text_if_changed(t, words); });
}

// The result points into the caller's buffer and lasts only until that buffer is written again.
// snprintf returns the length it wanted, not the length it stored, so the clamp to 15 keeps the
// view inside the buffer and turns an error into empty text. 0.75 gives "75%".
std::string_view percent(float value, char (&buf)[16]) {
  const int n = std::snprintf(buf, sizeof buf, "%ld%%", std::lround(value * 100.0f));
  return {buf, static_cast<std::size_t>(std::clamp(n, 0, 15))};
}

}  // namespace

void update_graphics_values(ecs::World& world) {
  const UiState& st = world.resource<UiState>();
  char buf[16];
  write_marked<LookValue>(world, look_label(st.look));
  write_marked<MenuLookValue>(world, look_label(st.menu_look));
  // Both percentages share buf, so each view must be used up before the next percent call.
  write_marked<HudScaleValue>(world, percent(st.hud_scale, buf));
  write_marked<HudOpacityValue>(world, percent(st.hud_opacity, buf));
}

// Either dimension alone can make a window small: 1280 by 680 counts as small for its height,
// while exactly 1200 by 700 does not.
float brand_cursor_size(MenuScreen screen, std::optional<glm::vec2> window) {
  if (!window) return 56.0f;
  const bool small = window->x < 1200.0f || window->y < 700.0f;
  switch (screen) {
    case MenuScreen::Title: return small ? 48.0f : 72.0f;
    case MenuScreen::Servers:
    case MenuScreen::Connecting: return small ? 26.0f : 36.0f;
    case MenuScreen::Settings:
    case MenuScreen::Controls:
    case MenuScreen::Arsenal:
    case MenuScreen::Graphics:
    case MenuScreen::Maps: return small ? 26.0f : 30.0f;
    case MenuScreen::Pause: return 36.0f;
    case MenuScreen::Rooms:
    case MenuScreen::Solo:
    case MenuScreen::Lobby: return small ? 26.0f : 34.0f;
    case MenuScreen::Play: return small ? 28.0f : 36.0f;
  }
  return 56.0f;
}

void blink_brand_cursor(ecs::World& world) {
  const float t = real_seconds(world);
  // Lit for the first 0.55 of each second. The dark phase changes only alpha, so the span keeps
  // its text and size.
  const bool lit = t - std::floor(t) < 0.55f;
  const Color color = rgba(0.24f, 0.82f, 0.78f, lit ? 0.9f : 0.0f);
  // The surface is the window in physical pixels; the game runs at a window scale factor of 1.
  const glm::vec2 window = world.resource<ui_layout::UiSurface>().size;
  const float size = brand_cursor_size(world.resource<UiState>().screen, window);
  world.query<const BrandCursor, ui_layout::TextSpan>().each([&](const BrandCursor&, ecs::Mut<ui_layout::TextSpan> s) {
    if (!(s.get().color == color)) s->color = color;
    if (s.get().size != size) s->size = size;
  });
}

// Kinds 1 and 2 show the two coordinates of the point, hence the index kind - 1. Any kind from 3
// up shows map and theme.
void hero_value_text(std::uint8_t kind, const ScopeReadout& readout, const UiState& st, std::string& out) {
  out.clear();
  switch (kind) {
    case 0: out = readout.pointer ? "ON" : readout.sweeping ? "AUTO-SWEEP" : "OFF"; return;
    case 1:
    case 2: {
      if (!readout.point) {
        out = "----";
        return;
      }
      const float v = (*readout.point)[kind - 1];
      // Non-finite and negative values become 0. With 0.0 as the first argument, max also turns a
      // rounded -0.0 into plain zero, which would otherwise print with a minus sign.
      const double rounded = std::isfinite(v) ? std::max(0.0, std::round(static_cast<double>(v))) : 0.0;
      char buf[24];
      // Pads to at least four digits: 37.4 gives "0037" and 12345 stays whole. The 1e15 cap is 16
      // digits, which fits the buffer.
      const int n = std::snprintf(buf, sizeof buf, "%04.0f", std::min(rounded, 1e15));
      out.assign(buf, static_cast<std::size_t>(std::clamp(n, 0, 23)));
      return;
    }
    default: {
      out.assign(map_title(static_cast<MapId>(std::min<std::uint8_t>(st.map, maps::MAP_COUNT - 1))));
      out.append(" / ");
      const std::string_view theme = st.theme_label;
      out.append(theme.starts_with("FUTURE") ? std::string_view("AFTER DARK") : theme);
      return;
    }
  }
}

namespace {
// An empty last means no refresh has happened yet, so the first visible call writes at once. The
// scratch string is reused between refreshes.
struct HeroRefresh {
  std::optional<float> last;
  std::string scratch;
};
}  // namespace

// Visibility is settled on each call, ahead of the time limit, so hiding and showing are not
// delayed. The limit holds back only the text.
void update_hero_readout(ecs::World& world) {
  const UiState& st = world.resource<UiState>();
  const ScopeReadout* found = world.get_resource<ScopeReadout>();
  const ScopeReadout readout = found ? *found : ScopeReadout{};
  const bool shown = st.menu_open && st.full_menu && readout.visible;
  const ui_layout::Visible want{shown ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden};
  world.query<const HeroReadout, ui_layout::Visible>().each(
      [&](const HeroReadout&, ecs::Mut<ui_layout::Visible> v) { v.set_if_neq(want); });
  if (!shown) return;
  if (!world.has_resource<HeroRefresh>()) world.insert_resource(HeroRefresh{});
  HeroRefresh& refresh = world.resource_mut<HeroRefresh>().bypass();
  const float now = real_seconds(world);
  if (refresh.last && now - *refresh.last < 0.1f) return;  // ten refreshes a second are enough to read
  refresh.last = now;
  world.query<const HeroReadoutValue, ui_layout::TextSpan>().each(
      [&](const HeroReadoutValue& k, ecs::Mut<ui_layout::TextSpan> s) {
        hero_value_text(k.index, readout, st, refresh.scratch);
        if (s.get().text != refresh.scratch) s->text = refresh.scratch;
      });
}

// Caps the width at 3840 and scales the height by the same ratio: 5120 by 1440 gives 3840 by 1080.
// Neither side is ever 0.
glm::uvec2 scope_texture_size(std::uint32_t physical_width, glm::vec2 logical) {
  const std::uint32_t w = physical_width == 0 ? 1u : std::min<std::uint32_t>(physical_width, 3840u);
  const double h = std::round(static_cast<double>(logical.y) * w / std::max(static_cast<double>(logical.x), 1.0));
  std::uint32_t hh = 0;
  // Converting NaN or an out-of-range double to an integer is undefined, so those cases are
  // settled before the cast.
  if (std::isnan(h) || h <= 0.0) hh = 0;
  else if (h >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) hh = std::numeric_limits<std::uint32_t>::max();
  else hh = static_cast<std::uint32_t>(h);
  return {w, hh == 0 ? 1u : hh};
}

// Draws four bytes per pixel, with alpha last: a see-through disc with a crosshair, a shaded ring
// round it and opaque black beyond. Measurements follow the shorter side m, within limits; at m =
// 1080 the ring is 30 wide and spans radii 461.4 to 491.4.
render::Image scope_overlay(glm::uvec2 size) {
  render::Image img;
  img.size = size;
  img.generate_mips = false;
  img.data.assign(static_cast<std::size_t>(size.x) * size.y * 4, 0);
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  const float m = std::min(w, h);
  const float tick_start = std::clamp(0.022f * m, 14.0f, 24.0f);
  const float spacing = std::clamp(0.024f * m, 16.0f, 26.0f);
  // Pixel centres lie 0.5 from the middle on an even-sized side, so the minimum of 0.7 keeps the
  // crosshair from vanishing.
  const float half_width = std::clamp(0.0011f * m, 0.7f, 1.35f);
  const float ring = std::clamp(0.028f * m, 16.0f, 30.0f);
  const float r0 = 0.455f * m;
  const float inner = r0 - ring;
  const float line_end = inner - 1.0f;
  auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  std::uint8_t* p = img.data.data();
  for (std::uint32_t y = 0; y < size.y; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - h / 2.0f;
    for (std::uint32_t x = 0; x < size.x; ++x, p += 4) {
      const float dx = static_cast<float>(x) + 0.5f - w / 2.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // g runs from 0 at the ring's inner edge to 1 at its outer edge; -1 marks pixels off the
      // ring.
      const float g = inner < d && d < r0 + 1.2f ? std::clamp((d - inner) / (ring + 1.2f), 0.0f, 1.0f) : -1.0f;
      const std::uint8_t ring_alpha = g >= 0.0f ? channel(55.0f * g + 200.0f) : 0;
      // A ramp one pixel wide, centred on r0, softens the outer edge.
      const std::uint8_t outer_alpha = channel(std::clamp(d - r0 + 0.5f, 0.0f, 1.0f) * 255.0f);
      const bool on_vertical = std::abs(dx) < half_width, on_horizontal = std::abs(dy) < half_width;
      const float along = on_vertical ? std::abs(dy) : on_horizontal ? std::abs(dx) : 0.0f;
      std::uint8_t line_alpha = 0;
      // Past tick_start, a stretch of 1.15 pixels at each multiple of spacing is drawn a little
      // more opaque, which makes the ticks.
      if (d < line_end && (on_vertical || on_horizontal))
        line_alpha = along > tick_start && std::fmod(along, spacing) < 1.15f ? 235 : 205;
      p[3] = std::max({ring_alpha, outer_alpha, line_alpha});
      // Pixels that are almost fully covered stay black. The inner 18 percent of the ring gets a
      // brighter rim.
      if (outer_alpha <= 249 && g >= 0.0f) {
        const float k = g < 0.18f ? 38.0f : 8.0f * g + 10.0f;
        p[0] = channel(k);
        p[1] = channel(k + 3.0f);
        p[2] = channel(k + 5.0f);
      }
    }
  }
  return img;
}

// The first ScopeTexture node found supplies the image id. The picture is redrawn only when the
// stored image is absent or has another size, as drawing visits each pixel.
void resize_scope(ecs::World& world) {
  std::optional<ui_layout::ImageId> id;
  world.query<const ScopeTexture, const ui_layout::ImageNode>().each([&](const ScopeTexture&, const ui_layout::ImageNode& n) {
    if (!id) id = n.id;
  });
  if (!id) return;
  const glm::vec2 window = world.resource<ui_layout::UiSurface>().size;
  const glm::uvec2 size = scope_texture_size(static_cast<std::uint32_t>(std::max(window.x, 0.0f)), window);
  auto& ids = world.resource_mut<ui_layout::ImageIds>().bypass().images;
  auto& images = world.resource_mut<engine::Assets>().bypass().images;
  const auto old = ids.find(*id);
  if (old != ids.end()) {
    const render::Image* image = images.get(old->second);
    if (image && image->size == size) return;
    images.remove(old->second);
  }
  // Nodes keep the same id; only the image behind it changes.
  ids[*id] = images.add(scope_overlay(size));
}

namespace {
struct HudFade {
  std::optional<float> applied;
  std::vector<ecs::Entity> queue;
};
}  // namespace

void fade_hud_panels(ecs::World& world) {
  const float o = world.resource<UiState>().hud_opacity;
  if (!world.has_resource<HudFade>()) world.insert_resource(HudFade{});
  HudFade& fade = world.resource_mut<HudFade>().bypass();
  if (fade.applied && *fade.applied == o) return;
  std::optional<ecs::Entity> root;
  std::size_t roots = 0;
  world.query<ecs::Entity, const HudRoot>().each([&](ecs::Entity e, const HudRoot&) {
    root = e;
    ++roots;
  });
  if (roots != 1) return;  // tried again next frame
  // Recorded only once a single root is found, so an earlier return leaves the fade still to be
  // done.
  fade.applied = o;
  fade.queue.clear();
  auto children = [&](ecs::Entity e) {
    if (const ecs::Children* kids = world.get<ecs::Children>(e))
      fade.queue.insert(fade.queue.end(), kids->list.begin(), kids->list.end());
  };
  children(*root);
  // Breadth-first walk over a queue that grows inside the loop. It goes by index because an
  // insertion can invalidate iterators.
  for (std::size_t i = 0; i < fade.queue.size(); ++i) {
    const ecs::Entity e = fade.queue[i];
    // Queued before the skip below, so descendants of a skipped entity are still faded.
    children(e);
    // These keep alphas of their own (the health fill, the banner, the feed rows, the stance callout).
    if (world.has<HealthFill>(e) || world.has<BannerValue>(e) || world.has<kill_feed::FeedRow>(e) ||
        world.has<StanceCallout>(e))
      continue;
    ecs::Mut<ui_layout::Background> bg = world.get_mut<ui_layout::Background>(e);
    ecs::Mut<ui_layout::BorderColor> edge = world.get_mut<ui_layout::BorderColor>(e);
    if (!bg && !edge) continue;
    HudPanelBase base;
    // Alphas are scaled from the first ones seen, not the current ones, so changes do not
    // compound: a base of 0.8 gives 0.4 at opacity 0.5, then 0.8 again at 1.
    if (const HudPanelBase* kept = world.get<HudPanelBase>(e)) {
      base = *kept;
    } else {
      base = {bg ? bg.get().color.a : 0.0f, edge ? edge.get().color.a : 0.0f};
      world.insert(e, base);
    }
    if (bg) {
      render::Color c = bg.get().color;
      c.a = base.background_alpha * o;
      bg.set_if_neq({c});
    }
    if (edge) {
      render::Color c = edge.get().color;
      c.a = base.border_alpha * o;
      edge.set_if_neq({c});
    }
  }
}

}  // namespace ui

