// The matchmaker's rules in simulated time: every "now" is handed in.
#include <gtest/gtest.h>

#include "net/queue/pass.h"
#include "net/registry/transport.h"
#include "net/registry/fake_registry.h"
#include "server/matchmaker/dispatch.h"
#include "server/matchmaker/matching.h"

namespace {

using matchmaker::Outgoing;
using matchmaker::QueueLine;
using wire::Value;

constexpr std::uint64_t BOOT = 1'800'000'000'000;
constexpr std::uint64_t WARM = BOOT + matchmaker::WARM_UP_MS;

network::Address at(const std::string& text) { return std::get<0>(network::resolve(text)).front(); }

Value parse(const std::string& text) {
  auto value = wire::parse_document(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

// A request filled with spaces to `size` bytes, as a queue client sends it before its cookie is proven.
std::string filled(std::string request, std::size_t size) {
  if (request.size() < size) request.append(size - request.size(), ' ');
  return request;
}

std::string kind_of(const Outgoing& out) { return parse(out.text).find("kind")->as_string(); }

std::string line_json(const std::vector<QueueLine>& lines) {
  std::string out = "[";
  for (const QueueLine& l : lines) out += (out.size() > 1 ? "," : "") + std::string("[\"") + l.text + "\"," + std::to_string(l.floor) + "]";
  return out + "]";
}

struct Queue : ::testing::Test {
  matchmaker::Matchmaker state = matchmaker::new_matchmaker(queue::Key{'k', 'e', 'y'}, BOOT);
  std::uint64_t now = WARM;
  std::optional<registry::Registry> registry_settings;

  // The datagram's answers, and those of its registry check run here to the end (the service runs it on
  // its worker and finishes the join when the answer is in).
  std::vector<Outgoing> send(const network::Address& from, const std::string& datagram) {
    std::vector<matchmaker::PendingJoin> pending;
    auto out = matchmaker::handle_datagram(state, now, from, datagram, [this] { return registry_settings; },
                                           [&](matchmaker::PendingJoin join) {
                                             pending.push_back(std::move(join));
                                             return true;
                                           });
    for (matchmaker::PendingJoin& join : pending) {
      for (Outgoing& o : matchmaker::finish_join(state, now, matchmaker::check_join(std::move(join)))) out.push_back(std::move(o));
    }
    return out;
  }
  // A join past the challenge: the sender's cookie as nonce and a proof.
  std::vector<Outgoing> join(const network::Address& from, const std::vector<QueueLine>& lines,
                             const std::string& extra = R"("name":"Ace01")") {
    return send(from, R"({"kind":"QueueJoin","proof":"p","nonce":")" + matchmaker::sender_cookie(state, from) +
                          R"(","lines":)" + line_json(lines) + (extra.empty() ? "" : "," + extra) + "}");
  }
  // The reply to the joiner (its first datagram) as a tree.
  Value answer(const network::Address& from, const std::vector<QueueLine>& lines, const std::string& extra = R"("name":"Ace01")") {
    const auto out = join(from, lines, extra);
    EXPECT_FALSE(out.empty());
    return out.empty() ? Value() : parse(out.front().text);
  }
  std::string entry_of(const Value& queued) { return queued.find("entry")->as_string(); }
  void open_room(std::uint16_t port, std::uint8_t taken = 0, std::string boot = "b1") {
    auto& room = state.board.at(port);
    room.phase = "waiting";
    room.taken = taken;
    room.boot = std::move(boot);
  }
  // The "Assigned" messages of a list, as (entry, port).
  static std::vector<std::pair<std::string, std::uint16_t>> assigned(const std::vector<Outgoing>& out) {
    std::vector<std::pair<std::string, std::uint16_t>> got;
    for (const Outgoing& o : out) {
      const Value v = parse(o.text);
      if (v.find("kind")->as_string() == "Assigned") {
        got.emplace_back(v.find("entry")->as_string(), static_cast<std::uint16_t>(v.find("port")->as_unsigned()));
      }
    }
    return got;
  }
  // Joins before warm-up end, so no run happens, then one run at `now`.
  std::string queued(const network::Address& from, const std::vector<QueueLine>& lines) {
    const std::uint64_t keep = now;
    now = BOOT + 1000;
    const std::string id = entry_of(answer(from, lines));
    now = keep;
    state.queue.back().joined_ms = state.queue.back().seen_ms = now - 100 + state.queue.size();
    return id;
  }
};

TEST_F(Queue, TheChallengeCookieIsDerivedPerAddress) {
  const auto player = at("10.0.0.1:4000");
  const std::string first = filled(R"({"kind":"QueueJoin","proof":"p","lines":[["duel",1]]})", 512);
  const auto challenge = send(player, first);
  ASSERT_EQ(challenge.size(), 1u);
  const Value c = parse(challenge[0].text);
  EXPECT_EQ(c.find("kind")->as_string(), "Challenge");
  const std::string cookie = c.find("cookie")->as_string();
  EXPECT_EQ(cookie.size(), 16u);
  EXPECT_EQ(challenge[0].text.size(), 512u);
  EXPECT_EQ(parse(send(player, first)[0].text).find("cookie")->as_string(), cookie);  // stable
  EXPECT_NE(matchmaker::sender_cookie(state, at("10.0.0.1:4001")), cookie);          // per port
  EXPECT_NE(matchmaker::sender_cookie(matchmaker::new_matchmaker({'k'}, BOOT), player), cookie);  // per start
  // With the cookie as nonce and a proof the join goes through; without a proof it is challenged.
  EXPECT_EQ(kind_of(join(player, {{"duel", 1}})[0]), "Queued");
  EXPECT_EQ(kind_of(send(player, filled(R"({"kind":"QueueJoin","nonce":")" + cookie + R"(","lines":[["duel",1]]})", 512))[0]),
            "Challenge");
}

// Before its cookie is proven a sender draws nothing longer than what it sent: the Challenge needs a
// request of 512 bytes, a board reply one of 1200. A proven join is answered whatever its size.
TEST_F(Queue, UnprovenSendersDrawNoMoreThanTheySend) {
  const auto player = at("10.0.0.1:4000");
  const std::string ask = R"({"kind":"QueueJoin","proof":"p","lines":[["duel",1]]})";
  const std::string board = R"({"kind":"QueueBoard","nonce":5})";
  struct Case {
    std::string request;
    std::size_t size;
    std::size_t answers;
  };
  for (const Case& c : {Case{ask, ask.size(), 0}, Case{ask, 511, 0}, Case{ask, 512, 1}, Case{ask, 1500, 1},
                        Case{board, board.size(), 0}, Case{board, 1199, 0}, Case{board, 1200, 1}}) {
    const auto out = send(player, filled(c.request, c.size));
    EXPECT_EQ(out.size(), c.answers) << c.request << " filled to " << c.size;
    for (const Outgoing& o : out) EXPECT_LE(o.text.size(), c.size);
  }
  const auto queued = join(player, {{"duel", 1}});
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(kind_of(queued[0]), "Queued");
  EXPECT_EQ(queued[0].text.size(), 512u);
}

TEST_F(Queue, JoinRulesInOrder) {
  // No usable line: only the first of these is one.
  const Value kept = answer(at("10.0.0.1:1"), {}, R"("lines":[["duel",3],"x",[1,2],["crossload"]])");
  EXPECT_EQ(kept.find("kind")->as_string(), "Queued");
  EXPECT_EQ(state.queue.back().lines, (std::vector<QueueLine>{{"duel", 3}}));
  EXPECT_EQ(answer(at("10.0.0.2:1"), {}, R"("lines":["x"])").find("code")->as_string(), "couldnt_join");

  // Without registry settings: a third join from one IP is refused; a refresh by id still works.
  const std::string second = entry_of(answer(at("10.0.0.1:2"), {{"duel", 1}}));
  EXPECT_EQ(answer(at("10.0.0.1:3"), {{"duel", 1}}).find("code")->as_string(), "already_queued");
  const Value refreshed = answer(at("10.0.0.1:2"), {{"crossload", 2}}, R"("entry":")" + second + "\"");
  EXPECT_EQ(entry_of(refreshed), second);
  EXPECT_EQ(refreshed.find("mode")->as_string(), "duel");  // the old lines stay
  EXPECT_EQ(refreshed.find("position")->as_unsigned(), 1u);
  EXPECT_EQ(refreshed.find("class")->as_unsigned(), 1u);
  EXPECT_EQ(refreshed.find("waiting")->as_unsigned(), 1u);
  EXPECT_FALSE(state.queue[1].verified);

