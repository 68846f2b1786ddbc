// The night city's three shader materials drawn by the renderer on single quads, checked against the
// same maths on the processor (each material's `fragment`): pixel by pixel where the shader is free of
// sine hashes, and by ratios of two pictures of the same pixels where the dust or turbulence would
// differ in its last bits between the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "client/midnight/door_field.h"
#include "client/midnight/shaft.h"
#include "client/midnight/windows.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/scene.h"

namespace midnight {
namespace {

constexpr glm::uvec2 kSize{160, 96};
constexpr float kFov = 0.7853982f;
constexpr float kOrthoHeight = 2.0f;

// A flat rectangle: its middle, unit right and up directions and full extents, and the UVs at its
// bottom-left and top-right corners (UVs are affine across it).
struct Quad {
  glm::vec3 centre{0.0f};
  glm::vec3 right{1, 0, 0};
  glm::vec3 up{0, 1, 0};
  glm::vec2 size{1.0f};
  glm::vec2 uv_bottom_left{0.0f, 1.0f};
  glm::vec2 uv_top_right{1.0f, 0.0f};
  glm::vec3 normal() const { return glm::normalize(glm::cross(right, up)); }
  glm::vec3 corner(float s, float t) const { return centre + (s - 0.5f) * size.x * right + (t - 0.5f) * size.y * up; }
  glm::vec2 uv(float s, float t) const {
    return {glm::mix(uv_bottom_left.x, uv_top_right.x, s), glm::mix(uv_bottom_left.y, uv_top_right.y, t)};
  }
};

render::Mesh quad_mesh(const Quad& q) {
  render::Mesh m;
  const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : st) {
    m.positions.push_back(q.corner(c[0], c[1]));
    m.normals.push_back(q.normal());
    m.uv0.push_back(q.uv(c[0], c[1]));
  }
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// Where the view through a pixel's centre meets the quad: the world point, its place on the quad
// (s, t in 0..1) and its UV.
struct Hit {
  glm::vec3 world;
  glm::vec2 st;
  glm::vec2 uv;
};

struct View {
  glm::vec3 eye{0.0f};
  bool orthographic = false;

  std::optional<Hit> hit(const Quad& q, float px, float py) const {
    const float x = (px + 0.5f) / kSize.x * 2 - 1, y = 1 - (py + 0.5f) / kSize.y * 2;
    const float aspect = static_cast<float>(kSize.x) / kSize.y;
    glm::vec3 origin = eye, dir(0, 0, -1);
    if (orthographic) {
      origin += glm::vec3(x * aspect * kOrthoHeight / 2, y * kOrthoHeight / 2, 0);
    } else {
      const float h = std::tan(kFov / 2);
      dir = glm::vec3(x * h * aspect, y * h, -1);
    }
    const glm::vec3 n = q.normal();
    const float t = glm::dot(q.centre - origin, n) / glm::dot(dir, n);
    const glm::vec3 w = origin + t * dir;
    const glm::vec3 from = w - q.corner(0, 0);
    const glm::vec2 st(glm::dot(from, q.right) / q.size.x, glm::dot(from, q.up) / q.size.y);
    if (st.x < 0.03f || st.x > 0.97f || st.y < 0.03f || st.y > 0.97f) return std::nullopt;
    return Hit{w, st, q.uv(st.x, st.y)};
  }

