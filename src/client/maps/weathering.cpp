/*
 * Turns the named boxes of a map layout into thin decorative boxes in two passes. wear_marks
 * compares each piece's name with a constant rule table and works out one position per mark;
 * wear_boxes then expands the marks, in order, into two to seven painted boxes apiece. Nothing is
 * remembered between calls: all variation comes from wear_hash, which depends on a mark's position
 * and kind and on a salt, so the same layout gives the same boxes every time.
 */
#include "client/maps/weathering.h"

#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string_view>

namespace maps::kit {
namespace {

// Where a mark's height is measured from.
enum class From : std::uint8_t { Ground, Top, Centre };

// One row of marks: x = cx + s (xh hx + xs) + xa (s the side of the map the box stands on);
// y = value above the ground, the box's top or its centre; z = (absolute or cz) + zh hz + each value.
struct Rule {
  // Compared whole with the piece's name after rule_name, so a longer or differently spelt name
  // gets no marks.
  std::string_view name;
  WearKind kind;
  bool turned;
  // xh and xs follow the side of the map: xh -1 is the face towards x = 0 and 1 the outer face. xa
  // is added after the mirroring, so the timber pallet's 0.7 shifts towards +x on both sides.
  float xh, xs, xa;
  From from;
  float y;
  bool z_absolute;
  // Not mirrored, unlike xh: -1 means the face towards negative z wherever the box stands.
  float zh;
  // The list only points at its values. They live as long as the kRules entry they initialise, so
  // a Rule must not outlive the place where its braces were written.
  std::initializer_list<float> z;
};

using K = WearKind;
constexpr From G = From::Ground, T = From::Top, C = From::Centre;

// Every row with the piece's name applies, and row order is mark order. Example for the first row:
// a freight car 3 wide at x = -10 has s = -1 and hx = 1.5, so x = -10 - (-1.5 - 0.14) = -8.36,
// which is 0.14 beyond its inner face at -8.5.
const Rule kRules[] = {
    {"freight car", K::OilStain, false, -1, -0.14f, 0, G, 0.016f, false, 0, {-4.4f}},
    {"freight car", K::OilStain, false, -1, -0.14f, 0, G, 0.016f, false, 0, {4.8f}},
    {"freight car", K::OilStain, true, 0, 0, 0, G, 0.016f, false, -1, {-0.18f}},
    {"freight car", K::WallWash, false, -1, -0.02f, 0, G, 1.25f, false, 0, {-5.2f, -1.2f, 2.8f, 6.2f}},
    {"freight car", K::WallWash, false, 1, 0.02f, 0, G, 1.35f, false, 0, {1.0f}},
    {"freight car", K::OxideStain, true, 0, -0.4f, 0, T, 0.028f, false, 0, {-4.2f}},
    {"freight car", K::OxideStain, false, 0, 0.5f, 0, T, 0.028f, false, 0, {3.6f}},
    {"freight car", K::Gutter, false, 0, 0, 0, G, 0.011f, false, -1, {-0.24f}},
    {"end battery", K::Hatch, true, 0, -2.0f, 0, T, 0.008f, false, 0, {0.0f}},
    {"end battery", K::Hatch, false, 0, 1.6f, 0, T, 0.008f, false, 0, {2.0f}},
    {"end battery", K::WallWash, false, 1, 0.018f, 0, G, 2.4f, false, 0, {0.0f}},
    {"end battery", K::SaltRosette, true, 0, -1.0f, 0, T, 0.008f, false, 0, {-2.0f}},
    {"loading deck", K::Hatch, true, 0, -1.6f, 0, T, 0.008f, false, 0, {5.0f}},
    {"loading deck", K::Hatch, false, 0, 1.2f, 0, T, 0.008f, false, 0, {8.5f}},
    {"loading deck", K::Hatch, true, 0, -2.2f, 0, T, 0.008f, false, 0, {-1.5f}},
    {"loading deck", K::OilStain, false, -1, -0.12f, 0, G, 0.016f, false, 0, {6.0f}},
    {"loading deck", K::WallWash, false, -1, -0.018f, 0, C, 0.4f, false, 0, {-4.0f}},
    {"loading deck", K::OxideStain, true, 0, 1.8f, 0, T, 0.008f, false, 0, {2.0f}},
    {"survey crate", K::WallWash, false, -1, -0.018f, 0, G, 0.55f, false, 0, {0.0f}},
    {"survey crate", K::Hatch, true, 0, 0, 0, T, 0.008f, false, 0, {0.4f}},
    {"sea causeway", K::SaltRosette, true, 1, -0.35f, 0, T, 0.008f, true, 0, {-28.0f, -14.0f, 0.0f, 14.0f, 28.0f}},
    {"sea causeway", K::SaltRosette, true, -1, 0.28f, 0, T, 0.008f, true, 0, {-8.0f, 10.0f}},
    {"sea causeway", K::Hatch, true, 0, -2.0f, 0, T, 0.008f, true, 0, {8.0f}},
    {"sea causeway", K::Hatch, false, 0, -1.2f, 0, T, 0.008f, true, 0, {-20.0f}},
    {"sea causeway", K::WallWash, false, 1, 0.018f, 0, G, 1.2f, true, 0, {6.0f}},
    {"sea causeway", K::WallWash, false, 1, 0.018f, 0, G, 0.7f, true, 0, {-22.0f}},
    {"sea causeway", K::OilStain, true, -1, 0.14f, 0, T, 0.008f, true, 0, {-12.0f}},
    {"sea causeway", K::OilStain, false, -1, 0.14f, 0, T, 0.008f, true, 0, {10.0f}},
    {"sea causeway", K::OxideStain, true, 0, 0, 0, T, 0.008f, true, 0, {18.0f}},
    {"sea causeway", K::OxideStain, false, 0, -1.6f, 0, T, 0.008f, true, 0, {-6.0f}},
    {"tidal baffle", K::SaltRosette, true, 0, 0, 0, T, 0.008f, false, 0, {0.0f}},
    {"tidal baffle", K::WallWash, false, -1, -0.018f, 0, G, 0.35f, false, 0, {0.0f}},
    {"timber pallet", K::OilStain, true, 0, 0, 0, G, 0.016f, false, -1, {-0.18f}},
    {"timber pallet", K::Hatch, false, 0, 0, 0.7f, T, 0.008f, false, 0, {0.0f}},
    {"switch cabinet", K::WallWash, false, -1, -0.018f, 0, G, 0.85f, false, 0, {0.35f}},
    {"switch cabinet", K::OilStain, true, 0, -0.2f, 0, G, 0.016f, false, 0, {-1.7f}},
    {"excavation rim", K::SaltRosette, true, 0, -3.0f, 0, T, 0.008f, true, 0, {10.0f}},
    {"excavation rim", K::SaltRosette, true, 0, 2.2f, 0, T, 0.008f, true, 0, {-6.0f}},
    {"excavation rim", K::Hatch, true, 0, -5.0f, 0, T, 0.008f, true, 0, {4.0f}},
    {"excavation rim", K::WallWash, false, -1, -0.018f, 0, G, 0.35f, true, 0, {5.6f}},
    {"excavation rim", K::OilStain, false, -1, -0.12f, 0, G, 0.016f, true, 0, {-5.2f}},
    {"seaward shield", K::WallWash, false, 1, 0.018f, 0, C, -0.15f, false, 0, {0.0f}},
    {"radial stone fin", K::WallWash, false, -1, -0.018f, 0, G, 1.0f, false, 0, {0.0f}},
    {"observing terrace", K::Hatch, true, 0, -4.0f, 0, T, 0.008f, false, 0, {0.0f}},
    {"observing terrace", K::Hatch, false, 0, 3.0f, 0, T, 0.008f, false, 0, {4.8f}},
    {"observing terrace", K::OxideStain, true, 0, -2.0f, 0, T, 0.008f, false, 0, {-2.0f}},
    {"observing terrace", K::OxideStain, false, 0, 1.2f, 0, T, 0.008f, false, 0, {1.5f}},
    {"observing terrace", K::WallWash, false, 1, 0.018f, 0, G, 2.2f, false, 0, {0.0f}},
    {"excavation plinth", K::SaltRosette, true, 0, 0, 0, T, 0.008f, false, 0, {0.0f}},
    {"excavation plinth", K::Hatch, false, 0, 0, 1.4f, T, 0.008f, false, 0, {0.0f}},
    {"rim instrument base", K::WallWash, false, -1, -0.018f, 0, G, 2.0f, false, 0, {0.8f}},
    {"rim instrument base", K::OilStain, true, 0, 0, 0, G, 1.012f, false, -1, {-0.16f}},
    {"inner causeway shield", K::WallWash, false, -1, -0.018f, 0, C, 0.0f, false, 0, {0.0f}},
};

constexpr std::array<float, 9> kSaltLineZ = {-32, -24, -16, -8, 0, 8, 16, 24, 32};
constexpr float kSaltLineX = 27.02f, kSaltLineY = 1.05f;

// "low tidal baffle" shares the tidal baffle's marks.
std::string_view rule_name(std::string_view name) { return name == "low tidal baffle" ? "tidal baffle" : name; }

// Nearest integer (halves away from zero), saturated to 32 bits, not-a-number 0, as unsigned bits.
std::uint32_t grid_bits(float v) {
  // Both range tests below are false for not-a-number, so without this line it would reach the
  // integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  // As a float this limit is 2147483648, the first value that does not fit; the next float below
  // it, 2147483520, still converts.
  if (r >= 2147483647.0f) return static_cast<std::uint32_t>(INT32_MAX);
  if (r <= -2147483648.0f) return static_cast<std::uint32_t>(INT32_MIN);
  // The step through the signed type matters: casting a negative float straight to unsigned is
  // undefined, while -3 as a signed integer wraps to 4294967293.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
}

// A plain exchange, not a rotation: no sign changes, so an offset towards +z becomes one towards
// +x.
glm::vec3 swap_xz(bool turned, glm::vec3 v) { return turned ? glm::vec3(v.z, v.y, v.x) : v; }

void push(std::vector<WearBox>& out, WearPaint paint, glm::vec3 centre, glm::vec3 size, glm::quat rotation = {1, 0, 0, 0}) {
  out.push_back(WearBox{centre, size, rotation, paint});
}

}  // namespace

std::vector<WearMark> wear_marks(const layout::Layout& layout) {
  std::vector<WearMark> marks;
  for (const layout::LayoutPiece& piece : layout.pieces) {
    const std::string_view name = rule_name(piece.name);
    const glm::vec3 c = piece.centre;
    const float hx = piece.size.x * 0.5f, hz = piece.size.z * 0.5f, top = c.y + piece.size.y * 0.5f;
    // signbit never yields zero, so a box centred on x = 0 still gets a side (+1, or -1 for
    // negative zero) and its offsets do not vanish.
    const float s = std::signbit(c.x) ? -1.0f : 1.0f;
    for (const Rule& rule : kRules) {
      if (rule.name != name) continue;
      const float x = c.x + s * (rule.xh * hx + rule.xs) + rule.xa;
      // A Ground height is used as it stands, whatever the height of the box; the other two follow
      // the piece.
      const float y = rule.from == From::Top ? top + rule.y : rule.from == From::Centre ? c.y + rule.y : rule.y;
      for (const float dz : rule.z) {
        const float z = (rule.z_absolute ? 0.0f : c.z) + rule.zh * hz + dz;
        marks.push_back(WearMark{{x, y, z}, rule.kind, rule.turned});
      }
    }
  }
  // These 18 marks depend on the map alone, not on which pieces the layout holds.
  if (layout.map == MapId::Breakwater) {
    for (const float x : {-kSaltLineX, kSaltLineX}) {
      for (const float z : kSaltLineZ) marks.push_back(WearMark{{x, kSaltLineY, z}, WearKind::SaltLine, false});
    }
  }
  return marks;
}

// Positions are rounded to a grid of 1/20, so x = 0.98 and x = 1.02 both give 20. Two marks of one
// kind in the same cell hash alike, and moving a mark by a cell changes its look. The products
// wrap, which is defined for unsigned numbers.
float wear_hash(const WearMark& mark, std::uint32_t salt) {
  const std::uint32_t ix = grid_bits(mark.position.x * 20.0f), iz = grid_bits(mark.position.z * 20.0f);
  std::uint32_t v = (ix * 747796405u + iz + 17u * static_cast<std::uint32_t>(mark.kind)) * 374761393u + salt * 668265263u;
  v ^= v >> 13;
  v *= 1274126177u;
  // The shift keeps 24 bits, which a float holds exactly, so the result reaches 1.0 at the top and
  // never passes it.
  return static_cast<float>(v >> 8) / 16777215.0f;
}

void scatter_stain(std::vector<WearBox>& out, WearPaint paint, const WearMark& mark, float thickness) {
  const glm::vec3 footprint = mark.kind == WearKind::OilStain ? glm::vec3(0.52f, 0.0f, 1.25f) : glm::vec3(0.85f, 0.0f, 1.7f);
  const glm::vec3 e = swap_xz(mark.turned, footprint);
  const glm::vec3 p = mark.position;
  for (std::uint32_t j = 0; j < 3; ++j) {
    // Each value drives both shift and size. For an unturned oil stain, u = 1 moves the slab 0.5 *
    // 0.52 * 0.45 = 0.117 along x and makes it 1.1 * 0.52 = 0.572 wide. The salts 0-2 and 11-13
    // keep u and v apart.
    const float u = wear_hash(mark, j), v = wear_hash(mark, 11 + j);
    push(out, paint, {p.x + (u - 0.5f) * e.x * 0.45f, p.y, p.z + (v - 0.5f) * e.z * 0.45f},
         {(0.9f + 0.2f * u) * e.x, thickness, (0.9f + 0.2f * v) * e.z});
  }
}

std::vector<WearBox> wear_boxes(const std::vector<WearMark>& marks) {
  constexpr float kPi = std::numbers::pi_v<float>;
  std::vector<WearBox> out;
  for (const WearMark& m : marks) {
    const glm::vec3 p = m.position;
    switch (m.kind) {
      case WearKind::OilStain:
        scatter_stain(out, WearPaint::Oil, m, 0.014f);
        break;
      case WearKind::OxideStain:
        scatter_stain(out, WearPaint::Rust, m, 0.009f);
        break;
      case WearKind::WallWash: {
        // The height runs from 1.05 to 1.43, and the mark's position is the middle of the wash,
        // not its top.
        const float h = 1.05f + 0.38f * wear_hash(m, 6);
        push(out, WearPaint::Rust, p, swap_xz(m.turned, {0.04f, h, 2.805f}));
        // The offset goes through the same swap as the sizes, so it stays along the wash when the
        // mark is turned.
        const glm::vec3 along = swap_xz(m.turned, {0.0f, 0.0f, 0.4125f});
        push(out, WearPaint::Oil, {p.x + along.x, p.y - 0.18f, p.z + along.z}, swap_xz(m.turned, {0.0248f, 0.32f, 1.7391f}));
        break;
      }
      case WearKind::Gutter: {
        const glm::vec3 wd = swap_xz(m.turned, {0.2f, 0.0f, 2.1f});
        const float u = wear_hash(m, 1), v = wear_hash(m, 2);
        push(out, WearPaint::Oil, p, {1.6f * wd.x, 0.008f, 1.6f * wd.z});
        // Raised by 0.001, the dark strip tops out at 0.0045 above the mark against the oil's
        // 0.004, so the two top faces do not coincide. The small shifts are not swapped with the
        // footprint.
        push(out, WearPaint::Dark, {p.x + (u - 0.5f) * 0.08f, p.y + 0.001f, p.z + (v - 0.5f) * 0.1f}, {1.15f * wd.x, 0.007f, 1.25f * wd.z});
        break;
      }
      case WearKind::Hatch: {
        const glm::vec3 wd = swap_xz(m.turned, {0.18f, 0.0f, 0.32f});
        const float r = wear_hash(m, 3);
        push(out, WearPaint::Oil, p, {1.7f * wd.x, 0.008f, 1.7f * wd.z});
        const glm::vec3 shift = swap_xz(m.turned, {0.0f, 0.0f, 0.0704f});
        // Lies just above the oil for the same reason as in the gutter; only its x extent varies
        // with the hash.
        push(out, WearPaint::Dark, {p.x + shift.x, p.y + 0.001f, p.z + shift.z}, {(1.05f + 0.15f * r) * wd.x, 0.007f, 1.05f * wd.z});
        break;
      }
      case WearKind::SaltRosette: {
        const float radius = 0.58f + 0.08f * wear_hash(m, 4);
        // The start angle is at most 0.18 radians, well under the 60 degrees between spokes. The
        // turned flag has no effect on a rosette.
        const float theta0 = 0.18f * wear_hash(m, 5);
        push(out, WearPaint::Salt, p, {1.1f * radius, 0.007f, 1.1f * radius});
        for (int k = 0; k < 6; ++k) {
          const float theta = theta0 + static_cast<float>(k) * kPi / 3.0f;
          // A turn of -theta about y, written with half angles and w first. It takes the spoke's
          // long x side to (cos theta, sin theta) in x and z, so the spoke points away from the
          // centre; a positive angle would mirror it.
          const glm::quat turn(std::cos(-theta / 2.0f), 0.0f, std::sin(-theta / 2.0f), 0.0f);
          push(out, WearPaint::Salt, {p.x + radius * std::cos(theta), p.y + 0.001f, p.z + radius * std::sin(theta)}, {0.34f, 0.01f, 0.1f}, turn);
        }
        break;
      }
      case WearKind::SaltLine: {
        const float r = wear_hash(m, 7);
        push(out, WearPaint::Salt, p, {0.04f, 0.32f, 1.55f});
        // Reaches 0.12 + 0.09 = 0.21 below the mark while the salt ends at 0.16, so the rust shows
        // beneath it.
        push(out, WearPaint::Rust, {p.x, p.y - 0.12f, p.z + (r - 0.5f) * 0.4f}, {0.03f, 0.18f, 0.7f});
        break;
      }
    }
  }
  return out;
}

}  // namespace maps::kit
