/*
 * Checks who a room lets in, which messages it accepts and what it broadcasts, by sending real
 * datagrams and reading what comes back. Admission tests mostly go through join() and look for a
 * Welcome or an error code; session tests take the token from that Welcome, send messages with it
 * and look at the events pump() returns. Effects that no datagram shows are read from the room's
 * own fields. Answers are used up when read, so a test that counts them drains the inbox first.
 */
#include <gtest/gtest.h>

#include "net/network/room_server.h"
#include "room_fixture.h"

namespace {

using network::SeatEvent;
using Kind = network::SeatEvent::Kind;

// The pitch stays at 0, so a packet can be refused only for something the test set itself.
std::string input_text(const std::string& token, std::uint64_t seq, std::uint64_t fire, std::uint64_t echo = 0,
                       float yaw = 0.0f, std::uint8_t buttons = 0) {
  network::InputPacket packet;
  packet.seq = seq;
  packet.fire = fire;
  packet.echo = echo;
  packet.look = {yaw, 0.0f};
  packet.buttons = buttons;
  return network::write_wire_message(network::Input{token, packet});
}

TEST(RoomAdmission, RefusalCodes) {
  struct Case {
    const char* what;
    network::KindConfig config;
    MapId map;
    std::function<void(wire::Value&)> edit;
    std::string code;
  };
  const auto two = network::kind_config(network::KIND_UNRANKED, 1, 1);
  const auto four = network::kind_config(network::KIND_UNRANKED_FOUR, 0, 0);
  const auto duel_upper = network::kind_config(network::KIND_DUEL, 2, 1);
  // Each case changes at most one field of a Hello that an unranked room accepts, so the code can
  // be put down to that field or to the room it is sent to.
  const std::vector<Case> cases = {
      {"protocol 5", two, MapId::Courtyard, [](wire::Value& h) { h.set("protocol", wire::Value::unsigned_integer(5)); }, "protocol_mismatch"},
      {"protocol 8", two, MapId::Courtyard, [](wire::Value& h) { h.set("protocol", wire::Value::unsigned_integer(8)); }, "protocol_mismatch"},
      {"protocol 6 four-seat", four, MapId::Courtyard, [](wire::Value& h) { h.set("protocol", wire::Value::unsigned_integer(6)); }, "protocol_mismatch"},
      {"old client", two, MapId::Courtyard, [](wire::Value& h) { h.set("client", wire::Value::string("0.7.11")); }, "protocol_mismatch"},
      {"seat 2 of two", two, MapId::Courtyard, [](wire::Value& h) { h.set("seat", wire::Value::unsigned_integer(2)); }, "invalid_seat"},
      {"needs drones", two, MapId::Courtyard, [](wire::Value& h) { h.set("require_human_drone", wire::Value::boolean(true)); }, "human_drone_room_required"},
      {"no maps", two, MapId::Valley, [](wire::Value& h) { h.set("supports_maps", wire::Value::boolean(false)); }, "map_update_required"},
      {"upper floor guest", duel_upper, MapId::Courtyard, [](wire::Value&) {}, "ticket_required"},
  };
  for (const Case& c : cases) {
    // A new room for each case, so that no budget or remembered refusal carries over to the next.
    RoomFixture fixture(c.config, {}, c.map);
    const auto socket = RoomFixture::client_socket();
    wire::Value hello = base_hello();
    c.edit(hello);
    // Refusals before the cookie step come without a Challenge; the others after the round trip.
    fixture.send(socket, text_of(hello));
    fixture.pump();
    auto answers = RoomFixture::inbox(socket);
    // join() would swallow a refusal of the first Hello and return nothing. That is why the first
    // one is sent by hand above, and join() runs only when it brought no error code.
    if (error_of(answers).empty()) answers = join(fixture, socket, hello);
    EXPECT_EQ(error_of(answers), c.code) << c.what;
    // A refused Hello must not leave a peer behind, or it would hold a seat.
    EXPECT_TRUE(fixture.room.peers.empty()) << c.what;
  }
}

TEST(RoomAdmission, ChallengeThenWelcomeAndRoomFull) {
  RoomFixture fixture;
  const auto a = RoomFixture::client_socket();
  const auto b = RoomFixture::client_socket();
  const auto c = RoomFixture::client_socket();
  std::vector<SeatEvent> events;
  const auto welcome_a = join(fixture, a, base_hello(), &events);
  // join() hands on the events of its second pump only, so the one event here belongs to the Hello
  // with the cookie.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Joined);
  EXPECT_EQ(events[0].seat, 0u);
  const std::string token = token_of(welcome_a);
  EXPECT_EQ(token.size(), 32u);
  wire::Value ask_one = base_hello();
  ask_one.set("seat", wire::Value::unsigned_integer(1));
  EXPECT_FALSE(token_of(join(fixture, b, ask_one)).empty());
  // Peers are kept in the order they joined, so the second client is at index 1.
  EXPECT_EQ(fixture.room.peers[1].seat, 1u);
  // Both seats of the 1v1 room are taken by now; the third client passes the cookie step and is
  // refused after it.
  EXPECT_EQ(error_of(join(fixture, c, base_hello())), "room_full");
  // Hello again from a seated address: the same token.
  wire::Value again = base_hello();
  again.set("session", wire::Value::string(token));
  EXPECT_EQ(token_of(join(fixture, a, again)), token);
}

// Cookieless Hellos shorter than the Challenge share its bucket's burst of 8; the room's log counts the
// answers it withheld.
TEST(RoomAdmission, ChallengeBucket) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  const std::string short_hello = R"({"kind":"Hello","protocol":7,"supports_maps":true})";
  // With the 29-byte one below, 11 Hellos meet a burst of 8 and three stay unanswered. All are
  // queued before the single pump, which leaves the bucket hardly any time to refill at 20 a
  // second; pumping between the sends could let a ninth answer out.
  for (int i = 0; i < 10; ++i) fixture.send(socket, short_hello);
  fixture.send(socket, R"({"kind":"Hello","protocol":7})");  // 29 bytes: at least the 24 that draw an answer
  fixture.pump();
  EXPECT_EQ(RoomFixture::only<network::Challenge>(RoomFixture::inbox(socket)).size(), 8u);
  const auto notices = network::take_notices(fixture.room);
  ASSERT_EQ(notices.size(), 1u);  // the first withheld answer is said at once, the next two a minute on
  EXPECT_EQ(notices[0], "1 answers to unproven sources withheld by the Challenge budget (20 a second)");
}

