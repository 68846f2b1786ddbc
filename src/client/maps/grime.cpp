/*
 * Lays dirt over a level as two batches of flat quads: soft dark bands where boxes meet the floor
 * or another box, and stains cut from a picture atlas. `decals` drives it: `build_decals` turns
 * the layout's pieces into boxes and fills both batches, then each non-empty batch becomes one
 * mesh entity with a blended material. The stains come from a generator seeded by the map number,
 * so the same layout gives the same dirt, and the order of the draws is part of the result. The
 * atlas is decoded once per process, with darkness turned into coverage, and `prefetch_atlas` can
 * start that work early.
 */
#include "client/maps/grime.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/level_surfaces/faces.h"
#include "engine/render/srgb_tables.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/scene.h"
#include "engine/render/image_decode.h"
#include "engine/render/png_bands.h"

namespace maps::grime {
namespace {

constexpr float kSurface = 0.008f;      // bands and strips stand this far off their face
constexpr float kStrip = 0.8f;          // depth of a ground strip and an end patch
constexpr float kBandHeight = 0.55f;
constexpr float kStreakMinHeight = 2.4f;
// One millimetre of tolerance, so that a corner lying on the edge of the area is not rejected by
// float rounding.
constexpr float kAreaSlack = 0.001f;

// One upright face of a box: the two ends of its bottom edge and its outward normal.
struct Side {
  glm::vec3 s, e, n;
};

struct Box {
  glm::vec3 centre, size;
  float bottom() const { return centre.y - size.y * 0.5f; }
  float top() const { return centre.y + size.y * 0.5f; }
};

// Both ends lie at the box's bottom, so callers add height themselves. A quad going s, e, then up
// winds against `n`, which the unculled material allows.
std::array<Side, 4> sides(const Box& b) {
  const float x0 = b.centre.x - b.size.x * 0.5f, x1 = b.centre.x + b.size.x * 0.5f;
  const float z0 = b.centre.z - b.size.z * 0.5f, z1 = b.centre.z + b.size.z * 0.5f;
  const float y = b.bottom();
  return {{{{x1, y, z0}, {x1, y, z1}, {1, 0, 0}},
           {{x0, y, z1}, {x0, y, z0}, {-1, 0, 0}},
           {{x1, y, z1}, {x0, y, z1}, {0, 0, 1}},
           {{x0, y, z0}, {x1, y, z0}, {0, 0, -1}}}};
}

// The area is centred on the origin, and `half.y` holds the half extent along z; height is not
// tested.
bool inside(glm::vec2 half, glm::vec3 p) { return std::abs(p.x) <= half.x + kAreaSlack && std::abs(p.z) <= half.y + kAreaSlack; }

// The mask's left half: v is 0 on the line where the surfaces meet, the darkest row, and 1 at the
// faded far edge.
const std::array<glm::vec2, 4> kStripUv = {glm::vec2(0, 0), glm::vec2(0.5f, 0), glm::vec2(0.5f, 1), glm::vec2(0, 1)};
// The mask's right half, which fades radially from its (0.5, 0) corner, so that a strip's end
// rounds off.
const std::array<glm::vec2, 4> kPatchUv = {glm::vec2(0.5f, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0.5f, 1)};

// The atlas is 3 by 3 cells, counted along the rows. The first two corners take the larger v: cell
// 5 is column 2, row 1, so they get v = 2/3 and the last two 1/3, with u from 2/3 to 1.
std::array<glm::vec2, 4> cell_uvs(int cell) {
  const float p = static_cast<float>(cell % 3), q = static_cast<float>(cell / 3);
  return {glm::vec2(p / 3, (q + 1) / 3), glm::vec2((p + 1) / 3, (q + 1) / 3), glm::vec2((p + 1) / 3, q / 3), glm::vec2(p / 3, q / 3)};
}

bool stain_list_map(int m) { return m == 1 || m == 2 || m == 3 || m == 8; }

// Cycles through the map's own list: on map 1, stain 5 takes entry 5 % 4 = 1, which is cell 1. A
// map other than 1, 2 or 3 falls to the last list, so callers ask `stain_list_map` first.
int listed_cell(int m, std::uint32_t i) {
  static constexpr int kMap1[] = {0, 1, 4, 5}, kMap2[] = {1, 2, 7, 5, 6}, kMap3[] = {6, 1, 2, 7, 5}, kMap8[] = {2, 7, 6, 5};
  const std::span<const int> list = m == 1 ? std::span<const int>(kMap1) : m == 2 ? std::span<const int>(kMap2) : m == 3 ? std::span<const int>(kMap3) : std::span<const int>(kMap8);
  return list[i % list.size()];
}

// Darkens the foot of each box that stands on the floor or on another box; floor boxes also get a
// strip around them on the ground.
void soft_bands(DecalBatch& batch, const layout::Layout& layout, const std::vector<Box>& boxes, const std::vector<bool>& skip, int m) {
  const glm::vec2 half = layout.half_extents;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (skip[k]) continue;
    const Box& b = boxes[k];
    // Within 5 cm of height 0 counts as standing on the floor. On map 6 no box does, so only
    // stacked boxes get bands there.
    const bool ground = std::abs(b.bottom()) < 0.05f && m != 6;
    if (!ground) {
      // Skipped boxes still count as supports. A box thinner than 5 cm can match its own top here,
      // but the height test below then keeps it from getting a band.
      const bool rests = std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) {
        return std::abs(o.top() - b.bottom()) < 0.05f && std::abs(o.centre.x - b.centre.x) < o.size.x * 0.5f + b.size.x * 0.5f &&
               std::abs(o.centre.z - b.centre.z) < o.size.z * 0.5f + b.size.z * 0.5f;
      });
      if (!rests) continue;
    }
    const float h = std::min(b.size.y, kBandHeight);
    for (const Side& side : sides(b)) {
      if (h > 0.05f) {
        const glm::vec3 s = side.s + kSurface * side.n, e = side.e + kSurface * side.n, up(0, h, 0);
        push_quad(batch, {s, e, e + up, s + up}, side.n, kStripUv);
      }
      if (!ground) continue;
      const glm::vec3 out = kStrip * side.n;
      // A strip that would leave the area is dropped whole, and its end patches with it; the
      // upright band above is already placed.
      if (!inside(half, side.s) || !inside(half, side.e) || !inside(half, side.s + out) || !inside(half, side.e + out)) continue;
      // Uses a fixed height over the floor instead of the box's bottom, which may be up to 5 cm
      // off.
      const glm::vec3 gs(side.s.x, kSurface, side.s.z), ge(side.e.x, kSurface, side.e.z);
      push_quad(batch, {gs, ge, ge + out, gs + out}, {0, 1, 0}, kStripUv);
      const glm::vec3 d = side.e - side.s;
      const float l = glm::length(d);
      // A side of zero length gives an infinite reciprocal; the zero direction keeps not-a-number
      // out of the vertices.
      const glm::vec3 t = std::isfinite(1.0f / l) ? d * (1.0f / l) : glm::vec3(0.0f);
      const glm::vec3 back = kStrip * t;
      // The patches continue the strip past each end of the side, each tested on its own. The two
      // are mirror images and wind opposite ways, so the material must not cull.
      if (inside(half, gs - back) && inside(half, gs - back + out)) push_quad(batch, {gs, gs - back, gs - back + out, gs + out}, {0, 1, 0}, kPatchUv);
      if (inside(half, ge + back) && inside(half, ge + back + out)) push_quad(batch, {ge, ge + back, ge + back + out, ge + out}, {0, 1, 0}, kPatchUv);
    }
  }
}

