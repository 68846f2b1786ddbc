/*
 * Makes drone rotors look spun up by turning their nodes and trading the solid blades for a
 * translucent blur disc as the drone's power changes. The disc's texture, two meshes and row of
 * materials are built once into the rotor kit kept in CargoAssets. Each run of the spin step takes
 * a power from the simulation, turns the nodes marked DroneRotor, then uses the same power to pick
 * the disc's material and to show or hide their children. Without the kit the rotors still turn,
 * but blades and discs are left as they are. A separate step feeds queued drone images to a
 * limited number of mip jobs.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "client/body/mips.h"
#include "client/cargo/cargo.h"
#include "client/level_surfaces/textures.h"
#include "client/view_gpu/warmup.h"

namespace cargo {
namespace {

constexpr float TWO_PI = 6.28318530718f;
constexpr float REVOLUTIONS_PER_SECOND = 46.0f;
constexpr float STUN_FADE = 1.2f;
constexpr float BLUR_FLOOR = 0.25f;
constexpr float BLUR_ALPHA_CAP = 0.62f;
constexpr glm::vec3 UP(0.0f, 1.0f, 0.0f);

// Eases from 0 to 1 with a flat slope at both ends. Input is clamped first, so callers may pass
// raw ratios; 0.4 gives 0.16 * 2.2 = 0.352.
float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

render::Handle<render::StandardMaterial> material_of(const ecs::World& world, ecs::Entity e) {
  const engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
  return drawn ? drawn->item.material : render::Handle<render::StandardMaterial>{};
}

// May insert a component, so spin_rotors calls it only after its query has finished.
void set_visibility(ecs::World& world, ecs::Entity e, engine::Visibility want) {
  if (ecs::Mut<engine::Visibility> v = world.get_mut<engine::Visibility>(e)) v.set_if_neq(want);
  else world.insert(e, want);
}

}  // namespace

render::Image blur_texture() {
  render::Image image;
  image.size = glm::uvec2(BLUR_TEXTURE_SIZE);
  image.format = render::TextureFormat::Rgba8Srgb;
  image.data.resize(std::size_t(BLUR_TEXTURE_SIZE) * BLUR_TEXTURE_SIZE * 4);
  for (std::uint32_t y = 0; y < BLUR_TEXTURE_SIZE; ++y) {
    // Rows run from the disc's inner edge to its outer one, matching the v that rotor_blur_disc
    // writes; columns run around it.
    const float r = std::min((y + 0.5f) / BLUR_TEXTURE_SIZE, 1.0f);
    const float rim = 1.0f - smooth((r - 0.88f) / 0.12f);
    const float hub = 0.5f + 0.5f * smooth(4.0f * r);
    const float ripple = 1.0f + 0.12f * std::sin(TWO_PI * 5.0f * r);
    for (std::uint32_t x = 0; x < BLUR_TEXTURE_SIZE; ++x) {
      // Three smears per turn: sweep goes from 0 to 3 along the row, and u is the place within the
      // current third.
      const float sweep = 3.0f * (x + 0.5f) / BLUR_TEXTURE_SIZE;
      const float u = sweep - std::floor(sweep);
      float blade = 0.0f;
      if (u > 0.12f && u < 0.88f) {
        const float w = (u - 0.12f) / 0.76f;
        // A smear rises over its first 12 percent and then thins out slowly. This lopsided shape
        // has a direction, which is why a mirrored disc exists.
        blade = w < 0.12f ? smooth(w / 0.12f) : std::pow((1.0f - w) / 0.88f, 1.3f);
      }
      // The peak, with blade 1 and ripple 1.12, comes to 0.67 and is held at 0.62, stored as 158.
      // The constant 0.2 keeps a faint film between the smears.
      const float a = std::clamp((blade * ripple * 0.42f + 0.2f) * hub * rim, 0.0f, BLUR_ALPHA_CAP);
      const std::size_t at = (std::size_t(y) * BLUR_TEXTURE_SIZE + x) * 4;
      image.data[at] = image.data[at + 1] = image.data[at + 2] = 255;
      image.data[at + 3] = static_cast<std::uint8_t>(std::clamp(std::round(255.0f * a), 0.0f, 255.0f));
    }
  }
  level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Srgb);
  return image;
}

render::Mesh rotor_blur_disc(bool mirrored) {
  render::Mesh mesh;
  // One more spoke than there are quads: the last pair repeats the first position with u at the
  // other end, so the texture does not run backwards across the closing quad.
  for (std::uint32_t i = 0; i <= DISC_SPOKES; ++i) {
    const float angle = TWO_PI * static_cast<float>(i) / DISC_SPOKES;
    const float u = static_cast<float>(i) / DISC_SPOKES;
    const float along = mirrored ? 1.0f - u : u;
    const glm::vec3 dir(std::cos(angle), 0.0f, std::sin(angle));
    for (const auto& [radius, v] : {std::pair{DISC_INNER, 0.0f}, std::pair{DISC_OUTER, 1.0f}}) {
      mesh.positions.push_back(dir * radius);
      mesh.normals.push_back(UP);
      mesh.uv0.emplace_back(along, v);
    }
  }
  for (std::uint32_t i = 0; i < DISC_SPOKES; ++i) {
    const std::uint32_t a = 2 * i;
    // Spoke i owns inner vertex 2i and outer vertex 2i + 1; this winding faces up, like the
    // normals.
    mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  return mesh;
}

render::StandardMaterial blur_material(render::Handle<render::Image> texture, float strength) {
  render::StandardMaterial m;
  // The texture is white, so the tint comes from here, and strength scales the texture's alpha.
  m.base_color = render::linear(0.075f, 0.075f, 0.085f, strength);
  m.base_color_texture = texture;
  m.alpha_mode = render::AlphaMode::Blend;
  m.cull = render::Cull::None;
  m.double_sided = true;
  m.perceptual_roughness = 0.28f;
  m.metallic = 0.6f;
  m.emissive = render::kBlack;
  return m;
}

std::array<render::StrongHandle<render::StandardMaterial>, BLUR_STRENGTHS.size()> blur_materials(
    render::Store<render::StandardMaterial>& materials, render::Handle<render::Image> texture) {
  std::array<render::StrongHandle<render::StandardMaterial>, BLUR_STRENGTHS.size()> out;
  for (std::size_t i = 0; i < BLUR_STRENGTHS.size(); ++i) out[i] = materials.add_strong(blur_material(texture, BLUR_STRENGTHS[i]));
  return out;
}

void build_rotor_kit(CargoAssets& cargo, engine::Assets& assets) {
  // The kit is filled as a local and stored last, so a kit that is present is complete and later
  // calls do nothing.
  if (cargo.rotor_kit) return;
  RotorKit kit;
  kit.texture = assets.images.add_strong(blur_texture());
  kit.disc = assets.meshes.add_strong(rotor_blur_disc(false));
  kit.mirrored_disc = assets.meshes.add_strong(rotor_blur_disc(true));
  kit.blur = blur_materials(assets.materials, kit.texture.id());
  cargo.rotor_kit = std::move(kit);
}

// Full power is 1, and an id past the simulation's list also gets 1. A stun lowers it
// exponentially: 0.5 left gives exp(-0.6) = 0.55, and it climbs back to 1 as the timer runs down.
float rotor_power(std::uint64_t drone, const simulation::Simulation& sim) {
  if (drone >= sim.drones.size()) return 1.0f;
  const simulation::Drone& d = sim.drones[drone];
  if (!d.active) return 0.0f;
  // A stun timer that is not a number counts as none.
  if (!(d.stun > 0.0f)) return 1.0f;
  return std::exp(-STUN_FADE * d.stun);
}

std::optional<std::size_t> blur_choice(float p) {
  if (p >= 1.0f) return BLUR_STRENGTHS.size() - 1;
  if (!(p > BLUR_FLOOR)) return std::nullopt;
  const float s = smooth((p - BLUR_FLOOR) / (1.0f - BLUR_FLOOR));
  if (s <= 0.0f) return std::nullopt;
  const long m = std::lround(5.0f * s);
  return static_cast<std::size_t>(std::min<long>(std::max<long>(m, 1) - 1, BLUR_STRENGTHS.size() - 1));
}

// The turn is multiplied on the right, so it is about the rotor's own up axis even when the node
// is tilted. At full power a frame of 1/60 s turns it by 46 / 60 = 0.77 of a revolution; a
// negative or non-finite step turns nothing.
glm::quat turned_rotor(glm::quat rotation, float power, float direction, float dt) {
  const float angle = TWO_PI * REVOLUTIONS_PER_SECOND * power * direction * std::max(dt, 0.0f);
  const glm::quat turned = rotation * glm::angleAxis(std::isfinite(angle) ? angle : 0.0f, UP);
  // Rounding drifts a rotation turned every frame away from unit length; it is taken back each frame.
  const float length = glm::length(turned);
  if (!std::isfinite(length) || length < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return turned / length;
}

void spin_rotors(ecs::World& world) {
  const simulation::Simulation* sim = world.get_resource<simulation::Simulation>();
  const ecs::Time* time = world.get_resource<ecs::Time>();
  if (!sim || !time) return;
  const CargoAssets* cargo = world.get_resource<CargoAssets>();
  const RotorKit* kit = cargo && cargo->rotor_kit ? &*cargo->rotor_kit : nullptr;
  const float dt = time->delta_secs();
  struct Blades {
    ecs::Entity node;
    float power;
  };
  // Gathered during the query and worked on after it, because changing visibility can insert
  // components.
  std::vector<Blades> nodes;
  world.query<ecs::Entity, const DroneRotor, math::Transform>().each(
      [&](ecs::Entity e, const DroneRotor& rotor, ecs::Mut<math::Transform> at) {
        const float p = rotor_power(rotor.drone, *sim);
        at->rotation = turned_rotor(at.read().rotation, p, rotor.direction, dt);
        nodes.push_back({e, p});
      });
  if (!kit) return;
  for (const Blades& n : nodes) {
    const ecs::Children* children = world.get<ecs::Children>(n.node);
    if (!children) continue;
    const std::optional<std::size_t> blur = blur_choice(n.power);
    // A copy, so the loop does not depend on the component's storage while children are being
    // changed.
    const std::vector<ecs::Entity> list = children->list;
    for (const ecs::Entity child : list) {
      if (world.has<RotorBlur>(child)) {
        if (blur) {
          const render::Handle<render::StandardMaterial> want = kit->blur[*blur].id();
          if (material_of(world, child) != want) world.get<engine::Mesh3d>(child)->item.material = want;
        }
        set_visibility(world, child, blur ? engine::Visibility::Inherited : engine::Visibility::Hidden);
      } else if (world.has<engine::Mesh3d>(child)) {
        // The solid blades vanish only at full power; below it they show together with whatever
        // disc blur_choice allows.
        set_visibility(world, child, n.power >= 1.0f ? engine::Visibility::Hidden : engine::Visibility::Inherited);
      }
    }
  }
}

void mip_drones(ecs::World& world) {
  CargoAssets* cargo = world.get_resource<CargoAssets>() ? &*world.resource_mut<CargoAssets>() : nullptr;
  engine::Assets* assets = world.get_resource<engine::Assets>() ? &*world.resource_mut<engine::Assets>() : nullptr;
  if (!cargo || !assets || cargo->mip_queue.empty()) return;
  std::vector<render::Handle<render::Image>> pending;
  world.query<const view_gpu::BodyMips>().each([&](const view_gpu::BodyMips& m) { pending.push_back(m.image); });
  if (pending.size() >= MIP_JOBS) return;
  // Jobs already under way count against the limit, so the total stays within MIP_JOBS across
  // frames.
  std::size_t budget = MIP_JOBS - pending.size();
  std::unordered_set<std::uint64_t> queued;
  ecs::CommandQueue queue;
  {
    ecs::Commands commands(world, queue);
    while (budget > 0 && !cargo->mip_queue.empty()) {
      const auto& [image, plain] = cargo->mip_queue.back();
      // An image that is not in the store yet stays queued and ends this run; a later run tries it
      // again.
      if (!assets->images.get(image.id())) break;
      // Copied out before pop_back, which destroys the entry that image and plain refer to.
      const render::Handle<render::Image> id = image.id();
      const std::uint8_t flag = plain;
      cargo->mip_queue.pop_back();
      // An entry that starts no job leaves the budget untouched, so the loop goes on to the next
      // one.
      if (actors::body::queue_image_mips(id, flag, *assets, pending, queued, commands)) --budget;
    }
  }
  // The commands are applied only after the object recording them has gone out of scope.
  queue.apply(world);
}

}  // namespace cargo
