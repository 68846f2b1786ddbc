// The night city's panel maps: a wall set of dark metal panels (seams, bolts, recesses, vents and thin
// light strips; albedo, two-channel normal, occlusion-roughness-metallic, depth and emission) and a
// deck set of floor plating (albedo, normal, occlusion-roughness-metallic). Each map is a KTX2 file
// of one 2-D texture with its full mip chain, every level Zstandard-supercompressed, a data format
// descriptor and no key/value data.
#include <array>
#include <cstring>
#include <functional>
#include <thread>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kSide = 4096;        // the maps' side, texels (the emission map: half)
constexpr int kWorkers = 8;        // threads a pass over a map's rows runs on
constexpr double kWallRelief = 122.0;  // texels of relief at depth 1: the material's depth scale x the side
constexpr double kDeckRelief = 40.0;

// Vulkan formats and KTX2 numbers.
constexpr std::uint32_t kR8Unorm = 9, kR8G8Unorm = 16, kR8G8B8A8Unorm = 37, kR8G8B8A8Srgb = 43;
constexpr std::uint32_t kZstandard = 2;
constexpr std::uint8_t kTransferLinear = 1, kTransferSrgb = 2;

enum class Part : std::uint8_t { Seam, Frame, Bolt, Recess, Vent, Plate, Strip, Housing };

// One texel of a set's layout: how deep it lies (0 on the surface, 1 deepest) and what it is.
struct Cell {
  float depth = 0.0f;
  Part part = Part::Frame;
  std::uint8_t panel = 0;  // the panel's hash, for its tint
};

struct Layout {
  int side = kSide;
  std::vector<Cell> cells;
  std::vector<float> cavity;  // depth below the neighbourhood's mean: 0 on open ground
  const Cell& at(int x, int y) const { return cells[static_cast<std::size_t>(((y % side) + side) % side) * side + ((x % side) + side) % side]; }
};

void parallel_rows(int rows, const std::function<void(int)>& row) {
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int y = w; y < rows; y += kWorkers) row(y);
    });
  }
  for (std::thread& t : workers) t.join();
}

std::uint32_t hash2(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

double ramp(double from, double to, double x) { return std::clamp((x - from) / (to - from), 0.0, 1.0); }

// The wall: 4 x 2 panels of 1024 x 2048 texels. Between them deep seams; each panel a frame with
// bolts, bevelled down into a recess that holds, by the panel's hash, a light strip, vent slots, a
// raised inner plate with a side strip, or two ribs.
Cell wall_cell(int x, int y) {
  constexpr int kWide = 1024, kTall = 2048;
  const int col = x / kWide, row = y / kTall, px = x % kWide, py = y % kTall;
  const std::uint32_t h = hash2(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row) + 11u);
  Cell c;
  c.panel = static_cast<std::uint8_t>(h >> 24);
  const int edge = std::min({px, kWide - 1 - px, py, kTall - 1 - py});
  if (edge < 12) {
    c.part = Part::Seam;
    c.depth = static_cast<float>(0.12 + 0.88 * (1.0 - ramp(5.0, 12.0, edge)));
    return c;
  }
  // Bolts in the frame: at the corners and along the long sides.
  for (const int bx : {62, kWide - 63}) {
    for (const int by : {62, 512, 1024, 1536, kTall - 63}) {
      const double r = std::hypot(px - bx, py - by);
      if (r < 20.0) {
        c.part = Part::Bolt;
        c.depth = static_cast<float>(0.12 * (r / 20.0) * (r / 20.0));
        return c;
      }
      if (r < 25.0) {
        c.part = Part::Seam;
        c.depth = 0.3f;
        return c;
      }
    }
  }
  if (edge < 150) {
    c.part = edge < 110 ? Part::Frame : Part::Recess;
    c.depth = static_cast<float>(0.12 + 0.38 * ramp(110.0, 150.0, edge));
    return c;
  }
  c.part = Part::Recess;
  c.depth = 0.5f;
  const int inner = edge - 150;  // texels into the recess
  const int mid = kTall / 2;
  switch (h % 4) {
    case 0:  // a horizontal light strip across the middle, in a raised housing
      if (std::abs(py - mid) < 30 && inner > 40) {
        const bool core = std::abs(py - mid) < 9 && inner > 60;
        c.part = core ? Part::Strip : Part::Housing;
        c.depth = core ? 0.44f : 0.36f;
      }
      break;
    case 1:  // vent slots in the upper half
      if (py < mid && inner > 60 && (py % 72) < 26) {
        c.part = Part::Vent;
        c.depth = static_cast<float>(0.5 + 0.45 * ramp(0.0, 6.0, std::min(py % 72, 25 - py % 72)));
      }
      break;
    case 2:  // a raised inner plate, a vertical strip beside it
      if (inner > 110) {
        c.part = Part::Plate;
        c.depth = static_cast<float>(0.5 - 0.3 * ramp(110.0, 130.0, inner));
      } else if (std::abs(px - 200) < 8 && py > 300 && py < kTall - 300) {
        c.part = Part::Strip;
        c.depth = 0.46f;
      }
      break;
    default:  // two ribs
      for (const int at : {kTall / 3, 2 * kTall / 3}) {
        if (std::abs(py - at) < 36) {
          c.part = Part::Plate;
          c.depth = static_cast<float>(0.5 - 0.32 * ramp(36.0, 22.0, std::abs(py - at)));
        }
      }
      break;
  }
  return c;
}