// Hangs streaks from the tops of tall boxes and scatters stains on the floor beside standing ones.
// One generator runs through all boxes and sides, so an added, removed or reordered draw, or a
// reordered piece, changes the stains that follow.
void stains(DecalBatch& batch, const layout::Layout& layout, const std::vector<Box>& boxes, const std::vector<bool>& skip, int m) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  const glm::vec2 half = layout.half_extents;
  Random random{seed_for(layout.map)};
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (skip[k]) continue;
    const Box& b = boxes[k];
    const bool ground = std::abs(b.bottom()) < 0.05f && m != 6;
    for (const Side& side : sides(b)) {
      const glm::vec3 d = side.e - side.s;
      const float l = glm::length(d);
      const glm::vec3 t = std::isfinite(1.0f / l) ? d * (1.0f / l) : glm::vec3(0.0f);
      if (b.size.y >= kStreakMinHeight) {
        // One attempt per full 6 m: a 20 m side gets three, and each is passed over with a chance
        // of 0.35.
        const auto attempts = static_cast<std::uint32_t>(std::floor(l / 6.0f));
        for (std::uint32_t i = 0; i < attempts; ++i) {
          if (random.next() < 0.35f) continue;
          const float r2 = random.next(), r3 = random.next(), r4 = random.next();
          int cell = 3;
          // The map test comes first, so other maps make no draw here.
          if (stain_list_map(m) && random.next() < 0.5f) cell = 8;
          const float w = std::min(0.8f * l, 0.8f + 0.9f * r2);
          // From 35 to 70 percent of the box's height, so a 3 m box gets 1.05 to 2.1 m; the cap
          // starts to matter at 4 m.
          const float h = std::min(b.size.y * (0.35f + 0.35f * r3), 2.8f);
          // Keeps the whole width on the side: the centre runs from w / 2 to l - w / 2.
          const float c = w * 0.5f + r4 * (l - w);
          // The streak's top edge, 3 cm under the box's top and twice as far out as the bands, so
          // the two do not share a plane.
          const glm::vec3 p = side.s + c * t + glm::vec3(0, b.size.y - 0.03f, 0) + 0.016f * side.n;
          const glm::vec3 a = (w * 0.5f) * t, down(0, h, 0);
          push_quad(batch, {p - a - down, p + a - down, p + a, p - a}, side.n, cell_uvs(cell));
        }
      }
      if (!ground) continue;
      const float r = random.next();
      // A 15 m side gets two stains or three; a side under 7 m gets one half of the time.
      const auto count = static_cast<std::uint32_t>(std::floor(l / 7.0f)) + (r < 0.5f ? 1u : 0u);
      for (std::uint32_t i = 0; i < count; ++i) {
        int cell = 0;
        if (stain_list_map(m)) {
          cell = listed_cell(m, i);
        } else if (m == 4 || m == 5) {
          cell = random.next() >= 0.6f ? 1 : 0;
        } else {
          // Reached by maps 7, 9, 10 and 11, as map 6 has no floor boxes.
          cell = random.next() < 0.5f ? 2 : 1;
        }
        // All four are drawn before the stain can be rejected, so a rejected stain uses up as many
        // numbers as a kept one.
        const float ra = random.next(), rb = random.next(), rc = random.next(), rd = random.next();
        // Half the quad's side, from 0.55 to about 1.3 m.
        const float s = 0.55f + 0.7499999f * ra;
        glm::vec3 centre = side.s + rb * l * t + (1.2f * rc + 0.6f * s) * side.n;
        centre.y = 0.016f;
        const float theta = kTwoPi * rd;
        const glm::vec3 a = s * glm::vec3(std::cos(theta), 0, std::sin(theta)), bb = s * glm::vec3(-std::sin(theta), 0, std::cos(theta));
        const std::array<glm::vec3, 4> corners = {centre - a - bb, centre + a - bb, centre + a + bb, centre - a + bb};
        if (!std::all_of(corners.begin(), corners.end(), [&](glm::vec3 p) { return inside(half, p); })) continue;
        // Drops a stain whose centre lies below a box starting under 0.5 m; higher boxes leave the
        // floor in view. Skipped boxes count here too.
        const bool under = std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) {
          return o.bottom() < 0.5f && std::abs(centre.x - o.centre.x) < o.size.x * 0.5f && std::abs(centre.z - o.centre.z) < o.size.z * 0.5f;
        });
        if (under) continue;
        push_quad(batch, corners, {0, 1, 0}, cell_uvs(cell));
      }
    }
  }
}

