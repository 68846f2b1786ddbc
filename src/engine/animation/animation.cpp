#include "engine/animation/animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>

#include <glm/geometric.hpp>

namespace animation {
namespace {

glm::vec4 as_vec4(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat as_quat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

glm::vec4 normalised_rotation(glm::vec4 q) {
  const float length = glm::length(q);
  return length > 0.0f && std::isfinite(length) ? q / length : glm::vec4(0, 0, 0, 1);
}

// The key span holding `time`: keys i and i + 1 with times[i] <= time < times[i + 1].
std::size_t span_of(const std::vector<float>& times, float time) {
  const auto after = std::upper_bound(times.begin(), times.end(), time);
  return static_cast<std::size_t>(after - times.begin()) - 1;
}

// What a rotation span's shorter arc needs that does not depend on the time within it (the keys as
// unit quaternions, the far one on the near side, and the angle between them), kept per thread for
// the spans met last and found again by the keys' own bits: a pose sampled frame after frame within
// one span works it out once. The arc is glm::slerp's, step for step.
struct Arc {
  glm::vec4 from, to;  // the keys as stored
  glm::quat x, z;
  float angle = 0.0f, sin_angle = 0.0f;
  bool straight = false;  // the keys so close that the arc is a plain mix
  bool known = false;
};

glm::quat slerp_keys(const glm::vec4& a, const glm::vec4& b, float t) {
  thread_local std::array<Arc, 1024> arcs;
  const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&a) >> 4);
  Arc& arc = arcs[(at * 0x9E3779B97F4A7C15ull) >> 54];
  if (!arc.known || std::memcmp(&arc.from, &a, sizeof a) != 0 || std::memcmp(&arc.to, &b, sizeof b) != 0) {
    arc.from = a;
    arc.to = b;
    arc.known = true;
    arc.x = glm::normalize(as_quat(a));
    const glm::quat y = glm::normalize(as_quat(b));
    arc.z = y;
    float cos_theta = glm::dot(arc.x, y);
    if (cos_theta < 0.0f) {
      arc.z = -y;
      cos_theta = -cos_theta;
    }
    arc.straight = cos_theta > 1.0f - glm::epsilon<float>();
    if (!arc.straight) {
      arc.angle = std::acos(cos_theta);
      arc.sin_angle = std::sin(arc.angle);
    }
  }
  const glm::quat& x = arc.x;
  const glm::quat& z = arc.z;
  if (arc.straight) return glm::quat(glm::mix(x.w, z.w, t), glm::mix(x.x, z.x, t), glm::mix(x.y, z.y, t), glm::mix(x.z, z.z, t));
  return (std::sin((1.0f - t) * arc.angle) * x + std::sin(t * arc.angle) * z) / arc.sin_angle;
}

// Hermite basis over one span of length `dt`, tangents per second.
glm::vec4 hermite(const glm::vec4& p0, const glm::vec4& m0, const glm::vec4& p1, const glm::vec4& m1, float t, float dt) {
  const float t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * dt * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * dt * m1;
}

constexpr std::size_t values_per_key(Interpolation interpolation) { return interpolation == Interpolation::CubicSpline ? 3 : 1; }

// The key's value (the middle of a cubic key's three).
const glm::vec4& key_value(const Curve& c, std::size_t key) { return c.values[key * values_per_key(c.interpolation) + (c.interpolation == Interpolation::CubicSpline ? 1 : 0)]; }

float clip_duration(const Animations& animations, const AnimationGraph& graph, std::uint32_t node) {
  if (node >= graph.nodes.size() || !graph.nodes[node].clip) return 0.0f;
  const AnimationClip* clip = animations.clips.get(*graph.nodes[node].clip);
  return clip ? clip->duration : 0.0f;
}

// A node's weight times its ancestors' (the graph is a tree rooted at node 0).
float effective_weight(const AnimationGraph& graph, std::uint32_t node) {
  float weight = graph.nodes[node].weight;
  for (std::uint32_t depth = 0; depth < graph.nodes.size(); ++depth) {
    bool found = false;
    for (std::uint32_t parent = 0; parent < graph.nodes.size() && !found; ++parent) {
      const auto& children = graph.nodes[parent].children;
      if (std::find(children.begin(), children.end(), node) != children.end()) {
        weight *= graph.nodes[parent].weight;
        node = parent;
        found = true;
      }
    }
    if (!found) break;
  }
  return weight;
}

const std::vector<ecs::Entity>& resolve(AnimationBindings& bindings, render::Handle<AnimationClip> handle, const AnimationClip& clip) {
  for (AnimationBindings::Resolved& r : bindings.resolved) {
    if (r.clip == handle) return r.targets;
  }
  AnimationBindings::Resolved r{handle, {}};
  r.targets.reserve(clip.targets.size());
  for (const TargetPath& path : clip.targets) {
    const auto found = bindings.by_path.find(path_key(path));
    r.targets.push_back(found == bindings.by_path.end() ? ecs::Entity::null() : found->second);
  }
  bindings.resolved.push_back(std::move(r));
  return bindings.resolved.back().targets;
}

// The blended pose of one entity property: values summed with their weights (rotations aligned to
// the first one's hemisphere), normalised by the total weight.
struct Blend {
  ecs::Entity entity;
  Property property;
  glm::vec4 sum{0.0f};
  float weight = 0.0f;
  std::uint32_t count = 0;  // animations summed
};

}  // namespace