// The deck: 2 x 2 plates of 2048 texels with seams and rows of bolts along their edges; by the plate's
// hash a tread of raised lozenges or a smooth plate.
Cell deck_cell(int x, int y) {
  constexpr int kPlate = 2048;
  const int col = x / kPlate, row = y / kPlate, px = x % kPlate, py = y % kPlate;
  const std::uint32_t h = hash2(static_cast<std::uint32_t>(col) + 5u, static_cast<std::uint32_t>(row) + 3u);
  Cell c;
  c.panel = static_cast<std::uint8_t>(h >> 24);
  c.part = Part::Frame;
  c.depth = 0.3f;
  const int edge = std::min({px, kPlate - 1 - px, py, kPlate - 1 - py});
  if (edge < 10) {
    c.part = Part::Seam;
    c.depth = static_cast<float>(0.3 + 0.7 * (1.0 - ramp(4.0, 10.0, edge)));
    return c;
  }
  if (edge >= 40 && edge < 88) {  // bolts every 256 texels along the edges
    const int along = (px == edge || kPlate - 1 - px == edge) ? py : px;
    const double r = std::hypot(edge - 64, (along % 256) - 128);
    if (r < 18.0) {
      c.part = Part::Bolt;
      c.depth = static_cast<float>(0.3 * (r / 18.0) * (r / 18.0));
      return c;
    }
  }
  if (h % 2 == 0 && edge > 120) {  // lozenges on a 128-texel lattice, turned by +-45 degrees by cell
    const int cx = px / 128, cy = py / 128;
    const double lx = px % 128 - 64.0, ly = py % 128 - 64.0;
    const double s = ((cx + cy) % 2 == 0) ? 1.0 : -1.0;
    const double a = (lx + s * ly) * 0.70710678, b = (lx - s * ly) * 0.70710678;
    const double d = (a / 46.0) * (a / 46.0) + (b / 11.0) * (b / 11.0);
    if (d < 1.0) {
      c.part = Part::Plate;
      c.depth = static_cast<float>(0.3 - 0.22 * std::sqrt(1.0 - d));
    }
  }
  return c;
}