std::uint8_t round_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); }

// Darkness to coverage over `count` RGBA texels (see coverage_from_darkness).
void coverage_texels(std::uint8_t* texels, std::size_t count) {
  // Nine million pixels: decoded through the sRGB tables, which also give the rounded sRGB code of
  // every value in [0, 1] without a power per channel.
  const render::SrgbTables& tables = render::srgb_tables();
  const std::array<float, 256>& linear = tables.srgb_decode;
  for (std::uint8_t* p = texels; p != texels + 4 * count; p += 4) {
    if (p[0] == 255 && p[1] == 255 && p[2] == 255) {  // bare white: no coverage
      p[0] = p[1] = p[2] = p[3] = 0;
      continue;
    }
    const float r = linear[p[0]], g = linear[p[1]], b = linear[p[2]];
    // Treats the texel as paint over white: coverage is one minus the luminance, and the colour is
    // what remains once the white share is taken out. A linear grey of 0.5 becomes black at half
    // coverage. The file's own alpha is overwritten.
    const float a = std::clamp(1.0f - (0.2126f * r + 0.7152f * g + 0.0722f * b), 0.0f, 1.0f);
    float c[3] = {0.0f, 0.0f, 0.0f};
    // Keeps the division away from a coverage near zero; such texels stay black.
    if (a >= 0.001f) {
      c[0] = std::clamp((r - (1.0f - a)) / a, 0.0f, 1.0f);
      c[1] = std::clamp((g - (1.0f - a)) / a, 0.0f, 1.0f);
      c[2] = std::clamp((b - (1.0f - a)) / a, 0.0f, 1.0f);
    }
    for (int k = 0; k < 3; ++k) p[k] = render::srgb_encode(tables, c[k]);
    p[3] = round_byte(a);
  }
}

