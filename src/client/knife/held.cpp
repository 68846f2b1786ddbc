/*
 * Poses, spawns and updates the knife held in front of the gun camera. Two countdown timers of the
 * local fighter drive it: held_pose turns them into a root transform and a blade transform, which
 * animate_held writes to the tree built by spawn_held_knife. sync_held_scene separately hangs the
 * model of the current kind under the blade holder, replacing the boxes shown until then. Both the
 * blade's visibility and the serial that picks the kind change at the same throw mark, so the
 * model changes while the blade is out of sight.
 */
#include "client/knife/held.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/fatal/fatal.h"
#include "client/geometry/mesh.h"

namespace knife {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr glm::vec3 REST_TRANSLATION{0.215f, -0.185f, -0.558f};
constexpr glm::vec3 REST_FORWARD{-0.4202522f, 0.6003604f, -0.6804084f};
constexpr glm::vec3 REST_UP{0.25f, 0.15f, 1.0f};
constexpr glm::vec3 X{1.0f, 0.0f, 0.0f}, Y{0.0f, 1.0f, 0.0f};

// The draw: how far the knife sits below the hand, rightward and back, and how it tilts.
constexpr float DRAW_TIMER_RATE = 4.0f;
constexpr glm::vec3 DRAW_OFFSET{0.04f, -0.26f, 0.05f};
constexpr float DRAW_TILT = -0.6f;
// The throw's swing: offsets and turns per unit of wind and of whip.
constexpr glm::vec3 WIND_OFFSET{0.02f, 0.03f, 0.06f};
constexpr glm::vec3 WHIP_OFFSET{-0.07f, 0.01f, -0.09f};
constexpr float WIND_PITCH = 0.6f, WHIP_PITCH = -0.7f, WHIP_YAW = 0.4f;
// Throw progress marks: the blade leaves the hand, the next knife shows and grows back over NEXT_GROW.
constexpr float BLADE_GONE_AT = 0.1f, NEXT_SHOWN_AT = 0.55f, NEXT_GROW = 0.3f, NEXT_SCALE = 0.35f;

struct PartRow {
  glm::vec3 size;
  int material;  // into the held materials
  glm::vec3 translation;
};
struct HeldMaterialRow {
  glm::vec3 color;
  float roughness, metallic;
};
// Held steel, held edge, held grip.
constexpr HeldMaterialRow HELD_MATERIALS[] = {
    {{0.72f, 0.76f, 0.80f}, 0.2f, 0.92f}, {{0.95f, 0.97f, 1.0f}, 0.08f, 1.0f}, {{0.05f, 0.045f, 0.04f}, 0.9f, 0.0f}};
// Blade, edge, guard, grip: 1.45 times the world knife, and a bright strip along the blade's +x edge.
constexpr PartRow HELD_PARTS[] = {
    {{0.0406f, 0.0058f, 0.203f}, 0, {0.0f, 0.0f, -0.10875f}},
    {{0.0035f, 0.00638f, 0.18676f}, 1, {0.0203f, 0.0f, -0.10875f}},
    {{0.0725f, 0.0116f, 0.0145f}, 0, {0.0f, 0.0f, 0.0f}},
    {{0.029f, 0.0203f, 0.116f}, 2, {0.0f, 0.0f, 0.06525f}},
};

// Eases from 0 to 1 with flat ends; the clamp holds the result at 0 or 1 outside the range, which
// throw_weights relies on to keep finished ramps still. An input of 0.25 gives 0.15625.
float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// The timer counts down while progress counts up: 0.55 s left is 0, 0.275 s is 0.5 and 0 s is 1.
// More than THROW_SECONDS left stays at 0.
float progress(float throw_left) { return 1.0f - std::min(throw_left / THROW_SECONDS, 1.0f); }

const glm::quat& rest_rotation() {
  static const glm::quat q = look_rotation(REST_FORWARD, REST_UP);
  return q;
}

const simulation::Fighter& local_fighter(const simulation::Simulation& sim, const ViewState& view) {
  // The seat indexes the fighters directly, so one out of range ends the program instead of
  // reading past them.
  if (view.seat >= sim.fighters.size()) fatal::end("the view state seats the local fighter 0 or 1");
  return sim.fighters[view.seat];
}

}  // namespace

// Each weight is a rising ramp times a falling one. Wind rises until 0.05 of the throw and is gone
// by 0.11, whip rises from 0.03 to 0.13 and fades from 0.3 to 0.75, and release rises from 0.07 to
// 0.15 and fades from 0.55 to 0.75. At 0.08 wind and whip are both 0.5, so one motion blends into
// the other.
ThrowWeights throw_weights(float throw_left) {
  if (!(throw_left > 0.0f)) return {};
  const float p = progress(throw_left);
  ThrowWeights w;
  w.wind = (1.0f - smooth((p - 0.05f) / 0.06f)) * smooth(p / 0.05f);
  w.whip = (1.0f - smooth((p - 0.3f) / 0.45f)) * smooth((p - 0.03f) / 0.1f);
  w.release = (1.0f - smooth((p - 0.55f) / 0.2f)) * smooth((p - 0.07f) / 0.08f);
  return w;
}

