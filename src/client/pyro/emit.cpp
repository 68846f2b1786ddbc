/*
 * Turns burst events and exhaust calls into entities: camera-facing sprites, tumbling shards and a
 * flare light, which the animate systems then move and remove. `ignite` finds the floor under each
 * burst and hands it to `spawn_burst` or `hull_hit`; these fill in particles from a seeded
 * `Stream` and pass them on to be given a material and spawned. The order of the draws is part of
 * the result: adding, dropping or moving one changes whatever is drawn after it from the same
 * stream.
 */
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/pyro/pyro.h"
#include "game/world/world_entity.h"

namespace pyro {

namespace {

constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ull;
constexpr float TAU = 6.28318530718f;
constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr float SPIN_PER_SEED = 0.37f;
constexpr float MOST_AGE = 0.999f;
constexpr float LEAST_SIZE = 0.0001f;
constexpr float FLOOR_LIFT = 0.01f;  // sparks and embers bounce just above the floor

// A sprite's seed and first spin from one draw.
void seed_from(Particle& p, std::uint64_t draw) {
  // The top eight bits, 0 to 255. The spin then runs up to 94.35 radians, many full turns, which
  // spreads the first angles round the circle.
  p.seed = static_cast<std::uint8_t>(draw >> 56);
  p.spin = static_cast<float>(p.seed) * SPIN_PER_SEED;
}

// A zero vector has no direction, and dividing by its length would give NaN. The fallback is
// returned as it stands, so it should already be of unit length.
glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 0.0f ? v / length : fallback;
}

}  // namespace