  render::Camera camera() const {
    render::Camera c;
    c.world = glm::translate(glm::mat4(1.0f), eye);
    if (orthographic) c.projection = render::Orthographic{0.0f, 100.0f, kOrthoHeight};
    else c.projection = render::Perspective{kFov, 0.1f, 100.0f};
    c.tonemapping = render::Tonemapping::None;
    return c;
  }
};

float encode(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}
float decode(std::uint8_t byte) {
  const float c = byte / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

glm::vec3 pixel(const render::Pixels& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  return {decode(p.rgba[i]), decode(p.rgba[i + 1]), decode(p.rgba[i + 2])};
}
float byte_error(const render::Pixels& p, int x, int y, glm::vec3 want) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  float worst = 0.0f;
  for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(p.rgba[i + k] - 255.0f * encode(want[k])));
  return worst;
}

// One item in the material over an optional black backdrop.
struct Scene {
  Quad quad;
  render::StandardMaterial material;
  View view;
  float time = 0.0f;
  std::optional<Quad> backdrop;
};

class ShaderQuads : public render::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (!door_.value) {
      door_ = render::register_material_extension(*renderer_, {"door_field", std::string(door_field::shader_source()), {}});
      shaft_ = render::register_material_extension(*renderer_, {"shaft", std::string(shaft::shader_source()), {}});
      windows_ = render::register_material_extension(*renderer_, {"windows", std::string(windows::shader_source()), {}});
    }
  }

  render::Pixels draw(const Scene& s) {
    render::test::Stores stores;
    render::Frame frame;
    frame.time = s.time;
    frame.ambient.brightness = 0.0f;
    const auto add = [&](const Quad& q, const render::StandardMaterial& m) {
      render::DrawItem item;
      item.mesh = stores.meshes.add(quad_mesh(q));
      item.material = stores.materials.add(m);
      item.casts_shadows = false;
      frame.items.push_back(item);
    };
    if (s.backdrop) {
      render::StandardMaterial black;
      black.unlit = true;
      black.base_color = render::kBlack;
      add(*s.backdrop, black);
    }
    add(s.quad, s.material);
    frame.cameras.push_back(s.view.camera());
    render::render_frame(*renderer_, stores.refs(), frame, kSize);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    return render::read_pixels(*renderer_);
  }

  static inline render::ExtensionId door_{}, shaft_{}, windows_{};
};

// ---- door field

constexpr glm::vec2 kDoorSize{2.32f, 3.42f};

// A door of the towers' size facing `normal` round +Y, centred at `centre`.
Quad door(glm::vec3 centre, float turn = 0.0f) {
  Quad q;
  q.centre = centre;
  q.right = {std::cos(turn), 0.0f, -std::sin(turn)};
  q.size = kDoorSize;
  return q;
}

// The door field without its turbulence (mist and filaments off): depth glow, rim, parallax of the
// rim through the layers and the hum are left, none of them read a sine hash of large numbers.
door_field::DoorField calm_field() {
  door_field::DoorField f = door_field::door_field_values();
  f.mist = {0, 0, 0, 1};
  f.filament = {0, 0, 0, 1};
  return f;
}

render::StandardMaterial door_material(render::ExtensionId id, const door_field::DoorField& field) {
  render::StandardMaterial m = door_field::material(id);
  m.extension = extension_data(id, field);
  return m;
}

// Pixels of the door that match the processor's colour within `tolerance` bytes, and all pixels compared.
struct Match {
  std::size_t close = 0, total = 0;
};

Match match_door(const render::Pixels& p, const Scene& s, const door_field::DoorField& field, float tolerance) {
  Match m;
  for (int y = 0; y < static_cast<int>(kSize.y); ++y)
    for (int x = 0; x < static_cast<int>(kSize.x); ++x) {
      const auto h = s.view.hit(s.quad, x, y);
      if (!h) continue;
      const glm::vec3 want = door_field::fragment(field, h->uv, h->world, s.quad.normal(), s.view.eye, s.time);
      ++m.total;
      m.close += byte_error(p, x, y, want) <= tolerance;
    }
  return m;
}

TEST_F(ShaderQuads, DoorFieldMatchesItsMathsHeadOnAndEdgeOn) {
  const door_field::DoorField field = calm_field();
  const struct {
    const char* name;
    Quad quad;
    glm::vec3 eye;
  } cases[] = {
      {"head-on", door({0.3f, 0.1f, -4.0f}), {0, 0, 0}},
      // Turned 87 degrees: its far half seen closer to edge-on than the 0.12 the ray is clamped at.
      {"edge-on", door({-0.15f, 0.0f, -3.0f}, 1.52f), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Scene s{c.quad, door_material(door_, field), View{c.eye}, 12.5f};
    const render::Pixels p = draw(s);
    const Match m = match_door(p, s, field, 3.0f);
    EXPECT_GT(m.total, 300u) << c.name;
    EXPECT_GE(m.close, m.total * 97 / 100) << c.name << ": " << m.close << " of " << m.total;
  }
  // Edge-on the depth part is held at 0.12: the layers slide at most depth / 0.12 sideways.
  const glm::vec3 grazing = door_field::fragment(field, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 1}, {100, 0, 1e-3f}, 1.0f);
  const glm::vec3 clamped = door_field::fragment(field, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 1}, {100, 0, 1.0f}, 1.0f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(grazing[k], clamped[k], 2e-3f) << k;
}

