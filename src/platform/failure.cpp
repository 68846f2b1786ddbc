/*
 * Reports a fatal failure through one process-wide hook, then throws it. The hook is never null:
 * it starts as the standard report, and installing null restores that.
 */
#include "platform/failure.h"

#include <cstdio>

namespace platform {

namespace {

FailureHook installed_hook = &write_standard_report;

}  // namespace

FailureHook failure_hook() { return installed_hook; }

void set_failure_hook(FailureHook hook) { installed_hook = hook != nullptr ? hook : &write_standard_report; }

void write_standard_report(const FailureInfo& info) {
  // Flushing first puts pending normal output ahead of the report when both share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "fatal failure at %s:%u:%u", info.location.file_name(),
               static_cast<unsigned>(info.location.line()), static_cast<unsigned>(info.location.column()));
  if (info.message) {
    std::fprintf(stderr, ":\n%s", info.message->c_str());
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void fatal(std::string message, std::source_location location) {
  // The hook gets a copy, since the throw still needs the message.
  installed_hook(FailureInfo{location, message});
  throw FatalFailure{std::move(message)};
}

}  // namespace platform
