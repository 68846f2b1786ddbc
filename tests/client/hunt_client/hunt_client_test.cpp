/*
 * Tests how a client takes in hunt states from the network and turns them into creature poses and
 * HUD values. first_snapshot starts a HuntSnapshots, and merge_creature_keys moves its current
 * state to previous, returns the new feed lines and notes which monster kinds were hurt.
 * creature_poses and hud_values then read those snapshots at a given time, so the tests pass in
 * their own instants instead of a clock. The last test covers the upload budget, which depends on
 * the frame count of a live hunt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/hunt_client/hunt_client.h"
#include "game/simulation/monster.h"

namespace {

namespace ndm = network_deathmatch;
using hunt_client::HuntSnapshots;

// Starts at 1000 s, so an earlier time such as at(-1) is still a positive 999 s.
network::Instant at(double seconds) { return network::add_seconds(network::Instant{1000, 0}, seconds); }

// Defaults to a living monster with full health, so that a case names just what it changes.
ndm::MonsterWire monster(std::uint8_t kind, glm::vec3 p, float heading = 0.0f, float health = 1.0f, bool dying = false) {
  ndm::MonsterWire m;
  m.kind = kind;
  m.position = {p.x, p.y, p.z};
  m.heading = heading;
  m.health = health;
  m.dying = dying;
  return m;
}

ndm::HuntWire with_monsters(std::vector<ndm::MonsterWire> list) {
  ndm::HuntWire w;
  w.monsters = std::move(list);
  return w;
}

// Two states one second apart, seen at `seen` seconds after the second.
std::vector<actors::creature::CreaturePose> poses(ndm::MonsterWire before, ndm::MonsterWire after, double seen, double interval = 1.0) {
  // The first state has no previous one; the merge below makes it the previous. A negative
  // interval makes the second state arrive before the first.
  HuntSnapshots s = hunt_client::first_snapshot(with_monsters({before}), at(0));
  hunt_client::merge_creature_keys(s, with_monsters({after}), at(interval));
  std::vector<actors::creature::CreaturePose> out;
  hunt_client::creature_poses(s, at(interval + seen), out);
  return out;
}

TEST(HuntIntake, NewFeedLinesAreAMultisetDifference) {
  const ndm::HuntLine a = ndm::Banked{1, 20};
  const ndm::HuntLine b = ndm::HunterKilledMonster{wire::MonsterKind::Strider, 2};
  const ndm::HuntLine c = ndm::MonsterKilledHunter{wire::MonsterKind::Matriarch, 3};
  ndm::HuntWire first;
  first.feed = {a, b};
  HuntSnapshots s = hunt_client::first_snapshot(std::move(first), at(0));
  // Nothing to blend with and nothing to compare health with until a second state arrives.
  EXPECT_FALSE(s.previous);
  EXPECT_FALSE(s.last_hurt[0]);
  ndm::HuntWire next;
  // The seen lines are a and b. One a is used up by the seen one, so the second a and c are new; a
  // plain set would lose the repeated a.
  next.feed = {a, a, c};
  const std::vector<ndm::HuntLine> fresh = hunt_client::merge_creature_keys(s, std::move(next), at(1));
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(std::get<ndm::Banked>(fresh[0]).amount, 20);
  EXPECT_EQ(std::get<ndm::MonsterKilledHunter>(fresh[1]).victim, 3u);
  // The seen lines are replaced by the latest feed of three, not added to; b has dropped out.
  EXPECT_EQ(s.seen_lines.size(), 3u);
  ASSERT_TRUE(s.previous);
  EXPECT_EQ(s.previous->feed.size(), 2u);
}

TEST(HuntIntake, AHealthDropMarksItsKindHurtAtTheArrival) {
  HuntSnapshots s = hunt_client::first_snapshot(with_monsters({monster(0, {}, 0, 0.8f), monster(1, {}, 0, 0.5f)}), at(0));
  hunt_client::merge_creature_keys(s, with_monsters({monster(0, {}, 0, 0.7f), monster(1, {}, 0, 0.5f)}), at(2));
  ASSERT_TRUE(s.last_hurt[0]);
  // The time stored is the arrival of the state that showed the drop from 0.8 to 0.7.
  EXPECT_EQ(s.last_hurt[0]->tv_sec, at(2).tv_sec);
  EXPECT_FALSE(s.last_hurt[1]) << "equal health is no hurt";
  // NaN compares false with every number, so going from 0.5 to NaN does not count as a drop.
  hunt_client::merge_creature_keys(s, with_monsters({monster(0, {}, 0, 0.9f), monster(1, {}, 0, NAN)}), at(3));
  EXPECT_EQ(s.last_hurt[0]->tv_sec, at(2).tv_sec) << "rising health leaves it";
  EXPECT_FALSE(s.last_hurt[1]);
}

TEST(CreaturePoses, BlendOneIntervalBehindWithinReachAndNotAcrossADeath) {
  struct Case {
    const char* what;
    ndm::MonsterWire before, after;
    double seen, interval;
    glm::vec3 expected;
  };
  // Poses run one interval behind: the share of the way is the time since the latest arrival
  // divided by the interval, held between 0 and 1. So 0.5 s of 1 s is halfway, 2 s stays at the
  // latest pose and -0.5 s at the previous. Too short or negative an interval skips the blend, as
  // does a jump of about 20 m, a change of kind or a death in between.
  const std::vector<Case> cases = {
      {"half the interval: halfway", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), 0.5, 1.0, {5, 0, 0}},
      {"twice the interval: the latest", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), 2.0, 1.0, {10, 0, 0}},
      {"arrival: the previous pose", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), 0.0, 1.0, {0, 0, 0}},
      {"19.5 m: blended", monster(0, {0, 0, 0}), monster(0, {19.5f, 0, 0}), 0.5, 1.0, {9.75f, 0, 0}},
      {"20.5 m: at once", monster(0, {0, 0, 0}), monster(0, {20.5f, 0, 0}), 0.5, 1.0, {20.5f, 0, 0}},
      {"dying now: at once", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}, 0, 0, true), 0.5, 1.0, {10, 0, 0}},
      {"dead in both: blended", monster(0, {0, 0, 0}, 0, 0, true), monster(0, {10, 0, 0}, 0, 0, true), 0.5, 1.0, {5, 0, 0}},
      {"another kind: no match", monster(1, {0, 0, 0}), monster(0, {10, 0, 0}), 0.5, 1.0, {10, 0, 0}},
      {"states 1 ms apart: the latest", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), 0.0, 0.001, {10, 0, 0}},
      {"seen before the latest arrived: the previous pose", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), -0.5, 1.0, {0, 0, 0}},
      {"the latest arrived before the previous: the latest", monster(0, {0, 0, 0}), monster(0, {10, 0, 0}), 0.5, -1.0, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto out = poses(c.before, c.after, c.seen, c.interval);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_NEAR(glm::distance(out[0].position, c.expected), 0.0f, 1e-3f) << c.what;
  }
  // The heading turns the short way, through pi.
  const auto turned = poses(monster(0, {}, 3.1f), monster(0, {}, -3.1f), 0.5);
  // The short way from 3.1 to -3.1 passes pi, while a plain mean would give 0. Pi and -pi are the
  // same heading, so the sign is dropped.
  EXPECT_NEAR(std::fabs(turned[0].yaw), 3.1415927f, 1e-3f);
}

TEST(CreaturePoses, ClipsRunOnFromTheStateAndSlotsStopAt255) {
  const simulation::monster::MonsterModel& strider = simulation::monster::model(MonsterKind::Strider);
  std::optional<std::size_t> looping, once;
  // Picks the first clip of each sort from the model itself, so the test does not hang on the
  // order of its clips.
  for (std::size_t i = 0; i < strider.clips.size(); ++i) {
    if (strider.clips[i].looping && !looping) looping = i;
    if (!strider.clips[i].looping && !once) once = i;
  }
  // Both must exist before they are dereferenced below.
  ASSERT_TRUE(looping && once);
  const float loop_len = strider.clips[*looping].seconds;
  const float once_len = strider.clips[*once].seconds;

  ndm::MonsterWire loop = monster(0, {});
  loop.clip = static_cast<std::uint8_t>(*looping);
  // Drawn 0.3 s later, the time is 0.2 s past the end: the looping clip starts over at 0.2, the
  // one-shot stays at its full length.
  loop.clip_time = loop_len - 0.1f;
  ndm::MonsterWire shot = monster(0, {});
  shot.clip = static_cast<std::uint8_t>(*once);
  shot.clip_time = once_len - 0.1f;
  ndm::MonsterWire lost = monster(0, {});
  // One past the last valid index. A clip number out of range falls back to a resting clip of the
  // kind, at time 0.
  lost.clip = static_cast<std::uint8_t>(strider.clips.size());
  ndm::MonsterWire lost_flyer = monster(1, {});
  lost_flyer.clip = 255;
  std::vector<ndm::MonsterWire> many{loop, shot, lost, lost_flyer};
  // Keeps the four special monsters in front and fills up to 300 with plain ones.
  many.resize(300, monster(0, {}));
  const HuntSnapshots s = hunt_client::first_snapshot(with_monsters(many), at(0));
  std::vector<actors::creature::CreaturePose> out;
  // With a single snapshot there is nothing to blend, yet the clip times still run on from its
  // arrival.
  hunt_client::creature_poses(s, at(0.3), out);
  ASSERT_EQ(out.size(), 300u);
  EXPECT_EQ(out[0].clip, strider.clips[*looping].name);
  EXPECT_NEAR(out[0].clip_time, 0.2f, 1e-3f) << "a looping clip wraps";
  EXPECT_EQ(out[1].clip_time, once_len) << "a one-shot clip holds its last frame";
  EXPECT_EQ(out[2].clip, "idle");
  EXPECT_EQ(out[2].clip_time, 0.0f);
  EXPECT_EQ(out[3].clip, "hover");
  EXPECT_EQ(out[3].kind, MonsterKind::Matriarch);
  EXPECT_EQ(out[254].slot, 254);
  EXPECT_EQ(out[255].slot, 255);
  // Creatures from index 255 on share the last slot; a byte that wrapped round would give 43 here.
  EXPECT_EQ(out[299].slot, 255);
}

TEST(HuntHud, ActionStatusAndPadLine) {
  ndm::HuntWire w;
  w.me.carrying = 12;
  w.me.banked = 340;
  // Both are under way at once, and extracting wins although looting is further along.
  w.me.extracting = 0.25f;
  w.me.looting = 0.9f;
  HuntSnapshots s = hunt_client::first_snapshot(std::move(w), at(0));
  hunt_client::HudValues v = hunt_client::hud_values(s, std::nullopt, false, {}, at(0));
  EXPECT_EQ(v.action, "EXTRACTING");
  EXPECT_FLOAT_EQ(v.progress, 0.25f);
  EXPECT_EQ(v.status, " HUNT / VIREZUV EDERA   CARRYING 12\n   BANKED 340");
  EXPECT_EQ(v.pad, "") << "no view of the hunter, no pad line";
  // With extracting back at zero, looting shows. The current state is changed in place, so no
  // merge is needed.
  s.current.me.extracting = 0.0f;
  s.current.me.looting = 1.0f;
  v = hunt_client::hud_values(s, std::nullopt, false, {}, at(0));
  EXPECT_EQ(v.action, "LOOTING");
  EXPECT_FLOAT_EQ(v.progress, 1.0f);

  struct Pad {
    glm::vec3 hunter;
    float yaw;
    const char* text;
  };
  // A compass sector is 45 degrees wide and reaches 22.5 degrees to either side. The last two
  // cases stand just beyond that edge, at 0.51 of a sector, and just within it, at 0.49.
  const float eighth = 3.1415927f / 4.0f;
  // North is towards -z and east towards +x, seen from the hunter to the pad at the origin. Up to
  // 3.5 m counts as on the pad, and 3.6 m is shown rounded as 4.
  const std::vector<Pad> pads = {
      {{0, 0, 3.5f}, 0.0f, "ON THE PAD"},
      {{0, 0, 3.6f}, 0.0f, "PAD 4 M  N  ^"},
      {{-10, 0, 0}, 0.0f, "PAD 10 M  E  >"},
      {{0, 0, 10}, 1.5707964f, "PAD 10 M  N  >"},  // facing west: the arrow turns with the view, the compass word not
      {{0, 0, -10}, 0.0f, "PAD 10 M  S  v"},
      {{-10 * std::sin(eighth * 0.51f), 0, 10 * std::cos(eighth * 0.51f)}, 0.0f, "PAD 10 M  NE  /"},
      {{-10 * std::sin(eighth * 0.49f), 0, 10 * std::cos(eighth * 0.49f)}, 0.0f, "PAD 10 M  N  ^"},
  };
  for (const Pad& p : pads) EXPECT_EQ(hunt_client::pad_text({0, 0, 0}, {p.hunter, p.yaw}), p.text) << p.text;
}

TEST(HuntHud, MonsterRowsNearOrRecentlyHurt) {
  // One monster on each side of the 150 m limit. The healths 1.4 here and -0.2 below lie outside
  // the range and must be shown as 1 and 0.
  HuntSnapshots s = hunt_client::first_snapshot(with_monsters({monster(0, {149, 0, 0}, 0, 1.4f), monster(1, {151, 0, 0}, 0, 0.9f)}), at(0));
  const hunt_client::HunterView hunter{{0, 0, 0}, 0.0f};
  hunt_client::HudValues v = hunt_client::hud_values(s, hunter, false, {}, at(0));
  EXPECT_TRUE(v.monsters[0].shown);
  EXPECT_EQ(v.monsters[0].health, 1.0f);
  EXPECT_FALSE(v.monsters[1].shown) << "151 m away and never hurt";
  // The far monster drops from 0.9 to 0.8 at 1 s, which lists it for some seconds despite its
  // distance: still at 5.5 s, no longer at 6.5 s.
  hunt_client::merge_creature_keys(s, with_monsters({monster(0, {149, 0, 0}, 0, -0.2f), monster(1, {151, 0, 0}, 0, 0.8f)}), at(1));
  v = hunt_client::hud_values(s, hunter, false, {}, at(5.5));
  EXPECT_TRUE(v.monsters[1].shown) << "hurt 4.5 s ago";
  EXPECT_EQ(v.monsters[0].health, 0.0f);
  EXPECT_FALSE(hunt_client::hud_values(s, hunter, false, {}, at(6.5)).monsters[1].shown);
  // This monster is near and was hurt just now, so nothing but the hunter being down can hide it.
  EXPECT_FALSE(hunt_client::hud_values(s, hunter, true, {}, at(1)).monsters[0].shown) << "a down hunter sees no rows";
  s.current.monsters[0].dying = true;
  EXPECT_FALSE(hunt_client::hud_values(s, hunter, false, {}, at(1)).monsters[0].shown) << "a dead monster is never listed";
}

}  // namespace

// Uploads are unlimited until frame 30 of a live hunt, capped at 48 MiB from then on, and unlimited
// again the frame the hunt stops being live; the budget is written only on those changes.
TEST(UploadPacing, CappedFromFrame30OfALiveHuntOnly) {
  struct Case {
    bool live;
    std::uint32_t frame;
    bool limited;
    // Two layers: an empty outer optional means no write, while a filled one holding an empty
    // inner optional means writing an unlimited budget.
    std::optional<std::optional<std::uint64_t>> write;
  } cases[] = {
      {true, 29, false, std::nullopt},
      {true, 30, false, std::optional<std::uint64_t>(0x3000000)},
      {true, 31, true, std::nullopt},
      {true, 29, true, std::optional<std::uint64_t>()},  // a wrapped counter below 30 again
      {false, 30, true, std::optional<std::uint64_t>()},  // leaving the hunt
      {false, 500, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hunt_client::paced_budget(c.live, c.frame, c.limited), c.write) << c.live << " " << c.frame << " " << c.limited;
  // 48 * 1024 * 1024, the same number as 0x3000000 above.
  EXPECT_EQ(hunt_client::PACED_UPLOAD_BYTES, 50331648u);
}
