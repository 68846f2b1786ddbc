#pragma once

// What the soldier bodies' generator and the decal projector bake share: the side of the bodies' colour
// pictures, the plate carrier's tube and the pack on its back, and the picture rectangles each of their
// surfaces alone is unwrapped into.

#include <array>

namespace assetgen::body_layout {

inline constexpr int PICTURE = 4096;  // side of a body's colour and metallic-roughness pictures

// The plate carrier: a tube from FROM to TO up the body's axis with elliptic rings (x across, z deep),
// RINGS rings of AROUND + 1 vertices, its ends pinched in to PINCH of the radius (the next rings to NEAR).
inline constexpr float FROM = 1.1f, TO = 1.46f;
inline constexpr float RX0 = 0.2f, RZ0 = 0.15f, RX1 = 0.205f, RZ1 = 0.145f;
inline constexpr int AROUND = 16, ALONG = 8;
inline constexpr float PINCH = 0.35f, NEAR = 0.85f;
// (u0, v0, u1, v1) of the picture: s around the ring (0 at +X, a quarter at +Z), t up the tube.
inline constexpr std::array<float, 4> PLATE_RECT = {0.667f, 0.0f, 1.0f, 0.25f};

// The pack over the back plate: an ellipsoid of LAT + 1 rings from its bottom up, LON + 1 vertices a ring
// from longitude -pi (its back, +Z) round through its front (-Z) at 0; s along the longitude, t up.
inline constexpr std::array<float, 3> PACK_CENTRE = {0.0f, 1.36f, 0.14f}, PACK_RADII = {0.13f, 0.16f, 0.06f};
inline constexpr int LAT = 12, LON = 20;
inline constexpr std::array<float, 4> PACK_RECT = {0.667f, 0.25f, 1.0f, 0.35f};

inline float pinch(int ring) { return ring == 0 || ring == ALONG ? PINCH : ring == 1 || ring == ALONG - 1 ? NEAR : 1.0f; }

}  // namespace assetgen::body_layout
