// What a failed expectation says of a room run by the test: killed by signal 9, how long it ran and its
// last lines of stderr; or, while it runs on past a wait for its exit, that it outran that bound.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "process.h"

namespace {

using namespace std::chrono_literals;

TEST(ProcessEnding, ARoomKilledBySignalNineSaysOutOfMemory) {
  VantorProcess room({"--server", ANY_LOOPBACK_PORT, "--map", "not-a-map-at-all"});
  ASSERT_EQ(room.wait_exit(20s), 2) << "\n" << room.ending();
  EXPECT_NE(room.ending().find("exit status 2, after "), std::string::npos) << room.ending();

  VantorProcess killed({"--server", ANY_LOOPBACK_PORT});
  ASSERT_NE(killed.wait_for_port("listening on ", 20s), 0) << killed.out_text << "\n" << killed.ending();
  EXPECT_EQ(killed.ending().find("still running after "), 0u) << killed.ending();
  EXPECT_EQ(killed.wait_exit(0ms), -1);
  EXPECT_EQ(killed.ending().find("timed out: did not end within its bound of 0 s; still running after "), 0u)
      << killed.ending();
  ::kill(killed.pid, SIGKILL);
  ASSERT_EQ(killed.wait_exit(20s), 128 + SIGKILL) << "\n" << killed.ending();
  const std::string said = killed.ending();
  EXPECT_EQ(said.find("killed by signal 9: out of memory?, after "), 0u) << said;
}

}  // namespace
