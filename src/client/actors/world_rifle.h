#pragma once

// The rifle every figure carries: the presented rifle's glTF model in the figure's hands, in place of most
// of the figure's own rifle pieces. `swap` keeps each figure's `rifle::WorldRifle` holder on the model of
// the rifle its actor shows (the duel fighters' from the presented pair, the crowd's the common rifle),
// `prepare` tags a loaded model's bolt and magazine nodes, queues its textures' mip chains and applies a
// showroom finish, and `follow` places the model in the hands each frame, turns and slides its bolt and
// hides its magazine from the pose, and shows the figure's own pieces that stand in for what the model
// lacks. The rifle is put away (hidden) while the figure's hands have let go of it; a fallen figure keeps
// the rifle as it held it at death, its bolt closing as the fall ends.

#include <cstdint>

#include "base/rifle_models/presented.h"
#include "client/actors/actor.h"
#include "client/rifle/world_rifle.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace actors::world_rifle {

inline constexpr float AWAY_ABOVE = 0.5f;  // of the pose's hands-released weight

bool put_away(const poses::FigurePose& pose);

// ---- which model

// The rifle the crowd carries, and the duel fighters' without presented rifles.
inline constexpr std::uint8_t COMMON_RIFLE = 2;
// The rifle actor `slot` shows: the local fighter's (the seat's) or the rival's of the presented pair,
// the common rifle for the crowd and without the pair; a byte past the catalogue the fallback model, and
// none (255) while the pair names none.
std::uint8_t wanted_rifle(const rifle_models::PresentedRifles* presented, std::uint64_t seat, std::uint64_t slot);

// On a bolt or magazine node of a spawned rifle model.
struct WorldRifleNode {
  std::uint64_t slot = 0;
  bool magazine = false;
};
// On a rifle scene root once it was prepared (whatever the outcome), so it is prepared once.
struct RiflePrepared {};

// ---- placing

// The model's frame under the carried-rifle body part (part 34): a half turn (the model's bore runs along
// +Z, the figure's rifle along -Z), the model's grip at the figure's trigger hand, the part's size undone.
math::Transform in_hand();
// The bolt node's transform for a bolt angle about the bore line and a travel back.
math::Transform bolt_node(float angle, float travel);
inline constexpr float WORLD_BOLT_TRAVEL = 0.85f;  // of the pose's bolt travel
// The magazine counts as out of the rifle farther than this from its seat (poses::MAGAZINE_SEAT).
inline constexpr float MAGAZINE_SEATED = 0.017f;

// What the rifle of one actor shows this frame.
struct SlotValues {
  bool mag_out = false, away = false;
  float bolt_angle = 0.0f, bolt_travel = 0.0f;  // the travel already the world bolt's
};
// From the actor's pose: the live pose, or while it lies dead the pose of its death with the bolt
// closing by the fall's fade.
SlotValues slot_values(const ActorPose& pose);
// Whether a figure's own rifle piece of `kind` is hidden beside the model (`has_model`) or without one.
bool piece_hidden(std::uint8_t kind, const SlotValues& values, bool has_model);

// ---- systems

// Keeps every holder on the model of the rifle its actor shows; the figure's rifle boxes hide once a
// model is asked for.
void swap(ecs::Commands commands, ecs::OptRes<rifle_models::PresentedRifles> presented, ecs::Res<view::ViewState> view,
          ecs::OptRes<engine::Assets> assets, ecs::Query<ecs::Entity, rifle::WorldRifle> holders,
          ecs::Query<const ActorPart, engine::Visibility> parts);
// Prepares every spawned rifle scene once (the scene-ready step); a scene that could not load marks its
// holder broken, so the figure's own pieces stand in.
void prepare(ecs::World& world);
// Every frame, after `actors::animate`: places each model, drives its bolt and magazine and shows or hides
// the model and the figure's rifle pieces (parts 34 .. 43); body parts are left alone.
void follow(ecs::Query<const Actor, const ActorPose> actors, ecs::Query<const ActorPart, const math::Transform, engine::Visibility> parts,
            ecs::Query<const rifle::WorldRifle, math::Transform, engine::Visibility, ecs::Without<ActorPart>> rifles,
            ecs::Query<const WorldRifleNode, math::Transform, engine::Visibility, ecs::Without<ActorPart>, ecs::Without<rifle::WorldRifle>> nodes);

}  // namespace actors::world_rifle
