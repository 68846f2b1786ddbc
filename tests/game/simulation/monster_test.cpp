/*
 * Checks a monster from its data up to its moving body. Small contracts and motion tables built in
 * memory go through load_motion to test acceptance and each way of being refused, while the
 * shipped models are read through model(). The body tests then spawn a Monster, pick a clip with
 * play, and call advance repeatedly, which moves clip time, turns and moves the body and returns
 * the events passed. Pose tests set the time directly and compare capsules with the stored
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "game/simulation/monster.h"
#include "game/world/arena.h"

namespace simulation::monster {
namespace {

constexpr float DT = 1.0f / 144.0f;
constexpr float PI = std::numbers::pi_v<float>;

// The default half-size of 500 m keeps the edges far from a monster that starts at the origin; the
// edge test passes a small one.
world::Arena open_ground(float half = 500) {
  world::Arena arena;
  arena.hx = half;
  arena.hz = half;
  return arena;
}

// A one-zone contract and its motion table: clips given as (name, seconds, loop), every frame's capsule
// from (0, frame cm, 0) to (0, frame cm, -100).
struct TinyClip {
  std::string name;
  float seconds;
  bool loop;
};

// Writes the JSON by hand. The slug is a parameter so that a test can name a monster other than
// the one being loaded, and the clips must be the same list given to tiny_blob for the two to
// agree.
std::string tiny_contract(const std::string& slug, const std::vector<TinyClip>& clips) {
  std::string text = "{\"slug\":\"" + slug + "\",\"bones\":[1,2],\"clips\":[";
  for (std::size_t i = 0; i < clips.size(); ++i) {
    text += (i ? "," : "") + std::string("{\"name\":\"") + clips[i].name + "\",\"seconds\":" +
            std::to_string(clips[i].seconds) + ",\"loop\":" + (clips[i].loop ? "true" : "false") +
            ",\"speed\":0,\"events\":[]}";
  }
  return text + "],\"zones\":[{\"zone\":\"head\",\"radius\":0.5,\"bone\":\"head\"}]}";
}

// Low byte first, in two's complement: -100 becomes 0x9c, 0xff.
void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

// The header takes 10 bytes: four of magic, then three 16-bit numbers. Each clip adds a frame
// count and 12 bytes a frame, so TINY gives 10 + (2 + 31 * 12) + (2 + 16 * 12) = 578 bytes. A
// nonzero frame_bias changes the count and the data together, so the blob stays well formed but
// disagrees with the seconds in the contract.
std::vector<std::uint8_t> tiny_blob(const std::vector<TinyClip>& clips, int frame_bias = 0) {
  std::vector<std::uint8_t> out = {'H', 'M', 'O', 'T'};
  put16(out, 1);
  put16(out, 1);
  put16(out, static_cast<int>(clips.size()));
  for (const TinyClip& c : clips) {
    const int frames = expected_frames(c.seconds) + frame_bias;
    put16(out, frames);
    for (int f = 0; f < frames; ++f) {
      for (int v : {0, f, 0, 0, f, -100}) put16(out, v);
    }
  }
  return out;
}

// One looping clip of 31 frames and one single-play clip of 16. The order matters to the
// broken-data cases, where the message names the clip at which loading stopped.
const std::vector<TinyClip> TINY = {{"idle", 1.0f, true}, {"death", 0.5f, false}};

TEST(MonsterModel, ShippedTablesLoadWithTheirFrameCounts) {
  const std::array<std::pair<MonsterKind, std::size_t>, 2> kinds = {{{MonsterKind::Strider, 987}, {MonsterKind::Matriarch, 514}}};
  for (const auto& [kind, frames] : kinds) {
    const MonsterModel& m = model(kind);
    std::size_t total = 0;
    for (const ClipMotion& motion : m.motion) total += motion.frames;
    EXPECT_EQ(total, frames) << monster_slug(kind);
    // Repeated calls must give the same object, so a model is shared and not loaded anew for each
    // caller.
    EXPECT_EQ(&m, &model(kind));
  }
  EXPECT_EQ(model(MonsterKind::Strider).zones.size(), 25u);
  EXPECT_EQ(model(MonsterKind::Matriarch).zones.size(), 17u);
}

TEST(MonsterModel, ShippedEventsAgreeWithTheTables) {
  // Each stomp's impact has a foot (a leg capsule end) within its radius; the lure hangs by the head.
  for (const char* stomp : {"stomp_l", "stomp_r"}) {
    Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
    const std::size_t clip = *model(MonsterKind::Strider).clip_index(stomp);
    m.play(clip);
    const ClipEvent& impact = model(MonsterKind::Strider).clips[clip].events[0];
    // Setting the time by hand poses the capsules at the very moment of the impact, without moving
    // the body as advance could.
    m.time = impact.t;
    const glm::vec3 at = m.event_point(clip, 0);
    // Starts larger than any real distance, so a model with no leg zone fails the check below.
    float nearest = 1e9f;
    for (const ZoneCapsule& c : m.capsules()) {
      if (model(MonsterKind::Strider).zones[c.zone].name == "leg") nearest = std::min(nearest, glm::distance(c.end, at));
    }
    EXPECT_LT(nearest, impact.radius) << stomp;
  }
  // The bite lands in front of the body at a hunter's height.
  Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  const std::size_t strike = *model(MonsterKind::Strider).clip_index("strike");
  const glm::vec3 bite = m.event_point(strike, 0);
  // At yaw 0 the monster faces -Z, so a negative z is in front of it.
  EXPECT_LT(bite.z, 0.0f);
  EXPECT_LT(bite.y, 8.0f);
  m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  const glm::vec3 lure = (m.capsules()[0].start + m.capsules()[0].end) * 0.5f;
  EXPECT_LT(glm::distance(lure, head_point(m)), 6.0f);
}

TEST(MonsterModel, ExpectedFrames) {
  // Thirty frames a second plus the one at time zero: 3.2 s gives 96 + 1 = 97 and 8 s gives 240 +
  // 1 = 241. Negative and NaN lengths count as zero length and give one frame.
  const std::array<std::pair<float, int>, 5> rows = {{{0.0f, 1}, {3.2f, 97}, {8.0f, 241}, {-1.0f, 1}, {NAN, 1}}};
  for (const auto& [seconds, frames] : rows) EXPECT_EQ(expected_frames(seconds), frames) << seconds;
}

TEST(MonsterModel, TinyModelLoads) {
  const std::vector<std::uint8_t> blob = tiny_blob(TINY);
  const MonsterModel m = load_motion(MonsterKind::Strider, tiny_contract("strider", TINY), blob);
  ASSERT_EQ(m.clips.size(), 2u);
  EXPECT_EQ(m.motion[0].frames, 31);
  // With a single zone, sample 5 is frame 5. Component 4 is the y of the capsule's end, which
  // tiny_blob sets to the frame number in centimetres.
  EXPECT_EQ(m.motion[0].samples[5][4], 5);
}

using MonsterModelDeath = ::testing::Test;

TEST(MonsterModelDeath, BrokenDataEndsWithTheSlug) {
  const std::string contract = tiny_contract("strider", TINY);
  const std::vector<std::uint8_t> good = tiny_blob(TINY);
  // Each case runs in a child process, since a refusal ends the program. The message is a pattern
  // searched for in the error output, so part of the text is enough.
  const auto ends = [&](std::vector<std::uint8_t> blob, const std::string& contract_text, const std::string& message) {
    EXPECT_EXIT(load_motion(MonsterKind::Strider, contract_text, blob), ::testing::ExitedWithCode(fatal::FATAL_STATUS),
                message);
  };
  // Nine bytes are one short of the header, so the file is refused although its magic is right.
  ends(std::vector<std::uint8_t>(good.begin(), good.begin() + 9), contract, "strider.motion.bin: not an HMOT file");
  std::vector<std::uint8_t> magic = good;
  magic[0] = 'X';
  ends(magic, contract, "not an HMOT file");
  std::vector<std::uint8_t> version = good;
  // Byte 4 is the low byte of the version, straight after the four bytes of magic.
  version[4] = 2;
  ends(version, contract, "unknown version");
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  ends(trailing, contract, "strider.motion.bin: trailing bytes");
  // The missing byte belongs to the last clip, so death is named and idle has already been read.
  ends(std::vector<std::uint8_t>(good.begin(), good.end() - 1), contract, "strider.motion.bin: death truncated");
  // Idle is written with 32 frames where its 1.0 s calls for 31.
  ends(tiny_blob(TINY, 1), contract, "strider.motion.bin: idle frame count");
  ends(good, tiny_contract("matriarch", TINY), "strider.json names another monster");
  ends(good, "{\"slug\":", "strider.json: ");
}

TEST(MonsterModelDeath, LoopingClipOfOneFrameIsRefused) {
  // Sampled modulo (frames - 1) and timed modulo its length, such a clip would divide by zero.
  const std::vector<TinyClip> clips = {{"idle", 0.0f, true}, {"death", 0.5f, false}};
  EXPECT_EXIT(load_motion(MonsterKind::Strider, tiny_contract("strider", clips), tiny_blob(clips)),
              ::testing::ExitedWithCode(fatal::FATAL_STATUS), "strider.motion.bin: idle loops on fewer than two frames");
  // A one-shot clip of one frame is fine.
  const std::vector<TinyClip> still = {{"idle", 1.0f, true}, {"death", 0.0f, false}};
  // Nothing divides by the frame count or the length here, because a clip that does not loop is
  // held at its last frame.
  EXPECT_EQ(load_motion(MonsterKind::Strider, tiny_contract("strider", still), tiny_blob(still)).motion[1].frames, 1);
}

TEST(MonsterBody, YawStaysWrappedAndKeepsTurningForever) {
  // Days of one-way turning: an unwrapped yaw of 3e5 rad turns less than a float's spacing per tick.
  const world::Arena arena = open_ground();
  Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  m.yaw = 300000.0f;
  m.heading = m.yaw + 1.0f;
  m.advance(arena, DT);
  EXPECT_GE(m.yaw, -PI);
  EXPECT_LT(m.yaw, PI);
  // A minute at about 1.047 rad/s is some ten full turns, so the yaw crosses the wrap from PI to
  // -PI many times.
  for (int i = 0; i < 144 * 60; ++i) {
    const float before = m.yaw;
    m.heading = m.yaw + 1.0f;  // always ahead: one-way turning
    m.advance(arena, DT);
    ASSERT_GE(m.yaw, -PI);
    ASSERT_LT(m.yaw, PI);
    // The difference is wrapped too: on the step that crosses PI the raw one is close to -2 PI,
    // though the body turned by only about 0.0073 rad.
    ASSERT_NEAR(wrap_angle(m.yaw - before), 1.0471976f * DT, 1e-5f) << i;
  }
}

TEST(MonsterBody, WrapAngle) {
  const std::array<std::pair<float, float>, 6> rows = {
      {{0, 0}, {PI, -PI}, {-3.14159f, -3.14159f}, {3 * PI, -PI}, {2 * PI + 0.5f, 0.5f}, {-0.5f, -0.5f}}};
  // The range includes -PI but not PI, so PI and 3 PI both come out as -PI.
  for (const auto& [in, out] : rows) EXPECT_NEAR(wrap_angle(in), out, 1e-5f) << in;
  for (float x = -50; x < 50; x += 0.37f) {
    EXPECT_GE(wrap_angle(x), -PI);
    EXPECT_LT(wrap_angle(x), PI);
  }
}

TEST(MonsterBody, OneShotEventsFireAtTheirMoment) {
  // An event exactly at the step's start does not fire; one exactly at its end does.
  const world::Arena arena = open_ground();
  Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  const std::size_t call = *model(MonsterKind::Strider).clip_index("call");
  m.play(call);
  // One step before the event's moment at 1.35 s.
  m.time = 1.35f - DT;
  EXPECT_EQ(m.advance(arena, DT).size(), 1u);  // reaches 1.35 exactly: fires
  EXPECT_TRUE(m.advance(arena, DT).empty());   // starts at 1.35: does not fire again
  m.play(call);
  m.time = 1.0f;
  const auto events = m.advance(arena, 4.0f);  // past the end: the event fires once, then rest
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "call");
  EXPECT_EQ(m.clip, resting_clip(MonsterKind::Strider));
  // The time left over from the long step is dropped: the resting clip starts at zero.
  EXPECT_EQ(m.time, 0.0f);
}

TEST(MonsterBody, PlayDamageFlinch) {
  const world::Arena arena = open_ground();
  Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  const MonsterModel& model_ = model(MonsterKind::Strider);
  m.time = 3.0f;
  m.play(resting_clip(MonsterKind::Strider));
  EXPECT_EQ(m.time, 3.0f);  // the playing loop keeps its time
  const std::size_t strike = *model_.clip_index("strike");
  m.play(strike);
  m.time = 1.0f;
  m.play(strike);
  EXPECT_EQ(m.time, 0.0f);  // a one-shot restarts
  // Negative damage neither heals nor hurts. The result is true only for the hit that kills, as
  // the 2400 below shows, and false for later hits on the dead body.
  EXPECT_FALSE(m.take_damage(-50));
  EXPECT_EQ(m.hp, 2400);
  EXPECT_TRUE(m.flinch());
  for (int i = 0; i < 3 * 144; ++i) m.advance(arena, DT);
  EXPECT_FALSE(m.flinch());
  // With the loop above this makes 578 steps, just over 4 s. A second flinch is refused after 3 s
  // and allowed by now; the two extra steps absorb rounding in the timer.
  for (int i = 0; i < 144 + 2; ++i) m.advance(arena, DT);
  EXPECT_TRUE(m.flinch());
  EXPECT_TRUE(m.take_damage(2400));
  EXPECT_EQ(m.hp, 0.0f);
  EXPECT_TRUE(m.is_dead());
  EXPECT_FALSE(m.take_damage(10));
  EXPECT_FALSE(m.flinch());
  // A dead monster ignores play, so no later order can bring it back out of its death.
  m.play(strike);
  EXPECT_TRUE(m.is_dead());
}

TEST(MonsterBody, MatriarchDeathLandsAndDeadForCounts) {
  const world::Arena arena = open_ground();
  Monster m = Monster::spawn(MonsterKind::Matriarch, {0, 0, 0}, 0);
  // Raised before the kill so that the body has a height to fall from.
  m.altitude = 14;
  m.take_damage(5000);
  int ticks = 0;
  while (m.time < 2.3f) {
    m.advance(arena, DT);
    ++ticks;
  }
  // By 2.3 s into the death clip the body must have come down from 14 m to its resting height.
  EXPECT_NEAR(m.position.y, 0.95f, 1e-4f);
  while (m.time < 3.5f) {
    EXPECT_EQ(m.dead_for, 0.0f);
    m.advance(arena, DT);
  }
  EXPECT_EQ(m.dead_for, 0.0f);  // the step that finished the clip does not count
  m.advance(arena, DT);
  EXPECT_NEAR(m.dead_for, DT, 1e-7f);
}

TEST(MonsterBody, EdgeHoldsTenMetresInside) {
  // The limit is the half-size less 10 m, but not below zero: 100 gives 90, while 8 would give -2
  // and is held at 0.
  for (const auto& [half, limit] : std::array<std::pair<float, float>, 2>{{{100, 90}, {8, 0}}}) {
    const world::Arena arena = open_ground(half);
    Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, PI / 2);  // facing -X
    m.play(*model(MonsterKind::Strider).clip_index("walk"));
    // Forty seconds is long enough to reach the limit and then keep pushing against it.
    for (int i = 0; i < 144 * 40; ++i) m.advance(arena, DT);
    EXPECT_NEAR(m.position.x, -limit, 1e-4f) << half;
  }
}

TEST(MonsterBody, DiveReachesTheTargetAtTheTalons) {
  // The coarse steps matter: at 0.3 s the moment of the talons falls inside a step, yet the body
  // must be on the target when the event is reported.
  for (float dt : {DT, 0.05f, 0.3f}) {
    const world::Arena arena = open_ground();
    Monster m = Monster::spawn(MonsterKind::Matriarch, {0, 9, 0}, 0);
    ASSERT_TRUE(m.start_dive({20, 1, -30}));
    bool talons = false;
    while (!talons) {
      // Once set, the flag stays set for the rest of the step's events.
      for (const MonsterEvent& e : m.advance(arena, dt)) talons = talons || e.name == "talons";
      if (!talons) {
        // As long as the talons have not been reported, the clip may not have run past their
        // moment at 1.85 s.
        EXPECT_LT(m.time, 1.85f + 1e-4f);
      }
    }
    EXPECT_NEAR(glm::distance(m.position, glm::vec3(20, 1, -30)), 0.0f, 1e-4f) << dt;
  }
}

TEST(MonsterPose, SamplingRules) {
  Monster m = Monster::spawn(MonsterKind::Strider, {0, 0, 0}, 0);
  const MonsterModel& mm = model(MonsterKind::Strider);
  // Samples are stored frame by frame, with all zones of a frame together: in the Strider's 25
  // zones, frame 239 of zone 4 is at 239 * 25 + 4 = 5979. The first three numbers are the
  // capsule's start, turned from centimetres to metres.
  const auto sample_of = [&](std::size_t clip, std::size_t frame, std::size_t zone) {
    const Sample& s = mm.motion[clip].samples[frame * mm.zones.size() + zone];
    return glm::vec3(s[0], s[1], s[2]) / 100.0f;
  };
  // Time 0: frame 0 exactly; idle at 8.0 s equals 0 s.
  EXPECT_EQ(m.capsules()[4].start, sample_of(m.clip, 0, 4));
  m.time = 8.0f;
  EXPECT_NEAR(glm::distance(m.capsules()[4].start, sample_of(m.clip, 0, 4)), 0.0f, 1e-4f);
  m.time = 7.99f;  // frame 239.7: between 239 and frame 0
  // The blend goes to frame 0 and not to frame 240, because a loop wraps after frames - 1
  // intervals. The weight is the fraction of the way, 0.7.
  const glm::vec3 blend = glm::mix(sample_of(m.clip, 239, 4), sample_of(m.clip, 0, 4), 239.7f - 239.0f);
  EXPECT_NEAR(glm::distance(m.capsules()[4].start, blend), 0.0f, 1e-3f);
  // A one-shot past its end gives the last frame, before its start the first.
  const std::size_t strike = *mm.clip_index("strike");
  m.play(strike);
  m.time = 99;
  EXPECT_NEAR(glm::distance(m.capsules()[4].start, sample_of(strike, mm.motion[strike].frames - 1u, 4)), 0.0f, 1e-5f);
  m.time = -3;
  EXPECT_NEAR(glm::distance(m.capsules()[4].start, sample_of(strike, 0, 4)), 0.0f, 1e-5f);
  // Facing -X: the authored front (-Z) lands on the -X side.
  Monster turned = Monster::spawn(MonsterKind::Strider, {5, 0, 5}, PI / 2);
  // The head must be over a metre ahead of the spawn point; a turn in the wrong direction would
  // put it on the +X side.
  EXPECT_LT(head_point(turned).x, 5.0f - 1.0f);
  EXPECT_NEAR(head_point(turned).z, 5.0f, 1.0f);
}

TEST(MonsterPose, ZoneMultipliers) {
  struct Row {
    MonsterKind kind;
    const char* zone;
    float multiplier;
  };
  const std::array<Row, 9> rows = {{{MonsterKind::Strider, "lure", 5.0f},
                                    {MonsterKind::Matriarch, "crop", 5.0f},
                                    {MonsterKind::Strider, "crop", 1.0f},
                                    {MonsterKind::Matriarch, "lure", 1.0f},
                                    {MonsterKind::Strider, "head", 1.5f},
                                    {MonsterKind::Strider, "body", 0.8f},
                                    {MonsterKind::Matriarch, "wing", 0.4f},
                                    {MonsterKind::Strider, "leg", 0.5f},
                                    {MonsterKind::Strider, "spine", 1.0f}}};
  // Each weak spot belongs to one kind: a lure is worth 5 on the Strider and 1 on the Matriarch. A
  // name without an entry, such as spine, also gives 1.
  for (const Row& r : rows) EXPECT_EQ(zone_multiplier(r.kind, r.zone), r.multiplier) << r.zone;
  // The Strider's tail and abdomen capsules count as body.
  EXPECT_EQ(model(MonsterKind::Strider).zones[11].name, "body");
  EXPECT_EQ(model(MonsterKind::Strider).zones[12].name, "body");
}

}  // namespace
}  // namespace simulation::monster
