/*
 * Tests the parts of the creature check that need no running app, in the order a run uses them.
 * Contract texts become a list of timed poses, an arena gives a place for the camera and both
 * monsters, and a frame number picks the pose, the still or the end. Each pose then yields a state
 * record, the records yield a verdict and a report, and finish_step decides when that report is
 * due. Expected values are mostly written out as numbers, so a change of distance, timing or file
 * name has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/creature_check/poses.h"

namespace {

using creature_check::CreaturePose;
using creature_check::Finish;
using report_json::Array;
using report_json::Object;
using report_json::Value;

// If a message came back instead of poses, the expectation records the failure and std::get then
// throws, so the calling test does not go on with an empty list.
std::vector<CreaturePose> embedded_poses() {
  auto read = creature_check::read_poses(simulation::monster::contract_text(MonsterKind::Strider),
                                         simulation::monster::contract_text(MonsterKind::Matriarch));
  EXPECT_TRUE(std::holds_alternative<std::vector<CreaturePose>>(read));
  return std::get<std::vector<CreaturePose>>(read);
}

TEST(CreaturePoses, FortyFivePosesAtAFifthHalfAndFourFifthsOfEachClip) {
  struct Row {
    MonsterKind kind;
    const char* clip;
    float seconds;
  };
  // The rows stand in the order the poses must come in, all of the Strider's before the
  // Matriarch's. Fifteen clips with three stills each make the 45 poses.
  const Row rows[] = {
      {MonsterKind::Strider, "idle", 8.0f},      {MonsterKind::Strider, "walk", 3.2f},
      {MonsterKind::Strider, "charge", 2.2f},    {MonsterKind::Strider, "call", 4.5f},
      {MonsterKind::Strider, "stomp_l", 3.0f},   {MonsterKind::Strider, "strike", 2.6f},
      {MonsterKind::Strider, "hit", 1.1f},       {MonsterKind::Strider, "death", 5.0f},
      {MonsterKind::Matriarch, "hover", 1.2f},   {MonsterKind::Matriarch, "fly", 1.6f},
      {MonsterKind::Matriarch, "glide", 4.0f},   {MonsterKind::Matriarch, "dive", 2.6f},
      {MonsterKind::Matriarch, "screech", 3.0f}, {MonsterKind::Matriarch, "hit", 1.0f},
      {MonsterKind::Matriarch, "death", 3.5f},
  };
  const std::vector<CreaturePose> poses = embedded_poses();
  ASSERT_EQ(poses.size(), creature_check::POSE_COUNT);
  ASSERT_EQ(poses.size(), 45u);
  // Runs on across the rows, so a pose's index is three times its row plus n. The stomp_l row is
  // number 4, hence poses[12] below.
  std::size_t at = 0;
  for (const Row& row : rows) {
    const std::string slug = row.kind == MonsterKind::Strider ? "strider" : "matriarch";
    const float shares[] = {0.2f, 0.5f, 0.8f};
    for (int n = 0; n < 3; ++n, ++at) {
      const CreaturePose& p = poses[at];
      EXPECT_EQ(p.kind, row.kind) << at;
      EXPECT_EQ(p.clip, row.clip) << at;
      EXPECT_EQ(p.file, slug + "-" + row.clip + "-" + std::to_string(n + 1) + ".png");
      // Compared without tolerance: the length is taken as a float and multiplied by a float
      // share. Working in double and rounding at the end could differ in the last bit.
      EXPECT_EQ(p.time, row.seconds * shares[n]) << p.file << " is the 32-bit product";
    }
  }
  EXPECT_EQ(poses[0].file, "strider-idle-1.png");
  EXPECT_EQ(poses[2].time, 6.4f);
  EXPECT_EQ(poses[12].file, "strider-stomp_l-1.png");
  EXPECT_EQ(poses[12].time, 0.6f);
  EXPECT_EQ(double{poses[3].time}, double{3.2f * 0.2f}) << "walk 1 widens to 0.64000004529953";
  EXPECT_EQ(poses.back().file, "matriarch-death-3.png");
  for (const CreaturePose& p : poses) EXPECT_NE(p.clip, "stomp_r");
}

TEST(CreaturePoses, ABrokenContractGivesItsMessage) {
  struct Case {
    const char* contract;
    const char* message;  // the message, or its start for the parser's error
  };
  // Text that does not parse gives the parser's error after a fixed start. A missing list, or one
  // of another type, gives "monster clips". Entries of the wrong shape are passed over, so a
  // length given as the string "3.2" ends as a clip that was not found.
  const Case cases[] = {
      {"{\"clips\": [", "monster contract: "},
      {"{\"clips\": 3}", "monster clips"},
      {"[1, 2]", "monster clips"},
      {"{}", "monster clips"},
      {"{\"clips\": [{\"name\": \"idle\", \"seconds\": 8}]}", "Strider has no clip walk"},
      {"{\"clips\": [{\"name\": \"walk\", \"seconds\": \"3.2\"}]}", "Strider has no clip walk"},
      {"{\"clips\": [7, {\"name\": 4}]}", "Strider has no clip walk"},
  };
  for (const Case& c : cases) {
    const auto seconds = creature_check::clip_seconds(c.contract, MonsterKind::Strider, "walk");
    ASSERT_TRUE(std::holds_alternative<std::string>(seconds)) << c.contract;
    EXPECT_TRUE(std::get<std::string>(seconds).starts_with(c.message)) << std::get<std::string>(seconds);
  }
  const auto found = creature_check::clip_seconds(
      "{\"clips\": [{\"name\": \"walk\", \"seconds\": 3.2}, {\"name\": \"walk\", \"seconds\": 9}]}", MonsterKind::Strider, "walk");
  ASSERT_TRUE(std::holds_alternative<float>(found));
  EXPECT_EQ(std::get<float>(found), 3.2f) << "the first clip of the name";

  // The Strider's contract is good here, so the message must come from the second text, and it
  // names the first clip wanted from it.
  const auto matriarch = creature_check::read_poses(simulation::monster::contract_text(MonsterKind::Strider), "{\"clips\": []}");
  ASSERT_TRUE(std::holds_alternative<std::string>(matriarch));
  EXPECT_EQ(std::get<std::string>(matriarch), "Matriarch has no clip hover");
}

// An open arena with its first spawn at `spawn`.
world::Arena open_arena(glm::vec3 spawn = glm::vec3(0.0f)) {
  world::Arena arena;
  arena.side_spawns = {spawn, spawn + glm::vec3(0.0f, 0.0f, 50.0f)};
  return arena;
}

TEST(CreatureView, InTheOpenTheFirstCandidateIsTakenWithoutAHeightField) {
  const creature_check::ViewFound found = creature_check::search_view(open_arena());
  EXPECT_EQ(found.clear_points, 7u);
  const creature_check::CreatureView& v = found.view;
  EXPECT_EQ(v.eye, glm::vec3(0.0f, 1.6256f, 0.0f));
  EXPECT_EQ(v.strider_at, glm::vec3(8.0f, 0.0f, -44.0f)) << "44 m ahead, 8 m right, on the ground at 0";
  EXPECT_EQ(v.matriarch_at, glm::vec3(-8.0f, 9.0f, -40.0f)) << "40 m ahead, 8 m left, 9 m up";
  // The target lies midway between the monsters on the ground plan, x (8 - 8) / 2 = 0 and z (-44 -
  // 40) / 2 = -42, at the height of the Matriarch.
  EXPECT_EQ(v.target, glm::vec3(0.0f, 9.0f, -42.0f));
  // Each yaw is the bearing from the eye to the monster, turned by 0.35 rad. The two turns have
  // opposite signs.
  EXPECT_FLOAT_EQ(v.strider_yaw, std::atan2(8.0f, -44.0f - 0.0f) + 0.35f);
  EXPECT_FLOAT_EQ(v.matriarch_yaw, std::atan2(-8.0f, -40.0f) - 0.35f);
}

TEST(CreatureView, TheGroundOfTheHeightFieldCarriesBothMonsters) {
  // All four samples are 2.5, so the ground is 2.5 wherever it is read. The Strider stands on it
  // and the Matriarch hangs 9 m above, at 11.5.
  static const std::vector<float> heights(4, 2.5f);
  world::Arena arena = open_arena(glm::vec3(0.0f, 2.5f, 0.0f));
  arena.terrain = world::HeightField::borrow(heights, 2, -500.0f, 1000.0f);
  const creature_check::ViewFound found = creature_check::search_view(arena);
  EXPECT_EQ(found.clear_points, 7u);
  EXPECT_EQ(found.view.strider_at.y, 2.5f);
  EXPECT_EQ(found.view.matriarch_at.y, 11.5f);
}

TEST(CreatureView, AHiddenMatriarchTopSendsTheSearchOnAndAWalledSpawnKeepsTheFirstBest) {
  // A tree crown in front of the first candidate's matriarch top only: the nearer pair of the same heading.
  world::Arena crown = open_arena();
  // The box surrounds the point 1.6 m above the first candidate's Matriarch at (-8, 9, -40). In
  // the next candidate she is at z = -34, 5 m in front of the box's near face, so it no longer
  // hides her.
  crown.boxes.push_back(world::ColliderBox{{-9.0f, 10.2f, -41.0f}, {-7.0f, 11.0f, -39.0f}, true});
  const creature_check::ViewFound next = creature_check::search_view(crown);
  EXPECT_EQ(next.clear_points, 7u);
  EXPECT_EQ(next.view.strider_at, glm::vec3(8.0f, 0.0f, -36.0f));
  EXPECT_EQ(next.view.matriarch_at, glm::vec3(-8.0f, 9.0f, -34.0f));

  // Walls all round: nothing is ever clear, and the first candidate is the best.
  world::Arena walled = open_arena();
  // Each pass adds one wall across z and one across x, centred 20 m from the spawn and 200 m tall.
  // They overlap at the corners, so no line of sight slips through to the monsters.
  for (const float s : {-1.0f, 1.0f}) {
    walled.boxes.push_back(world::ColliderBox{{-25.0f, 0.0f, 20.0f * s - 1.0f}, {25.0f, 200.0f, 20.0f * s + 1.0f}});
    walled.boxes.push_back(world::ColliderBox{{20.0f * s - 1.0f, 0.0f, -25.0f}, {20.0f * s + 1.0f, 200.0f, 25.0f}});
  }
  const creature_check::ViewFound none = creature_check::search_view(walled);
  // With 0 clear points everywhere, a later candidate only ties with the first. The search must
  // replace its best on a higher count, not on an equal one.
  EXPECT_EQ(none.clear_points, 0u);
  EXPECT_EQ(none.view.strider_at, glm::vec3(8.0f, 0.0f, -44.0f));
}

TEST(CreatureView, ACrownTheArenaDoesNotCollideWithSendsTheSearchOnToo) {
  // The same crown, given as a tree's crown box beside an arena without it.
  const std::vector<world::ColliderBox> crowns{world::ColliderBox{{-9.0f, 10.2f, -41.0f}, {-7.0f, 11.0f, -39.0f}, true}};
  const creature_check::ViewFound next = creature_check::search_view(open_arena(), crowns);
  EXPECT_EQ(next.clear_points, 7u);
  EXPECT_EQ(next.view.matriarch_at, glm::vec3(-8.0f, 9.0f, -34.0f));
  const glm::vec3 eye{0.0f, 1.6256f, 0.0f};
  const glm::vec3 centre{-8.0f, 10.6f, -40.0f};  // the crown's; its near face is at z = -39
  // The first four points lie on the line from the eye through the crown's centre. A factor of 1.1
  // reaches z = -44, past the box, while 0.97 stops at z = -38.8, just before the near face at
  // -39. A crown hides only what lies inside or beyond it, and a point at the eye itself, a line
  // of no length, counts as seen.
  struct Case {
    const char* name;
    glm::vec3 point;
    bool hidden;
  } cases[] = {
      {"behind the crown", eye + 1.1f * (centre - eye), true},
      {"inside it", centre, true},
      {"halfway to it", eye + 0.5f * (centre - eye), false},
      {"0.2 m short of its face", eye + 0.97f * (centre - eye), false},
      {"beside it", {8.0f, 10.5f, -45.0f}, false},
      {"at the eye", eye, false},
  };
  for (const Case& c : cases) EXPECT_EQ(creature_check::crown_between(crowns, eye, c.point), c.hidden) << c.name;
}

// Pose i is on from P + 30 + 4i to P + 33 + 4i, and its still is taken on the last of those
// frames, when the pose has had the longest time to settle. With P = 12, pose 44 is on from frame
// 218 to 221 and the poses are over from 222.
TEST(CreatureSchedule, EachPoseHoldsFourFramesFromThirtyAfterThePosableFrame) {
  constexpr std::uint32_t P = 12;
  struct Case {
    std::optional<std::uint32_t> posed_from;
    std::uint32_t frame;
    std::optional<std::size_t> on, still;
    bool over;
  };
  // Without a posable frame nothing begins and nothing is over, however high the frame number is.
  const Case cases[] = {
      {std::nullopt, 500, std::nullopt, std::nullopt, false},
      {P, P + 29, std::nullopt, std::nullopt, false},
      {P, P + 30, 0, std::nullopt, false},
      {P, P + 33, 0, 0, false},
      {P, P + 34, 1, std::nullopt, false},
      {P, P + 37, 1, 1, false},
      {P, P + 209, 44, 44, false},
      {P, P + 210, std::nullopt, std::nullopt, true},
      {P, P + 5000, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(creature_check::pose_on(c.posed_from, c.frame, 45), c.on) << c.frame;
    EXPECT_EQ(creature_check::still_on(c.posed_from, c.frame, 45), c.still) << c.frame;
    EXPECT_EQ(creature_check::poses_over(c.posed_from, c.frame, 45), c.over) << c.frame;
  }
}

TEST(CreatureSchedule, ThePosedMonsterPlaysItsClipAndTheOtherRests) {
  creature_check::CreatureView view;
  view.strider_at = {1.0f, 0.0f, -40.0f};
  view.matriarch_at = {-1.0f, 9.0f, -30.0f};
  view.strider_yaw = 0.5f;
  view.matriarch_yaw = -0.5f;
  // A null pose means that both monsters rest at time 0. The list still holds both of them, the
  // Strider in slot 0 and the Matriarch in slot 1.
  const auto resting = creature_check::creatures_for(view, nullptr);
  ASSERT_EQ(resting.size(), 2u);
  EXPECT_EQ(resting[0].slot, 0);
  EXPECT_EQ(resting[0].kind, MonsterKind::Strider);
  EXPECT_EQ(resting[0].clip, "idle");
  EXPECT_EQ(resting[0].clip_time, 0.0f);
  EXPECT_EQ(resting[0].position, view.strider_at);
  EXPECT_EQ(resting[0].yaw, 0.5f);
  EXPECT_EQ(resting[0].health, 1.0f);
  EXPECT_EQ(resting[1].slot, 1);
  EXPECT_EQ(resting[1].kind, MonsterKind::Matriarch);
  EXPECT_EQ(resting[1].clip, "hover");
  EXPECT_EQ(resting[1].position, view.matriarch_at);
  EXPECT_EQ(resting[1].yaw, -0.5f);

  // The file name plays no part here. The kind picks which monster leaves its resting clip, and
  // the other must stay as it was.
  const CreaturePose dive{"matriarch-dive-2.png", "dive", 1.3f, MonsterKind::Matriarch};
  const auto diving = creature_check::creatures_for(view, &dive);
  EXPECT_EQ(diving[0].clip, "idle");
  EXPECT_EQ(diving[1].clip, "dive");
  EXPECT_EQ(diving[1].clip_time, 1.3f);
}

// Throws if the value is not an object, so a record of the wrong type fails the test at once.
Object state(const Value& v) { return std::get<Object>(v.v); }

// Compares the whole written text, so key order, indentation and number format are fixed as well.
// JSON has no NaN or infinity, so the y position and the yaw come out as null. Fields left unset
// on the second monster show their defaults, such as hp 0.0.
TEST(CreatureState, ARecordNamesThePoseWhatPlayedAndEveryMonsterNonFiniteAsNull) {
  const CreaturePose pose{"strider-walk-1.png", "walk", 0.64f, MonsterKind::Strider};
  std::vector<actors::creature::CreaturePose> shown(2);
  shown[0].clip = "walk";
  shown[0].clip_time = 0.64f;
  shown[0].position = {1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f};
  shown[0].yaw = std::numeric_limits<float>::infinity();
  shown[0].health = 1.0f;
  shown[1].slot = 1;
  shown[1].kind = MonsterKind::Matriarch;
  shown[1].clip = "hover";
  // The float 0.64 is widened to double before it is written, which is why the text below holds
  // 0.6399999856948853.
  const Value record = creature_check::state_record(pose, {1, 0.64f}, 12, shown);
  EXPECT_EQ(report_json::write(record),
            "{\n"
            "  \"clip\": \"walk\",\n"
            "  \"drawn_meshes\": 12,\n"
            "  \"file\": \"strider-walk-1.png\",\n"
            "  \"kind\": \"Strider\",\n"
            "  \"playing_animations\": 1,\n"
            "  \"seek_time\": 0.6399999856948853,\n"
            "  \"shown\": [\n"
            "    {\n"
            "      \"clip\": \"walk\",\n"
            "      \"hp\": 1.0,\n"
            "      \"kind\": \"Strider\",\n"
            "      \"pos\": [\n"
            "        1.0,\n"
            "        null,\n"
            "        3.0\n"
            "      ],\n"
            "      \"slot\": 0,\n"
            "      \"time\": 0.6399999856948853,\n"
            "      \"yaw\": null\n"
            "    },\n"
            "    {\n"
            "      \"clip\": \"hover\",\n"
            "      \"hp\": 0.0,\n"
            "      \"kind\": \"Matriarch\",\n"
            "      \"pos\": [\n"
            "        0.0,\n"
            "        0.0,\n"
            "        0.0\n"
            "      ],\n"
            "      \"slot\": 1,\n"
            "      \"time\": 0.0,\n"
            "      \"yaw\": 0.0\n"
            "    }\n"
            "  ],\n"
            "  \"time\": 0.6399999856948853\n"
            "}");
  // An empty reading, as from a monster with no player, gives a count of 0 and a null seek time
  // rather than a time of 0, which would look like a real one.
  const Object unbound = state(creature_check::state_record(pose, {}, 0, shown));
  EXPECT_EQ(std::get<std::uint64_t>(unbound.at("playing_animations").v), 0u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(unbound.at("seek_time").v));
}

TEST(CreatureVerdict, EachMonsterPlaysOneAnimationAtItsPoseTime) {
  const CreaturePose idle{"strider-idle-1.png", "idle", 1.6f, MonsterKind::Strider};
  struct Case {
    creature_check::PlayerReading reading;
    bool asked;
  };
  // The time may be off by 0.0004 s either way but not by 0.002 s. The count must be exactly one:
  // two animations fail even when the first is at the right time, and one animation without a
  // readable time fails too.
  const Case cases[] = {
      {{1, 1.6f}, true},
      {{1, 1.6004f}, true},
      {{1, 1.5996f}, true},
      {{1, 1.602f}, false},
      {{1, std::nullopt}, false},
      {{0, std::nullopt}, false},
      {{2, 1.6f}, false},
      {{1, std::numeric_limits<float>::quiet_NaN()}, false},
  };
  for (const Case& c : cases) {
    const Array states{creature_check::state_record(idle, c.reading, 1, {})};
    EXPECT_EQ(creature_check::posed_as_asked(states), c.asked) << c.reading.playing << " " << c.reading.first_seek_time.value_or(-9);
  }
  // A NaN pose time is stored as null and read back as -1, so a seek time of -1 matches it.
  const CreaturePose timeless{"strider-idle-1.png", "idle", std::numeric_limits<float>::quiet_NaN(), MonsterKind::Strider};
  EXPECT_TRUE(creature_check::posed_as_asked({creature_check::state_record(timeless, {1, -1.0f}, 1, {})}))
      << "a time that is no number counts as -1";
  // One wrong record is enough to fail the list, even after a good one.
  EXPECT_FALSE(creature_check::posed_as_asked({creature_check::state_record(idle, {1, 1.6f}, 1, {}),
                                               creature_check::state_record(idle, {1, 0.0f}, 1, {})}));
  // An empty list passes because no record contradicts it. That all poses were taken is checked
  // elsewhere, through the number of files in finish_step.
  EXPECT_TRUE(creature_check::posed_as_asked({}));
}

TEST(CreatureVerdict, TheReportPassesOnlyWithEveryStillOnDiskEveryPoseAsAskedAndEveryMonsterInView) {
  const CreaturePose idle{"strider-idle-1.png", "idle", 1.6f, MonsterKind::Strider};
  // The three lists differ from each other in one thing: bad has a seek time of 4.0 where 1.6 was
  // asked, and unseen has no drawn meshes.
  const Array good{creature_check::state_record(idle, {1, 1.6f}, 30, {})};
  const Array bad{creature_check::state_record(idle, {1, 4.0f}, 30, {})};
  const Array unseen{creature_check::state_record(idle, {1, 1.6f}, 0, {})};  // off screen, or not drawn at all
  const std::vector<std::string> files{"strider-idle-1.png"};
  struct Case {
    bool on_disk;
    const Array* states;
    bool passed, asked, in_view;
  };
  // Missing files fail the report but leave the other two answers alone, so a reader can tell
  // which condition failed. The pass needs all three.
  const Case cases[] = {{true, &good, true, true, true},   {false, &good, false, true, true},
                        {true, &bad, false, false, true},  {false, &bad, false, false, true},
                        {true, &unseen, false, true, false}};
  for (const Case& c : cases) {
    const Object r = state(creature_check::report(c.on_disk, files, *c.states));
    EXPECT_EQ(std::get<bool>(r.at("passed").v), c.passed);
    EXPECT_EQ(std::get<bool>(r.at("posed_as_asked").v), c.asked);
    EXPECT_EQ(std::get<bool>(r.at("in_view").v), c.in_view);
    EXPECT_EQ(std::get<Array>(r.at("files").v).size(), 1u);
    EXPECT_EQ(std::get<Array>(r.at("states").v).size(), 1u);
    EXPECT_EQ(std::get<std::string>(r.at("visual_review_required").v), creature_check::VISUAL_REVIEW);
    // Counts the keys, so adding one to the report fails here until the test is changed with it.
    EXPECT_EQ(r.size(), 6u);
  }
}

// The report is due at once when all 45 stills are listed and on disk. If files are missing on
// disk, it waits through frame 12000 and is written on 12001 as a failing one. If fewer than 45
// stills were listed by then, the run fails without a report, whether or not those listed are on
// disk.
TEST(CreatureFinish, TheReportWaitsForEveryStillUntilFrameTwelveThousand) {
  struct Case {
    bool on_disk;
    std::size_t files;
    std::uint32_t frame;
    Finish step;
  };
  // Frames 12000 and 12001 stand side by side to fix the limit: the first still waits, the second
  // does not.
  const Case cases[] = {
      {true, 45, 300, Finish::Report},
      {false, 45, 300, Finish::Wait},
      {false, 45, 12000, Finish::Wait},
      {false, 45, 12001, Finish::Report},
      {true, 44, 300, Finish::Wait},
      {true, 44, 12001, Finish::FailWithoutReport},
      {false, 44, 12001, Finish::FailWithoutReport},
  };
  for (const Case& c : cases)
    EXPECT_EQ(creature_check::finish_step(c.on_disk, c.files, 45, c.frame), c.step) << c.files << " " << c.frame;
}

}  // namespace