TEST(RoomAdmission, QueueRequiredRooms) {
  network::RoomEnvironment env;
  // The stray spaces and the capital are deliberate input: the entry must still match the duel
  // room below.
  env.queue_required = " Duel ,2v2";
  env.queue_secret = std::string(64, 'c');
  RoomFixture fixture(network::kind_config(network::KIND_DUEL, 1, 1), env);
  EXPECT_EQ(fixture.room.queue_rule, 2);
  const auto socket = RoomFixture::client_socket();
  EXPECT_EQ(error_of(join(fixture, socket, base_hello())), "queue_required");
  wire::Value old = base_hello();
  // An outdated qv is reported as a version problem, not as "queue_required", though this Hello
  // has no pass either.
  old.set("qv", wire::Value::unsigned_integer(0));
  EXPECT_EQ(error_of(join(fixture, socket, old)), "protocol_mismatch");
  EXPECT_EQ(error_of(join(fixture, socket, old)), "");  // quiet for a minute
  wire::Value forged = base_hello();
  // Shaped like a pass but made without the key. Bringing a bad pass gives a different code from
  // bringing none.
  forged.set("pass", wire::Value::string("q1|duel|1|1|b|1|n|x|n|" + std::string(32, 'a')));
  EXPECT_EQ(error_of(join(fixture, socket, forged)), "bad_pass");

  RoomFixture payload(network::kind_config(network::KIND_PAYLOAD, 2, 1), env);
  // The list names duel and 2v2 only. The listed duel room has rule 2, payload gets 1 without
  // being listed, and unranked gets 0.
  EXPECT_EQ(payload.room.queue_rule, 1);
  RoomFixture unranked(network::kind_config(network::KIND_UNRANKED, 1, 1), env);
  EXPECT_EQ(unranked.room.queue_rule, 0);
}

