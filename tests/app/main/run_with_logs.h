#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main/child_process.h"

// Runs the built `vantor` with its standard output and error written to files in `logs` and read back
// once it has ended: a long run that stays silent for a while (a loaded machine's start-up) keeps every
// line it writes later, which a pipe read with a time-out would lose.
namespace child {

inline std::string read_log(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Result run_vantor_with_logs(const std::vector<std::string>& args, Setup setup, const std::filesystem::path& logs,
                                   const std::string& exe = vantor_exe()) {
  std::filesystem::create_directories(logs);
  const std::filesystem::path out = logs / "stdout.txt", err = logs / "stderr.txt";
  setup.out = Stream::DevNull;
  setup.err = Stream::DevNull;
  Result r = run(setup, [&] {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0) return 126;
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    return 127;
  });
  r.out = read_log(out);
  r.err = read_log(err);
  return r;
}

}  // namespace child