  // An id that had its pass and is gone cannot come back; an unknown id joins afresh.
  state.given.insert("gone");
  EXPECT_EQ(answer(at("10.0.0.3:1"), {{"duel", 1}}, R"("entry":"gone")").find("code")->as_string(), "couldnt_join");
  EXPECT_NE(entry_of(answer(at("10.0.0.3:1"), {{"duel", 1}}, R"("entry":"never")")), "never");

  // With 2,000 entries every join is refused, refreshes by id included.
  while (state.queue.size() < matchmaker::MAX_QUEUE) state.queue.push_back(state.queue.back());
  EXPECT_EQ(answer(at("10.0.0.9:1"), {{"duel", 1}}, R"("entry":")" + second + "\"").find("code")->as_string(), "queue_full");
}

// An entry id is honoured only from the address that made the entry: from another it is as if none
// was named, so the entry keeps its reply address and its lines, and a leave leaves it.
TEST_F(Queue, AnEntryAnswersOnlyItsOwnAddress) {
  const auto owner = at("10.0.0.1:1");
  const std::string id = entry_of(answer(owner, {{"duel", 1}}));
  for (const auto& other : {at("10.0.0.1:2"), at("10.0.9.9:1")}) {
    const Value got = answer(other, {{"crossload", 2}}, R"("entry":")" + id + "\"");
    EXPECT_EQ(got.find("kind")->as_string(), "Queued");
    EXPECT_NE(entry_of(got), id);
    send(other, R"({"kind":"QueueLeave","entry":")" + id + "\"}");
  }
  ASSERT_EQ(state.queue.front().id, id);
  EXPECT_EQ(state.queue.front().reply_to, owner);
  EXPECT_EQ(state.queue.front().lines, (std::vector<QueueLine>{{"duel", 1}}));
  // Once the entry had its pass and is gone, its id stays refused from any address.
  state.given.insert(id);
  send(owner, R"({"kind":"QueueLeave","entry":")" + id + "\"}");
  EXPECT_TRUE(std::none_of(state.queue.begin(), state.queue.end(), [&](const auto& e) { return e.id == id; }));
  EXPECT_EQ(answer(at("10.0.5.5:1"), {{"duel", 1}}, R"("entry":")" + id + "\"").find("code")->as_string(), "couldnt_join");
}

