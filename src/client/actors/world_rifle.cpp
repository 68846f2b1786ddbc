/*
 * Puts a glTF rifle into each figure's hands and keeps the figure's own rifle boxes in step with
 * it. The holder's WorldRifle record ties the systems together: swap writes the wanted rifle and
 * its scene root, prepare tags the nodes of a spawned scene or marks the holder broken, and follow
 * reads both to place, animate and hide. Within follow the passes depend on each other, as the
 * values and anchors per slot must be filled before the models, nodes and boxes that read them.
 */
#include "client/actors/world_rifle.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

#include "client/actors/body.h"
#include "client/rifle_models/presented_model.h"
#include "client/rifle_look/finishes.h"
#include "client/rifle_look/model.h"
#include "engine/gltf/gltf.h"

namespace actors::world_rifle {

namespace {

// Where the model's origin (its bolt pivot's foot on the bore line) sits in the figure's rifle frame:
// the model's pistol grip at the figure's trigger hand, its fore-end over the supporting hand.
constexpr glm::vec3 MODEL_ORIGIN{0.0f, -0.025f, -0.02f};

// The figure's rifle pieces the model replaces, and the magazine box that stands in while the model's
// magazine is out.
bool model_replaces(std::uint8_t kind) {
  return kind == model::RifleBody || kind == model::RifleStock || kind == model::RifleBarrel || kind == model::RifleScope ||
         kind == model::RifleBolt || kind == model::RifleMuzzle;
}
// A range test, so it rests on the rifle and sling kinds staying together in the enum, from
// RifleBody to SlingC.
bool rifle_piece(std::uint8_t kind) { return kind >= model::RifleBody && kind <= model::SlingC; }

// The smooth step of t over 0 .. 1.
float smooth(float t) {
  const float c = std::clamp(t, 0.0f, 1.0f);
  return c * c * (3.0f - 2.0f * c);
}

// Keeps the lookup for model nodes inside the table: a slot past the end reads the last slot's
// values.
std::uint64_t table_slot(std::uint64_t slot) { return slot < ACTOR_SLOTS ? slot : ACTOR_SLOTS - 1; }

}  // namespace

bool put_away(const poses::FigurePose& pose) { return pose.hands_released > AWAY_ABOVE; }

std::uint8_t wanted_rifle(const rifle_models::PresentedRifles* presented, std::uint64_t seat, std::uint64_t slot) {
  if (!presented || slot >= body::FIRST_CROWD_SLOT) return COMMON_RIFLE;
  const std::uint8_t rifle = slot == seat ? presented->local : presented->rival;
  // A byte past the catalogue shows the fallback model unfinished; none (255) asks for no model yet.
  if (rifle != rifle_models::NO_RIFLE && rifle >= rifle_models::RIFLE_COUNT) return static_cast<std::uint8_t>(rifle_models::FALLBACK_MODEL);
  return rifle;
}

// Places the part with the rifle root at the origin to learn its offset and size, then inverts
// them. On one axis, a part at 0.1 with size 0.5 and a wanted origin of 0 gives (0 - 0.1) * 2 =
// -0.2; composed under the part that is 0.1 + 0.5 * -0.2 = 0, with scale 1 again.
math::Transform in_hand() {
  poses::FigurePose at_origin;
  at_origin.rifle = math::Transform{};
  const math::Transform part = model::part_transform(model::RifleBody, 0, at_origin);
  const glm::vec3 inverse_size = 1.0f / part.scale;
  // The model turned as the held rifle's is under its root.
  return {(MODEL_ORIGIN - part.translation) * inverse_size, rifle_models::MODEL_PLACE.rotation, inverse_size};
}

math::Transform bolt_node(float angle, float travel) { return rifle_look::bolt_transform(angle, travel); }

SlotValues slot_values(const ActorPose& p) {
  SlotValues out;
  const poses::FigurePose& pose = p.pose;  // the live pose, or the last one before the fall
  // The magazine's seat carried from the rifle's frame into the frame of the pose, where the
  // magazine's own translation can be compared with it.
  const glm::vec3 seat = pose.rifle.translation + pose.rifle.rotation * (pose.rifle.scale * poses::MAGAZINE_SEAT);
  out.mag_out = glm::distance(seat, pose.magazine.translation) > MAGAZINE_SEATED;
  out.away = put_away(pose);
  out.bolt_angle = pose.bolt_turn;
  out.bolt_travel = pose.bolt_pull;
  if (p.ragdoll) {
    const death::DeathReaction& fall = *p.ragdoll;
    // Despite its name this is the share of the death pose's bolt movement that remains: 1 at the
    // start of the fall and 0 once the fade reaches 1. A fade of 0.25 smooths to about 0.16 and
    // leaves about 0.84.
    const float closing = fall.time > 0.0f ? 1.0f - smooth(death::fade(fall)) : 1.0f;
    out.bolt_angle = fall.pose_at_death.bolt_turn * closing;
    out.bolt_travel = fall.pose_at_death.bolt_pull * closing;
  }
  // Comes after the ragdoll branch so that live and death travel are both scaled, once each.
  out.bolt_travel *= WORLD_BOLT_TRAVEL;
  return out;
}

bool piece_hidden(std::uint8_t kind, const SlotValues& v, bool has_model) {
  // Beside a model the box shows only while the magazine is out, which is when follow hides the
  // model's magazine node, so the two are not drawn together.
  if (kind == model::RifleMagazine) return v.away || (has_model && !v.mag_out);
  if (model_replaces(kind)) return v.away || has_model;
  return v.away;  // the sling
}

void swap(ecs::Commands commands, ecs::OptRes<rifle_models::PresentedRifles> presented, ecs::Res<view::ViewState> view,
          ecs::OptRes<engine::Assets> assets, ecs::Query<ecs::Entity, rifle::WorldRifle> holders,
          ecs::Query<const ActorPart, engine::Visibility> parts) {
  // Leaves before any holder is changed, so the difference is still there to act on in a later
  // run.
  if (!assets) return;
  const rifle_models::PresentedRifles* pair = presented ? &*presented : nullptr;
  bool swapped = false;
  holders.each([&](ecs::Entity holder, ecs::Mut<rifle::WorldRifle> held) {
    const std::uint8_t wanted = wanted_rifle(pair, view->seat, held.read().slot);
    if (held.read().rifle == wanted) return;
    rifle::WorldRifle& r = held.write();
    if (r.scene) commands.entity(*r.scene).despawn_recursive();
    r.scene.reset();
    r.rifle = wanted;
    // A failure belongs to the model that failed; the new one starts with a clean mark.
    r.broken = false;
    swapped = true;
    const std::string path = gltf::with_scene(rifle_models::embedded_path(wanted), 0);
    ecs::EntityCommands root =
        commands.spawn(gltf::SceneRoot{path, {}}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
    root.set_parent(holder);
    r.scene = root.id();
  });
  if (!swapped) return;
  // Hides the boxes of every figure, not just the swapped ones; follow sets each one again from
  // its own slot.
  parts.each([&](const ActorPart& part, ecs::Mut<engine::Visibility> visible) {
    if (model_replaces(part.kind)) visible.set_if_neq(engine::Visibility::Hidden);
  });
}

void prepare(ecs::World& world) {
  struct Job {
    ecs::Entity holder, root;
  };
  // Gathered first, so that no component is inserted while the query is still walking the world.
  std::vector<Job> jobs;
  world.query<ecs::Entity, const rifle::WorldRifle>().each([&](ecs::Entity holder, const rifle::WorldRifle& r) {
    if (r.scene && world.has<gltf::SceneSpawned>(*r.scene) && !world.has<RiflePrepared>(*r.scene)) jobs.push_back({holder, *r.scene});
  });
  for (const Job& job : jobs) {
    // Marked before the outcome is known, so a scene that failed to load is not taken up again.
    world.insert(job.root, RiflePrepared{});
    // A copy rather than a pointer, so it does not depend on where the component lives while the
    // steps below insert others.
    const rifle::WorldRifle held = *world.get<rifle::WorldRifle>(job.holder);
    if (!world.get<gltf::SceneSpawned>(job.root)->loaded) {
      world.get_mut<rifle::WorldRifle>(job.holder).write().broken = true;
      continue;
    }
    const std::vector<ecs::Entity> scene = body::walk_scene(world, job.root);
    for (const ecs::Entity e : scene) {
      const ecs::Name* name = world.get<ecs::Name>(e);
      if (!name) continue;
      const rifle_look::NodeTag tag = rifle_look::tag_of(name->name);
      // Any tag other than Magazine makes a node that follow drives as the bolt.
      if (tag != rifle_look::NodeTag::None) world.insert(e, WorldRifleNode{held.slot, tag == rifle_look::NodeTag::Magazine});
    }
    body::queue_scene_mips(world, job.root);
    if (const std::optional<rifle_models::RifleFinish> finish = rifle_models::finish_of(held.rifle))
      rifle_look::apply_finish(world, *finish, job.root);
  }
}

void follow(ecs::Query<const Actor, const ActorPose> actors, ecs::Query<const ActorPart, const math::Transform, engine::Visibility> parts,
            ecs::Query<const rifle::WorldRifle, math::Transform, engine::Visibility, ecs::Without<ActorPart>> rifles,
            ecs::Query<const WorldRifleNode, math::Transform, engine::Visibility, ecs::Without<ActorPart>, ecs::Without<rifle::WorldRifle>> nodes) {
  std::array<std::optional<math::Transform>, ACTOR_SLOTS> anchor{};
  std::array<SlotValues, ACTOR_SLOTS> values{};
  std::array<bool, ACTOR_SLOTS> has_model{};
  parts.each([&](const ActorPart& part, const math::Transform& at, const ecs::Mut<engine::Visibility>&) {
    if (part.actor < ACTOR_SLOTS && part.kind == model::RifleBody) anchor[part.actor] = at;
  });
  actors.each([&](const Actor& a, const ActorPose& p) {
    if (a.slot < ACTOR_SLOTS) values[a.slot] = slot_values(p);
  });
  const math::Transform hand = in_hand();
  rifles.each([&](const rifle::WorldRifle& r, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    if (r.slot >= ACTOR_SLOTS) return;
    // Without an anchor this frame the model keeps its last placement.
    if (anchor[r.slot]) *at = model::compose(*anchor[r.slot], hand);
    // True from the moment a model is asked for, not once it has loaded, so the boxes stay hidden
    // during loading and come back only if the scene proves broken.
    has_model[r.slot] = r.rifle != rifle::NO_WORLD_MODEL && !r.broken;
    visible.set_if_neq(values[r.slot].away ? engine::Visibility::Hidden : engine::Visibility::Inherited);
  });
  nodes.each([&](const WorldRifleNode& node, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    const SlotValues& v = values[table_slot(node.slot)];
    if (node.magazine) {
      visible.set_if_neq(v.mag_out ? engine::Visibility::Hidden : engine::Visibility::Inherited);
    } else {
      *at = bolt_node(v.bolt_angle, v.bolt_travel);
    }
  });
  // Has to be the last pass, because it reads has_model from the holder pass.
  parts.each([&](const ActorPart& part, const math::Transform&, ecs::Mut<engine::Visibility> visible) {
    if (part.actor >= ACTOR_SLOTS || !rifle_piece(part.kind)) return;
    const bool hidden = piece_hidden(part.kind, values[part.actor], has_model[part.actor]);
    visible.set_if_neq(hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited);
  });
}

}  // namespace actors::world_rifle
