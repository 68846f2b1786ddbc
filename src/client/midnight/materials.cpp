/*
 * Makes standard materials in two layers: lit, glow and fogless_glow fill in a plain value, and
 * the functions whose names end in _material add that value to the store as a scene asset and hand
 * back its handle.
 */
#include "client/midnight/materials.h"

#include <algorithm>

#include "engine/engine/engine.h"
#include "engine/render/color.h"

namespace midnight {

namespace {

// The sRGB numbers are used as linear ones without decoding, so mid tones emit more than their
// decoded colour would: 0.5 at strength 2 gives 1.0 instead of about 0.43.
render::Color scaled_emission(glm::vec3 c, float strength) {
  return render::linear(c.r * strength, c.g * strength, c.b * strength, 1.0f);
}

}  // namespace

render::StandardMaterial lit(glm::vec3 srgb, float metallic, float roughness) {
  render::StandardMaterial m;
  m.base_color = render::srgb(srgb.r, srgb.g, srgb.b);
  m.emissive = render::linear(0.0f, 0.0f, 0.0f, 1.0f);
  m.metallic = metallic;
  m.perceptual_roughness = roughness;
  return m;
}

render::StandardMaterial glow(glm::vec3 srgb, float strength) {
  const render::Color c = render::srgb(srgb.r, srgb.g, srgb.b);
  // The floor of 1 keeps weak glows from going darker than their own colour: strength 1 gives 0.6,
  // raised to 1, while strength 5 gives 3.
  const float boost = std::max(0.6f * strength, 1.0f);
  render::StandardMaterial m;
  m.base_color = render::linear(c.r * boost, c.g * boost, c.b * boost, 1.0f);
  m.emissive = scaled_emission(srgb, strength);
  m.unlit = true;
  return m;
}

render::StandardMaterial fogless_glow(glm::vec3 srgb, float strength) {
  render::StandardMaterial m;
  m.base_color = render::srgb(srgb.r, srgb.g, srgb.b);
  m.emissive = scaled_emission(srgb, strength);
  m.unlit = true;
  m.fog_enabled = false;
  return m;
}

render::Handle<render::StandardMaterial> lit_material(Materials& materials, glm::vec3 srgb, float metallic, float roughness) {
  return engine::add_scene_asset(materials, lit(srgb, metallic, roughness));
}

render::Handle<render::StandardMaterial> glow_material(Materials& materials, glm::vec3 srgb, float strength) {
  return engine::add_scene_asset(materials, glow(srgb, strength));
}

render::Handle<render::StandardMaterial> fogless_glow_material(Materials& materials, glm::vec3 srgb, float strength) {
  return engine::add_scene_asset(materials, fogless_glow(srgb, strength));
}

}  // namespace midnight