TEST_F(ShaderQuads, DoorSeedsFollowTheQuarterMetreGrid) {
  // The processor's seeds: one grid point, one seed; another grid point, another.
  EXPECT_EQ(door_field::seed({1.01f, 2.8f, 2.02f}), door_field::seed({1.1f, 0.0f, 2.05f}));
  EXPECT_NE(door_field::seed({1.01f, 2.8f, 2.02f}), door_field::seed({1.3f, 2.8f, 2.02f}));
  EXPECT_NE(door_field::seed({1.01f, 2.8f, 2.02f}), door_field::seed({1.01f, 2.8f, 2.3f}));
  // Drawn: the same door seen the same way from the same offset, at centres on one grid point, looks
  // the same; on the next grid point its field differs.
  const door_field::DoorField field = door_field::door_field_values();
  const auto picture = [&](glm::vec3 centre) {
    return draw(Scene{door(centre), door_material(door_, field), View{centre + glm::vec3(0.0f, 0.0f, 4.0f)}, 3.0f});
  };
  const render::Pixels a = picture({1.01f, 0.0f, 2.02f}), b = picture({1.1f, 0.0f, 2.05f}), c = picture({1.3f, 0.0f, 2.02f});
  const auto mean_difference = [](const render::Pixels& x, const render::Pixels& y) {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.rgba.size(); ++i) sum += std::abs(x.rgba[i] - y.rgba[i]);
    return sum / static_cast<double>(x.rgba.size());
  };
  EXPECT_LT(mean_difference(a, b), 0.5);
  EXPECT_GT(mean_difference(a, c), 2.0);
}

TEST_F(ShaderQuads, DoorFieldClockWrapsEveryQuarterHour) {
  const door_field::DoorField field = door_field::door_field_values();
  const auto picture = [&](float time) { return draw(Scene{door({0, 0, -4}), door_material(door_, field), View{}, time}); };
  const render::Pixels early = picture(100.25f), late = picture(1000.25f), hour = picture(3700.25f);
  EXPECT_EQ(early.rgba, late.rgba);
  EXPECT_EQ(early.rgba, hour.rgba);
  // Across the wrap nothing grows without bound: just before and just after it the field stays finite.
  for (const float t : {899.99f, 0.0f, 1e7f}) {
    const glm::vec3 c = door_field::fragment(field, {0.3f, 0.6f}, {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, t);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c[k]) && c[k] >= 0.0f && c[k] < 40.0f) << t;
  }
}

// ---- windows

windows::Windows bright_windows() { return windows::window_values(); }

// The glass black and unreflecting, so that the picture is the rooms' light alone.
render::StandardMaterial window_material(render::ExtensionId id, const windows::Windows& w) {
  render::StandardMaterial m = windows::material(id, w);
  m.base_color = render::kBlack;
  m.reflectance = 0.0f;
  return m;
}

Quad band(glm::vec3 centre, glm::vec2 size, glm::vec2 uv_low, glm::vec2 uv_high) {
  Quad q;
  q.centre = centre;
  q.size = size;
  q.uv_bottom_left = uv_low;
  q.uv_top_right = uv_high;
  return q;
}

