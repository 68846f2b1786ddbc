#pragma once

#include <optional>
#include <source_location>
#include <string>

namespace platform {

// What a fatal failure carries to the failure hook: where it was raised and its message.
struct FailureInfo {
  std::source_location location;
  std::optional<std::string> message;
};

using FailureHook = void (*)(const FailureInfo&);

// The payload that unwinds from `fatal` to the catch at the program's entry. It has already been
// reported by the hook when it is caught.
struct FatalFailure {
  std::string message;
};

// The hook in force, run by `fatal` on the failing thread before unwinding starts. The default hook
// writes the standard report to standard error. Install hooks before any other thread exists.
FailureHook failure_hook();
void set_failure_hook(FailureHook hook);

// The standard report: "fatal failure at FILE:LINE:COLUMN" and, when there is one, ":" and the message
// on the next line.
void write_standard_report(const FailureInfo& info);

// Ends the current thread's work with a fatal failure (broken invariants, broken embedded data,
// unusable start-up folders): runs the hook, then throws `FatalFailure`.
[[noreturn]] void fatal(std::string message, std::source_location location = std::source_location::current());

}  // namespace platform