std::string curve_fault(const Curve& c) {
  if (c.times.empty()) return "a curve without keys";
  for (std::size_t i = 0; i < c.times.size(); ++i) {
    if (!std::isfinite(c.times[i])) return "a key time that is not a number";
    if (i > 0 && !(c.times[i] > c.times[i - 1])) return "key times that do not increase";
  }
  if (c.values.size() != c.times.size() * values_per_key(c.interpolation)) return "key values that do not match the key times";
  for (const glm::vec4& v : c.values) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) return "a key value that is not a number";
  }
  return {};
}

glm::vec4 sample(const Curve& c, float time) {
  const bool rotation = c.property == Property::Rotation;
  const auto finish = [rotation](glm::vec4 v) { return rotation ? normalised_rotation(v) : v; };
  if (c.times.empty() || c.values.size() < c.times.size() * values_per_key(c.interpolation)) return rotation ? glm::vec4(0, 0, 0, 1) : glm::vec4(0.0f);
  if (!(time > c.times.front())) return finish(key_value(c, 0));
  if (time >= c.times.back()) return finish(key_value(c, c.times.size() - 1));
  const std::size_t i = span_of(c.times, time);
  const float dt = c.times[i + 1] - c.times[i];
  const float t = (time - c.times[i]) / dt;
  switch (c.interpolation) {
    case Interpolation::Step: return finish(key_value(c, i));
    case Interpolation::Linear: {
      const glm::vec4& a = key_value(c, i);
      const glm::vec4& b = key_value(c, i + 1);
      if (!rotation) return a + (b - a) * t;
      return as_vec4(slerp_keys(a, b, t));  // the shorter arc
    }
    case Interpolation::CubicSpline: {
      const glm::vec4& p0 = c.values[3 * i + 1];
      const glm::vec4& m0 = c.values[3 * i + 2];  // out-tangent of key i
      const glm::vec4& m1 = c.values[3 * (i + 1)];  // in-tangent of key i + 1
      const glm::vec4& p1 = c.values[3 * (i + 1) + 1];
      return finish(hermite(p0, m0, p1, m1, t, dt));
    }
  }
  return finish(key_value(c, i));
}

std::uint32_t add_clip(AnimationGraph& graph, render::Handle<AnimationClip> clip, float weight, std::uint32_t parent) {
  if (graph.nodes.empty()) graph.nodes.emplace_back();
  if (parent >= graph.nodes.size()) parent = 0;
  const auto index = static_cast<std::uint32_t>(graph.nodes.size());
  graph.nodes.push_back(GraphNode{clip, weight, {}});
  graph.nodes[parent].children.push_back(index);
  return index;
}

ActiveAnimation& play(AnimationPlayer& player, std::uint32_t node) {
  for (ActiveAnimation& a : player.playing) {
    if (a.node == node) return a;
  }
  player.playing.push_back(ActiveAnimation{node});
  return player.playing.back();
}

void stop_all(AnimationPlayer& player) { player.playing.clear(); }

void pause(AnimationPlayer& player, std::uint32_t node, bool paused) {
  for (ActiveAnimation& a : player.playing) {
    if (a.node == node) a.paused = paused;
  }
}

void seek(AnimationPlayer& player, std::uint32_t node, float time) {
  for (ActiveAnimation& a : player.playing) {
    if (a.node != node) continue;
    a.last_seek_time = a.seek_time;
    a.seek_time = std::isfinite(time) ? time : 0.0f;
  }
}

std::size_t playing_count(const AnimationPlayer& player) { return player.playing.size(); }

const ActiveAnimation* find(const AnimationPlayer& player, std::uint32_t node) {
  for (const ActiveAnimation& a : player.playing) {
    if (a.node == node) return &a;
  }
  return nullptr;
}

std::string path_key(std::span<const std::string> path) {
  std::string key;
  for (const std::string& name : path) {
    if (!key.empty()) key.push_back('/');
    key += name;
  }
  return key;
}

void bind_player(ecs::World& world, ecs::Entity player) {
  AnimationBindings bindings;
  // Breadth first from the player (whose own name is not part of the paths); a path already taken
  // keeps its first entity.
  struct Step {
    ecs::Entity entity;
    std::string key;
    int depth;
  };
  std::deque<Step> queue;
  queue.push_back({player, std::string(), 0});
  while (!queue.empty()) {
    const Step step = std::move(queue.front());
    queue.pop_front();
    bindings.by_path.emplace(step.key, step.entity);
    const ecs::Children* children = world.get<ecs::Children>(step.entity);
    if (!children || step.depth >= 64) continue;
    for (const ecs::Entity child : children->list) {
      const ecs::Name* name = world.get<ecs::Name>(child);
      if (!name) continue;
      queue.push_back({child, step.key.empty() ? name->name : step.key + "/" + name->name, step.depth + 1});
    }
  }
  world.insert(player, std::move(bindings));
}

