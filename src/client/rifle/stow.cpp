/*
 * Decides, frame by frame, what of the rifle is drawn. Shown or not comes from the local fighter,
 * warm or not from the view GPU record; the off hand follows the first, the loaded model both. The
 * out-of-sight shift is added to the root's z, so animate must have written a fresh pose first, or
 * the shifts would pile up.
 */
#include "client/rifle/stow.h"

#include "client/rifle/animate.h"

namespace rifle {

// With the knife out, a swap_timer of 1 still shows the rifle and 0 hides it.
bool rifle_shown(const simulation::Fighter& f) { return !f.knife_out || f.swap_timer != 0; }

engine::Visibility model_visibility(bool shown, bool warm) {
  return shown || !warm ? engine::Visibility::Inherited : engine::Visibility::Hidden;
}

void stow(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::OptRes<view_gpu::ViewGpu> gpu,
          ecs::OptRes<ActiveModel> active, ecs::Query<const HandPart, engine::Visibility> hands,
          ecs::Query<engine::Visibility, ecs::Without<HandPart>> visibilities,
          ecs::Query<const view_gpu::Parking, math::Transform> parked, ecs::OptRes<OutOfSight> out_of_sight,
          ecs::Query<math::Transform, ecs::With<RifleModel>, ecs::Without<view_gpu::Parking>> roots) {
  const bool shown = rifle_shown(local_fighter(*sim, *view));
  const engine::Visibility off_hand = shown ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  hands.each([&](const HandPart& hand, ecs::Mut<engine::Visibility> v) {
    if (hand.off_arm) v.set_if_neq(off_hand);
  });
  // Without a ViewGpu there is nothing to wait for, so the slot counts as warm.
  const bool warm = !gpu || view_gpu::slot_ready(*gpu, view_gpu::ViewSlot::Rifle);
  if (active && active->model) {
    if (auto model = visibilities.get(*active->model)) std::get<0>(*model).set_if_neq(model_visibility(shown, warm));
  }
  view_gpu::park(view_gpu::ViewSlot::Rifle, warm, parked);
  // After `animate` placed the tree for the frame.
  if (out_of_sight && out_of_sight->parked)
    roots.each([](ecs::Mut<math::Transform> at) { at->translation.z += view_gpu::PARK_DISTANCE; });
}

}  // namespace rifle
