/*
 * Draws the net that tightens around a caught fighter and lets it drop when the fighter is no
 * longer caught. Each frame follow notes the actors' poses by slot, asks caught_record about each
 * wrap's slot, and then hides the wrap or rebuilds it. A rebuild runs one way: rings measures the
 * body, tightening gives the looseness for the time since the catch, lattice turns both into
 * points, and lattice_geometry turns the points into cords, knots and weight anchors. NetWrap
 * carries the timer, mesh, anchors and last root between frames, so one mesh is rewritten for as
 * long as it exists.
 */
#include "client/actors/net_wrap.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "base/fatal/fatal.h"

namespace actors::net_wrap {

namespace {

constexpr float SWAY = 0.05f;          // the lowest ring's sway amplitude, a share of its size
constexpr float SWAY_RATE = 1.7f;      // rad/s
constexpr float SWAY_DECAY = 1.6f;     // 1/s
constexpr float JITTER = 0.04f;        // ring radius jitter at ring 0, a share
// The share grows down the net, from 0.04 * 0.4 = 0.016 at ring 0 to 0.04 * 1.45 = 0.058 at ring
// 7.
constexpr float JITTER_BASE = 0.4f;    // times (JITTER_BASE + JITTER_PER_RING * ring)
constexpr float JITTER_PER_RING = 0.15f;
constexpr float SAG = 0.03f;           // m: rings 6 and 7 sag 0 .. 2 SAG
constexpr float LIFT_FADE = 10.0f;     // the lift falls by 1/LIFT_FADE a ring
constexpr std::uint32_t HASH_A = 0x85EBCA77u;
constexpr std::uint32_t HASH_B = 0x9E3779B1u;

constexpr float DIAGONAL_CORD = 0.018f;
constexpr float RING_CORD = 0.0252f;
constexpr float WEIGHT_CORD = 0.0216f;
constexpr float KNOT = 0.014f;
constexpr float WEIGHT_CORD_TOP = 0.05f;  // a weight cord stops this far above its weight
constexpr std::array<std::uint64_t, 4> WEIGHT_POINTS{0, 4, 8, 12};

// The net's jitter in [-1, 1] for point j of ring i.
float jitter(std::uint32_t i, std::uint32_t j, std::uint32_t a, std::uint32_t b) {
  // A hash of the indices and not a random draw, so a point keeps its offset and the net does not
  // flicker as it is rebuilt each frame. Swapping a and b gives a second pattern, which lattice
  // uses for the sag.
  std::uint32_t x = (j * a) ^ (i * b);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  // The low 16 bits, 0 to 65535, map onto -1 to 1. Point 0 of ring 0 hashes to 0 and gets -1, so
  // its radius factor is 1 - 0.016 = 0.984.
  return static_cast<float>(x & 0xFFFFu) / 32767.5f - 1.0f;
}

glm::vec3 up(float metres) { return glm::vec3(0.0f, metres, 0.0f); }

}  // namespace

std::array<glm::vec3, 4> anchor_points(const std::array<std::uint64_t, 4>& points, const Lattice& net) {
  std::array<glm::vec3, 4> out{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Checked before indexing, because the lowest ring is the last in the lattice and a larger
    // column would run past its end.
    if (points[i] >= NET_COLUMNS)
      fatal::end("index out of bounds: the len is " + std::to_string(NET_COLUMNS) + " but the index is " +
                 std::to_string(points[i]));
    glm::vec3 p = net[NET_COLUMNS * (NET_ROWS - 1) + points[i]];
    p.y -= CORD_DROP;
    out[i] = p;
  }
  return out;
}

// Slots 0 and 1 are the simulation's own fighters; later slots lie two lower in the crowd, so slot
// 5 reads crowd fighter 3. With no crowd, a slot past its list or an empty entry there is no
// record, which follow treats as not caught.
std::optional<CaughtRecord> caught_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd) {
  const auto of = [](const simulation::Fighter& f) { return CaughtRecord{f.health, f.netted, f.hidden}; };
  const std::uint64_t s = std::min(slot, LAST_SLOT);
  if (s < 2) return of(sim.fighters[s]);
  if (!crowd || s - 2 >= crowd->fighters.size() || !crowd->fighters[s - 2]) return std::nullopt;
  return of(*crowd->fighters[s - 2]);
}

