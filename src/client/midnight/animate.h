#pragma once

// The night city's moving pieces: the hologram turns and bobs, shown only while a menu is over the
// map, and the hover cars fly their lanes. Every pose is a pure function of the elapsed time, formed
// in double precision so that it stays smooth after hours of play.

#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "client/hologram/hologram.h"
#include "client/midnight/traffic.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

// The hologram's parent marker and resting place, which client/hologram spawns.
using hologram::Hologram;
using hologram::kHologramPivot;
using hologram::kHologramScale;

// The hologram at `seconds`: turned about +Y by 0.16 rad a second, its pivot 4.25 + 0.06 sin(1.2 t) up.
struct HologramPose {
  glm::quat rotation;
  float y;
};
HologramPose hologram_pose(double seconds);

// A car at `seconds`: along its lane, wrapping from 45 to -45 m on a Z lane and from 150 to -150 m on
// an X lane, swaying and rolling with its phase. Scale is not part of the pose (identity here).
math::Transform traffic_pose(const Traffic& car, double seconds);

// Update system: the hologram's visibility (written only when it differs), rotation and height; each
// car's translation and rotation.
void animate(ecs::Res<ecs::Time> time, ecs::Res<ViewState> view,
             ecs::Query<math::Transform, engine::Visibility, ecs::With<Hologram>> holograms,
             ecs::Query<const Traffic, math::Transform, ecs::Without<Hologram>> cars);

}  // namespace midnight
