#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/contract.h"

// The monsters the client draws this frame (resource): written by the hunt's creature sync during an
// online hunt (and by check runs), read by `draw`, which shows each listed monster as an instance of its
// kind's skinned model, placed at the monster and posed at the listed clip time.
namespace actors::creature {

struct CreaturePose {
  std::string clip;        // a clip of the kind's model, or "idle" / "hover"
  float clip_time = 0.0f;  // seconds into that clip
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  float health = 0.0f;     // the latest snapshot's fraction, 1 full
  std::uint8_t slot = 0;   // index in the snapshot's monster list, 255 from 255 on
  MonsterKind kind = MonsterKind::Strider;
  bool operator==(const CreaturePose&) const = default;
};

struct Creatures {
  std::vector<CreaturePose> list;
};

// ---- the models

inline constexpr std::string_view STRIDER_MODEL = "monsters/strider.glb";
inline constexpr std::string_view MATRIARCH_MODEL = "monsters/matriarch.glb";

// A kind's embedded model: its asset path and bytes.
struct ModelAsset {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};
ModelAsset model_asset(MonsterKind kind);

// Registers both models with the glTF registry under their asset paths (start-up, before the run).
void embed_assets(ecs::App& app);

// On the root entity of each drawn monster (a visual): the entity carrying its model's animation player
// once found, and the (slot, kind) of the listed monster it shows.
struct CreatureVisual {
  std::optional<ecs::Entity> player;
  std::uint8_t slot = 0;
  MonsterKind kind = MonsterKind::Strider;
  bool shown = false;  // spawned hidden; shown from its first posed frame
};

// What `draw` keeps of a kind's model between frames: the scene asked for, and the graph built from the
// model's clips (sorted by name, one node each under the root) with each clip's handle and node.
struct LoadedKind {
  std::optional<std::string> scene;
  std::optional<render::Handle<animation::AnimationGraph>> graph;
  std::map<std::string, std::pair<render::Handle<animation::AnimationClip>, std::uint32_t>, std::less<>> clips;
};
// Resource, inserted by `draw` on its first frame; by MonsterKind.
struct Loaded {
  std::array<LoadedKind, 2> kinds;
};

// The graph node that shows `clip`: its own, else the kind's resting clip's ("idle", "hover"); none
// when the model has neither.
std::optional<std::uint32_t> clip_node(const LoadedKind& loaded, MonsterKind kind, std::string_view clip);
// Where a paused player is sought for a listed clip time: 0 when it is not finite, else clamped to
// 0 .. the clip's duration (the largest finite float while the clip is unknown).
float seek_time(float clip_time, std::optional<float> duration);

// Update, after the creature sync: loads a kind's model the first frame a monster of that kind is listed,
// keeps one visual per listed (slot, kind) (a new one spawned hidden at its monster, removed with its
// scene once unlisted), places each at its monster and poses it by seeking its paused player.
void draw(ecs::World& world);

}  // namespace actors::creature
