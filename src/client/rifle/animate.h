#pragma once

// The per-frame system of the held rifle: the local fighter's motion, action, knife and timers into
// the rifle root's and bolt's transforms, the hands, arm pieces, magazine pieces and glove digits, and
// the records the model, the held knife and the arms and gloves follow.

#include "base/rifle_models/presented.h"
#include "client/rifle/active_model.h"
#include "client/rifle/hands.h"
#include "client/rifle/motion.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

namespace rifle {

// The fighter the view shows: the simulation's fighter of the view state's seat (0 or 1; any other
// seat ends the program).
const simulation::Fighter& local_fighter(const simulation::Simulation& sim, const ViewState& view);

// The pieces of the view model the held rifle moves besides its root, bolt and glove digits: the hands,
// sleeves, cuffs, magazine pieces and arm pieces.
using HeldPieces =
    ecs::Query<math::Transform, ecs::Opt<const HandPart>, ecs::Opt<const SleevePart>, ecs::Opt<const CuffPart>,
               ecs::Opt<const MagazinePart>, ecs::Opt<const UpperArmPart>, ecs::Opt<const ElbowPart>,
               ecs::Opt<const ShoulderPart>,
               ecs::Or<ecs::With<HandPart>, ecs::With<SleevePart>, ecs::With<CuffPart>, ecs::With<MagazinePart>,
                       ecs::With<UpperArmPart>, ecs::With<ElbowPart>, ecs::With<ShoulderPart>>,
               ecs::Without<RifleModel>, ecs::Without<BoltPart>, ecs::Without<GloveDigit>>;

// Every frame, after the frame's simulation and view state, while its records exist: the rifle root
// and bolt transforms (written every frame), the hands, arms, magazine pieces and digits, `HeldMotion`
// and `ViewGloveRig` every frame, and `ModelPose` and `ViewArmJoints` only when a value changed.
void animate(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ecs::Time> time,
             ecs::Local<ViewmodelMotion> motion,
             ecs::Query<math::Transform, ecs::With<RifleModel>, ecs::Without<BoltPart>> roots,
             ecs::Query<math::Transform, ecs::With<BoltPart>, ecs::Without<RifleModel>> bolts,
             HeldPieces parts,
             ecs::Query<math::Transform, const GloveDigit, ecs::Without<RifleModel>, ecs::Without<BoltPart>> digits,
             ecs::OptResMut<rifle_models::ModelPose> model_pose, ecs::OptRes<ActiveModel> active,
             ecs::OptResMut<HeldMotion> held, ecs::OptResMut<ViewArmJoints> joints, ecs::OptResMut<ViewGloveRig> rig,
             ecs::OptRes<ViewPin> pin);

}  // namespace rifle