TEST_F(Queue, AVerifiedNameQueuesOnceAcrossAddresses) {
  FakeRegistry fake({{FakeRegistry::reply(200, "{}")}, {FakeRegistry::reply(200, "{}")}, {FakeRegistry::reply(200, "{}")}});
  registry_settings = registry::settings_from("http://127.0.0.1:" + std::to_string(fake.port), "k");
  ASSERT_TRUE(registry_settings);
  const std::string id = entry_of(answer(at("10.0.0.1:1"), {{"duel", 1}}));
  EXPECT_TRUE(state.queue[0].verified);
  EXPECT_EQ(answer(at("10.0.0.2:1"), {{"duel", 1}}, R"("name":"ACE01")").find("code")->as_string(), "already_queued");
  EXPECT_EQ(entry_of(answer(at("10.0.0.1:7"), {{"duel", 2}}, R"("name":"ace01")")), id);
  EXPECT_EQ(state.queue[0].lines, (std::vector<QueueLine>{{"duel", 2}}));  // a same-IP rejoin takes the new lines
}

TEST_F(Queue, RegistryCallsAndTheirRefusals) {
  FakeRegistry fake({{FakeRegistry::reply(200, "{}")},
                     {FakeRegistry::reply(200, R"({"expires":5})")},
                     {FakeRegistry::reply(200, "{}")},
                     {FakeRegistry::reply(401, "{}")},
                     {FakeRegistry::reply(200, "{}")},
                     {FakeRegistry::reply(404, "{}")}});
  registry_settings = registry::settings_from("http://127.0.0.1:" + std::to_string(fake.port) + "/reg", "secret-key");
  const auto player = at("10.0.0.1:1");
  const std::string cookie = matchmaker::sender_cookie(state, player);
  EXPECT_EQ(kind_of(join(player, {{"duel", 3}}, R"("name":"Ace01","ticket":"T1")")[0]), "Queued");
  EXPECT_EQ(kind_of(join(player, {{"duel", 3}})[0]), "Queued");  // no ticket: no peek
  EXPECT_EQ(answer(player, {{"duel", 1}}).find("code")->as_string(), "bad_secret");
  EXPECT_EQ(answer(player, {{"duel", 1}}, R"("name":"Ace01","ticket":"T2")").find("code")->as_string(), "bad_ticket");
  ASSERT_EQ(fake.requests.size(), 6u);
  // The registry sees these exact bytes: request line, headers in order, then the body.
  const auto exact = [&](const std::string& path, const std::string& body) {
    return "POST /reg" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fake.port) +
           "\r\nX-Registry-Key: secret-key\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  };
  EXPECT_EQ(fake.requests[0], exact("/verify", R"({"name":"Ace01","nonce":")" + cookie + R"(","proof":"p","purpose":"queue"})"));
  EXPECT_EQ(fake.requests[1], exact("/ticket/peek", R"({"hold_secs":30,"mode":"duel","name":"Ace01","ticket":"T1","tier":3})"));
  EXPECT_EQ(fake.requests[2].rfind("POST /reg/verify ", 0), 0u);
  EXPECT_EQ(fake.requests[3].rfind("POST /reg/verify ", 0), 0u);
}