// Each texel's depth below the mean depth of the 49-texel square around it: creases and holes.
void find_cavities(Layout& layout) {
  constexpr int kRadius = 24;
  const int n = layout.side;
  std::vector<float> rows(static_cast<std::size_t>(n) * n);
  parallel_rows(n, [&](int y) {
    double sum = 0.0;
    for (int x = -kRadius; x <= kRadius; ++x) sum += layout.at(x, y).depth;
    for (int x = 0; x < n; ++x) {
      rows[static_cast<std::size_t>(y) * n + x] = static_cast<float>(sum / (2 * kRadius + 1));
      sum += layout.at(x + kRadius + 1, y).depth - layout.at(x - kRadius, y).depth;
    }
  });
  layout.cavity.assign(static_cast<std::size_t>(n) * n, 0.0f);
  parallel_rows(n, [&](int x) {  // columns, by the same split
    const auto row_mean = [&](int y) { return rows[static_cast<std::size_t>(((y % n) + n) % n) * n + x]; };
    double sum = 0.0;
    for (int y = -kRadius; y <= kRadius; ++y) sum += row_mean(y);
    for (int y = 0; y < n; ++y) {
      const double mean = sum / (2 * kRadius + 1);
      layout.cavity[static_cast<std::size_t>(y) * n + x] = static_cast<float>(std::max(layout.at(x, y).depth - mean, 0.0));
      sum += row_mean(y + kRadius + 1) - row_mean(y - kRadius);
    }
  });
}

Layout make_layout(Cell (*cell)(int, int)) {
  Layout layout;
  layout.cells.resize(static_cast<std::size_t>(kSide) * kSide);
  parallel_rows(kSide, [&](int y) {
    for (int x = 0; x < kSide; ++x) layout.cells[static_cast<std::size_t>(y) * kSide + x] = cell(x, y);
  });
  find_cavities(layout);
  return layout;
}

// Broad grime and wear: smooth noise on a coarse lattice (tileable), read bilinearly.
struct Grime {
  static constexpr int kCells = 256;
  std::vector<float> values;
  explicit Grime(std::uint32_t seed) : values(static_cast<std::size_t>(kCells) * kCells) {
    for (int y = 0; y < kCells; ++y) {
      for (int x = 0; x < kCells; ++x) {
        // Tileable: the noise of a torus sampled on two circles.
        const double u = x / static_cast<double>(kCells), v = y / static_cast<double>(kCells);
        const double a = fbm(std::cos(6.283185 * u) * 3.0 + 9.0, std::sin(6.283185 * u) * 3.0 + 4.0 * v, 4, seed);
        const double b = fbm(std::cos(6.283185 * v) * 3.0 - 5.0, std::sin(6.283185 * v) * 3.0 + 2.0 * u, 4, seed + 7u);
        values[static_cast<std::size_t>(y) * kCells + x] = static_cast<float>(0.5 * (a + b));
      }
    }
  }
  double at(int x, int y, int side) const {
    const double fx = x * static_cast<double>(kCells) / side, fy = y * static_cast<double>(kCells) / side;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = fx - ix, ty = fy - iy;
    const auto v = [&](int i, int j) { return values[static_cast<std::size_t>(j % kCells) * kCells + (i % kCells)]; };
    return (v(ix, iy) * (1 - tx) + v(ix + 1, iy) * tx) * (1 - ty) + (v(ix, iy + 1) * (1 - tx) + v(ix + 1, iy + 1) * tx) * ty;
  }
};

// A fine grain of a few levels, from a hash of the texel.
double grain(int x, int y, std::uint32_t seed) {
  return static_cast<double>(hash2(static_cast<std::uint32_t>(x) ^ (seed << 16), static_cast<std::uint32_t>(y)) >> 24) / 255.0 - 0.5;
}

// The slope of the depth at a texel, in depth per texel.
struct Slope {
  double dx, dy;
};
Slope slope(const Layout& layout, int x, int y) {
  return {(layout.at(x + 1, y).depth - layout.at(x - 1, y).depth) * 0.5,
          (layout.at(x, y + 1).depth - layout.at(x, y - 1).depth) * 0.5};
}

// How worn a texel's paint is: the sharper the bevel, the more bare metal shows.
double wear(const Slope& s) { return std::min(std::hypot(s.dx, s.dy) * 10.0, 1.0); }

struct Linear3 {
  double r, g, b;
};

