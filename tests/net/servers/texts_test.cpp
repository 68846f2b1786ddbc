/*
 * Checks the functions that turn server entries and room statuses into ladder slots, labels,
 * status lines, addresses and selections. An entry's port decides its slot first, and its listed
 * mode counts on a port outside the ladder. The functions that choose a room or pyramid build on
 * those slots and match a status to an entry by index. The address checks change environment
 * variables, which the whole test process shares.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "game/ladder/ladder.h"
#include "net/servers/texts.h"

namespace {

using servers::ServerEntry;

ServerEntry entry(std::uint16_t port, std::optional<Pyramid> mode = std::nullopt, std::string name = "Room") {
  return ServerEntry{std::move(name), "127.0.0.1", port, mode};
}

network::StatusReply reply(std::uint64_t players, std::uint64_t capacity, std::uint16_t protocol = 7,
                           MapId map = MapId::Courtyard) {
  network::StatusReply r;
  r.players = players;
  r.capacity = capacity;
  r.protocol = protocol;
  r.map = map;
  return r;
}

TEST(EntrySlot, LadderPortsListedPyramidsAndPlainServers) {
  // A slot reads pyramid, floor, room. Duel floor 1 has the 16 ports 7777 to 7792, so 7793 opens
  // floor 2; crossload starts at 7808 and 2v2 at 7823, both on floor 2. Port 7838 is past the last
  // block and gives pyramid 3 with no floor or room. On port 9000 the mode gives the pyramid's
  // bottom floor, while on 7777 the mode is ignored.
  const struct {
    std::uint16_t port;
    std::optional<Pyramid> mode;
    LadderSlot slot;
  } cases[] = {
      {7777, std::nullopt, {0, 1, 1}},   {7792, std::nullopt, {0, 1, 16}}, {7793, std::nullopt, {0, 2, 1}},
      {7807, std::nullopt, {0, 5, 1}},   {7808, std::nullopt, {1, 2, 1}},  {7822, std::nullopt, {1, 5, 1}},
      {7823, std::nullopt, {2, 2, 1}},   {7837, std::nullopt, {2, 5, 1}},  {7838, std::nullopt, {3, 0, 0}},
      {9000, Pyramid::TwoVsTwo, {2, 2, 1}}, {9000, Pyramid::Duel, {0, 1, 1}}, {7777, Pyramid::TwoVsTwo, {0, 1, 1}},
  };
  for (const auto& k : cases) EXPECT_EQ(servers::entry_slot(entry(k.port, k.mode)), k.slot) << k.port;
  EXPECT_EQ(servers::room_label({entry(9000, Pyramid::TwoVsTwo)}, 0), "2V2 \u00b7 THE 8 / ROOM 1");
  // 7795 is 7793 + 2, hence room 3 of floor 2; duel gets no pyramid prefix.
  EXPECT_EQ(servers::room_label({entry(7795)}, 0), "THE 8 / ROOM 3");
  EXPECT_EQ(servers::room_label({entry(9000, std::nullopt, "Home")}, 0), "Home");
  EXPECT_EQ(servers::room_label({entry(9000)}, 1), "");
}

TEST(StepSelection, StaysAmongOnePyramidsEntryRoomsOrAmongPlainServers) {
  servers::ServerList list;
  // 0: duel floor 1, 1: plain, 2: duel floor 2, 3: payload, 4: duel floor 1 (listed), 5: plain
  list.entries = {entry(7777), entry(9000), entry(7793), entry(7808), entry(9100, Pyramid::Duel), entry(9200)};
  // From 4 forward the step wraps to 0, and the plain rooms, the duel floor 2 room and room 3 are
  // no stops on the way. The plain rooms 1 and 5 form their own ring. A selection of 99, outside
  // the list, lands on the last entry.
  const struct {
    std::size_t from;
    bool forward;
    std::size_t to;
  } cases[] = {{4, true, 0}, {0, true, 4}, {0, false, 4}, {1, true, 5}, {5, true, 1}, {1, false, 5}, {99, true, 5}};
  for (const auto& k : cases) {
    list.selected = k.from;
    servers::step_selection(list, k.forward);
    EXPECT_EQ(list.selected, k.to) << k.from << (k.forward ? " forward" : " back");
  }
  servers::ServerList alone;
  alone.entries = {entry(9000)};
  servers::step_selection(alone, true);
  EXPECT_EQ(alone.selected, 0u);
}

TEST(BusiestPyramid, WaitingRoomsThenBusyRoomsThenDuel) {
  const std::vector<ServerEntry> entries = {entry(7777), entry(7778), entry(7823), entry(7824)};
  const struct {
    servers::Statuses statuses;
    std::uint8_t pyramid;
  } cases[] = {
      {{reply(1, 2), std::nullopt, reply(1, 4), std::nullopt}, 0},   // one waiting each: duel
      {{reply(1, 2), std::nullopt, reply(1, 4), reply(1, 4)}, 2},    // two waiting 2v2 rooms
      {{reply(2, 2), std::nullopt, reply(2, 4), reply(3, 4)}, 2},    // no one waiting: more busy rooms
      {{reply(1, 2, 8), std::nullopt, reply(1, 4), std::nullopt}, 2}, // a room on another protocol is not up
      {{}, 0},
  };
  // A room without a status adds nothing, so with equal counts or none at all the answer is duel,
  // 0.
  for (const auto& k : cases) EXPECT_EQ(servers::busiest_pyramid(entries, k.statuses), k.pyramid);
  // 255 means that no listed server belongs to a pyramid.
  EXPECT_EQ(servers::busiest_pyramid({entry(9000)}, {}), 255);
}

TEST(PickLiveRoom, LiveDuelStyleRoomsByRankThenPortThenLaterEntry) {
  // A tier of 0 leaves the rank to the floor of the entry's slot.
  const auto tiered = [](std::uint8_t tier, std::uint16_t protocol = 7, std::uint64_t players = 2) {
    network::StatusReply r = reply(players, 2, protocol);
    r.tier = tier;
    return std::optional<network::StatusReply>(r);
  };
  const std::optional<network::StatusReply> none;
  // 0: duel floor 1, 1: duel floor 5, 2: payload floor 5, 3: listed 2v2 (floor 2), 4: plain, 5: plain
  const std::vector<ServerEntry> entries = {entry(7777),           entry(7807), entry(7822),
                                            entry(9000, Pyramid::TwoVsTwo), entry(9100), entry(9100)};
  // A filter of 255 takes rooms of every pyramid and plain ones, 0 to 2 just one pyramid. With
  // tier 4 on port 7777 the floor 5 room still wins; with tier 5 both rank 5, and port 7777 is
  // below 7807. A plain room ranks 1, equal to duel floor 1, and loses to 7777 by its port 9100.
  const struct {
    servers::Statuses statuses;
    std::uint8_t filter;
    std::optional<std::size_t> pick;
  } cases[] = {
      {{tiered(0), tiered(0), none, none, none, none}, 255, 1},              // floor 5 by the port beats floor 1
      {{tiered(0), tiered(0), tiered(0), none, none, none}, 255, 1},         // equal floors: the lower port
      {{tiered(0), tiered(0, 8), tiered(0, 9), none, none, none}, 255, 0},   // deathmatch and hunt rooms never count
      {{tiered(0), tiered(0, 7, 3), tiered(0, 7, 1), none, none, none}, 255, 0},  // not exactly two players
      {{tiered(4), tiered(0), none, none, none, none}, 255, 1},              // a reported tier replaces the floor
      {{tiered(5), tiered(0), none, none, none, none}, 255, 0},              // equal ranks: the lower port
      {{tiered(0), tiered(0), tiered(0), tiered(0), none, none}, 2, 3},      // a listed pyramid on another port
      {{tiered(0), none, none, none, tiered(0), tiered(0)}, 255, 0},         // a plain room ranks 1: the lower port
      {{none, none, none, none, tiered(0), tiered(0)}, 255, 5},              // equal ports: the later entry
      {{none, none, none, none, tiered(0), tiered(0)}, 0, std::nullopt},     // plain rooms never match a filter
      {{none, tiered(0, 6)}, 0, 1},                                          // statuses shorter than the list
      {{tiered(0, 6, 2)}, 1, std::nullopt},
      {{}, 255, std::nullopt},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(servers::pick_live_room(entries, cases[k].statuses, cases[k].filter), cases[k].pick) << k;
}

TEST(ServerTexts, StatusLinesAndRoomAddresses) {
  // The done flag matters when there is no status: it turns CHECKING into OFFLINE. Protocols 6 to
  // 9 get a full line, 5 and 10 do not. A room that is neither empty nor full reads WAITING, so
  // 2/4 does too.
  const struct {
    std::optional<network::StatusReply> status;
    bool done;
    const char* text;
  } cases[] = {
      {std::nullopt, false, "CHECKING"},
      {std::nullopt, true, "OFFLINE"},
      {reply(0, 2), true, "0/2  OPEN  /  COURTYARD"},
      {reply(2, 2, 6, MapId::LanternWilds), true, "2/2  IN MATCH  /  VIREZUV EDERA"},
      {reply(2, 4, 7, MapId::TheLock), true, "2/4  WAITING  /  THE LOCK"},
      {reply(3, 8, 8, MapId::GrandCourtyard), true, "3/8  WAITING  /  GRAND COURT"},  // a deathmatch room
      {reply(1, 4, 9, MapId::LanternWilds), true, "1/4  WAITING  /  VIREZUV EDERA"},  // a hunt room
      {reply(0, 2, 5), true, "UPDATE REQUIRED"},
      {reply(0, 2, 10), true, "UPDATE REQUIRED"},
  };
  for (const auto& k : cases) EXPECT_EQ(servers::status_text(k.status, k.done), k.text);

  const struct {
    const char* value;
    std::string deathmatch;
  } addresses[] = {
      {nullptr, std::string(servers::default_server_host()) + ":7850"},
      {"   ", std::string(servers::default_server_host()) + ":7850"},
      {" 10.0.0.2:7900 ", "10.0.0.2:7900"},
  };
  for (const auto& k : addresses) {
    // A blank value counts like an unset one, and spaces around an address are trimmed. The
    // variable is cleared after the loop so that the last value does not reach later tests in this
    // process.
    if (k.value) ::setenv("DEATHMATCH_ROOM", k.value, 1);
    else ::unsetenv("DEATHMATCH_ROOM");
    EXPECT_EQ(servers::deathmatch_room_address(), k.deathmatch);
  }
  ::unsetenv("DEATHMATCH_ROOM");
  ::unsetenv("HUNT_ROOM");
  EXPECT_EQ(servers::hunt_room_address(), std::string(servers::default_server_host()) + ":7870");
}

}  // namespace