// Joins that need the registry are handed over and answered when checked. One source (an address, or an
// IPv6 /64) has one at the worker: its next join goes unanswered (its client asks again) until that one
// ends. A join the worker cannot take now is answered at once with the code of an unconfirmed proof.
TEST_F(Queue, RegistryChecksWaitOffTheServiceThread) {
  registry_settings = registry::settings_from("http://127.0.0.1:9", "k");
  std::vector<matchmaker::PendingJoin> handed;
  bool worker_takes = true;
  const auto hand = [&](const network::Address& from) {
    const std::string request = R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1]],"nonce":")" +
                                matchmaker::sender_cookie(state, from) + "\"}";
    return matchmaker::handle_datagram(state, now, from, request, [this] { return registry_settings; },
                                       [&](matchmaker::PendingJoin join) {
                                         if (worker_takes) handed.push_back(std::move(join));
                                         return worker_takes;
                                       });
  };
  for (const char* from : {"10.0.0.1:1", "10.0.0.1:2", "10.0.0.2:1", "[2001:db8:1:2::5]:1", "[2001:db8:1:2::6]:1",
                           "[2001:db8:1:3::5]:1"}) {
    EXPECT_TRUE(hand(at(from)).empty()) << from;
  }
  ASSERT_EQ(handed.size(), 4u);  // the second from 10.0.0.1 and from 2001:db8:1:2::/64 were not handed over
  EXPECT_EQ(handed[1].sender, at("10.0.0.2:1"));
  EXPECT_EQ(handed[3].sender, at("[2001:db8:1:3::5]:1"));
  EXPECT_TRUE(state.queue.empty());

  const auto confirmed = matchmaker::finish_join(state, now, matchmaker::CheckedJoin{handed[0], std::nullopt});
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(kind_of(confirmed[0]), "Queued");
  EXPECT_EQ(confirmed[0].to, at("10.0.0.1:1"));
  EXPECT_TRUE(state.queue.front().verified);
  const auto refused = matchmaker::finish_join(state, now, matchmaker::CheckedJoin{handed[1], "bad_ticket"});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(parse(refused[0].text).find("code")->as_string(), "bad_ticket");
  EXPECT_EQ(hand(at("10.0.0.1:3")).size(), 0u);  // its source's check is done: handed over now
  EXPECT_EQ(handed.size(), 5u);
  worker_takes = false;
  const auto full = hand(at("10.0.0.3:1"));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(parse(full[0].text).find("code")->as_string(), "bad_secret");
  EXPECT_FALSE(state.checking.contains("10.0.0.3"));
  const auto line = matchmaker::check_refusals_line(state, now);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "matchmaker: registry checks turned away 2 joins whose source had one waiting and answered 1 with "
                   "every place taken");
  EXPECT_FALSE(matchmaker::check_refusals_line(state, now).has_value());
}