// Looseness eases out along a smoothstep: at time 0 the full extra width and lift apply, halfway c
// is 0.5, and from TIGHTEN_SECONDS on the width factor is 1 and the lift 0. The sway dies away
// separately, to about a fifth after one second, and the slot shifts its phase so that neighbours
// do not swing together.
Tightening tightening(float timer, std::uint64_t slot, float now) {
  const float u = std::clamp(timer / TIGHTEN_SECONDS, 0.0f, 1.0f);
  const float c = 1.0f - (3.0f - 2.0f * u) * u * u;
  const float s = static_cast<float>(std::min(slot, LAST_SLOT));
  return Tightening{1.0f + LOOSE_WIDTH * c, LOOSE_LIFT * c, SWAY * std::sin(s + SWAY_RATE * now) * std::exp(-SWAY_DECAY * timer)};
}

// Lists the rings from head to feet, each with a centre, a half-width along x and a half-depth
// along z. The weights of each blended centre add up to 1, so it lies between its joints.
std::array<Ring, NET_ROWS> rings(const poses::FigurePose& p) {
  const glm::vec3 shoulders = 0.5f * (p.shoulder_l + p.shoulder_r);
  const glm::vec3 knees = 0.5f * (p.knee_l + p.knee_r);
  const glm::vec3 feet = 0.5f * (p.ankle_l + p.ankle_r);
  // Keeps the lower rings from closing up when the ankles meet: ankles 0.1 apart give 0.05, raised
  // to 0.08, so ring 5 is 0.23 across.
  const float legs = std::max(0.5f * std::abs(p.ankle_r.x - p.ankle_l.x), 0.08f);
  return {{
      {p.head - up(0.01f), 0.16f, 0.15f},
      {shoulders - up(0.05f), 0.5f * std::abs(p.shoulder_r.x - p.shoulder_l.x) + 0.14f, 0.2f},
      {0.6f * p.chest + 0.4f * shoulders - up(0.06f), 0.31f, 0.22f},
      {0.45f * p.chest + 0.55f * p.abdomen, 0.28f, 0.2f},
      {p.pelvis, 0.28f, 0.2f},
      {0.6f * knees + 0.4f * feet, legs + 0.15f, 0.19f},
      {0.22f * knees + 0.78f * feet, legs + 0.14f, 0.17f},
      {feet - up(0.02f), legs + 0.16f, 0.17f},
  }};
}

Lattice lattice(const std::array<Ring, NET_ROWS>& rs, const Tightening& t) {
  Lattice out{};
  for (std::uint32_t i = 0; i < NET_ROWS; ++i) {
    const Ring& r = rs[i];
    const bool sags = i + 2 >= NET_ROWS;
    for (std::uint32_t j = 0; j < NET_COLUMNS; ++j) {
      // Odd rings are turned by half a column, which makes the diagonals cross into diamonds.
      // lattice_geometry picks its neighbours on this basis.
      const float theta = glm::two_pi<float>() * (static_cast<float>(j) + 0.5f * static_cast<float>(i % 2)) / NET_COLUMNS;
      const float radius = 1.0f + JITTER * jitter(i, j, HASH_A, HASH_B) * (JITTER_BASE + JITTER_PER_RING * static_cast<float>(i));
      float scale = radius * t.loose;
      // Sway widens the lowest ring on one side and narrows it on the other, as the sine changes
      // sign around the ring.
      if (i + 1 == NET_ROWS) scale *= 1.0f + t.sway * std::sin(theta);
      const float sag = sags ? SAG * (1.0f + jitter(i, j, HASH_B, HASH_A)) : 0.0f;
      // Angle 0 lies on the -z side. The lift weakens down the net: ring 0 rises by all of it,
      // ring 7 by 1 - 7 / 10 = 0.3 of it.
      out[i * NET_COLUMNS + j] = glm::vec3(r.centre.x + r.across * std::sin(theta) * scale,
                                           r.centre.y + t.lift * (1.0f - static_cast<float>(i) / LIFT_FADE) - sag,
                                           r.centre.z - r.along * std::cos(theta) * scale);
    }
  }
  return out;
}

