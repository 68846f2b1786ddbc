#pragma once

// Pyrotechnic sprites: camera-facing fire, smoke, flash and ember puffs and sparks stretched along their
// velocity, drawn by one sprite material per variant, with debris shards and short flare lights. A
// sprite's state (size, spin, streak axis, noise seed, age) rides in its own transform (see pack), so
// every sprite of a variant shares one material and animating one is a transform write only.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/pyro/burst.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"
#include "game/world/world_entity.h"

namespace pyro {

// ---- the sprite material

// What the sprite shader draws. Any other value draws nothing.
enum Kind : std::uint8_t { FIRE = 0, SMOKE = 1, SPARK = 2, EMBER = 3, FLASH = 4 };

// The sprite material's uniform block (std140, 32 bytes), written verbatim.
struct PyroMaterial {
  std::array<float, 4> tint{};  // linear RGBA: rgb the soot (fire) or smoke colour, a the opacity
  std::uint32_t kind = FIRE;
  float intensity = 1.0f;  // multiplier of the emitted (hot) light
  float softness = 0.0f;   // metres over which a sprite fades where it meets the scene behind; <= 0 off
  float heat = 1.0f;       // 0..1: how hot the gas burns; smoke's fire glow under young smoke
  bool operator==(const PyroMaterial&) const = default;
};
static_assert(sizeof(PyroMaterial) == 32);

// GLSL of the sprite material (a material extension of the renderer with its own vertex stage).
std::string_view shader_source();

// Sprites within this depth of one another (m) draw grouped by material: one instanced draw per
// material for a burst's cloud rather than one per change of material in the far-to-near order.
inline constexpr float BATCH_DEPTH = 1.5f;
// The sprite shader's registration: one text for both stages.
render::MaterialExtensionDesc shader_desc();

// The sprite shader, registered with the renderer when the plugin finishes (resource); id 0 without a
// renderer (headless worlds), where the materials are made all the same.
struct PyroShader {
  render::ExtensionId id;
};

// A sprite material: unlit, premultiplied alpha, both faces, no fog, the block as its extension's data.
render::StandardMaterial sprite_material(render::ExtensionId shader, const PyroMaterial& values);
// The block a sprite material carries (its kind FIRE... ), read back.
PyroMaterial block_of(const render::StandardMaterial& material);

// ---- components

// One sprite.
struct Particle {
  float size_start = 0.0f;  // half-width (m) at age 0
  float size_end = 0.0f;    // half-width at the end of life
  glm::vec3 velocity{0.0f};
  float drag = 0.0f;     // per second
  float gravity = 0.0f;  // m/s^2 pulling velocity y down; negative rises
  float age = 0.0f;
  float life = 1.0f;
  float delay = 0.0f;  // seconds the sprite waits hidden before it starts
  float growth = 1.0f;  // exponent of the size ease
  float spin = 0.0f;       // puffs: rotation about the view axis (rad)
  float spin_rate = 0.0f;  // rad/s
  float streak = 0.0f;     // sparks: half-length per unit speed (s)
  float floor = -std::numeric_limits<float>::infinity();  // height below which the sprite bounces
  float swirl = 0.0f;   // m/s^2 of sideways swirl; 0 none
  float aspect = 1.0f;  // puffs: half-height over half-width
  std::uint8_t seed = 0;  // noise seed, also its first spin
  std::uint8_t kind = FIRE;
  bool operator==(const Particle&) const = default;
};

// One debris piece.
struct Shard {
  std::uint64_t stage = 0;  // index of the shard material worn
  glm::vec3 velocity{0.0f};
  glm::vec3 angular_velocity{0.0f};  // world axes, rad/s
  float age = 0.0f;
  float life = 0.0f;
  float floor = 0.0f;
  float burn = 0.0f;  // seconds over which a hot shard cools through the four materials; 0 cold
  bool resting = false;
  bool operator==(const Shard&) const = default;
};

// A burst's point light.
struct Flare {
  float age = 0.0f;
  float life = 0.0f;
  float peak = 0.0f;  // lumens
  bool operator==(const Flare&) const = default;
};

// The one permanent sprite, far below the world, that keeps the sprite material drawn from the first frame.
struct PilotLight {};

// ---- assets

// Every sprite, shard and flare is made from these (resource, inserted once by setup).
struct PyroAssets {
  render::StrongHandle<render::Mesh> quad;  // corners at (+-1, +-1, 0), normal +Z
  std::array<render::StrongHandle<render::StandardMaterial>, 2> fire;
  std::array<render::StrongHandle<render::StandardMaterial>, 3> smoke;
  render::StrongHandle<render::StandardMaterial> spark;
  render::StrongHandle<render::StandardMaterial> ember;
  render::StrongHandle<render::StandardMaterial> flash;
  std::array<render::StrongHandle<render::Mesh>, 3> shard_meshes;  // tetrahedron, flat box, bar
  std::array<render::StrongHandle<render::StandardMaterial>, 4> shard_materials;  // hottest to cold
};

// The sprite variants' blocks, in PyroAssets order: fire 0, 1, smoke 0, 1, 2, spark, ember, flash.
extern const std::array<PyroMaterial, 8> SPRITE_VARIANTS;

// ---- the random stream

// SplitMix64, seeded by a burst's or piece's 64-bit seed; every number of a burst is drawn from it in a
// fixed order, so one burst always looks the same.
struct Stream {
  std::uint64_t state = 0;
  explicit Stream(std::uint64_t seed);
  std::uint64_t next();
  float uniform();            // one draw: [0, 1)
  glm::vec3 direction();      // two draws: a unit vector
  glm::vec3 ball(float radius);  // three draws: a point in a ball
};

// ---- spawning

// The shortest rotation from the unit vector `from` to the unit vector `to`: the identity when they
// agree, a half turn about `half_turn_axis` when they are opposite.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to, glm::vec3 half_turn_axis);

// The transform of a sprite in its current state (the packing the shader reads).
math::Transform pack(const Particle& particle, glm::vec3 position);

// One sprite in `material` at `position`.
void emit_with(ecs::Commands& commands, const PyroAssets& assets, render::Handle<render::StandardMaterial> material,
               const Particle& particle, glm::vec3 position);
// One sprite in its kind's standard material (fire 0, smoke 0, spark, ember, flash).
void emit(ecs::Commands& commands, const PyroAssets& assets, const Particle& particle, glm::vec3 position);
// One debris shard; the stream moves on by 12 draws.
void emit_shard(ecs::Commands& commands, const PyroAssets& assets, Stream& stream, glm::vec3 position,
                glm::vec3 velocity, float scale, float floor, float burn);
// One fire and one smoke puff blown backwards from a rocket moving along `direction`.
void emit_exhaust(ecs::Commands& commands, const PyroAssets& assets, glm::vec3 position, glm::vec3 direction,
                  std::uint64_t seed);
// The explosion: flashes, fire, smoke, sparks, embers, 28 shards when asked, and a flare.
void spawn_burst(ecs::Commands& commands, const PyroAssets& assets, glm::vec3 position, glm::vec3 velocity,
                 float scale, float floor, std::uint64_t seed, bool with_shards);

// ---- systems

// Start-up: builds PyroAssets and spawns the pilot light.
void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> assets, ecs::OptRes<PyroShader> shader);
// Per frame: turns every new burst into sprites, shards and a flare (drops them while PyroAssets is absent).
void ignite(ecs::Commands commands, ecs::EventReader<Burst> bursts, ecs::OptRes<PyroAssets> assets,
            ecs::OptRes<world::Arena> arena);
// Per frame: ages and moves the sprites and rewrites their packed transforms.
void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
             ecs::Query<ecs::Entity, Particle, math::Transform, engine::Visibility> sprites);
// Per frame: flies, bounces, cools and shrinks the shards.
void animate_shards(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
                    ecs::OptRes<PyroAssets> assets, ecs::Query<ecs::Entity, Shard, math::Transform, engine::Mesh3d> shards);
// Per frame: drives the flares' light.
void animate_flares(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
                    ecs::Query<ecs::Entity, Flare, engine::PointLight> flares);

// Registers the sprite shader, the Burst event, setup and the chain ignite, animate, animate_shards,
// animate_flares.
struct PyroPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

}  // namespace pyro
