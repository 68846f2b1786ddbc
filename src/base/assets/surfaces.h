/*
 * Exposes the linked-in surface pictures as byte views and groups them into a table that can be
 * walked by set and surface. The macros declare a start and an end symbol per picture and an
 * accessor spanning them; sets() calls those accessors to fill SetFiles, each holding four
 * SurfaceFiles. The pictures stay PNG-encoded here, and no step copies or decodes them. The water
 * map has an accessor but belongs to no set, so code that walks sets() does not meet it.
 */
#pragma once

// The layout maps' surface pictures (vantor_assets_scene), made by the asset generator's surfaces
// group: per surface set and kind (floor, wall, deck, steel) a colour PNG (RGB), a normal map (RGB) and
// a data PNG (RGBA: green roughness, blue metallic); and the shared water normal map.

#include <array>
#include <string_view>

#include "base/assets/embedded.h"

namespace assets::surfaces {

// Declares one picture's run and its accessor. The span's length is the distance between the two
// symbols, so the end symbol must sit directly after the last byte. C linkage keeps the symbol
// names free of namespace mangling, which also means the namespace does not separate them: a name
// used here must not stand for different data in another asset header. The expansion ends in a
// function body, so uses take no semicolon.
#define VANTOR_SURFACE_RUN(name)                                                  \
  extern "C" const std::uint8_t vantor_embedded_##name[];                         \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[];                   \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
// Expands one stem into three runs. For example, gallery_floor yields the accessors
// surface_gallery_floor_color(), surface_gallery_floor_normal() and surface_gallery_floor_data(),
// the first reading from vantor_embedded_surface_gallery_floor_color. VANTOR_SURFACE_RUN is
// expanded where a stem is used, not here, so both macros have to stay defined until the last use
// below.
#define VANTOR_SURFACE(stem) \
  VANTOR_SURFACE_RUN(surface_##stem##_color) VANTOR_SURFACE_RUN(surface_##stem##_normal) VANTOR_SURFACE_RUN(surface_##stem##_data)

// Uses the single-run macro directly, so its symbols are vantor_embedded_water and
// vantor_embedded_water_end, without the surface_ prefix the set pictures carry.
VANTOR_SURFACE_RUN(water)  // 1024 x 1024 RGB normal map
VANTOR_SURFACE(switchyard_floor)
VANTOR_SURFACE(switchyard_wall)
VANTOR_SURFACE(switchyard_deck)
VANTOR_SURFACE(switchyard_steel)
VANTOR_SURFACE(sunken_observatory_floor)
VANTOR_SURFACE(sunken_observatory_wall)
VANTOR_SURFACE(sunken_observatory_deck)
VANTOR_SURFACE(sunken_observatory_steel)
VANTOR_SURFACE(breakwater_floor)
VANTOR_SURFACE(breakwater_wall)
VANTOR_SURFACE(breakwater_deck)
VANTOR_SURFACE(breakwater_steel)
VANTOR_SURFACE(night_shuttle_floor)
VANTOR_SURFACE(night_shuttle_wall)
VANTOR_SURFACE(night_shuttle_deck)
VANTOR_SURFACE(night_shuttle_steel)
VANTOR_SURFACE(cable_span_floor)
VANTOR_SURFACE(cable_span_wall)
VANTOR_SURFACE(cable_span_deck)
VANTOR_SURFACE(cable_span_steel)
VANTOR_SURFACE(clerestory_floor)
VANTOR_SURFACE(clerestory_wall)
VANTOR_SURFACE(clerestory_deck)
VANTOR_SURFACE(clerestory_steel)
VANTOR_SURFACE(the_lock_floor)
VANTOR_SURFACE(the_lock_wall)
VANTOR_SURFACE(the_lock_deck)
VANTOR_SURFACE(the_lock_steel)
VANTOR_SURFACE(well_court_floor)
VANTOR_SURFACE(well_court_wall)
VANTOR_SURFACE(well_court_deck)
VANTOR_SURFACE(well_court_steel)
VANTOR_SURFACE(light_well_floor)
VANTOR_SURFACE(light_well_wall)
VANTOR_SURFACE(light_well_deck)
VANTOR_SURFACE(light_well_steel)
VANTOR_SURFACE(gallery_floor)
VANTOR_SURFACE(gallery_wall)
VANTOR_SURFACE(gallery_deck)
VANTOR_SURFACE(gallery_steel)

#undef VANTOR_SURFACE
#undef VANTOR_SURFACE_RUN

// One named surface: its size key ("<set>-<kind>") and its three pictures.
struct SurfaceFiles {
  // The hyphen only divides set from kind; underscores inside the set's name stay, as in
  // "sunken_observatory-floor".
  std::string_view name;
  // All three have the same type and are filled by position, so a swapped pair still compiles and
  // would show only in the rendered surface. Keep the order colour, normal, data.
  Bytes color, normal, data;
};

// A set's four surfaces in the order floor, wall, deck, steel.
struct SetFiles {
  // Spelled with underscores, exactly as the part of each surface name before the hyphen.
  std::string_view slug;
  // The kind is given by position as well as by name, so index 1 is the wall in every set.
  std::array<SurfaceFiles, 4> surfaces;
};

// Builds the table anew on each call, but only views are written, so the cost does not depend on
// picture size. The views point at string literals and linked-in data and stay valid after the
// array is gone; references into the array do not, so store the result before holding one. As an
// example, sets()[3].surfaces[1] is "night_shuttle-wall". A new set needs its four VANTOR_SURFACE
// lines, a row here and a larger array size: an extra row fails to compile, while a missing one
// leaves an empty entry at the end.
inline std::array<SetFiles, 10> sets() {
  return {{
    {"switchyard", {{{"switchyard-floor", surface_switchyard_floor_color(), surface_switchyard_floor_normal(), surface_switchyard_floor_data()}, {"switchyard-wall", surface_switchyard_wall_color(), surface_switchyard_wall_normal(), surface_switchyard_wall_data()}, {"switchyard-deck", surface_switchyard_deck_color(), surface_switchyard_deck_normal(), surface_switchyard_deck_data()}, {"switchyard-steel", surface_switchyard_steel_color(), surface_switchyard_steel_normal(), surface_switchyard_steel_data()}}}},
    {"sunken_observatory", {{{"sunken_observatory-floor", surface_sunken_observatory_floor_color(), surface_sunken_observatory_floor_normal(), surface_sunken_observatory_floor_data()}, {"sunken_observatory-wall", surface_sunken_observatory_wall_color(), surface_sunken_observatory_wall_normal(), surface_sunken_observatory_wall_data()}, {"sunken_observatory-deck", surface_sunken_observatory_deck_color(), surface_sunken_observatory_deck_normal(), surface_sunken_observatory_deck_data()}, {"sunken_observatory-steel", surface_sunken_observatory_steel_color(), surface_sunken_observatory_steel_normal(), surface_sunken_observatory_steel_data()}}}},
    {"breakwater", {{{"breakwater-floor", surface_breakwater_floor_color(), surface_breakwater_floor_normal(), surface_breakwater_floor_data()}, {"breakwater-wall", surface_breakwater_wall_color(), surface_breakwater_wall_normal(), surface_breakwater_wall_data()}, {"breakwater-deck", surface_breakwater_deck_color(), surface_breakwater_deck_normal(), surface_breakwater_deck_data()}, {"breakwater-steel", surface_breakwater_steel_color(), surface_breakwater_steel_normal(), surface_breakwater_steel_data()}}}},
    {"night_shuttle", {{{"night_shuttle-floor", surface_night_shuttle_floor_color(), surface_night_shuttle_floor_normal(), surface_night_shuttle_floor_data()}, {"night_shuttle-wall", surface_night_shuttle_wall_color(), surface_night_shuttle_wall_normal(), surface_night_shuttle_wall_data()}, {"night_shuttle-deck", surface_night_shuttle_deck_color(), surface_night_shuttle_deck_normal(), surface_night_shuttle_deck_data()}, {"night_shuttle-steel", surface_night_shuttle_steel_color(), surface_night_shuttle_steel_normal(), surface_night_shuttle_steel_data()}}}},
    {"cable_span", {{{"cable_span-floor", surface_cable_span_floor_color(), surface_cable_span_floor_normal(), surface_cable_span_floor_data()}, {"cable_span-wall", surface_cable_span_wall_color(), surface_cable_span_wall_normal(), surface_cable_span_wall_data()}, {"cable_span-deck", surface_cable_span_deck_color(), surface_cable_span_deck_normal(), surface_cable_span_deck_data()}, {"cable_span-steel", surface_cable_span_steel_color(), surface_cable_span_steel_normal(), surface_cable_span_steel_data()}}}},
    {"clerestory", {{{"clerestory-floor", surface_clerestory_floor_color(), surface_clerestory_floor_normal(), surface_clerestory_floor_data()}, {"clerestory-wall", surface_clerestory_wall_color(), surface_clerestory_wall_normal(), surface_clerestory_wall_data()}, {"clerestory-deck", surface_clerestory_deck_color(), surface_clerestory_deck_normal(), surface_clerestory_deck_data()}, {"clerestory-steel", surface_clerestory_steel_color(), surface_clerestory_steel_normal(), surface_clerestory_steel_data()}}}},
    {"the_lock", {{{"the_lock-floor", surface_the_lock_floor_color(), surface_the_lock_floor_normal(), surface_the_lock_floor_data()}, {"the_lock-wall", surface_the_lock_wall_color(), surface_the_lock_wall_normal(), surface_the_lock_wall_data()}, {"the_lock-deck", surface_the_lock_deck_color(), surface_the_lock_deck_normal(), surface_the_lock_deck_data()}, {"the_lock-steel", surface_the_lock_steel_color(), surface_the_lock_steel_normal(), surface_the_lock_steel_data()}}}},
    {"well_court", {{{"well_court-floor", surface_well_court_floor_color(), surface_well_court_floor_normal(), surface_well_court_floor_data()}, {"well_court-wall", surface_well_court_wall_color(), surface_well_court_wall_normal(), surface_well_court_wall_data()}, {"well_court-deck", surface_well_court_deck_color(), surface_well_court_deck_normal(), surface_well_court_deck_data()}, {"well_court-steel", surface_well_court_steel_color(), surface_well_court_steel_normal(), surface_well_court_steel_data()}}}},
    {"light_well", {{{"light_well-floor", surface_light_well_floor_color(), surface_light_well_floor_normal(), surface_light_well_floor_data()}, {"light_well-wall", surface_light_well_wall_color(), surface_light_well_wall_normal(), surface_light_well_wall_data()}, {"light_well-deck", surface_light_well_deck_color(), surface_light_well_deck_normal(), surface_light_well_deck_data()}, {"light_well-steel", surface_light_well_steel_color(), surface_light_well_steel_normal(), surface_light_well_steel_data()}}}},
    {"gallery", {{{"gallery-floor", surface_gallery_floor_color(), surface_gallery_floor_normal(), surface_gallery_floor_data()}, {"gallery-wall", surface_gallery_wall_color(), surface_gallery_wall_normal(), surface_gallery_wall_data()}, {"gallery-deck", surface_gallery_deck_color(), surface_gallery_deck_normal(), surface_gallery_deck_data()}, {"gallery-steel", surface_gallery_steel_color(), surface_gallery_steel_normal(), surface_gallery_steel_data()}}}},
  }};
}

}  // namespace assets::surfaces
