// The match snapshot records: keys, fixed-point forms, left-out defaults and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "full_snapshot.h"
#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "proto/network/wire_tables.h"

namespace {

using namespace network;

// A text that does not parse is recorded as a failure together with the parser's error, and the
// caller goes on with a default Value. A later check in the same test may then fail only because
// of the first, so read the first failure. The error is taken only when the check fails, as
// EXPECT_TRUE evaluates its streamed part only then.
wire::Value tree(std::string_view text) {
  auto parsed = wire::parse_document(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed ? *parsed : wire::Value();
}

// The two health values are set by hand because a default FighterWire has health 0.
SimWire minimal_sim() {
  SimWire sim;
  sim.fighters[0].health = 100;
  sim.fighters[1].health = 100;
  return sim;
}

// Places the fighter in the first seat, builds the whole match document and writes only that
// seat's element. The tests therefore compare exact text, key order and left-out keys included.
std::string fighter_text(const FighterWire& f) {
  SimWire sim = minimal_sim();
  sim.fighters[0] = f;
  const wire::Value document = sim_wire_to_document(sim);
  return wire::write_document(document.find("pl")->as_array()[0]);
}

// The six keys a fighter cannot go without. The bad fighters in Refusals are mostly this text with
// one value changed or one key removed.
constexpr std::string_view FIGHTER = R"({"a":5,"f":[1,2,3],"h":100,"p":0,"re":30,"y":0})";

// The second fighter is good in every call, so a refusal comes from `fighter_a` or `extra`.
// `extra` is pasted in after the last key and has to start with its own comma. Success gives
// "read", which lets one string comparison cover both outcomes.
std::string sim_reads(std::string_view fighter_a, std::string_view extra = "") {
  const std::string text = R"({"pl":[)" + std::string(fighter_a) + "," + std::string(FIGHTER) +
                           R"(],"sc":[0,0],"ph":"Active","tm":0,"el":0,"t":1)" + std::string(extra) + "}";
  auto read = read_sim_wire(tree(text));
  return read ? std::string("read") : read.error();
}

TEST(SimWire, AFreshFighterHasOnlyItsRequiredKeys) {
  FighterWire f;
  f.feet = {1.0f, 0.0f, -2.0f};
  f.health = 100;
  f.ammo = 5;
  f.reserve = 30;
  f.velocity = {0.0004f, -0.0004f, 0.0f};  // rounds to nothing
  // No "v" appears because the velocity is compared with its default after rounding, and no "gr"
  // because grounded defaults to true. Only the false value is written.
  EXPECT_EQ(fighter_text(f), R"({"a":5,"f":[1000,0,-2000],"h":100,"p":0,"re":30,"y":0})");
  f.grounded = false;
  EXPECT_EQ(fighter_text(f), R"({"a":5,"f":[1000,0,-2000],"gr":false,"h":100,"p":0,"re":30,"y":0})");
  // The reading side must put back the same defaults: a missing "gr" means true, while the other
  // missing flags mean false.
  auto read = wire::read_value<wire::Record<FighterWire>>(tree(FIGHTER));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->grounded);
  EXPECT_FALSE(read->crouched || read->hidden || read->netted);
  EXPECT_EQ(read->shots, 0u);
}

// Yaw and recoil are sent in ten-thousandths, so 1.5708 becomes 15708, and feet in thousandths, so
// 12.3456 becomes 12346. Values are rounded, not cut: -0.0005 becomes -1. NaN is sent as 0, and a
// velocity too large for a signed 32-bit integer stops at its limit.
TEST(SimWire, FixedPointFieldsUseTheirScales) {
  FighterWire f;
  f.yaw = 1.5708f;
  f.feet = {12.3456f, -0.0005f, std::nanf("")};
  f.velocity = {3000000.0f, -3000000.0f, 0.0f};
  f.recoil = 1.0f;
  EXPECT_EQ(fighter_text(f),
            R"({"a":0,"f":[12346,-1,0],"h":0,"p":0,"rc":10000,"re":0,"v":[2147483647,-2147483648,0],"y":15708})");

  SimWire sim = minimal_sim();
  sim.two_vs_two = true;
  // Rocket velocity travels in hundredths as a signed 16-bit integer. 400.0 would be 40000 and
  // stops at 32767, -400.0 stops at -32768, and -0.004 rounds to 0.
  sim.rockets.push_back({0, 7, {}, {400.0f, -0.004f, -400.0f}});
  // The mark's time is unsigned 16-bit on the wire, so 70.0 stops at 65535 and the negative time
  // below stops at 0.
  sim.mark = MarkWire{{}, 70.0f, 3};
  const wire::Value document = sim_wire_to_document(sim);
  EXPECT_EQ(wire::write_document(*document.find("rk")), R"([{"o":0,"p":[0,0,0],"s":7,"v":[32767,0,-32768]}])");
  EXPECT_EQ(wire::write_document(*document.find("mr")), R"({"p":[0,0,0],"s":3,"t":65535})");
  sim.mark->time_left = -1.0f;
  EXPECT_EQ(wire::write_document(*sim_wire_to_document(sim).find("mr")), R"({"p":[0,0,0],"s":3,"t":0})");

  auto back = read_sim_wire(document);
  ASSERT_TRUE(back) << back.error();
  // A clamped value does not come back whole: 400.0 went out as 32767 and returns as 327.67.
  EXPECT_FLOAT_EQ(back->rockets[0].velocity[0], 327.67f);
}

TEST(SimWire, DronesAreLeftOutOnlyWhenBothAreEmpty) {
  SimWire sim = minimal_sim();
  EXPECT_EQ(sim_wire_to_document(sim).find("dr"), nullptr);
  auto read = read_sim_wire(sim_wire_to_document(sim));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->drones[0].health, 0);  // the receiver takes an empty drone's 0 as 100

