// What a failed expectation says of a child run: its exit status or signal (a SIGKILL most often the
// out-of-memory killer's), how long it ran, that it outran its bound, and its last lines of stderr.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/run_with_logs.h"

namespace {

using namespace std::chrono_literals;

// Writes lines "line 1" .. "line N" to stderr.
void write_lines(int count) {
  for (int i = 1; i <= count; ++i) std::fprintf(stderr, "line %d\n", i);
  std::fflush(stderr);
}

TEST(ChildEnding, SaysHowTheChildEndedHowLongItRanAndItsLastLines) {
  struct Case {
    const char* name;
    int (*body)();
    int status;
    int signal;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  };
  const std::vector<Case> cases = {
      {"exit", [] { write_lines(3); return 3; }, 3, 0, {"exit status 3, after ", " s; the last lines of its stderr:\nline 1\nline 2\nline 3"}, {}},
      {"killed", [] { write_lines(50); ::raise(SIGKILL); return 0; }, -1, SIGKILL,
       {"killed by signal 9: out of memory?, after ", "\nline 21\n", "\nline 50"}, {"line 20\n"}},
      {"aborted", [] { std::abort(); return 0; }, -1, SIGABRT, {"killed by signal 6 (Aborted), after ", "; nothing on stderr"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const child::Result r = child::run({}, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_FALSE(r.killed_after);
    const std::string said = child::ending(r);
    for (const std::string& text : c.holds) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    for (const std::string& text : c.lacks) EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
  }
}

TEST(ChildEnding, AChildThatOutrunsItsBoundIsKilledAndReportedSo) {
  child::Setup setup;
  setup.limit = 1s;
  const child::Result r = child::run(setup, [] {
    write_lines(1);
    std::this_thread::sleep_for(600s);
    return 0;
  });
  EXPECT_EQ(r.signal, SIGKILL);
  ASSERT_TRUE(r.killed_after);
  EXPECT_EQ(*r.killed_after, 1.0);
  EXPECT_GE(r.seconds, 1.0);
  const std::string said = child::ending(r);
  EXPECT_NE(said.find("timed out: did not end within its bound of 1 s and was killed, after "), std::string::npos) << said;
  EXPECT_NE(said.find("line 1"), std::string::npos) << said;
}

// The check runs' helper, whose streams go to files: the same report, the child the built executable.
TEST(ChildEnding, ARunWithLogsKilledBySignalNineSaysOutOfMemory) {
  const std::filesystem::path logs = child::fresh_folder("ending-logs");
  const child::Result r =
      child::run_vantor_with_logs({"-c", "echo starting >&2; echo held >&2; kill -9 $$"}, {}, logs, "/bin/sh");
  EXPECT_EQ(r.signal, SIGKILL);
  const std::string said = child::ending(r);
  EXPECT_NE(said.find("killed by signal 9: out of memory?, after "), std::string::npos) << said;
  EXPECT_NE(said.find("starting\nheld"), std::string::npos) << said;
  std::filesystem::remove_all(logs);
}

}  // namespace
