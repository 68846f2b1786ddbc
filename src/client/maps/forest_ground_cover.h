#pragma once

// The forest floor's small cover, into the `ground` chunks of the forest life: five-petalled meadow
// flowers at the meadow spots, mushroom clusters beside the standing trunks, and fallen leaves under
// the copper and saffron crowns. Every choice comes from `forest_unit`; colours are final vertex colours.

#include <span>

#include "client/maps/forest_geometry.h"

namespace maps::forest_life {

// Five to eight flowers within 0.8 m of each spot: a stem ribbon, five kite petals and a centre cone.
void flower_pass(LifeChunks& chunks, std::span<const MeadowSpot> spots);
// Three to six mushrooms within 0.42 m of each spot, leaning out of the cluster.
void mushroom_pass(LifeChunks& chunks, std::span<const Spot> spots);
// Up to 260 leaves within 5 m of each crown, draped 12 mm over the ground, none in water or past 196 m.
void leaf_pass(LifeChunks& chunks, std::span<const CanopySpot> spots);

// What one flower, mushroom and leaf add.
inline constexpr std::uint32_t FLOWER_VERTICES = 33, FLOWER_INDICES = 60;
inline constexpr std::uint32_t MUSHROOM_VERTICES = 38;
inline constexpr std::uint32_t LEAF_CANDIDATES = 260;

}  // namespace maps::forest_life