  // One drone that differs is enough to send the pair. The first still holds the sim's empty drone
  // and must state "hp":0, because a drone record's own default is 100. The second equals that
  // default and shrinks to {}.
  sim.drones[1] = DroneWire{};  // health 100, nothing else
  EXPECT_EQ(wire::write_document(*sim_wire_to_document(sim).find("dr")), R"([{"hp":0},{}])");

  const auto drone = [](std::string_view text) {
    auto read = wire::read_value<wire::Record<DroneWire>>(tree(text));
    return read ? *read : DroneWire{};
  };
  EXPECT_EQ(drone("{}").health, 100);
  // The by-position form with no elements also gives health 100.
  EXPECT_EQ(drone("[]").health, 100);
  EXPECT_EQ(drone(R"({"hp":0,"dn":true})").health, 0);
  EXPECT_TRUE(drone(R"({"hp":0,"dn":true})").down);
  EXPECT_EQ(drone(R"({"o":"scout"})").order, wire::DroneOrder::Scout);
  // A null ability means none, the same as a missing key.
  EXPECT_FALSE(drone(R"({"la":null})").last_ability.has_value());
  EXPECT_EQ(drone(R"({"la":"emp"})").last_ability, wire::DroneAbility::Emp);
}

TEST(SimWire, Refusals) {
  // Rows marked "read" pin down what is tolerated: an unknown key, a null cargo, a holder of -2.
  // The others compare the full error text, so rewording a message breaks them. Number rows test
  // the width of the wire type: -129 is below i8, 40000 above i16 and 70000 above u16. A KnifeWire
  // by position needs exactly 5 elements, and 4 and 6 give different messages.
  const struct {
    std::string_view fighter;
    std::string_view extra;
    std::string_view refusal;
  } cases[] = {
      {FIGHTER, "", "read"},
      {FIGHTER, R"(,"x":{"y":[1,2]})", "read"},
      {FIGHTER, R"(,"dr":[{"o":1},{}])", "invalid type: integer `1`, expected string or map"},
      {FIGHTER, R"(,"dr":[{"o":{"scout":{}}},{}])", "invalid type: map, expected unit"},
      {FIGHTER, R"(,"dr":[{"la":"smoke"},{}])",
       "unknown variant `smoke`, expected one of `net`, `smoke_owner`, `smoke_enemy`, `rocket`, `emp`, "
       "`rocket_drone`"},
      {FIGHTER, R"(,"dr":[{}])", "invalid length 1, expected an array of length 2"},
      {FIGHTER, R"(,"ph":"Warmup")", "read"},  // the tree keeps the later of two values
      {FIGHTER, R"(,"kn":[[0,1,[0,0,0],[0,0,0]]])", "invalid length 4, expected tuple struct KnifeWire with 5 elements"},
      {FIGHTER, R"(,"kn":[[0,1,[0,0,0],[0,0,0],0,9]])", "invalid length 6, expected fewer elements in array"},
      {FIGHTER, R"(,"cg":null)", "read"},
      {FIGHTER, R"(,"cg":[[0,0,0],-2])", "read"},
      {FIGHTER, R"(,"cg":[[0,0,0],-129])", "invalid value: integer `-129`, expected i8"},
      {FIGHTER, R"(,"mr":{"p":[0,0,0],"t":1})", "missing field `s`"},
      {FIGHTER, R"(,"rk":[{"o":0,"s":1,"p":[0,0,0],"v":[40000,0,0]}])", "invalid value: integer `40000`, expected i16"},
      {R"([[0,0,0],[0,0,0],0,0])", "", "invalid length 6, expected struct FighterWire with 30 elements"},
      {R"({"a":5,"f":[1,2,3],"h":70000,"p":0,"re":30,"y":0})", "", "invalid value: integer `70000`, expected u16"},
      {R"({"a":5,"f":[1,2,3.5],"h":1,"p":0,"re":30,"y":0})", "", "invalid type: floating point `3.5`, expected i32"},
      {R"({"a":5,"f":[1,2,3],"h":1,"re":30,"y":0})", "", "missing field `p`"},
      {R"(7)", "", "invalid type: integer `7`, expected struct FighterWire"},
  };
  for (const auto& c : cases) EXPECT_EQ(sim_reads(c.fighter, c.extra), c.refusal) << c.fighter << c.extra;

  // Takes the complete document, since sim_reads supplies each required top-level key itself and
  // cannot show one missing.
  const auto whole = [](std::string_view text) {
    auto read = read_sim_wire(tree(text));
    return read ? std::string("read") : read.error();
  };
  const std::string pl = R"("pl":[)" + std::string(FIGHTER) + "," + std::string(FIGHTER) + "]";
  EXPECT_EQ(whole("{" + pl + R"(,"sc":[0,0],"tm":0,"el":0,"t":1})"), "missing field `ph`");
  EXPECT_EQ(whole("{" + pl + R"(,"sc":[0,0],"ph":"Active","tm":0,"el":0})"), "missing field `t`");
  // Variant names are matched with their case.
  EXPECT_EQ(whole("{" + pl + R"(,"sc":[0,0],"ph":"ACTIVE","tm":0,"el":0,"t":1})"),
            "unknown variant `ACTIVE`, expected one of `Warmup`, `Active`, `RoundOver`, `MatchOver`");
  EXPECT_EQ(whole("{" + pl + R"(,"sc":[3],"ph":"Active","tm":0,"el":0,"t":1})"),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ(whole(R"({"pl":[)" + std::string(FIGHTER) + "," + std::string(FIGHTER) + "," + std::string(FIGHTER) +
                  R"(],"sc":[0,0],"ph":"Active","tm":0,"el":0,"t":1})"),
            "invalid length 3, expected fewer elements in array");
  // This document has no map key, and the reader fills in Courtyard.
  auto read = read_sim_wire(tree("{" + pl + R"(,"sc":[0,0],"ph":"Active","tm":0,"el":0,"t":1})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->map, MapId::Courtyard);
}

// The resting place is recognised with the precision of the wire: 3.3904 is 3390 in thousandths
// and still counts as rest, while 3.391 is 3391 and is sent. With holder 1 the cargo is sent even
// from its resting place, or the receiver would not learn who has it.
TEST(SimWire, TheCaseAtRestIsLeftOut) {
  EXPECT_FALSE(cargo_on_wire(CARGO_REST, -1).has_value());
  EXPECT_FALSE(cargo_on_wire({0.0f, 3.3904f, 0.0f}, -1).has_value());
  EXPECT_TRUE(cargo_on_wire({0.0f, 3.391f, 0.0f}, -1).has_value());
  const auto held = cargo_on_wire(CARGO_REST, 1);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->holder, 1);
  SimWire sim = minimal_sim();
  sim.cargo = cargo_on_wire({0.0f, 3.391f, 0.0f}, -1);
  EXPECT_EQ(wire::write_document(*sim_wire_to_document(sim).find("cg")), "[[0,3391,0],-1]");
}

// write_sim_wire and the tree writer are two routes to the same text and must agree byte for byte,
// so a new field has to sort into the same place in both. Reading that text and writing it again
// must change nothing. Text is compared because the first write already rounds the floats.
TEST(SimWire, AFullSnapshotRoundTripsAndTheSortedWriterMatchesTheTree) {
  const SimWire sim = samples::full_sim();
  const std::string text = write_sim_wire(sim);
  EXPECT_EQ(text, wire::write_document(sim_wire_to_document(sim)));
  auto read = read_sim_wire(tree(text));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(write_sim_wire(*read), text);
  EXPECT_EQ(read->drones[1].last_ability, wire::DroneAbility::RocketDrone);
  EXPECT_EQ(read->cargo->holder, 1);
  // Thousandths on the wire allow a small float error, hence the tolerance.
  EXPECT_NEAR(read->fighters[0].feet[0], -37.654f, 1e-3f);
  // The array form by position reads the same record.
  wire::Value fighter = sim_wire_to_document(sim).find("pl")->as_array()[1];
  EXPECT_TRUE(wire::read_value<wire::Record<FighterWire>>(fighter));
}

TEST(SimWire, AFullFourSeatSnapshotFitsOneDatagram) {
  const SnapshotPayload payload = samples::full_payload();
  // The 32-character token and the 13-digit tick (2 to the 40th) make the envelope long too. The
  // limit below is half a datagram, which leaves headroom for new fields.
  const std::string text = write_snapshot_message(std::string(32, 'f'), 1ull << 40, write_snapshot_payload(payload));
  EXPECT_LT(text.size(), wire::MAX_DATAGRAM_BYTES / 2) << text.size();
  auto message = read_wire_message(text);
  ASSERT_TRUE(message) << message.error();
  auto read = read_snapshot_payload(std::get<Snapshot>(*message).snapshot);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(write_snapshot_payload(*read), write_snapshot_payload(payload));
}

// Unset players and ai leave no key behind. Once set, they must land between "ack" and "sim" to
// keep the keys sorted.
TEST(SnapshotPayload, KeysSortAndAcksReadLeniently) {
  SnapshotPayload payload;
  payload.ack = {3, 4};
  payload.sim = minimal_sim();
  const std::string text = write_snapshot_payload(payload);
  EXPECT_TRUE(text.starts_with(R"({"ack":[3,4],"sim":{)")) << text;
  payload.players = 1;
  payload.ai = 2;
  EXPECT_TRUE(write_snapshot_payload(payload).starts_with(R"({"ack":[3,4],"ai":2,"players":1,"sim":{)"));

  const std::string sim = write_sim_wire(minimal_sim());
  // Bad entries in "ack" do not refuse the payload. The -1 and the 1.5 read as 0, and so does seat
  // 9, which lies past the end of the list. A missing or null sim does refuse it.
  auto read = read_snapshot_payload(tree(R"({"ack":[7,-1,1.5,"x"],"sim":)" + sim + "}"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(ack_for_seat(*read, 0), 7u);
  EXPECT_EQ(ack_for_seat(*read, 1), 0u);
  EXPECT_EQ(ack_for_seat(*read, 2), 0u);
  EXPECT_EQ(ack_for_seat(*read, 9), 0u);
  EXPECT_FALSE(read_snapshot_payload(tree(R"({"ack":[1]})")));
  EXPECT_FALSE(read_snapshot_payload(tree("null")));
  EXPECT_FALSE(read_snapshot_payload(tree("[[1],0,null]")));
}

}  // namespace

namespace {

// Counts matter because the by-position form and messages such as "with 30 elements" depend on
// them. Adding or removing a field means changing its number here.
TEST(SimWire, RecordsHaveTheirFieldCounts) {
  EXPECT_EQ(wire::FIELD_COUNT<SimWire>, 21u);
  EXPECT_EQ(wire::FIELD_COUNT<FighterWire>, 30u);
  EXPECT_EQ(wire::FIELD_COUNT<DroneWire>, 16u);
  EXPECT_EQ(wire::FIELD_COUNT<MarkWire>, 3u);
  EXPECT_EQ(wire::FIELD_COUNT<RocketWire>, 4u);
  EXPECT_EQ(wire::FIELD_COUNT<KnifeWire>, 5u);
  EXPECT_EQ(wire::FIELD_COUNT<KnifeMarkWire>, 4u);
  EXPECT_EQ(wire::FIELD_COUNT<BlastWire>, 3u);
  EXPECT_EQ(wire::FIELD_COUNT<CargoWire>, 2u);
  EXPECT_EQ(wire::FIELD_COUNT<InputPacket>, 12u);
  EXPECT_EQ(wire::FIELD_COUNT<PilotPacket>, 8u);
}

}  // namespace
