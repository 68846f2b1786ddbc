/*
 * Spawns the soldiers the crowd still lacks and keeps blood pools under fallen actors. spawn_crowd
 * marks the slots that have an actor and fills the gaps. bleed first removes pools whose actor no
 * longer has a ragdoll, then lays new ones, with pool_place choosing the spot and bleed_children
 * adding the discs. PoolOf on the holder ties a pool to its actor's slot.
 */
#include <cmath>

#include "client/actors/crowd.h"
#include "client/actors/model.h"
#include "base/math/frames.h"
#include "game/world/arena.h"

namespace actors {

void spawn_crowd(ecs::Commands commands, ecs::OptRes<Crowd> crowd, ecs::OptRes<SoldierKit> kit,
                 ecs::OptRes<outfit::OutfitAssets> outfits, ecs::Query<const Actor> actors) {
  if (!crowd || !kit || !outfits) return;
  std::array<bool, ACTOR_SLOTS> have{};
  actors.each([&](const Actor& a) {
    if (a.slot < ACTOR_SLOTS) have[a.slot] = true;
  });
  const std::size_t slots = std::min(crowd->fighters.size(), CROWD_FIGURES);
  for (std::size_t j = 0; j < slots; ++j) {
    const std::uint64_t slot = crowd_actor_slot(j);
    // The slot indexes have directly, so crowd_actor_slot must stay below ACTOR_SLOTS for every j
    // under CROWD_FIGURES.
    if (!crowd->fighters[j] || have[slot]) continue;
    model::spawn_soldier(commands, slot, *kit, *outfits);
  }
}

std::optional<math::Transform> pool_place(glm::vec3 focus, float floor, std::uint64_t n) {
  if (!std::isfinite(focus.x) || !std::isfinite(focus.y) || !std::isfinite(focus.z) || !std::isfinite(floor))
    return std::nullopt;
  // The height comes from the floor, not the focus. The turn is multiplied in double so that a
  // large n loses less precision.
  return math::Transform{{focus.x, floor + POOL_LIFT, focus.z},
                         math::rotation_y(static_cast<float>(static_cast<double>(n) * POOL_TURN)), glm::vec3(1.0f)};
}

namespace {

// The two pools of one bleed: where each lies on the holder and the radius it grows to.
struct PoolPiece {
  glm::vec3 at;
  float radius;
};
// The side disc's centre lies about 0.19 from the main one, so at full size it reaches 0.45 and
// juts past the 0.4 edge. The small lift keeps the overlapping discs out of one plane.
constexpr PoolPiece POOL_PIECES[] = {
    {{0.0f, 0.0f, 0.0f}, 0.4f},      // main
    {{0.16f, 0.001f, 0.1f}, 0.26f},  // side, a millimetre higher
};
const glm::quat LIE_FLAT(0.7071068f, -0.7071068f, 0.0f, 0.0f);  // the disc's normal from +z to +y
// Tiny but not zero, which keeps the transform invertible.
constexpr glm::vec3 POOL_START_SCALE{0.001f};

}  // namespace

void bleed_children(ecs::ChildBuilder& children, const effects::EffectAssets& assets) {
  for (const PoolPiece& piece : POOL_PIECES) {
    engine::Mesh3d drawn = engine::mesh3d(assets.disc_mesh, assets.pool_material);
    drawn.item.casts_shadows = false;
    drawn.held_mesh = assets.disc_mesh;
    drawn.held_material = assets.pool_material;
    children.spawn(std::move(drawn), math::Transform{piece.at, LIE_FLAT, POOL_START_SCALE}, ecs::GlobalTransform{},
                   engine::Visibility::Inherited, effects::Pool{0.0f, piece.radius});
  }
}

void bleed(ecs::Commands commands, ecs::Res<world::Arena> arena, ecs::OptRes<effects::EffectAssets> effect_assets,
           ecs::Query<const Actor, const ActorPose> actors, ecs::Query<ecs::Entity, const PoolOf> laid,
           ecs::Local<std::uint64_t> counter) {
  std::array<bool, ACTOR_SLOTS> fallen{};
  actors.each([&](const Actor& a, const ActorPose& p) {
    if (a.slot < ACTOR_SLOTS && p.ragdoll) fallen[a.slot] = true;
  });
  laid.each([&](ecs::Entity e, const PoolOf& pool) {
    if (pool.actor >= ACTOR_SLOTS || !fallen[pool.actor]) commands.entity(e).despawn_recursive();
  });
  // Placed after the removal, which needs no assets.
  if (!effect_assets) return;
  const effects::EffectAssets& assets = effect_assets.get();
  actors.each([&](const Actor& a, const ActorPose& p) {
    // No check is made for a pool already laid, so landed must hold for one run per fall or pools
    // would pile up.
    if (!p.landed || !p.ragdoll || p.ragdoll->head_hit != 1) return;
    const glm::vec3 f = p.focus;
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) return;
    // Over no floor (a hole, the edge of the world) there is nothing for the blood to lie on.
    const std::optional<math::Transform> at = pool_place(f, arena->floor_height(f, POOL_PROBE_STEP), *counter + 1);
    if (!at) return;
    // Advanced only when a pool is laid, so a fall over no floor uses up no turn.
    ++*counter;
    commands.spawn(*at, ecs::GlobalTransform{}, engine::Visibility::Inherited, PoolOf{a.slot})
        .with_children([&](ecs::ChildBuilder& c) { bleed_children(c, assets); });
  });
}

}  // namespace actors