bool blade_shown(float throw_left) {
  if (!(throw_left > 0.0f)) return true;
  const float p = progress(throw_left);
  // In timer terms the hand is empty from about 0.495 s left down to about 0.2475 s.
  return p < BLADE_GONE_AT || p >= NEXT_SHOWN_AT;
}

math::Transform rest_pose() { return math::Transform{REST_TRANSLATION, rest_rotation(), glm::vec3(1.0f)}; }

HeldPose held_pose(float draw_left, float throw_left) {
  const float lowered = std::clamp(DRAW_TIMER_RATE * draw_left, 0.0f, 1.0f);
  // Cubing makes the knife rise fast and settle slowly. With 0.25 s or more left it is fully
  // lowered; at 0.125 s, lowered is 0.5 and m is 0.125, so it sits only 0.0325 below rest.
  const float m = lowered * lowered * lowered;
  glm::vec3 offset = DRAW_OFFSET * m;
  const glm::quat tilt = glm::angleAxis(DRAW_TILT * m, X);
  // A whole turn at m = 1 looks the same as none, so the spin ends at the rest orientation without
  // a jump.
  glm::quat blade_turn = glm::angleAxis(TWO_PI * m, Y);
  float blade_scale = 1.0f;
  glm::quat swing = tilt;
  if (throw_left > 0.0f) {
    const float p = progress(throw_left);
    const ThrowWeights w = throw_weights(throw_left);
    offset += WIND_OFFSET * w.wind + WHIP_OFFSET * w.whip;
    const glm::quat r = glm::angleAxis(WIND_PITCH * w.wind + WHIP_PITCH * w.whip, X) * glm::angleAxis(WHIP_YAW * w.whip, Y);
    swing = r * tilt;
    // The next knife's entry replaces the draw's blade turn. At progress 0.7, rest is 0.5 and
    // grown 0.875, which leaves an eighth of a turn and a scale of about 0.919. It reaches full
    // size at 0.85.
    if (p >= NEXT_SHOWN_AT) {
      const float rest = 1.0f - std::clamp((p - NEXT_SHOWN_AT) / NEXT_GROW, 0.0f, 1.0f);
      const float grown = 1.0f - rest * rest * rest;
      blade_turn = glm::angleAxis(TWO_PI * (1.0f - grown), Y);
      blade_scale = NEXT_SCALE + (1.0f - NEXT_SCALE) * grown;
    }
  }
  HeldPose pose;
  // The swing multiplies from the left, so it pitches and yaws about the gun camera's axes rather
  // than the tilted knife's own.
  pose.knife = math::Transform{REST_TRANSLATION + offset, swing * rest_rotation(), glm::vec3(1.0f)};
  pose.blade = math::Transform{glm::vec3(0.0f), blade_turn, glm::vec3(blade_scale)};
  pose.blade_shown = blade_shown(throw_left);
  return pose;
}

std::uint64_t held_serial(const simulation::Fighter& f) {
  // With three knives thrown, the hand keeps showing serial 3 until the blade leaves it, then
  // serial 4. Sharing BLADE_GONE_AT with blade_shown hides the change.
  if (f.throw_cooldown > 0.0f && progress(f.throw_cooldown) < BLADE_GONE_AT) return f.knives_thrown;
  return f.knives_thrown == std::numeric_limits<std::uint64_t>::max() ? f.knives_thrown : f.knives_thrown + 1;
}