TEST_F(Queue, RoomBeatsComeOnlyFromTheLoopback) {
  const std::string beat = R"({"kind":"RoomBeat","port":7801,"tier":3,"phase":"waiting","seats":["a"],"boot":"b1"})";
  send(at("192.168.1.5:9"), beat);
  EXPECT_EQ(state.board.at(7801).phase, "offline");
  send(at("127.0.0.2:9"), beat);
  const auto& room = state.board.at(7801);
  EXPECT_TRUE(matchmaker::is_open(room));
  EXPECT_EQ(room.taken, 1);
  EXPECT_EQ(room.pending, 0);
  EXPECT_EQ(room.boot, "b1");
  EXPECT_EQ(room.mode, "duel");  // no "mode": duel
  send(at("127.0.0.1:9"), R"({"kind":"RoomBeat","port":73359,"mode":"2v2"})");  // 7823 modulo 65536
  EXPECT_EQ(state.board.at(7823).phase, "empty");
  EXPECT_EQ(state.board.at(7823).floor, 1);
  send(at("[::1]:9"), R"({"kind":"RoomBeat","port":7777,"phase":"","tier":257})");
  EXPECT_EQ(state.board.at(7777).phase, "");
  EXPECT_EQ(state.board.at(7777).floor, 1);
  EXPECT_TRUE(matchmaker::is_open(state.board.at(7777)));
}

// Reports are taken only for rooms a pass may name: the ladder's, and with the development rooms switch
// those from 7900 up, as many as the board bounds at a time.
TEST_F(Queue, TheBoardHoldsOnlyRoomsAPassMayName) {
  const auto beat = [&](unsigned port) {
    send(at("127.0.0.1:9"), R"({"kind":"RoomBeat","phase":"waiting","mode":"arena","tier":4,"port":)" + std::to_string(port) + "}");
  };
  const std::size_t ladder = state.board.size();
  for (const unsigned port : {0u, 2u, 7776u, 7838u, 7850u, 7899u, 7900u, 40000u, 65535u}) beat(port);
  EXPECT_EQ(state.board.size(), ladder);
  beat(7777);
  EXPECT_EQ(state.board.at(7777).mode, "arena");  // a ladder room's report is its own business

  state = matchmaker::new_matchmaker({'k'}, BOOT, true);
  for (const unsigned port : {7850u, 7899u}) beat(port);
  EXPECT_EQ(state.board.size(), ladder);
  for (unsigned port = 7900; port < 7900 + matchmaker::MAX_DEV_ROOMS + 10; ++port) beat(port);
  EXPECT_EQ(state.board.size(), ladder + matchmaker::MAX_DEV_ROOMS);
  EXPECT_TRUE(state.board.contains(7900));
  EXPECT_FALSE(state.board.contains(static_cast<std::uint16_t>(7900 + matchmaker::MAX_DEV_ROOMS)));
  // A full board takes a new room in place of one that has been silent STALE_MS; a beating room stays.
  now += matchmaker::STALE_MS - 1;
  beat(7901);
  beat(40000);
  EXPECT_FALSE(state.board.contains(40000));
  now += 1;
  beat(40000);
  EXPECT_TRUE(state.board.contains(40000));
  EXPECT_TRUE(state.board.contains(7901));
  EXPECT_FALSE(state.board.contains(7900));
  EXPECT_EQ(state.board.size(), ladder + 2);
}

