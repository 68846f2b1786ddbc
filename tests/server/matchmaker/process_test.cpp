// The matchmaker as a real process on loopback, and its pass taken to a ladder room.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "net/network/room_fixture.h"
#include "net/queue/pass.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view QUEUE_SECRET = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0";

bool wait_for_error_output(VantorProcess& process, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (process.err_text.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    process.pump_output(20ms);
  }
  return true;
}

// A matchmaker started on a port of the system's choosing, and the address its banner names.
struct Service {
  VantorProcess process;
  Clock::time_point started;  // when the banner came: the service's clock started before
  std::optional<network::Address> address;

  // With a registry port, the service is started with registry settings naming a registry there.
  explicit Service(std::vector<std::string> extra = {}, int registry_port = 0)
      : process((registry_settings(registry_port), arguments(std::move(extra)))) {
    ::unsetenv("REGISTRY_URL");
    ::unsetenv("REGISTRY_KEY");
    constexpr std::string_view BANNER = "queue matchmaker on ";
    if (!wait_for_error_output(process, "\n", 10s)) return;
    started = Clock::now();
    const std::string& text = process.err_text;
    if (text.rfind(BANNER, 0) != 0) return;
    const auto resolved = network::resolve(text.substr(BANNER.size(), text.find('\n') - BANNER.size()));
    if (network::ok(resolved) && !std::get<0>(resolved).empty()) address = std::get<0>(resolved).front();
  }
  static void registry_settings(int port) {
    if (port <= 0) return;
    ::setenv("REGISTRY_URL", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    ::setenv("REGISTRY_KEY", "registry-key", 1);
  }
  static std::vector<std::string> arguments(std::vector<std::string> extra) {
    std::vector<std::string> all{"--matchmaker", "127.0.0.1:0"};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }
};

// The datagrams that arrive within `wait`, as sent.
std::vector<std::string> receive_raw(const network::UdpSocket& socket, std::chrono::milliseconds wait, std::size_t want) {
  std::vector<std::string> out;
  const auto end = Clock::now() + wait;
  while (out.size() < want && Clock::now() < end) {
    pollfd fd{socket.fd(), POLLIN, 0};
    if (::poll(&fd, 1, 50) <= 0) continue;
    std::array<char, 4096> buffer{};
    while (const auto got = network::receive(socket, buffer)) out.emplace_back(buffer.data(), got->length);
  }
  return out;
}

// The datagrams that arrive within `wait`, parsed.
std::vector<wire::Value> receive_all(const network::UdpSocket& socket, std::chrono::milliseconds wait, std::size_t want) {
  std::vector<wire::Value> out;
  for (const std::string& text : receive_raw(socket, wait, want)) {
    if (auto value = wire::parse_document(text)) out.push_back(*value);
  }
  return out;
}

// A request filled with spaces to `size` bytes.
std::string filled(std::string request, std::size_t size) {
  if (request.size() < size) request.append(size - request.size(), ' ');
  return request;
}

std::string board_query(std::uint64_t nonce) {
  return R"({"kind":"QueueBoard","nonce":)" + std::to_string(nonce) + "}";
}

// A queue client on its own loopback address (127.0.N.1), so each test's players are on a network of
// their own and one test's pass does not hold back another's.
struct QueueClient {
  network::UdpSocket socket;
  network::Address service;
  std::string cookie;

  QueueClient(const network::Address& to, unsigned net, unsigned host = 1)
      : socket(std::get<0>(network::open_udp("127.0." + std::to_string(net) + "." + std::to_string(host) + ":0"))),
        service(to) {
    network::set_non_blocking(socket);
  }
  void send(const std::string& text) const { network::send_text(socket, service, text); }
  // The Challenge round: a join filled to the Challenge's size, answered with this address's cookie.
  bool challenged() {
    send(filled(R"({"kind":"QueueJoin","proof":"p","lines":[]})", 512));
    const auto answers = receive_all(socket, 5s, 1);
    if (answers.size() != 1 || answers[0].find("cookie") == nullptr) return false;
    cookie = answers[0].find("cookie")->as_string();
    return true;
  }
  // A proven join: the lines and any further members as JSON text.
  void join(const std::string& lines, const std::string& extra = "") const {
    send(R"({"kind":"QueueJoin","proof":"p","name":"Ace01","nonce":")" + cookie + R"(","lines":)" + lines + extra + "}");
  }
  // Everything that came before the answer to a full-sized board query sent now.
  std::vector<wire::Value> drained() const {
    constexpr std::uint64_t MARK = 987654321;
    send(filled(board_query(MARK), 1200));
    std::vector<wire::Value> before;
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end) {
      for (wire::Value& v : receive_all(socket, 100ms, 1)) {
        if (v.find("nonce") != nullptr && v.find("nonce")->kind() == wire::Value::Kind::Unsigned &&
            v.find("nonce")->as_unsigned() == MARK) {
          return before;
        }
        before.push_back(std::move(v));
      }
    }
    ADD_FAILURE() << "no answer to the board query";
    return before;
  }
};

