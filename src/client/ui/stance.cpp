/*
 * Draws the short animated badge that announces a drone stance, computing its pixels on the CPU
 * for every frame it is shown. draw_stance_callout runs the countdown in UiState, turns it into a
 * progress p from 0 to 1, and hands p to stance_picture, which paints a ring and a disc of dots
 * whose brighter dots form the stance's emblem. The image is stored under one fixed id, and the
 * label takes the same colour and fade. Stance numbers above 2 are treated as 2 throughout.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "client/ui/update.h"
#include "engine/engine/engine.h"

namespace ui {

namespace {

constexpr int SIDE = 160;

struct StanceLook {
  std::string_view label;
  float rgb[3];
};
constexpr std::array<StanceLook, 3> STANCES = {{
    {"OFFENSIVE", {0.28f, 0.55f, 1.0f}}, {"OBJECTIVE", {0.22f, 0.86f, 0.42f}}, {"DEFENSIVE", {0.95f, 0.28f, 0.24f}}}};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The shield's half width at height y: a constant 0.6 above zero, then a curve closing to a point
// at -0.78. At y = -0.39 it is (1 - 0.5^1.8) * 0.6, about 0.43. The max keeps it from going
// negative below the point.
float half_width(float y) { return y > 0.0f ? 0.6f : std::max(1.0f - std::pow(y / -0.78f, 1.8f), 0.0f) * 0.6f; }

bool in_shield(float u, float v, float k) {
  const float y = v / k, x = u / k;
  return y >= -0.78f && y <= 0.62f && std::fabs(x) <= half_width(y);
}

// Tests a point in disc units, with u to the right, v upward and the dot area's radius as 1.
bool in_emblem(std::uint8_t stance, float u, float v) {
  switch (stance) {
    case 0: {
      // Turns the axes by 45 degrees: a runs along the up-right diagonal and b is the distance
      // from it, so one test covers both sides. The tests below are a tapering blade, a crossbar,
      // a grip and a round end.
      const float a = (u + v) * 0.70710677f, b = std::fabs((u - v) * 0.70710677f);
      if (a >= -0.2f && a <= 0.8f && b <= std::min((0.8f - a) / 0.26f, 1.0f) * 0.15f) return true;
      if (b <= 0.34f && a >= -0.34f && a <= -0.2f) return true;
      if (a >= -0.62f && a <= -0.34f && b <= 0.08f) return true;
      return std::hypot(b, a + 0.7f) <= 0.11f;
    }
    case 1: {
      if (u >= -0.54f && u <= -0.44f && v >= -0.76f && v <= 0.62f) return true;
      if (std::hypot(u + 0.49f, v - 0.68f) <= 0.085f) return true;
      const float w = u + 0.44f;
      if (w < 0.0f || w > 1.0f) return false;
      // The same wave shifts the lower and upper edges, so the flag keeps a height of 0.6 along
      // its length.
      const float c = 0.08f * std::sin(5.2f * w);
      return v >= c - 0.02f && v <= c + 0.58f;
    }
    default: {
      const float vv = v + 0.06f;
      const bool outer = in_shield(u, vv, 1.0f), middle = in_shield(u, vv, 0.8f), inner = in_shield(u, vv, 0.62f);
      // Leaves out the band between the 0.8 and 0.62 shields, giving a rim, a gap and a solid
      // core.
      return outer && (!middle || inner);
    }
  }
}

struct Px {
  float c[3] = {0, 0, 0};
  float a = 0.0f;
  // Lays a colour of opacity x over the pixel, keeping colour unmultiplied by alpha. Over a = 0.4,
  // x = 0.5 gives a = 0.7, with the old colour weighted 0.2 / 0.7 and the new 0.5 / 0.7. The early
  // return avoids dividing by zero while both are transparent.
  void over(const float col[3], float x) {
    const float na = (1.0f - x) * a + x;
    if (na <= 0.0f) return;
    for (int i = 0; i < 3; ++i) c[i] = (c[i] * a * (1.0f - x) + col[i] * x) / na;
    a = na;
  }
};

std::int32_t nearest(float v) { return static_cast<std::int32_t>(std::round(v)); }

}  // namespace

std::vector<std::uint8_t> stance_picture(std::uint8_t stance, float p) {
  const StanceLook& look = STANCES[std::min<std::uint8_t>(stance, 2)];
  const float* C = look.rgb;
  // Opaque until p = 0.74, then a linear fade: p = 0.87 gives 0.5. draw_stance_callout repeats
  // this formula for the label, so the two must change together.
  const float A = p < 0.74f ? 1.0f : clamp01((1.0f - p) / 0.26f);
  // Places a scan line at row -s, which climbs from row 156 to row 3 over the first half; at p =
  // 0.25 it is at 79.5, the centre. Its glow weakens from p = 0.44 and is gone at 0.5.
  const float s = std::min(2.0f * p, 1.0f) * 153.0f - 156.0f;
  const float k = std::min((1.0f - 2.0f * p) / 0.12f, 1.0f);
  float light[3], dark[3];
  for (int i = 0; i < 3; ++i) {
    light[i] = std::min(C[i] + 0.55f * (1.0f - C[i]), 1.0f);
    dark[i] = std::min(0.5f * C[i], 1.0f);
  }
  std::vector<std::uint8_t> out(SIDE * SIDE * 4);
  for (int y = 0; y < SIDE; ++y) {
    // Snaps the row to a grid of dots 5 pixels apart, centred on the picture; row 90 gives h = 2
    // and a dot centre at 89.5.
    const std::int32_t h = nearest((static_cast<float>(y) - 79.5f) / 5.0f);
    const float cy = 5.0f * static_cast<float>(h) + 79.5f;
    const float t = clamp01((s + static_cast<float>(y) + 1.5f) / 3.0f);
    const float gz = (s + static_cast<float>(y)) / 1.8f;
    const float g = clamp01(std::exp(-gz * gz) * 0.6f * k);
    // The start delay grows from 0 at the bottom of the dot area to 0.84 at its top, so the dots
    // light upward.
    const float e = (149.1f - cy) / 139.2f * 0.84f;
    for (int x = 0; x < SIDE; ++x) {
      Px px;
      const std::int32_t q = nearest((static_cast<float>(x) - 79.5f) / 5.0f);
      const float cx = 5.0f * static_cast<float>(q) + 79.5f;
      if (std::hypot(cx - 79.5f, cy - 79.5f) <= 69.6f) {
        // Hashes the grid cell into r, from 0 up to but not including 1. Every pixel of a dot gets
        // the same r in each frame, so its timing stays steady. The unsigned casts make negative
        // cells and overflow wrap in a defined way.
        std::uint32_t n = (static_cast<std::uint32_t>(h) * 668265263u) ^ (static_cast<std::uint32_t>(q) * 374761393u);
        n ^= n >> 13;
        n *= 1274126177u;
        const float r = static_cast<float>((n ^ (n >> 16)) & 0xFFFFu) / 65536.0f;
        const float u = 5.0f * static_cast<float>(q) / 69.6f, v = -5.0f * static_cast<float>(h) / 69.6f;
        const float E = in_emblem(stance, u, v) ? 1.0f : 0.22f;
        const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        const float edge = clamp01((2.3f - d) / 1.2f);
        const float gl = std::max(1.0f - 0.25f * d, 0.0f);
        const float glow = gl * gl * 0.35f;
        // The dot's own progress: dark below 0, flickering up to 0.35, then settling from full
        // brightness to its emblem level E by 1. With r = 0, the centre row starts at p = 0.42 and
        // settles at 0.64.
        const float z = (p - (0.07f * r + e)) / 0.22f;
        float K = 0.0f, J = 0.0f;
        if (z >= 0.0f && z < 0.35f) {
          const float m = 4.0f * r + 11.0f * z;
          if (m - std::floor(m) > 0.4f) {
            K = std::max(E, 0.6f);
            J = 0.525f;
          }
        } else if (z >= 0.35f) {
          const float w = 1.0f - std::min((z - 0.35f) / 0.65f, 1.0f);
          K = (1.0f - E) * w + E;
          J = 0.525f * w;
        }
        px.over(dark, std::min(0.1f * edge, 1.0f));
        if (K > 0.0f) {
          const float o = J + (E >= 1.0f ? 0.35f : 0.0f);
          float dot[3];
          for (int i = 0; i < 3; ++i) dot[i] = std::min(C[i] + o * (1.0f - C[i]), 1.0f);
          px.over(dot, std::min(glow * K, 1.0f));
          px.over(dot, clamp01(edge * K));
        }
      }
      const float D = std::hypot(static_cast<float>(x) - 79.5f, static_cast<float>(y) - 79.5f);
      // Distance from the ring's centre line at radius 74.8. The ring is solid within 1.1 pixels
      // and gone at 2.3; t lifts it from 0.3 to full strength once the scan line has passed.
      const float j = std::fabs(D - 74.8f);
      float ring[3];
      for (int i = 0; i < 3; ++i) ring[i] = std::min(C[i] + 0.2f * t * (1.0f - C[i]), 1.0f);
      px.over(ring, clamp01(std::exp(-std::max(j - 1.7f, 0.0f) / 2.2f) * 0.4f * t));
      px.over(ring, clamp01((2.3f - j) / 1.2f) * (0.7f * t + 0.3f));
      if (p < 1.0f && D < 73.1f && g > 0.0f) px.over(light, g);
      std::uint8_t* o = &out[static_cast<std::size_t>(y * SIDE + x) * 4];
      for (int i = 0; i < 3; ++i) o[i] = static_cast<std::uint8_t>(std::clamp(px.c[i] * 255.0f, 0.0f, 255.0f));
      o[3] = static_cast<std::uint8_t>(std::clamp(px.a * A * 255.0f, 0.0f, 255.0f));
    }
  }
  return out;
}

void draw_stance_callout(ecs::World& world) {
  UiState& st = world.resource_mut<UiState>().bypass();
  // The countdown also runs while the menu is open, so a callout can expire unseen.
  if (st.stance_callout_time > 0.0f) {
    st.stance_callout_time = std::max(0.0f, st.stance_callout_time - world.resource<ecs::Time>().delta_secs());
  }
  const bool shown = st.stance_callout_time > 0.0f && !st.menu_open;
  std::size_t count = 0;
  ecs::Entity badge;
  world.query<ecs::Entity, const StanceCallout>().each([&](ecs::Entity e, const StanceCallout&) {
    badge = e;
    ++count;
  });
  if (count != 1) return;
  const ui_layout::Visible want{shown ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden};
  // Written before the early return below, so the badge is also hidden on the frame the time runs
  // out.
  if (ecs::Mut<ui_layout::Visible> v = world.get_mut<ui_layout::Visible>(badge)) v.set_if_neq(want);
  if (!shown) return;
  // Progress covers the last second: any longer time left holds p at 0.
  const float p = clamp01(1.0f - st.stance_callout_time);
  const float A = p < 0.74f ? 1.0f : clamp01((1.0f - p) / 0.26f);
  render::Image img;
  img.size = {SIDE, SIDE};
  img.format = render::TextureFormat::Rgba8Srgb;
  img.generate_mips = false;
  img.data = stance_picture(st.drone_stance, p);
  auto& images = world.resource_mut<engine::Assets>().bypass().images;
  auto& ids = world.resource_mut<ui_layout::ImageIds>().bypass().images;
  auto it = ids.find(STANCE_CALLOUT_ID);
  // Replaces the picture under its existing handle when there is one, so repeated frames do not
  // add new images.
  if (it != ids.end() && images.contains(it->second)) {
    *images.edit(it->second) = std::move(img);
  } else {
    ids[STANCE_CALLOUT_ID] = images.add(std::move(img));
  }
  const StanceLook& look = STANCES[std::min<std::uint8_t>(st.drone_stance, 2)];
  const Color color = rgba(look.rgb[0], look.rgb[1], look.rgb[2], A);
  world.query<const StanceCalloutLabel, ui_layout::Text>().each([&](const StanceCalloutLabel&, ecs::Mut<ui_layout::Text> t) {
    set_text_if_changed(t, look.label);
    if (!(t.get().color == color)) t->color = color;
  });
}

}  // namespace ui
