# The asset generator: a host program that makes the assets the authored documents describe without
# containing them. Each group is one build step (run in parallel, re-run only when the generator or
# its inputs change). Included by src/assets/CMakeLists.txt, which embeds the outputs.
set(ASSETGEN_DIR ${CMAKE_BINARY_DIR}/generated/assets)
file(GLOB assetgen_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*.cpp)
# The sounds are made with the game's own synthesis primitives (plain C++, no game headers).
# The pictures are written banded by the renderer's own PNG writer (zlib only), and the models' tangents by its
# tangent-space builder; the decal masks follow the
# decal catalogue's slugs; the body models wear the outfit catalogue's surface recipes.
add_executable(assetgen ${assetgen_sources} ${CMAKE_SOURCE_DIR}/src/client/sound/synth.cpp
               ${CMAKE_SOURCE_DIR}/src/engine/render/png_bands.cpp
               ${CMAKE_SOURCE_DIR}/src/engine/render/mikktspace.cpp
               ${CMAKE_SOURCE_DIR}/src/base/decals/catalogue.cpp ${CMAKE_SOURCE_DIR}/src/base/text/fold.cpp
               ${CMAKE_SOURCE_DIR}/src/base/text/utf8.cpp ${CMAKE_SOURCE_DIR}/src/base/actors/outfit.cpp
               ${CMAKE_SOURCE_DIR}/src/base/fatal/fatal.cpp)
