#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "app/win_launch/launcher.h"

namespace win_launch {

namespace {

struct CrashSignal {
  int number;
  const char* name;
  const char* suffix;
};

constexpr std::array<CrashSignal, 5> CRASH_SIGNALS = {{
    {SIGSEGV, "SIGSEGV", " (access violation)"},
    {SIGILL, "SIGILL", " (illegal instruction)"},
    {SIGBUS, "SIGBUS", ""},
    {SIGFPE, "SIGFPE", ""},
    {SIGABRT, "SIGABRT", ""},
}};

constexpr const char* MESSAGE_START = "Linux signal ";
constexpr std::size_t ALT_STACK_SIZE = 64 * 1024;

// The handlers that were in place before ours, restored before the signal is raised again.
std::array<struct sigaction, CRASH_SIGNALS.size()> previous_actions{};
// The report lines, built before any crash so the handler allocates nothing.
std::array<std::string, CRASH_SIGNALS.size()> crash_lines;

void write_text(const char* text) {
  std::size_t left = strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Runs on the alternate stack: only write(2), sigaction(2) and raise(3) from here on. The dialog is
// left out on purpose: showing a window is not possible from a signal handler.
void on_crash_signal(int number) {
  for (std::size_t i = 0; i < CRASH_SIGNALS.size(); ++i) {
    if (CRASH_SIGNALS[i].number != number) continue;
    write_text(crash_lines[i].c_str());
    ::sigaction(number, &previous_actions[i], nullptr);
    break;
  }
  ::raise(number);
}

}  // namespace

std::string crash_message(int signal_number) {
  for (const CrashSignal& crash : CRASH_SIGNALS) {
    if (crash.number == signal_number) return std::string(MESSAGE_START) + crash.name + crash.suffix + ".";
  }
  return std::string(MESSAGE_START) + std::to_string(signal_number) + ".";
}

void install_crash_handlers() {
  static void* alt_stack = std::malloc(ALT_STACK_SIZE);
  if (alt_stack != nullptr) {
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = ALT_STACK_SIZE;
    ::sigaltstack(&stack, nullptr);
  }
  for (std::size_t i = 0; i < CRASH_SIGNALS.size(); ++i) {
    crash_lines[i] = "\n" + crash_message(CRASH_SIGNALS[i].number) + "\n";
    struct sigaction action {};
    action.sa_handler = &on_crash_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    ::sigaction(CRASH_SIGNALS[i].number, &action, &previous_actions[i]);
  }
}

}  // namespace win_launch
