#include "app/win_launch/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fatal/fatal.h"
#include "base/posix/env.h"
#include "client/preferences/location.h"

namespace win_launch {

bool SERVER_ROLE = false;
bool NO_CONSOLE = false;
std::atomic<bool> WINDOW_UP{false};
std::atomic<bool> DIALOG_SHOWN{false};
std::optional<std::filesystem::path> LOG_PATH;

namespace {

constexpr std::string_view CLIENT_LOG_BASE = "vantor-game";
constexpr std::string_view SERVER_LOG_BASE = "vantor-game-server";
constexpr std::string_view LOG_ENDING = ".log";
constexpr std::string_view PREVIOUS_LOG_ENDING = ".previous.log";

constexpr std::size_t MESSAGE_LIMIT = 700;  // code points
constexpr std::string_view CUT_MARK = " ...";
constexpr std::string_view LOG_LINE = "Full log: ";
constexpr std::string_view COULD_NOT_START = "Vantor could not start.";
constexpr std::string_view GPU_ADVICE =
    "If no game window appeared, update GPU drivers. This build needs a working graphics device.";
constexpr std::string_view CLOSED_WITH_ERROR = "Vantor closed with an error.";
constexpr std::string_view UNKNOWN_ERROR = "unknown error";
constexpr std::string_view PARAGRAPH = "\n\n";

std::mutex last_failure_lock;
std::optional<std::string> last_failure_text;
std::thread::id main_thread;

bool dialogs_enabled() { return NO_CONSOLE && !SERVER_ROLE; }

std::string log_part(const std::optional<std::filesystem::path>& log) {
  if (!log) return {};
  return std::string(PARAGRAPH) + std::string(LOG_LINE) + log->string();
}

// The folder of the default preferences file, else the executable's folder.
std::optional<std::filesystem::path> log_directory() {
  if (const auto preferences = preferences::default_path(); preferences && preferences->has_parent_path()) {
    return preferences->parent_path();
  }
  if (const auto exe = posix::executable_path(); exe && exe->has_parent_path()) return exe->parent_path();
  return std::nullopt;
}

// Opens a fresh log file (the last one kept as the previous log) and points the unusable streams at it.
void open_log_file(bool out_usable, bool err_usable) {
  const std::optional<std::filesystem::path> directory = log_directory();
  if (!directory) return;
  const std::string base(SERVER_ROLE ? SERVER_LOG_BASE : CLIENT_LOG_BASE);
  const std::filesystem::path log = *directory / (base + std::string(LOG_ENDING));
  std::error_code ignored;
  std::filesystem::create_directories(*directory, ignored);
  if (std::filesystem::exists(log, ignored)) {
    std::filesystem::rename(log, *directory / (base + std::string(PREVIOUS_LOG_ENDING)), ignored);
  }
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Keep the file off descriptors 0-2 until it is placed, so a closed stream is never taken by accident.
  if (fd <= STDERR_FILENO) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    if (high < 0) return;
    fd = high;
  }
  // Nothing has been written yet, so the streams can change place and buffering here.
  if (!out_usable) {
    ::dup2(fd, STDOUT_FILENO);
    // A log file is read after a failure: flush each line, as a terminal would.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  if (!err_usable) ::dup2(fd, STDERR_FILENO);
  ::setenv("NO_COLOR", "1", 1);
  LOG_PATH = log;
}

}  // namespace

std::optional<std::string> last_failure() {
  const std::lock_guard lock(last_failure_lock);
  return last_failure_text;
}

bool stream_is_usable(int fd) {
  struct stat stream {};
  if (::fstat(fd, &stream) != 0) return false;
  struct stat null_device {};
  if (::stat("/dev/null", &null_device) != 0) return true;
  return !(stream.st_dev == null_device.st_dev && stream.st_ino == null_device.st_ino);
}

void prepare(const std::vector<std::string>& args) {
  SERVER_ROLE = std::find(args.begin(), args.end(), SERVER_OPTION) != args.end();
  main_thread = std::this_thread::get_id();
  fatal::set_handler(&failure_hook);

  const bool out_usable = stream_is_usable(STDOUT_FILENO);
  const bool err_usable = stream_is_usable(STDERR_FILENO);
  if (out_usable && err_usable) return;

  // No parent console to attach to on this system: a missing stream means nobody reads it.
  NO_CONSOLE = true;
  if (!SERVER_ROLE) install_crash_handlers();
  open_log_file(out_usable, err_usable);
}

void failure_hook(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "fatal failure: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  {
    const std::lock_guard lock(last_failure_lock);
    last_failure_text = std::string(message);
  }
  // A worker thread's failure is only reported; the dialog belongs to the main thread.
  if (std::this_thread::get_id() == main_thread) report_failure(std::string(message));
}

std::string choose_failure_message(const std::optional<std::string>& stored,
                                   const std::optional<std::string>& payload) {
  if (stored && payload) {
    // The stored report names the source location; use it when it is this failure's.
    return stored->find(*payload) != std::string::npos ? *stored : *payload;
  }
  if (stored) return *stored;
  if (payload) return *payload;
  return std::string(UNKNOWN_ERROR);
}

void report_failure(const std::optional<std::string>& payload) {
  if (!dialogs_enabled()) return;
  show_error(choose_failure_message(last_failure(), payload));
}

int finish_escaped_failure(std::exception_ptr failure) {
  std::optional<std::string> payload;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    payload = error.what();
    std::fflush(stdout);
    std::fprintf(stderr, "fatal failure: %s\n", error.what());
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "fatal failure: %s\n", std::string(UNKNOWN_ERROR).c_str());
  }
  std::fflush(stderr);
  report_failure(payload);
  return FAILURE_EXIT_STATUS;
}

std::string cut_message(std::string_view message) {
  std::size_t code_points = 0;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Count lead bytes only, so a cut never falls inside a character.
    if ((static_cast<unsigned char>(message[i]) & 0xC0) == 0x80) continue;
    if (code_points == MESSAGE_LIMIT) return std::string(message.substr(0, i)) + std::string(CUT_MARK);
    ++code_points;
  }
  return std::string(message);
}

std::string error_dialog_text(std::string_view message, bool window_up,
                              const std::optional<std::filesystem::path>& log) {
  std::string text;
  if (window_up) {
    text = std::string(CLOSED_WITH_ERROR) + std::string(PARAGRAPH);
  } else {
    text = std::string(COULD_NOT_START) + std::string(PARAGRAPH) + std::string(GPU_ADVICE) + std::string(PARAGRAPH);
  }
  return text + cut_message(message) + log_part(log);
}

std::string start_failure_text(std::string_view message, const std::optional<std::filesystem::path>& log) {
  return std::string(COULD_NOT_START) + std::string(PARAGRAPH) + cut_message(message) + log_part(log);
}

void show_error(std::string_view message) {
  message_box_once(error_dialog_text(message, WINDOW_UP.load(std::memory_order_relaxed), LOG_PATH));
}

void report_start_failure(std::string_view message) {
  if (!dialogs_enabled()) return;
  message_box_once(start_failure_text(message, LOG_PATH));
}

void mark_window_up(std::uint32_t& frames) {
  if (frames > 2) return;
  ++frames;
  if (frames == 3) WINDOW_UP.store(true, std::memory_order_relaxed);
}

}  // namespace win_launch