TEST(RoomAdmission, ValidPassSeatsOnceAndWrongRoom) {
  network::RoomEnvironment env;
  env.queue_secret = std::string(64, 'c');
  RoomFixture fixture(network::kind_config(network::KIND_DUEL, 1, 1), env);
  // The key has to come from the same 64 characters as queue_secret, or the room would refuse each
  // pass issued here.
  const queue::Key key = *queue::key_from_hex(std::string(64, 'c'));
  const auto socket = RoomFixture::client_socket();
  const auto address = std::get<0>(network::local_address(socket));
  // Everything else in the pass fits this room and this client, so the boot value is the only
  // thing that can be wrong.
  auto pass_for = [&](std::string_view boot) {
    return queue::issue_pass(key, "duel", network::local_port(fixture.room), 1, boot, address.storage, "Ace",
                             network::unix_seconds(), "00000000000000aa");
  };
  wire::Value stale = base_hello();
  stale.set("name", wire::Value::string("Ace"));
  stale.set("pass", wire::Value::string(pass_for("0000000000000000")));
  // Passes are optional here: a pass for another run of the room is ignored and the player joins.
  EXPECT_FALSE(token_of(join(fixture, socket, stale)).empty());
  // An ignored pass is not marked as spent.
  EXPECT_TRUE(fixture.room.spent_passes.empty());

  // The first room was given its own copy of the environment, so this affects only the room built
  // next.
  env.queue_required = "duel";
  RoomFixture strict(network::kind_config(network::KIND_DUEL, 1, 1), env);
  const auto other = RoomFixture::client_socket();
  const auto other_address = std::get<0>(network::local_address(other));
  auto strict_pass = [&](std::string_view boot) {
    return queue::issue_pass(key, "duel", network::local_port(strict.room), 1, boot, other_address.storage, "Ace",
                             network::unix_seconds(), "00000000000000bb");
  };
  wire::Value hello = base_hello();
  hello.set("name", wire::Value::string("Ace"));
  // Where a pass is required, one with another boot value is refused instead of ignored.
  hello.set("pass", wire::Value::string(strict_pass("0000000000000000")));
  EXPECT_EQ(error_of(join(strict, other, hello)), "wrong_room");
  // This pass has the same id as the refused one, ending in bb. That it is accepted shows that a
  // refusal does not use up the id.
  hello.set("pass", wire::Value::string(strict_pass(strict.room.boot_id)));
  EXPECT_FALSE(token_of(join(strict, other, hello)).empty());
  EXPECT_TRUE(strict.room.spent_passes.contains("00000000000000bb"));
  const auto third = RoomFixture::client_socket();
  // The replay has a spent id and also comes from another address than the pass was issued for;
  // the test does not tell which of the two the room objects to.
  EXPECT_EQ(error_of(join(strict, third, hello)), "bad_pass");
}

TEST(RoomAdmission, Spectators) {
  network::RoomEnvironment env;
  env.spectator_secret = "watch";
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED, 1, 1), env);
  auto spectate = [&](const network::UdpSocket& socket, std::string secret) {
    wire::Value hello = base_hello();
    // The null says that this client wants to watch before it can prove anything: the key is made
    // from the cookie, which it gets only with the Challenge.
    hello.set("spectator_key", wire::Value());
    fixture.send(socket, text_of(hello));
    fixture.pump();
    const auto challenge = RoomFixture::only<network::Challenge>(RoomFixture::inbox(socket));
    if (challenge.empty()) return std::vector<network::WireMessage>{};
    hello.set("cookie", wire::Value::string(challenge.front().cookie));
    hello.set("spectator_key", wire::Value::string(network::spectator_key(secret, challenge.front().cookie).value_or("")));
    fixture.send(socket, text_of(hello));
    fixture.pump();
    return RoomFixture::inbox(socket);
  };
  const auto a = RoomFixture::client_socket();
  const auto b = RoomFixture::client_socket();
  const auto c = RoomFixture::client_socket();
  const auto d = RoomFixture::client_socket();
  EXPECT_EQ(error_of(spectate(a, "wrong")), "spectator_denied");
  // The same address gets in right after a wrong key, so a denial does not shut it out.
  EXPECT_FALSE(token_of(spectate(a, "watch")).empty());
  EXPECT_FALSE(token_of(spectate(b, "watch")).empty());
  // Two spectators fill the room; the third is refused although its key is right.
  EXPECT_EQ(error_of(spectate(c, "watch")), "spectator_full");
  // Spectator seats are numbered after the player seats: with players on 0 and 1, they get 2 and
  // 3.
  EXPECT_EQ(fixture.room.peers[0].seat, 2u);
  EXPECT_EQ(fixture.room.peers[1].seat, 3u);
  // Spectators are confirmed as soon as they are admitted, while a player has to send a valid
  // message first.
  EXPECT_TRUE(fixture.room.peers[0].confirmed);
  // A player Hello from a spectator's address is refused.
  EXPECT_EQ(error_of(join(fixture, a, base_hello())), "spectator_denied");
  // Spectators take no player seat, so a player can still join with both of their places filled.
  EXPECT_FALSE(token_of(join(fixture, d, base_hello())).empty());
}

