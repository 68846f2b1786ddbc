#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace win_launch {

// Written by `prepare` before `main` starts and never changed after, except where noted.
extern bool SERVER_ROLE;                           // "--server" was among the process arguments
extern bool NO_CONSOLE;                            // a standard stream was missing at start
extern std::atomic<bool> WINDOW_UP;                // set by `mark_window_up` on the client's third frame
extern std::atomic<bool> DIALOG_SHOWN;             // set by the first error dialog
extern std::optional<std::filesystem::path> LOG_PATH;  // the log file in use, when there is one

inline constexpr int FAILURE_EXIT_STATUS = 101;
inline constexpr std::string_view SERVER_OPTION = "--server";

// The report text of the most recent fatal failure on any thread, copied under its lock.
std::optional<std::string> last_failure();

// Runs first in the process: settles the role flag, the failure hook, and where standard output and
// standard error go (kept when both are usable, otherwise the log file beside the preferences folder).
void prepare(const std::vector<std::string>& args);

// The handler of every fatal failure (`fatal::end`), on the failing thread: the report on standard error,
// the text kept for the dialog, and on the main thread the dialog itself, since the process ends next.
void failure_hook(std::string_view message);

// The dialog for a failure that escaped `main` (only without a console and outside "--server").
void report_failure(const std::optional<std::string>& payload);

// The catch at the entry routine: reports what escaped `main` and gives the exit status.
int finish_escaped_failure(std::exception_ptr failure);

// The dialog of a start-up message that ends the process (wrong command line).
void report_start_failure(std::string_view message);

void show_error(std::string_view message);

// Shows the modal error box, once per process; later calls show nothing.
void message_box_once(const std::string& text);

// Per-frame system of the client: counts the first frames and marks the window up on the third.
void mark_window_up(std::uint32_t& frames);

// The texts, apart so the wording can be checked without a dialog.
std::string cut_message(std::string_view message);
std::string choose_failure_message(const std::optional<std::string>& stored, const std::optional<std::string>& payload);
std::string error_dialog_text(std::string_view message, bool window_up, const std::optional<std::filesystem::path>& log);
std::string start_failure_text(std::string_view message, const std::optional<std::filesystem::path>& log);
std::string crash_message(int signal_number);

// A standard stream counts as usable when its descriptor is open and is not /dev/null.
bool stream_is_usable(int fd);

// Crash signals (SIGSEGV, SIGILL, SIGBUS, SIGFPE, SIGABRT): write their message to standard error from an
// alternate stack with async-signal-safe calls only, then die of the signal as before.
void install_crash_handlers();

}  // namespace win_launch
