#pragma once

// The rifle put away for the knife: the off hand and the loaded model hide once the knife is fully
// drawn, the model stays drawn while the view meshes warm up, and every parked view mesh is held at
// its place (far behind the view while warming).

#include "base/rifle_models/presented.h"
#include "client/rifle/active_model.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace rifle {

// Set while the view model is drawn only to warm its meshes up, when it is not to be seen (a scope up, a
// menu, a death): the stow then holds the whole tree far behind the view, past the gun camera's far plane.
struct OutOfSight {
  bool parked = false;
  bool operator==(const OutOfSight&) const = default;
};

// Whether the off hand and the model show: always, unless the knife is out and its draw has finished.
bool rifle_shown(const simulation::Fighter& f);
// The model's visibility: drawn while shown or while the view meshes are still warming.
engine::Visibility model_visibility(bool shown, bool warm);

// Every frame, after the view warm-up has published its needs.
void stow(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::OptRes<view_gpu::ViewGpu> gpu,
          ecs::OptRes<ActiveModel> active, ecs::Query<const HandPart, engine::Visibility> hands,
          ecs::Query<engine::Visibility, ecs::Without<HandPart>> visibilities,
          ecs::Query<const view_gpu::Parking, math::Transform> parked,
          ecs::OptRes<OutOfSight> out_of_sight,
          ecs::Query<math::Transform, ecs::With<RifleModel>, ecs::Without<view_gpu::Parking>> roots);

}  // namespace rifle
