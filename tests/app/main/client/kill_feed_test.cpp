/*
 * Checks how logged kills and hunt events turn into lines of the on-screen feed. The first tests
 * convert single entries directly; the last runs the mirror system repeatedly over one growing
 * log, where the log in Feedback is the source and the feed in UiState is the result.
 */
#include <gtest/gtest.h>

#include "app/main/client_app.h"
#include "client/play/helpers.h"

namespace {



TEST(KillFeedMirror, LoggedKillsBecomeFeedLines) {
  struct Case {
    KillEntry kill;
    std::uint8_t glyph;
    bool killer_drone, victim_drone;
  } cases[] = {
      {KillEntry{0, 1, 0, false}, 0, false, false},
      {KillEntry{0, 1, 0, true}, 1, false, false},
      {KillEntry{1, 0, 2, false}, 2, false, false},
      {KillEntry{1, 0, 3, false}, 3, true, false},
      {KillEntry{0, 1, 3, false, std::uint8_t{1}}, 3, true, true},
  };
  // The third value picks the glyph, except that a true fourth value turns glyph 0 into 1. Value 3
  // also marks the killer as a drone, and the optional fifth value marks the victim as one.
  for (const Case& c : cases) {
    const kill_feed::FeedEntry e = client::kill_feed_line(c.kill);
    // An entry without a hunt line carries kind 255, apart from the kinds 0 to 2 used by the hunt
    // lines below.
    EXPECT_EQ(e.kind, 255);
    EXPECT_EQ(e.killer, c.kill.killer);
    EXPECT_EQ(e.victim, c.kill.victim);
    EXPECT_EQ(e.glyph, c.glyph);
    EXPECT_EQ(e.killer_drone, c.killer_drone);
    EXPECT_EQ(e.victim_drone, c.victim_drone);
    EXPECT_FALSE(e.killer_name);
  }
  KillEntry named{0, 1, 0, false};
  named.killer_name = "MARROW";
  EXPECT_EQ(client::kill_feed_line(named).killer_name, "MARROW");
}

TEST(KillFeedMirror, HuntLinesKeepTheirKindCreatureAmountAndHunter) {
  const HuntFeedLine lines[] = {{0, 1, 0, 0}, {1, 0, 0, 1}, {2, 0, 350, 0}};
  for (const HuntFeedLine& line : lines) {
    KillEntry kill;
    kill.hunt = line;
    const kill_feed::FeedEntry e = client::kill_feed_line(kill);
    EXPECT_EQ(e.kind, line.kind);
    EXPECT_EQ(e.creature, line.creature);
    EXPECT_EQ(e.banked, line.amount);
    EXPECT_EQ(e.hunter, line.hunter);
    EXPECT_FALSE(e.killer_drone);
  }
}

TEST(KillFeedMirror, EachNewKillOnceNewestFirstAndANewLogStartsOver) {
  ecs::World world;
  world.insert_resource(Feedback{});
  world.insert_resource(ui::UiState{});
  ecs::System mirror = ecs::make_system(client::mirror_kill_feed);
  // Both references are taken once and used to the end. The later reset assigns through this one
  // instead of inserting a new resource, so they keep naming the same objects.
  auto& feedback = world.resource_mut<Feedback>().bypass();
  const auto& feed = world.resource<ui::UiState>().feed;
  play::record_kill(feedback, KillEntry{0, 1, 0, false});
  ecs::run_system(mirror, world);
  ASSERT_EQ(feed.size(), 1u);
  ecs::run_system(mirror, world);  // nothing new: nothing added
  EXPECT_EQ(feed.size(), 1u);
  // Two kills in one frame, the same pair twice: both arrive, in order.
  play::record_kill(feedback, KillEntry{1, 0, 2, false});
  play::record_kill(feedback, KillEntry{1, 0, 2, false});
  ecs::run_system(mirror, world);
  ASSERT_EQ(feed.size(), 3u);
  // Newest first: the repeated pair with glyph 2 sits in front and the very first kill, glyph 0,
  // has moved to the back.
  EXPECT_EQ(feed[0].glyph, 2);
  EXPECT_EQ(feed[2].glyph, 0);
  // Six more: the feed keeps the newest four.
  for (std::uint64_t i = 0; i < 6; ++i) play::record_kill(feedback, KillEntry{i % 2, 1 - i % 2, 0, i == 5});
  ecs::run_system(mirror, world);
  ASSERT_EQ(feed.size(), 4u);
  // Only the last of the six, i == 5, has the flag that gives glyph 1, so finding it in front
  // shows that the oldest lines were dropped.
  EXPECT_EQ(feed[0].glyph, 1);
  // A new match's log: the feed empties.
  feedback = Feedback{};
  ecs::run_system(mirror, world);
  EXPECT_TRUE(feed.empty());
}

}  // namespace
