/*
 * Checks the fixed map between server ports and ladder rooms, in both directions, and the rules
 * attached to the pyramids. floor_ports gives a floor's port range and room_of_port undoes it;
 * slot_of_port does the same for a client's server list, with the mode as a fallback. The override
 * is a global that room_of_port reads, so the tests that set it also reset it, or their choice
 * would leak into later tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/ladder/ladder.h"

namespace {

TEST(Ladder, PortTable) {
  struct Row {
    Pyramid pyramid;
    unsigned floor;
    std::uint16_t first;
    std::uint16_t last;
  };
  // The rows stand in port order, which the running next_port check needs. The rooms halve from
  // floor to floor: Duel has 16, 8, 4, 2 and 1, and the other two pyramids begin at floor 2 with
  // 8.
  const Row rows[] = {
      {Pyramid::Duel, 1, 7777, 7792},      {Pyramid::Duel, 2, 7793, 7800},      {Pyramid::Duel, 3, 7801, 7804},
      {Pyramid::Duel, 4, 7805, 7806},      {Pyramid::Duel, 5, 7807, 7807},      {Pyramid::Crossload, 2, 7808, 7815},
      {Pyramid::Crossload, 3, 7816, 7819}, {Pyramid::Crossload, 4, 7820, 7821}, {Pyramid::Crossload, 5, 7822, 7822},
      {Pyramid::TwoVsTwo, 2, 7823, 7830},  {Pyramid::TwoVsTwo, 3, 7831, 7834},  {Pyramid::TwoVsTwo, 4, 7835, 7836},
      {Pyramid::TwoVsTwo, 5, 7837, 7837},
  };
  std::uint16_t next_port = 7777;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(ladder::pyramid(row.pyramid).id) + " floor " + std::to_string(row.floor));
    EXPECT_EQ(ladder::floor_ports(row.pyramid, row.floor), std::pair(row.first, row.last));
    // Every port of the floor maps back to it, rooms counted from 1, with no gaps between floors.
    EXPECT_EQ(row.first, next_port);
    for (std::uint16_t port = row.first; port <= row.last; ++port) {
      const LadderSlot slot = ladder::room_of_port(port);
      EXPECT_EQ(slot, (LadderSlot{static_cast<std::uint8_t>(row.pyramid), static_cast<std::uint8_t>(row.floor),
                                  static_cast<std::uint8_t>(port - row.first + 1)}));
    }
    next_port = row.last + 1;
  }
  // Duel takes 31 ports and the other two 15 each, so 61 ports from 7777 leave 7838 as the first
  // free one.
  EXPECT_EQ(next_port, 7838);
  // 7810 is the third port of the range 7808 to 7815, hence room 3.
  EXPECT_EQ(ladder::room_of_port(7810), (LadderSlot{1, 2, 3}));
}

TEST(Ladder, FloorsThatDoNotExist) {
  // Floor 1 exists for Duel alone, and floors 0 and 6 lie just outside its range of 1 to 5. Such a
  // floor gives no value instead of a range.
  EXPECT_EQ(ladder::floor_ports(Pyramid::Crossload, 1), std::nullopt);
  EXPECT_EQ(ladder::floor_ports(Pyramid::Duel, 6), std::nullopt);
  EXPECT_EQ(ladder::floor_ports(Pyramid::Duel, 0), std::nullopt);
  EXPECT_EQ(ladder::first_floor(Pyramid::Duel), 1);
  EXPECT_EQ(ladder::first_floor(Pyramid::TwoVsTwo), 2);
  EXPECT_TRUE(ladder::above_first_floor(Pyramid::Duel, 2));
  // Floor 2 is the bottom of Crossload, so the answer depends on the pyramid and not on the floor
  // number alone.
  EXPECT_FALSE(ladder::above_first_floor(Pyramid::Crossload, 2));
}

TEST(Ladder, PortsOutsideTheLadderUseTheFloorOverride) {
  ladder::FLOOR_OVERRIDE.reset();
  // The ports just below and just above the ladder. Pyramid 3 with floor 0 and room 0 means no
  // place on the ladder.
  EXPECT_EQ(ladder::room_of_port(7776), (LadderSlot{3, 0, 0}));
  EXPECT_EQ(ladder::room_of_port(7838), (LadderSlot{3, 0, 0}));
  ladder::FLOOR_OVERRIDE = ladder::FloorOverride{Pyramid::Crossload, 4};
  // The override names a pyramid and a floor but no room, so the room is 1.
  EXPECT_EQ(ladder::room_of_port(9000), (LadderSlot{1, 4, 1}));
  EXPECT_EQ(ladder::room_of_port(7801), (LadderSlot{0, 3, 1}));  // a ladder port ignores it
  ladder::FLOOR_OVERRIDE.reset();
}

TEST(Ladder, ServerListEntriesByPortOrByTheirPyramid) {
  struct Case {
    std::uint16_t port;
    std::uint8_t mode;
    LadderSlot slot;
  };
  // Off the ladder, modes 0 to 2 pick a pyramid and give room 1 of its first floor: 9000 with mode
  // 1 becomes {1, 2, 1}. Modes 7 and 255 name no pyramid and give {3, 0, 0}.
  const Case cases[] = {
      {7792, 255, {0, 1, 16}}, {7793, 255, {0, 2, 1}},  {7807, 2, {0, 5, 1}},  // a ladder port ignores the mode
      {7822, 255, {1, 5, 1}},  {7823, 0, {2, 2, 1}},    {7837, 255, {2, 5, 1}},
      {7838, 255, {3, 0, 0}},  {9000, 2, {2, 2, 1}},    {9000, 0, {0, 1, 1}},   {9000, 1, {1, 2, 1}},
      {9000, 7, {3, 0, 0}},
  };
  // A server's own floor choice belongs to that server, never to the client's list.
  ladder::FLOOR_OVERRIDE = ladder::FloorOverride{Pyramid::Crossload, 4};
  // If slot_of_port read the override, port 9000 would come out as {1, 4, 1} here.
  for (const Case& c : cases) EXPECT_EQ(ladder::slot_of_port(c.port, c.mode), c.slot) << c.port << " mode " << int{c.mode};
  ladder::FLOOR_OVERRIDE.reset();
}

TEST(Ladder, FloorNames) {
  EXPECT_EQ(ladder::floor_name(Pyramid::Duel, 1), "THE 16");
  // A floor outside the pyramid falls back to the name of floor 1, on both ends of the range.
  EXPECT_EQ(ladder::floor_name(Pyramid::Duel, 0), "THE 16");
  EXPECT_EQ(ladder::floor_name(Pyramid::Duel, 9), "THE 16");
  EXPECT_EQ(ladder::floor_name(Pyramid::Duel, 4), "THE 2");
  EXPECT_EQ(ladder::floor_name(Pyramid::Crossload, 2), "PAYLOAD \u00B7 THE 8");
  EXPECT_EQ(ladder::floor_name(Pyramid::Crossload, 5), "PAYLOAD \u00B7 RAZEVOZUD");
  EXPECT_EQ(ladder::floor_name(Pyramid::TwoVsTwo, 3), "2V2 \u00B7 THE 4");
}

TEST(Ladder, PyramidNamesProtocolsAndPools) {
  EXPECT_EQ(ladder::parse_pyramid("duel"), Pyramid::Duel);
  EXPECT_EQ(ladder::parse_pyramid("crossload"), Pyramid::Crossload);
  EXPECT_EQ(ladder::parse_pyramid("2v2"), Pyramid::TwoVsTwo);
  EXPECT_EQ(ladder::parse_pyramid("Duel"), std::nullopt);
  // The id is what gets parsed, in exact case; the label shown to players, PAYLOAD for Crossload,
  // is not accepted in its place.
  EXPECT_EQ(ladder::parse_pyramid("payload"), std::nullopt);
  EXPECT_EQ(ladder::parse_pyramid(""), std::nullopt);

  // TwoVsTwo needs protocol 7, while Duel still takes 6. Version 8 is refused too, so a newer
  // client is not let in by default.
  EXPECT_FALSE(ladder::accepts_protocol(Pyramid::TwoVsTwo, 6));
  EXPECT_TRUE(ladder::accepts_protocol(Pyramid::TwoVsTwo, 7));
  EXPECT_TRUE(ladder::accepts_protocol(Pyramid::Duel, 6));
  EXPECT_TRUE(ladder::accepts_protocol(Pyramid::Duel, 7));
  EXPECT_FALSE(ladder::accepts_protocol(Pyramid::Duel, 8));
  EXPECT_FALSE(ladder::accepts_protocol(Pyramid::Crossload, 5));

  EXPECT_TRUE(ladder::in_map_pool(Pyramid::Duel, MapId::LightWell));
  EXPECT_FALSE(ladder::in_map_pool(Pyramid::Duel, MapId::Valley));
  EXPECT_TRUE(ladder::in_map_pool(Pyramid::Crossload, MapId::Valley));
  EXPECT_TRUE(ladder::in_map_pool(Pyramid::TwoVsTwo, MapId::Breakwater));
  EXPECT_FALSE(ladder::in_map_pool(Pyramid::TwoVsTwo, MapId::TheLock));

  EXPECT_EQ(ladder::pyramid(Pyramid::Duel).promote_full_rooms, 16);
  // Crossload and TwoVsTwo both have 8 rooms on their first floor but different thresholds, so
  // this number cannot be derived from the room count.
  EXPECT_EQ(ladder::pyramid(Pyramid::Crossload).promote_full_rooms, 2);
  EXPECT_EQ(ladder::pyramid(Pyramid::TwoVsTwo).promote_full_rooms, 1);
  EXPECT_EQ(ladder::pyramid(Pyramid::Crossload).label, "PAYLOAD");
}

}  // namespace
