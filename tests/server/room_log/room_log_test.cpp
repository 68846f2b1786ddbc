#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "server/room_log/room_log.h"

namespace {

using namespace std::chrono_literals;

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
  // Everything written so far, once the writer has flushed.
  std::string drain() const {
    ::fcntl(read, F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

TEST(RoomLog, LinesGoOutWholeInOrderOnTheirStreams) {
  Pipe out;
  Pipe err;
  {
    room_log::Writer writer(out.write, err.write);
    writer.line(room_log::Stream::Out, "Player 1 joined\n");
    writer.line(room_log::Stream::Err, "echo ahead: seat=0\n");
    writer.line(room_log::Stream::Out, "Player 1 left\n");
    ASSERT_TRUE(writer.flush(10s));
    EXPECT_EQ(writer.dropped(), 0u);
  }
  EXPECT_EQ(out.drain(), "Player 1 joined\nPlayer 1 left\n");
  EXPECT_EQ(err.drain(), "echo ahead: seat=0\n");
}

// Nobody reads the pipe: every line call still returns at once, the lines that do not fit are dropped,
// and once a reader drains the pipe the kept lines come out in order, followed by the count of the lost.
TEST(RoomLog, StalledReaderCostsLinesNotTime) {
  Pipe out;
  Pipe err;
  ::fcntl(out.write, F_SETPIPE_SZ, 4096);
  constexpr int LINES = 20000;
  room_log::Writer writer(out.write, err.write, 8192);
  for (int i = 0; i < LINES; ++i) writer.line(room_log::Stream::Out, "line " + std::to_string(i) + "\n");
  const std::uint64_t dropped = writer.dropped();
  EXPECT_GT(dropped, 0u);

  std::string seen;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(out.read, buffer, sizeof buffer)) > 0;) {
      seen.append(buffer, static_cast<std::size_t>(n));
      if (seen.find("lines dropped") != std::string::npos && seen.back() == '\n') return;
    }
  });
  reader.join();
  ASSERT_TRUE(writer.flush(10s));

  int kept = 0;
  int last = -1;
  std::string report;
  for (const std::string& line : lines_of(seen)) {
    if (line.rfind("line ", 0) == 0) {
      const int n = std::stoi(line.substr(5));
      EXPECT_GT(n, last);
      last = n;
      ++kept;
    } else {
      report = line;
    }
  }
  EXPECT_EQ(report, "room log: " + std::to_string(dropped) + " lines dropped while the output was blocked");
  EXPECT_EQ(static_cast<std::uint64_t>(kept) + dropped, static_cast<std::uint64_t>(LINES));

  // After the report, new lines flow again.
  writer.line(room_log::Stream::Out, "after\n");
  ASSERT_TRUE(writer.flush(10s));
  EXPECT_EQ(out.drain(), "after\n");
}

// A writer told to stop while its reader stays stalled gives up after its drain time instead of hanging.
TEST(RoomLog, StopsEvenWhenTheReaderNeverReturns) {
  Pipe out;
  Pipe err;
  ::fcntl(out.write, F_SETPIPE_SZ, 4096);
  {
    room_log::Writer writer(out.write, err.write, 65536);
    for (int i = 0; i < 2000; ++i) writer.line(room_log::Stream::Out, std::string(100, 'x') + "\n");
    EXPECT_FALSE(writer.flush(50ms));
  }
  SUCCEED();
}

}  // namespace
