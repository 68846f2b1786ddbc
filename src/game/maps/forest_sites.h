#pragma once

// The places lantern_wilds is laid out around, as wished for before they are moved onto clear ground:
// the eight ring spawn sites, the six den sites and the start point. The asset generator reads them
// too, so the forest it grows (the seed clusters ahead of each spawn site) agrees with the game.

#include <array>

namespace maps::forest_sites {

inline constexpr std::array<std::array<float, 2>, 8> RING_SITES = {
    {{0, -140}, {100, -50}, {130, 0}, {60, 150}, {0, 140}, {-50, 160}, {-150, 0}, {-30, -90}}};
inline constexpr std::array<std::array<float, 2>, 6> DEN_SITES = {
    {{120, 120}, {-120, -120}, {130, -120}, {-120, 130}, {11, -35}, {-90, 90}}};
inline constexpr std::array<float, 2> START_WISH = {-10, 58};

}  // namespace maps::forest_sites
