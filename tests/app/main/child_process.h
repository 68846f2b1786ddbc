#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

struct Setup {
  Stream out = Stream::Pipe;
  Stream err = Stream::Pipe;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // none: unset
  std::optional<std::filesystem::path> cwd;
};

struct Result {
  int status = -1;  // exit status, -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// How a run ended, for a failed expectation: the exit status or the signal, then its standard error.
inline std::string ending(const Result& r) {
  const std::string how = r.signal != 0 ? "killed by signal " + std::to_string(r.signal) : "exit status " + std::to_string(r.status);
  return how + "; stderr: " + r.err;
}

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
inline Result run(const Setup& setup, const std::function<int()>& body) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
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
  // A child may be quiet for long stretches (a check run writes its line at the end): 30 s of silence
  // stops the collection only once the child has ended (something it started may hold the pipes).
  while (open_count > 0) {
    const int ready = ::poll(fds, 2, 30000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      reaped = ::waitpid(pid, &wait_status, WNOHANG) == pid;
      if (reaped) break;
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
  if (!reaped) ::waitpid(pid, &wait_status, 0);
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