// The decoded atlas with its coverage: the generator's banded file gets its coverage band by band on
// the decoding threads; any other file is decoded whole first.
render::Image decoded_atlas() {
  const assets::Bytes png = assets::grime_atlas();
  if (std::optional<render::BandedPixels> banded = render::decode_banded_png(png, render::kMaxDecodedSide, 4, coverage_texels, true)) {
    render::Image out;
    out.size = {banded->width, banded->height};
    out.format = render::TextureFormat::Rgba8Srgb;
    out.data = std::move(banded->rgba);
    return out;
  }
  render::DecodedImage decoded = render::decode_image(png, render::ImageEncoding::Srgb, true);
  if (!decoded.image) fatal::end("decals.png must decode", decoded.error);
  render::Image out = std::move(*decoded.image);
  coverage_from_darkness(out);
  return out;
}

// Built on the first call and kept for the process; a second thread calling meanwhile waits for
// it. Coverage is in place before the smaller levels are made, so they are averaged from it.
const render::Image& atlas() {
  static const render::Image image = [] {
    render::Image out = decoded_atlas();
    if (out.format == render::TextureFormat::Rgba8Srgb) {
      level_surfaces::build_mip_chain(out, render::Filter::Linear, level_surfaces::MipMode::Srgb);
    } else if (out.format == render::TextureFormat::Rgba8Unorm) {
      level_surfaces::build_mip_chain(out, render::Filter::Linear, level_surfaces::MipMode::NormalMap);
    }
    out.sampler.address_u = out.sampler.address_v = out.sampler.address_w = render::AddressMode::ClampToEdge;
    return render::share_pixels(std::move(out));  // each build's asset refers to these bytes
  }();
  return image;
}

// The vertices are already in world space, hence the identity transform.
void spawn_batch(ecs::Commands& commands, engine::Assets& assets, DecalBatch batch, render::Handle<render::Image> image) {
  render::Mesh mesh;
  mesh.positions = std::move(batch.positions);
  mesh.normals = std::move(batch.normals);
  mesh.uv0 = std::move(batch.uvs);
  mesh.indices = std::move(batch.indices);
  engine::Mesh3d drawn = engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, level_surfaces::add_tangents(std::move(mesh))), material(assets.materials, image));
  drawn.item.casts_shadows = false;
  const math::Transform at{};
  commands.spawn(MapScene{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)});
}

}  // namespace

// A 32-bit xorshift step. The top 24 bits fit a float exactly, so the result is at least 0 and
// below 1. A state of zero would stay zero for good.
float Random::next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

// The product wraps at 32 bits. The multiplier is odd, so different maps get different seeds, and
// none of maps 1 to 11 gives zero.
std::uint32_t seed_for(MapId map) { return ((static_cast<std::uint32_t>(map) + 1u) * 2654435761u) ^ 2654435769u; }

