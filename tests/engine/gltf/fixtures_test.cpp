/*
 * Runs small built-in glTF binaries through the parser and the loader and compares what comes out
 * with known contents. The parser tests call gltf::parse directly, on a fixture as it is or on a
 * copy whose JSON or binary buffer was edited through rewritten(), and look at the returned scene,
 * its warnings or its error. The loader tests go through LoaderApp: they spawn an entity asking
 * for a path, update the app until the loader marks it, then query the world and the asset stores.
 * Nothing here opens a window or draws; where joint matrices matter, the frame is extracted and
 * read on the CPU.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "base/assets/fixtures.h"
#include "engine/gltf/gltf.h"
#include "engine/render/clusters.h"
#include "engine/render/png_bands.h"
#include "engine/render/srgb_tables.h"
#include "glb_rewrite.h"

namespace {

using test::Bytes;
using test::rewritten;

// Where accessor `index`'s first element lies in the binary buffer.
std::size_t offset_of(const nlohmann::json& doc, int index) {
  // The accessor must name a buffer view. Either byteOffset may be absent, which glTF reads as 0,
  // so a view at 96 holding an accessor without an offset gives 96 + 0.
  const nlohmann::json& a = doc["accessors"][index];
  return doc["bufferViews"][a["bufferView"].get<int>()].value("byteOffset", std::size_t{0}) + a.value("byteOffset", std::size_t{0});
}

// Copies the bytes with memcpy because the vector holds plain bytes and `at` need not be aligned
// for a float. Nothing checks the range: the caller keeps at + 4 within the buffer.
void put_float(Bytes& bin, std::size_t at, float v) { std::memcpy(bin.data() + at, &v, 4); }

// Matches part of a warning, so a test can give just the words that name the fault. It tells
// nothing of how many warnings there were, which is why callers check the count too.
bool warned(const gltf::Scene& scene, const std::string& part) {
  for (const std::string& w : scene.warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// The pointer refers into scene.clips, so it lasts as long as that vector is neither changed nor
// destroyed. With duplicate names the first wins; with no match the result is null.
const gltf::Clip* clip_named(const gltf::Scene& scene, const std::string& name) {
  for (const gltf::Clip& c : scene.clips)
    if (c.name == name) return &c;
  return nullptr;
}

TEST(GltfFixtures, TheSkinnedBarHasItsSkinIntegerJointsWeightsNamesAndClips) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_skinned_bar());
  // Stops the test before the dereference below, and prints the parser's reason.
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const gltf::Scene& scene = *parsed.scene;
  EXPECT_TRUE(scene.warnings.empty());
  ASSERT_EQ(scene.skins.size(), 1u);
  // These are node indices, while a vertex's joints are positions in this list: joint 1 of a
  // vertex means node 2, the tip_bone checked below.
  EXPECT_EQ(scene.skins[0].joints, (std::vector<std::uint32_t>{1, 2}));
  ASSERT_EQ(scene.skins[0].inverse_binds.size(), 2u);
  // glm stores columns, so [1][3] is the second joint's translation column. Moving by -1 in y
  // undoes a bone that stands at y = 1 in the bind pose.
  EXPECT_EQ(scene.skins[0].inverse_binds[1][3], glm::vec4(0, -1, 0, 1));
  EXPECT_EQ(scene.nodes[3].skin, 0);
  EXPECT_EQ(scene.nodes[2].name, "tip_bone");
  const render::Mesh& mesh = scene.primitives[0].mesh;
  ASSERT_EQ(mesh.joints.size(), mesh.positions.size());
  ASSERT_EQ(mesh.weights.size(), mesh.positions.size());
  EXPECT_EQ(mesh.joints.back(), glm::u16vec4(1, 0, 0, 0));  // joint numbers, not scaled to 0..1 (the top cap's)
  // A slot of weight 0 past the first names joint 0.
  for (std::size_t i = 0; i < mesh.joints.size(); ++i)
    for (int c = 1; c < 4; ++c)
      if (mesh.weights[i][c] == 0.0f) EXPECT_EQ(mesh.joints[i][c], 0) << i;
  // Skinning blends the joint matrices by these weights, so a sum other than 1 would scale the
  // vertex. The tolerance leaves room for float rounding.
  for (const glm::vec4& w : mesh.weights) EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
  const struct {
    const char* name;
    animation::Interpolation interpolation;
  } clips[] = {{"bend_step", animation::Interpolation::Step},
               {"bend_linear", animation::Interpolation::Linear},
               {"bend_cubic", animation::Interpolation::CubicSpline}};
  for (const auto& c : clips) {
    const gltf::Clip* clip = clip_named(scene, c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_FLOAT_EQ(clip->clip.duration, 1.0f);
    ASSERT_EQ(clip->clip.curves.size(), 1u);
    EXPECT_EQ(clip->clip.curves[0].interpolation, c.interpolation) << c.name;
    // A curve holds an index into the clip's targets, and the target is the path of node names
    // from the rig's root down, not a node number.
    EXPECT_EQ(clip->clip.targets[clip->clip.curves[0].target], (animation::TargetPath{"bar_rig", "root_bone", "tip_bone"}));
  }
}

// Each texture slot is looked up through the material to the image it names, so a swapped slot,
// encoding or sampler shows as a mismatch on that slot's row.
TEST(GltfFixtures, TheBoxFillsEveryTextureSlotWithItsSamplerAndEncoding) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_textured_box());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const gltf::Scene& scene = *parsed.scene;
  EXPECT_TRUE(scene.warnings.empty());
  ASSERT_EQ(scene.materials.size(), 1u);
  const gltf::Material& m = scene.materials[0];
  // Base colour and emissive hold colours and must be decoded from sRGB; the other three hold
  // data, which that decoding would distort. Emissive alone mirrors and uses nearest filtering, so
  // a sampler handed to the wrong slot is noticed.
  const struct {
    gltf::TextureSlot slot;
    render::TextureFormat format;
    render::AddressMode address_v;
    render::Filter mag;
  } slots[] = {
      {gltf::TextureSlot::BaseColor, render::TextureFormat::Rgba8Srgb, render::AddressMode::Repeat, render::Filter::Linear},
      {gltf::TextureSlot::MetallicRoughness, render::TextureFormat::Rgba8Unorm, render::AddressMode::Repeat, render::Filter::Linear},
      {gltf::TextureSlot::Normal, render::TextureFormat::Rgba8Unorm, render::AddressMode::Repeat, render::Filter::Linear},
      {gltf::TextureSlot::Occlusion, render::TextureFormat::Rgba8Unorm, render::AddressMode::Repeat, render::Filter::Linear},
      {gltf::TextureSlot::Emissive, render::TextureFormat::Rgba8Srgb, render::AddressMode::MirrorRepeat, render::Filter::Nearest},
  };
  for (const auto& s : slots) {
    // The slot's number indexes the array, and the entry is an optional index into scene.images.
    // It has to be tested before it is dereferenced.
    const auto index = m.textures[static_cast<std::size_t>(s.slot)];
    ASSERT_TRUE(index) << static_cast<int>(s.slot);
    const render::Image& image = scene.images[*index];
    EXPECT_EQ(image.size, glm::uvec2(64, 64));
    EXPECT_EQ(image.format, s.format) << static_cast<int>(s.slot);
    EXPECT_EQ(image.sampler.address_v, s.address_v) << static_cast<int>(s.slot);
    EXPECT_EQ(image.sampler.mag, s.mag) << static_cast<int>(s.slot);
  }
  // The emissive colour is the factor times the strength.
  EXPECT_FLOAT_EQ(m.material.emissive.r, 4.0f);
  // A product of floats need not land exactly on 2.4, hence a tolerance here.
  EXPECT_NEAR(m.material.emissive.g, 2.4f, 1e-5f);
  const render::Mesh& mesh = scene.primitives[0].mesh;
  EXPECT_EQ(mesh.tangents.size(), mesh.positions.size());
  EXPECT_EQ(mesh.uv1.size(), mesh.positions.size());
  // The fourth component is the handedness of the bitangent, 1 or -1, not a length.
  EXPECT_EQ(mesh.tangents[0], glm::vec4(1, 0, 0, 1));
}

// Every picture leaves the parse with the chain the renderer would generate at upload (colour averaged
// in linear light, data as it is), its sampler untouched, so the frame that uploads it only copies it.
TEST(GltfFixtures, EveryPictureCarriesTheRenderersMipChainMadeAtTheParse) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_textured_box());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const render::SrgbTables& tables = render::srgb_tables();
  ASSERT_FALSE(parsed.scene->images.empty());
  for (const render::Image& image : parsed.scene->images) {
    const bool srgb = image.format == render::TextureFormat::Rgba8Srgb;
    // The sides run 64, 32, 16, 8, 4, 2, 1, which makes seven levels.
    ASSERT_EQ(image.mip_levels, 7u) << int(image.format);  // 64 x 64 down to 1 x 1
    EXPECT_TRUE(image.generate_mips);
    // Its bytes are shared, so each instance's image asset refers to them rather than copying them.
    EXPECT_TRUE(image.shared);
    const std::span<const std::uint8_t> bytes = render::pixels(image);
    // With 4 bytes a texel and the levels packed one after another, the texels are 4096 + 1024 +
    // 256 + 64 + 16 + 4 + 1 = 5461, or 21844 bytes.
    EXPECT_EQ(bytes.size(), render::rgba_chain_bytes(64, 64));
    // Level 1's first texel from the 2 x 2 block at level 0's corner.
    const std::uint8_t* row0 = bytes.data();
    // One row of level 0 is 64 * 4 = 256 bytes, so this is the texel straight below the corner.
    const std::uint8_t* row1 = row0 + 64 * 4;
    // Level 1 begins where level 0 ends, 64 * 64 * 4 = 16384 bytes in.
    const std::uint8_t* texel = row0 + 64 * 64 * 4;
    for (int c = 0; c < 4; ++c) {
      // The same channel of the four texels in the block: the corner, its right neighbour, and the
      // two below them.
      const int s[4] = {row0[c], row0[4 + c], row1[c], row1[4 + c]};
      // Alpha is stored linearly even in an sRGB format, so the fourth channel takes the plain
      // average. For colour the order matters: two texels of 0 and two of 255 average to 0.5 in
      // linear light, which encodes to about 188, where averaging the bytes would give about 128.
      if (srgb && c < 3) {
        float linear = 0.0f;
        for (const int v : s) linear += tables.srgb_decode[v] / 4.0f;
        EXPECT_NEAR(texel[c], render::srgb_encode_direct(linear), 1) << c;
      } else {
        // Rounding a mean to a byte moves it by at most 0.5: a sum of 2 gives 0.5, and both 0 and
        // 1 pass. The extra 0.01 keeps float error from failing that tie.
        EXPECT_NEAR(texel[c], (s[0] + s[1] + s[2] + s[3]) / 4.0f, 0.51f) << c;
      }
    }
  }
}

// A texture's texCoord picks the coordinates it samples; a set the meshes do not carry (a third) leaves
// that texture out with a warning naming it, and the others are read as they are.
TEST(GltfFixtures, ATexturesTexCoordPicksItsCoordinateSet) {
  const Bytes file = rewritten(assets::fixtures::fixture_textured_box(), [](nlohmann::json& doc, Bytes&) {
    doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["texCoord"] = 1;
    doc["materials"][0]["normalTexture"]["texCoord"] = 1;
    // Sets count from 0, so 2 asks for a third one; the box's mesh carries two.
    doc["materials"][0]["occlusionTexture"]["texCoord"] = 2;
  });
  const gltf::Parsed parsed = gltf::parse(file);
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const gltf::Material& m = parsed.scene->materials[0];
  const render::TextureUvSets& uvs = m.material.texture_uvs;
  EXPECT_EQ(uvs.base_color, render::UvSet::Second);
  EXPECT_EQ(uvs.normal_map, render::UvSet::Second);
  EXPECT_EQ(uvs.metallic_roughness, render::UvSet::First);
  EXPECT_EQ(uvs.emissive, render::UvSet::First);
  EXPECT_FALSE(m.textures[static_cast<std::size_t>(gltf::TextureSlot::Occlusion)]);
  EXPECT_TRUE(m.textures[static_cast<std::size_t>(gltf::TextureSlot::BaseColor)]);
  // Exactly one warning shows that the two textures moved to set 1 were accepted without
  // complaint.
  ASSERT_EQ(parsed.scene->warnings.size(), 1u);
  EXPECT_TRUE(warned(*parsed.scene, "occlusion texture left out: texture coordinates 2")) << parsed.scene->warnings[0];
}

// The second material is the control: without a coat it must show strength 0 and leave the
// roughness at its default.
TEST(GltfFixtures, TheClearCoatIsReadFromItsExtension) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_clearcoat_sphere());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  ASSERT_EQ(parsed.scene->materials.size(), 2u);
  const render::StandardMaterial& coated = parsed.scene->materials[0].material;
  const render::StandardMaterial& bare = parsed.scene->materials[1].material;
  EXPECT_FLOAT_EQ(coated.clearcoat, 1.0f);
  EXPECT_NEAR(coated.clearcoat_perceptual_roughness, 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(bare.clearcoat, 0.0f);
  // Compared with a default-built material instead of a number, so the check follows the default
  // if that is ever changed.
  EXPECT_FLOAT_EQ(bare.clearcoat_perceptual_roughness, render::StandardMaterial{}.clearcoat_perceptual_roughness);
}

// A skinned mesh that asks for levels of detail gets them at the parse, on the loader's worker: the very
// levels its upload would otherwise make. Without the ask it gets none.
TEST(GltfFixtures, ASkinnedMeshsLevelsOfDetailAreMadeAtTheParse) {
  const auto bar = assets::fixtures::fixture_skinned_bar();
  const gltf::Parsed plain = gltf::parse(bar);
  ASSERT_TRUE(plain.scene) << plain.error;
  EXPECT_TRUE(plain.scene->primitives[0].mesh.joint_levels.empty());
  // The ask lives in the mesh's extras, so just the JSON changes and the geometry is the same as
  // in the plain parse above.
  const Bytes asking = rewritten(bar, [](nlohmann::json& doc, Bytes&) { doc["meshes"][0]["extras"] = {{"lod_distances", {10.0, 30.0}}}; });
  const gltf::Parsed parsed = gltf::parse(asking);
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const render::Mesh& mesh = parsed.scene->primitives[0].mesh;
  ASSERT_FALSE(mesh.joint_levels.empty());
  EXPECT_EQ(mesh.joint_levels, render::make_joint_levels(mesh));
}

// Each fault leaves out its skin, clip or texture with a warning naming it; the rest of the scene stands.
TEST(GltfFixtures, BadSkinsClipsAndPicturesAreLeftOutWithAWarning) {
  const auto bar = assets::fixtures::fixture_skinned_bar();
  const auto box = assets::fixtures::fixture_textured_box();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int linear_clip = 1;  // "bend_linear"
  // Gives the accessor of the linear clip's key times. The two cases that use it write 4 bytes
  // past the first element, which is the second key: once as NaN, once as 0, which cannot come
  // after the first key.
  const auto linear_times = [](const nlohmann::json& doc) { return doc["animations"][linear_clip]["samplers"][0]["input"].get<int>(); };
  const struct {
    const char* name;
    std::span<const std::uint8_t> file;
    // A std::function lets lambdas with and without captures share one table. Those that capture
    // refer to the locals above, which outlive the table.
    std::function<void(nlohmann::json&, Bytes&)> change;
    const char* warning;
    // The total expected, not just the one searched for, so a fault that spills over into
    // unrelated warnings fails the case.
    std::size_t warnings;
    bool skinned;
    std::size_t clips;
    std::size_t images;
  } cases[] = {
      {"joint and inverse bind counts differ", bar, [](nlohmann::json& d, Bytes&) { d["skins"][0]["joints"].push_back(0); },
       "skin 0 (bar_skin) left out: 3 joints but 2 inverse bind matrices", 1, false, 3, 0},
      {"a joint index past the skin's joints", bar,
       [](nlohmann::json& d, Bytes&) {
         // The matrix count is cut to 1 along with the joints. Otherwise the skin would be dropped
         // for differing counts, and the vertices that name joint 1 would never be checked against
         // a one-joint list.
         d["skins"][0]["joints"] = {1};
         d["accessors"][d["skins"][0]["inverseBindMatrices"].get<int>()]["count"] = 1;
       },
       "node 3 (bar_mesh) drawn unskinned: a joint index out of range of skin 0", 1, false, 3, 0},
      {"a joint outside the scene", bar,
       [](nlohmann::json& d, Bytes&) {
         // The bar has nodes 0 to 3, so the added one becomes node 4. No node or scene lists it as
         // a child, which puts it outside the scene.
         d["nodes"].push_back({{"name", "stray"}});
         // Still two joints for two inverse binds, so the count check passes and the stray node is
         // what the parser trips over.
         d["skins"][0]["joints"] = {1, 4};
       },
       "node 3 (bar_mesh) drawn unskinned: joint node 4 of skin 0 lies outside the scene", 1, false, 3, 0},
      {"a key time that is not a number", bar, [&](nlohmann::json& d, Bytes& bin) { put_float(bin, offset_of(d, linear_times(d)) + 4, nan); },
       "clip 1 (bend_linear) left out: a key time that is not a number", 2, true, 1, 0},  // the step clip shares the times
      {"key times that do not increase", bar, [&](nlohmann::json& d, Bytes& bin) { put_float(bin, offset_of(d, linear_times(d)) + 4, 0.0f); },
       "clip 1 (bend_linear) left out: key times that do not increase", 2, true, 1, 0},
      {"a sampler whose values do not match its times", bar,
       [](nlohmann::json& d, Bytes&) { d["accessors"][d["animations"][2]["samplers"][0]["output"].get<int>()]["count"] = 5; },
       "clip 2 (bend_cubic) left out: key values that do not match the key times", 1, true, 2, 0},
      {"a channel naming no sampler", bar, [](nlohmann::json& d, Bytes&) { d["animations"][0]["channels"][0]["sampler"] = 7; },
       "clip 0 (bend_step) left out: a channel's sampler out of range", 1, true, 2, 0},
      {"a picture that does not decode", box,
       [](nlohmann::json& d, Bytes& bin) {
         const std::size_t at = d["bufferViews"][d["images"][2]["bufferView"].get<int>()].value("byteOffset", std::size_t{0});
         // Overwriting the start of the picture ruins its header while the buffer view keeps its
         // range, so the failure comes from decoding and not from a bounds check. The other four
         // of the box's five pictures remain.
         std::memset(bin.data() + at, 0x5a, 16);
       },
       "material 0 (box_all_slots) normal texture left out: image 2 does not decode", 1, false, 0, 4},
  };
  for (const auto& c : cases) {
    // Each case edits a fresh copy of its fixture, so no change carries over to the next one.
    const Bytes file = rewritten(c.file, c.change);
    const gltf::Parsed parsed = gltf::parse(file);
    ASSERT_TRUE(parsed.scene) << c.name << ": " << parsed.error;
    const gltf::Scene& scene = *parsed.scene;
    EXPECT_TRUE(warned(scene, c.warning)) << c.name << (scene.warnings.empty() ? std::string(": no warning") : ": " + scene.warnings[0]);
    EXPECT_EQ(scene.warnings.size(), c.warnings) << c.name;
    // A negative skin means the node has none. A node whose skin was left out must not keep the
    // old index, which would point at a skin that is gone or at another one.
    const bool skinned = std::any_of(scene.nodes.begin(), scene.nodes.end(), [](const gltf::Node& n) { return n.skin >= 0; });
    EXPECT_EQ(skinned, c.skinned) << c.name;
    EXPECT_EQ(scene.clips.size(), c.clips) << c.name;
    EXPECT_EQ(scene.images.size(), c.images) << c.name;
    // The geometry has to survive each of these faults, even when it loses its skin or a texture.
    EXPECT_FALSE(scene.primitives.empty()) << c.name;
  }
}

// The validator's error classes, each made in a fixture: a file the format only bounds (an emissive
// factor past 1, clip times without their bounds) is read, the factor clamped with a warning; one whose
// accessors do not fit is refused with the loader's message.
TEST(GltfFixtures, TheValidatorsFaultsAreReadOrRefusedAsTheFormatSays) {
  const auto bar = assets::fixtures::fixture_skinned_bar();
  const auto box = assets::fixtures::fixture_textured_box();
  // The accessor that holds the first primitive's positions, looked up in the JSON so the cases do
  // not depend on its number.
  const auto position = [](const nlohmann::json& d) { return d["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>(); };
  const struct {
    const char* name;
    std::span<const std::uint8_t> file;
    std::function<void(nlohmann::json&, Bytes&)> change;
    const char* error;    // empty: read
    const char* warning;  // empty: none
  } cases[] = {
      {"an emissive factor past 1", box,
       [](nlohmann::json& d, Bytes&) {
         // One value above the range, one inside and one below: clamping gives 1, 0.5 and 0.
         d["materials"][0]["emissiveFactor"] = {4.0, 0.5, -1.0};
         // The emissive strength is read from an extension and multiplies the factor. With the
         // extensions gone, the clamped factor is the whole colour and can be compared directly
         // further down.
         d["materials"][0].erase("extensions");
         d.erase("extensionsUsed");
       },
       "", "material 0 (box_all_slots) emissive factor clamped to 0..1"},
      {"clip times without bounds", bar,
       [](nlohmann::json& d, Bytes&) {
         // The step and linear clips share one accessor of key times, so it is visited more than
         // once; erasing a key that is already gone does nothing.
         for (const auto& clip : d["animations"])
           for (const auto& sampler : clip["samplers"]) d["accessors"][sampler["input"].get<int>()].erase("min"), d["accessors"][sampler["input"].get<int>()].erase("max");
       },
       "", ""},
      {"positions past their buffer", bar, [&](nlohmann::json& d, Bytes&) { d["accessors"][position(d)]["count"] = 100000; },
       "mesh 0: accessor runs past its buffer", ""},
      {"positions in a buffer view out of range", bar, [&](nlohmann::json& d, Bytes&) { d["accessors"][position(d)]["bufferView"] = 999; },
       "mesh 0: buffer view out of range", ""},
      {"joints past their buffer", bar,
       [](nlohmann::json& d, Bytes&) { d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"].get<int>()]["byteOffset"] = 1 << 20; },
       "mesh 0: joints do not match", ""},
  };
  for (const auto& c : cases) {
    const gltf::Parsed parsed = gltf::parse(rewritten(c.file, c.change));
    // Tests the first character: an empty string means that the file must be read.
    if (*c.error) {
      EXPECT_FALSE(parsed.scene) << c.name;
      // The whole message is compared here, while warnings are matched by a part.
      EXPECT_EQ(parsed.error, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed.scene) << c.name << ": " << parsed.error;
    const gltf::Scene& scene = *parsed.scene;
    if (*c.warning) EXPECT_TRUE(warned(scene, c.warning)) << c.name;
    // The message reads warnings[0] just when there is one, since the expression is evaluated on a
    // failing check with an empty list as well.
    EXPECT_EQ(scene.warnings.size(), *c.warning ? 1u : 0u) << c.name << (scene.warnings.empty() ? "" : ": " + scene.warnings[0]);
  }
  // The clamped factor, and the clips read without their bounds.
  const gltf::Parsed bright = gltf::parse(rewritten(box, cases[0].change));
  // cases[0] and cases[1] are picked by position, so new rows belong after them. Both are files
  // that must be read, and the loop's ASSERT has already ended the test if either was not.
  const render::Color emissive = bright.scene->materials[0].material.emissive;
  EXPECT_FLOAT_EQ(emissive.r, 1.0f);
  EXPECT_FLOAT_EQ(emissive.g, 0.5f);
  EXPECT_FLOAT_EQ(emissive.b, 0.0f);
  const gltf::Parsed unbounded = gltf::parse(rewritten(bar, cases[1].change));
  ASSERT_EQ(unbounded.scene->clips.size(), 3u);
  // With min and max erased, the length has to come from the key times themselves.
  EXPECT_FLOAT_EQ(unbounded.scene->clips[1].clip.duration, 1.0f);
}

// An app with the loader and the engine's stores, fed the fixtures.
struct LoaderApp {
  ecs::App app;
  LoaderApp() {
    // No window or render plugin is added here, so the stores the loader fills are inserted by
    // hand.
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    auto files = app.world().resource_mut<gltf::EmbeddedFiles>();
    files->insert("fixtures/bar.glb", assets::fixtures::fixture_skinned_bar());
    files->insert("fixtures/box.glb", assets::fixtures::fixture_textured_box());
  }
  // Spawning the root is merely the request. The scene appears under it during later updates, so
  // callers follow this with run_until.
  ecs::Entity ask(const char* path) {
    return app.world().spawn(math::Transform{}, ecs::GlobalTransform{}, gltf::SceneRoot{gltf::scene_path(path), {}});
  }
  // True once the request is settled, also for a file that was refused; SceneSpawned::loaded tells
  // the two apart.
  bool spawned(ecs::Entity e) { return app.world().get<gltf::SceneSpawned>(e) != nullptr; }
  // Parsing happens on a worker, so the number of frames needed is not fixed. This updates until
  // the condition holds or 30 seconds pass, and a condition that already holds costs no update at
  // all.
  void run_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) {
      app.update();
      // Gives the worker time to run instead of spinning through frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A gtest ASSERT needs a function returning void and leaves just that function: a timeout
    // marks the test as failed, but control goes back to the caller.
    ASSERT_TRUE(done());
  }
};

// The store sizes after the first instance are the baseline. Two more instances, requested
// together, must leave them as they are.
TEST(GltfFixtures, InstancesOfAParsedSceneShareItsAssets) {
  LoaderApp loader;
  const ecs::Entity first = loader.ask("fixtures/box.glb");
  loader.run_until([&] { return loader.spawned(first); });
  const engine::Assets& assets = loader.app.world().resource<engine::Assets>();
  // Taken after the first instance has spawned, when the scene's assets are in the stores.
  const std::size_t meshes = assets.meshes.size(), materials = assets.materials.size(), images = assets.images.size();
  EXPECT_EQ(images, 5u);
  const ecs::Entity second = loader.ask("fixtures/box.glb");
  const ecs::Entity third = loader.ask("fixtures/box.glb");
  loader.run_until([&] { return loader.spawned(second) && loader.spawned(third); });
  EXPECT_EQ(assets.meshes.size(), meshes);
  EXPECT_EQ(assets.materials.size(), materials);
  EXPECT_EQ(assets.images.size(), images);
  std::vector<render::Handle<render::StandardMaterial>> drawn;
  loader.app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) { drawn.push_back(m.item.material); });
  ASSERT_EQ(drawn.size(), 3u);
  // Equal handles mean one shared asset, which equal contents would not prove. The query's order
  // does not matter, since all three should be the same.
  EXPECT_EQ(drawn[0], drawn[2]);
  const render::StandardMaterial* m = assets.materials.get(drawn[0]);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->base_color_texture && m->metallic_roughness_texture && m->normal_map_texture && m->occlusion_texture && m->emissive_texture);
}

// The instances hold their scene's assets: while one is left they stay shared, and once the last goes
// they leave the stores (the next instance adds them again, once).
TEST(GltfFixtures, AScenesAssetsGoWithItsLastInstance) {
  LoaderApp loader;
  // LoaderApp does not add the collector, so the other tests run without it. In Last it runs in
  // each update, after the frame's earlier schedules.
  loader.app.add_systems(ecs::Last, engine::collect_unused_assets);
  const ecs::Entity first = loader.ask("fixtures/box.glb");
  const ecs::Entity second = loader.ask("fixtures/box.glb");
  loader.run_until([&] { return loader.spawned(first) && loader.spawned(second); });
  // One more frame lets the collector run over the finished instances, so the baseline below holds
  // what is really in use.
  loader.app.update();
  const engine::Assets& assets = loader.app.world().resource<engine::Assets>();
  const std::size_t meshes = assets.meshes.size(), materials = assets.materials.size(), images = assets.images.size();
  ASSERT_EQ(images, 5u);
  // Recursive, because the handles sit on the mesh entities below the root as well; removing the
  // root alone would not release them.
  loader.app.world().despawn_recursive(first);
  loader.app.update();
  EXPECT_EQ(assets.meshes.size(), meshes);  // the second instance still holds them
  EXPECT_EQ(assets.materials.size(), materials);
  EXPECT_EQ(assets.images.size(), images);
  loader.app.world().despawn_recursive(second);
  loader.app.update();
  // Reaching zero also shows that the loader keeps no owning handle to a scene it has already
  // parsed.
  EXPECT_EQ(assets.meshes.size(), 0u);
  EXPECT_EQ(assets.materials.size(), 0u);
  EXPECT_EQ(assets.images.size(), 0u);
  const ecs::Entity third = loader.ask("fixtures/box.glb");
  const ecs::Entity fourth = loader.ask("fixtures/box.glb");
  loader.run_until([&] { return loader.spawned(third) && loader.spawned(fourth); });
  // The collector has had its turn again, so equal counts mean that two requests made together
  // added the assets once and that they are held.
  loader.app.update();
  EXPECT_EQ(assets.meshes.size(), meshes);
  EXPECT_EQ(assets.materials.size(), materials);
  EXPECT_EQ(assets.images.size(), images);
}

// A scene's warnings are printed once, naming the file, however many instances ask for it.
TEST(GltfFixtures, TheLoaderWarnsOnceNamingTheFile) {
  const Bytes bad = rewritten(assets::fixtures::fixture_skinned_bar(), [](nlohmann::json& d, Bytes&) { d["skins"][0]["joints"].push_back(0); });
  LoaderApp loader;
  loader.app.world().resource_mut<gltf::EmbeddedFiles>()->insert("fixtures/bad_bar.glb", bad);
  // Capturing has to start before the updates in run_until, because that is when the loader
  // prints.
  testing::internal::CaptureStderr();
  const ecs::Entity first = loader.ask("fixtures/bad_bar.glb");
  const ecs::Entity second = loader.ask("fixtures/bad_bar.glb");
  loader.run_until([&] { return loader.spawned(first) && loader.spawned(second); });
  const std::string printed = testing::internal::GetCapturedStderr();
  const std::string line = "scene embedded://fixtures/bad_bar.glb#Scene0: skin 0 (bar_skin) left out";
  const std::size_t at = printed.find(line);
  ASSERT_NE(at, std::string::npos) << printed;
  // Searching on from one character past the first match finds a second copy if there is one.
  EXPECT_EQ(printed.find(line, at + 1), std::string::npos) << printed;
  // A warning is not a refusal: the scene counts as loaded, but its mesh is spawned without a
  // skin.
  EXPECT_TRUE(loader.app.world().get<gltf::SceneSpawned>(first)->loaded);
  EXPECT_EQ(loader.app.world().query<const engine::SkinnedMesh>().count(), 0u);
}

// A file the loader refuses is reported once, naming it with the reason, and its asker is marked unloaded.
TEST(GltfFixtures, ARefusedFileIsReportedNamingIt) {
  const Bytes broken = rewritten(assets::fixtures::fixture_skinned_bar(), [](nlohmann::json& d, Bytes&) {
    d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>()]["count"] = 100000;
  });
  LoaderApp loader;
  loader.app.world().resource_mut<gltf::EmbeddedFiles>()->insert("fixtures/broken_bar.glb", broken);
  testing::internal::CaptureStderr();
  const ecs::Entity asker = loader.ask("fixtures/broken_bar.glb");
  loader.run_until([&] { return loader.spawned(asker); });
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("scene embedded://fixtures/broken_bar.glb#Scene0: mesh 0: accessor runs past its buffer"), std::string::npos) << printed;
  EXPECT_FALSE(loader.app.world().get<gltf::SceneSpawned>(asker)->loaded);
  // A refused file must leave nothing half spawned behind.
  EXPECT_EQ(loader.app.world().query<const engine::Mesh3d>().count(), 0u);
}

// The bar spawned by the loader: the node names, the skin's joints, the player bound by path once the
// scene is spawned, a paused seek posing the frame, and the joint matrices after propagation.
TEST(GltfFixtures, TheSpawnedBarIsSkinnedPosedBySeekAndRebindable) {
  LoaderApp loader;
  ecs::World& world = loader.app.world();
  const ecs::Entity root = loader.ask("fixtures/bar.glb");
  // Waits for the bindings and not for SceneSpawned, because the player is bound after the scene
  // has spawned and the seek below needs that binding to move any bone.
  loader.run_until([&] { return world.get<animation::AnimationBindings>(root) != nullptr; });
  ecs::Entity tip = ecs::Entity::null(), mesh = ecs::Entity::null();
  world.query<ecs::Entity, const ecs::Name>().each([&](ecs::Entity e, const ecs::Name& n) {
    if (n.name == "tip_bone") tip = e;
  });
  world.query<ecs::Entity, const engine::SkinnedMesh>().each([&](ecs::Entity e, const engine::SkinnedMesh&) { mesh = e; });
  ASSERT_NE(tip, ecs::Entity::null());
  ASSERT_NE(mesh, ecs::Entity::null());
  const engine::SkinnedMesh skin = *world.get<engine::SkinnedMesh>(mesh);
  ASSERT_EQ(skin.joints.size(), 2u);
  // The skin's node indices have become entities in the same order, so joint 1 is the entity
  // spawned for tip_bone.
  EXPECT_EQ(skin.joints[1], tip);

  const gltf::SceneClips* clips = world.get<gltf::SceneClips>(root);
  ASSERT_NE(clips, nullptr);
  ASSERT_EQ(clips->clips.size(), 3u);
  auto& animations = world.resource_mut<animation::Animations>().bypass();
  animation::AnimationGraph graph;
  // The returned index is what play, pause and seek take. It is fetched before the graph is moved
  // into the store on the next line.
  const std::uint32_t linear = animation::add_clip(graph, clips->clips[1].second);
  world.insert(root, animation::AnimationGraphHandle{animations.graphs.add(std::move(graph))});
  // Fetched after the insert on the same entity, so the reference cannot be one that the insert
  // has invalidated.
  animation::AnimationPlayer& player = *world.get<animation::AnimationPlayer>(root);
  animation::play(player, linear);
  // Pausing stops the update from advancing the time, so the pose is that of exactly 0.5 s however
  // long the frame takes.
  animation::pause(player, linear);
  animation::seek(player, linear, 0.5f);
  loader.app.update();
  // Half way through the linear clip the upper bone has turned an eighth of a turn.
  const glm::quat turned = world.get<math::Transform>(tip)->rotation;
  EXPECT_NEAR(glm::angle(turned), glm::radians(45.0f), 1e-4f);
  // Extracted after propagation: the tip's matrix times its inverse bind, in the same frame.
  const render::Frame frame = engine::extract_frame(world);
  ASSERT_EQ(frame.items.size(), 1u);
  ASSERT_TRUE(frame.items[0].skin);
  const glm::mat4 tip_world = world.get<ecs::GlobalTransform>(tip)->matrix;
  // In the bind pose the two factors cancel to the identity; here the product is the movement away
  // from that pose.
  const glm::mat4 expected = tip_world * glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0));
  // All skins share frame.joints, and first is where this item's run starts, so + 1 is the tip.
  const glm::mat4& got = frame.joints[frame.items[0].skin->first + 1];
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::length(got[c] - expected[c]), 0.0f, 1e-5f);

  // Replaced inverse binds: the joint matrices follow the new asset; a mismatched one leaves the skin out.
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  // Uses -2 where the file has -1, so a matrix computed from the old asset would be off by a whole
  // unit and fail the comparison.
  const glm::mat4 lifted = glm::translate(glm::mat4(1.0f), glm::vec3(0, -2, 0));
  world.get<engine::SkinnedMesh>(mesh)->inverse_binds = assets.inverse_binds.add(engine::InverseBindPoses{{glm::mat4(1.0f), lifted}});
  // No update runs in between, so tip_world still holds and the inverse binds are the one thing
  // that differs.
  const render::Frame rebound = engine::extract_frame(world);
  ASSERT_TRUE(rebound.items[0].skin);
  const glm::mat4 want = tip_world * lifted;
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::length(rebound.joints[rebound.items[0].skin->first + 1][c] - want[c]), 0.0f, 1e-5f);
  // One matrix for a skin of two joints.
  world.get<engine::SkinnedMesh>(mesh)->inverse_binds = assets.inverse_binds.add(engine::InverseBindPoses{{glm::mat4(1.0f)}});
  const render::Frame mismatched = engine::extract_frame(world);
  EXPECT_FALSE(mismatched.items[0].skin);
  // The item is still extracted, without a skin, and as the sole skinned item it leaves no joint
  // matrices behind.
  EXPECT_TRUE(mismatched.joints.empty());
}

}  // namespace