// What each part looks like: linear colour, roughness and metallic, per set.
struct Finish {
  Linear3 colour;
  double roughness, metallic;
};
using Finishes = std::array<Finish, 8>;  // by Part
constexpr Finishes kWallFinish = {{
    {{0.012, 0.014, 0.018}, 0.8, 0.3},   // seam
    {{0.055, 0.065, 0.085}, 0.5, 0.6},   // frame
    {{0.16, 0.17, 0.18}, 0.35, 0.95},    // bolt
    {{0.035, 0.042, 0.055}, 0.6, 0.5},   // recess
    {{0.008, 0.009, 0.011}, 0.85, 0.3},  // vent
    {{0.06, 0.07, 0.09}, 0.45, 0.7},     // plate
    {{0.7, 0.92, 1.0}, 0.2, 0.0},        // strip
    {{0.02, 0.022, 0.026}, 0.55, 0.8},   // housing
}};
constexpr Finishes kDeckFinish = {{
    {{0.015, 0.016, 0.018}, 0.8, 0.3},
    {{0.075, 0.08, 0.09}, 0.55, 0.75},
    {{0.18, 0.18, 0.19}, 0.35, 0.9},
    {{0.05, 0.055, 0.06}, 0.6, 0.6},
    {{0.01, 0.01, 0.012}, 0.85, 0.3},
    {{0.095, 0.1, 0.11}, 0.4, 0.9},
    {{0.7, 0.92, 1.0}, 0.2, 0.0},
    {{0.03, 0.03, 0.035}, 0.55, 0.8},
}};
constexpr Linear3 kStripGlow{0.55, 0.85, 1.0};

struct Set {
  const Layout& layout;
  const Finishes& finish;
  const Grime& grime;
  double relief;  // texels of height at depth 1
};

std::uint8_t unit_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

void albedo_texel(const Set& set, int x, int y, std::uint8_t* out) {
  const Cell& c = set.layout.at(x, y);
  const Finish& f = set.finish[static_cast<std::size_t>(c.part)];
  const double tint = 0.85 + 0.3 * (c.panel / 255.0);
  const double cavity = set.layout.cavity[static_cast<std::size_t>(y) * set.layout.side + x];
  const bool lit = c.part == Part::Strip;
  double k = lit ? 1.0 : tint * (1.0 + 0.35 * set.grime.at(x, y, set.layout.side)) * (1.0 - std::min(cavity * 2.0, 0.6)) *
                             (1.0 + 1.2 * wear(slope(set.layout, x, y))) * (1.0 + 0.06 * grain(x, y, 3u));
  out[0] = srgb_byte(f.colour.r * k);
  out[1] = srgb_byte(f.colour.g * k);
  out[2] = srgb_byte(f.colour.b * k);
  out[3] = 255;
}

void orm_texel(const Set& set, int x, int y, std::uint8_t* out) {
  const Cell& c = set.layout.at(x, y);
  const Finish& f = set.finish[static_cast<std::size_t>(c.part)];
  const double cavity = set.layout.cavity[static_cast<std::size_t>(y) * set.layout.side + x];
  const double worn = c.part == Part::Strip ? 0.0 : wear(slope(set.layout, x, y));
  out[0] = unit_byte(1.0 - std::min(cavity * 2.2, 0.75));
  out[1] = unit_byte(f.roughness + 0.15 * set.grime.at(x, y, set.layout.side) + 0.03 * grain(x, y, 5u) - 0.15 * worn);
  out[2] = unit_byte(f.metallic + 0.3 * worn);
  out[3] = 255;
}

void normal_texel(const Set& set, int x, int y, std::uint8_t* out) {
  const Slope s = slope(set.layout, x, y);
  const double nx = s.dx * set.relief, ny = s.dy * set.relief, len = std::sqrt(nx * nx + ny * ny + 1.0);
  out[0] = unit_byte(nx / len * 0.5 + 0.5);
  out[1] = unit_byte(ny / len * 0.5 + 0.5);
}

void depth_texel(const Set& set, int x, int y, std::uint8_t* out) { out[0] = unit_byte(set.layout.at(x, y).depth); }

