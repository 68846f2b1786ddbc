/*
 * Draws nets in flight and nets falling off a fighter. fly() matches the nets of the simulation
 * and the duel flights to NetFlight entities by identity, spawning, moving and removing them to
 * fit, so those visuals hold no motion of their own. drop_net() spawns a FallenNet that owns
 * copies of its mesh and materials, and fall() ages it, flattens and fades it, then frees those
 * copies. setup() has to have made NetAssets before anything can fly.
 */
#include "client/net_fx/net_fx.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "base/fatal/fatal.h"
#include "client/net_fx/mesh.h"
#include "engine/render/color.h"
#include "game/world/world_entity.h"

namespace net_fx {

namespace {

constexpr float WEIGHT_RADIUS = 0.05f;
constexpr std::uint32_t WEIGHT_SUBDIVISIONS = 1;
constexpr float NEAR_PARALLEL = 0.99999976f;
constexpr float PRECESSION = 0.9f;  // rad/s
constexpr float TILT = 0.55f;       // rad
constexpr float SPIN = 2.6f;        // rad/s
constexpr float OPEN_RATE = 4.0f;   // full size after 0.25 s
constexpr float MIN_OPEN_SCALE = 0.05f;
// The flight weights at the net's corners, in spawn order.
constexpr std::array<glm::vec2, 4> FLIGHT_CORNERS{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
// This and CORNER_SAG match the half side and the sag of the mesh in mesh.cpp; if they differ, the
// weights come off the net's corners.
constexpr float CORNER_REACH = 0.8f;
constexpr float CORNER_SAG = 0.11f;
// Falling: spread, flatten, drop under gravity, fade.
constexpr float FALL_SETTLE_RATE = 2.0f;  // settled after 0.5 s
constexpr float CORD_SPREAD = 0.3f;
constexpr float CORD_FLATTEN = 0.9f;
constexpr float WEIGHT_SPREAD = 0.35f;
constexpr float HALF_GRAVITY = 4.9f;
constexpr float WEIGHT_FLOOR = 0.05f;
constexpr float FADE_START = 0.35f;
constexpr float FADE_SPAN = 0.7f;

// Eases from 0 to 1 with no slope at either end. Callers clamp u first, since the curve turns back
// outside that range.
float smooth(float u) { return u * u * (3.0f - 2.0f * u); }

render::StandardMaterial cord_look() {
  render::StandardMaterial m;
  m.base_color = render::srgb(0.13f, 0.14f, 0.08f, 1.0f);
  m.emissive = render::linear(0.014f, 0.017f, 0.007f);
  m.perceptual_roughness = 0.85f;
  m.metallic = 0.0f;
  m.reflectance = 0.5f;
  m.double_sided = true;
  // The cord mesh has open tubes and knots with mixed winding, so culling either side would leave
  // holes.
  m.cull = render::Cull::None;
  m.fog_enabled = true;
  return m;
}

render::StandardMaterial weight_look() {
  render::StandardMaterial m;
  m.base_color = render::srgb(0.55f, 0.34f, 0.20f, 1.0f);
  m.perceptual_roughness = 0.42f;
  m.metallic = 0.6f;
  m.reflectance = 0.5f;
  m.cull = render::Cull::Back;
  return m;
}

engine::Mesh3d unshadowed(render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material) {
  engine::Mesh3d drawn = engine::mesh3d(mesh, material);
  drawn.item.casts_shadows = false;
  return drawn;
}

// A zero vector has an infinite inverse, which is not a normal number, so a net at rest faces -z
// instead of getting NaNs.
glm::vec3 direction_of(glm::vec3 v) {
  const float inverse = 1.0f / glm::length(v);
  return std::isnormal(inverse) ? v * inverse : glm::vec3(0.0f, 0.0f, -1.0f);
}

struct NetSeen {
  std::array<std::uint64_t, 2> identity;
  glm::vec3 position;
  glm::vec3 velocity;
};

// The flying nets: the simulation's, then the duel flights'.
std::vector<NetSeen> flying_nets(const simulation::Simulation& sim, const effects::DuelFlights* flights) {
  std::vector<NetSeen> out;
  for (const simulation::Net& n : sim.nets) out.push_back({{n.owner, n.serial}, n.position, n.velocity});
  if (flights)
    for (const effects::Flight& f : flights->nets) out.push_back({{f.owner, f.shot}, f.position, f.velocity});
  return out;
}

void spawn_flight(ecs::Commands& commands, const NetAssets& a, const NetSeen& net, float now) {
  math::Transform root;
  root.translation = net.position;
  // Equal to flight_placement() at age 0, where both turning angles are 0 and the scale is
  // BUNDLE_SCALE, so the first update brings no jump.
  root.rotation = turn_from_z(direction_of(net.velocity)) * glm::angleAxis(TILT, glm::vec3(1, 0, 0));
  root.scale = glm::vec3(BUNDLE_SCALE);
  commands.spawn(NetFlight{net.identity, now}, root, ecs::GlobalTransform{math::to_matrix(root)}, engine::Visibility::Inherited,
                 world::WorldEntity{})
      .with_children([&](ecs::ChildBuilder& b) {
        b.spawn(unshadowed(a.net_mesh, a.cord_material), math::Transform{}, ecs::GlobalTransform{});
        for (const glm::vec2 c : FLIGHT_CORNERS) {
          math::Transform w;
          // dot(c, c) is 2 at each corner, giving -0.22, the depth of the mesh there.
          w.translation = glm::vec3(CORNER_REACH * c.x, CORNER_REACH * c.y, -CORNER_SAG * glm::dot(c, c));
          // Undoes the root's scale, so the weights keep their real size while the net is bundled
          // up.
          w.scale = glm::vec3(1.0f / BUNDLE_SCALE);
          b.spawn(unshadowed(a.weight_mesh, a.weight_material), w, ecs::GlobalTransform{}, FlightWeight{});
        }
      });
}

void set_alpha(render::Store<render::StandardMaterial>& materials, render::Handle<render::StandardMaterial> h, float alpha) {
  if (render::StandardMaterial* m = materials.edit(h)) m->base_color.a = alpha;
}

}  // namespace

void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
  std::optional<render::Mesh> weight = render::icosphere(WEIGHT_RADIUS, WEIGHT_SUBDIVISIONS);
  if (!weight) fatal::end("the net weight's icosphere");
  engine::Assets& a = *assets;
  commands.insert_resource(NetAssets{a.materials.add_strong(cord_look()), a.materials.add_strong(weight_look()),
                                     a.meshes.add_strong(std::move(*weight)), a.meshes.add_strong(build_mesh(net_buffers()))});
}

void install(ecs::App& app, ecs::Label actors_frame) {
  app.add_systems(ecs::Startup, setup);
  // After the duel flights are updated, so fly() follows their places of this frame.
  app.add_systems(ecs::Update, ecs::systems(fly, fall).after(&effects::duel_flights));
  app.configure_sets(ecs::Update, ecs::sets(NetWrap::Follow).after(actors_frame));
}

// Gives the shortest turn from +z onto dir, which must have unit length. The quaternion (1 + d, z
// x dir) normalises to half the angle: for dir = +x it is (1, 0, 1, 0) over root 2, a quarter turn
// about y. Straight back it would be all zeros, hence the fixed half turn about y.
glm::quat turn_from_z(glm::vec3 dir) {
  const glm::vec3 z(0.0f, 0.0f, 1.0f);
  const float d = glm::dot(dir, z);
  if (d > NEAR_PARALLEL) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d < -NEAR_PARALLEL) return glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 c = glm::cross(z, dir);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

math::Transform flight_placement(glm::vec3 position, glm::vec3 velocity, float age) {
  const glm::vec3 axis_z(0.0f, 0.0f, 1.0f);
  math::Transform t;
  t.translation = position;
  // Applied from right to left: the net spins about its own axis, is tilted, has that tilt carried
  // round the flight axis, and is last turned onto the flight direction. Another order would give
  // a different wobble.
  t.rotation = turn_from_z(direction_of(velocity)) * glm::angleAxis(PRECESSION * age, axis_z) *
               glm::angleAxis(TILT, glm::vec3(1.0f, 0.0f, 0.0f)) * glm::angleAxis(SPIN * age, axis_z);
  // At age 0.05 s o is 0.2 and the net is about a tenth of the way from bundle to full size; at
  // 0.125 s it is half way, and from 0.25 s on it is fully open.
  const float o = std::clamp(OPEN_RATE * age, 0.0f, 1.0f);
  t.scale = glm::vec3(smooth(o) * (1.0f - BUNDLE_SCALE) + BUNDLE_SCALE);
  return t;
}

// The Without filters keep the two queries on different entities, as both write transforms.
void fly(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ecs::Time> time,
         ecs::OptRes<NetAssets> assets, ecs::OptRes<effects::DuelFlights> flights,
         ecs::Query<ecs::Entity, const NetFlight, math::Transform, ecs::Opt<const ecs::Children>, ecs::Without<FlightWeight>> roots,
         ecs::Query<math::Transform, ecs::With<FlightWeight>, ecs::Without<NetFlight>> weights) {
  if (!assets) return;
  const bool live = !view->menu_open && sim->phase == simulation::MatchPhase::Active;
  const std::vector<NetSeen> nets = flying_nets(*sim, flights ? &*flights : nullptr);
  const float now = time->elapsed_secs();
  std::vector<std::array<std::uint64_t, 2>> shown;
  roots.each([&](ecs::Entity e, const NetFlight& flight, ecs::Mut<math::Transform> placed, const ecs::Children* children) {
    const auto net = std::find_if(nets.begin(), nets.end(), [&](const NetSeen& n) { return n.identity == flight.net_identity; });
    // Leaving the active phase or opening the menu removes all flight visuals. When play resumes,
    // a net still in the air is spawned anew and opens again from its bundle.
    if (!live || net == nets.end()) {
      commands.entity(e).despawn_recursive();
      return;
    }
    shown.push_back(flight.net_identity);
    const math::Transform t = flight_placement(net->position, net->velocity, now - flight.spawned_at);
    if (placed.get() != t) *placed = t;
    if (!children) return;
    // Cancels the root's growing scale for the weights; the lower bound keeps the division from
    // blowing up.
    const glm::vec3 weight_scale(1.0f / std::max(t.scale.x, MIN_OPEN_SCALE));
    for (const ecs::Entity child : children->list)
      if (auto w = weights.get(child)) {
        ecs::Mut<math::Transform> wt = std::get<0>(*w);
        if (wt.get().scale != weight_scale) wt->scale = weight_scale;
      }
  });
  if (!live) return;
  for (const NetSeen& n : nets)
    if (std::find(shown.begin(), shown.end(), n.identity) == shown.end()) {
      spawn_flight(commands, *assets, n, now);
      // Recorded at once, because the new entity is not among the roots already visited; a second
      // net with this identity in the list then spawns nothing.
      shown.push_back(n.identity);
    }
}

void fall(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Assets> assets,
          ecs::Query<ecs::Entity, FallenNet, ecs::Opt<const ecs::Children>> roots,
          ecs::Query<math::Transform, ecs::With<FallenCords>, ecs::Without<FallenWeight>, ecs::Without<FallenNet>> cords,
          ecs::Query<const FallenWeight, math::Transform, ecs::Without<FallenCords>, ecs::Without<FallenNet>> fallen_weights) {
  // The cap stops one long frame from skipping through most of the fall.
  const float dt = std::min(time->delta_secs(), NET_STEP_CAP);
  roots.each([&](ecs::Entity e, ecs::Mut<FallenNet> net, const ecs::Children* children) {
    net->age += dt;
    engine::Assets& a = assets.write();
    const FallenNet& n = net.get();
    // These two materials and the mesh were copied for this net alone, so they are freed with it.
    // The weight mesh is shared through NetAssets and must stay.
    if (n.age >= FALL_TIME) {
      commands.entity(e).despawn_recursive();
      a.materials.remove(n.cord_material);
      a.materials.remove(n.weight_material);
      a.meshes.remove(n.mesh);
      return;
    }
    const float m = smooth(std::clamp(FALL_SETTLE_RATE * n.age, 0.0f, 1.0f));
    if (children)
      for (const ecs::Entity child : children->list) {
        if (auto c = cords.get(child)) {
          // At age 0.25 s m is 0.5, so the cords are 1.15 wide and 0.55 high; from 0.5 s on they
          // stay at 1.3 and 0.1.
          std::get<0>(*c)->scale = glm::vec3(1.0f + CORD_SPREAD * m, 1.0f - CORD_FLATTEN * m, 1.0f + CORD_SPREAD * m);
        } else if (auto w = fallen_weights.get(child)) {
          const FallenWeight& which = std::get<0>(*w);
          if (which.index >= n.weight_positions.size()) fatal::end("a fallen net's weight index");
          const glm::vec3 q = n.weight_positions[which.index];
          // Worked out from the starting place and the age, not step by step, so the frame rate
          // does not change the path. The floor equals the weight's radius, so a weight comes to
          // rest on the root's ground level: one starting at height 1 lands after about 0.44 s.
          std::get<1>(*w)->translation = glm::vec3(q.x * (1.0f + WEIGHT_SPREAD * m), std::max(q.y - HALF_GRAVITY * n.age * n.age, WEIGHT_FLOOR),
                                                   q.z * (1.0f + WEIGHT_SPREAD * m));
        }
      }
    // Opaque until 0.35 s, half faded at 0.7 s and gone at 1.05 s.
    const float f = std::clamp((n.age - FADE_START) / FADE_SPAN, 0.0f, 1.0f);
    const float alpha = 1.0f - smooth(f);
    set_alpha(a.materials, n.cord_material, alpha);
    set_alpha(a.materials, n.weight_material, alpha);
  });
}

// Leaves the worn net's mesh alone and works on a copy, so the fallen net keeps its shape whatever
// happens to the source. A source that no longer exists gives an empty mesh, and only the weights
// are seen to fall.
void drop_net(ecs::Commands& commands, const NetAssets& net_assets, render::Store<render::Mesh>& meshes,
              render::Store<render::StandardMaterial>& materials, render::Handle<render::Mesh> source,
              const math::Transform& root, const std::array<glm::vec3, 4>& weight_positions) {
  const render::Mesh* from = meshes.get(source);
  render::Mesh copy = from ? *from : render::Mesh{};
  copy.render_only = false;
  const render::StrongHandle<render::Mesh> mesh = meshes.add_strong(std::move(copy));
  // Each fallen net gets its own materials; fading the shared ones would fade every other net as
  // well.
  const render::StrongHandle<render::StandardMaterial> cord = materials.strong(clone_blended_material(materials, net_assets.cord_material));
  const render::StrongHandle<render::StandardMaterial> weight =
      materials.strong(clone_blended_material(materials, net_assets.weight_material));
  const render::Handle<render::Mesh> weight_mesh = net_assets.weight_mesh;
  // The component keeps the strong handles, which hold the copies alive until fall() removes them.
  commands.spawn(FallenNet{cord, weight, mesh, weight_positions, 0.0f}, root, ecs::GlobalTransform{math::to_matrix(root)},
                 engine::Visibility::Inherited, world::WorldEntity{})
      .with_children([&](ecs::ChildBuilder& b) {
        b.spawn(unshadowed(mesh, cord), math::Transform{}, ecs::GlobalTransform{}, FallenCords{});
        for (std::uint8_t i = 0; i < weight_positions.size(); ++i) {
          math::Transform w;
          w.translation = weight_positions[i];
          // The index leads fall() back to this weight's starting place in weight_positions.
          b.spawn(unshadowed(weight_mesh, weight), w, ecs::GlobalTransform{}, FallenWeight{i});
        }
      });
}

render::Handle<render::StandardMaterial> clone_blended_material(render::Store<render::StandardMaterial>& materials,
                                                                render::Handle<render::StandardMaterial> material) {
  const render::StandardMaterial* from = materials.get(material);
  render::StandardMaterial copy = from ? *from : render::StandardMaterial{};
  // Without blending the alpha that fall() lowers would not make the net see-through.
  copy.alpha_mode = render::AlphaMode::Blend;
  return materials.add(std::move(copy));
}

}  // namespace net_fx
