#pragma once

// The engine's glTF fixtures (vantor_assets_fixtures), made by the asset generator's engine_fixtures
// group: binary glTF files for the engine's tests, benchmarks and tools/engine_stills.

#include "base/assets/embedded.h"

namespace assets::fixtures {

#define VANTOR_FIXTURE(name)                                         \
  extern "C" const std::uint8_t vantor_embedded_##name[];            \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[];      \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }

VANTOR_FIXTURE(fixture_skinned_bar)       // two bones, clips "bend_step", "bend_linear", "bend_cubic"
VANTOR_FIXTURE(fixture_textured_box)      // all five texture slots, tangents, emissive strength 4
VANTOR_FIXTURE(fixture_clearcoat_sphere)  // a clear-coated sphere beside a bare one
VANTOR_FIXTURE(fixture_terrain)           // hills 200 m square in one mesh of 301,088 triangles

#undef VANTOR_FIXTURE

}  // namespace assets::fixtures