// Half the side: each texel the share of light strip among its four layout texels.
void emissive_texel(const Set& set, int x, int y, std::uint8_t* out) {
  int lit = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) lit += set.layout.at(2 * x + i, 2 * y + j).part == Part::Strip ? 1 : 0;
  const double share = lit / 4.0;
  out[0] = srgb_byte(kStripGlow.r * share);
  out[1] = srgb_byte(kStripGlow.g * share);
  out[2] = srgb_byte(kStripGlow.b * share);
  out[3] = 255;
}

enum class Averaging : std::uint8_t { Srgb, Linear, Normal };

struct PanelMap {
  const char* name;
  std::uint32_t vk_format;
  int channels;
  int side;
  Averaging averaging;
  void (*texel)(const Set&, int, int, std::uint8_t*);
};

constexpr PanelMap kWallMaps[] = {
    {"wall-albedo", kR8G8B8A8Srgb, 4, kSide, Averaging::Srgb, albedo_texel},
    {"wall-normal", kR8G8Unorm, 2, kSide, Averaging::Normal, normal_texel},
    {"wall-orm", kR8G8B8A8Unorm, 4, kSide, Averaging::Linear, orm_texel},
    {"wall-depth", kR8Unorm, 1, kSide, Averaging::Linear, depth_texel},
    {"wall-emissive", kR8G8B8A8Srgb, 4, kSide / 2, Averaging::Srgb, emissive_texel},
};
constexpr PanelMap kDeckMaps[] = {
    {"deck-albedo", kR8G8B8A8Srgb, 4, kSide, Averaging::Srgb, albedo_texel},
    {"deck-normal", kR8G8Unorm, 2, kSide, Averaging::Normal, normal_texel},
    {"deck-orm", kR8G8B8A8Unorm, 4, kSide, Averaging::Linear, orm_texel},
};

double srgb_to_linear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The next smaller level: each texel the mean of four, sRGB colour averaged as light, normals as
// unit vectors (z rebuilt from x and y), anything else as numbers.
Bytes half_level(const Bytes& level, int side, int channels, Averaging averaging) {
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = srgb_to_linear(static_cast<std::uint8_t>(i));
    return t;
  }();
  const int half = side / 2;
  Bytes out(static_cast<std::size_t>(half) * half * channels);
  for (int y = 0; y < half; ++y) {
    for (int x = 0; x < half; ++x) {
      const std::uint8_t* q[4];
      for (int k = 0; k < 4; ++k) q[k] = &level[(static_cast<std::size_t>(2 * y + k / 2) * side + 2 * x + k % 2) * channels];
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * half + x) * channels];
      if (averaging == Averaging::Normal) {
        double n[3] = {0, 0, 0};
        for (const std::uint8_t* t : q) {
          const double nx = t[0] / 127.5 - 1.0, ny = t[1] / 127.5 - 1.0;
          n[0] += nx;
          n[1] += ny;
          n[2] += std::sqrt(std::max(1.0 - nx * nx - ny * ny, 0.0));
        }
        const double len = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-9);
        o[0] = unit_byte(n[0] / len * 0.5 + 0.5);
        o[1] = unit_byte(n[1] / len * 0.5 + 0.5);
        continue;
      }
      for (int ch = 0; ch < channels; ++ch) {
        const bool colour = averaging == Averaging::Srgb && ch < 3;
        double sum = 0.0;
        for (const std::uint8_t* t : q) sum += colour ? linear[t[ch]] : t[ch];
        o[ch] = colour ? srgb_byte(sum / 4.0) : static_cast<std::uint8_t>(std::lround(sum / 4.0));
      }
    }
  }
  return out;
}

