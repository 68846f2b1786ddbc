# The asset generator: a host program that makes the assets the authored documents describe without
# containing them. Each group is one build step (run in parallel, re-run only when the generator or
# its inputs change). Included by src/assets/CMakeLists.txt, which embeds the outputs.
set(ASSETGEN_DIR ${CMAKE_BINARY_DIR}/generated/assets)
file(GLOB assetgen_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*.cpp)
add_executable(assetgen ${assetgen_sources})
target_include_directories(assetgen PRIVATE ${CMAKE_SOURCE_DIR}/tools/assetgen)
target_link_libraries(assetgen PRIVATE zstd::libzstd_shared PkgConfig::STB nlohmann_json::nlohmann_json Threads::Threads)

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

assetgen_group(forest OUTPUTS forest_manifest.json.zst forest_geometry.bin.zst forest_heights.bin forest_albedo.png)
assetgen_group(sky OUTPUTS forest_sky_cube.zst forest_specular_cube.zst night_sky_cube.zst forest_diffuse_cube.bin
               INPUTS ${CMAKE_SOURCE_DIR}/assets/maps/forest/sky.json ${CMAKE_SOURCE_DIR}/assets/midnight/sky.json)
assetgen_group(creatures OUTPUTS strider.motion.bin matriarch.motion.bin
               INPUTS ${CMAKE_SOURCE_DIR}/assets/creatures/strider.json ${CMAKE_SOURCE_DIR}/assets/creatures/matriarch.json)
assetgen_group(rig OUTPUTS rig.json)
assetgen_group(decals OUTPUTS projectors.json map-chest.png map-back.png)
