#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The log lines of a room server (joins, leaves, match results, warnings), written by a thread of their
// own: a reader of a piped log that stalls never stalls the room's loop. Lines wait in a bounded queue
// and go out whole and in order; a line that finds the queue full is dropped and counted, and once the
// queue has drained one line on the same stream says how many were lost.
namespace room_log {

enum class Stream : std::uint8_t { Out, Err };

inline constexpr std::size_t QUEUE_BYTES = 64 * 1024;
// How long a writer that is told to stop keeps writing what is queued.
inline constexpr std::chrono::milliseconds STOP_DRAIN{2000};

class Writer {
 public:
  Writer(int out_fd, int err_fd, std::size_t queue_bytes = QUEUE_BYTES);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues one line (its text ends with a newline); never waits for the output.
  void line(Stream stream, std::string text);
  // Waits until every queued line is written or `limit` passed; true when everything went out.
  bool flush(std::chrono::milliseconds limit);
  // Lines dropped since the writer started.
  std::uint64_t dropped() const;

 private:
  struct Entry {
    Stream stream;
    std::string text;
  };
  void run();
  bool write_all(int fd, std::string_view text);

  const int fds_[2];
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<Entry> queue_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  std::uint64_t unreported_[2] = {0, 0};
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point stop_by_{};
  std::thread thread_;
};

// The process's writer over standard output and error, started on first use (earlier stdio output is
// flushed first, so the order holds). It lives until the process ends.
Writer& process_writer();
void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void err(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line of text (without its newline) on standard output, such as a bot's status line.
void out_line(std::string_view text);
// Before the process ends: waits up to `limit` for the process writer's queue to drain.
bool flush(std::chrono::milliseconds limit = STOP_DRAIN);

}  // namespace room_log
