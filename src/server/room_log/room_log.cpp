/*
 * Moves log text from the calling threads to two file descriptors through one worker thread.
 * Callers format a line and queue it under the mutex; the worker takes one entry at a time,
 * releases the mutex and writes it. The same mutex guards the queue, its byte count, the drop
 * counters and the stop state, while two condition variables signal new work and a drained queue.
 * The free functions share one process-wide writer.
 */
#include "server/room_log/room_log.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace room_log {

namespace {

constexpr int POLL_MILLIS = 100;

std::size_t index_of(Stream stream) { return static_cast<std::size_t>(stream); }

std::string drop_report(std::uint64_t count) {
  return "room log: " + std::to_string(count) + " lines dropped while the output was blocked\n";
}

// Formats twice: the first pass only measures, the second fills a buffer of that size. The first
// pass uses up its argument list, hence the copy. Empty output or a format error gives an empty
// string.
std::string formatted(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  // The extra byte holds the terminator vsnprintf writes; it is popped afterwards.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.pop_back();
  return text;
}

}  // namespace

Writer::Writer(int out_fd, int err_fd, std::size_t queue_bytes)
    : fds_{out_fd, err_fd}, limit_(queue_bytes), thread_([this] { run(); }) {}

Writer::~Writer() {
  {
    // Setting the flag under the mutex keeps the worker from missing the wake-up between testing
    // its condition and going to sleep.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    stop_by_ = std::chrono::steady_clock::now() + STOP_DRAIN;
  }
  wake_.notify_all();
  thread_.join();
}

void Writer::line(Stream stream, std::string text) {
  {
    const std::lock_guard lock(mutex_);
    // The limit counts text bytes still queued, not the entry being written. With a limit of 65536
    // and 65500 queued, a line of 36 bytes fits and one of 37 is dropped.
    if (queued_bytes_ + text.size() > limit_) {
      // This counter is zeroed once a report is composed; `dropped_` keeps the running total.
      ++unreported_[index_of(stream)];
      ++dropped_;
      return;
    }
    queued_bytes_ += text.size();
    queue_.push_back(Entry{stream, std::move(text)});
  }
  wake_.notify_one();
}

bool Writer::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return drained_.wait_for(lock, limit, [&] {
    return queue_.empty() && !writing_ && unreported_[0] == 0 && unreported_[1] == 0;
  });
}

std::uint64_t Writer::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

// Waits for room in the output before each write, so a stalled reader holds this thread and nothing
// else; a writer told to stop gives up on a reader that stays stalled past its drain time.
bool Writer::write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    pollfd target{fd, POLLOUT, 0};
    const int ready = ::poll(&target, 1, POLL_MILLIS);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      const std::lock_guard lock(mutex_);
      // The deadline is looked at only when poll reports no room or is interrupted, so a reader
      // that keeps accepting text still gets the whole queue after a stop.
      if (stopping_ && std::chrono::steady_clock::now() > stop_by_) return false;
      continue;
    }
    if (ready < 0) return false;
    // At most PIPE_BUF bytes: a pipe that polls writable takes them without blocking.
    const ssize_t wrote = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (wrote < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void Writer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const bool idle = queue_.empty() && unreported_[0] == 0 && unreported_[1] == 0;
    if (idle) {
      drained_.notify_all();
      // A stop ends the thread here only once the queue and the drop reports are used up.
      if (stopping_) return;
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || unreported_[0] != 0 || unreported_[1] != 0; });
      continue;
    }
    Entry entry{Stream::Out, {}};
    if (!queue_.empty()) {
      entry = std::move(queue_.front());
      queue_.pop_front();
      queued_bytes_ -= entry.text.size();
    } else {
      // The queue has drained: say what was lost, on the stream that lost it.
      entry.stream = unreported_[0] != 0 ? Stream::Out : Stream::Err;
      entry.text = drop_report(unreported_[index_of(entry.stream)]);
      unreported_[index_of(entry.stream)] = 0;
    }
    // Marks the entry that has left the queue but is not yet written, so flush does not take an
    // empty queue for finished output. The mutex is released during the write so that callers can
    // go on queueing.
    writing_ = true;
    lock.unlock();
    const bool written = write_all(fds_[index_of(entry.stream)], entry.text);
    lock.lock();
    writing_ = false;
    // A failed write ends the thread only during a stop; otherwise the loop moves on to the next
    // entry.
    if (!written && stopping_) {
      queue_.clear();
      queued_bytes_ = 0;
      unreported_[0] = unreported_[1] = 0;
      drained_.notify_all();
      return;
    }
  }
}

Writer& process_writer() {
  // Never destroyed: the thread may sit on a stalled output until the process ends.
  static Writer* const writer = [] {
    std::fflush(stdout);
    std::fflush(stderr);
    return new Writer(STDOUT_FILENO, STDERR_FILENO);
  }();
  return *writer;
}

void out(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = formatted(format, arguments);
  va_end(arguments);
  process_writer().line(Stream::Out, std::move(text));
}

void err(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = formatted(format, arguments);
  va_end(arguments);
  process_writer().line(Stream::Err, std::move(text));
}

void out_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  process_writer().line(Stream::Out, std::move(line));
}

bool flush(std::chrono::milliseconds limit) { return process_writer().flush(limit); }

}  // namespace room_log