void beat(const network::Address& service, std::uint16_t port, const std::string& mode, unsigned tier,
          const std::string& boot) {
  const auto reporter = std::get<0>(network::open_udp("127.0.0.1:0"));
  network::send_text(reporter, service,
                     R"({"kind":"RoomBeat","phase":"waiting","seats":[],"mode":")" + mode + R"(","tier":)" +
                         std::to_string(tier) + R"(,"port":)" + std::to_string(port) + R"(,"boot":")" + boot + "\"}");
}

// One matchmaker for the tests that need its passes, so its 18 s warm-up is waited out once. Its
// development rooms let the rooms these tests start report from the ports the system gave them.
struct WarmMatchmaker : ::testing::Test {
  static inline Service* service = nullptr;
  static void SetUpTestSuite() {
    ::setenv("QUEUE_SECRET", std::string(QUEUE_SECRET).c_str(), 1);
    ::unsetenv("REGISTRY_URL");
    service = new Service({"--lobby-dev-rooms"});
    ::unsetenv("QUEUE_SECRET");
  }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(service->address) << service->process.err_text;
    // Passes are issued once the service has been up 18 s.
    std::this_thread::sleep_until(service->started + 18500ms);
  }
  const network::Address& address() const { return *service->address; }
};

// SIGINT or SIGTERM while a queue client is between its Challenge and its join: the service says it
// stopped and exits 0.
TEST(MatchmakerProcess, AStopSignalMidExchangeEndsWithStatusZero) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Service matchmaker;
    ASSERT_TRUE(matchmaker.address) << matchmaker.process.err_text;
    QueueClient joiner(*matchmaker.address, 7, 1);
    ASSERT_TRUE(joiner.challenged());
    const auto signalled = Clock::now();
    ::kill(matchmaker.process.pid, signal);
    EXPECT_EQ(matchmaker.process.wait_exit(10s), 0) << signal << ": " << matchmaker.process.err_text;
    std::printf("signal %d: exited %.3f s after it\n", signal, std::chrono::duration<double>(Clock::now() - signalled).count());
    EXPECT_NE(matchmaker.process.err_text.find("queue matchmaker stopped\n"), std::string::npos) << matchmaker.process.err_text;
  }
}

TEST(MatchmakerProcess, APortAlreadyTakenEndsWithOneLineAndStatusOne) {
  const auto taken = std::get<0>(network::open_udp("127.0.0.1:0"));
  VantorProcess process({"--matchmaker", "127.0.0.1:" + std::to_string(std::get<0>(network::local_address(taken)).port())});
  EXPECT_EQ(process.wait_exit(10s), 1) << "\n" << process.ending();
  EXPECT_EQ(process.err_text.rfind("matchmaker: ", 0), 0u) << process.err_text;
  EXPECT_EQ(std::count(process.err_text.begin(), process.err_text.end(), '\n'), 1) << process.err_text;
}

// Before its cookie is proven a sender gets nothing longer than it sent: a 24-byte request cannot draw
// the 1200-byte board reply or the 512-byte Challenge at a forged source. A client that fills its
// requests to the replies' sizes is served as before.
TEST(MatchmakerProcess, UnprovenRequestsDrawNoMoreThanTheySent) {
  Service matchmaker;
  ASSERT_TRUE(matchmaker.address) << matchmaker.process.err_text;
  const network::Address service = *matchmaker.address;
  const auto player = RoomFixture::client_socket();
  const std::string ask = R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1]])";

  // Each short request is followed by a full-sized board query: its answer comes alone.
  network::send_text(player, service, board_query(1));
  network::send_text(player, service, filled(board_query(2), 1200));
  network::send_text(player, service, ask + "}");
  network::send_text(player, service, filled(board_query(3), 1200));
  const auto answers = receive_raw(player, 5s, 2);
  ASSERT_EQ(answers.size(), 2u);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].size(), 1200u);
    EXPECT_EQ(wire::parse_document(answers[i])->find("nonce")->as_unsigned(), 2 + i) << answers[i];
  }

  network::send_text(player, service, filled(ask + "}", 512));
  const auto challenge = receive_raw(player, 5s, 1);
  ASSERT_EQ(challenge.size(), 1u);
  EXPECT_EQ(challenge[0].size(), 512u);
  const auto cookie = wire::parse_document(challenge[0])->find("cookie")->as_string();
  network::send_text(player, service, ask + R"(,"nonce":")" + cookie + "\"}");
  const auto queued = receive_all(player, 5s, 1);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].find("kind")->as_string(), "Queued");
}

