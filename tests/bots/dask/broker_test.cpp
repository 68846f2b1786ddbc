/*
 * Drives the request broker end to end over a loopback connection, then checks the plain functions
 * around it. A broker test starts a fake service, sets its behaviour, spawns a broker on the
 * service's URL, asks with a tag and polls until the tagged outcome arrives or a wall-clock limit
 * passes. The broker answers in the background, so the tests steer timing by delaying the service,
 * not by stepping the broker. The later tests need no network: they cover the encoding of
 * requests, the rule for accepting a choice and the status text by tick.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bots/dask/broker.h"
#include "bots/dask/fake_service.h"
#include "bots/dask/status.h"

namespace {

using namespace std::chrono_literals;
using dask::Json;

constexpr char SECRET[] = "top secret";

// Waits (wall clock) until the broker has delivered `count` answers.
std::vector<dask::Answer> wait_answers(dask::Broker& broker, std::size_t count, std::chrono::milliseconds limit = 5s) {
  // May return more than `count` answers, since one take_answers call can hand over several, and
  // fewer after the limit. Callers therefore check the size before indexing.
  std::vector<dask::Answer> all;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (all.size() < count && std::chrono::steady_clock::now() < until) {
    for (auto& a : broker.take_answers()) all.push_back(std::move(a));
    std::this_thread::sleep_for(2ms);
  }
  return all;
}

// A success is turned into a word too, so a wrong outcome shows up as a readable mismatch instead
// of a failed variant access.
std::string failure(const dask::Answer& a) {
  const auto* f = std::get_if<std::string>(&a.outcome);
  return f ? *f : "success";
}

// The state is given as b then a, while the exact-request test expects a then b, so that test also
// pins the sorting of keys.
Json small_request() {
  return dask::request_body(Json{{"b", 1.5}, {"a", "x"}}, Json{{"q", {{"type", "noul"}}}});
}

TEST(Broker, PostsTheExactRequestAndDeliversTheAnswer) {
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) {
    return R"({"model":"m1","answers":{"q":{"noul":0.7}},"extra":1})";
  }));
  auto broker = dask::Broker::spawn(service.url(), SECRET);
  ASSERT_TRUE(broker);
  ASSERT_TRUE(broker->ask(small_request(), 42));
  const auto answers = wait_answers(*broker, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].tag, 42u);
  ASSERT_TRUE(answers[0].ok());
  const auto& s = std::get<dask::Success>(answers[0].outcome);
  EXPECT_EQ(s.model, "m1");
  EXPECT_EQ(s.answers["q"]["noul"].get<double>(), 0.7);
  const std::string body = R"({"model":"dask-latest","questions":{"q":{"type":"noul"}},"state":{"a":"x","b":1.5}})";
  const std::string port = std::to_string(service.port());
  // The service records a request before it answers, so the entry is present once the answer has
  // been delivered. The secret goes out with its inner space unchanged.
  EXPECT_EQ(service.requests().at(0),
            "POST /v1/decide HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nAuthorization: Bearer top secret\r\n" +
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body);
}

TEST(Broker, AtMostTwoInFlight) {
  fake::Service service;
  // The delay keeps the first two batches unanswered while the third ask is tried.
  service.set(fake::late(150ms, fake::answer_with([](const std::string&) { return R"({"answers":{}})"; })));
  auto broker = dask::Broker::spawn(service.url(), SECRET);
  ASSERT_TRUE(broker);
  EXPECT_TRUE(broker->ask(small_request(), 1));
  EXPECT_TRUE(broker->ask(small_request(), 2));
  // Tag 3 is refused outright, not queued: it is absent from the tags collected at the end.
  EXPECT_FALSE(broker->ask(small_request(), 3));
  const auto first = wait_answers(*broker, 1);
  ASSERT_GE(first.size(), 1u);
  EXPECT_EQ(first[0].tag, 1u);
  EXPECT_TRUE(broker->ask(small_request(), 4));
  // Three batches were accepted in total. If the first wait already caught tags 1 and 2 together,
  // one answer remains, otherwise two.
  auto rest = wait_answers(*broker, first.size() == 2 ? 1 : 2);
  std::vector<std::uint64_t> tags;
  for (const auto& a : first) tags.push_back(a.tag);
  for (const auto& a : rest) tags.push_back(a.tag);
  EXPECT_EQ(tags, (std::vector<std::uint64_t>{1, 2, 4}));
  // The reply has no model key; that still counts as a success, with an empty model name.
  EXPECT_TRUE(std::get<dask::Success>(rest.back().outcome).model.empty());
}

TEST(Broker, EveryBadReplyIsAFailureOfItsBatch) {
  struct Case {
    fake::Behaviour behaviour;
    std::string expected;
  };
  // The string with the embedded NUL passes its length, 12 (7 for the object, 1 for the NUL, 4 for
  // junk). Without it the text would end at the NUL and be valid JSON. In the last case the 400
  // padding spaces alone make 100 pieces of 4 bytes, 60 ms apart, which is 6 s.
  const Case cases[] = {
      {fake::raw("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"), "http 204"},
      {fake::raw(fake::reply_200("[1,2]")), "bad json"},
      {fake::raw(fake::reply_200(std::string("{\"a\":1}\0junk", 12))), "bad json"},
      {fake::raw(fake::reply_200("not json at all")), "bad json"},
      {fake::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n"), "body too large"},
      {fake::raw("garbage without a head end"), "bad response"},
      {fake::close_early(), "bad response"},
      // Each piece comes within the per-read time-out, but the whole reply would take far longer than a
      // brain waits for an answer.
      {fake::trickle(fake::reply_200(R"({"answers":{}})" + std::string(400, ' ')), 60ms), "timeout"},
  };
  // A new broker for each case keeps failures from adding up: after three in a row a broker
  // answers "paused" without connecting, which would hide the expected text.
  for (const Case& c : cases) {
    fake::Service service;
    service.set(c.behaviour);
    auto broker = dask::Broker::spawn(service.url(), SECRET);
    ASSERT_TRUE(broker);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(broker->ask(small_request(), 7));
    const auto answers = wait_answers(*broker, 1);
    ASSERT_EQ(answers.size(), 1u) << c.expected;
    EXPECT_EQ(failure(answers[0]), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, dask::EXCHANGE_DEADLINE + 500ms) << c.expected;
  }
}

TEST(Broker, SilentServiceTimesOutAndAbsentServiceRefuses) {
  fake::Service service;
  // Nothing is written, and the connection closes after 1800 ms. The broker's own time-out has to
  // strike before that, because an early close reads as "bad response".
  service.set(fake::late(1800ms, fake::raw("")));
  auto silent = dask::Broker::spawn(service.url(), SECRET);
  auto absent = dask::Broker::spawn("http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/", SECRET);
  ASSERT_TRUE(silent && absent);
  ASSERT_TRUE(silent->ask(small_request(), 1));
  // Each answer is awaited before the next ask, so the failures come strictly one after another:
  // tags 1 to 3 fail to connect and tag 4 meets the pause.
  for (std::uint64_t tag = 1; tag <= 4; ++tag) {
    ASSERT_TRUE(absent->ask(small_request(), tag));
    const auto a = wait_answers(*absent, 1);
    ASSERT_EQ(a.size(), 1u);
    // After three failures in a row the worker pauses without touching the network.
    if (tag <= 3) {
      // rfind with position 0 tests for a prefix; the system's error text after it is left open.
      EXPECT_EQ(failure(a[0]).rfind("connect: ", 0), 0u) << failure(a[0]);
    } else {
      EXPECT_EQ(failure(a[0]), "paused");
    }
  }
  const auto s = wait_answers(*silent, 1);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(failure(s[0]), "timeout");
}

TEST(Broker, StaleGenerationIsDroppedWithoutAnAnswer) {
  fake::Service service;
  // The 100 ms leave time to queue the second batch and change the generation before the first
  // answer comes.
  service.set(fake::late(100ms, fake::answer_with([](const std::string&) { return "{}"; })));
  auto broker = dask::Broker::spawn(service.url(), SECRET);
  ASSERT_TRUE(broker);
  ASSERT_TRUE(broker->ask(small_request(), 1));
  // Wait (bounded) until the worker has taken the first batch: the service has its connection.
  for (const auto until = std::chrono::steady_clock::now() + 10s;
       service.connections() == 0 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GT(service.connections(), 0);
  ASSERT_TRUE(broker->ask(small_request(), 2));
  // Tag 1 is already at the service and tag 2 still waits behind it, so the new generation drops
  // tag 2 alone.
  broker->generation()->fetch_add(1);
  // Two answers are requested though one is expected, so this waits the full 800 ms and gives a
  // wrongly sent second answer time to appear.
  const auto answers = wait_answers(*broker, 2, 800ms);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].tag, 1u);
  // The dropped batch must give its place back too, or it would count against the limit of two for
  // good.
  EXPECT_EQ(broker->in_flight(), 0u);
}

TEST(Broker, RefusedConfiguration) {
  // A host outside loopback, a control byte in the secret and an empty secret each yield no
  // broker, before anything is asked.
  EXPECT_FALSE(dask::Broker::spawn("http://10.0.0.1:80/", SECRET));
  EXPECT_FALSE(dask::Broker::spawn("http://127.0.0.1:80/", "with\ttab"));
  EXPECT_FALSE(dask::Broker::spawn("http://127.0.0.1:80/", ""));
}

TEST(Encoding, CompactSortedAndNonFiniteAsNull) {
  Json state{{"z", std::nan("")}, {"a", {{"y", 1}, {"b", 0.5}}}};
  // Sorting applies to nested objects as well, and NaN, which JSON cannot express, becomes null
  // instead of failing the whole request.
  EXPECT_EQ(*dask::encode(dask::request_body(state, Json::object())),
            R"({"model":"dask-latest","questions":{},"state":{"a":{"b":0.5,"y":1},"z":null}})");
  // A lone 0xff byte is not valid UTF-8, so there is no encoded text at all.
  EXPECT_FALSE(dask::encode(Json("\xff")));
}

TEST(Acceptance, ConfidenceDecidesElseProbability) {
  struct Case {
    const char* entry;
    std::optional<std::string> accepted;
  };
  // A numeric confidence settles the matter alone: 0.25 passes, and 0.2 fails even beside a
  // probability of 0.9. When confidence is missing or not a number, the probability of the chosen
  // entry decides, with 0.4 enough and 0.39 not. A probability for another choice does not help.
  const Case cases[] = {
      {R"({"choice":"peek","confidence":0.25})", "peek"},
      {R"({"choice":"peek","confidence":0.2,"probabilities":{"peek":0.9}})", std::nullopt},
      {R"({"choice":"peek","confidence":"high","probabilities":{"peek":0.4}})", "peek"},
      {R"({"choice":"peek","probabilities":{"peek":0.39}})", std::nullopt},
      {R"({"choice":"peek","probabilities":{"hold":0.9}})", std::nullopt},
      {R"({"choice":"peek","probabilities":{}})", std::nullopt},
      {R"({"choice":"peek"})", std::nullopt},
      {R"({"choice":3,"confidence":1})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([1])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dask::accepted_choice(Json::parse(c.entry)), c.accepted) << c.entry;
}

TEST(Status, WordsByTicks) {
  dask::BrokerTally t;
  EXPECT_EQ(dask::status_word(false, t, 0), "not configured, script playing");
  EXPECT_EQ(dask::status_word(true, t, 0), "not asked lately, script standing in");
  // Asks run without a gap from 1000 to 1143, so the latest is 143 ticks after the first. One more
  // tick makes it 144, and the wording changes from waiting to not answering.
  for (std::uint64_t tick = 1000; tick <= 1143; ++tick) dask::note_asked(t, tick);
  EXPECT_EQ(dask::status_word(true, t, 1143), "asked, no answer yet, script standing in");
  dask::note_asked(t, 1144);
  EXPECT_EQ(dask::status_word(true, t, 1144), "NOT ANSWERING, script standing in");
  // A use 143 ticks ago (1144 - 1001) still counts as playing; one 144 ticks ago does not.
  t.last_used = 1001;
  EXPECT_EQ(dask::status_word(true, t, 1144), "playing");
  t.last_used = 1000;
  EXPECT_EQ(dask::status_word(true, t, 1144), "NOT ANSWERING, script standing in");
  // Ticks 1000 to 1144 inclusive make 145 asks. Setting last_used by hand leaves the used count at
  // 0, and with no answers the mean prints as 0.
  EXPECT_EQ(dask::tally_line("Bot: ", true, t, 1144),
            "Bot: NOT ANSWERING, script standing in: asked 145, answered 0, used 0, late 0, failed 0, mean 0 ms");
}

}  // namespace
