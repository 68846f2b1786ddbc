/*
 * Lays out the plaza's furniture from fixed tables, one loop for each kind, appending boxes to six
 * batches the caller owns. Coordinates are box centres and sizes are full extents, so a body
 * centred at 0.42 and 0.7 high spans 0.07 to 0.77. The tables hold places and orientation, while
 * the dimensions stand in the loops as offsets from each place. Nothing is remembered between
 * calls, so a second call with the same batches adds everything again.
 */
#include "client/midnight/props.h"

#include <cmath>

namespace midnight {

namespace {

// `s` is the sign of the side facing away from the plaza's middle: the slats go on that side, the
// indicator light on the opposite one. It has to agree with the sign of z, or of x when along_x is
// false.
struct Cabinet {
  float x, z, s;
  bool along_x;  // long side along X
};
constexpr Cabinet kCabinets[] = {
    {-20, 16.72f, 1, true},   {-8, 16.72f, 1, true},   {4.5f, 16.72f, 1, true},   {16, 16.72f, 1, true},
    {-20, -16.72f, -1, true}, {-8, -16.72f, -1, true}, {4.5f, -16.72f, -1, true}, {16, -16.72f, -1, true},
    {-29.76f, -6, -1, false}, {-29.76f, 6, -1, false}, {29.76f, -6, 1, false},    {29.76f, 2, 1, false},
    {29.76f, 8.5f, 1, false},
};

struct Kiosk {
  float x, z;
  bool along_x;
};
constexpr Kiosk kKiosks[] = {{-14, 16.95f, true},  {10, 16.95f, true},      {-14, -16.95f, true},
                             {10, -16.95f, true},  {-29.88f, 0, false},     {29.88f, -12, false}};

struct Spot {
  float x, z;
};
constexpr Spot kBannerPoles[] = {{-11, -16.72f}, {1, -16.72f}, {13, -16.72f}, {-11, 16.72f}, {1, 16.72f}, {13, 16.72f}};
constexpr Spot kGrates[] = {{-20, 15.55f}, {16, 15.55f}, {-20, -15.55f}, {16, -15.55f}, {-28.4f, -6},
                            {-28.4f, 6},   {28.4f, -6},  {28.4f, 8.5f},  {0, 16.9f},    {0, -16.9f}};
constexpr Spot kWallUnits[] = {{-29.08f, -17.78f}, {29.08f, -17.78f}, {-29.08f, 17.78f}, {29.08f, 17.78f}};

constexpr float kRailPosts[] = {-20, -8, 4.5f, 16};
constexpr float kSlatOffsets[] = {-0.22f, -0.11f, 0, 0.11f, 0.22f};
constexpr float kWallLampXs[] = {-24, -16, -8, 8, 16, 24};
constexpr float kRimVentXs[] = {-24, -12, 0, 12, 24};
constexpr float kRimSlatYs[] = {-0.64f, -0.51f, -0.38f, -0.25f};

// Never returns 0, so an offset multiplied by it keeps its length.
float sign_of(float v) { return std::signbit(v) ? -1.0f : 1.0f; }

void box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size) { push_aligned_box(batch, center, size); }

}  // namespace