// Appends to out and overwrites anchors. The column index wraps, so the last column joins the
// first and each ring closes.
void lattice_geometry(const Lattice& net, net_fx::CordBuffers& out, std::array<glm::vec3, 4>& anchors) {
  const auto at = [&](std::size_t ring, std::size_t point) { return net[ring * NET_COLUMNS + point % NET_COLUMNS]; };
  // Each point meets the two nearest points of the next ring, which is turned by half a step.
  for (std::size_t k = 0; k + 1 < NET_ROWS; ++k)
    for (std::size_t l = 0; l < NET_COLUMNS; ++l) {
      // From an even ring the nearest points below are l - 1 and l, from an odd ring l and l + 1.
      // NET_COLUMNS is added because l is unsigned and l - 1 would wrap round at 0.
      const std::size_t first = k % 2 == 0 ? l + NET_COLUMNS - 1 : l;
      net_fx::push_cord(out, at(k, l), at(k + 1, first), DIAGONAL_CORD);
      net_fx::push_cord(out, at(k, l), at(k + 1, first + 1), DIAGONAL_CORD);
    }
  // Only the top and bottom rings get cords along the ring; those between are held by diagonals
  // alone.
  for (const std::size_t k : {std::size_t{0}, NET_ROWS - 1})
    for (std::size_t l = 0; l < NET_COLUMNS; ++l) net_fx::push_cord(out, at(k, l), at(k, l + 1), RING_CORD);
  for (const glm::vec3& p : net) net_fx::push_knot(out, p, KNOT);
  anchors = anchor_points(WEIGHT_POINTS, net);
  for (std::size_t i = 0; i < anchors.size(); ++i)
    net_fx::push_cord(out, at(NET_ROWS - 1, WEIGHT_POINTS[i]), anchors[i] + up(WEIGHT_CORD_TOP), WEIGHT_CORD);
}

void follow_children(ecs::Commands& commands, ecs::Entity wrap, const net_fx::NetAssets& assets,
                     render::Handle<render::Mesh> mesh, const std::array<glm::vec3, 4>& anchors) {
  // The handles are copied out so that the queued function below holds its own copies and does not
  // depend on the caller's references when it runs.
  const render::Handle<render::StandardMaterial> cord = assets.cord_material, weight = assets.weight_material;
  const render::Handle<render::Mesh> weight_mesh = assets.weight_mesh;
  // Applied with the queue: a wrap despawned before then gets no orphaned children.
  commands.push([=](ecs::World& world) {
    if (!world.alive(wrap)) return;
    world.set_parent(world.spawn(engine::mesh3d(mesh, cord), math::Transform{}, ecs::GlobalTransform{}), wrap);
    // The index stored in WrapWeight ties the weight to its anchor; follow uses it to move the
    // weight in later frames.
    for (std::uint64_t k = 0; k < anchors.size(); ++k) {
      math::Transform w;
      w.translation = anchors[k];
      world.set_parent(world.spawn(engine::mesh3d(weight_mesh, weight), WrapWeight{k}, w, ecs::GlobalTransform{}), wrap);
    }
  });
}

