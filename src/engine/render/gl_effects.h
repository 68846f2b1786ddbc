#pragma once

// The camera effects drawn at the end of a camera's scene (effects_pass.cpp): volumetric fog and
// light, then temporal anti-aliasing. Not for use outside the module.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/frame.h"

namespace render {
struct RendererState;
}

namespace render::gl {

struct Target;

// What the effects keep between frames.
struct EffectsState {
  std::uint64_t frame = 0;  // frames drawn: the jitter sequence and the fog's noise follow it
  GLuint fog_program = 0, fog_composite_program = 0, taa_program = 0;
  GLuint fog_framebuffer = 0, fog_colour = 0;  // the marched light, a quarter of the picture a side
  glm::uvec2 fog_size{0, 0};
  std::array<GLuint, 2> history_framebuffers{0, 0}, history{0, 0};  // read one, write the other
  int history_current = 0;
  glm::uvec2 history_size{0, 0};
  bool history_valid = false;
  std::uint64_t history_frame = 0;  // the frame that wrote the history
  glm::mat4 previous_view_proj{1.0f};  // without jitter
};

// The camera's pixels in the shared picture (GL pixels from the bottom left) and its matrices.
struct EffectView {
  glm::uvec2 origin{0, 0};
  glm::uvec2 size{0, 0};
  glm::mat4 view_proj{1.0f};             // as drawn (jittered under TAA)
  glm::mat4 unjittered_view_proj{1.0f};
};

// The sub-pixel step of this frame for a camera with temporal anti-aliasing (a matrix applied after
// its projection); identity otherwise.
glm::mat4 temporal_jitter(const RendererState& s, const Camera& camera, glm::uvec2 size);
// The step in pixels of frame `frame`: the Halton (2, 3) sequence over eight frames, -0.5..0.5.
glm::vec2 jitter_step(std::uint64_t frame);

// Both need the camera's view and lights blocks bound and one sample a pixel.
// The fog volumes bound the fog when there are any (at most kMaxFogVolumes are read).
void apply_volumetric_fog(RendererState& s, const Camera& camera, const EffectView& view,
                          const std::vector<const DirectionalLight*>& suns, std::span<const FogVolume> volumes);
void apply_temporal(RendererState& s, const Camera& camera, const EffectView& view);

void free_effects(EffectsState& e);

}  // namespace render::gl