TEST(RoomSession, InputRules) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  const std::string token = token_of(join(fixture, socket, base_hello()));
  // The first counter may start anywhere, here at 5000. The yaw of 7.0 is beyond a full turn and
  // is stored as about 0.717, and of the button bits 7 only the low two survive, giving 3.
  fixture.send(socket, input_text(token, 1, 5000, 0, 7.0f, 7));
  fixture.send(socket, input_text(token, 1, 5000));             // same seq
  fixture.send(socket, input_text(token, 2, 5000 + 1025));      // counter jump
  // The step is measured from the last accepted packet. Sequence 2 was refused, so the base is
  // still 5000, and 6024 is exactly 1024 on.
  fixture.send(socket, input_text(token, 3, 5000 + 1024));      // largest step
  // No snapshot has been sent yet, so the newest tick is 0 and an echo of 1 cannot be real. The
  // packet is dropped and leaves the pair {1, 0} for seat 0.
  fixture.send(socket, input_text(token, 4, 5000 + 1024, 1));   // echo beyond the newest snapshot
  fixture.send(socket, input_text("0123456789abcdef0123456789abcdef", 5, 6024));  // wrong token
  const auto events = fixture.pump();
  // Of the six packets only sequences 1 and 3 become events; the other four are dropped without
  // one.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Input);
  EXPECT_FLOAT_EQ(events[0].input.look[0], 7.0f - 6.2831855f);
  EXPECT_EQ(events[0].input.buttons, 3);
  EXPECT_EQ(events[1].input.seq, 3u);
  EXPECT_EQ(fixture.room.echo_ahead[0], (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
  EXPECT_TRUE(fixture.room.peers[0].confirmed);
}

TEST(RoomSession, MessageBucketAndChat) {
  RoomFixture fixture;
  const auto a = RoomFixture::client_socket();
  const auto b = RoomFixture::client_socket();
  const std::string ta = token_of(join(fixture, a, base_hello()));
  const std::string tb = token_of(join(fixture, b, base_hello()));
  fixture.send(b, network::write_wire_message(network::Chat{tb, "too early"}));  // unconfirmed
  // One message more than the bucket holds, and the last gets no event. The early chat from the
  // other client adds none either, so the count is exactly 144.
  for (int i = 1; i <= 145; ++i) fixture.send(a, input_text(ta, static_cast<std::uint64_t>(i), 0));
  auto events = fixture.pump();
  EXPECT_EQ(events.size(), 144u);
  // Clears out the answers so far, so that the chat lines below are the only ones counted.
  RoomFixture::inbox(a);
  RoomFixture::inbox(b);
  // Ready confirms this client; the chat lines checked below are read from its inbox.
  fixture.send(b, network::write_wire_message(network::Ready{tb}));
  fixture.pump();
  // The inputs above emptied this bucket. Without the refill the chat would be stopped by it, and
  // the chat limit would go untested.
  fixture.room.peers[0].messages.tokens = 144.0f;
  for (int i = 0; i < 5; ++i) fixture.send(a, network::write_wire_message(network::Chat{ta, "  hello   there  "}));
  fixture.send(a, network::write_wire_message(network::Chat{ta, "   "}));
  fixture.pump();
  const auto lines = RoomFixture::only<network::ChatLine>(RoomFixture::inbox(b));
  // Five equal lines and a blank one were sent. Chat has a tighter limit of its own that lets four
  // through, and outer and repeated spaces are removed on the way.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "hello there");
  EXPECT_EQ(lines[0].from, 0u);
  // The sender gets its own lines back as well.
  EXPECT_EQ(RoomFixture::only<network::ChatLine>(RoomFixture::inbox(a)).size(), 4u);
}

TEST(RoomSession, GoodbyeMapPickAndOtherKinds) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  const std::string token = token_of(join(fixture, socket, base_hello()));
  fixture.send(socket, network::write_wire_message(network::Ready{token}));
  // A map name that produces no event; only the "valley" pick after it does.
  fixture.send(socket, network::write_wire_message(network::MapPick{token, "lantern_wilds"}));
  fixture.send(socket, network::write_wire_message(network::MapPick{token, "valley"}));
  // This kind and the next are ones a room sends, not ones it takes. They cause neither an event
  // nor an answer.
  fixture.send(socket, network::write_wire_message(network::Challenge{"x"}));
  fixture.send(socket, network::write_wire_message(network::StatusReply{}));
  auto events = fixture.pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Ready);
  EXPECT_EQ(events[1].kind, Kind::MapPick);
  EXPECT_EQ(events[1].map, MapId::Valley);
  EXPECT_TRUE(RoomFixture::inbox(socket).empty());
  fixture.send(socket, network::write_wire_message(network::Goodbye{token}));
  events = fixture.pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Left);
  // Goodbye frees the seat within the same pump, without waiting for a timeout.
  EXPECT_TRUE(fixture.room.peers.empty());
}