// A queued player's pass is admitted by the room it names once, and by no other room.
TEST_F(WarmMatchmaker, APassSeatsItsPlayerInTheNamedRoomOnce) {
  EXPECT_NE(address().port(), 0);
  network::RoomEnvironment environment;
  environment.queue_secret = std::string(QUEUE_SECRET);
  environment.queue_required = "duel";
  RoomFixture room(network::kind_config(network::KIND_DUEL, 1, 1), environment);
  RoomFixture other(network::kind_config(network::KIND_DUEL, 1, 1), environment);
  ASSERT_EQ(room.room.queue_rule, 2);

  const network::Address service = address();
  const auto player = RoomFixture::client_socket();
  const std::string ask = R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1]])";
  network::send_text(player, service, filled(ask + "}", 512));
  auto answers = receive_all(player, 3s, 1);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0].find("kind")->as_string(), "Challenge");
  const std::string cookie = answers[0].find("cookie")->as_string();

  const std::uint16_t room_port = room.room_address.port();
  beat(service, room_port, "duel", 1, room.room.boot_id);
  network::send_text(player, service, ask + R"(,"nonce":")" + cookie + "\"}");
  answers = receive_all(player, 5s, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].find("kind")->as_string(), "Queued");
  ASSERT_EQ(answers[1].find("kind")->as_string(), "Assigned");
  EXPECT_EQ(answers[1].find("port")->as_unsigned(), room_port);
  const std::string pass = answers[1].find("pass")->as_string();

  wire::Value hello = base_hello();
  hello.set("name", wire::Value::string("Ace01"));
  hello.set("pass", wire::Value::string(pass));
  const auto seated = join(room, RoomFixture::client_socket(), hello);
  EXPECT_FALSE(token_of(seated).empty()) << error_of(seated);
  EXPECT_EQ(error_of(join(room, RoomFixture::client_socket(), hello)), "bad_pass");
  EXPECT_EQ(error_of(join(other, RoomFixture::client_socket(), hello)), "wrong_room");
}

// Naming another player's entry id gets the sender an entry of its own (or a refusal): the named entry
// keeps answering the address that made it, so its pass cannot be drawn away.
TEST_F(WarmMatchmaker, AnEntryAnswersOnlyTheAddressThatMadeIt) {
  QueueClient owner(address(), 6, 1);
  QueueClient thief(address(), 6, 2);
  ASSERT_TRUE(owner.challenged());
  ASSERT_TRUE(thief.challenged());
  owner.join(R"([["crossload",2]])");  // no room of that line is open yet: no pass
  const auto queued = owner.drained();
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].find("kind")->as_string(), "Queued");
  const std::string id = queued[0].find("entry")->as_string();

  // A leave from another address leaves the entry queued.
  thief.send(filled(R"({"kind":"QueueLeave","entry":")" + id + "\"}", 512));
  beat(address(), 7808, "crossload", 2, "b6");
  thief.join(R"([["crossload",2]])", R"(,"entry":")" + id + "\"");
  const auto stolen = thief.drained();
  for (const wire::Value& v : stolen) {
    EXPECT_NE(v.find("kind")->as_string(), "Assigned");
    if (v.find("entry") != nullptr) EXPECT_NE(v.find("entry")->as_string(), id);
  }
  const auto mine = receive_all(owner.socket, 5s, 1);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].find("kind")->as_string(), "Assigned");
  EXPECT_EQ(mine[0].find("entry")->as_string(), id);
  EXPECT_EQ(mine[0].find("port")->as_unsigned(), 7808u);
}

