#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string run_vantor(const std::string& args) {
  const char* exe = std::getenv("VANTOR_EXE");
  EXPECT_NE(exe, nullptr);
  std::string out;
  FILE* pipe = popen((std::string(exe) + " " + args + " 2>/dev/null").c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  return out;
}

TEST(Launch, OneShotQueries) {
  EXPECT_EQ(run_vantor("--version"), "Vantor 0.7.12\n");
  EXPECT_EQ(run_vantor("--protocol"), "7\n");
  EXPECT_EQ(run_vantor("--protocol --version"), "Vantor 0.7.12\n");
}

}  // namespace