TEST(RoomSession, StatusRepliesAndBucket) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  std::string short_query = network::write_status_query(7);
  // Taking out one space makes the query a byte shorter than it is written. The only reply carries
  // nonce 9, so the short query got none.
  short_query.erase(short_query.find(' '), 1);
  fixture.send(socket, short_query);
  fixture.send(socket, network::write_status_query(9));
  fixture.pump();
  const auto replies = RoomFixture::only<network::StatusReply>(RoomFixture::inbox(socket));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].nonce, 9u);
  EXPECT_EQ(replies[0].capacity, 2u);
  // The reply says 6, although the same kind of room admits a Hello with protocol 7.
  EXPECT_EQ(replies[0].protocol, 6);
}

TEST(RoomSession, DatagramSizes) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  auto padded = [](std::size_t size) {
    std::string query = network::write_status_query(1);
    // The 7 skips over the opening of the pad text, so the spaces land inside it and the datagram
    // is exactly the asked size. The size must not be below that of the plain query, or the
    // unsigned difference would wrap.
    query.insert(query.find("\"pad\":\"") + 7, size - query.size(), ' ');
    return query;
  };
  // Of the three sizes only one may be answered, which puts the limit between 16383 and 16384
  // bytes. The three malformed datagrams after them must add no reply.
  fixture.send(socket, padded(16384));
  fixture.send(socket, padded(16383));
  fixture.send(socket, padded(20000));
  fixture.send(socket, "\x01\xff not json");
  fixture.send(socket, "[1,2,3]");
  fixture.send(socket, "");
  fixture.pump();
  EXPECT_EQ(RoomFixture::only<network::StatusReply>(RoomFixture::inbox(socket)).size(), 1u);
}

TEST(RoomSession, FloodIsReadInSlices) {
  RoomFixture fixture;
  const auto socket = RoomFixture::client_socket();
  // Room and client both need room for 600 small datagrams; the second form needs privileges.
  const int rcvbuf = 4 << 20;
  // The kernel drops what does not fit without telling anyone, which would spoil the counts below.
  // So the test skips when it cannot enlarge both buffers.
  for (const int fd : {fixture.room.socket.fd(), socket.fd()}) {
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof rcvbuf) != 0) GTEST_SKIP() << "small socket buffers";
  }
  for (int i = 0; i < 600; ++i) fixture.send(socket, network::write_status_query(static_cast<std::uint64_t>(i)));
  fixture.pump();
  // One pump reads at most 512 datagrams, so that a flood cannot hold it forever. The other 88 of
  // the 600 stay in the socket for the next pump.
  EXPECT_EQ(RoomFixture::only<network::StatusReply>(RoomFixture::inbox(socket)).size(), 512u);
  fixture.pump();
  EXPECT_EQ(RoomFixture::only<network::StatusReply>(RoomFixture::inbox(socket)).size(), 88u);
}