target_include_directories(assetgen PRIVATE ${CMAKE_SOURCE_DIR}/tools/assetgen ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(assetgen PRIVATE zstd::libzstd_shared ZLIB::ZLIB PkgConfig::STB nlohmann_json::nlohmann_json glm::glm
                      Threads::Threads)
# Nearly every generator source reads nlohmann-json (through common.h): the generator precompiles it beside
# the common headers, in a header of its own.
target_precompile_headers(assetgen PRIVATE ${VANTOR_COMMON_PCH_HEADERS} <nlohmann/json.hpp>)

function(assetgen_group GROUP)
  cmake_parse_arguments(G "" "" "OUTPUTS;INPUTS" ${ARGN})
  list(TRANSFORM G_OUTPUTS PREPEND ${ASSETGEN_DIR}/)
  add_custom_command(
    OUTPUT ${G_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ASSETGEN_DIR}
    COMMAND assetgen ${GROUP} ${ASSETGEN_DIR} ${CMAKE_SOURCE_DIR}/assets
    DEPENDS assetgen ${G_INPUTS}
    COMMENT "Generating the ${GROUP} assets"
    VERBATIM)
endfunction()

assetgen_group(forest OUTPUTS forest_manifest.json.zst forest_geometry.bin.zst forest_heights.bin forest_albedo.png
               forest_grass.bin)
set(ASSETGEN_FOREST_SCANS bark rock floor)
set(ASSETGEN_FOREST_SCAN_FILES "")
foreach(scan IN LISTS ASSETGEN_FOREST_SCANS)
  list(APPEND ASSETGEN_FOREST_SCAN_FILES forest_scan_${scan}.png forest_scan_${scan}_normal.png)
endforeach()
assetgen_group(forest_scans OUTPUTS ${ASSETGEN_FOREST_SCAN_FILES})
assetgen_group(sky OUTPUTS forest_sky_cube.zst forest_specular_cube.zst night_sky_cube.zst forest_diffuse_cube.bin
               night_diffuse_cube.bin
               INPUTS ${CMAKE_SOURCE_DIR}/assets/maps/forest/sky.json ${CMAKE_SOURCE_DIR}/assets/midnight/sky.json)
assetgen_group(creatures OUTPUTS strider.motion.bin matriarch.motion.bin strider.glb matriarch.glb
               INPUTS ${CMAKE_SOURCE_DIR}/assets/creatures/strider.json ${CMAKE_SOURCE_DIR}/assets/creatures/matriarch.json)
assetgen_group(rig OUTPUTS rig.json)
assetgen_group(sky_bands OUTPUTS sky_band_a.png sky_band_b.png)
assetgen_group(night_backdrop OUTPUTS night_sky.png lunar_surface.png)
assetgen_group(city_signs OUTPUTS sector_sign.png)
set(ASSETGEN_PANEL_MAPS wall-albedo wall-normal wall-orm wall-depth wall-emissive deck-albedo deck-normal deck-orm)
set(ASSETGEN_PANEL_FILES "")
foreach(map IN LISTS ASSETGEN_PANEL_MAPS)
  list(APPEND ASSETGEN_PANEL_FILES panel_${map}.ktx2)
endforeach()
assetgen_group(panels OUTPUTS ${ASSETGEN_PANEL_FILES})
assetgen_group(carriage OUTPUTS carriage_side.png carriage_end.png)
# Surface pictures: surface_<set>-<kind>.png, _normal.png, _data.png for the ten sets, and water.png.
set(ASSETGEN_SURFACE_SETS switchyard sunken_observatory breakwater night_shuttle cable_span clerestory the_lock
    well_court light_well gallery)
set(ASSETGEN_SURFACES "")
foreach(set IN LISTS ASSETGEN_SURFACE_SETS)
  foreach(kind floor wall deck steel)
    list(APPEND ASSETGEN_SURFACES surface_${set}-${kind}.png surface_${set}-${kind}_normal.png surface_${set}-${kind}_data.png)
  endforeach()
endforeach()
assetgen_group(surfaces OUTPUTS ${ASSETGEN_SURFACES} water.png)
assetgen_group(concept OUTPUTS concept_a.png concept_b.png)
assetgen_group(grime OUTPUTS decals.png)
set(ASSETGEN_KIT_SETS facade_brick facade_stone facade_concrete facade_shop_brick facade_shop_stone facade_shop_concrete
    facade_brick2 facade_stucco facade_shop_brick2 facade_shop_stucco ground_tile ground_rock ground_grass)
set(ASSETGEN_KIT_TEXTURES kit_leaf_broad.png kit_leaf_conifer.png kit_ivy.png kit_rose.png)
foreach(set IN LISTS ASSETGEN_KIT_SETS)
  list(APPEND ASSETGEN_KIT_TEXTURES kit_${set}_color.png kit_${set}_normal.png kit_${set}_rough.png)
endforeach()
assetgen_group(kit_textures OUTPUTS ${ASSETGEN_KIT_TEXTURES})
set(ASSETGEN_MAP_MODELS night-shuttle.glb cable-span.glb clerestory.glb the-lock.glb well-court.glb light-well.glb gallery.glb)
assetgen_group(map_models OUTPUTS ${ASSETGEN_MAP_MODELS})
set(ASSETGEN_CHARACTERS character_vanguard.glb character_canopy.glb character_glacier.glb character_nightfall.glb
    character_freight.glb character_heirloom.glb character_wraith.glb character_arctic.glb)
set(ASSETGEN_PORTRAITS portrait_vanguard.png portrait_canopy.png portrait_glacier.png portrait_nightfall.png
    portrait_freight.png portrait_heirloom.png portrait_wraith.png portrait_arctic.png)
assetgen_group(characters OUTPUTS ${ASSETGEN_CHARACTERS} character_normal.png ${ASSETGEN_PORTRAITS})
set(ASSETGEN_OUTFIT_TEXTURES armor undersuit jungle snow woodland webbing multicam visor)
set(ASSETGEN_OUTFITS "")
foreach(name IN LISTS ASSETGEN_OUTFIT_TEXTURES)
  list(APPEND ASSETGEN_OUTFITS outfit_${name}.png)
  if(NOT name STREQUAL "visor")
    list(APPEND ASSETGEN_OUTFITS outfit_${name}_normal.png)
  endif()
endforeach()
assetgen_group(outfits OUTPUTS ${ASSETGEN_OUTFITS})
set(ASSETGEN_VIEWARMS viewarms_vanguard.glb viewarms_canopy.glb viewarms_glacier.glb viewarms_nightfall.glb
    viewarms_freight.glb viewarms_heirloom.glb viewarms_wraith.glb viewarms_arctic.glb)
assetgen_group(viewarms OUTPUTS ${ASSETGEN_VIEWARMS} viewarms_normal.png)
set(ASSETGEN_KNIVES knife_dirk.glb knife_karambit.glb knife_bayonet.glb knife_stiletto.glb knife_bowie.glb knife_talon.glb)
assetgen_group(knives OUTPUTS ${ASSETGEN_KNIVES})
set(ASSETGEN_DRONES drone-razor.glb drone-saber.glb drone-lumen.glb drone-wraith.glb)
assetgen_group(drones OUTPUTS ${ASSETGEN_DRONES})
assetgen_group(gloves OUTPUTS gloves.glb)
set(ASSETGEN_RIFLES rifle_lunar-50.glb rifle_heirloom.glb rifle_shadow-50.glb rifle_polymer-x.glb rifle_wraith-50.glb
    rifle_jungle-k.glb rifle_arctic-50.glb)
assetgen_group(rifles OUTPUTS ${ASSETGEN_RIFLES})
set(ASSETGEN_ENGINE_FIXTURES fixture_skinned_bar.glb fixture_textured_box.glb fixture_clearcoat_sphere.glb fixture_terrain.glb)
assetgen_group(engine_fixtures OUTPUTS ${ASSETGEN_ENGINE_FIXTURES})
assetgen_group(decals OUTPUTS projectors.json map-chest.png map-back.png)
set(ASSETGEN_DECAL_MASKS "")
foreach(id RANGE 0 199)
  string(LENGTH "${id}" digits)
  if(digits EQUAL 1)
    set(id "00${id}")
  elseif(digits EQUAL 2)
    set(id "0${id}")
  endif()
  list(APPEND ASSETGEN_DECAL_MASKS decal_mask_${id}.png)
endforeach()
assetgen_group(decal_masks OUTPUTS ${ASSETGEN_DECAL_MASKS})
assetgen_group(tonemap_lut OUTPUTS tonemap_lut.bin)
assetgen_group(icons OUTPUTS icon_rocket.png icon_emp.png icon_smoke.png icon_net.png)
set(ASSETGEN_SOUNDS call_0.wav call_1.wav call_2.wav call_3.wav call_4.wav call_5.wav call_6.wav call_7.wav call_8.wav call_9.wav call_10.wav call_11.wav blast_tail_x.wav blast_tail_y.wav drone_event_z.wav shot.wav cycle_click.wav ground_0.wav ground_1.wav ground_2.wav ground_3.wav music_0.wav music_1.wav music_2.wav music_3.wav music_4.wav music_5.wav menu_bed.wav drone_0a.wav drone_0b.wav drone_1a.wav drone_2a.wav drone_3a.wav drone_3b.wav bed_0.wav bed_1.wav bed_2.wav bed_3.wav bed_4.wav emitter.wav)
assetgen_group(sound OUTPUTS ${ASSETGEN_SOUNDS})
