#pragma once

// Skeletal and node animation: clips of translation, rotation and scale curves (step, linear or cubic
// spline), a graph whose nodes play clips, and the AnimationPlayer that plays graph nodes on an entity.
// A player's clips reach the entities below it by the names on their path down from the player's
// entity (its own name left out); `bind_player` resolves those paths once the hierarchy is in place, and
// `animate` poses the bound entities every frame, before transform propagation.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/math/transform.h"
#include "engine/ecs/ecs.h"
#include "engine/render/assets.h"

namespace animation {

enum class Property : std::uint8_t { Translation, Rotation, Scale };
enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };

// Key values are vec4: xyz for translation and scale, a quaternion (x, y, z, w) for rotation. A cubic
// spline keeps three values a key: in-tangent, value, out-tangent (tangents per second of time).
struct Curve {
  std::uint32_t target = 0;  // index into AnimationClip::targets
  Property property = Property::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // seconds, strictly increasing
  std::vector<glm::vec4> values;
};

// A target's path: the names from the player's child down to the animated entity.
using TargetPath = std::vector<std::string>;

struct AnimationClip {
  std::vector<TargetPath> targets;
  std::vector<Curve> curves;
  float duration = 0.0f;  // the last key time of all curves
};

// Why a curve cannot be played; empty when it can.
std::string curve_fault(const Curve& curve);

// The curve's value at `time`: before the first key the first value, after the last the last.
// Rotations take the shorter way between keys and come out normalised.
glm::vec4 sample(const Curve& curve, float time);

// Node 0 is the root. A node plays its clip (when it has one) with its weight times its ancestors'.
struct GraphNode {
  std::optional<render::Handle<AnimationClip>> clip;
  float weight = 1.0f;
  std::vector<std::uint32_t> children;
};
struct AnimationGraph {
  std::vector<GraphNode> nodes{GraphNode{}};
};
// Adds a clip node under `parent` and returns its index.
std::uint32_t add_clip(AnimationGraph& graph, render::Handle<AnimationClip> clip, float weight = 1.0f, std::uint32_t parent = 0);

// The clip and graph stores.
struct Animations {
  render::Store<AnimationClip> clips;
  render::Store<AnimationGraph> graphs;
};

// ---- components

// Which graph the player on the same entity plays.
struct AnimationGraphHandle {
  render::Handle<AnimationGraph> graph;
};

// One graph node being played.
struct ActiveAnimation {
  std::uint32_t node = 0;
  float seek_time = 0.0f;
  float last_seek_time = 0.0f;  // where the previous seek (or frame) left it
  float speed = 1.0f;
  bool paused = false;
  bool repeat = false;  // false: holds the last frame once the clip is over
};

struct AnimationPlayer {
  std::vector<ActiveAnimation> playing;  // in the order started
  bool paused = false;                   // pauses every animation of the player
};

// Starts `node` from its beginning unless it already plays; returns its record.
ActiveAnimation& play(AnimationPlayer& player, std::uint32_t node);
void stop_all(AnimationPlayer& player);
// Pauses or resumes one animation (nothing when the node does not play).
void pause(AnimationPlayer& player, std::uint32_t node, bool paused = true);
// Moves a playing node to `time` (the old time becomes its last seek time); a paused node is posed at
// that time on the next frame. Nothing when the node does not play.
void seek(AnimationPlayer& player, std::uint32_t node, float time);
std::size_t playing_count(const AnimationPlayer& player);
const ActiveAnimation* find(const AnimationPlayer& player, std::uint32_t node);

// The player's targets: each path (names joined by '/') to the entity below the player it names.
struct AnimationBindings {
  std::unordered_map<std::string, ecs::Entity> by_path;
  // Per clip slot, the entity of each of its targets (resolved on first use; null when unnamed).
  struct Resolved {
    render::Handle<AnimationClip> clip;
    std::vector<ecs::Entity> targets;
  };
  std::vector<Resolved> resolved;
};

std::string path_key(std::span<const std::string> path);

// Lists the named paths below `player` and inserts them as its bindings (replacing earlier ones).
void bind_player(ecs::World& world, ecs::Entity player);

// Post-update, before propagation: advances the unpaused animations by the frame's time (clamped to
// their clip unless repeating) and writes the sampled translation, rotation and scale into the bound
// entities' Transforms. Several animations on one property blend by their weights.
void animate(ecs::World& world);
// The same for one player with the given time step (what `animate` runs for each bound player).
void animate_player(ecs::World& world, const Animations& animations, ecs::Entity entity, float delta);

// Inserts the stores and runs `animate` before transform propagation.
struct AnimationPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

}  // namespace animation
