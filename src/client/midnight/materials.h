#pragma once

// The night city's material makers: each adds one standard material from an sRGB colour and one or
// two numbers and returns its handle.

#include <glm/vec3.hpp>

#include "engine/render/assets.h"
#include "engine/render/material.h"

namespace midnight {

using Materials = render::Store<render::StandardMaterial>;

// Lit and opaque: the colour as base colour, no emission.
render::StandardMaterial lit(glm::vec3 srgb, float metallic, float roughness);
// Unlit glow that fog still fades: base colour the linear colour times max(0.6 x strength, 1),
// emission the colour's numbers times strength, taken as linear.
render::StandardMaterial glow(glm::vec3 srgb, float strength);
// Unlit glow untouched by fog: base colour the colour itself, emission as glow().
render::StandardMaterial fogless_glow(glm::vec3 srgb, float strength);

render::Handle<render::StandardMaterial> lit_material(Materials& materials, glm::vec3 srgb, float metallic, float roughness);
render::Handle<render::StandardMaterial> glow_material(Materials& materials, glm::vec3 srgb, float strength);
render::Handle<render::StandardMaterial> fogless_glow_material(Materials& materials, glm::vec3 srgb, float strength);

}  // namespace midnight