void follow(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::OptRes<Crowd> crowd,
            ecs::OptRes<net_fx::NetAssets> net_assets, ecs::ResMut<engine::Assets> assets,
            ecs::Query<const Actor, const ActorPose, ecs::Without<NetWrap>, ecs::Without<WrapWeight>> actors,
            ecs::Query<ecs::Entity, NetWrap, engine::Visibility, ecs::Opt<const ecs::Children>> wraps,
            ecs::Query<const WrapWeight, math::Transform, ecs::Without<Actor>, ecs::Without<NetWrap>> weights) {
  if (!net_assets) return;
  struct Slot {
    bool seen = false;
    const poses::FigurePose* pose = nullptr;  // none: no figure pose
    math::Transform root;
  };
  // The table points into the actors' components, so it is good only within this call. If two
  // actors share a slot, the later one wins.
  std::array<Slot, ACTOR_SLOTS> table{};
  actors.each([&](const Actor& actor, const ActorPose& p) {
    if (actor.slot >= ACTOR_SLOTS) return;
    Slot& s = table[actor.slot];
    s.seen = true;
    // An actor without a present pose still counts as seen but has nothing to wrap. Posed joints
    // take precedence over the plain pose.
    s.pose = p.present ? (p.joints.tag == JointTag::Posed ? &p.joints.pose : &p.pose) : nullptr;
    s.root = math::Transform{p.root, glm::angleAxis(p.yaw, glm::vec3(0.0f, 1.0f, 0.0f)), glm::vec3(1.0f)};
  });
  // The capped step drives the tightening, so one long frame cannot skip much of it. The sway's
  // phase uses the uncapped clock.
  const float dt = std::min(time->delta_secs(), STEP_CAP), now = time->elapsed_secs();
  const Crowd* crowd_records = crowd ? &*crowd : nullptr;
  wraps.each([&](ecs::Entity entity, ecs::Mut<NetWrap> wrap, ecs::Mut<engine::Visibility> visible, const ecs::Children* children) {
    const std::uint64_t s = std::min(wrap.get().slot, LAST_SLOT);
    const std::optional<CaughtRecord> record = caught_record(s, *sim, crowd_records);
    const bool caught = record && record->health != 0 && record->netted;
    const Slot& actor = table[s];
    // The order matters: record is read for hidden only once caught has shown that it exists.
    if (!actor.pose || !caught || record->hidden) {
      visible.set_if_neq(engine::Visibility::Hidden);
      if (caught || !wrap.get().started) return;  // a caught actor merely not shown keeps its wrap
      NetWrap& w = *wrap;
      // Cleared before the drop, so a release is handled once and the next catch starts its timer
      // afresh.
      w.started = false;
      engine::Assets& a = assets.write();
      // The net falls only near where it last hung. A fighter who is hidden, gone or already
      // DROP_REACH away leaves none behind.
      if (record && !record->hidden && actor.seen && glm::distance(actor.root.translation, w.root.translation) < DROP_REACH &&
          w.mesh && a.meshes.contains(w.mesh))
        net_fx::drop_net(commands, *net_assets, a.meshes, a.materials, w.mesh, w.root, w.anchors);
      return;
    }
    NetWrap& w = *wrap;
    if (!w.started) {
      w.started = true;
      w.timer = 0.0f;
    }
    w.timer += dt;
    net_fx::CordBuffers parts;
    lattice_geometry(lattice(rings(*actor.pose), tightening(w.timer, s, now)), parts, w.anchors);
    // Remembered for the release, when the fallen net needs the place the wrap last had.
    w.root = actor.root;
    engine::Assets& a = assets.write();
    // The first catch creates the mesh and queues the children, already at this frame's anchors.
    // Later catches reuse both.
    if (!w.mesh) {
      w.mesh = a.meshes.add_strong(net_fx::build_mesh(std::move(parts)));
      follow_children(commands, entity, *net_assets, w.mesh, w.anchors);
    } else if (render::Mesh* mesh = a.meshes.edit(w.mesh)) {
      net_fx::write_mesh(std::move(parts), *mesh);
    }
    // The cord child has no WrapWeight, so the lookup passes over it and only the weights move.
    if (children)
      for (const ecs::Entity child : children->list)
        if (auto weight = weights.get(child)) {
          const std::uint64_t k = std::get<0>(*weight).index;
          if (k < w.anchors.size()) std::get<1>(*weight)->translation = w.anchors[k];
        }
    visible.set_if_neq(engine::Visibility::Inherited);
  });
}

}  // namespace actors::net_wrap
