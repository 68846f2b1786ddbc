// The embedded body models (vantor_assets_characters): only what registers them links the runs.
#include "base/assets/embedded.h"
#include "client/actors/body.h"

namespace actors::characters {

using assets::Bytes;

// Each use declares the start and end symbols of one linked blob and defines a function that
// returns the bytes between them, so the length follows from the two addresses and no size has to
// be kept in step.
#define VANTOR_CHARACTER(name)                                  \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_CHARACTER(character_vanguard) VANTOR_CHARACTER(character_canopy) VANTOR_CHARACTER(character_glacier)
VANTOR_CHARACTER(character_nightfall) VANTOR_CHARACTER(character_freight) VANTOR_CHARACTER(character_heirloom)
VANTOR_CHARACTER(character_wraith) VANTOR_CHARACTER(character_arctic) VANTOR_CHARACTER(character_normal)
#undef VANTOR_CHARACTER

}  // namespace actors::characters

namespace actors::body {

EmbeddedBody embedded_model(OutfitId outfit) {
  namespace c = ::actors::characters;
  // The outfit's number is the index, so the order here must match OutfitId. A missing last entry
  // would still compile and leave a null function pointer to be called below.
  constexpr std::array<assets::Bytes (*)(), outfit::OUTFIT_COUNT> MODELS = {
      c::character_vanguard, c::character_canopy,   c::character_glacier, c::character_nightfall,
      c::character_freight,  c::character_heirloom, c::character_wraith,  c::character_arctic,
  };
  return {outfit, MODELS[static_cast<std::size_t>(outfit)]()};
}

void embed_built_in(ecs::World& world) {
  std::vector<EmbeddedBody> models;
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) models.push_back(embedded_model(static_cast<OutfitId>(i)));
  // The normal map is handed over apart from the models because one image serves them all.
  embed_assets(world, models, ::actors::characters::character_normal());
}

}  // namespace actors::body