TEST_F(Queue, BoardQueriesAndJunk) {
  const auto player = at("10.0.0.1:1");
  const auto reply = send(player, filled(R"({"kind":"QueueBoard","nonce":42})", 1200));
  ASSERT_EQ(reply.size(), 1u);
  std::string expected = R"({"kind":"QueueBoardReply","nonce":42,"p":[]})";
  expected.append(1200 - expected.size(), ' ');
  EXPECT_EQ(reply[0].text, expected);
  EXPECT_EQ(parse(send(player, filled(R"({"kind":"QueueBoard","nonce":-1})", 1200))[0].text).find("nonce")->as_unsigned(), 0u);
  EXPECT_EQ(parse(send(player, filled(R"({"kind":"QueueBoard","nonce":"x"})", 1200))[0].text).find("nonce")->as_unsigned(), 0u);
  for (const std::string junk : {R"({"kind":"QueueBoard"})", R"({"kind":"queueboard","nonce":1})",
                                 R"(["kind","QueueBoard","nonce"])", R"({"kind":7,"nonce":1,"x":2})",
                                 R"({"kind":"QueueBoard","nonce":1}x)", "                              "}) {
    EXPECT_TRUE(send(player, junk).empty()) << junk;  // short, unknown, not an object, unparsable
  }
  for (const std::string junk : {R"({"kind":"queueboard","nonce":1})", R"(["kind","QueueBoard","nonce"])",
                                 R"({"kind":"QueueBoard","nonce":1}x)"}) {
    EXPECT_TRUE(send(player, filled(junk, 1200)).empty()) << junk;  // long enough, but still junk
  }
}

TEST_F(Queue, AnswersAreCappedPerIpAndInAll) {
  const std::string query = filled(R"({"kind":"QueueBoard","nonce":1})", 1200);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(send(at("10.0.0.1:" + std::to_string(100 + i)), query).size(), 1u);
  EXPECT_TRUE(send(at("10.0.0.1:1"), query).empty());
  EXPECT_TRUE(send(at("10.0.0.1:1"), filled(R"({"kind":"QueueJoin","lines":[]})", 512)).empty());  // challenges too
  EXPECT_EQ(send(at("10.0.0.2:1"), query).size(), 1u);
  now += 1000;
  EXPECT_EQ(send(at("10.0.0.1:1"), query).size(), 1u);
  now += 1000;
  int answered = 0;
  for (int i = 0; i < 2100; ++i) answered += static_cast<int>(send(at("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":1"), query).size());
  EXPECT_EQ(answered, 2000);
}

TEST_F(Queue, NoPassesBeforeWarmUp) {
  open_room(7777);
  open_room(7778);
  now = WARM - 1;
  EXPECT_TRUE(assigned(join(at("10.0.0.1:1"), {{"duel", 1}})).empty());
  EXPECT_TRUE(assigned(join(at("10.0.1.1:1"), {{"duel", 1}})).empty());
  now = WARM;
  EXPECT_EQ(assigned(join(at("10.0.2.1:1"), {{"duel", 1}})).size(), 3u);
}

TEST_F(Queue, RoomsFillHalfFullFirstThenByPort) {
  for (std::uint16_t p = 7777; p <= 7792; ++p) open_room(p);
  const std::string a = queued(at("10.0.0.1:1"), {{"duel", 1}});
  const std::string b = queued(at("10.0.1.1:1"), {{"duel", 1}});
  const std::string c = queued(at("10.0.2.1:1"), {{"duel", 1}});
  const auto out = matchmaker::match_queue(state, now);
  EXPECT_EQ(assigned(out), (std::vector<std::pair<std::string, std::uint16_t>>{{a, 7777}, {b, 7777}, {c, 7778}}));
  EXPECT_EQ(state.board.at(7777).pending, 2);
  // Each "Assigned" goes to its own entry's address, not to whoever started the run.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].to, at("10.0.0.1:1"));
  EXPECT_EQ(out[1].to, at("10.0.1.1:1"));
  EXPECT_EQ(out[0].text.size(), 512u);
  const Value first = parse(out[0].text);
  EXPECT_EQ(first.find("ttl_ms")->as_unsigned(), 15000u);
  EXPECT_EQ(first.find("tier")->as_unsigned(), 1u);
  const auto pass = queue::parse_pass(first.find("pass")->as_string());
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->net, "10.0.0.0/24");
  EXPECT_EQ(pass->boot, "b1");
  EXPECT_EQ(pass->expires, now / 1000 + 15);
  EXPECT_EQ(pass->name, "Ace01");
  EXPECT_EQ(pass->token, queue::pass_token(state.key, queue::pass_message(*pass)));

  // A room with a seat already taken goes first, whatever its port.
  state = matchmaker::new_matchmaker({'k'}, BOOT);
  for (std::uint16_t p = 7777; p <= 7792; ++p) open_room(p);
  open_room(7790, 1);
  const std::string d = queued(at("10.0.3.1:1"), {{"duel", 1}});
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)), (std::vector<std::pair<std::string, std::uint16_t>>{{d, 7790}}));
}

