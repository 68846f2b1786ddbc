/*
 * Checks the room-picking queries of RoomWatch against hand-written statuses. A test fills the
 * entry list and the shared status list side by side, calls a query with the entries and a count,
 * and compares the index it returns. An index therefore means the same room in both lists. No
 * worker runs here, so the tests change the statuses between two calls without taking the lock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/servers/room_watch.h"

namespace {

using servers::ServerEntry;

// A watch without a worker: the test writes the statuses the worker would have.
struct Watched {
  std::vector<ServerEntry> entries;
  servers::RoomWatch watch{std::make_shared<servers::WatchShared>(), std::make_shared<std::atomic<bool>>(false)};

  // A room answering with players of capacity and a protocol; players < 0: no answer.
  void add(std::uint16_t port, int players, std::uint64_t capacity = 2, std::uint16_t protocol = 7,
           std::optional<Pyramid> mode = std::nullopt) {
    entries.push_back(ServerEntry{"room", "127.0.0.1", port, mode});
    std::optional<network::StatusReply> status;
    if (players >= 0) {
      status.emplace();
      status->players = static_cast<std::uint64_t>(players);
      status->capacity = capacity;
      status->protocol = protocol;
    }
    watch.shared->statuses.push_back(status);
  }
  std::size_t n() const { return entries.size(); }
};

TEST(RoomWatchQueries, PickRoomPrefersAWaitingRoomAndSkipsFullAndIncompatibleOnes) {
  struct Case {
    const char* what;
    std::vector<std::tuple<std::uint16_t, int, std::uint16_t>> rooms;  // port, players, protocol (capacity 2)
    std::optional<std::size_t> picked;
  };
  // Index 2 wins the protocol case although room 0 has a waiting player, because 5 is outside the
  // accepted range and 6 inside it. Port 7793 belongs to duel floor 2, so a search for floor 1
  // passes over its waiting player.
  const std::vector<Case> cases = {
      {"waiting beats an earlier empty room", {{7777, 0, 7}, {7778, 1, 7}}, 1},
      {"empty when nobody waits", {{7777, 0, 7}, {7778, 2, 7}}, 0},
      {"a full room is never picked", {{7777, 2, 7}, {7778, 2, 7}}, std::nullopt},
      {"protocol 5 and 8 are not up", {{7777, 1, 5}, {7778, 0, 8}, {7779, 0, 6}}, 2},
      {"a plain room stands for duel floor 1", {{9000, 1, 7}}, 0},
      {"another floor does not count", {{7793, 1, 7}}, std::nullopt},
      {"a room without an answer does not count", {{7777, -1, 7}}, std::nullopt},
  };
  for (const Case& c : cases) {
    Watched w;
    for (const auto& [port, players, protocol] : c.rooms) w.add(port, players, 2, protocol);
    EXPECT_EQ(w.watch.pick_room(w.entries, w.n(), Pyramid::Duel, 1), c.picked) << c.what;
  }
}

TEST(RoomWatchQueries, OnlyEntriesWithinTheStatusListAndTheCountQualify) {
  Watched w;
  w.add(7777, 2);
  w.add(7778, 1);
  // The count of 1 hides the waiting room at index 1, and room 0 is full with 2 of 2.
  EXPECT_EQ(w.watch.pick_room(w.entries, 1, Pyramid::Duel, 1), std::nullopt);
  w.entries.push_back(ServerEntry{"late", "127.0.0.1", 7779, std::nullopt});  // no status yet
  // Filling room 1 leaves the entry without a status as the sole remaining choice; a query that
  // went by the entry count alone would read past the two statuses.
  w.watch.shared->statuses[1]->players = 2;
  EXPECT_EQ(w.watch.pick_room(w.entries, w.entries.size(), Pyramid::Duel, 1), std::nullopt);
}

TEST(RoomWatchQueries, FirstEmptyRoomTakesLadderRoomsOnly) {
  Watched w;
  w.add(9000, 0);                                                  // plain: never
  w.add(9001, 0, 2, 7, Pyramid::Crossload);                        // listed as crossload's bottom floor
  w.add(7778, 0, 0);                                               // no capacity: not empty
  w.add(7779, 0);
  // Room 0 is passed over here, though pick_room would take a plain room for duel floor 1. Room 2
  // has 0 players of capacity 0, so index 3 is the first match.
  EXPECT_EQ(w.watch.first_empty_room(w.entries, w.n(), Pyramid::Duel, 1), 3u);
  EXPECT_EQ(w.watch.first_empty_room(w.entries, w.n(), Pyramid::Crossload, 2), 1u);
  EXPECT_EQ(w.watch.first_empty_room(w.entries, w.n(), Pyramid::TwoVsTwo, 2), std::nullopt);
}

TEST(RoomWatchQueries, SomeoneWaitingAndTheSummary) {
  Watched w;
  w.add(7777, 2);                      // busy
  w.add(7778, 1);                      // waiting
  w.add(7808, 1, 2, 5);                // crossload, not up: not counted
  w.add(9000, 1);                      // plain: no pyramid
  EXPECT_TRUE(w.watch.someone_waiting(w.entries, w.n(), Pyramid::Duel, 1));
  EXPECT_FALSE(w.watch.someone_waiting(w.entries, w.n(), Pyramid::Crossload, 2));
  const std::vector<servers::PyramidSummary> sum = w.watch.pyramid_summary(w.entries, w.n());
  ASSERT_EQ(sum.size(), 2u) << "no 2v2 server is listed";
  // The 3 adds the 2 players of port 7777 and the 1 of port 7778; the plain room's player is left
  // out. Crossload keeps its own row of zeros because a server of it is listed, even though that
  // one is not up.
  EXPECT_EQ(sum[0], (servers::PyramidSummary{1, 3, 1, Pyramid::Duel}));
  EXPECT_EQ(sum[1], (servers::PyramidSummary{0, 0, 0, Pyramid::Crossload}));
}

TEST(RoomWatchQueries, ChooseAndEntryRooms) {
  Watched w;
  w.add(7777, 0);
  w.add(7778, 1);
  w.add(7779, 1);
  // Prefer-waiting on the bottom floor passes over the current room, then falls back to it.
  EXPECT_EQ(w.watch.choose_room(w.entries, w.n(), Pyramid::Duel, 1, true, 1), 2u);
  w.watch.shared->statuses[2]->players = 2;
  EXPECT_EQ(w.watch.choose_room(w.entries, w.n(), Pyramid::Duel, 1, true, 1), 1u);
  EXPECT_EQ(w.watch.choose_room(w.entries, w.n(), Pyramid::Duel, 1, false, 1), 1u);
  const std::size_t excluded[] = {1};
  EXPECT_EQ(w.watch.pick_entry_room(w.entries, w.n(), Pyramid::Duel, excluded), 0u);
}

TEST(RoomWatchQueries, CandidatesAndCycling) {
  Watched w;
  w.add(7790, 0);
  w.add(7777, 1, 2, 8);  // occupied though not up: still a candidate
  w.add(7778, 0);
  w.add(7779, 2);
  const std::vector<std::size_t> expected{1, 3, 2};  // occupied in list order, then the lowest empty port
  EXPECT_EQ(w.watch.entry_candidates(w.entries, w.n(), Pyramid::Duel), expected);
  // The ring is 1, 3, 2: forward from 2 wraps to 1, and back from 1 wraps to 2. Room 0 is not in
  // it, so cycling from there starts at 1.
  EXPECT_EQ(w.watch.cycle_candidate(w.entries, w.n(), Pyramid::Duel, 2, true), 1u);
  EXPECT_EQ(w.watch.cycle_candidate(w.entries, w.n(), Pyramid::Duel, 1, false), 2u);
  EXPECT_EQ(w.watch.cycle_candidate(w.entries, w.n(), Pyramid::Duel, 0, true), 1u);
  EXPECT_EQ(w.watch.cycle_candidate(w.entries, w.n(), Pyramid::Crossload, 0, true), std::nullopt);

  Watched silent;
  silent.add(7790, -1);
  silent.add(7777, -1);
  // Without answers the first listed entry is offered, although 7777 at index 1 is the lower port.
  EXPECT_EQ(silent.watch.entry_candidates(silent.entries, silent.n(), Pyramid::Duel), std::vector<std::size_t>{0});
}

TEST(RoomWatchQueries, EntryStatusSaysWhetherTheFirstPassEnded) {
  Watched w;
  w.add(7777, 1);
  w.add(7778, -1);
  // A status can arrive before the first pass ends, so the two fields are independent: entry 0 has
  // its answer while probed is still false.
  EXPECT_FALSE(w.watch.entry_status(0).first_pass_done);
  ASSERT_TRUE(w.watch.entry_status(0).status);
  w.watch.shared->probed = true;
  const servers::EntryStatus none = w.watch.entry_status(1);
  EXPECT_FALSE(none.status);
  EXPECT_TRUE(none.first_pass_done);
  EXPECT_FALSE(w.watch.entry_status(9).status);
  EXPECT_EQ(w.watch.snapshot().size(), 2u);
}

}  // namespace
