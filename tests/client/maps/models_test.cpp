/*
 * Checks the path of a kit map's look, from paint table through texture decoding and glTF extras
 * to a loaded model with its paints on. The early tests build a table without a running app,
 * through one helper that keeps the handles beside the assets they point into. The later ones
 * parse the embedded models, then run a real app frame by frame until the Gallery model has
 * loaded, been dressed and been merged. The last test feeds the merge step one triangle by hand,
 * because the app test compares only triangle counts and never corner positions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include <stb_image_write.h>

#include "base/assets/kit.h"
#include "client/maps/kit.h"
#include "client/maps/kit_textures.h"
#include "client/maps/models.h"
#include "client/maps/paints.h"
#include "client/maps/scene.h"
#include "engine/gltf/gltf.h"

namespace {

// The first test walks these seven maps in both themes, so it builds 14 separate tables.
constexpr MapId kKitMaps[] = {MapId::NightShuttle, MapId::CableSpan, MapId::Clerestory, MapId::TheLock,
                              MapId::WellCourt,    MapId::LightWell, MapId::Gallery};

// The handles in kit and paint are looked up in this same assets store, so the three travel
// together; a handle from one Painted must not be looked up in another's assets.
struct Painted {
  engine::Assets assets;
  maps::kit::KitMaterials kit;
  maps::kit::KitPaint paint;
};

// The order matters: the kit's materials go into the store first, because the paint table is built
// from them. The extra default material is added only to fill the handle argument that paints
// takes.
std::unique_ptr<Painted> paint(MapId map, bool classic) {
  auto p = std::make_unique<Painted>();
  p->kit = maps::kit::build_materials(p->assets, classic, map);
  p->paint = maps::kit::paints(p->assets, p->kit, p->assets.materials.add(render::StandardMaterial{}), classic, map);
  return p;
}

// The returned reference points into p's own material store, so p has to outlive each use of it.
const render::StandardMaterial& material(const Painted& p, const std::string& key) {
  const level_surfaces::MaterialHandle* handle = p.paint.find(key);
  EXPECT_NE(handle, nullptr) << key;
  return *p.assets.materials.get(*handle);
}

// Each set gives three numbered keys and a _lit companion for each, so these ten names account for
// 10 x 3 x 2 = 60 of the 83 keys.
const std::vector<std::string> kFacadeSets = {"brick", "stone", "concrete", "shop_brick", "shop_stone",
                                              "shop_concrete", "brick2", "stucco", "shop_brick2", "shop_stucco"};

// 83 keys on every kit map and theme; the lit companions by theme and map; exact lookups only.
TEST(KitPaints, KeysAndLitCompanionsByThemeAndMap) {
  for (const MapId map : kKitMaps) {
    for (const bool classic : {true, false}) {
      SCOPED_TRACE(std::string(maps::slug(map)) + (classic ? " classic" : " future"));
      const auto p = paint(map, classic);
      EXPECT_EQ(p->paint.paints.size(), 83u);
      for (const std::string& set : kFacadeSets) {
        for (int t = 0; t < 3; ++t) {
          const std::string key = "facade_" + set + "_" + std::to_string(t);
          ASSERT_NE(p->paint.find(key), nullptr) << key;
          const level_surfaces::MaterialHandle lit = *p->paint.find(key + "_lit");
          // In the classic theme the lit key holds the very handle of its unlit facade, so
          // choosing it changes nothing on screen.
          if (classic) {
            EXPECT_EQ(lit, *p->paint.find(key)) << key;
          } else if (map != MapId::LightWell || t == 0) {
            // In the future theme a lit facade shares the single window material. LightWell's
            // variants 1 and 2 are left out here because they have materials of their own, checked
            // after the loops.
            EXPECT_EQ(lit, *p->paint.find("window")) << key;
          }
        }
      }
      EXPECT_EQ(p->paint.find("marble"), nullptr);
      // Only the capital letter differs from a real key, so this fails if the lookup ever starts
      // to ignore case.
      EXPECT_EQ(p->paint.find("Masonry"), nullptr);
      // Equal handles, not just equal colours: the table reuses the kit's material and adds no
      // copy.
      EXPECT_EQ(*p->paint.find("masonry"), p->kit.masonry);
      EXPECT_EQ(*p->paint.find("salt"), p->kit.salt);
    }
  }
  const auto well = paint(MapId::LightWell, false);
  const render::StandardMaterial& warm = material(*well, "facade_stucco_1_lit");
  const render::StandardMaterial& cool = material(*well, "facade_stucco_2_lit");
  // Variant 1 glows warm, with red above blue, and variant 2 the reverse; variant 0 falls back to
  // the shared window material.
  EXPECT_EQ(warm.emissive, (render::Color{1.55f, 1.2f, 0.78f, 1.0f}));
  EXPECT_EQ(cool.emissive, (render::Color{0.78f, 0.98f, 1.45f, 1.0f}));
  EXPECT_EQ(*well->paint.find("facade_stucco_0_lit"), *well->paint.find("window"));
}

// The gallery look applies only in the future theme; the cut-outs are masked and double-sided, the
// ground sets scaled by their tiling.
TEST(KitPaints, GalleryLookCutOutsAndGroundScales) {
  const auto classic = paint(MapId::Gallery, true);
  EXPECT_EQ(material(*classic, "foliage").base_color, render::srgb(0.16f, 0.26f, 0.11f));
  EXPECT_EQ(material(*classic, "leaf_broad").base_color, render::kWhite);
  const auto future = paint(MapId::Gallery, false);
  EXPECT_EQ(material(*future, "foliage").base_color, render::srgb(0.1f, 0.18f, 0.1f));
  EXPECT_EQ(material(*future, "ivy").base_color, render::srgb(0.78f, 0.88f, 0.62f));
  // The temporary table lives until the end of the full expression, long enough for this
  // comparison. Storing the returned reference in a variable would leave it dangling.
  EXPECT_EQ(material(*paint(MapId::WellCourt, false), "leaf_conifer").base_color, render::srgb(0.45f, 0.5f, 0.5f));
  const render::StandardMaterial& leaf = material(*future, "leaf_conifer");
  EXPECT_EQ(leaf.alpha_mode, render::AlphaMode::Mask);
  EXPECT_EQ(leaf.cull, render::Cull::None);
  EXPECT_TRUE(leaf.double_sided);
  // The scale multiplies the texture coordinates, so a smaller number means a larger picture: at
  // 0.25 one repeat takes four units of coordinate, at 0.2 it takes five.
  const struct {
    const char* key;
    float scale;
  } grounds[] = {{"tile", 1.0f}, {"rock", 0.25f}, {"grass", 0.2f}};
  for (const auto& g : grounds) EXPECT_FLOAT_EQ(material(*future, g.key).uv_transform[0][0], g.scale) << g.key;
  EXPECT_EQ(material(*future, "grass").base_color, render::srgb(0.78f, 1.0f, 0.72f));
  EXPECT_TRUE(material(*future, "rose").emissive_texture.has_value());
  EXPECT_EQ(material(*future, "rose").emissive.r, 2.4f);
  EXPECT_EQ(material(*classic, "rose").emissive.r, 1.8f);
}

// Encodes a w x h picture in memory. The stride passed to the writer is w * channels, so rows are
// packed without padding, and the callback appends whatever bytes it is handed to out.
std::vector<std::uint8_t> png(int w, int h, int channels) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);
  // Since 37 is odd, the pattern runs through all 256 byte values before it repeats; for example i
  // = 7 gives 259, which is stored as 3.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37) & 0xFF);
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(ctx);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }, &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// Only 8-bit RGBA pictures get mip chains and the repeating sampler; plain data keeps its averages.
TEST(KitTextures, MipChainsBySourceAndFlags) {
  const render::Image colour = maps::kit::decode_texture("big", png(2048, 2048, 3), true, false);
  // Halving 2048 down to 1 gives 2048, 1024, ... 2, 1, which is 12 levels. The source has three
  // channels, so a picture without alpha still gets the full chain.
  EXPECT_EQ(colour.mip_levels, 12u);
  EXPECT_EQ(colour.sampler.address_u, render::AddressMode::Repeat);
  EXPECT_EQ(colour.sampler.anisotropy, 8.0f);
  const render::Image grey = maps::kit::decode_texture("grey", png(64, 64, 1), false, false);
  // A full chain for 64 x 64 would have seven levels; the single-channel source keeps just the one
  // and clamps at its edges.
  EXPECT_EQ(grey.mip_levels, 1u);
  EXPECT_EQ(grey.sampler.address_u, render::AddressMode::ClampToEdge);
  // A 2 x 1 roughness picture of (0, 0, 0) and (255, 0, 0): data averages to 128 in red; a normal map
  // of the same bytes would be renormalised.
  std::vector<std::uint8_t> two;
  const std::uint8_t px[] = {0, 0, 0, 255, 0, 0};
  stbi_write_png_to_func([](void* ctx, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(ctx);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }, &two, 2, 1, 3, px, 6);
  // The last two arguments choose the filtering: false, true averages the bytes as plain data,
  // while false, false below treats the same bytes as a normal map.
  const render::Image data = maps::kit::decode_texture("rough", two, false, true);
  ASSERT_EQ(data.mip_levels, 2u);
  // Level 0 takes 2 pixels x 4 bytes = 8 bytes, so byte 8 is the red of the 1 x 1 level and byte 9
  // its green. The mean of 0 and 255 is 127.5, hence the tolerance of 1.
  EXPECT_NEAR(data.data[8], 128, 1);
  const render::Image normals = maps::kit::decode_texture("normal", two, false, false);
  ASSERT_EQ(normals.mip_levels, 2u);
  EXPECT_EQ(data.data[9], 0);  // green stays the plain average
  // Scaled to unit length, (0, -1, -1) has a green of -0.707, which is stored as (1 - 0.707) / 2 *
  // 255, about 37.
  EXPECT_NEAR(normals.data[9], 37, 2);   // while the normal (0, -1, -1) is renormalised
}

// The bytes begin like a PNG and then break off. The decode runs in a child process, whose error
// output must match the message, so the exit does not end the test run. GoogleTest runs suites
// named *DeathTest ahead of the others.
TEST(KitTexturesDeathTest, AnUndecodablePictureEndsTheProgramWithItsName) {
  const std::vector<std::uint8_t> broken = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_DEATH(maps::kit::decode_texture("rose", broken, true, false), "kit texture rose must decode: ");
}

// Only a numeric zero under the exact key "shadow" turns shadows off. False, a string, another
// key, an array, broken JSON and empty text all leave them on, so a bad extra never removes a
// shadow.
TEST(KitModels, ShadowExtras) {
  const struct {
    const char* json;
    bool no_shadow;
  } cases[] = {
      {R"({"shadow": 0})", true},    {R"({"shadow": 0.0})", true},   {R"({"shadow": false})", false},
      {R"({"shadow": "0"})", false}, {R"({"shadow": 1})", false},    {R"({"shade": 0})", false},
      {R"([0])", false},             {R"({"shadow": 0)", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(maps::kit::extras_say_no_shadow(c.json), c.no_shadow) << c.json;
}

// The seven embedded models parse, and together their material names are every paint but oil and
// salt, each of them a paint of the table.
TEST(KitModels, EmbeddedModelsNameOnlyPaints) {
  const auto table = paint(MapId::Gallery, false);
  std::set<std::string> used;
  const assets::Bytes files[] = {assets::kit::map_model_night_shuttle(), assets::kit::map_model_cable_span(),
                                 assets::kit::map_model_clerestory(),    assets::kit::map_model_the_lock(),
                                 assets::kit::map_model_well_court(),    assets::kit::map_model_light_well(),
                                 assets::kit::map_model_gallery()};
  for (const assets::Bytes file : files) {
    const gltf::Parsed parsed = gltf::parse(file);
    ASSERT_TRUE(parsed.scene) << parsed.error;
    for (const gltf::Material& m : parsed.scene->materials) {
      EXPECT_NE(table->paint.find(m.name), nullptr) << m.name;
      used.insert(m.name);
    }
    // One texture coordinate for each vertex, since the paints include textured materials.
    for (const gltf::Primitive& p : parsed.scene->primitives) EXPECT_TRUE(p.mesh.uv0.size() == p.mesh.positions.size());
  }
  // The loop above proved that each used name is a paint; this one proves the reverse. Together
  // they give 83 - 2 = 81 distinct names.
  for (const auto& [key, handle] : table->paint.paints) {
    if (key != "oil" && key != "salt") {
      EXPECT_EQ(used.count(key), 1u) << key;
    }
  }
  EXPECT_EQ(used.size(), 81u);
  EXPECT_EQ(used.count("oil") + used.count("salt"), 0u);
}

// A kit map's model loads under its MapKit root and every mesh gets its paint, tangents and, under
// the no-shadow node, no shadow; a root of a map without a model never asks for a scene, and a glTF
// mesh outside any map model stays undressed.
TEST(KitModels, DressPaintsTheLoadedModel) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  maps::kit::install(app);
  {
    // Commands are only recorded here; the entities exist in the world once the queue is applied.
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    maps::build_map_scene(commands, *app.world().resource_mut<engine::Assets>(), false, MapId::Gallery);
    queue.apply(app.world());
  }
  // A root for a map without a model. It must stay without a SceneRoot through all the updates
  // below.
  const ecs::Entity stray = app.world().spawn(maps::kit::MapKit{MapId::Valley});
  const gltf::Parsed outside = gltf::parse(assets::kit::map_model_light_well());
  ASSERT_TRUE(outside.scene);
  // This parent carries no MapKit, so the glTF meshes spawned under it belong to no map model and
  // must keep their own materials.
  const ecs::Entity other = app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    gltf::spawn_scene(commands, *app.world().resource_mut<engine::Assets>(), *outside.scene, other, glm::mat4(1.0f));
    queue.apply(app.world());
  }
  ecs::World& world = app.world();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Exactly one root may report a spawned scene: the Gallery's. A second would mean that the stray
  // root had loaded something too.
  auto done = [&] {
    return world.query<const maps::kit::MapKit, const gltf::SceneSpawned>().count() == 1 &&
           world.query<const maps::kit::Dressed>().count() > 0;
  };
  // Loading takes an unknown number of frames, so the loop polls with a short sleep and gives up
  // after 30 seconds instead of hanging.
  while (!done() && std::chrono::steady_clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One more frame runs after the first dressed mesh is seen, before anything is counted.
  app.update();
  // A timeout stops the test here, before the counts below could fail for a less obvious reason.
  ASSERT_TRUE(done());
  EXPECT_EQ(world.get<gltf::SceneRoot>(stray), nullptr);
  const maps::kit::KitPaint& paints = world.resource<maps::kit::KitPaint>();
  const engine::Assets& assets = world.resource<engine::Assets>();
  std::size_t dressed = 0, quiet = 0, undressed = 0;
  world.query<ecs::Entity, const gltf::MaterialName, const engine::Mesh3d>().each(
      [&](ecs::Entity e, const gltf::MaterialName& name, const engine::Mesh3d& drawn) {
        if (!world.get<maps::kit::Dressed>(e)) {
          ++undressed;
          return;
        }
        ++dressed;
        EXPECT_NE(world.get<maps::MapScene>(e), nullptr);
        // Inside the lambda a failed ASSERT returns only from this one call, so the remaining
        // meshes are still visited.
        ASSERT_NE(paints.find(name.name), nullptr) << name.name;
        EXPECT_EQ(drawn.item.material, *paints.find(name.name)) << name.name;
        const render::Mesh* mesh = assets.meshes.get(drawn.item.mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->tangents.size(), mesh->positions.size()) << name.name;
        quiet += !drawn.item.casts_shadows;
        const bool decorative = name.name == "grime" || name.name == "ivy" || name.name == "tile" || name.name == "grass";
        if (decorative) {
          EXPECT_FALSE(drawn.item.casts_shadows) << name.name;
        }
        if (name.name == "masonry") {
          EXPECT_TRUE(drawn.item.casts_shadows);
        }
      });
  // Without these lower bounds the checks inside the loop would pass even if no mesh had been
  // dressed.
  EXPECT_GT(dressed, 20u);
  EXPECT_GT(quiet, 3u);
  // One undressed mesh for each primitive of the outside scene: none of those was painted, and no
  // named mesh of the Gallery was missed.
  EXPECT_EQ(undressed, outside.scene->primitives.size());

  // The model's pieces of one paint go out merged: every piece no longer drawn has its triangles in a
  // merged mesh of its paint and shadow flag, and no two drawn pieces could still merge.
  std::map<std::tuple<std::uint32_t, bool>, std::size_t> hidden, merged;
  std::size_t merged_meshes = 0;
  world.query<ecs::Entity, const engine::Mesh3d, const ecs::Parent>().each(
      [&](ecs::Entity e, const engine::Mesh3d& drawn, const ecs::Parent& parent) {
        const std::size_t triangles = assets.meshes.get(drawn.item.mesh)->indices.size() / 3;
        const auto key = std::tuple{drawn.item.material.index, drawn.item.casts_shadows};
        if (!drawn.visible) hidden[key] += triangles;
        // A merged mesh is told apart by having no MaterialName and sitting directly under the
        // MapKit root.
        if (!world.get<gltf::MaterialName>(e) && world.get<maps::kit::MapKit>(parent.entity)) {
          merged[key] += triangles;
          ++merged_meshes;
        }
      });
  EXPECT_GT(merged_meshes, 0u);
  // Map equality compares keys as well as totals, so a merge into the wrong paint or shadow flag
  // fails even when the overall sum is right.
  EXPECT_EQ(hidden, merged);
  EXPECT_NE(world.query<const maps::kit::MergedPieces>().count(), 0u);
}

// Merged pieces keep their placement; a mirroring placement keeps the faces' outward side (the corners
// go the other way round) and flips the bitangent.
TEST(KitModels, MergedMeshesKeepPlacementAndFacing) {
  render::Mesh tri;
  tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tri.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  tri.tangents = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
  tri.indices = {0, 1, 2};
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
  const glm::mat4 mirrored = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
  const render::Mesh out = maps::kit::merge_meshes({{&tri, moved}, {&tri, mirrored}});
  ASSERT_EQ(out.positions.size(), 6u);
  EXPECT_EQ(out.positions[1], glm::vec3(6, 0, 0));
  // The second copy's corners start at index 3, so index 4 is its (1, 0, 0), mirrored to x = -1.
  EXPECT_EQ(out.positions[4], glm::vec3(-1, 0, 0));
  // The mirrored copy's last two corners are swapped, 3, 5, 4 instead of 3, 4, 5. Unswapped, its
  // face would point to -Z while its normals still say +Z.
  EXPECT_EQ(out.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 4}));
  const auto face_normal = [&](std::size_t t) {
    const glm::vec3 a = out.positions[out.indices[t]], b = out.positions[out.indices[t + 1]], c = out.positions[out.indices[t + 2]];
    return glm::normalize(glm::cross(b - a, c - a));
  };
  for (const std::size_t t : {0u, 3u}) EXPECT_EQ(face_normal(t), out.normals[out.indices[t]]);
  EXPECT_EQ(out.tangents[0], glm::vec4(1, 0, 0, 1));
  // The mirror turns the tangent to -X. With normal +Z the cross product then gives -Y, and w = -1
  // brings the bitangent back to +Y, where the mirrored picture has it.
  EXPECT_EQ(out.tangents[3], glm::vec4(-1, 0, 0, -1));
}

}  // namespace