void put32(Bytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// The basic data format descriptor of 8-bit unsigned RGBSDA texels of `channels` channels.
Bytes format_descriptor(int channels, bool srgb) {
  constexpr std::uint8_t kModelRgbsda = 1, kPrimariesBt709 = 1, kSampleLinear = 0x10, kAlpha = 15;
  Bytes d;
  const auto block = static_cast<std::uint32_t>(24 + 16 * channels);
  put32(d, 4 + block);     // total size
  put32(d, 0);             // vendor 0 (Khronos), descriptor type 0 (basic)
  put32(d, 2u | (block << 16));  // version 2, block size
  for (const std::uint8_t b : {kModelRgbsda, kPrimariesBt709, srgb ? kTransferSrgb : kTransferLinear, std::uint8_t{0}}) d.push_back(b);
  put32(d, 0);  // a block of one texel
  d.push_back(static_cast<std::uint8_t>(channels));  // bytes in plane 0
  for (int i = 0; i < 7; ++i) d.push_back(0);
  for (int ch = 0; ch < channels; ++ch) {
    const bool alpha = ch == 3;
    put32(d, static_cast<std::uint32_t>(8 * ch) | (7u << 16) |
                 (static_cast<std::uint32_t>((alpha ? kAlpha : ch) | (alpha && srgb ? kSampleLinear : 0)) << 24));
    put32(d, 0);    // sample position
    put32(d, 0);    // lower
    put32(d, 255);  // upper
  }
  return d;
}

// A KTX2 file of one 2-D texture: the levels largest first in the index, smallest first in the file.
Bytes ktx2_file(const PanelMap& map, const std::vector<Bytes>& levels) {
  constexpr std::size_t kHeader = 80, kLevelEntry = 24;
  const auto count = static_cast<std::uint32_t>(levels.size());
  const Bytes dfd = format_descriptor(map.channels, map.averaging == Averaging::Srgb);
  std::vector<Bytes> packed(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) packed[i] = zstd_frame(levels[i]);
  Bytes out = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  put32(out, map.vk_format);
  put32(out, 1);  // type size: bytes
  put32(out, static_cast<std::uint32_t>(map.side));
  put32(out, static_cast<std::uint32_t>(map.side));
  put32(out, 0);  // depth
  put32(out, 0);  // layers
  put32(out, 1);  // faces
  put32(out, count);
  put32(out, kZstandard);
  const std::size_t dfd_at = kHeader + kLevelEntry * count;
  put32(out, static_cast<std::uint32_t>(dfd_at));
  put32(out, static_cast<std::uint32_t>(dfd.size()));
  put32(out, 0);  // key/value data: none
  put32(out, 0);
  put64(out, 0);  // supercompression global data: none
  put64(out, 0);
  std::vector<std::uint64_t> offsets(levels.size());
  std::uint64_t at = dfd_at + dfd.size();
  for (std::size_t i = levels.size(); i-- > 0;) {
    offsets[i] = at;
    at += packed[i].size();
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    put64(out, offsets[i]);
    put64(out, packed[i].size());
    put64(out, levels[i].size());
  }
  out.insert(out.end(), dfd.begin(), dfd.end());
  for (std::size_t i = levels.size(); i-- > 0;) out.insert(out.end(), packed[i].begin(), packed[i].end());
  return out;
}

void write_map(const std::filesystem::path& out, const PanelMap& map, const Set& set) {
  std::vector<Bytes> levels(1, Bytes(static_cast<std::size_t>(map.side) * map.side * map.channels));
  for (int y = 0; y < map.side; ++y) {
    for (int x = 0; x < map.side; ++x) map.texel(set, x, y, &levels[0][(static_cast<std::size_t>(y) * map.side + x) * map.channels]);
  }
  for (int side = map.side; side > 1; side /= 2) levels.push_back(half_level(levels.back(), side, map.channels, map.averaging));
  write_file(out / (std::string("panel_") + map.name + ".ktx2"), ktx2_file(map, levels));
}

void write_set(const std::filesystem::path& out, std::span<const PanelMap> maps, const Set& set) {
  std::vector<std::thread> workers;
  for (const PanelMap& map : maps) workers.emplace_back([&out, &map, &set] { write_map(out, map, set); });
  for (std::thread& t : workers) t.join();
}

}  // namespace

void make_panels(const std::filesystem::path& out) {
  {
    const Layout wall = make_layout(wall_cell);
    const Grime grime(41u);
    write_set(out, kWallMaps, Set{wall, kWallFinish, grime, kWallRelief});
  }
  const Layout deck = make_layout(deck_cell);
  const Grime grime(73u);
  write_set(out, kDeckMaps, Set{deck, kDeckFinish, grime, kDeckRelief});
}

}  // namespace assetgen
