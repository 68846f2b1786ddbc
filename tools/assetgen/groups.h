#pragma once

#include <filesystem>

namespace assetgen {

// The forest: manifest, geometry, height grid and terrain albedo, all from one seeded scene.
void make_forest(const std::filesystem::path& out);
// The forest's detail scans: bark, rock and forest floor, each an albedo and a normal-and-roughness picture.
void make_forest_scans(const std::filesystem::path& out);
// The baked cube maps of the forest and the night city, shaped by their sky descriptions.
void make_skies(const std::filesystem::path& out, const std::filesystem::path& docs);
// The creatures' motion tables and skinned models, shaped by their contracts.
void make_creatures(const std::filesystem::path& out, const std::filesystem::path& docs);
// The authored rig document, its free gait rows fitted to the authored ones.
void make_rig(const std::filesystem::path& out);
// The night city's eight panel maps (panel_<name>.ktx2): the wall set and the deck set.
void make_panels(const std::filesystem::path& out);
// The night sky panorama and the moon map of the FUTURE look.
void make_night_backdrop(const std::filesystem::path& out);
// The rooftop billboards' neon sign picture.
void make_city_signs(const std::filesystem::path& out);
// The painted sky bands of the layout maps' classic look.
void make_sky_bands(const std::filesystem::path& out);
// The layout maps' surface pictures (colour, normal map, data per surface) and the water normal map.
void make_surfaces(const std::filesystem::path& out);
// The two painted concept surfaces.
void make_concept(const std::filesystem::path& out);
// The grime stain atlas of the layout maps.
void make_grime(const std::filesystem::path& out);
// The decal projector document and its two projection maps.
void make_decals(const std::filesystem::path& out);
// The 200 decal pictures (decal_mask_<id>.png): 512 x 512 greyscale coverage masks.
void make_decal_masks(const std::filesystem::path& out);
// The embedded sounds: ambience calls, weapon and ground cues, music, the menus' bed and the loops.
void make_sounds(const std::filesystem::path& out);

// The night shuttle's carriage pictures: the long side and the end.
void make_carriage(const std::filesystem::path& out);
// The renderer's tonemapping volume: 48^3 RGB9E5 texels, red fastest, then green, then blue.
void make_tonemap_lut(const std::filesystem::path& out);

// The map kit's paint textures: facade and ground sets, foliage cut-outs and the rose window.
void make_kit_textures(const std::filesystem::path& out);
// The seven kit maps' models (binary glTF) whose materials name kit paints.
void make_map_models(const std::filesystem::path& out);
// The eight soldier body models (binary glTF), character_<outfit>.glb, and their cloth's shared normal map.
void make_characters(const std::filesystem::path& out);
// The four drone models (binary glTF), drone-<skin>.glb: named hull, eye and rotor nodes.
void make_drones(const std::filesystem::path& out);
// The outfit textures: outfit_<name>.png and outfit_<name>_normal.png (none for the visor), seamless.
void make_outfits(const std::filesystem::path& out);
// The eight first-person arms models (binary glTF), viewarms_<outfit>.glb, and their cloth's shared normal map.
void make_viewarms(const std::filesystem::path& out);
// The six knife models (binary glTF), knife_<kind>.glb.
void make_knives(const std::filesystem::path& out);
// The seven rifle models (binary glTF), rifle_<id>.glb: scoped bolt-action rifles with a textured atlas.
void make_rifles(const std::filesystem::path& out);
// The first-person glove model (gloves.glb): two skinned hands with named joints.
void make_gloves(const std::filesystem::path& out);
// The engine's glTF fixtures: a skinned bar with a clip per interpolation, a box filling the five
// texture slots, a clear-coated sphere (fixture_*.glb).
void make_engine_fixtures(const std::filesystem::path& out);

// The arsenal's equipment icons: rocket, EMP, smoke, net.
void make_icons(const std::filesystem::path& out);

}  // namespace assetgen