TEST(RoomOperations, RosterKingAndParking) {
  RoomFixture fixture(network::kind_config(network::KIND_DUEL, 5, 1));
  network::set_king(fixture.room, "Ace", 3);
  EXPECT_EQ(fixture.room.king_name, "Ace");
  RoomFixture middle(network::kind_config(network::KIND_DUEL, 3, 1));
  // The same call as above, but on floor 3 instead of 5 it leaves the name empty.
  network::set_king(middle.room, "Ace", 3);
  EXPECT_EQ(middle.room.king_name, "");
  RoomFixture empty;
  // Empty seats are filled in with default outfits and rifles, so the roster has an entry for both
  // seats even when nobody is there.
  const network::Roster roster = network::build_roster(empty.room);
  EXPECT_EQ(roster.names, (std::array<std::string, 2>{"", ""}));
  EXPECT_EQ(roster.outfits, (std::array<std::string, 2>{"vanguard", "canopy"}));
  EXPECT_EQ(roster.rifles, (std::array<std::string, 2>{"shadow-50", "shadow-50"}));
  const auto socket = RoomFixture::client_socket();
  wire::Value hello = base_hello();
  hello.set("outfit", wire::Value::string("arctic"));
  join(empty, socket, hello);
  // The default for an empty seat depends on the other seat: with "arctic" on seat 0, seat 1 shows
  // "vanguard" instead of "canopy".
  EXPECT_EQ(network::build_roster(empty.room).outfits, (std::array<std::string, 2>{"arctic", "vanguard"}));
  // The one player here joined with an empty name, so "x" matches nobody.
  EXPECT_EQ(network::kick_by_name(empty.room, 0, "x", ""), 2);
}

TEST(RoomOperations, SnapshotBroadcastOncePerTickToConfirmedPeers) {
  RoomFixture fixture;
  const auto a = RoomFixture::client_socket();
  const auto b = RoomFixture::client_socket();
  const std::string ta = token_of(join(fixture, a, base_hello()));
  // This client joins but sends nothing afterwards, so it stays unconfirmed and must get no
  // snapshot.
  join(fixture, b, base_hello());
  fixture.send(a, network::write_wire_message(network::Ready{ta}));
  fixture.pump();
  const network::SimWire sim;
  wire::Value common = network::snapshot_payload(sim, {0, 0}, 1);
  network::set_ai_flag(common, 2);
  network::broadcast_snapshots(fixture.room, 3, common, {sim, sim}, {{4, 0}, 1, 2});
  // A repeated tick and then an older one: neither is sent, so the confirmed client gets a single
  // snapshot.
  network::broadcast_snapshots(fixture.room, 3, common, {sim, sim}, {{4, 0}, 1, 2});
  network::broadcast_snapshots(fixture.room, 2, common, {sim, sim}, {{4, 0}, 1, 2});
  const auto got = RoomFixture::only<network::Snapshot>(RoomFixture::inbox(a));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tick, 3u);
  EXPECT_EQ(got[0].token, ta);
  EXPECT_EQ(got[0].snapshot.find("players")->as_unsigned(), 1u);
  EXPECT_EQ(got[0].snapshot.find("ai")->as_unsigned(), 2u);
  EXPECT_TRUE(RoomFixture::only<network::Snapshot>(RoomFixture::inbox(b)).empty());  // not confirmed yet
  // With two players the count is left out, and with one it is written. The client test shows the
  // other side: a snapshot without the field reads as "connected", one with a 1 as "waiting for
  // opponent".
  const wire::Value two = network::snapshot_payload(sim, {0, 0}, 2);
  EXPECT_EQ(two.find("players"), nullptr);
}

}  // namespace