TEST_F(ShaderQuads, WindowsMatchTheirMathsNearAndFadeFar) {
  windows::Windows empty = bright_windows();
  empty.occupancy = 0.0f;
  const struct {
    const char* name;
    Quad quad;
    windows::Windows w;
    float least_share;
    float least_ceiling_share;  // of the pixels whose ray meets a room's ceiling
  } cases[] = {
      // Six bays by three floors of a quiet face, a window cell over twenty pixels: rooms and frames.
      {"near", band({0.4f, 0.2f, -3.0f}, {3.6f, 2.0f}, {64.0f * 5, 0.0f}, {64.0f * 5 + 6, 3.0f}), bright_windows(), 0.95f,
       0.0f},
      // Two hundred bays across the picture: under a pixel a window, only the far glow, no frame.
      {"far", band({0, 0, -3.0f}, {3.6f, 2.0f}, {64.0f * 8, 0.0f}, {64.0f * 8 + 200, 100.0f}), bright_windows(), 0.99f,
       0.0f},
      // The same face with nobody in: only the night owls' rooms are lit.
      {"empty", band({0.4f, 0.2f, -3.0f}, {3.6f, 2.0f}, {64.0f * 5, 0.0f}, {64.0f * 5 + 6, 3.0f}), empty, 0.95f, 0.0f},
      // Glass close above the eye: the rays climb to the rooms' ceilings.
      {"ceiling", band({0.0f, 0.4f, -1.5f}, {2.0f, 0.8f}, {64.0f * 5, 0.0f}, {64.0f * 5 + 3, 1.0f}), bright_windows(), 0.95f,
       0.1f},
  };
  for (const auto& c : cases) {
    Scene s{c.quad, window_material(windows_, c.w), View{}, 0.0f};
    const render::Pixels p = draw(s);
    std::size_t close = 0, total = 0, ceiling = 0;
    for (int y = 0; y < static_cast<int>(kSize.y); ++y)
      for (int x = 0; x < static_cast<int>(kSize.x); ++x) {
        const auto h = s.view.hit(s.quad, x, y), hx = s.view.hit(s.quad, x + 1, y), hy = s.view.hit(s.quad, x, y + 1);
        if (!h || !hx || !hy) continue;
        const float footprint = std::max(glm::length(hx->uv - h->uv), glm::length(hy->uv - h->uv));
        const glm::vec3 want = windows::fragment(c.w, h->uv, footprint, h->world, s.quad.normal(), s.view.eye);
        const glm::vec3 ray = windows::room_ray(c.w, h->world, s.quad.normal(), s.view.eye);
        ceiling += windows::reached(c.w, glm::fract(h->uv), ray) == windows::Reached::Ceiling;
        ++total;
        close += byte_error(p, x, y, want) <= 3.0f;
      }
    EXPECT_GT(total, 1000u) << c.name;
    EXPECT_GE(static_cast<float>(close), c.least_share * static_cast<float>(total)) << c.name << ": " << close << " of " << total;
    EXPECT_GE(static_cast<float>(ceiling), c.least_ceiling_share * static_cast<float>(total))
        << c.name << ": " << ceiling << " of " << total << " reach a ceiling";
  }
}

TEST(WindowRooms, TheRayReachesTheSurfaceItPointsAt) {
  const windows::Windows w = windows::window_values();
  const glm::vec3 head_on = windows::room_ray(w, {0, 0, 0}, {0, 0, 1}, {0, 0, 5});
  EXPECT_EQ(windows::reached(w, {0.5f, 0.5f}, head_on), windows::Reached::BackWall);
  const glm::vec3 steep_up = windows::room_ray(w, {0, 0, 0}, {0, 0, 1}, {0, -5, 0.5f});
  EXPECT_EQ(windows::reached(w, {0.5f, 0.5f}, steep_up), windows::Reached::Ceiling);
  const glm::vec3 steep_down = windows::room_ray(w, {0, 0, 0}, {0, 0, 1}, {0, 5, 0.5f});
  EXPECT_EQ(windows::reached(w, {0.5f, 0.5f}, steep_down), windows::Reached::Floor);
  const glm::vec3 sideways = windows::room_ray(w, {0, 0, 0}, {0, 0, 1}, {-5, 0, 0.5f});
  EXPECT_EQ(windows::reached(w, {0.5f, 0.5f}, sideways), windows::Reached::SideWall);
  // Along the glass the ray still goes 0.05 into the room: the room never degenerates.
  const glm::vec3 along = windows::room_ray(w, {0, 0, 0}, {0, 0, 1}, {-5, 0, 0});
  EXPECT_FLOAT_EQ(along.z, -0.05f / w.bay);
  const windows::Room lit{1.0f, {1, 1, 1}, 1.2f, 0.9f};
  const glm::vec3 c = windows::interior(w, {0.5f, 0.5f}, along, lit);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c[k])) << k;
  // Straight in, exactly: no wall is met sideways or up, and the back wall is.
  EXPECT_EQ(windows::reached(w, {0.5f, 0.5f}, {0.0f, 0.0f, -1.0f / w.bay}), windows::Reached::BackWall);
}

TEST(WindowRooms, EmptyTowersKeepOnlyTheirNightOwls) {
  windows::Windows w = windows::window_values();
  w.occupancy = 0.0f;
  std::size_t lit = 0, owls = 0, cells = 0;
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 100; ++y, ++cells) {
      lit += windows::room(w, {x, y}).lit > 0.0f;
      owls += windows::hash3(x, y, 2u) < 0.06f;
    }
  EXPECT_EQ(lit, owls);
  EXPECT_NEAR(static_cast<double>(lit) / cells, 0.06, 0.01);
  // The dark rooms show only a trace of the city's glow.
  const windows::Room dark{};
  const glm::vec3 trace = windows::interior(w, {0.5f, 0.5f}, {0, 0, -1}, dark);
  EXPECT_FLOAT_EQ(trace.b, 0.95f * 0.015f);
}

// ---- light shafts

