#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/contract.h"

// The monsters the client draws this frame (resource): written by the hunt's creature sync during an
// online hunt (and by check runs), read by the creature figures.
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

}  // namespace actors::creature
