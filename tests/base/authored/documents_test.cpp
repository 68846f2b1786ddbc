// The embedded documents read into their records, and each reader's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/assets/embedded.h"
#include "base/decals/projectors.h"
#include "game/maps/forest_sky.h"
#include "game/poses/rig.h"
#include "game/simulation/contract.h"

namespace {

// Copies the embedded bytes into an owned string, so the tests can edit a document without
// touching the built-in one.
std::string embedded(assets::Bytes bytes) { return std::string(assets::text(bytes)); }

// Replaces the first match of `pattern` in `text`.
std::string edited(const std::string& text, const std::string& pattern, const std::string& replacement) {
  // The pattern is a regular expression, so brackets need escaping and the replacement may use
  // groups such as $1. Without a match the text comes back unchanged, and a refusal test would
  // then fail because the document still reads.
  return std::regex_replace(text, std::regex(pattern), replacement, std::regex_constants::format_first_only);
}

TEST(RigDocument, ShippedTables) {
  const poses::Authored& rig = poses::pose_table();
  // Both calls must return the same object, so callers can keep a reference to the table.
  EXPECT_EQ(&rig, &poses::pose_table());
  ASSERT_EQ(rig.digits.size(), 5u);
  EXPECT_EQ(rig.digits[1].root, (poses::Vec3{-0.02f, 0.078f, -0.01f}));
  EXPECT_EQ(rig.digits[0].spread, 0.7f);
  EXPECT_EQ(rig.digit_curls.thumb.grip, (poses::Vec3{0.87f, 0.93f, 0.00426f}));
  EXPECT_EQ(rig.digit_curls.pinky.pouch[0], 0.58f);
  EXPECT_EQ(rig.joint.overlap, 0.0525f);
  EXPECT_EQ(rig.joint.abdomen_half_height, 0.172f);
  EXPECT_EQ(rig.stance.turn_shift, 0.034f);
  // A gait cycle has 16 keys, and its second half mirrors the first: key k + 8 repeats the heave
  // of key k and negates sway, hip roll and elbow. Editing key 3 in the document therefore means
  // editing key 11 too. Heave may lower the body but not raise it above zero.
  for (const auto* table : {&rig.gait.walk, &rig.gait.run, &rig.gait.crouch}) {
    ASSERT_EQ(table->size(), 16u);
    for (std::size_t k = 0; k < 8; ++k) {
      const auto& a = (*table)[k];
      const auto& b = (*table)[k + 8];
      EXPECT_EQ(a.heave, b.heave);
      EXPECT_EQ(a.sway, -b.sway);
      EXPECT_EQ(a.hip_roll, -b.hip_roll);
      EXPECT_EQ(a.elbow, -b.elbow);
      EXPECT_LE(a.heave, 0.0f);
    }
  }
  EXPECT_EQ(rig.gait.walk[0].heave, -0.02286f);
  EXPECT_EQ(rig.gait.walk[4].elbow, 0.1f);
  EXPECT_EQ(rig.gait.run[0].chest_yaw, 0.12249f);
  EXPECT_EQ(rig.gait.run[4].chest_roll, 0.03039f);
  EXPECT_EQ(rig.gait.crouch[4].hip_yaw, 0.14f);
}

// Renaming a key shows up as the missing expected field, not as an unknown one. Array length
// faults differ by direction: too few numbers report the length, while a surplus number reports
// trailing characters.
TEST(RigDocument, Refusals) {
  const std::string text = embedded(assets::pose_table_json());
  EXPECT_EQ(poses::read_pose_table(edited(text, "\"stance\"", "\"posture\"")).error.description, "missing field `stance`");
  EXPECT_EQ(poses::read_pose_table(edited(text, "\"hip_radius\"", "\"hip\"")).error.description, "missing field `hip_radius`");
  EXPECT_EQ(poses::read_pose_table(edited(text, "\"grip\": \\[\\s*0.87,\\s*0.93,", "\"grip\": [0.87,")).error.description,
            "invalid length 2, expected an array of length 3");
  EXPECT_EQ(poses::read_pose_table(edited(text, "\"root\": \\[", "\"root\": [0, ")).error.description, "trailing characters");
  // Negative zero is a valid number for the reader, and it compares equal to 0.0f.
  const auto zeros = poses::read_pose_table(edited(text, "\"overlap\": 0.0525", "\"overlap\": -0.0"));
  ASSERT_TRUE(zeros) << zeros.error.text();
  EXPECT_EQ(zeros.value->joint.overlap, 0.0f);
}

// The phase wraps to one cycle and is scaled by the key count, then neighbouring keys are blended.
// With sway equal to the key index, 0.97 * 16 = 15.52 lies between key 15 and key 0, giving 15 *
// 0.48 = 7.2. Both 1.25 and -0.75 wrap to 0.25, which is key 4. An empty table and a NaN phase
// give zeros.
TEST(RigDocument, GaitSampling) {
  std::vector<poses::GaitKey> table(16);
  for (int k = 0; k < 16; ++k) table[k].sway = static_cast<float>(k);
  EXPECT_EQ(poses::sample_gait(table, 0.5f).sway, 8.0f);
  EXPECT_NEAR(poses::sample_gait(table, 0.97f).sway, 15.0f * 0.48f, 1e-4f);
  EXPECT_NEAR(poses::sample_gait(table, 1.25f).sway, 4.0f, 1e-5f);
  EXPECT_NEAR(poses::sample_gait(table, -0.75f).sway, 4.0f, 1e-5f);
  EXPECT_EQ(poses::sample_gait({}, 0.3f).heave, 0.0f);
  EXPECT_EQ(poses::sample_gait(table, std::nanf("")).sway, 0.0f);
  // The key count is not fixed at 16: with three keys, phase 0.5 falls at 1.5, halfway between 3.0
  // and 0.
  std::vector<poses::GaitKey> three(3);
  three[1].elbow = 3.0f;
  EXPECT_NEAR(poses::sample_gait(three, 0.5f).elbow, 1.5f, 1e-5f);
}

TEST(CreatureContracts, ShippedContractsMatchTheirMotionTables) {
  struct Case {
    MonsterKind kind;
    std::size_t clips, zones, motion_bytes;
  };
  for (const Case& c : {Case{MonsterKind::Strider, 9, 25, 296'128}, Case{MonsterKind::Matriarch, 7, 17, 104'880}}) {
    const auto contract = simulation::read_contract(simulation::monster::contract_text(c.kind));
    ASSERT_TRUE(contract) << contract.error.text();
    EXPECT_EQ(contract.value->slug, simulation::monster_slug(c.kind));
    EXPECT_EQ(contract.value->clips.size(), c.clips);
    EXPECT_EQ(contract.value->zones.size(), c.zones);
    const assets::Bytes motion = simulation::monster::motion_blob(c.kind);
    ASSERT_EQ(motion.size(), c.motion_bytes);
    EXPECT_EQ(std::string(motion.begin(), motion.begin() + 4), "HMOT");
    // Clip data starts at byte 10. A clip is a two-byte frame count, low byte first, followed by
    // 12 bytes per zone per frame, in the contract's clip order.
    std::size_t at = 10;
    for (const auto& clip : contract.value->clips) {
      const unsigned frames = motion[at] | motion[at + 1] << 8;
      // Sampling is 30 frames a second with both ends included, so a one-second clip has 31
      // frames.
      EXPECT_EQ(frames, std::lround(clip.seconds * 30.0f) + 1) << clip.name;
      at += 2 + frames * c.zones * 12;
    }
    // The walk must end exactly at the blob's end. For the Strider, 10 + 9 * 2 + 987 frames * 25 *
    // 12 = 296128, so a zone added to the contract without new motion data fails here.
    EXPECT_EQ(at, motion.size());
  }
  // Clips and zones are looked up by position, so reordering them in the contract breaks these
  // checks; zone 24 is the last of 25.
  const auto strider = simulation::read_contract(simulation::monster::contract_text(MonsterKind::Strider));
  const auto& stomp = strider.value->clips[4];
  EXPECT_EQ(stomp.name, "stomp_l");
  EXPECT_EQ(stomp.events[0].at, (std::array<float, 3>{-8.7f, 0.0f, -12.8f}));
  EXPECT_EQ(strider.value->zones[0].zone, "lure");
  EXPECT_EQ(strider.value->zones[24].radius, 0.2f);
}

TEST(CreatureContracts, Refusals) {
  const std::string text = embedded(assets::matriarch_json());
  EXPECT_EQ(simulation::read_contract(edited(text, "\"events\": \\[\\]", "\"evts\": []")).error.description,
            "missing field `events`");
  EXPECT_EQ(simulation::read_contract(edited(text, "\"radius\": 3.0", "\"r\": 3.0")).error.description,
            "missing field `radius`");
  // A null is refused instead of being read as false.
  EXPECT_EQ(simulation::read_contract(edited(text, "\"loop\": true", "\"loop\": null")).error.description,
            "invalid type: null, expected a boolean");
}

TEST(SkyDescription, ForestSizesAndRefusals) {
  const auto& sky = maps::forest_look::forest_sky();
  EXPECT_EQ(sky.sky_size, 1536u);
  EXPECT_EQ(sky.specular_size, 512u);
  EXPECT_EQ(sky.specular_mips, 10u);
  EXPECT_EQ(sky.diffuse_size, 32u);
  EXPECT_EQ(sky.toward_sun[0], -0.3677337185406003f);
  EXPECT_EQ(sky.horizon_linear[2], 0.41486886143684387f);
  EXPECT_EQ(sky.sky_mean_linear[1], 0.49029423162972513f);
  // Six faces at four bytes a texel: 6 * 1536 * 1536 * 4 = 56623104. With 10 mips from 512 down to
  // 1, the texels of one face sum to 349525, and 24 times that is 8388600.
  EXPECT_EQ(maps::forest_look::cube_bytes(sky.sky_size, 1), 56'623'104u);
  EXPECT_EQ(maps::forest_look::cube_bytes(sky.specular_size, sky.specular_mips), 8'388'600u);
  EXPECT_EQ(maps::forest_look::cube_bytes(sky.diffuse_size, 1), assets::forest_diffuse_cube().size());

  const std::string text = embedded(assets::forest_sky_json());
  // An integer field refuses 10.0 although its value is whole, and a negative number gets a
  // different message from a fractional one.
  EXPECT_EQ(maps::forest_look::read_sky(edited(text, "\"specular_mips\": 10", "\"specular_mips\": 10.0")).error.description,
            "invalid type: floating point `10.0`, expected u32");
  EXPECT_EQ(maps::forest_look::read_sky(edited(text, "\"specular_mips\": 10", "\"specular_mips\": -1")).error.description,
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(maps::forest_look::read_sky(edited(text, "-0.3677337185406003,\\s*", "")).error.description,
            "invalid length 2, expected an array of length 3");
  EXPECT_EQ(maps::forest_look::read_sky(edited(text, "\\[\\s*-0.3677337185406003", "[1, -0.3677337185406003")).error.description,
            "trailing characters");
  // The night description has the same form.
  EXPECT_TRUE(maps::forest_look::read_sky(embedded(assets::night_sky_json())));
}

TEST(DecalProjectors, ShippedDocumentConverts) {
  const auto& maps = decals::projectors();
  ASSERT_TRUE(maps.has_value());
  EXPECT_EQ(maps->atlas, 4096u);  // the bodies' colour pictures
  ASSERT_EQ(maps->spots.size(), 2u);
  EXPECT_EQ(maps->spots[0].name, "chest");
  EXPECT_EQ(maps->spots[1].name, "back");
  std::set<std::pair<std::uint32_t, std::uint32_t>> covered;  // (column, row) of the texels a spot paints
  for (const auto& spot : maps->spots) {
    EXPECT_GT(spot.cells.size(), 4u) << spot.name;
    // Pixels are counted in channel values: a 32 by 32 cell holds 1024 texels of four, stored in
    // the order of the cell list.
    EXPECT_EQ(spot.pixels.size(), 32u * 32u * spot.cells.size() * 4u);
    // Cells are ordered by row first, then by column.
    EXPECT_TRUE(std::is_sorted(spot.cells.begin(), spot.cells.end(),
                               [](const auto& a, const auto& b) { return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0]; }));
    for (std::size_t k = 0; k < spot.cells.size(); ++k) {
      const auto& cell = spot.cells[k];
      EXPECT_LT(std::max(cell[0], cell[1]), maps->atlas / 32u);
      for (std::uint32_t n = 0; n < 32u * 32u; ++n) {
        const std::uint16_t* texel = &spot.pixels[(k * 1024 + n) * 4];
        // A zero in either of these channels means the texel is not painted, so the spots may
        // share cells as long as their painted texels differ. For cell (4, 7), n = 33 is column 1,
        // row 1, which gives atlas texel (129, 225).
        if (texel[2] == 0 || texel[3] == 0) continue;
        // No texel is painted by both spots.
        EXPECT_TRUE(covered.insert({cell[0] * 32 + n % 32, cell[1] * 32 + n / 32}).second) << spot.name;
      }
    }
  }
}

TEST(DecalProjectors, AllOrNothing) {
  const decals::NamedMap maps[] = {{"map-chest.png", assets::decal_map_chest()}, {"map-back.png", assets::decal_map_back()}};
  const std::string text = embedded(assets::projectors_json());
  // The unedited document must build first, so that the refusals below come from the edits. One
  // bad spot refuses the whole result, even when the other is sound.
  ASSERT_TRUE(decals::build_decal_maps(text, maps));
  // File names are matched with their letter case.
  EXPECT_FALSE(decals::build_decal_maps(edited(text, "map-back.png", "Map-Back.png"), maps));
  EXPECT_FALSE(decals::build_decal_maps(edited(text, "map-back.png", "map-gone.png"), maps));
  // A map whose height is not 32 per listed tile: one tile dropped from the chest's list.
  EXPECT_FALSE(decals::build_decal_maps(edited(text, "\"tiles\": \\[\\[\\d+, \\d+\\], ", "\"tiles\": ["), maps));
  // A tile is exactly two numbers; one or three refuse the document.
  EXPECT_FALSE(decals::build_decal_maps(edited(text, "\"tiles\": \\[\\[(\\d+), (\\d+)\\]", "\"tiles\": [[$1]"), maps));
  EXPECT_FALSE(decals::build_decal_maps(edited(text, "\"tiles\": \\[\\[(\\d+), (\\d+)\\]", "\"tiles\": [[$1, $2, 0]"), maps));
  // The name matches here but the bytes are no PNG, so finding the map is not enough.
  const decals::NamedMap not_png[] = {{"map-chest.png", assets::forest_heights()}, {"map-back.png", assets::decal_map_back()}};
  EXPECT_FALSE(decals::build_decal_maps(text, not_png));
  // Calls the reading step directly, because build_decal_maps is checked just for success while
  // the reader also describes the fault.
  EXPECT_EQ(decals::read_projectors(R"({"atlas":4096,"mesh":"m","spots":[{"name":"a","file":"f","tiles":[[4]]}]})")
                .error.description,
            "invalid length 1, expected an array of length 2");
}

}  // namespace
