#pragma once

// Map ambience: the emitters of some maps and their bed layers, the ambience call timer, and the forest
// materials' footstep classes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/sound/sound.h"

namespace world {
struct Arena;
}

namespace sound::ambience {

struct Emitter {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  float gain = 0.0f;
  float range = 1.0f;   // reference distance for the placement
  std::uint8_t loop = 0;  // 1: the emitter loop, 0: bed loop L4
};

std::vector<Emitter> emitters(std::uint8_t map_id, const world::Arena& arena);
// At most four layers, loudest first.
std::vector<BedLayer> sorted_emitters(const world::Arena& arena, const ListenerPose& listener,
                                      const std::vector<Emitter>& emitters);

struct CallTimer {
  std::uint32_t random = 0;
  float seconds = 0.0f;
  std::optional<std::uint8_t> last;
};

// The timer a map change seeds (the first call 8 to 23 s away).
CallTimer seed_call_timer(std::uint64_t elapsed_nanoseconds);

struct Call {
  glm::vec3 position{0.0f};
  float volume = 0.0f;
  float range = 0.0f;
  std::uint8_t index = 0;  // played as cue kind `index`
};

std::optional<Call> next_ambience_cue(CallTimer& timer, float frame_seconds, bool alternate, std::uint32_t setting,
                                      glm::vec3 listener);

}  // namespace sound::ambience
