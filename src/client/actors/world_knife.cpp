/*
 * Decides for each knife entity whether it shows, where it sits and which model it carries. The
 * small functions at the top are pure rules over a pose, a slot or a throw record; follow gathers
 * the poses by slot, then runs those rules on each knife and swaps the child scene when the wanted
 * kind changes. The swap may take several frames, because the scene's name can still be missing
 * when it is first wanted.
 */
#include "client/actors/world_knife.h"

#include <algorithm>
#include <array>
#include <utility>

namespace actors::world_knife {

namespace {

constexpr glm::vec3 GRIP_OFFSET{0.04f, 0.085f, -0.02f};
// (x, y, z, w) = (0.5, 0.5, -0.5, -0.5); glm's constructor takes w first.
const glm::quat GRIP_TURN{-0.5f, 0.5f, 0.5f, -0.5f};

}  // namespace

std::uint64_t table_slot(std::uint64_t slot) { return std::min(slot, LAST_SLOT); }

bool shown(bool has_pose, float knife_out, float knife_in_hand) {
  return has_pose && knife_out > 0.5f && knife_in_hand > 0.5f;
}

// The offset is turned by the hand before it is added, and GRIP_TURN is multiplied on the right,
// so both are measured in the hand's own axes.
Grip grip(const glm::quat& q, glm::vec3 p) { return Grip{p + q * GRIP_OFFSET, q * GRIP_TURN}; }

std::uint64_t model_count(const std::optional<ThrowRecord>& record) {
  if (!record) return 0;
  // Runs from 0 at the start of a throw to 1 at its end: 0.52 s left gives about 0.05, so the
  // count is still one fewer, while 0.45 s left gives about 0.18 and the full count.
  const float progress = 1.0f - std::clamp(record->throw_left / THROW_SECONDS, 0.0f, 1.0f);
  // The test for zero keeps the unsigned count from wrapping round.
  if (record->throw_left > 0.0f && progress < 0.1f) return record->thrown == 0 ? 0 : record->thrown - 1;
  return record->thrown;
}

std::uint8_t wanted_kind(std::uint64_t count, std::uint64_t slot) {
  // Even slots start at kind 0 and odd ones at kind 3, so neighbours differ at equal counts: slot
  // 1 after 4 throws gives (4 + 3) % 6 = 1. The result stays below KNIFE_KINDS, so it can index
  // the scenes and never equals NO_KIND.
  return static_cast<std::uint8_t>((count % KNIFE_KINDS + 3 * (table_slot(slot) % KNIFE_KINDS)) % KNIFE_KINDS);
}

std::optional<ThrowRecord> throw_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd) {
  // Slots 0 and 1 must leave here, since s - 2 below is unsigned and would wrap for them. Slot 2
  // is crowd entry 0.
  if (slot < 2) {
    const simulation::Fighter& f = sim.fighters[slot];
    return ThrowRecord{f.throw_cooldown, f.knives_thrown};
  }
  const std::uint64_t s = table_slot(slot);
  if (!crowd || s - 2 >= crowd->fighters.size() || !crowd->fighters[s - 2]) return std::nullopt;
  const simulation::Fighter& f = *crowd->fighters[s - 2];
  return ThrowRecord{f.throw_cooldown, f.knives_thrown};
}

void follow(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::OptRes<Crowd> crowd,
            ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<knife::KnifeAssets> knives,
            ecs::Query<const Actor, const ActorPose> actors,
            ecs::Query<ecs::Entity, WorldKnife, math::Transform, engine::Visibility> knife_entities) {
  if (!knives) return;
  // The pose of each slot's figure this frame; a later actor on the same slot wins.
  std::array<const ActorPose*, LAST_SLOT + 1> poses{};
  actors.each([&](const Actor& actor, const ActorPose& pose) {
    // An actor whose pose is not present also clears its slot, which hides the knife.
    if (actor.slot <= LAST_SLOT) poses[actor.slot] = pose.present ? &pose : nullptr;
  });
  const Crowd* crowd_records = crowd ? &*crowd : nullptr;
  knife_entities.each([&](ecs::Entity entity, ecs::Mut<WorldKnife> knife, ecs::Mut<math::Transform> at,
                          ecs::Mut<engine::Visibility> visible) {
    // Read through a const view: only a model swap writes the component.
    const WorldKnife& held = *std::as_const(knife);
    const std::uint64_t s = table_slot(held.slot);
    const ActorPose* pose = poses[s];
    if (!shown(pose != nullptr, pose ? pose->knife_out : 0.0f, pose ? pose->knife_in_hand : 0.0f)) {
      visible.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    visible.set_if_neq(engine::Visibility::Inherited);
    const Grip g = grip(pose->hand_rotation, pose->hand_position);
    *at = math::Transform{g.translation, g.rotation, glm::vec3(1.0f)};

    const std::uint8_t wanted = wanted_kind(model_count(throw_record(held.slot, *sim, crowd_records)), s);
    if (wanted == held.kind) return;
    if (files && !knives->scenes[wanted]) knife::request_scene(*knives, *files, static_cast<knife::KnifeKind>(wanted));
    const std::optional<std::string>& scene = knives->scenes[wanted];
    // `kind` is left as it was, so the old model stays in the hand until the new scene's name is
    // known.
    if (!scene) return;  // tried again on the next shown frame
    if (held.child) commands.entity(*held.child).despawn_recursive();
    const ecs::Entity child = commands
                                  .spawn(gltf::SceneRoot{*scene, {}}, math::Transform{}, ecs::GlobalTransform{},
                                         engine::Visibility::Inherited)
                                  .set_parent(entity)
                                  .id();
    knife->child = child;
    knife->kind = wanted;
  });
}

}  // namespace actors::world_knife