TEST_F(Queue, UpperFloorsWaitForAnOpponent) {
  for (std::uint16_t p = 7801; p <= 7804; ++p) open_room(p);  // duel floor 3
  const std::string lone = queued(at("10.0.0.1:1"), {{"duel", 3}});
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());
  open_room(7803, 1);
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)), (std::vector<std::pair<std::string, std::uint16_t>>{{lone, 7803}}));

  // Two waiting on the line: the first takes the lowest empty room, the second the same room.
  state = matchmaker::new_matchmaker({'k'}, BOOT);
  for (std::uint16_t p = 7801; p <= 7804; ++p) open_room(p);
  const std::string x = queued(at("10.0.0.1:1"), {{"duel", 3}});
  const std::string y = queued(at("10.0.1.1:1"), {{"duel", 3}});
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)),
            (std::vector<std::pair<std::string, std::uint16_t>>{{x, 7801}, {y, 7801}}));

  // Falling back to the lowest floor skips the test; a lone upper line with a room is not passed over.
  state = matchmaker::new_matchmaker({'k'}, BOOT);
  open_room(7777);
  const std::string fallback = queued(at("10.0.0.1:1"), {{"duel", 2}, {"duel", 1}});
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)),
            (std::vector<std::pair<std::string, std::uint16_t>>{{fallback, 7777}}));
  open_room(7801);
  queued(at("10.0.1.1:1"), {{"duel", 3}, {"duel", 1}});
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());

  // A line naming no pyramid is served from rooms that reported it, without the test.
  state.board[9001] = matchmaker::BoardRoom{"arena", "b9", "waiting", 9001, 4, 0, 2, 0};
  const std::string arena = queued(at("10.0.2.1:1"), {{"arena", 4}});
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)),
            (std::vector<std::pair<std::string, std::uint16_t>>{{arena, 9001}}));
}

