#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/main/child_process.h"

extern char** environ;

// A role under test binds this address and names the port it got in its start-up line: no port is ever
// picked by the test, so none can be taken by another test meanwhile.
inline const std::string ANY_LOOPBACK_PORT = "127.0.0.1:0";

// The port of the first "<before>127.0.0.1:PORT" in `text` that is written out whole; 0 when there is none.
inline std::uint16_t loopback_port_after(const std::string& text, const std::string& before) {
  const std::string lead = before + "127.0.0.1:";
  const std::size_t at = text.find(lead);
  if (at == std::string::npos) return 0;
  const std::size_t digits = at + lead.size();
  const std::size_t stop = text.find_first_not_of("0123456789", digits);
  if (stop == std::string::npos || stop == digits || stop - digits > 5) return 0;  // not all written yet
  const unsigned long port = std::stoul(text.substr(digits, stop - digits));
  return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

// The built `vantor` run as a child with its standard output and error captured. `ending()` says what
// became of it, for a failed expectation.
struct VantorProcess {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  std::string out_text;
  std::string err_text;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::optional<int> wait_status;      // once it has ended and been waited for
  double ran_seconds = 0.0;            // how long it ran, once it has ended
  std::optional<double> outran_bound;  // the bound of the last wait_exit that it outran, in seconds

  explicit VantorProcess(const std::vector<std::string>& arguments) {
    const char* exe = std::getenv("VANTOR_EXE");
    std::vector<std::string> all{exe != nullptr ? exe : "vantor"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out_pipe[2];
    int err_pipe[2];
    ::pipe2(out_pipe, O_CLOEXEC);
    ::pipe2(err_pipe, O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without a child, `pid` would be -1, and a test's kill(pid, ...) would signal every process.
    if (spawned != 0) {
      std::fprintf(stderr, "cannot start %s\n", argv[0]);
      std::abort();
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    out = out_pipe[0];
    err = err_pipe[0];
  }
  ~VantorProcess() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(out);
    ::close(err);
  }

  // Reads what is available on both streams for up to `wait`.
  void pump_output(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) return;
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n > 0) out_text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(err, buffer, sizeof buffer);
      if (n > 0) err_text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out_text.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump_output(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The port named by the start-up line "<before>127.0.0.1:PORT", looked for on both streams until `limit`;
  // 0 when no such line came.
  std::uint16_t wait_for_port(const std::string& before, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const std::string* text : {&out_text, &err_text}) {
        if (const std::uint16_t port = loopback_port_after(*text, before)) return port;
      }
      if (std::chrono::steady_clock::now() > end) return 0;
      pump_output(std::chrono::milliseconds(20));
    }
  }

  static int status_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  // Waits for the exit and returns its status, 128 + the signal when one ended it (-1 when it did not end
  // in time).
  int wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (pid <= 0) return wait_status ? status_code(*wait_status) : -1;  // waited for already
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        pid = -1;
        wait_status = status;
        ran_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        outran_bound.reset();
        for (int i = 0; i < 5; ++i) pump_output(std::chrono::milliseconds(5));
        return status_code(status);
      }
      if (std::chrono::steady_clock::now() > end) {
        outran_bound = std::chrono::duration<double>(limit).count();
        return -1;
      }
      pump_output(std::chrono::milliseconds(10));
    }
  }

  // What became of the child: its exit status or signal and how long it ran, or that it is still running
  // (past the bound of a wait for its exit, when it outran one), then the last lines of its standard error.
  std::string ending() {
    pump_output(std::chrono::milliseconds(0));
    if (wait_status) {
      const int status = *wait_status;
      return child::describe_end(WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                                 ran_seconds, std::nullopt, err_text);
    }
    char ran[64];
    std::snprintf(ran, sizeof ran, "%.1f s", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::string how = std::string("still running after ") + ran;
    if (outran_bound) {
      char bound[64];
      std::snprintf(bound, sizeof bound, "%.0f s", *outran_bound);
      how = std::string("timed out: did not end within its bound of ") + bound + "; " + how;
    }
    const std::string tail = child::last_lines(err_text, 30);
    return tail.empty() ? how + "; nothing on stderr" : how + "; the last lines of its stderr:\n" + tail;
  }
};
