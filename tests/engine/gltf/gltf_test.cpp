/*
 * These tests feed one small text glTF to the parser, to the scene-path helpers and to the plugin
 * that spawns scenes into an ecs::App. The parser tests read the returned scene or error directly.
 * The plugin tests register the bytes under a path, spawn a SceneRoot naming that path, and step
 * the app until SceneSpawned appears on the root, because the parse finishes at a time the test
 * doesn't control. Those loops give up after 20 seconds, so a scene that never arrives fails a
 * check instead of hanging the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gltf/gltf.h"

namespace {

// A small text glTF: a root node with extras and a child holding one triangle without normals, its
// buffer inline as a data URI (three positions, three texture coordinates).
std::string triangle_file() {
  // positions (0,0,0) (1,0,0) (0,0,-1) and uvs (0,0) (1,0) (0,1), little-endian floats, base64.
  const std::string buffer =
      "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAAAAAIC/AAAAAAAAAAAAAIA/AAAAAAAAAAAAAIA/";
  // The numbers in this text depend on one another. Three VEC3 floats take 3 * 12 = 36 bytes and
  // three VEC2 floats 3 * 8 = 24, so the second view starts at 36 and the buffer is 60 bytes long.
  // Adding a vertex means changing the counts, view lengths, offset, bounds and base64 together.
  // The raw string is closed before the base64 and opened again after it so that the buffer can be
  // joined in.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"top","children":[1],"translation":[0,2,0],"extras":{"shadow":0}},{"name":"leaf","mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],
    "materials":[{"name":"brass","pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,1],"metallicFactor":0.7,"roughnessFactor":0.3}}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,-1],"max":[1,0,0]},
                 {"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],
    "buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" +
         buffer + R"("}]})";
}

// The span borrows the string's memory and holds no copy, so the string must outlive every use of
// the span. That is why callers keep the file in a named variable and don't pass triangle_file()
// straight in.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The expected normal follows from the winding: the edges from the first corner are (1,0,0) and
// (0,0,-1), and their cross product is (0,1,0). All three corners must carry it, since the file
// gives no normals. The last check also fixes the direction of v: the third coordinate is (0,1) in
// the file and must come out as (0,1), not flipped.
TEST(Gltf, ParsesNodesExtrasMaterialsAndGivesFlatNormals) {
  const std::string file = triangle_file();
  const gltf::Parsed parsed = gltf::parse(bytes_of(file));
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const gltf::Scene& scene = *parsed.scene;
  ASSERT_EQ(scene.roots, std::vector<std::uint32_t>{0});
  ASSERT_EQ(scene.nodes.size(), 2u);
  EXPECT_EQ(scene.nodes[0].transform.translation, glm::vec3(0, 2, 0));
  // Extras are searched as text, so this asks only that the key survives the parse, whatever the
  // spacing around it.
  EXPECT_NE(scene.nodes[0].extras.find("shadow"), std::string::npos);
  EXPECT_TRUE(scene.nodes[1].extras.empty());
  ASSERT_EQ(scene.materials.size(), 1u);
  EXPECT_EQ(scene.materials[0].name, "brass");
  EXPECT_FLOAT_EQ(scene.materials[0].material.metallic, 0.7f);
  ASSERT_EQ(scene.primitives.size(), 1u);
  const render::Mesh& mesh = scene.primitives[0].mesh;
  ASSERT_EQ(mesh.normals.size(), 3u);
  for (const glm::vec3& n : mesh.normals) EXPECT_NEAR(glm::length(n - glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
  EXPECT_EQ(mesh.uv0[2], glm::vec2(0, 1));
}

// A mesh's extras may ask for levels of detail: increasing distances, given to each of its primitives;
// anything else is left out with a warning and the mesh stands.
TEST(Gltf, AMeshsExtrasGiveItsLevelsOfDetail) {
  const std::string plain = triangle_file();
  // This fragment stops before the colon after "primitives", so extras can be slipped in as the
  // mesh's first member while the rest of the file stays as it was.
  const std::string mesh = R"("meshes":[{"primitives")";
  // The replacement below needs a match: std::string::replace throws when given npos as its
  // position. If the layout of triangle_file() changes, this line says so first.
  ASSERT_NE(plain.find(mesh), std::string::npos);
  const auto with_extras = [&](const std::string& extras) {
    std::string file = plain;
    // For the extras {"kind":"rock"} the mesh then begins [{"extras":{"kind":"rock"},"primitives"
    // and goes on with the original colon and list.
    file.replace(file.find(mesh), mesh.size(), R"("meshes":[{"extras":)" + extras + R"(,"primitives")");
    return file;
  };
  // An empty list and unrelated extras both give no levels and no warning; a warning is expected
  // only where lod_distances is present but unusable. One bad entry drops the whole list: [-1,3]
  // increases, yet its 3 isn't kept either.
  const struct {
    const char* name;
    std::string extras;
    std::vector<float> levels;
    bool warned;
  } cases[] = {
      {"two distances", R"({"lod_distances":[12.5,40]})", {12.5f, 40.0f}, false},
      {"other extras", R"({"kind":"rock"})", {}, false},
      {"none", R"({"lod_distances":[]})", {}, false},
      {"not increasing", R"({"lod_distances":[40,12.5]})", {}, true},
      {"not numbers", R"({"lod_distances":["far"]})", {}, true},
      {"negative", R"({"lod_distances":[-1,3]})", {}, true},
      {"not a list", R"({"lod_distances":30})", {}, true},
  };
  for (const auto& c : cases) {
    const std::string file = with_extras(c.extras);
    const gltf::Parsed parsed = gltf::parse(bytes_of(file));
    ASSERT_TRUE(parsed.scene) << c.name << ": " << parsed.error;
    ASSERT_EQ(parsed.scene->primitives.size(), 1u) << c.name;
    EXPECT_EQ(parsed.scene->primitives[0].mesh.lod_distances, c.levels) << c.name;
    const std::vector<std::string>& warnings = parsed.scene->warnings;
    // The warning is recognised by the words "levels of detail", so rewording the parser's message
    // must keep them. Warnings about other things don't count here.
    EXPECT_EQ(std::any_of(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.find("levels of detail") != std::string::npos; }),
              c.warned)
        << c.name;
  }
  const gltf::Parsed without = gltf::parse(bytes_of(plain));
  ASSERT_TRUE(without.scene);
  EXPECT_TRUE(without.scene->primitives[0].mesh.lod_distances.empty());
}

// A refusal has two parts, no scene and a non-empty error, and each broken input must show both.
// The path table then covers the text form of a scene reference: the fragment may be missing,
// which means scene 0, but if present it must be "Scene" followed by digits and nothing else.
TEST(Gltf, BrokenFilesAndPathsAreRefusedNotFatal) {
  const std::string file = triangle_file();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not json", "glTF but not really"},
      {"no scene", R"({"asset":{"version":"2.0"}})"},
      {"truncated", file.substr(0, file.size() / 2)},
  };
  for (const auto& c : cases) {
    const gltf::Parsed parsed = gltf::parse(bytes_of(c.bytes));
    EXPECT_FALSE(parsed.scene) << c.name;
    EXPECT_FALSE(parsed.error.empty()) << c.name;
  }
  EXPECT_FALSE(gltf::parse(bytes_of(file), 3).scene);  // no scene 3

  const struct {
    const char* text;
    bool ok;
    const char* path;
    int scene;
  } paths[] = {
      {"embedded://vantor_game/maps/gallery.glb#Scene0", true, "vantor_game/maps/gallery.glb", 0},
      {"embedded://a.glb#Scene12", true, "a.glb", 12},
      {"embedded://a.glb", true, "a.glb", 0},
      {"file://a.glb#Scene0", false, "", 0},
      {"embedded://a.glb#Mesh0", false, "", 0},
      {"embedded://a.glb#Scene", false, "", 0},
      {"embedded://a.glb#Scene1x", false, "", 0},
  };
  for (const auto& p : paths) {
    const auto parsed = gltf::parse_scene_path(p.text);
    // For refused paths only the refusal is compared; the path and scene columns of those rows are
    // fillers.
    ASSERT_EQ(parsed.has_value(), p.ok) << p.text;
    if (parsed) {
      EXPECT_EQ(parsed->path, p.path);
      EXPECT_EQ(parsed->scene, p.scene);
    }
  }
  // The helpers that build paths must agree with the parser above: scene_path writes scene 0 out
  // in full, and with_scene appends the index it is given.
  EXPECT_EQ(gltf::scene_path("x/y.glb"), "embedded://x/y.glb#Scene0");
  EXPECT_EQ(gltf::with_scene("embedded://x/y.glb", 2), "embedded://x/y.glb#Scene2");
}

// The scene-ready event: OnAdd<SceneSpawned> reaches the root once, after its whole scene is spawned
// (its mesh entity is there when the observer runs), and never again in later frames; a root despawned
// while its file is still being parsed gets none afterwards and leaves nothing spawned.
TEST(Gltf, TheSceneIsReadyOnceOnItsRootAndNeverForOneDespawnedEarly) {
  // The two lists run in parallel: meshes_then[i] is the number of MaterialName entities that
  // existed when the event for roots[i] arrived.
  struct Ready {
    std::vector<ecs::Entity> roots;
    std::vector<std::size_t> meshes_then;
  };
  const std::string file = triangle_file();
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.init_resource<Ready>();
  app.add_plugins(gltf::GltfPlugin{});
  app.world().resource_mut<gltf::EmbeddedFiles>()->insert("models/triangle.gltf", bytes_of(file));
  app.add_observer([](ecs::Trigger<ecs::OnAdd<gltf::SceneSpawned>> t, ecs::Query<const gltf::MaterialName> meshes,
                      ecs::ResMut<Ready> ready) {
    ready->roots.push_back(t.target());
    std::size_t n = 0;
    meshes.each([&](const gltf::MaterialName&) { ++n; });
    ready->meshes_then.push_back(n);
  });
  const auto root_of = [&] {
    return app.world().spawn(math::Transform{}, ecs::GlobalTransform{}, gltf::SceneRoot{gltf::scene_path("models/triangle.gltf")});
  };
  const ecs::Entity root = root_of();
  const ecs::Entity early = root_of();
  app.update();  // both parses asked for
  app.world().despawn(early);
  // A parse could already have finished during the first update, giving the early root a rightful
  // event before its despawn. Remembering the length of the list here lets the later check look
  // only at events that came after it.
  const std::size_t ready_before = app.world().resource<Ready>().roots.size();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!app.world().get<gltf::SceneSpawned>(root) && std::chrono::steady_clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The extra frames give a repeated event, or a late one for the despawned root, a chance to show
  // up before the counting.
  for (int frame = 0; frame < 5; ++frame) app.update();
  const Ready& ready = app.world().resource<Ready>();
  EXPECT_EQ(std::count(ready.roots.begin(), ready.roots.end(), root), 1);
  EXPECT_EQ(std::count(ready.roots.begin() + static_cast<std::ptrdiff_t>(ready_before), ready.roots.end(), early), 0);
  const auto at = std::find(ready.roots.begin(), ready.roots.end(), root);
  ASSERT_NE(at, ready.roots.end());
  EXPECT_GE(ready.meshes_then[static_cast<std::size_t>(at - ready.roots.begin())], 1u);
  // Each spawned scene adds one MaterialName entity, for its single primitive. The total is
  // checked only if no event came before the despawn, when the surviving root alone should account
  // for it.
  if (ready_before == 0) EXPECT_EQ(app.world().query<const gltf::MaterialName>().count(), 1u);  // none for the early one
}

// The loader parses on a worker and spawns the nodes under the asking entity, the primitive under its
// node with its material's name, and tags every spawned entity through on_spawn.
TEST(Gltf, TheLoaderSpawnsTheSceneUnderTheAskingEntity) {
  struct Tag {};
  const std::string file = triangle_file();
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  app.world().resource_mut<gltf::EmbeddedFiles>()->insert("models/triangle.gltf", bytes_of(file));
  const ecs::Entity root = app.world().spawn(math::Transform{}, ecs::GlobalTransform{},
                                             gltf::SceneRoot{gltf::scene_path("models/triangle.gltf"),
                                                             [](ecs::EntityCommands& e) { e.insert(Tag{}); }});
  // Nothing is registered under this path. The root must still receive SceneSpawned, with loaded
  // false, so that code waiting on it can tell a failure from a parse still running.
  const ecs::Entity missing = app.world().spawn(gltf::SceneRoot{gltf::scene_path("models/absent.glb")});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!app.world().get<gltf::SceneSpawned>(root) && std::chrono::steady_clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(app.world().get<gltf::SceneSpawned>(root), nullptr);
  EXPECT_TRUE(app.world().get<gltf::SceneSpawned>(root)->loaded);
  ASSERT_NE(app.world().get<gltf::SceneSpawned>(missing), nullptr);
  EXPECT_FALSE(app.world().get<gltf::SceneSpawned>(missing)->loaded);
  // Counting the matches matters because the checks inside the callback would all pass unseen if
  // the query found nothing.
  std::size_t named = 0;
  app.world().query<ecs::Entity, const gltf::MaterialName, const engine::Mesh3d, const ecs::Parent>().each(
      [&](ecs::Entity e, const gltf::MaterialName& name, const engine::Mesh3d&, const ecs::Parent& parent) {
        ++named;
        EXPECT_EQ(name.name, "brass");
        EXPECT_NE(app.world().get<Tag>(e), nullptr);
        // The walk upwards goes from the primitive's entity to the leaf node, then to the top
        // node, then to the asking root.
        const ecs::Parent* node_parent = app.world().get<ecs::Parent>(parent.entity);
        ASSERT_NE(node_parent, nullptr);
        EXPECT_NE(app.world().get<gltf::Extras>(node_parent->entity), nullptr);  // the top node carries the extras
        EXPECT_EQ(app.world().get<ecs::Parent>(node_parent->entity)->entity, root);
      });
  EXPECT_EQ(named, 1u);
}

}  // namespace