// Forged reports for rooms no pass may name are dropped: a report for the deathmatch room's port does not
// put it on the board, while a development room (the service runs with the switch) is served.
TEST_F(WarmMatchmaker, ReportsCountOnlyForRoomsAPassMayName) {
  QueueClient player(address(), 8);
  ASSERT_TRUE(player.challenged());
  beat(address(), 7850, "arena", 4, "b8");
  beat(address(), 7950, "arena", 4, "b8");
  player.join(R"([["arena",4]])");
  const auto answers = player.drained();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].find("kind")->as_string(), "Queued");
  ASSERT_EQ(answers[1].find("kind")->as_string(), "Assigned");
  EXPECT_EQ(answers[1].find("port")->as_unsigned(), 7950u);
}

// A registry on the loopback that takes every request and never answers (until the test ends).
struct SilentRegistry {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> silent{true};
  int port = 0;

  SilentRegistry() {
    server.Post(".*", [this](const httplib::Request&, httplib::Response&) {
      while (silent.load()) std::this_thread::sleep_for(5ms);
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    const auto until = Clock::now() + 10s;
    while (!server.is_running() && Clock::now() < until) std::this_thread::sleep_for(1ms);
  }
  ~SilentRegistry() {
    silent = false;
    server.stop();
    thread.join();
  }
};

// With a registry that never answers, joins wait for it on the worker while every other request is
// answered at once; each checked join is answered when its check ends ("bad_secret" on a time-out).
TEST(MatchmakerProcess, ASilentRegistryHoldsBackOnlyTheJoinsThatWaitForIt) {
  const SilentRegistry registry;
  ASSERT_GT(registry.port, 0);
  Service matchmaker({}, registry.port);
  ASSERT_TRUE(matchmaker.address) << matchmaker.process.err_text;

  QueueClient joiner(*matchmaker.address, 7, 1);
  QueueClient other(*matchmaker.address, 7, 2);
  ASSERT_TRUE(joiner.challenged());
  constexpr int JOINS = 10;  // each check takes the verify's 0.8 s time-out
  for (int i = 0; i < JOINS; ++i) joiner.join(R"([["duel",1]])");
  const auto sent = Clock::now();
  other.send(filled(board_query(77), 1200));
  const auto board = receive_all(other.socket, 5s, 1);
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].find("nonce")->as_unsigned(), 77u);
  EXPECT_LT(Clock::now() - sent, 2s) << "the board query waited behind the registry";

  const auto refused = receive_all(joiner.socket, 10s, 1);
  ASSERT_FALSE(refused.empty());
  for (const wire::Value& answer : refused) {
    EXPECT_EQ(answer.find("kind")->as_string(), "Error");
    EXPECT_EQ(answer.find("code")->as_string(), "bad_secret");
  }
}


// A registry outage under attack: 20 sources that hold cookies send 10 joins a second each, and every
// check waits out its time-out. Each source has one check waiting at most, the checks run side by side,
// and a real join is answered ("bad_secret", the registry could not confirm it), not left unanswered.
TEST(MatchmakerProcess, ASilentRegistryUnderAJoinFloodStillAnswersARealJoin) {
  const SilentRegistry registry;
  ASSERT_GT(registry.port, 0);
  Service matchmaker({}, registry.port);
  ASSERT_TRUE(matchmaker.address) << matchmaker.process.err_text;

  std::vector<QueueClient> flood;
  for (unsigned host = 1; host <= 20; ++host) {
    flood.emplace_back(*matchmaker.address, 8, host);
    ASSERT_TRUE(flood.back().challenged()) << host;
  }
  std::atomic<bool> running{true};
  std::thread sender([&] {
    while (running.load()) {
      for (const QueueClient& source : flood) source.join(R"([["duel",1]])");
      std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(1500ms);  // every source has a check waiting by now
  QueueClient real(*matchmaker.address, 7, 9);
  ASSERT_TRUE(real.challenged());
  const auto sent = Clock::now();
  real.join(R"([["duel",1]])");
  const auto answers = receive_all(real.socket, 10s, 1);
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  running = false;
  sender.join();
  ASSERT_EQ(answers.size(), 1u) << "the real join went unanswered";
  EXPECT_EQ(answers[0].find("code")->as_string(), "bad_secret");
  std::printf("the real join was answered %.3f s after it was sent\n", seconds);
  ::kill(matchmaker.process.pid, SIGTERM);
  EXPECT_EQ(matchmaker.process.wait_exit(10s), 0);
  EXPECT_NE(matchmaker.process.err_text.find("matchmaker: registry checks turned away "), std::string::npos)
      << matchmaker.process.err_text;
}

}  // namespace
