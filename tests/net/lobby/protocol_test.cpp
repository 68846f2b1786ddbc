// The lobby protocol: padded requests, replies with lobby views and start orders, and refusals.
#include <gtest/gtest.h>

#include "net/lobby/protocol.h"
#include "proto/wire/text.h"

namespace {

using namespace lobby;

// Text already at or over REQUEST_BYTES comes back unchanged, so an oversized case is not cut.
// JSON allows white space after the value, so the padding changes the length and not the meaning:
// the 47-byte LobbyLeave text used below gains 593 spaces.
std::string pad_to_request(std::string text) {
  // Test datagrams reach the service's length with white space after the text.
  if (text.size() < REQUEST_BYTES) text.append(REQUEST_BYTES - text.size(), ' ');
  return text;
}

// Folds both outcomes into one string, so accepted and refused texts can share a single table
// column. The padding matters: without it each short case would be refused for its length and the
// rule under test would not show.
std::string request_reads(std::string_view text) {
  auto read = read_request(pad_to_request(std::string(text)));
  return read ? std::string("read") : read.error();
}

TEST(Request, ShortRequestsArePaddedThroughTheSortedTree) {
  const Request beat = LobbyBeat{"AB23", "0123456789abcdef", 2, true, false, ""};
  const std::string datagram = write_request(beat);
  EXPECT_EQ(datagram.size(), REQUEST_BYTES);
  // The sorted form puts keys in byte order, which leaves "pad" between "kind" and "ready". The
  // run of spaces therefore sits in the middle of the datagram, and the head and tail are checked
  // separately instead of one 640-byte literal.
  EXPECT_TRUE(datagram.starts_with(R"({"code":"AB23","drone":false,"kind":"LobbyBeat","pad":"   )")) << datagram;
  EXPECT_TRUE(datagram.ends_with(R"(","ready":true,"round":2,"token":"0123456789abcdef"})")) << datagram;
  auto read = read_request(datagram);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(std::get<LobbyBeat>(*read).round, 2u);

  // A request whose compact text is 639 bytes gets a single space of pad.
  LobbyCreate create{"N", "", "", "", ""};
  const std::size_t bare = write_request(create).size();
  EXPECT_EQ(bare, REQUEST_BYTES);
  // The literal only measures the compact text, so its key order need not match the writer's. It
  // is 76 bytes long with an empty build, which makes build 640 - 1 - 76 = 563 letters and the
  // compact text 639 bytes.
  create.build = std::string(REQUEST_BYTES - 1 - (std::string(R"({"kind":"LobbyCreate","name":"N","cookie":"","nonce":"","build":"","pad":""})").size()), 'b');
  const std::string one_space = write_request(create);
  EXPECT_EQ(one_space.size(), REQUEST_BYTES);
  EXPECT_NE(one_space.find(R"("pad":" ")"), std::string::npos);
  // With even one byte of pad to add, the request goes through the sorted form, where "build"
  // comes before "cookie" and "kind".
  EXPECT_TRUE(one_space.starts_with(R"({"build":")"));
  // At 640 bytes or more the request goes as written, "kind" first and the pad empty.
  create.build += 'b';
  // The 564th letter brings the compact text to exactly 640 bytes. Nothing is left to pad, so the
  // keys stay in field order; the two key orders meet at this boundary.
  const std::string as_written = write_request(create);
  EXPECT_EQ(as_written.size(), REQUEST_BYTES);
  EXPECT_TRUE(as_written.starts_with(R"({"kind":"LobbyCreate")"));
  EXPECT_TRUE(as_written.ends_with(R"("pad":""})"));
}

TEST(Request, TheServiceDropsShortDatagrams) {
  const std::string text = write_request(LobbyLeave{"AB23", "t", ""});
  EXPECT_TRUE(read_request(text));
  // The cut also removes the closing brace, yet the refusal expected is the one about length and
  // not a parse error.
  EXPECT_EQ(read_request(text.substr(0, 639)).error(), "request of 639 bytes is shorter than 640");
  std::string almost = R"({"kind":"LobbyLeave","code":"AB23","token":"t"})";
  // The JSON is complete in both lines and only the trailing spaces differ: 639 bytes in total are
  // refused and 640 are read. White space counts towards the length.
  EXPECT_FALSE(read_request(almost + std::string(639 - almost.size(), ' ')));
  EXPECT_TRUE(read_request(almost + std::string(640 - almost.size(), ' ')));
}

TEST(Request, ReadingRules) {
  // The tag is not counted in the array form: ["LobbyLeave","AB23"] has length 1. LobbyLeave has
  // three elements, but two are enough because the last one, pad, may be missing; a fourth is
  // refused. In the object form "kind" may stand anywhere and unknown keys are skipped, but a tag
  // in the wrong case is an unknown variant. Number cases step just outside the type, such as
  // 65536 for a u16 port.
  const struct {
    std::string_view text;
    std::string_view refusal;
  } cases[] = {
      {R"({"kind":"LobbyLeave","code":"AB23","token":"t"})", "read"},
      {R"({"code":"AB23","token":"t","kind":"LobbyLeave"})", "read"},
      {R"({"kind":"LobbyLeave","code":"AB23","token":"t","what":[1]})", "read"},
      {R"({"kind":"lobbyleave","code":"AB23","token":"t"})",
       "unknown variant `lobbyleave`, expected one of `LobbyCreate`, `LobbyJoin`, `LobbyBeat`, `LobbyMode`, "
       "`LobbyGo`, `LobbyKick`, `LobbyLeave`"},
      {R"({"code":"AB23","token":"t"})", "missing field `kind`"},
      {R"({"kind":"LobbyLeave","kind":"LobbyLeave","code":"AB23","token":"t"})", "duplicate field `kind`"},
      {R"({"kind":"LobbyBeat","code":"AB23","token":"t","ready":true})", "read"},
      {R"({"kind":"LobbyBeat","code":"AB23","token":"t"})", "missing field `ready`"},
      {R"({"kind":"LobbyKick","code":"AB23","token":"t","round":1,"member":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"kind":"LobbyKick","code":"AB23","token":"t","round":1.5,"member":1})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"kind":"LobbyMode","code":"AB23","token":"t","mode":"2v2"})", "read"},
      {R"({"kind":"LobbyMode","code":"AB23","token":"t","mode":0})", "invalid type: integer `0`, expected string or map"},
      {R"({"kind":"LobbyMode","code":"AB23","token":"t","mode":"solo"})",
       "unknown variant `solo`, expected one of `2v2`, `duel`, `crossload`, `deathmatch`"},
      {R"({"kind":"LobbyGo","code":"AB23","token":"t","port":65536})", "invalid value: integer `65536`, expected u16"},
      {R"(["LobbyLeave","AB23","t"])", "read"},
      {R"(["LobbyLeave","AB23"])", "invalid length 1, expected struct variant Request::LobbyLeave with 3 elements"},
      {R"(["LobbyLeave","AB23","t","",1])", "invalid length 4, expected 3 elements in sequence"},
      {R"("LobbyLeave")", "invalid type: string \"LobbyLeave\", expected internally tagged enum Request"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_reads(c.text), c.refusal) << c.text;
  // The table only shows that a beat without round and drone is accepted; this checks that they
  // become 0 and false. "ready" has no such default and its absence is refused.
  auto beat = read_request(pad_to_request(R"({"kind":"LobbyBeat","code":"AB23","token":"t","ready":true})"));
  ASSERT_TRUE(beat);
  EXPECT_EQ(std::get<LobbyBeat>(*beat).round, 0u);
  EXPECT_FALSE(std::get<LobbyBeat>(*beat).drone);
  auto leave = read_request(pad_to_request(R"(["LobbyLeave","AB23","t"])"));
  EXPECT_EQ(std::get<LobbyLeave>(*leave).pad, "");
}

TEST(Reply, LobbyStateCarriesTheViewBesideKind) {
  LobbyView view{"AB23", "0123456789abcdef", 1, 0, wire::LobbyMode::Crossload, 4,
                 {{"LEADER", true, false}, {"ME", false, true}}, std::nullopt};
  // Replies are compared whole: they are neither padded nor sorted, and the view's fields follow
  // "kind" directly instead of being nested under a key of their own. An absent start order is
  // written as null, not left out.
  EXPECT_EQ(write_reply(view),
            R"({"kind":"LobbyState","code":"AB23","token":"0123456789abcdef","you":1,"leader":0,"mode":"crossload",)"
            R"("round":4,"members":[{"name":"LEADER","ready":true,"drone":false},{"name":"ME","ready":false,"drone":true}],)"
            R"("go":null})");
  // The start order has its own optional, the seat, which is also written as null when absent.
  view.go = Go{1, wire::LobbyMode::Duel, 7777, 2, 3, std::nullopt, 1700000012, "00ff"};
  EXPECT_TRUE(write_reply(view).ends_with(
      R"("go":{"seq":1,"mode":"duel","port":7777,"size":2,"seats":3,"seat":null,"until":1700000012,"pass":"00ff"}})"));
  // An empty member list must still appear as [], because the reader refuses a LobbyState without
  // "members".
  view.members.clear();
  EXPECT_NE(write_reply(view).find(R"("members":[])"), std::string::npos);

  // Uses EXPECT and not ASSERT because a googletest ASSERT returns without a value, which a lambda
  // returning a LobbyView cannot do. After a failure it hands back an empty view.
  const auto state = [](std::string_view text) {
    auto read = read_reply(text);
    EXPECT_TRUE(read && std::holds_alternative<LobbyView>(*read)) << text << ": " << (read ? "" : read.error());
    return read && std::holds_alternative<LobbyView>(*read) ? std::get<LobbyView>(*read) : LobbyView{};
  };
  // The braces are left off so that each case can append its own "go". The text also omits "round"
  // and gives the member as a two-element array without its drone flag, so each use relies on
  // those defaults as well.
  const std::string base = R"("kind":"LobbyState","code":"AB23","token":"t","you":0,"leader":0,"mode":"2v2","members":[["A",true]])";
  EXPECT_FALSE(state("{" + base + "}").go);
  EXPECT_FALSE(state("{" + base + R"(,"go":null})").go);
  // Only seq, mode and port are given, the smallest start order accepted here; the other five
  // fields must fall back to zero, empty or absent.
  const Go go = *state("{" + base + R"(,"go":{"seq":2,"mode":"deathmatch","port":7850}})").go;
  EXPECT_EQ(go.size, 0);
  EXPECT_EQ(go.seats, 0);
  EXPECT_FALSE(go.seat);
  EXPECT_EQ(go.until, 0u);
  EXPECT_TRUE(go.pass.empty());
  // The array form fills fields by position, so six values reach as far as seat and leave until
  // and pass at their defaults. A seat of 0 must come back as a present value, distinct from no
  // seat.
  EXPECT_EQ(*state("{" + base + R"(,"go":[2,"duel",7850,1,1,0]})").go->seat, 0);
  EXPECT_EQ(read_reply(R"({"kind":"LobbyState","code":"AB23","token":"t","you":0,"leader":0,"mode":"2v2"})").error(),
            "missing field `members`");
  EXPECT_EQ(read_reply("{" + base + R"(,"go":{"seq":2,"port":7850}})").error(), "missing field `mode`");
  EXPECT_EQ(read_reply("{" + base + R"(,"go":[2]})").error(), "invalid length 1, expected struct Go with 8 elements");
}

TEST(Reply, EveryVariantRoundTrips) {
  const std::vector<Reply> replies = {
      LobbyView{"AB23", "t", 0, 0, wire::LobbyMode::TwoVsTwo, 1, {{"A", true, true}},
                Go{3, wire::LobbyMode::TwoVsTwo, 7000, 4, 15, 2, 5, "pass"}},
      LobbyCookie{"0123456789abcdef0123456789abcdef"},
      Error{"kick_stale"},
  };
  for (const Reply& reply : replies) {
    const std::string text = write_reply(reply);
    auto read = read_reply(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    // Comparing the second text with the first covers each written field.
    EXPECT_EQ(write_reply(*read), text);
  }
  EXPECT_EQ(read_reply(R"({"kind":"Error"})").error(), "missing field `code`");
  EXPECT_EQ(read_reply(R"({"kind":"Error","code":"x","code":"y"})").error(), "duplicate field `code`");
}

TEST(Request, EveryVariantRoundTrips) {
  const std::vector<Request> requests = {
      LobbyCreate{"Name", "c", "0123456789abcdef", "0.7.12", ""},
      LobbyJoin{"ab-23", "Name", "", "n", "0.7.12", ""},
      LobbyBeat{"AB23", "t", 3, true, true, ""},
      LobbyMode{"AB23", "t", wire::LobbyMode::Deathmatch, ""},
      LobbyGo{"AB23", "t", 7850, ""},
      LobbyKick{"AB23", "t", 2, 1, ""},
      LobbyLeave{"AB23", "t", ""},
  };
  for (const Request& request : requests) {
    const std::string datagram = write_request(request);
    EXPECT_EQ(datagram.size(), REQUEST_BYTES);
    auto read = read_request(datagram);
    ASSERT_TRUE(read) << datagram << ": " << read.error();
    // The second write must give the same 640 bytes whatever pad the reader left in the record, so
    // padding has to replace an earlier pad and not add to it.
    EXPECT_EQ(write_request(*read), datagram);
    EXPECT_EQ(read->index(), request.index());
  }
}

}  // namespace

namespace {

TEST(Request, VariantsAndRecordsHaveTheirFieldCounts) {
  const struct {
    std::string_view tag;
    int fields;
  } requests[] = {{"LobbyCreate", 5}, {"LobbyJoin", 6}, {"LobbyBeat", 6}, {"LobbyMode", 4},
                  {"LobbyGo", 4},     {"LobbyKick", 5}, {"LobbyLeave", 3}};
  for (const auto& r : requests) {
    // An array holding just the tag has no elements, so the refusal names the record and its full
    // field count. A field added to a variant changes that count and has to be matched in this
    // table.
    auto read = read_request(pad_to_request(R"([")" + std::string(r.tag) + R"("])"));
    EXPECT_TRUE(read.error().ends_with("expected struct variant Request::" + std::string(r.tag) + " with " +
                                       std::to_string(r.fields) + " elements"))
        << read.error();
  }
  // LobbyState is refused under the name of the LobbyView struct, while the other two replies are
  // named as variants of Reply.
  EXPECT_TRUE(read_reply(R"(["LobbyState"])").error().ends_with("expected struct LobbyView with 8 elements"));
  EXPECT_TRUE(read_reply(R"(["LobbyCookie"])").error().ends_with("expected struct variant Reply::LobbyCookie with 1 element"));
  EXPECT_TRUE(read_reply(R"(["Error"])").error().ends_with("expected struct variant Reply::Error with 1 element"));
  // Six values follow the tag, from code to round, so the next element is read as members and the
  // one after as go. The first case puts an empty array in place of a member; the second has no
  // members and an empty array for go.
  const std::string base = R"(["LobbyState","AB23","t",0,0,"2v2",0,)";
  EXPECT_TRUE(read_reply(base + R"([[]]])").error().ends_with("expected struct MemberView with 3 elements"));
  EXPECT_TRUE(read_reply(base + R"([],[]])").error().ends_with("expected struct Go with 8 elements"));
}

}  // namespace
