#pragma once

#include <string_view>

namespace fatal {

// Exit status of a fatal failure.
inline constexpr int FATAL_STATUS = 101;

// Where a fatal message goes before the process ends: the launcher installs its log line and
// one-time dialog here; without a handler the message is written to standard error.
using Handler = void (*)(std::string_view message);
void set_handler(Handler handler);

// Ends the program with status 101 after handing `message` to the handler.
[[noreturn]] void end(std::string_view message);

// "<what>: <detail>", the form of every failure that quotes a reader's or decoder's description.
[[noreturn]] void end(std::string_view what, std::string_view detail);

}  // namespace fatal
