#pragma once

// The monsters' skinned models: the contract's bones as joints, a body that wraps every hit zone,
// and one clip per contract clip sampled at 30 frames a second from the same pose as the motion tables.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common.h"

namespace assetgen {

// One zone capsule's end points (metres, the model's frame) at a moment of a clip.
struct ZoneEnds {
  std::array<double, 3> a, b;
};
// The zones (contract order) of `clip` at `t` seconds into it, `seconds` long.
using ZonesAt = std::function<std::vector<ZoneEnds>(const std::string& clip, double t, double seconds)>;

// How a monster looks: linear colours of its hide, belly and glowing parts, and which zone classes glow.
struct CreatureLook {
  std::array<double, 3> hide, belly, glow_color, horn;
  std::vector<std::string> glowing;  // zone classes drawn in the glowing band ("lure")
  std::vector<std::string> horny;    // zone classes drawn in the horn band (beak, feet)
  double girth = 1.1;                 // body radius over the zone radius
  bool wings = false;                 // membranes along the "wing_*" bones
  std::vector<std::pair<std::string, double>> bulk;  // zone classes drawn thicker still, by this factor
  // From these distances (metres from the camera to the body's sphere) on, the game draws the body at
  // its next coarser level of detail (the mesh's extras, "lod_distances").
  std::vector<double> lod_distances;
};

Bytes creature_model(const nlohmann::json& contract, const ZonesAt& zones_at, const CreatureLook& look);

}  // namespace assetgen
