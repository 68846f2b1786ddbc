// Posing two monsters: each a skeleton of 100 joints (five chains of twenty under a root), every joint
// with a rotation and a translation curve of 30 linear keys, played by its own paused player sought to
// a new time each frame, then propagated and turned into the skins' joint matrices.
// Target: two monsters (~100 joints each) sampled and posed within 30 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/engine/engine.h"

namespace {

constexpr int kMonsters = 2;
constexpr int kChains = 5;
constexpr int kChainLength = 20;
constexpr int kKeys = 30;
constexpr float kClipSeconds = 3.0f;

struct Monster {
  ecs::Entity player;
  std::uint32_t node = 0;
  engine::SkinnedMesh skin;
};

// Keys are spread evenly with one on each end of the clip: dividing by kKeys - 1 puts key 0 at 0 s
// and key 29 at exactly 3 s.
animation::Curve curve(std::uint32_t target, animation::Property property, float phase) {
  animation::Curve c{target, property, animation::Interpolation::Linear, {}, {}};
  for (int k = 0; k < kKeys; ++k) {
    const float t = kClipSeconds * static_cast<float>(k) / (kKeys - 1);
    c.times.push_back(t);
    // The value swings within 0.3 either way. For rotation it is an angle about z, stored as a
    // quaternion in x, y, z, w order, which is why its half goes into sin and cos. For translation
    // it moves y between 0.097 and 0.103.
    const float a = 0.3f * std::sin(t * 2.0f + phase);
    c.values.push_back(property == animation::Property::Rotation ? glm::vec4(0.0f, 0.0f, std::sin(a / 2), std::cos(a / 2))
                                                                  : glm::vec4(0.0f, 0.1f + 0.01f * a, 0.0f, 0.0f));
  }
  return c;
}

Monster spawn_monster(ecs::World& world, animation::Animations& animations, engine::Assets& assets) {
  Monster m;
  m.player = world.spawn(math::Transform{}, ecs::GlobalTransform{});
  animation::AnimationClip clip;
  clip.duration = kClipSeconds;
  std::vector<glm::mat4> binds;
  for (int chain = 0; chain < kChains; ++chain) {
    // Each chain starts again from the player entity, so the five chains are siblings and joint 0
    // of each hangs directly under the root.
    ecs::Entity parent = m.player;
    // The path grows by one name per joint and is copied into the clip at each step, so joint 2 of
    // chain 0 is reached by c0j0, c0j1, c0j2.
    animation::TargetPath path;
    for (int j = 0; j < kChainLength; ++j) {
      const std::string name = "c" + std::to_string(chain) + "j" + std::to_string(j);
      const ecs::Entity joint = world.spawn(math::Transform{}, ecs::GlobalTransform{}, ecs::Name{name});
      world.set_parent(joint, parent);
      parent = joint;
      path.push_back(name);
      // Taken before the push, so it is the index this joint's path is about to get: chain 2,
      // joint 3 gives 43. Both curves use it as target and as phase, which keeps joints out of
      // step with each other.
      const auto target = static_cast<std::uint32_t>(clip.targets.size());
      clip.targets.push_back(path);
      clip.curves.push_back(curve(target, animation::Property::Rotation, static_cast<float>(target)));
      clip.curves.push_back(curve(target, animation::Property::Translation, static_cast<float>(target)));
      m.skin.joints.push_back(joint);
      binds.push_back(glm::mat4(1.0f));
    }
  }
  // One identity matrix per joint, in the same order as skin.joints; the two lists must stay
  // parallel.
  m.skin.inverse_binds = assets.inverse_binds.add(engine::InverseBindPoses{binds});
  animation::AnimationGraph graph;
  m.node = animation::add_clip(graph, animations.clips.add(std::move(clip)));
  animation::AnimationPlayer player;
  animation::play(player, m.node);
  // With the node paused, the seek in the timed loop decides the pose, not elapsed time.
  animation::pause(player, m.node);
  world.insert(m.player, std::move(player), animation::AnimationGraphHandle{animations.graphs.add(std::move(graph))});
  // Binding comes last, once the named joints, the player and its graph are all in the world.
  animation::bind_player(world, m.player);
  return m;
}

void BM_TwoMonstersSampledAndPosed(benchmark::State& state) {
  ecs::World world;
  world.insert_resource(animation::Animations{});
  world.insert_resource(engine::Assets{});
  world.insert_resource(ecs::Time{});
  std::vector<Monster> monsters;
  for (int i = 0; i < kMonsters; ++i) {
    monsters.push_back(spawn_monster(world, world.resource_mut<animation::Animations>().bypass(), world.resource_mut<engine::Assets>().bypass()));
  }
  const engine::Assets& assets = world.resource<engine::Assets>();
  std::vector<glm::mat4> joints;
  float time = 0.0f;
  for (auto _ : state) {
    // Keys lie about 0.103 s apart, so a step of 0.0173 s stays roughly six frames between two
    // keys. The clip end wraps: 2.99 goes to about 0.007.
    time = std::fmod(time + 0.0173f, kClipSeconds);
    for (const Monster& m : monsters) {
      animation::seek(*world.get<animation::AnimationPlayer>(m.player), m.node, time);
    }
    // The order matters: sampling writes the joints' local transforms, propagation turns them into
    // global ones, and the joint matrices are built from those.
    animation::animate(world);
    ecs::propagate_transforms(world);
    // Clearing keeps the capacity, so after the first frame the 200 matrices need no new
    // allocation.
    joints.clear();
    for (const Monster& m : monsters) engine::append_joint_matrices(world, assets, m.skin, joints);
    benchmark::DoNotOptimize(joints.data());
  }
  state.SetItemsProcessed(state.iterations() * kMonsters * kChains * kChainLength);
}
BENCHMARK(BM_TwoMonstersSampledAndPosed)->Unit(benchmark::kMicrosecond);

}  // namespace
