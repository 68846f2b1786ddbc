/*
 * Tests the registry client from its input rules up to whole operations. Names, proofs, endpoints
 * and response parsing are checked as plain functions; posts and ticket checks run against a
 * FakeRegistry. That server hands out its answers in order, one per connection, so the order of
 * calls in a test must match its script, and an added or removed request shifts every later
 * answer. Transport errors come back as strings, whereas verify_ticket reduces each outcome to a
 * verdict.
 */
#include <gtest/gtest.h>

#include "fake_registry.h"
#include "net/registry/names.h"
#include "net/registry/operations.h"
#include "net/registry/transport.h"

namespace {

using namespace std::chrono_literals;

const std::string SECRET(64, 'a');

// Dereferences the settings unchecked, so the port and base must make a valid address. The key
// given here shows up in the expected request bytes.
registry::Registry local(std::uint16_t port, std::string base = "") {
  return *registry::settings_from("http://127.0.0.1:" + std::to_string(port) + base, "key-1");
}

TEST(RegistryNames, NameRule) {
  for (const char* name : {"abc", "Player_1", "a-b", "ABCDEFGHIJKLMNOP", "___"}) EXPECT_TRUE(registry::valid_name(name)) << name;
  // Length runs from 3 to 16. The literal with the accented letter is split because a hex escape
  // takes in all hex digits that follow, and would swallow the a and b.
  for (const char* name : {"ab", "ABCDEFGHIJKLMNOPQ", "a b", "ab!", "\xc3\xa9" "ab", ""}) {
    EXPECT_FALSE(registry::valid_name(name)) << name;
  }
}

TEST(RegistryNames, Hex32AndProofs) {
  EXPECT_TRUE(registry::hex32(std::string(32, 'A') + std::string(32, 'f')));
  EXPECT_FALSE(registry::hex32(std::string(63, 'a')));
  EXPECT_FALSE(registry::hex32(std::string(65, 'a')));
  // The length of 64 is right here, so it is the x that fails.
  EXPECT_FALSE(registry::hex32("0x" + std::string(62, 'a')));
  EXPECT_FALSE(registry::login_proof(SECRET, ""));
  EXPECT_FALSE(registry::login_proof(std::string(63, 'a'), "nonce"));
  const auto claim = registry::secret_claim(SECRET);
  ASSERT_TRUE(claim);
  // One and 128 characters are the shortest and longest nonces tried that work; the empty one is
  // refused above.
  for (const std::string& nonce : {std::string("n"), std::string(128, 'x')}) {
    const auto proof = registry::login_proof(SECRET, nonce);
    ASSERT_TRUE(proof);
    EXPECT_TRUE(registry::check_proof(*claim, *proof, nonce));
    std::string upper = *proof;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(registry::check_proof(*claim, upper, nonce));
    std::string off = *proof;
    // Swaps a 0 for a 1 and anything else for a 0, so the last digit is certain to change.
    off.back() = off.back() == '0' ? '1' : '0';
    EXPECT_FALSE(registry::check_proof(*claim, off, nonce));
  }
  EXPECT_FALSE(registry::check_proof(*claim, *registry::login_proof(SECRET, "x"), std::string(129, 'x')));
  // The secret follows from the key and the name alone, so it can be computed again instead of
  // being stored.
  EXPECT_EQ(registry::house_secret("k", "DaskBot"), registry::house_secret("k", "DaskBot"));
  EXPECT_NE(registry::house_secret("k", "DaskBot"), registry::house_secret("k", "PirlBot"));
}

TEST(RegistrySettings, UrlRules) {
  const auto plain = registry::parse_endpoint("http://localhost:8080");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path, "/");
  // The path and the operation join with one slash, both for the bare "/" and for a base that ends
  // in a slash.
  EXPECT_EQ(registry::request_target(*plain, "/claim"), "/claim");
  const auto based = registry::parse_endpoint("http://LocalHost:8080/reg/");
  ASSERT_TRUE(based);
  EXPECT_EQ(registry::request_target(*based, "/claim"), "/reg/claim");
  const auto v6 = registry::parse_endpoint("http://[::1]:9000");
  ASSERT_TRUE(v6);
  // The host is kept without brackets, and request_bytes puts them back for the Host header.
  EXPECT_EQ(v6->host, "::1");
  const std::string bytes = registry::request_bytes({*v6, "k"}, "/claim", "{}");
  EXPECT_NE(bytes.find("Host: [::1]:9000\r\n"), std::string::npos);
  // The port is required and must lie between 1 and 65535. The scheme must be lower case, though
  // the host above may be in mixed case, and a host outside loopback is refused.
  for (const char* bad : {"http://127.0.0.1:0", "http://127.0.0.1", "http://127.0.0.1:70000", "https://127.0.0.1:1",
                          "HTTP://127.0.0.1:1", "http://192.168.1.5:80", "http://127.0.0.1:80/a b", "http://:80"}) {
    EXPECT_FALSE(registry::parse_endpoint(bad)) << bad;
  }
  EXPECT_FALSE(registry::settings_from("http://127.0.0.1:80", ""));
  // The key is sent as a header value: a tab in it is refused, an inner space is fine.
  EXPECT_FALSE(registry::settings_from("http://127.0.0.1:80", "a\tb"));
  EXPECT_TRUE(registry::settings_from("http://127.0.0.1:80", "a b"));
}

