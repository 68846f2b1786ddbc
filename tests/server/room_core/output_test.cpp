#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/dedicated_server/process.h"
#include "server/dedicated_server/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A room's start-up lines come out whole and in their order, every run.
TEST(RoomOutput, StartUpLinesComeInOrder) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> starts;  // the start of each line, in order
  };
  const std::vector<Case> cases = {
      // The payload ladder's bottom floor, placed by "--seat".
      {{"--server", "127.0.0.1:0", "--seat", "crossload:2", "--map", "valley"},
       {"Vantor dedicated server listening on 127.0.0.1:", "Arena: VALLEY (valley)",
        "Payload: first to 3 deliveries. A kill drops the case and does not score.", "", "Drone commander: ",
        "Stand-in sniper: "}},
      {{"--server", "127.0.0.1:0", "--human-drone"},
       {"Vantor 2v2 on 127.0.0.1:", "Drone commander: ", "Stand-in sniper: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    VantorProcess room(c.arguments);
    ASSERT_TRUE(room.wait_for_output("Stand-in sniper: ", 20s)) << room.out_text << "\n" << room.ending();
    const std::vector<std::string> lines = lines_of(room.out_text);
    ASSERT_EQ(lines.size(), c.starts.size()) << room.out_text;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.starts[i])) << lines[i];
    if (c.starts.size() > 3) {
      EXPECT_TRUE(lines[3].ends_with(" promotion threshold: 2")) << lines[3];
    }
    ::kill(room.pid, SIGTERM);
    EXPECT_EQ(room.wait_exit(20s), 0) << "\n" << room.ending();
  }
}

// A TCP port on loopback that refuses connections while the test holds it.
struct RefusingPort {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  RefusingPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd); }
};

// A room whose standard output is a pipe that nobody reads: after the start-up lines the test fills
// the pipe and stops reading.
struct StalledRoom {
  pid_t pid = -1;
  int out = -1;
  std::string out_text;

  explicit StalledRoom(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const char* exe = std::getenv("VANTOR_EXE");
    std::vector<std::string> all{exe != nullptr ? exe : "vantor"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipe_fds[2];
    ::pipe2(pipe_fds, O_CLOEXEC);
    ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out = pipe_fds[0];
  }
  ~StalledRoom() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(out);
  }

  // Reads what the room wrote until `text` came or `limit` passed.
  bool read_until(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    char buffer[4096];
    while (out_text.find(text) == std::string::npos && Clock::now() < end) {
      pollfd fd{out, POLLIN, 0};
      if (::poll(&fd, 1, 20) <= 0) continue;
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n > 0) out_text.append(buffer, static_cast<std::size_t>(n));
    }
    return out_text.find(text) != std::string::npos;
  }

  // Fills the pipe through a write end of its own that does not wait (the room's end still waits).
  void fill_pipe() const {
    const std::string own = "/proc/self/fd/" + std::to_string(out);
    const int writer = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string block(512, '.');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    while (::write(writer, ".", 1) > 0) {
    }
    ::close(writer);
  }
};

// The stand-in and the drone commander write status lines while a player plays; with nobody reading
// the room's output those lines wait in the room's log, and the room keeps stepping and sending.
TEST(RoomOutput, AStalledOutputNeverStallsTheRoom) {
  const RefusingPort broker;
  const std::string url = "http://127.0.0.1:" + std::to_string(broker.port) + "/decide";
  StalledRoom room({"--server", "127.0.0.1:0"}, {"DASK_BROKER_URL=" + url, "DASK_BROKER_SECRET=stall-test"});
  ASSERT_TRUE(room.read_until("Stand-in sniper: Dask via the loopback broker", 20s)) << room.out_text;
  const std::uint16_t port = loopback_port_after(room.out_text, "on ");
  ASSERT_NE(port, 0) << room.out_text;
  room.fill_pipe();

  RawClient player(port);
  ASSERT_TRUE(player.join());
  player.say(network::Ready{player.token});
  // Past the warm-up the stand-in starts: its navigation line comes at once, the brain's and the
  // drones' counters after 10 s.
  const auto until = Clock::now() + 17s;
  auto last_snapshot = Clock::now();
  std::chrono::milliseconds longest_gap{0};
  std::uint64_t seq = 0;
  std::size_t snapshots = 0;
  while (Clock::now() < until) {
    network::InputPacket packet;
    packet.seq = ++seq;
    player.say(network::Input{player.token, packet});
    for (const auto& message : player.listen(20ms)) {
      if (!std::holds_alternative<network::Snapshot>(message)) continue;
      const auto now = Clock::now();
      longest_gap = std::max(longest_gap, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_snapshot));
      last_snapshot = now;
      ++snapshots;
    }
  }
  longest_gap = std::max(longest_gap, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_snapshot));
  EXPECT_LT(longest_gap, 2000ms);
  EXPECT_GT(snapshots, 17u * 10u);  // 48 a second when all goes well

  // Read again: the lines kept while the output was stalled come out whole and in order.
  EXPECT_TRUE(room.read_until("Stand-in: navigation for COURTYARD ready", 10s)) << room.out_text;
  EXPECT_TRUE(room.read_until("Sniper DASK: asked ", 10s)) << room.out_text;
  EXPECT_LT(room.out_text.find("Stand-in: navigation for COURTYARD ready"), room.out_text.find("Sniper DASK: asked "));
  ::kill(room.pid, SIGTERM);
  int status = 0;
  const auto signalled = Clock::now();
  while (::waitpid(room.pid, &status, WNOHANG) == 0 && Clock::now() - signalled < 5s) {
    room.read_until("\x01", 10ms);
  }
  room.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
