/*
 * Reports a fatal message through the installed handler, or standard error without one, and then
 * ends the process even if the handler returns.
 */
#include "base/fatal/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fatal {
namespace {

std::atomic<Handler> installed{nullptr};

}  // namespace

void set_handler(Handler handler) { installed.store(handler, std::memory_order_release); }

void end(std::string_view message) {
  if (const Handler handler = installed.load(std::memory_order_acquire)) {
    handler(message);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
  }
  // Skips static destructors and atexit functions, and need not flush streams, hence the fflush
  // above.
  std::_Exit(FATAL_STATUS);
}

void end(std::string_view what, std::string_view detail) {
  std::string message(what);
  message += ": ";
  message += detail;
  fatal::end(std::string_view(message));
}

}  // namespace fatal
