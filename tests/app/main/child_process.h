#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs the built `vantor` (or a function in a forked copy of the test) with chosen standard streams and
// environment, and collects what it wrote and how it ended.
namespace child {

enum class Stream { Pipe, DevNull, Closed };

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// When the test process started (its first use of these helpers is at most a moment later).
inline const Clock::time_point test_started = Clock::now();

// The bound a child gets when its test sets none: nine tenths of the test's own time-out (VANTOR_TEST_TIMEOUT,
// which the build sets to the suite's CTest TIMEOUT) from the test's start, so that a child that does not end
// is stopped and reported by the test before CTest stops the test without a word. None when it is not set.
inline std::optional<Clock::time_point> default_deadline() {
  const char* timeout = std::getenv("VANTOR_TEST_TIMEOUT");
  if (timeout == nullptr || std::atof(timeout) <= 0.0) return std::nullopt;
  return test_started + std::chrono::duration_cast<Clock::duration>(Seconds(std::atof(timeout) * 0.9));
}

struct Setup {
  Stream out = Stream::Pipe;
  Stream err = Stream::Pipe;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // none: unset
  std::optional<std::filesystem::path> cwd;
  std::optional<Seconds> limit;  // how long the child may run; none: default_deadline()
};

struct Result {
  int status = -1;  // exit status, -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
  double seconds = 0.0;          // how long it ran
  std::optional<double> killed_after;  // the bound, in seconds, when the child outran it and was killed
};

// The last `count` lines of `text` (all of it when it has fewer).
inline std::string last_lines(const std::string& text, std::size_t count) {
  std::size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (std::size_t lines = 0; at > 0; --at)
    if (text[at - 1] == '\n' && ++lines == count) break;
  return text.substr(at);
}

// What became of a child, for a failed expectation: its exit status or its signal (a SIGKILL that the test
// did not send is most often the kernel's out-of-memory killer), or that it outran its bound; how long it
// ran; and the last lines of its standard error.
inline std::string describe_end(int status, int signal, double seconds, std::optional<double> killed_after,
                                const std::string& err, std::size_t err_lines = 30) {
  char ran[64];
  std::snprintf(ran, sizeof ran, "%.1f s", seconds);
  std::string how;
  if (killed_after) {
    char bound[64];
    std::snprintf(bound, sizeof bound, "%.0f s", *killed_after);
    how = std::string("timed out: did not end within its bound of ") + bound + " and was killed";
  } else if (signal == SIGKILL) {
    how = "killed by signal 9: out of memory?";
  } else if (signal != 0) {
    const char* name = ::strsignal(signal);
    how = "killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  } else {
    how = "exit status " + std::to_string(status);
  }
  how += std::string(", after ") + ran;
  const std::string tail = last_lines(err, err_lines);
  if (tail.empty()) return how + "; nothing on stderr";
  return how + "; the last lines of its stderr:\n" + tail;
}

// How a run ended, for a failed expectation.
inline std::string ending(const Result& r) { return describe_end(r.status, r.signal, r.seconds, r.killed_after, r.err); }

inline std::string vantor_exe() {
  const char* exe = std::getenv("VANTOR_EXE");
  return exe != nullptr ? exe : "vantor";
}

inline void place_stream(Stream stream, int pipe_write, int target) {
  switch (stream) {
    case Stream::Pipe: ::dup2(pipe_write, target); break;
    case Stream::DevNull: {
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, target);
      ::close(null_fd);
      break;
    }
    case Stream::Closed: ::close(target); break;
  }
}

// Forks; the child prepares its streams and environment and runs `body`, whose result is its exit status.
// The child is killed once it outruns its bound (Setup::limit, or else default_deadline()).
inline Result run(const Setup& setup, const std::function<int()>& body) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  const Clock::time_point started = Clock::now();
  const std::optional<Clock::time_point> deadline =
      setup.limit ? std::optional(started + std::chrono::duration_cast<Clock::duration>(*setup.limit)) : default_deadline();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};  // crash tests leave no core files behind
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    place_stream(setup.out, out_pipe[1], STDOUT_FILENO);
    place_stream(setup.err, err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    for (const auto& [name, value] : setup.env) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (setup.cwd && ::chdir(setup.cwd->c_str()) != 0) ::_exit(126);
    ::_exit(body());
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Result result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  int wait_status = 0;
  bool reaped = false;
  // Kills the child once it has outrun its bound; true when it did.
  const auto outran = [&] {
    if (!deadline || Clock::now() < *deadline) return false;
    ::kill(pid, SIGKILL);
    result.killed_after = std::chrono::duration_cast<Seconds>(*deadline - started).count();
    return true;
  };
  const auto poll_wait = [&] {
    if (!deadline) return 30000;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 30000));
  };
  while (open_count > 0 && !outran()) {
    const int ready = ::poll(fds, 2, poll_wait());
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    // A quiet child is read on until it ends (its later output kept, its writes never blocked); once it
    // has ended, a descendant that holds the pipes open is not waited for.
    if (ready == 0) {
      if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // Streams closed (or never piped): the child is waited for within its bound.
  while (!reaped) {
    const pid_t done = ::waitpid(pid, &wait_status, result.killed_after ? 0 : WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (!outran()) ::poll(nullptr, 0, std::min(poll_wait(), 20));
  }
  result.seconds = std::chrono::duration_cast<Seconds>(Clock::now() - started).count();
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  return result;
}

// Runs the executable with the arguments (program name added).
inline Result run_vantor(const std::vector<std::string>& args, const Setup& setup = {},
                         const std::string& exe = vantor_exe()) {
  return run(setup, [&] {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    return 127;
  });
}

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path fresh_folder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vantor-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace child