TEST(RegistryTransport, ResponseReading) {
  struct Case {
    std::string bytes;
    std::string error;
    std::string body;
    std::uint16_t status;
  };
  // A body longer than its Content-Length is cut to it, and a shorter one is returned as it is,
  // without an error. A missing length gives an empty body, but an unreadable length, a status
  // line without a code or a head without its blank line is an error.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789abcdefghijklmno", "", "0123456789", 200},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", "", "short", 200},
      {"HTTP/1.1 404 Not Found\r\n\r\n", "", "", 404},
      {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", "bad response", "", 0},
      {"HTTP/1.1\r\n\r\n", "bad response", "", 0},
      {"HTTP/1.1 200 OK\r\n", "bad response", "", 0},
  };
  for (const Case& c : cases) {
    const auto got = registry::parse_response(c.bytes);
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.bytes;
      EXPECT_EQ(std::get<std::string>(got), c.error);
      continue;
    }
    ASSERT_FALSE(std::holds_alternative<std::string>(got)) << c.bytes;
    EXPECT_EQ(std::get<0>(got).first, c.status);
    EXPECT_EQ(std::get<0>(got).second, c.body);
  }
}

TEST(RegistryTransport, ExactRequestBytesAndReplies) {
  // A reply of exactly the limit: head and body together 65536 bytes.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 65494\r\n\r\n";
  // The head is 42 bytes, which leaves 65494 for the body. Two of those are quotes, so the body is
  // a valid JSON string and size is the only thing under test.
  const std::string at_limit = head + "\"" + std::string(registry::MAX_RESPONSE_BYTES - head.size() - 2, 'x') + "\"";
  ASSERT_EQ(at_limit.size(), registry::MAX_RESPONSE_BYTES);
  ASSERT_EQ(at_limit.size() - head.size(), 65494u);
  FakeRegistry fake({{FakeRegistry::reply(200, "{\"ok\":1}")},
                     {FakeRegistry::reply(404, "<html>")},
                     {at_limit},
                     {at_limit + "x"}});
  const registry::Registry settings = local(fake.port, "/api/");
  wire::Value body = wire::Value::object();
  // Set as b then a, but expected on the wire as a then b: keys are written in sorted order, 15
  // bytes in all.
  body.set("b", wire::Value::unsigned_integer(2));
  body.set("a", wire::Value::string("x"));
  const auto first = registry::post(settings, "/claim", body, 1000ms);
  ASSERT_TRUE(std::holds_alternative<registry::Reply>(first));
  EXPECT_EQ(std::get<registry::Reply>(first).status, 200);
  const std::string expected = "POST /api/claim HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fake.port) +
                               "\r\nX-Registry-Key: key-1\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                               "Connection: close\r\n\r\n{\"a\":\"x\",\"b\":2}";
  ASSERT_FALSE(fake.requests.empty());
  EXPECT_EQ(fake.requests[0], expected);
  const auto html = registry::post(settings, "/claim", body, 1000ms);
  // A body that is not JSON is an error whatever the status, so the 404 itself is lost.
  EXPECT_EQ(std::get<std::string>(html), "bad json");
  const auto at_limit_reply = registry::post(settings, "/claim", body, 1000ms);
  // The streamed get runs only if the check fails, when the string is what the result holds;
  // otherwise it would throw.
  EXPECT_TRUE(std::holds_alternative<registry::Reply>(at_limit_reply)) << std::get<std::string>(at_limit_reply);
  // The extra byte lies beyond the declared Content-Length, so the limit counts the bytes received
  // and not the length announced.
  EXPECT_EQ(std::get<std::string>(registry::post(settings, "/claim", body, 1000ms)), "response too large");
}

TEST(RegistryTransport, SilenceAndRefusal) {
  // The server stays silent for 600 ms against a limit of 200 ms, so the post gives up well before
  // the answer.
  FakeRegistry fake({{FakeRegistry::reply(200, "{}"), 600ms}});
  const auto silent = registry::post(local(fake.port), "/verify", wire::Value::object(), 200ms);
  EXPECT_EQ(std::get<std::string>(silent), "read timeout");
  // A socket that is bound but not listening refuses connections. It stays open until the post is
  // done, so that no other program can take the port meanwhile.
  const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
  const auto refused = registry::post(local(ntohs(address.sin_port)), "/verify", wire::Value::object(), 200ms);
  ::close(closed);
  EXPECT_EQ(std::get<std::string>(refused).rfind("connect: ", 0), 0u);
}

TEST(RegistryOperations, VerifyVerdicts) {
  const std::string nonce = "0123456789abcdef0123456789abcdef";
  const registry::Login login{*registry::login_proof(SECRET, nonce), nonce, registry::secret_claim(SECRET)};
  const registry::HelloAsk ticketed{"duel", "7793", 2, true, false};
  const registry::HelloAsk fresh{"duel", "7793", 2, false, false};
  // The first five answers serve one call each, the next two both serve the call without a ticket,
  // and the last goes to the final ticketed call. A 403 without a known error code reads as a bad
  // secret, and a 409 needs no body.
  FakeRegistry fake({
      {FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":12,"rung":3,"pass_until":9},"standing":{"points":5}})")},
      {FakeRegistry::reply(403, R"({"error":"bad_ticket"})")},
      {FakeRegistry::reply(403, R"({"error":"nope"})")},
      {FakeRegistry::reply(409, "")},
      {FakeRegistry::reply(404, R"({"error":"unknown_name"})")},
      {FakeRegistry::reply(404, R"({"error":"unknown_name"})")},
      {FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":0,"rung":0}})")},
      {FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":1,"rung":256}})")},
  });
  const registry::Registry settings = local(fake.port);
  const auto verified = registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms);
  EXPECT_EQ(verified.verdict, registry::Verdict::Verified);
  EXPECT_EQ(verified.player.points, 12u);
  // The standing in the reply has only points; it is left out, and the player is still verified.
  EXPECT_FALSE(verified.player.standing);
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms).verdict, registry::Verdict::BadTicket);
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms).verdict, registry::Verdict::BadSecret);
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms).verdict, registry::Verdict::NameTaken);
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms).verdict, registry::Verdict::UnknownName);
  // Without a ticket an unknown name is claimed with the login's claim.
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, fresh, "", 1000ms).verdict, registry::Verdict::Verified);
  // Request 5 was the verify that found no such name, so request 6 is the claim that followed
  // within the same call.
  EXPECT_NE(fake.requests[6].find("POST /claim "), std::string::npos);
  EXPECT_NE(fake.requests[6].find("\"secret_hash\":\"" + *login.claim + "\""), std::string::npos);
  // A status of 200 is not enough: the rung of 256 in this reply is out of range, so the whole
  // answer fails.
  EXPECT_EQ(registry::verify_ticket(settings, "Ace", login, ticketed, "T1", 1000ms).verdict, registry::Verdict::Failed);
  EXPECT_NE(fake.requests[0].find("\"ticket\":\"T1\""), std::string::npos);
  // Bad input never reaches the registry.
  EXPECT_EQ(registry::verify_ticket(settings, "Ab", login, ticketed, "", 1000ms).verdict, registry::Verdict::Failed);
  // The count is still 8, one per scripted answer, which shows the refused call sent nothing.
  EXPECT_EQ(fake.requests.size(), 8u);
}

TEST(RegistryOperations, MatchReportBody) {
  registry::MatchReport report;
  report.id = "7777-1-2";
  const std::string body = wire::write_document([&] {
    wire::Value v = registry::match_report_body(report);
    v.make_document();
    return v;
  }());
  // Forfeit is written only when true, whereas the unset "a" stays in the body as null.
  EXPECT_EQ(body.find("forfeit"), std::string::npos);
  EXPECT_NE(body.find("\"a\":null"), std::string::npos);
  report.forfeit = true;
  EXPECT_NE(wire::write_document(registry::match_report_body(report)).find("\"forfeit\":true"), std::string::npos);
}

}  // namespace