void spawn_held_knife(ecs::Commands& commands, engine::Assets& assets, ecs::Entity gun_camera) {
  std::array<render::Handle<render::StandardMaterial>, std::size(HELD_MATERIALS)> materials;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    render::StandardMaterial m;
    const HeldMaterialRow& row = HELD_MATERIALS[i];
    m.base_color = render::srgb(row.color.x, row.color.y, row.color.z);
    m.perceptual_roughness = row.roughness;
    m.metallic = row.metallic;
    materials[i] = assets.materials.add(m);
  }
  std::array<render::Handle<render::Mesh>, std::size(HELD_PARTS)> meshes;
  for (std::size_t i = 0; i < meshes.size(); ++i) meshes[i] = assets.meshes.add(geometry::cuboid_mesh(HELD_PARTS[i].size));

  const engine::RenderLayers layer{view::WEAPON_LAYER};
  const math::Transform rest = rest_pose();
  const ecs::Entity root = commands.spawn(HeldKnife{}, rest, ecs::GlobalTransform{math::to_matrix(rest)},
                                          engine::Visibility::Hidden, layer)
                               .set_parent(gun_camera)
                               .id();
  // The holder is its own entity so that the blade can spin, scale and vanish without disturbing
  // the root's swing. Its parts inherit visibility, so the hidden root hides them as well.
  commands.spawn(HeldBlade{}, HeldBladeState{}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited, layer)
      .set_parent(root)
      .with_children([&](ecs::ChildBuilder& parts) {
        for (std::size_t i = 0; i < meshes.size(); ++i) {
          engine::Mesh3d mesh = engine::mesh3d(meshes[i], materials[static_cast<std::size_t>(HELD_PARTS[i].material)]);
          mesh.item.casts_shadows = false;
          mesh.item.receives_shadows = false;
          const math::Transform at{HELD_PARTS[i].translation, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
          parts.spawn(HeldDirkPart{}, mesh, at, ecs::GlobalTransform{}, engine::Visibility::Inherited, layer);
        }
      });
}

void animate_held(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::OptRes<HeldMotion> motion,
                  ecs::Query<math::Transform, engine::Visibility, ecs::With<HeldKnife>, ecs::Without<HeldBlade>> roots,
                  ecs::Query<math::Transform, engine::Visibility, ecs::With<HeldBlade>, ecs::Without<HeldKnife>> blades) {
  const simulation::Fighter& f = local_fighter(*sim, *view);
  const bool shown = !view->knives_hidden && !view->held_knife_hidden && f.health != 0 && f.knife_out;
  const HeldPose pose = held_pose(f.swap_timer, f.throw_cooldown);
  // The motion is combined on the outside, so it carries the whole posed knife along.
  const math::Transform held = motion ? math::combine(motion->transform, pose.knife) : pose.knife;
  roots.each([&](ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    // A hidden root keeps its last transform; it is written again on the first shown frame.
    if (!shown) {
      visible.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    visible.set_if_neq(engine::Visibility::Visible);
    *at = held;
  });
  // Inherited rather than Visible, so a hidden root still hides the blade.
  const engine::Visibility blade = pose.blade_shown ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  blades.each([&](ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    *at = pose.blade;
    visible.set_if_neq(blade);
  });
}

void sync_held_scene(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view,
                     ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<KnifeAssets> knives,
                     ecs::Query<ecs::Entity, HeldBladeState, ecs::With<HeldBlade>> blades,
                     ecs::Query<engine::Visibility, ecs::With<HeldDirkPart>> parts) {
  if (!knives) return;
  const simulation::Fighter& f = local_fighter(*sim, *view);
  const std::uint64_t serial = held_serial(f);
  const KnifeKind kind = kind_for(view->seat, serial);
  // Asking for the next serial's kind as well gives its model time to load before the throw that
  // brings it up. Hidden knives start no requests, but a scene already asked for is still attached
  // below.
  if (files && !view->knives_hidden) {
    const std::uint64_t next = serial == std::numeric_limits<std::uint64_t>::max() ? serial : serial + 1;
    const KnifeKind next_kind = kind_for(view->seat, next);
    if (!knives->scenes[static_cast<std::size_t>(kind)]) request_scene(*knives, *files, kind);
    if (!knives->scenes[static_cast<std::size_t>(next_kind)]) request_scene(*knives, *files, next_kind);
  }
  const std::optional<std::string>& scene = std::as_const(*knives).scenes[static_cast<std::size_t>(kind)];
  // Without a scene path, whatever hangs under the holder now stays there.
  if (!scene) return;
  const auto shown = static_cast<std::uint8_t>(kind);
  bool swapped = false;
  blades.each([&](ecs::Entity holder, ecs::Mut<HeldBladeState> state) {
    // NO_KIND_SHOWN matches no kind, so the first pass with a scene attaches a model; later passes
    // act only when the kind changes.
    if (state.get().shown == shown) return;
    if (state.get().scene) commands.entity(*state.get().scene).despawn_recursive();
    const math::Transform at{glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(HELD_MODEL_SCALE)};
    const ecs::Entity model = commands
                                  .spawn(knife_scene(*scene, true), KnifeOverlay{}, at, ecs::GlobalTransform{math::to_matrix(at)},
                                         engine::Visibility::Inherited, engine::RenderLayers{view::WEAPON_LAYER})
                                  .set_parent(holder)
                                  .id();
    state->shown = shown;
    state->scene = model;
    swapped = true;
  });
  // The boxes are hidden one by one, since hiding their holder would hide the new model too.
  if (swapped) parts.each([](ecs::Mut<engine::Visibility> v) { v.set_if_neq(engine::Visibility::Hidden); });
}

}  // namespace knife
