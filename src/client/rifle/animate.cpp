/*
 * Turns one fighter's state into the placement of the whole held rifle, once a frame. The motion
 * step runs first and gives a frame of rifle values; the arms are solved from that frame, and the
 * pieces, digits and shared records are then written from the two results. What carries over from
 * frame to frame in this code is the motion state, held in a system local.
 */
#include "client/rifle/animate.h"

#include "base/fatal/fatal.h"
#include "client/rifle/clearance.h"
#include "client/view_gpu/warmup.h"

namespace rifle {

namespace {

std::size_t arm_of(bool off_arm) { return static_cast<std::size_t>(off_arm ? Arm::Off : Arm::Trigger); }

}  // namespace

const simulation::Fighter& local_fighter(const simulation::Simulation& sim, const ViewState& view) {
  if (view.seat >= sim.fighters.size()) fatal::end("the held rifle follows fighter 0 or 1 of the view state");
  return sim.fighters[view.seat];
}

void animate(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ecs::Time> time,
             ecs::Local<ViewmodelMotion> motion,
             ecs::Query<math::Transform, ecs::With<RifleModel>, ecs::Without<BoltPart>> roots,
             ecs::Query<math::Transform, ecs::With<BoltPart>, ecs::Without<RifleModel>> bolts,
             HeldPieces parts,
             ecs::Query<math::Transform, const GloveDigit, ecs::Without<RifleModel>, ecs::Without<BoltPart>> digits,
             ecs::OptResMut<rifle_models::ModelPose> model_pose, ecs::OptRes<ActiveModel> active,
             ecs::OptResMut<HeldMotion> held, ecs::OptResMut<ViewArmJoints> joints, ecs::OptResMut<ViewGloveRig> rig,
             ecs::OptRes<ViewPin> pin) {
  // Returning before the motion step means the motion state does not advance while a record is
  // missing. `active` is tested only for its presence.
  if (!model_pose || !active || !held || !joints || !rig) return;
  const simulation::Fighter& f = local_fighter(*sim, *view);
  // Without a ViewPin the step gets a null pointer and runs on the fighter alone.
  const MotionFrame frame = step_motion(*motion, f, pin ? &*pin : nullptr, time->delta_secs());

  const ArmsFrame arms = arms_frame(frame, f);
  // A pose that would put the eye inside the rifle or an arm (the scope's blend and the kick bring the
  // rifle back to the face) is drawn far behind the view, past the gun camera's far plane, until it clears.
  math::Transform placed = frame.lowered;
  // The test takes the pose before parking, so a parked rifle comes back on the first frame its
  // real pose is clear. Only the root is moved away; the records below keep the unparked motion.
  if (!eye_clear(frame.lowered, arms)) placed.translation.z += view_gpu::PARK_DISTANCE;
  roots.each([&](ecs::Mut<math::Transform> at) { *at = placed; });
  // Rotation and translation are set one by one so that the bolt keeps its own scale; the digits
  // below do the same.
  bolts.each([&](ecs::Mut<math::Transform> at) {
    at->rotation = frame.bolt.rotation;
    at->translation = frame.bolt.translation;
  });
  held->transform = frame.held_motion;
  model_pose.set_if_neq(rifle_models::ModelPose{frame.bolt_angle, frame.bolt_travel, frame.magazine_offset});

  parts.each([&](ecs::Mut<math::Transform> at, const HandPart* hand, const SleevePart* sleeve, const CuffPart* cuff,
                 const MagazinePart* magazine, const UpperArmPart* upper, const ElbowPart* elbow, const ShoulderPart* shoulder) {
    // The first part found decides the pose, so a piece should carry just one of these components.
    if (hand) {
      *at = arms.hands[arm_of(hand->off_arm)];
    } else if (sleeve) {
      *at = piece_transform(ArmPiece::Sleeve, arms.arms[arm_of(sleeve->off_arm)]);
    } else if (cuff) {
      *at = piece_transform(ArmPiece::Cuff, arms.arms[arm_of(cuff->off_arm)]);
    } else if (magazine) {
      // The offset is added to the stored rest position, not to the current one, so it cannot
      // build up over frames.
      at->translation = magazine->rest + frame.magazine_offset;
      at->rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    } else if (upper) {
      *at = piece_transform(ArmPiece::UpperArm, arms.arms[arm_of(upper->off_arm)]);
    } else if (elbow) {
      *at = piece_transform(ArmPiece::Elbow, arms.arms[arm_of(elbow->off_arm)]);
    } else if (shoulder) {
      *at = piece_transform(ArmPiece::Shoulder, arms.arms[arm_of(shoulder->off_arm)]);
    }
  });
  joints.set_if_neq(arms.joints);
  rig->values = arms.rig.values;
  digits.each([&](ecs::Mut<math::Transform> at, const GloveDigit& digit) {
    const math::Transform turned = digit_transform(digit, arms);
    at->rotation = turned.rotation;
    at->translation = turned.translation;
  });
}

}  // namespace rifle