TEST_F(Queue, FreshnessStalenessAndSpentPasses) {
  open_room(7777);
  open_room(7778);
  queued(at("10.0.0.1:1"), {{"duel", 1}});
  state.queue[0].seen_ms = now - 6000;
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());
  EXPECT_EQ(state.queue.size(), 1u);  // not served, still queued
  state.queue[0].seen_ms = now - 15000;
  matchmaker::match_queue(state, now);
  EXPECT_TRUE(state.queue.empty());

  // A pass no room reports used is dropped once it has expired, freeing its network.
  const std::string holder = queued(at("10.0.0.1:1"), {{"duel", 1}});
  ASSERT_EQ(assigned(matchmaker::match_queue(state, now)).size(), 1u);
  const std::string neighbour = queued(at("10.0.0.2:1"), {{"duel", 1}});
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());  // same /24 as a pass holder
  const std::uint64_t expires = state.queue[0].pass_expires;
  now = expires * 1000 + 999;  // the last valid second
  state.queue[1].seen_ms = now;
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());
  now = (expires + 1) * 1000;
  state.queue[0].seen_ms = state.queue[1].seen_ms = now;
  EXPECT_EQ(assigned(matchmaker::match_queue(state, now)),
            (std::vector<std::pair<std::string, std::uint16_t>>{{neighbour, 7777}}));
  EXPECT_EQ(state.queue.size(), 1u);
  EXPECT_TRUE(state.given.contains(holder));
}

TEST_F(Queue, AUsedPassEndsTheEntryAndTakesTheSeat) {
  open_room(7777);
  queued(at("10.0.0.1:1"), {{"duel", 1}});
  const auto out = matchmaker::match_queue(state, now);
  const auto pass = queue::parse_pass(parse(out.at(0).text).find("pass")->as_string());
  send(at("127.0.0.1:9"), R"({"kind":"RoomBeat","port":7777,"phase":"waiting","boot":"b1","used":[")" + pass->nonce + R"(",7]})");
  EXPECT_TRUE(state.queue.empty());
  EXPECT_EQ(state.board.at(7777).taken, 1);
  EXPECT_EQ(state.board.at(7777).pending, 0);
}

TEST_F(Queue, IPv6PassesNameTheSlash64) {
  open_room(7777);
  queued(at("[2001:db8:0:12::5]:1"), {{"duel", 1}});
  const auto out = matchmaker::match_queue(state, now);
  ASSERT_EQ(out.size(), 1u);
  const auto pass = queue::parse_pass(parse(out[0].text).find("pass")->as_string());
  EXPECT_EQ(pass->net, "2001:db8:0:12::/64");
  sockaddr_storage other = at("[2001:db8:0:12:ffff::9]:1").storage;
  EXPECT_TRUE(queue::net_prefix_matches(pass->net, other));
}

TEST_F(Queue, PilotsRideOnTheirPartnersRoom) {
  for (std::uint16_t p = 7823; p <= 7830; ++p) open_room(p);
  now = BOOT + 1000;
  const Value pilot = answer(at("10.0.0.1:1"), {{"2v2", 2}}, R"("name":"Pil01","party":"K2MX","role":"pilot")");
  const Value sniper = answer(at("10.0.0.1:2"), {{"2v2", 2}}, R"("name":"Sni01","party":"K2MX","role":"sniper")");
  now = WARM;
  for (auto& e : state.queue) e.seen_ms = now;
  state.queue[1].seen_ms = now - 6000;  // the partner is not served this run
  EXPECT_TRUE(assigned(matchmaker::match_queue(state, now)).empty());
  state.queue[1].seen_ms = now;
  auto out = matchmaker::match_queue(state, now);  // the partner gets 7823; the pilot was visited first
  EXPECT_EQ(assigned(out), (std::vector<std::pair<std::string, std::uint16_t>>{{entry_of(sniper), 7823}}));
  EXPECT_EQ(state.board.at(7823).pending, 1);
  out = matchmaker::match_queue(state, now);
  EXPECT_EQ(assigned(out), (std::vector<std::pair<std::string, std::uint16_t>>{{entry_of(pilot), 7823}}));
  EXPECT_EQ(state.board.at(7823).pending, 1);  // a pilot takes no seat of the two
  const auto pass = queue::parse_pass(parse(out[0].text).find("pass")->as_string());
  EXPECT_EQ(pass->mode, "2v2");
  EXPECT_EQ(pass->floor, 2);
  EXPECT_EQ(pass->name, "Pil01");
  EXPECT_FALSE(state.given.contains(entry_of(pilot)));
}

}  // namespace