// Both directions must be unit vectors, and `half_turn_axis` a unit vector at right angles to
// `from`. The quaternion (1 + cosine, cross product) becomes the half-angle rotation once
// normalised, with no trigonometry. From up to +X, d is 0 and the cross product (0, 0, -1), which
// gives (0.707, 0, 0, -0.707), a quarter turn about -Z.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to, glm::vec3 half_turn_axis) {
  const float d = glm::dot(from, to);
  if (d > 0.9999997f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // For opposite directions both 1 + d and the cross product shrink to nothing and leave no axis,
  // so the caller's axis decides the half turn.
  if (d < -0.9999997f) return glm::angleAxis(TAU * 0.5f, half_turn_axis);
  const glm::vec3 axis = glm::cross(from, to);
  return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

namespace {

// The rotation by the vector w: angle |w| about its direction; identity for zero.
glm::quat rotation_by(glm::vec3 w) {
  const float angle = glm::length(w);
  return angle > 0.0f ? glm::angleAxis(angle, w / angle) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Spawns a sprite already made from a kind and placed.
Particle puff(std::uint8_t kind) {
  // Only the kind is set and nothing is spawned yet; the other fields keep the struct's defaults
  // until the caller fills them in.
  Particle p;
  p.kind = kind;
  return p;
}

// One burst emitter row: a kind, a count, and how each sprite is made from the stream.
template <class Make>
void emit_row(ecs::Commands& commands, const PyroAssets& assets, Stream& stream, std::uint8_t kind, int count, Make&& make) {
  for (int i = 0; i < count; ++i) {
    Particle p = puff(kind);
    const glm::vec3 at = make(p, stream, i);
    emit(commands, assets, p, at);
  }
}

// The offset's direction, or `fallback` for a zero offset.
glm::vec3 outward(glm::vec3 offset, glm::vec3 fallback) { return unit_or(offset, fallback); }

}  // namespace

// The xor keeps different seeds on different states, and seed 0 still starts from a non-zero one.
Stream::Stream(std::uint64_t seed) : state(seed ^ GOLDEN) {}

// SplitMix64: the state advances by a fixed odd constant and only a copy is mixed, so the states
// repeat after 2^64 draws and not before.
std::uint64_t Stream::next() {
  state += GOLDEN;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to 1 - 2^-24 and
// never reaches 1.
float Stream::uniform() { return static_cast<float>(next() >> 40) * 0x1p-24f; }

// An even height c with an even angle a spreads points evenly over the sphere. The two draws stand
// in separate statements because C++ does not fix the order of calls within one expression;
// callers that need several draws keep them apart for the same reason.
glm::vec3 Stream::direction() {
  const float c = 2.0f * uniform() - 1.0f;
  const float a = TAU * uniform();
  const float r = std::sqrt(std::max(1.0f - c * c, 0.0f));
  return {r * std::cos(a), c, r * std::sin(a)};
}

glm::vec3 Stream::ball(float radius) {
  const glm::vec3 d = direction();
  // An exponent of 1/3 would fill the ball evenly. With 0.6 the points crowd the centre: half of
  // them lie within 0.66 of the radius instead of 0.79.
  return d * (radius * std::pow(uniform(), 0.6f));
}

// Writes the particle into a transform that the vertex shader can read back. It runs at spawn and
// again on each step of `animate`, and takes everything from the particle and the position.
math::Transform pack(const Particle& p, glm::vec3 position) {
  // A life of zero or less counts as finished, which avoids a division by zero.
  const float g = std::clamp(p.life > 0.0f ? p.age / p.life : 1.0f, 0.0f, 1.0f);
  // Growth above 1 puts most of the change early: growth 4 at a quarter of the life gives 1 -
  // 0.75^4 = 0.68 of the way to `size_end`.
  const float ease = 1.0f - std::pow(1.0f - g, p.growth);
  // Kept above zero because the shader reads the spin from the direction of the X axis, which a
  // zero scale would wipe out.
  const float size = std::max(p.size_start + (p.size_end - p.size_start) * ease, LEAST_SIZE);
  // The whole part is 1 + seed and the fraction the age: seed 37 at a quarter of its life packs to
  // 38.25. An age of 1 would carry into the seed and start the look afresh, so it stops at 0.999.
  const float packed = 1.0f + static_cast<float>(p.seed) + std::min(g, MOST_AGE);
  math::Transform t;
  t.translation = position;
  if (p.kind == SPARK) {
    const float speed = glm::length(p.velocity);
    const glm::vec3 axis = speed > 0.001f ? p.velocity / speed : UP;
    t.rotation = shortest_arc(UP, axis, glm::vec3(0.0f, 0.0f, 1.0f));
    // Y carries the flight axis and half-length: speed 10 with streak 0.022 gives 0.22. A slow
    // spark stays at least twice as long as it is wide.
    t.scale = glm::vec3(size, std::max(speed * p.streak, 2.0f * size), packed);
  } else {
    t.rotation = glm::angleAxis(p.spin, glm::vec3(0.0f, 0.0f, 1.0f));
    t.scale = glm::vec3(size, size * p.aspect, packed);
  }
  return t;
}

void emit_with(ecs::Commands& commands, const PyroAssets& assets, render::Handle<render::StandardMaterial> material,
               const Particle& particle, glm::vec3 position) {
  engine::Mesh3d drawn = engine::mesh3d(assets.quad, material);
  drawn.item.casts_shadows = false;
  drawn.item.receives_shadows = false;
  // The vertex shader moves the corners to face the camera, so bounds worked out from this
  // transform, with its packed Z scale, would not describe what is drawn.
  drawn.item.frustum_culled = false;
  const math::Transform at = pack(particle, position);
  // A delayed sprite starts hidden, and `animate` reveals it when the delay runs out.
  commands.spawn(drawn, at, ecs::GlobalTransform{math::to_matrix(at)}, particle,
                 particle.delay > 0.0f ? engine::Visibility::Hidden : engine::Visibility::Inherited,
                 world::WorldEntity{});
}

void emit(ecs::Commands& commands, const PyroAssets& assets, const Particle& particle, glm::vec3 position) {
  // FIRE and any kind not listed below keep this one. Callers that want another fire or smoke
  // variant use `emit_with` directly.
  render::Handle<render::StandardMaterial> material = assets.fire[0];
  switch (particle.kind) {
    case SMOKE: material = assets.smoke[0]; break;
    case SPARK: material = assets.spark; break;
    case EMBER: material = assets.ember; break;
    case FLASH: material = assets.flash; break;
    default: break;
  }
  emit_with(commands, assets, material, particle, position);
}

void emit_shard(ecs::Commands& commands, const PyroAssets& assets, Stream& stream, glm::vec3 position,
                glm::vec3 velocity, float scale, float floor, float burn) {
  // Each shard takes the same twelve draws whatever its burn, so its successors in the stream do
  // not shift.
  const std::uint64_t shape = stream.next();
  const float size = scale * (0.015f + 0.035f * stream.uniform());
  const float c = 2.0f * stream.uniform() - 1.0f;
  const float a = TAU * stream.uniform();
  const float r = std::sqrt(std::max(1.0f - c * c, 0.0f));
  // The 0.35 tilts the spread upwards: a shard heads down only when c is below -0.35, which is
  // 32.5% of them instead of half.
  const glm::vec3 e = unit_or(glm::vec3(r * std::cos(a), c + 0.35f, r * std::sin(a)), UP);
  const glm::vec3 turn_axis = stream.direction();
  const float turn = 3.0f * stream.uniform();
  const float speed = 3.5f + 7.5f * stream.uniform();
  const glm::vec3 spin_axis = stream.direction();
  const float spin = 6.0f + 16.0f * stream.uniform();
  const float life = 3.5f + 2.0f * stream.uniform();

  math::Transform at;
  at.translation = position + 0.1f * scale * e;
  at.rotation = rotation_by(turn_axis * turn);
  at.scale = glm::vec3(size);
  Shard shard;
  // Speed grows with the root of the scale: at 0.35 the range 3.5 to 11 becomes about 2.1 to 6.5.
  // The scale must not be negative, or the root is NaN.
  shard.velocity = e * speed * std::sqrt(scale) + 0.5f * velocity;
  shard.angular_velocity = spin_axis * spin;
  shard.life = life;
  shard.floor = floor;
  shard.burn = burn;
  // The modulo fits any draw to the mesh list, which must not be empty. Material 3 is the one
  // `animate_shards` ends on, so a shard without burn starts out in its final look.
  engine::Mesh3d drawn = engine::mesh3d(assets.shard_meshes[shape % assets.shard_meshes.size()],
                                        burn > 0.0f ? assets.shard_materials[0] : assets.shard_materials[3]);
  drawn.item.casts_shadows = false;
  commands.spawn(drawn, at, ecs::GlobalTransform{math::to_matrix(at)}, shard, world::WorldEntity{});
}

void emit_exhaust(ecs::Commands& commands, const PyroAssets& assets, glm::vec3 position, glm::vec3 direction,
                  std::uint64_t seed) {
  Stream stream(seed);
  // Both sprites are thrown backwards along this direction; a zero direction counts as -Z.
  const glm::vec3 m = unit_or(direction, glm::vec3(0.0f, 0.0f, -1.0f));

  Particle fire = puff(FIRE);
  const float fire_speed = 1.5f + 1.5f * stream.uniform();
  fire.velocity = 0.3f * stream.direction() - fire_speed * m;
  fire.life = 0.04f + 0.03f * stream.uniform();
  fire.size_start = 0.03f;
  fire.size_end = 0.04f + 0.02f * stream.uniform();
  seed_from(fire, stream.next());
  fire.growth = 3.0f;
  fire.drag = 3.0f;
  emit_with(commands, assets, assets.fire[1], fire, position);

  Particle smoke = puff(SMOKE);
  const float smoke_speed = 0.4f + 0.5f * stream.uniform();
  smoke.velocity = 0.15f * stream.direction() - smoke_speed * m + glm::vec3(0.0f, 0.1f, 0.0f);
  smoke.life = 1.3f + 0.7f * stream.uniform();
  smoke.size_start = 0.07f;
  smoke.size_end = 0.2f + 0.1f * stream.uniform();
  seed_from(smoke, stream.next());
  smoke.spin_rate = 0.8f * stream.uniform() - 0.4f;
  smoke.growth = 2.4f;
  smoke.drag = 1.4f;
  // Against drag 1.4 this lift settles at a steady rise of 0.15 / 1.4, about 0.11 a second.
  smoke.gravity = -0.15f;
  emit_with(commands, assets, assets.smoke[2], smoke, position);
}

// Spawns 180 sprites, a flare and, if asked, 28 shards around p. Most pieces inherit part of the
// velocity v; s scales the spread and the sizes of fire and smoke, and f is the floor height for
// sparks, embers and shards.
void spawn_burst(ecs::Commands& commands, const PyroAssets& assets, glm::vec3 p, glm::vec3 v, float s, float f,
                 std::uint64_t seed, bool with_shards) {
  Stream stream(seed);
  const float root_s = std::sqrt(std::max(s, 0.0f));

  // Two flashes: a quick wide one and a longer small one.
  const float flash_sizes[2][2] = {{0.3f, 0.95f}, {0.2f, 0.6f}};
  const float flash_lives[2] = {0.1f, 0.18f};
  for (int k = 0; k < 2; ++k) {
    Particle flash = puff(FLASH);
    seed_from(flash, stream.next());
    flash.velocity = 0.35f * v;
    flash.size_start = flash_sizes[k][0] * s;
    flash.size_end = flash_sizes[k][1] * s;
    flash.life = flash_lives[k];
    flash.growth = 3.0f;
    emit(commands, assets, flash, p);
  }
  // The fireball: 26 puffs thrown outwards, starting one after another.
  emit_row(commands, assets, stream, FIRE, 26, [&](Particle& q, Stream& st, int i) {
    const glm::vec3 o = st.ball(0.2f * s);
    // Drawn for each puff though it matters only when o is zero, so that the number of draws per
    // puff stays fixed.
    const glm::vec3 fallback = st.direction();
    const float speed = st.uniform(), life = st.uniform(), end = st.uniform();
    seed_from(q, st.next());
    const float aspect = st.uniform(), spin = st.uniform();
    q.velocity = s * ((1.1f + 1.9f * speed) * outward(o, fallback) + glm::vec3(0.0f, 0.5f, 0.0f)) + 0.35f * v;
    q.size_start = 0.08f * s;
    q.size_end = (0.2f + 0.18f * end) * s;
    q.life = 0.5f + 0.6f * life;
    // Staggers the starts over 0.07 s: puff 13 begins at 0.035 s.
    q.delay = 0.07f * static_cast<float>(i) / 26.0f;
    q.growth = 4.0f;
    q.drag = 3.0f;
    q.gravity = -1.2f;
    q.aspect = 1.0f + 0.3f * aspect;
    q.spin_rate = 2.4f * spin - 1.2f;
    return p + o;
  });
  // Its core: 6 puffs that rise slowly where it started.
  emit_row(commands, assets, stream, FIRE, 6, [&](Particle& q, Stream& st, int) {
    const glm::vec3 o = st.ball(0.1f * s);
    const float life = st.uniform();
    seed_from(q, st.next());
    const float aspect = st.uniform();
    q.velocity = 0.35f * v + glm::vec3(0.0f, 0.3f, 0.0f);
    q.size_start = 0.1f * s;
    q.size_end = 0.3f * s;
    q.life = 0.38f + 0.17f * life;
    q.growth = 5.0f;
    q.aspect = 1.1f + 0.3f * aspect;
    return p + o;
  });
  // Dark smoke thrown out with the fire.
  emit_row(commands, assets, stream, SMOKE, 6, [&](Particle& q, Stream& st, int) {
    const glm::vec3 o = st.ball(0.18f * s);
    const float speed = st.uniform(), life = st.uniform(), end = st.uniform();
    seed_from(q, st.next());
    const float delay = st.uniform();
    q.velocity = s * (0.6f + 0.8f * speed) * outward(o, UP) + glm::vec3(0.0f, 0.4f, 0.0f);
    q.size_start = 0.08f * s;
    q.size_end = (0.3f + 0.12f * end) * s;
    q.life = 1.2f + 0.7f * life;
    q.delay = 0.03f + 0.07f * delay;
    q.growth = 2.5f;
    q.drag = 1.6f;
    q.gravity = -0.3f;
    return p + o;
  });
  // The rising cloud after it.
  emit_row(commands, assets, stream, SMOKE, 14, [&](Particle& q, Stream& st, int i) {
    const glm::vec3 o = st.ball(0.28f * s);
    const float speed = st.uniform(), rise = st.uniform(), life = st.uniform(), end = st.uniform();
    seed_from(q, st.next());
    const float spin = st.uniform();
    q.velocity = s * (0.3f + 0.7f * speed) * outward(o, UP) + glm::vec3(0.0f, 0.35f + 0.45f * rise, 0.0f) + 0.175f * v;
    q.size_start = 0.15f * s;
    q.size_end = (0.45f + 0.4f * end) * s;
    q.life = 2.2f + 1.4f * life;
    // Starts run from 0.12 to about 0.40 s, after the last of the fire (0.067 s) and of the thrown
    // smoke (at most 0.1 s).
    q.delay = 0.12f + 0.3f * static_cast<float>(i) / 14.0f;
    q.growth = 1.6f;
    q.drag = 0.9f;
    q.gravity = -0.2f;
    q.spin_rate = 0.7f * spin - 0.35f;
    return p + o;
  });
  // Sparks flung out and falling.
  emit_row(commands, assets, stream, SPARK, 80, [&](Particle& q, Stream& st, int) {
    const glm::vec3 d = st.direction();
    const float speed = st.uniform(), life = st.uniform(), start = st.uniform();
    seed_from(q, st.next());
    // Sparks scale with the root of s, so a bigger burst throws them further without matching its
    // growth in size. The small upward push makes more of them arc than dive.
    q.velocity = (4.0f + 9.0f * speed) * root_s * unit_or(d + glm::vec3(0.0f, 0.25f, 0.0f), UP) + 0.35f * v;
    q.size_start = 0.007f + 0.006f * start;
    q.size_end = 0.005f;
    q.life = 0.35f + 0.8f * life;
    q.growth = 2.0f;
    q.drag = 1.4f;
    q.gravity = 9.81f;
    q.streak = 0.022f;
    q.floor = f + FLOOR_LIFT;
    return p;
  });
  // Embers drifting up and swirling.
  emit_row(commands, assets, stream, EMBER, 46, [&](Particle& q, Stream& st, int) {
    const glm::vec3 o = st.ball(0.5f * s);
    const glm::vec3 d = st.direction();
    const float speed = st.uniform(), rise = st.uniform(), life = st.uniform(), start = st.uniform();
    seed_from(q, st.next());
    const float delay = st.uniform();
    q.velocity = (0.6f + 2.6f * speed) * d + glm::vec3(0.0f, 0.4f + 1.2f * rise, 0.0f);
    q.size_start = 0.012f + 0.012f * start;
    q.size_end = 0.008f;
    q.life = 1.8f + 2.8f * life;
    q.delay = 0.5f * delay;
    q.growth = 2.0f;
    q.drag = 1.1f;
    q.gravity = -0.35f;
    q.swirl = 1.6f;
    q.floor = f + FLOOR_LIFT;
    return p + o;
  });
  // Shards draw last, so one seed gives the same sprites with or without them.
  if (with_shards) {
    for (int i = 0; i < 28; ++i) {
      // Every fourth shard burns, 7 of the 28, for 1.2 to 2.6 s. The others skip this draw.
      const float burn = i % 4 == 0 ? 1.2f + 1.4f * stream.uniform() : 0.0f;
      emit_shard(commands, assets, stream, p, v, s, f, burn);
    }
  }
  engine::PointLight flare;
  flare.light.color = render::srgb(1.0f, 0.5f, 0.18f);
  // Starts dark; `animate_flares` sets the intensity from the peak below, which goes with the
  // square of s: 224000 at 0.8 and 591500 at 1.3.
  flare.light.intensity = 0.0f;
  flare.light.range = 16.0f * std::max(s, 0.5f);
  flare.light.radius = 0.4f * s;
  math::Transform at;
  at.translation = p + glm::vec3(0.0f, 0.2f, 0.0f);
  commands.spawn(flare, at, ecs::GlobalTransform{math::to_matrix(at)}, Flare{0.0f, 0.55f, 350000.0f * s * s},
                 world::WorldEntity{});
}

namespace {

void hull_hit(ecs::Commands& commands, const PyroAssets& assets, const Burst::HullHit& hit, float floor) {
  Stream stream(hit.seed);
  // d points back to where the shot came from and n out of the hull. If the struck point is the
  // centre itself, d stands in for n.
  const glm::vec3 d = unit_or(hit.from - hit.point, UP);
  const glm::vec3 n = unit_or(hit.point - hit.centre, d);
  // The shot's path -d mirrored about n. With n up and d = (0.6, 0.8, 0), the shot travels (-0.6,
  // -0.8, 0) and r is (-0.6, 0.8, 0).
  const glm::vec3 r = unit_or(-d - 2.0f * glm::dot(-d, n) * n, n);

  Particle flash = puff(FLASH);
  seed_from(flash, stream.next());
  flash.size_start = 0.08f;
  flash.size_end = 0.3f;
  flash.life = 0.14f;
  flash.growth = 3.0f;
  emit(commands, assets, flash, hit.point);

  Particle ember = puff(EMBER);
  seed_from(ember, stream.next());
  ember.size_start = 0.06f;
  ember.size_end = 0.025f;
  ember.life = 0.4f;
  ember.growth = 2.0f;
  emit(commands, assets, ember, hit.point + 0.01f * n);

  // Sparks glancing off the hull: mostly along the mirrored path of the shot.
  emit_row(commands, assets, stream, SPARK, 56, [&](Particle& q, Stream& st, int) {
    const glm::vec3 dir = st.direction();
    const float speed = st.uniform(), life = st.uniform(), start = st.uniform();
    seed_from(q, st.next());
    // The mirrored path weighs most and the random part widens it into a cone. Should the sum
    // cancel out, the spark leaves along n.
    q.velocity = unit_or(0.7f * dir + 0.35f * n + 0.8f * r + glm::vec3(0.0f, 0.15f, 0.0f), n) * (2.0f + 6.0f * speed);
    q.size_start = 0.005f + 0.004f * start;
    q.size_end = 0.004f;
    q.life = 0.25f + 0.55f * life;
    q.growth = 2.0f;
    q.drag = 1.6f;
    q.gravity = 9.81f;
    q.streak = 0.03f;
    q.floor = floor + FLOOR_LIFT;
    return hit.point;
  });
  for (int i = 0; i < 4; ++i) {
    Particle smoke = puff(SMOKE);
    const float speed = stream.uniform(), rise = stream.uniform(), life = stream.uniform(), end = stream.uniform();
    seed_from(smoke, stream.next());
    smoke.velocity = n * (0.15f + 0.25f * speed) + glm::vec3(0.0f, 0.35f + 0.35f * rise, 0.0f);
    smoke.size_start = 0.04f;
    smoke.size_end = 0.14f + 0.1f * end;
    smoke.life = 1.0f + 0.7f * life;
    smoke.growth = 2.0f;
    smoke.drag = 1.6f;
    smoke.gravity = -0.3f;
    emit_with(commands, assets, assets.smoke[2], smoke, hit.point + 0.04f * d);
  }
  for (int i = 0; i < 4; ++i) {
    const float burn = 0.3f + 0.4f * stream.uniform();
    // `emit_shard` passes on half of the given velocity, so the pieces drift back towards the shot
    // at 1 a second on top of their own throw.
    emit_shard(commands, assets, stream, hit.point, 2.0f * d, 0.35f, floor, burn);
  }
}

constexpr float FLOOR_STEP = 0.05f;
constexpr float BLAST_SCALE = 0.8f;

// Without an arena, or where the height is not finite, the floor is 0, so the bounce tests compare
// with an ordinary number.
float floor_under(const world::Arena* arena, glm::vec3 at) {
  if (!arena) return 0.0f;
  const float h = arena->floor_height(at, FLOOR_STEP);
  return std::isfinite(h) ? h : 0.0f;
}

}  // namespace

void ignite(ecs::Commands commands, ecs::EventReader<Burst> bursts, ecs::OptRes<PyroAssets> assets,
            ecs::OptRes<world::Arena> arena) {
  if (!assets) {
    // Drops the waiting bursts so that they do not all go off late once the assets exist.
    bursts.clear();
    return;
  }
  const world::Arena* floors = arena ? &arena.get() : nullptr;
  bursts.read([&](const Burst& burst) {
    // The floor is looked up once, under the burst: pieces that fly past an edge still bounce at
    // that height.
    if (const auto* down = std::get_if<Burst::DroneDown>(&burst.value)) {
      spawn_burst(commands, *assets, down->position, down->velocity, down->scale, floor_under(floors, down->position),
                  down->seed, true);
    } else if (const auto* blast = std::get_if<Burst::Blast>(&burst.value)) {
      spawn_burst(commands, *assets, blast->position, glm::vec3(0.0f), BLAST_SCALE, floor_under(floors, blast->position),
                  blast->seed, false);
    } else if (const auto* hit = std::get_if<Burst::HullHit>(&burst.value)) {
      hull_hit(commands, *assets, *hit, floor_under(floors, hit->point));
    }
  });
}

}  // namespace pyro
