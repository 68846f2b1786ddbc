// The game protocol's messages: envelope, join, input, connection, chat, roster and ladder variants.
#include <gtest/gtest.h>

#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "proto/wire/value.h"

namespace {

using namespace network;

// "read" or the refusal text of the client's (text path) reader.
std::string client_reads(std::string_view text) {
  auto read = read_wire_message(text);
  return read ? std::string("read") : read.error();
}

// The same through the room's path: parse into a document, then read.
std::string room_reads(std::string_view text) {
  auto document = wire::parse_document(text);
  // The parser's refusal is returned as it stands, so malformed text such as trailing characters
  // can be compared with the client path word for word.
  if (!document) return document.error();
  auto read = read_wire_message(*document);
  return read ? std::string("read") : read.error();
}

// Returns a value, so it has to use EXPECT: a googletest ASSERT works only in functions returning
// void. On a refusal or another variant the failure is recorded and a default T returned, which
// lets the caller's checks run on.
template <class T>
T read_as(std::string_view text) {
  auto read = read_wire_message(text);
  EXPECT_TRUE(read.has_value()) << text << ": " << read.error();
  EXPECT_TRUE(read && std::holds_alternative<T>(*read)) << text;
  return read && std::holds_alternative<T>(*read) ? std::get<T>(*read) : T{};
}

TEST(WireMessage, AMinimalHelloReadsWithEveryDefault) {
  // The same message in four shapes: "kind" first, "kind" last, the array form with the tag in
  // front, and with white space after the closing brace. Each must give the same record.
  for (const auto text : {R"({"kind":"Hello","protocol":7})", R"({"protocol":7,"kind":"Hello"})", R"(["Hello",7])",
                          "{\"kind\":\"Hello\",\"protocol\":7}\r\n \t"}) {
    const Hello hello = read_as<Hello>(text);
    EXPECT_EQ(hello.protocol, 7);
    EXPECT_FALSE(hello.seat.has_value());
    EXPECT_TRUE(hello.name.empty() && hello.cookie.empty() && hello.client.empty());
    // One expectation covers three flags, so a failure here does not tell which of them was set.
    EXPECT_FALSE(hello.supports_human_drone || hello.rejoin || hello.supports_maps);
    EXPECT_EQ(hello.qv, 0);
    EXPECT_EQ(hello.lobby_until, 0u);
  }
}

TEST(WireMessage, RefusalsOfTheEnvelopeAndJoinMessages) {
  const struct {
    // Tags are matched exactly and by their wire name: the variant called SeatControl in refusals
    // answers only to "sc". A map is checked against the list of names in Welcome but is free text
    // in MapPick, where "nowhere" is read. Array lengths leave out the tag, so ["Welcome",true]
    // counts as 1 of 9.
    std::string_view text;
    std::string_view refusal;
  } cases[] = {
      {R"({"kind":"Hello"})", "missing field `protocol`"},
      {R"({"kind":"Welcome","token":"t"})", "missing field `id`"},
      {R"({"kind":"Welcome","id":1})", "missing field `token`"},
      {R"({"kind":"Challenge"})", "missing field `cookie`"},
      {R"({"kind":"Welcome","id":1,"token":"t","standing":{"points":1}})", "missing field `rung`"},
      {R"({"kind":"Welcome","id":1,"token":"t","standing":[1]})",
       "invalid length 1, expected struct Standing with 2 elements"},
      {R"({"kind":"SeatControl","token":"t","action":"k"})",
       "unknown variant `SeatControl`, expected one of `Hello`, `Challenge`, `Welcome`, `Input`, `PilotInput`, "
       "`sc`, `Snapshot`, `Goodbye`, `Ready`, `MapPick`, `Error`, `Chat`, `ChatLine`, `Roster`, `Status`, "
       "`StatusReply`, `Advance`, `Notice`"},
      {R"({"Kind":"Hello","protocol":7})", "missing field `kind`"},
      {R"({"kind":7})", "invalid type: integer `7`, expected variant identifier"},
      {R"([])", "missing field `kind`"},
      {R"("Hello")", "invalid type: string \"Hello\", expected internally tagged enum WireMessage"},
      {R"(null)", "invalid type: null, expected internally tagged enum WireMessage"},
      {R"(["Challenge"])", "invalid length 0, expected struct variant WireMessage::Challenge with 1 element"},
      {R"(["Challenge","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["Welcome",true])", "invalid length 1, expected struct variant WireMessage::Welcome with 9 elements"},
      {R"(["Snapshot","t",1,{},4])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"Hello","protocol":7,"seat":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"kind":"Hello","protocol":7,"qv":256})", "invalid value: integer `256`, expected u8"},
      {R"({"kind":"Hello","protocol":7.5})", "invalid type: floating point `7.5`, expected u16"},
      {R"({"kind":"Hello","protocol":7,"name":null})", "invalid type: null, expected a string"},
      {R"({"kind":"Hello","protocol":7,"rejoin":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"kind":"Hello","protocol":7,"extra":{"a":[1,{"b":null}]}})", "read"},
      {R"({"kind":"Welcome","id":1,"token":"t","map":"Courtyard"})",
       "unknown variant `Courtyard`, expected one of `courtyard`, `switchyard`, `sunken_observatory`, `breakwater`, "
       "`night_shuttle`, `cable_span`, `clerestory`, `the_lock`, `well_court`, `light_well`, `gallery`, "
       "`grand_courtyard`, `valley`, `lantern_wilds`"},
      {R"({"kind":"Welcome","id":1,"token":"t","map":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"kind":"sc","token":"t","action":"K"})", "unknown variant `K`, expected `k` or `l`"},
      {R"({"kind":"sc","token":"t","action":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"kind":"sc","token":"t","action":{"l":{}}})", "read"},
      {R"({"kind":"Snapshot","token":"t","tick":1})", "missing field `snapshot`"},
      {R"({"kind":"Snapshot","token":"t","tick":1,"snapshot":null})", "read"},
      {R"({"kind":"Goodbye","token":"t"} x)", "trailing characters"},
      {R"({"kind":"Goodbye","Token":"t"})", "missing field `token`"},
      {R"({"kind":"Error","code":"room_full","why":"no"})", "read"},
      {R"({"kind":"Roster","names":["a","b"]})", "read"},
      {R"({"kind":"Roster"})", "missing field `names`"},
      {R"({"kind":"Roster","names":["a"]})", "invalid length 1, expected an array of length 2"},
      {R"({"kind":"Roster","names":"ab"})", "invalid type: string \"ab\", expected an array of length 2"},
      {R"({"kind":"Roster","names":["a","b","c"]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"kind":"StatusReply","nonce":1,"protocol":7,"players":0,"capacity":2})", "missing field `map`"},
      {R"({"kind":"StatusReply","nonce":1,"protocol":7,"players":0,"capacity":2,"map":"valley","tier":256})",
       "invalid value: integer `256`, expected u8"},
      {R"({"kind":"MapPick","token":"t","map":"nowhere"})", "read"},
      {R"({"kind":"ChatLine","from":7,"text":"hi"})", "read"},
      {R"({"kind":"Input","token":"t","packet":{"seq":1}})", "missing field `movement`"},
  };
  // Both paths must refuse with the same words, although one reads text directly and the other a
  // parsed document. A changed message therefore has to change for both readers.
  for (const auto& c : cases) {
    EXPECT_EQ(client_reads(c.text), c.refusal) << c.text;
    EXPECT_EQ(room_reads(c.text), c.refusal) << c.text;
  }
}

TEST(WireMessage, RepeatedKeysAreRefusedOnTheClientPathOnly) {
  const struct {
    std::string_view text;
    // Holds only the client's refusal, since the room is expected to read each of these texts. The
    // third case repeats a key inside the nested packet, so the client's rule reaches below the
    // envelope.
    std::string_view client;
  } cases[] = {
      {R"({"kind":"Goodbye","kind":"Goodbye","token":"t"})", "duplicate field `kind`"},
      {R"({"kind":"Goodbye","token":"a","token":"b"})", "duplicate field `token`"},
      {R"({"kind":"Input","token":"t","packet":{"seq":1,"seq":2,"movement":[0,0],"look":[0,0],"buttons":0,)"
       R"("fire":0,"zoom":0,"reload":0,"jump":0}})",
       "duplicate field `seq`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client_reads(c.text), c.client) << c.text;
    // The room reads from a document in which a repeated key has already been merged into one
    // entry, so its reader has no duplicate to find.
    EXPECT_EQ(room_reads(c.text), "read") << c.text;
  }
  // The room keeps the last of the repeated values.
  auto document = wire::parse_document(R"({"kind":"Goodbye","token":"a","token":"b"})");
  // The second token replaces the first: "b" is kept and "a" is lost.
  EXPECT_EQ(std::get<Goodbye>(*read_wire_message(*document)).token, "b");
  // A key that names no field may repeat.
  EXPECT_EQ(client_reads(R"({"kind":"Goodbye","token":"a","x":1,"x":2})"), "read");
}

// A default Hello writes 20 of its 27 fields, among them empty strings and a null seat. The seven
// from client to lobby_pass are left out until they hold something, and then follow at the end in
// field order.
TEST(WireMessage, HelloIsWrittenWithSeatAlwaysAndTheOptionalKeysOnlyWhenSet) {
  Hello hello;
  hello.protocol = 7;
  EXPECT_EQ(write_wire_message(hello),
            R"({"kind":"Hello","protocol":7,"supports_human_drone":false,"seat":null,"party":"",)"
            R"("require_human_drone":false,"supports_maps":false,"drone_skin":"","outfit":"","decal":"","rifle":"",)"
            R"("name":"","proof":"","claim":"","ticket":"","map_pick":"","spectator_key":"","cookie":"",)"
            R"("session":"","qv":0,"pass":""})");
  hello.seat = 4;
  hello.client = "0.7.12";
  hello.rejoin = true;
  hello.lobby = "AB23";
  hello.lobby_size = 2;
  hello.lobby_seats = 5;
  hello.lobby_until = 1700000000;
  hello.lobby_pass = "p";
  const std::string text = write_wire_message(hello);
  EXPECT_NE(text.find(R"("seat":4)"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("client":"0.7.12","rejoin":true,"lobby":"AB23","lobby_size":2,"lobby_seats":5,)"
                             R"("lobby_until":1700000000,"lobby_pass":"p"})"))
      << text;
  // The client's tree form lists the keys in byte order, "kind" among them, and reads the same.
  const std::string tree = wire::write_document(wire_message_to_document(hello));
  EXPECT_TRUE(tree.starts_with(R"({"claim":"","client":"0.7.12","cookie":"","decal":"",)")) << tree;
  // The tree text has another key order, so it cannot be compared directly. It is read into a
  // Hello and written again, which must give the field-order text.
  EXPECT_EQ(write_wire_message(read_as<Hello>(tree)), text);
}

TEST(WireMessage, WelcomeLeavesOutFalseHumanDroneAndAbsentStanding) {
  Welcome welcome;
  welcome.id = 1;
  welcome.token = "0123456789abcdef0123456789abcdef";
  welcome.map = MapId::Valley;
  // Seven of the nine fields are written. The two left out are the first and the last: human_drone
  // when false and standing when absent.
  EXPECT_EQ(write_wire_message(welcome),
            R"({"kind":"Welcome","id":1,"token":"0123456789abcdef0123456789abcdef","map":"valley","name":"",)"
            R"("points":0,"rung":0,"pass_until":0})");
  welcome.standing = Standing{1200, 3};
  welcome.human_drone = true;
  const std::string text = write_wire_message(welcome);
  // Once set, human_drone comes ahead of id, so the order of the keys does not depend on which
  // optional ones are present.
  EXPECT_TRUE(text.starts_with(R"({"kind":"Welcome","human_drone":true,)"));
  EXPECT_TRUE(text.ends_with(R"("standing":{"points":1200,"rung":3}})"));
  // A null standing is read the same as a missing one. A missing map becomes Courtyard, while an
  // unknown map name is refused.
  EXPECT_FALSE(read_as<Welcome>(R"({"kind":"Welcome","id":1,"token":"t","standing":null})").standing);
  EXPECT_EQ(read_as<Welcome>(R"({"kind":"Welcome","id":1,"token":"t"})").map, MapId::Courtyard);
}

TEST(WireMessage, StatusReplyAndAdvanceOrderTheirLadderKeysDifferently) {
  // The values follow the field order: nonce, protocol, players, capacity, map, tier, king, streak
  // and the empty mode. The fields after mode are not given and start at zero.
  StatusReply reply{42, 7, 1, 2, MapId::Breakwater, 1, "ACE", 3, ""};
  EXPECT_EQ(write_wire_message(reply),
            R"({"kind":"StatusReply","nonce":42,"protocol":7,"players":1,"capacity":2,"map":"breakwater",)"
            R"("tier":1,"king":"ACE","streak":3})");
  // The text just written carries none of the last five keys, so reading it back checks that their
  // absence gives an empty mode and zero numbers.
  const auto read = read_as<StatusReply>(write_wire_message(reply));
  EXPECT_TRUE(read.mode.empty());
  EXPECT_EQ(read.promote_at + read.floor_full + read.pilots + read.pilot_cap, 0);
  reply.floor_full = 3;
  reply.promote_at = 8;
  // promote_at is written before floor_full here, whatever order they were assigned in. Advance
  // below has them the other way round, so the two messages cannot share one key order.
  EXPECT_TRUE(write_wire_message(reply).ends_with(R"("promote_at":8,"floor_full":3})"));
  Advance holds{"holds", 2, "", 3, 8};
  // The empty ticket is written all the same; only the two ladder numbers are left out when they
  // are 0, as the promoted case shows.
  EXPECT_EQ(write_wire_message(holds),
            R"({"kind":"Advance","outcome":"holds","tier":2,"ticket":"","floor_full":3,"promote_at":8})");
  Advance promoted{"promoted", 3, "tk", 0, 0};
  EXPECT_EQ(write_wire_message(promoted), R"({"kind":"Advance","outcome":"promoted","tier":3,"ticket":"tk"})");
  // A reply that stops at map is still read, with protocol 6 in it: the reader does not compare
  // the protocol number, and the later fields get their defaults.
  const auto bare = read_as<StatusReply>(
      R"({"kind":"StatusReply","nonce":1,"protocol":6,"players":0,"capacity":2,"map":"courtyard"})");
  EXPECT_EQ(bare.tier, 0);
  EXPECT_TRUE(bare.king.empty());
  EXPECT_EQ(bare.streak, 0u);
}

TEST(WireMessage, RosterLeavesOutEmptyDecals) {
  Roster roster;
  roster.names = {"A", "B"};
  const std::string text = write_wire_message(roster);
  // Two empty decals drop the key altogether. If either is set, both are written, as in
  // ["","anchor"], because the reader insists on an array of length 2.
  EXPECT_EQ(text.find("decals"), std::string::npos);
  EXPECT_EQ(read_as<Roster>(text).decals, (std::array<std::string, 2>{"", ""}));
  roster.decals = {"", "anchor"};
  EXPECT_NE(write_wire_message(roster).find(R"("decals":["","anchor"])"), std::string::npos);
  // Names alone are enough; the other lists come back as pairs of empty strings.
  const Roster names_only = read_as<Roster>(R"({"kind":"Roster","names":["x","y"]})");
  EXPECT_EQ(names_only.outfits, (std::array<std::string, 2>{"", ""}));
  EXPECT_EQ(names_only.rifles, (std::array<std::string, 2>{"", ""}));
}

TEST(WireMessage, StatusQueriesArePaddedTo256Bytes) {
  // The query without pad takes 37 bytes, with a two-digit nonce. A space needs no escape in JSON
  // and costs one byte, so 256 - 37 = 219 spaces fill the datagram. A longer nonce leaves room for
  // fewer.
  EXPECT_EQ(write_wire_message(Status{42, ""}).size(), 37u);
  const std::string datagram = write_status_query(42);
  EXPECT_EQ(datagram.size(), 256u);
  EXPECT_EQ(read_as<Status>(datagram).pad, std::string(219, ' '));
  EXPECT_EQ(read_as<Status>(R"({"kind":"Status","nonce":1})").pad, "");
}

TEST(WireMessage, SnapshotSplicesThePayloadTextAsTheWriterWould) {
  SnapshotPayload payload;
  payload.ack = {5, 0};
  payload.sim.tick = 9;
  // The payload is turned into text once and then used twice: spliced into the message as it is,
  // and parsed into a document for the ordinary writer.
  const std::string payload_text = write_snapshot_payload(payload);
  Snapshot snapshot{"tok", 9, *wire::parse_document(payload_text)};
  // Both ways must agree byte for byte, so a change to the Snapshot envelope has to be made in the
  // splicing function as well as in the general writer.
  EXPECT_EQ(write_snapshot_message("tok", 9, payload_text), write_wire_message(snapshot));
  const Snapshot read = read_as<Snapshot>(write_snapshot_message("tok", 9, payload_text));
  // The snapshot stays a document inside the message. Writing it out again gives the original
  // text, so parsing keeps its key order and the spelling of its numbers.
  EXPECT_EQ(wire::write_document(read.snapshot), payload_text);
}

// Every variant written, read and written again gives the same text on both paths.
TEST(WireMessage, EveryVariantRoundTrips) {
  InputPacket packet;
  packet.seq = 3;
  packet.movement = {0.5f, -1.0f};
  packet.look = {3.1f, -0.2f};
  packet.fire = 2;
  packet.stance = wire::DroneStance::Defensive;
  // Set away from 0 because the writer would otherwise drop the key and the round trip would not
  // cover it.
  packet.echo = 12;
  PilotPacket pilot;
  pilot.seq = 2;
  pilot.mv = {0.1f, 0.2f, -1.0f};
  pilot.look = {1.0f, 0.3f};
  pilot.rk = 1;
  Hello hello;
  hello.protocol = 7;
  hello.seat = 1;
  // A letter outside ASCII and a pair of quotes take the name through the writer's escaping and
  // back.
  hello.name = "Zoë \"Q\"";
  hello.client = "0.7.12";
  SnapshotPayload payload;
  payload.ack = {1, 2};
  payload.sim.phase = wire::Phase::Active;
  // One message per variant, in the order of the WireMessage alternatives; the loop compares each
  // position with the variant's index. A new alternative needs its entry at the matching place.
  const std::vector<WireMessage> messages = {
      hello,
      Challenge{"c0ffee"},
      Welcome{true, 2, "tok", MapId::TheLock, "N", 10, 2, 99, Standing{5, 1}},
      Input{"tok", packet},
      PilotInput{"tok", pilot},
      SeatControl{"tok", wire::SeatAction::Lock},
      Snapshot{"tok", 12, snapshot_payload_to_document(payload)},
      Goodbye{"tok"},
      Ready{"tok"},
      MapPick{"tok", "gallery"},
      Error{"pilot seat locked by sniper"},
      Chat{"tok", "hello there"},
      ChatLine{1, "hi"},
      Roster{{"a", "b"}, {"razor", "saber"}, {"vanguard", "canopy"}, {"anchor", ""}, {"lunar-50", "heirloom"}},
      Status{7, "  "},
      StatusReply{7, 7, 2, 4, MapId::Valley, 1, "K", 2, "2v2", 4, 1, 2, 2},
      Advance{"holds", 1, "", 2, 4},
      Notice{"text"},
  };
  // Fails as soon as the list and the variant differ in length, so an added alternative cannot go
  // untested unnoticed.
  ASSERT_EQ(messages.size(), std::variant_size_v<WireMessage>);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].index(), i);
    const std::string text = write_wire_message(messages[i]);
    auto read = read_wire_message(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read->index(), i);
    EXPECT_EQ(write_wire_message(*read), text);
    // The tree lists its keys in another order, so the two texts are not compared with each other.
    // The tree is parsed, read as the room would read it and written in field order, which must
    // give the first text again.
    const std::string tree = wire::write_document(wire_message_to_document(messages[i]));
    auto from_tree = read_wire_message(*wire::parse_document(tree));
    ASSERT_TRUE(from_tree) << tree << ": " << from_tree.error();
    EXPECT_EQ(write_wire_message(*from_tree), text);
  }
}