void animate_player(ecs::World& world, const Animations& animations, ecs::Entity entity, float delta) {
  AnimationPlayer* player = world.get<AnimationPlayer>(entity);
  const AnimationGraphHandle* graph_handle = world.get<AnimationGraphHandle>(entity);
  AnimationBindings* bindings = world.get<AnimationBindings>(entity);
  if (!player || !graph_handle || !bindings) return;
  const AnimationGraph* graph = animations.graphs.get(graph_handle->graph);
  if (!graph) return;
  // Kept between calls so a steady pose does not allocate.
  thread_local std::vector<Blend> blends;
  thread_local std::vector<std::pair<std::uint64_t, std::uint32_t>> index;  // blend key -> blend, sorted
  blends.clear();
  index.clear();
  const auto key = [](ecs::Entity e, Property p) { return (static_cast<std::uint64_t>(e.index) << 2) | static_cast<std::uint64_t>(p); };
  for (ActiveAnimation& a : player->playing) {
    if (a.node >= graph->nodes.size() || !graph->nodes[a.node].clip) continue;
    const render::Handle<AnimationClip> handle = *graph->nodes[a.node].clip;
    const AnimationClip* clip = animations.clips.get(handle);
    if (!clip) continue;
    const float duration = clip_duration(animations, *graph, a.node);
    if (!a.paused && !player->paused && delta > 0.0f) {
      a.last_seek_time = a.seek_time;
      a.seek_time += delta * a.speed;
      if (a.repeat && duration > 0.0f) a.seek_time = std::fmod(std::fmod(a.seek_time, duration) + duration, duration);
    }
    const float time = std::clamp(a.seek_time, 0.0f, duration);
    const float weight = effective_weight(*graph, a.node);
    if (!(weight > 0.0f)) continue;
    const std::vector<ecs::Entity>& targets = resolve(*bindings, handle, *clip);
    // The first animation's curves start their blends; later ones find them through the sorted index.
    const bool first = blends.empty();
    if (!first && index.size() != blends.size()) {
      index.clear();
      for (std::uint32_t b = 0; b < blends.size(); ++b) index.emplace_back(key(blends[b].entity, blends[b].property), b);
      std::sort(index.begin(), index.end());
    }
    for (const Curve& curve : clip->curves) {
      if (curve.target >= targets.size() || targets[curve.target] == ecs::Entity::null()) continue;
      glm::vec4 value = sample(curve, time);
      const ecs::Entity target = targets[curve.target];
      Blend* blend = nullptr;
      if (!first) {
        const std::uint64_t k = key(target, curve.property);
        const auto found = std::lower_bound(index.begin(), index.end(), std::make_pair(k, std::uint32_t{0}));
        if (found != index.end() && found->first == k) blend = &blends[found->second];
      }
      if (!blend) {
        // Filled field by field: a whole Blend built aside and copied in stalls on its own stores.
        blend = &blends.emplace_back();
        blend->entity = target;
        blend->property = curve.property;
      } else if (curve.property == Property::Rotation && glm::dot(blend->sum, value) < 0.0f) {
        value = -value;
      }
      blend->sum += value * weight;
      blend->weight += weight;
      ++blend->count;
    }
  }
  // A clip lists an entity's curves together: each entity's Transform is looked up and written once.
  for (std::size_t b = 0; b < blends.size();) {
    const ecs::Entity entity = blends[b].entity;
    ecs::Mut<math::Transform> transform = world.get_mut<math::Transform>(entity);
    const math::Transform current = transform ? *std::as_const(transform) : math::Transform{};
    math::Transform next = current;
    for (; b < blends.size() && blends[b].entity == entity; ++b) {
      const glm::vec4 v = blends[b].sum / blends[b].weight;
      switch (blends[b].property) {
        case Property::Translation: next.translation = glm::vec3(v); break;
        // One sampled rotation is normalised already; a blend of several is not.
        case Property::Rotation: next.rotation = as_quat(blends[b].count > 1 ? normalised_rotation(v) : v); break;
        case Property::Scale: next.scale = glm::vec3(v); break;
      }
    }
    if (transform && !(next == current)) *transform = next;
  }
}

void animate(ecs::World& world) {
  const Animations* animations = world.get_resource<Animations>();
  if (!animations) return;
  const float delta = world.get_resource<ecs::Time>() ? world.resource<ecs::Time>().delta_secs() : 0.0f;
  thread_local std::vector<ecs::Entity> players;
  players.clear();
  world.query<ecs::Entity, const AnimationPlayer, const AnimationGraphHandle, const AnimationBindings>().each(
      [&](ecs::Entity e, const AnimationPlayer&, const AnimationGraphHandle&, const AnimationBindings&) { players.push_back(e); });
  for (const ecs::Entity e : players) animate_player(world, *animations, e, delta);
}

void AnimationPlugin::build(ecs::App& app) {
  app.init_resource<Animations>();
  app.add_systems(ecs::PostUpdate, ecs::systems(animate).before(ecs::TransformSystem::Propagate));
}

}  // namespace animation