// Corners go around the outline, since the triangles share the diagonal from the first to the
// third. A second quad in a batch gets indices 4, 5, 6, 4, 6, 7.
void push_quad(DecalBatch& batch, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, const std::array<glm::vec2, 4>& uvs) {
  const auto b = static_cast<std::uint32_t>(batch.positions.size());
  for (std::size_t i = 0; i < 4; ++i) {
    batch.positions.push_back(corners[i]);
    batch.normals.push_back(normal);
    batch.uvs.push_back(uvs[i]);
  }
  batch.indices.insert(batch.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

Decals build_decals(const layout::Layout& layout) {
  Decals out;
  const int m = static_cast<int>(layout.map);
  if (m < 1 || m > 11) return out;
  std::vector<Box> boxes;
  std::vector<bool> skip;
  for (const layout::LayoutPiece& piece : layout.pieces) {
    boxes.push_back(Box{piece.centre, piece.size});
    // The piece stays in `boxes`, at the same index as its flag, so it gets no dirt but still
    // supports others and hides the floor.
    skip.push_back(piece.name == "shuttle car");
  }
  // Map 1 gets stains only.
  if (m >= 2) soft_bands(out.bands, layout, boxes, skip, m);
  stains(out.stains, layout, boxes, skip, m);
  return out;
}

// A black picture whose alpha alone varies, from 0.55 at the dark edge down to 0 along a smooth
// curve. Column 64 has x = 0 and so equals the left half, which leaves no seam between strip and
// patch.
render::Image soft_mask() {
  render::Image image;
  image.size = {128, 64};
  image.format = render::TextureFormat::Rgba8Srgb;
  image.generate_mips = false;
  image.sampler.address_u = image.sampler.address_v = image.sampler.address_w = render::AddressMode::ClampToEdge;
  image.sampler.mag = image.sampler.min = image.sampler.mip = render::Filter::Linear;
  image.sampler.anisotropy = 1.0f;
  image.data.assign(128u * 64u * 4u, 0);
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 128; ++c) {
      const float y = static_cast<float>(r) / 63.0f, x = static_cast<float>(c - 64) / 63.0f;
      // Without the limit the curve would turn back beyond 1: the far corner, at 1.41, would show
      // an alpha of about 0.36 instead of 0.
      const float s = c < 64 ? y : std::min(std::sqrt(x * x + y * y), 1.0f);
      const float alpha = std::clamp(1.0f - (0.45f + 0.55f * s * s * (3.0f - 2.0f * s)), 0.0f, 1.0f);
      image.data[4 * (static_cast<std::size_t>(r) * 128 + c) + 3] = round_byte(alpha);
    }
  }
  return image;
}

// Converts the first size.x * size.y texels in place; bytes after them are left alone. The threads
// take separate row ranges, so they need no lock.
void coverage_from_darkness(render::Image& image) {
  const std::size_t texels = static_cast<std::size_t>(image.size.x) * image.size.y;
  if (image.data.size() < texels * 4) fatal::end("decals.png must decode", "not an RGBA picture");
  const std::uint32_t width = image.size.x;
  level_surfaces::parallel_rows(image.size.y, width, [&](std::uint32_t y0, std::uint32_t y1) {
    coverage_texels(image.data.data() + 4 * static_cast<std::size_t>(y0) * width, static_cast<std::size_t>(y1 - y0) * width);
  });
}

level_surfaces::MaterialHandle material(render::Store<render::StandardMaterial>& materials, render::Handle<render::Image> image) {
  render::StandardMaterial m;
  m.alpha_mode = render::AlphaMode::Blend;
  m.base_color = render::kWhite;
  m.base_color_texture = image;
  m.perceptual_roughness = 1.0f;
  m.metallic = 0.0f;
  m.reflectance = 0.0f;
  m.depth_bias = 4.0f;
  m.double_sided = true;
  m.cull = render::Cull::None;
  return engine::add_scene_asset(materials, m);
}

level_surfaces::MaterialHandle paint(render::Store<render::StandardMaterial>& materials, render::Store<render::Image>& images) {
  return material(materials, engine::add_scene_asset(images, soft_mask()));
}

// Keep the returned future: its destructor waits for the task, so dropping it at once makes the
// call block until the atlas is ready.
std::future<void> prefetch_atlas() {
  return std::async(std::launch::async, [] { atlas(); });
}

// An empty batch spawns nothing and creates no image, so without stains the atlas is not asked for
// here.
void decals(ecs::Commands& commands, engine::Assets& assets, const layout::Layout& layout) {
  Decals built = build_decals(layout);
  if (!built.bands.indices.empty()) spawn_batch(commands, assets, std::move(built.bands), engine::add_scene_asset(assets.images, soft_mask()));
  if (!built.stains.indices.empty()) spawn_batch(commands, assets, std::move(built.stains), engine::add_scene_asset(assets.images, atlas()));
}

}  // namespace maps::grime