TEST(Chat, TextIsNormalisedToSingleSpacedWordsOf120Characters) {
  EXPECT_EQ(normalize_chat("  hello \t  world \n"), "hello world");
  // The ideographic space U+3000 and the no-break space U+00A0 part words just like a plain blank.
  // The literals are split before "b" and "c" because those letters are hex digits and would be
  // taken into the escape.
  EXPECT_EQ(normalize_chat("a\xE3\x80\x80" "b\xC2\xA0" "c"), "a b c");
  EXPECT_EQ(normalize_chat(" \n\t "), "");
  const std::string long_text(130, 'x');
  EXPECT_EQ(normalize_chat(long_text), std::string(120, 'x'));
  // The cut at 120 characters falls right after the blank, and the blank is then dropped too,
  // leaving 119. A line cut short does not end in white space.
  EXPECT_EQ(normalize_chat(std::string(119, 'x') + " yz"), std::string(119, 'x'));
  std::string accented;
  for (int i = 0; i < 130; ++i) accented += "\xC3\xA9";
  // The limit counts characters and not bytes: each accented letter takes two bytes in UTF-8, so
  // 120 of them make 240.
  EXPECT_EQ(normalize_chat(accented).size(), 240u);
}

TEST(Chat, ReceivedLinesLoseTheirControlCharacters) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of each literal. Built from a plain character pointer, the
  // view would end at the NUL in the last case and the text after it would go untested.
  const struct {
    std::string_view text;
    std::string_view line;
  } cases[] = {
      {"hi\x1B[2Jthere"sv, "hi[2Jthere"},             // an escape sequence loses its escape
      {"a\x07\x08\x7F" "b"sv, "ab"},                  // bell, backspace, delete
      {"a\xC2\x9B" "b"sv, "ab"},                       // a C1 control (U+009B)
      {"one\ttwo\r\nthree"sv, "one two three"},       // white-space controls still part words
      {"\x01\x02 \x03"sv, ""},                        // nothing left: no line
      {"  caf\xC3\xA9 \x00 ok "sv, "caf\xC3\xA9 ok"},  // a NUL between blanks leaves one blank
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_received_chat(c.text), c.line) << c.text;
  std::string long_text(60, 'x');
  for (int i = 0; i < 100; ++i) long_text += '\x01';
  long_text += std::string(70, 'y');
  // Control characters must go before the line is cut. The 60 x are followed by 100 controls and
  // 70 y; with the controls gone, 60 of the y still fit into 120 characters. Cutting first would
  // leave the x alone.
  EXPECT_EQ(normalize_received_chat(long_text), std::string(60, 'x') + std::string(60, 'y'));
}

}  // namespace

