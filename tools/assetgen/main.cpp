// assetgen GROUP OUT_DIR ASSETS_DIR: writes the generated assets of one group into OUT_DIR.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "groups.h"

// Runs exactly one asset group per call, chosen by comparing the first argument with fixed names,
// and reports the outcome through the exit code. Bad usage or an unknown group gives 2, a standard
// exception from the work gives 1, and success gives 0. A new group needs its own branch here as
// well as its name in the usage text.
int main(int argc, char** argv) {
  // All three arguments are required, even though only the sky and creatures groups receive the
  // assets directory.
  if (argc != 4) {
    std::fprintf(stderr, "usage: assetgen forest|forest_scans|sky|night_backdrop|city_signs|panels|sky_bands|carriage|surfaces|concept|grime|kit_textures|map_models|characters|knives|drones|gloves|rifles|engine_fixtures|creatures|rig|decals|decal_masks|icons|sound OUT_DIR ASSETS_DIR\n");
    return 2;
  }
  const std::string_view group = argv[1];
  const std::filesystem::path out = argv[2], docs = argv[3];
  try {
    // Made before the group is looked up, so the makers can count on the directory, and an unknown
    // group name still leaves it behind. An existing directory is no error.
    std::filesystem::create_directories(out);
    if (group == "forest") {
      assetgen::make_forest(out);
    } else if (group == "forest_scans") {
      assetgen::make_forest_scans(out);
    } else if (group == "sky") {
      assetgen::make_skies(out, docs);
    } else if (group == "creatures") {
      assetgen::make_creatures(out, docs);
    } else if (group == "rig") {
      assetgen::make_rig(out);
    } else if (group == "night_backdrop") {
      assetgen::make_night_backdrop(out);
    } else if (group == "city_signs") {
      assetgen::make_city_signs(out);
    } else if (group == "panels") {
      assetgen::make_panels(out);
    } else if (group == "sky_bands") {
      assetgen::make_sky_bands(out);
    } else if (group == "carriage") {
      assetgen::make_carriage(out);
    } else if (group == "surfaces") {
      assetgen::make_surfaces(out);
    } else if (group == "concept") {
      assetgen::make_concept(out);
    } else if (group == "grime") {
      assetgen::make_grime(out);
    } else if (group == "kit_textures") {
      assetgen::make_kit_textures(out);
    } else if (group == "map_models") {
      assetgen::make_map_models(out);
    } else if (group == "characters") {
      assetgen::make_characters(out);
    } else if (group == "knives") {
      assetgen::make_knives(out);
    } else if (group == "drones") {
      assetgen::make_drones(out);
    } else if (group == "gloves") {
      assetgen::make_gloves(out);
    } else if (group == "rifles") {
      assetgen::make_rifles(out);
    } else if (group == "engine_fixtures") {
      assetgen::make_engine_fixtures(out);
    } else if (group == "decals") {
      assetgen::make_decals(out);
    } else if (group == "decal_masks") {
      assetgen::make_decal_masks(out);
    } else if (group == "icons") {
      assetgen::make_icons(out);
    } else if (group == "tonemap_lut") {
      assetgen::make_tonemap_lut(out);
    } else if (group == "sound") {
      assetgen::make_sounds(out);
    } else {
      std::fprintf(stderr, "assetgen: unknown group %s\n", argv[1]);
      return 2;
    }
  } catch (const std::exception& e) {
    // Files written before the exception stay in the output directory, so a failed run can leave a
    // partial set.
    std::fprintf(stderr, "assetgen %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