constexpr glm::vec3 kShaftColour{0.8f, 0.8f, 0.8f};

render::StandardMaterial shaft_material(render::ExtensionId id) {
  shaft::ShaftLight light = shaft::shaft_values();
  light.colour = {kShaftColour.r, kShaftColour.g, kShaftColour.b, 1.0f};
  return shaft::material(id, light);
}

// A beam seen from the side, the lamp at the bottom (v 0) and its end at the top (v 1).
Quad beam(float distance) {
  Quad q;
  q.centre = {0.0f, 0.0f, -distance};
  q.size = {2.4f, 1.6f};
  q.uv_bottom_left = {0.0f, 0.0f};
  q.uv_top_right = {1.0f, 1.0f};
  return q;
}

float red(const render::Pixels& p, int x, int y) { return pixel(p, x, y).r; }

TEST_F(ShaderQuads, ShaftFadesCloseToTheEyeAndAtItsContacts) {
  const View view{{0, 0, 0}, true};
  const auto picture = [&](float distance, std::optional<float> gap) {
    Scene s{beam(distance), shaft_material(shaft_), view, 7.0f};
    if (gap) {
      Quad wall = beam(distance + *gap);
      wall.size = {8.0f, 8.0f};
      s.backdrop = wall;
    }
    return draw(s);
  };
  const shaft::ShaftLight light = shaft::shaft_values();
  const auto factors = [&](float distance, const Hit& h) {
    shaft::ShaftFragment f;
    f.world = h.world;
    f.uv = h.uv;
    f.eye = view.eye;
    f.view_distance = distance;
    f.time = 7.0f;
    return shaft::fragment(light, f);
  };
  const render::Pixels full = picture(8.0f, std::nullopt);
  const render::Pixels close = picture(3.5f, std::nullopt);
  const render::Pixels too_close = picture(1.2f, std::nullopt);
  const render::Pixels contact = picture(8.0f, 0.3f);
  const render::Pixels behind = picture(8.0f, 4.0f);
  std::size_t checked = 0;
  for (int y = 0; y < static_cast<int>(kSize.y); ++y)
    for (int x = 0; x < static_cast<int>(kSize.x); ++x) {
      const auto h = view.hit(beam(8.0f), x, y);
      if (!h) continue;
      EXPECT_EQ(red(too_close, x, y), 0.0f) << x << " " << y;  // inside 0.4 x 5 m: nothing
      const float base = red(full, x, y);
      if (base < 0.05f) continue;
      const auto far = factors(8.0f, *h), near = factors(3.5f, *view.hit(beam(3.5f), x, y));
      ++checked;
      EXPECT_NEAR(red(close, x, y) / base, (near.through * near.near) / (far.through * far.near), 0.04f) << x << " " << y;
      EXPECT_NEAR(red(contact, x, y) / base, 0.5f, 0.04f) << x << " " << y;  // 0.3 of the 0.6 m fade
      EXPECT_NEAR(red(behind, x, y) / base, 1.0f, 0.02f) << x << " " << y;
      // Against the processor's maths, with the dust taken from the picture's own pixel.
      EXPECT_NEAR(base, kShaftColour.r * far.glow(), std::max(0.25f * base, 0.02f)) << x << " " << y;
    }
  EXPECT_GT(checked, 500u);
}

TEST(ShaftFactors, RampFromTheLampEndAndNearFade) {
  const shaft::ShaftLight light = shaft::shaft_values();
  const auto at = [&](float along, float distance) {
    shaft::ShaftFragment f;
    f.world = {0, 0, -distance};
    f.uv = {0.3f, along};
    f.normal = {0, 0, 1};
    return shaft::fragment(light, f);
  };
  EXPECT_EQ(at(0.0f, 10.0f).falloff, 0.0f);
  EXPECT_EQ(at(1.0f, 10.0f).falloff, 0.0f);
  EXPECT_GT(at(0.06f, 10.0f).falloff, at(0.03f, 10.0f).falloff);
  EXPECT_EQ(at(0.5f, 2.0f).near, 0.0f);
  EXPECT_EQ(at(0.5f, 5.0f).near, 1.0f);
  EXPECT_EQ(at(0.5f, 9.0f).near, 1.0f);
  EXPECT_EQ(at(0.5f, 9.0f).soft, 1.0f);  // nothing behind it
  EXPECT_FLOAT_EQ(at(0.5f, 9.0f).through, 1.0f);
}

}  // namespace
}  // namespace midnight