namespace {

// Every variant's field count, as the array form's length refusal names it.
TEST(WireMessage, VariantsHaveTheirFieldCounts) {
  // The tag and the name in the refusal are separate columns because they differ for one variant:
  // "sc" on the wire is SeatControl in the message.
  const struct {
    std::string_view tag;
    std::string_view name;
    int fields;
  } variants[] = {
      {"Hello", "Hello", 27},     {"Challenge", "Challenge", 1}, {"Welcome", "Welcome", 9},
      {"Input", "Input", 2},      {"PilotInput", "PilotInput", 2}, {"sc", "SeatControl", 2},
      {"Snapshot", "Snapshot", 3}, {"Goodbye", "Goodbye", 1},   {"Ready", "Ready", 1},
      {"MapPick", "MapPick", 2},  {"Error", "Error", 1},         {"Chat", "Chat", 2},
      {"ChatLine", "ChatLine", 2}, {"Roster", "Roster", 5},      {"Status", "Status", 2},
      {"StatusReply", "StatusReply", 13}, {"Advance", "Advance", 5}, {"Notice", "Notice", 1},
  };
  for (const auto& v : variants) {
    // With the tag alone the array has no elements, which is too few for each variant, so the
    // refusal gives its full count. Optional fields are included: Hello gives 27 although only
    // protocol is required.
    auto read = read_wire_message(R"([")" + std::string(v.tag) + R"("])");
    // The refusal uses the singular for a count of one, as for Challenge, so the expected ending
    // has to follow.
    const std::string count = std::to_string(v.fields) + (v.fields == 1 ? " element" : " elements");
    EXPECT_TRUE(read.error().ends_with("expected struct variant WireMessage::" + std::string(v.name) + " with " + count))
        << read.error();
  }
}

}  // namespace