void spawn_props(SurfaceBatch& a, SurfaceBatch& b, SurfaceBatch& c, SurfaceBatch& d, SurfaceBatch& e, SurfaceBatch& f) {
  for (const Cabinet& k : kCabinets) {
    // h is the size along X and g the size along Z; turning a cabinet swaps 1.42 and 0.86.
    const float h = k.along_x ? 1.42f : 0.86f, g = k.along_x ? 0.86f : 1.42f;
    box(b, {k.x, 0.03f, k.z}, {h + 0.16f, 0.06f, g + 0.14f});
    box(a, {k.x, 0.42f, k.z}, {h, 0.7f, g});
    box(c, {k.x, 0.78f, k.z}, {0.92f * h, 0.05f, 0.92f * g});
    box(b, {k.x, 0.86f, k.z}, {0.52f, 0.14f, 0.52f});
    box(d, {k.x, 0.8f, k.z}, {0.78f * h, 0.018f, 0.18f * g});
    for (const float o : kSlatOffsets) {
      if (k.along_x) {
        // The body's face is 0.43 from its centre and a slat spans 0.435 to 0.465, which keeps the
        // two surfaces from sharing a plane.
        box(a, {k.x + o, 0.44f, k.z + 0.45f * k.s}, {0.045f, 0.58f, 0.03f});
      } else {
        box(a, {k.x + 0.45f * k.s, 0.44f, k.z + o}, {0.03f, 0.58f, 0.045f});
      }
    }
    const glm::vec3 indicator = k.along_x ? glm::vec3(k.x + 0.5396f, 0.58f, k.z - 0.445f * k.s)
                                          : glm::vec3(k.x - 0.445f * k.s, 0.58f, k.z + 0.5396f);
    box(e, indicator, {0.08f, 0.055f, 0.08f});
  }

  for (const Kiosk& k : kKiosks) {
    // Here g is the size along X and h along Z, the reverse of the cabinets' loop.
    const float g = k.along_x ? 0.62f : 0.28f, h = k.along_x ? 0.28f : 0.62f;
    // The panel moves towards the plaza's middle. With half depths of 0.14 for the body and 0.01
    // for the panel, 0.152 leaves it 2 mm clear of the face.
    const float px = k.along_x ? k.x : k.x - 0.152f * sign_of(k.x);
    const float pz = k.along_x ? k.z - 0.152f * sign_of(k.z) : k.z;
    box(a, {k.x, 0.54f, k.z}, {g, 1.02f, h});
    box(b, {k.x, 1.06f, k.z}, {0.92f * g, 0.04f, 0.92f * h});
    box(b, {px, 0.62f, pz}, k.along_x ? glm::vec3(0.4464f, 0.62f, 0.02f) : glm::vec3(0.02f, 0.62f, 0.4464f));
    box(d, {px, 0.9f, pz}, glm::vec3(0.035f));
    box(e, {px, 0.44f, pz}, {0.05f, 0.02f, 0.05f});
  }

  for (const Spot& p : kBannerPoles) {
    // Strip and banner go on the side towards the middle: at z = 16.72 the banner hangs at 16.52.
    const float sz = sign_of(p.z);
    box(b, {p.x, 2.45f, p.z}, {0.24f, 4.7f, 0.24f});
    box(a, {p.x, 2.45f, p.z}, {0.16f, 4.5f, 0.16f});
    box(d, {p.x, 2.55f, p.z - 0.14f * sz}, {0.045f, 4.3f, 0.04f});
    box(d, {p.x, 2.7f, p.z - 0.2f * sz}, {0.62f, 3.35f, 0.03f});
    box(e, {p.x, 4.9f, p.z}, glm::vec3(0.11f));
  }

  for (const float z : {-17.08f, 17.08f}) {
    box(b, {0, 1.58f, z}, {44.6f, 0.07f, 0.2f});
    // The strip's top is at 1.544 and the rail's underside at 1.545, so it glows just below the
    // rail without touching it.
    box(f, {0, 1.535f, z}, {44.2f, 0.018f, 0.055f});
    for (const float x : kRailPosts) {
      box(b, {x, 1.12f, z}, {0.05f, 0.9f, 0.05f});
      box(e, {x, 1.58f, z}, glm::vec3(0.07f));
    }
  }
  for (const float x : {-29.95f, 29.95f}) {
    box(b, {x, 1.58f, 0}, {0.16f, 0.055f, 22.4f});
    box(f, {x, 1.545f, 0}, {0.04f, 0.012f, 22.0f});
    box(b, {x, 1.12f, -6}, {0.045f, 0.9f, 0.045f});
    box(b, {x, 1.12f, 6}, {0.045f, 0.9f, 0.045f});
  }

  for (const Spot& g : kGrates) {
    box(b, {g.x, 0.012f, g.z}, {0.92f, 0.018f, 0.92f});
    for (const float o : {-0.22f, 0.0f, 0.22f}) box(a, {g.x + o, 0.022f, g.z}, {0.06f, 0.01f, 0.78f});
  }

  for (const Spot& u : kWallUnits) {
    const float sx = sign_of(u.x), sz = sign_of(u.z);
    box(b, {u.x, 5.82f, u.z}, {0.95f, 0.48f, 0.78f});
    box(a, {u.x, 6.1f, u.z}, {0.72f, 0.12f, 0.58f});
    for (const float o : {-0.18f, 0.0f, 0.18f}) box(c, {u.x + o, 6.16f, u.z}, {0.06f, 0.04f, 0.5f});
    // Subtracting a multiple of the sign moves towards the middle and adding one moves away, so
    // one set of numbers serves all four corners.
    const float qx = u.x - 0.23f * sx, qz = u.z - 0.73f * sz;
    box(a, {qx, 6.35f, qz}, {0.18f, 1.05f, 0.18f});
    box(b, {qx, 6.77f, qz}, {0.26f, 0.06f, 0.26f});
    box(e, {qx, 6.91f, qz}, glm::vec3(0.07f));
    const float rx = u.x + 0.14f * sx, rz = u.z - 1.73f * sz;
    box(a, {rx, 5.76f, rz}, {0.07f, 0.52f, 0.07f});
    // The right-hand rotation acts first: a roll about Z, then a lean of 0.62 rad (about 36
    // degrees) about X. The signs tip the upper face towards the plaza's middle in each corner; at
    // sz = 1 the up axis leans towards -Z.
    const glm::quat tilt =
        glm::angleAxis(-0.62f * sz, glm::vec3(1, 0, 0)) * glm::angleAxis(0.18f * sx, glm::vec3(0, 0, 1));
    push_box(b, {rx, 6.08f, rz}, {0.92f, 0.06f, 0.92f}, tilt);
    push_box(c, {rx, 6.1f, rz}, {0.62f, 0.04f, 0.62f}, tilt);
    box(d, {rx - 0.08f * sx, 6.12f, rz - 0.08f * sz}, glm::vec3(0.05f));
  }

  for (const float side : {-1.0f, 1.0f}) {
    for (const float x : kWallLampXs) {
      box(b, {x, 5.12f, 18.42f * side}, {0.22f, 0.08f, 0.28f});
      box(b, {x, 5.02f, 18.0f * side}, {0.18f, 0.06f, 0.22f});
      box(e, {x, 4.94f, 17.9f * side}, {0.14f, 0.06f, 0.12f});
    }
    for (const float z : {-8.0f, 8.0f}) {
      box(b, {30.12f * side, 5.12f, z}, {0.28f, 0.08f, 0.22f});
      box(e, {29.64f * side, 4.94f, z}, {0.12f, 0.06f, 0.14f});
    }
  }

  for (const float side : {-1.0f, 1.0f}) {
    for (const float x : kRimVentXs) {
      box(a, {x, -0.42f, 20.12f * side}, {2.35f, 0.62f, 0.1f});
      // Centred on the panel's outer face at 20.17, so half of each slat's depth stands out.
      for (const float y : kRimSlatYs) box(b, {x, y, 20.17f * side}, {2.1f, 0.035f, 0.04f});
      box(f, {x, -0.18f, 20.16f * side}, {0.55f, 0.03f, 0.03f});
    }
  }
}

}  // namespace midnight
