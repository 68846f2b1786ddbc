/*
 * Checks what the launcher tells a player who has no console: the wording of its dialogs and the
 * log file that replaces the missing streams. The text helpers are called directly in the test's
 * process. The rest runs in child processes, because redirected streams, signal handlers and exit
 * codes belong to a whole process: run_vantor starts the executable with arguments, while
 * child::run runs a function that calls win_launch::prepare before anything else. Each such test
 * points the child at a fresh folder, lets it end, and then reads the log back from there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/fatal/fatal.h"
#include "app/main/child_process.h"
#include "app/win_launch/launcher.h"

namespace {

namespace fs = std::filesystem;

// The wording is spelled out here, not taken from the launcher, so a changed text fails the tests.
// Its absence from a log is also how the tests tell that no dialog was attempted.
constexpr const char* COULD_NOT_START = "Vantor could not start.";
// Belongs to the error dialog shown before the window is up; a rejected option must not bring it.
constexpr const char* GPU_ADVICE =
    "If no game window appeared, update GPU drivers. This build needs a working graphics device.";

// A file that cannot be opened reads as an empty text, so a check that some words are absent holds
// for a missing log as well.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run without a console: both streams at /dev/null, the per-user folder in a fresh place, and no
// display, so a dialog can never block.
child::Setup without_console(const fs::path& config) {
  // Callers take this as a base and give back single streams. With XDG_CONFIG_HOME set to
  // `config`, the logs land in its "Vantor" folder, which is where the tests look. The entries
  // without a value take the variable away from the child.
  child::Setup setup;
  setup.out = child::Stream::DevNull;
  setup.err = child::Stream::DevNull;
  setup.env = {{"XDG_CONFIG_HOME", config.string()}, {"SDL_VIDEODRIVER", "offscreen"},
               {"DISPLAY", std::nullopt},            {"WAYLAND_DISPLAY", std::nullopt}};
  return setup;
}

TEST(DialogText, CutsAt700CodePoints) {
  // Exactly at the limit nothing is cut. One character more keeps the first 700 and adds " ...",
  // so the result is longer than the limit by those four characters.
  const std::string exact(700, 'a');
  EXPECT_EQ(win_launch::cut_message(exact), exact);
  EXPECT_EQ(win_launch::cut_message(exact + "b"), exact + " ...");
  // Two-byte characters are counted once and never split.
  std::string wide;
  // 701 characters of two bytes make 1402 bytes. The cut keeps 700 characters, which is 1400
  // bytes; counting bytes would have stopped at half the text.
  for (int i = 0; i < 701; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(win_launch::cut_message(wide), wide.substr(0, 1400) + " ...");
  EXPECT_EQ(win_launch::cut_message(""), "");
}

TEST(DialogText, WordingBeforeAndAfterTheWindow) {
  const fs::path log = "/home/p/.config/Vantor/vantor-game.log";
  // The flag says whether the window had come up. Before that the GPU advice stands between the
  // heading and the message; afterwards the heading changes and the advice is dropped.
  EXPECT_EQ(win_launch::error_dialog_text("boom", false, log),
            std::string(COULD_NOT_START) + "\n\n" + GPU_ADVICE + "\n\nboom\n\nFull log: " + log.string());
  EXPECT_EQ(win_launch::error_dialog_text("boom", true, log),
            "Vantor closed with an error.\n\nboom\n\nFull log: " + log.string());
  // Without a log path the last paragraph disappears together with its blank line.
  EXPECT_EQ(win_launch::error_dialog_text("boom", true, std::nullopt), "Vantor closed with an error.\n\nboom");
  EXPECT_EQ(win_launch::start_failure_text("bad option", std::nullopt), std::string(COULD_NOT_START) + "\n\nbad option");
}

// The first argument is the stored failure text, the second the text carried by the exception
// itself. A stored text that contains the payload wins because it also tells the place; one that
// does not is from another failure and gives way.
TEST(DialogText, FailureMessageChoice) {
  using win_launch::choose_failure_message;
  EXPECT_EQ(choose_failure_message(std::nullopt, std::nullopt), "unknown error");
  EXPECT_EQ(choose_failure_message("stored", std::nullopt), "stored");
  EXPECT_EQ(choose_failure_message(std::nullopt, "payload"), "payload");
  EXPECT_EQ(choose_failure_message("at x.cpp:1: payload", "payload"), "at x.cpp:1: payload");
  EXPECT_EQ(choose_failure_message("an older failure", "payload"), "payload");
}

TEST(WindowUp, SetOnTheThirdFrame) {
  // The caller owns the counter, while the flag is shared by the whole process. The test needs the
  // flag to be unset at its start and leaves it set.
  std::uint32_t frames = 0;
  win_launch::mark_window_up(frames);
  win_launch::mark_window_up(frames);
  EXPECT_FALSE(win_launch::WINDOW_UP.load());
  win_launch::mark_window_up(frames);
  EXPECT_TRUE(win_launch::WINDOW_UP.load());
  for (int i = 0; i < 10; ++i) win_launch::mark_window_up(frames);
  // Counting stops at 3 once the flag is set: after thirteen calls the counter still reads 3, so
  // it cannot wrap in a long session.
  EXPECT_EQ(frames, 3u);
}

TEST(Console, UsableStreams) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_TRUE(win_launch::stream_is_usable(fds[1]));
  // Writing to /dev/null succeeds but the text is lost, so the launcher has to treat it like a
  // missing stream.
  const int null_fd = ::open("/dev/null", O_WRONLY);
  EXPECT_FALSE(win_launch::stream_is_usable(null_fd));
  ::close(null_fd);
  ::close(fds[0]);
  ::close(fds[1]);
  // The number is still in the array but its descriptor is closed. Nothing may be opened between
  // the close and this check, since the system could hand out the same number again.
  EXPECT_FALSE(win_launch::stream_is_usable(fds[1]));
}

TEST(LogFile, RotatesThePreviousRun) {
  const fs::path config = child::fresh_folder("rotate");
  const fs::path folder = config / "Vantor";
  const child::Setup setup = without_console(config);
  // The first run finds no log to move, so there is no previous one yet.
  EXPECT_EQ(child::run_vantor({"--version"}, setup).status, 0);
  EXPECT_EQ(read_file(folder / "vantor-game.log"), "Vantor 0.7.12\n");
  EXPECT_FALSE(fs::exists(folder / "vantor-game.previous.log"));
  EXPECT_EQ(child::run_vantor({"--protocol"}, setup).status, 0);
  // The third run in a row shows that a single older log is kept: the protocol's "7" moves to the
  // previous file and replaces the version text from the first run.
  EXPECT_EQ(child::run_vantor({"--matchmaker-version"}, setup).status, 0);
  EXPECT_EQ(read_file(folder / "vantor-game.log"), "q1\n");
  EXPECT_EQ(read_file(folder / "vantor-game.previous.log"), "7\n");

  // "--server" has a log of its own; the client's logs stay as they were.
  EXPECT_EQ(child::run_vantor({"--server", "9000", "--map", "moon"}, setup).status, 2);
  // "moon" is not a known arena, so the server ends with status 2 before it serves anything, and
  // the message is the whole log.
  EXPECT_EQ(read_file(folder / "vantor-game-server.log"),
            "--map requires a known arena slug, such as courtyard or night-shuttle.\n");
  EXPECT_EQ(read_file(folder / "vantor-game.log"), "q1\n");
  fs::remove_all(config);
}

TEST(LogFile, OnlyTheMissingStreamGoesToTheLog) {
  const fs::path config = child::fresh_folder("half");
  const fs::path log = config / "Vantor" / "vantor-game.log";
  child::Setup setup = without_console(config);
  // The output stream works and the error stream does not. The option error goes to the log, and
  // nothing of it may leak into the pipe.
  setup.out = child::Stream::Pipe;
  const child::Result out_kept = child::run_vantor({"--map", "moon"}, setup);
  EXPECT_EQ(out_kept.status, 2) << "\n" << child::ending(out_kept);
  EXPECT_EQ(out_kept.out, "");
  EXPECT_TRUE(contains(read_file(log), "--map requires a known arena slug, such as courtyard or night-shuttle.\n"));

  // The reverse case, with a closed stream in place of /dev/null: both count as missing.
  setup.out = child::Stream::Closed;
  setup.err = child::Stream::Pipe;
  const child::Result err_kept = child::run_vantor({"--version"}, setup);
  EXPECT_EQ(err_kept.status, 0) << "\n" << child::ending(err_kept);
  EXPECT_EQ(err_kept.err, "");
  // An exact match: the error text of the run before was moved away and not appended to.
  EXPECT_EQ(read_file(log), "Vantor 0.7.12\n");
  fs::remove_all(config);
}

TEST(LogFile, NoneWithAConsole) {
  const fs::path config = child::fresh_folder("console");
  child::Setup setup = without_console(config);
  setup.out = child::Stream::Pipe;
  setup.err = child::Stream::Pipe;
  EXPECT_EQ(child::run_vantor({"--version"}, setup).out, "Vantor 0.7.12\n");
  // With both streams usable even the folder must not be created.
  EXPECT_FALSE(fs::exists(config / "Vantor"));
  fs::remove_all(config);
}

TEST(LogFile, BesideTheExecutableWithoutAHome) {
  const fs::path folder = child::fresh_folder("homeless");
  const fs::path exe = folder / "vantor";
  // The log is expected beside the executable, so the test runs a copy in its own folder and
  // leaves the build folder untouched.
  fs::copy_file(child::vantor_exe(), exe);
  child::Setup setup = without_console(folder);
  // without_console has already set this variable, so the later entry has to win. Otherwise the
  // log would go to the "Vantor" folder and the read below would be empty.
  setup.env.push_back({"XDG_CONFIG_HOME", std::nullopt});
  setup.env.push_back({"HOME", std::nullopt});
  EXPECT_EQ(child::run_vantor({"--version"}, setup, exe.string()).status, 0);
  EXPECT_EQ(read_file(folder / "vantor-game.log"), "Vantor 0.7.12\n");
  fs::remove_all(folder);
}

TEST(FailureReport, FatalFailureWithoutAConsole) {
  const fs::path config = child::fresh_folder("fatal");
  const fs::path log = config / "Vantor" / "vantor-game.log";
  // No folder can be created under /proc, which forces a fatal failure at a known early point. It
  // ends with 101, unlike the 2 of a rejected option.
  const child::Result result = child::run_vantor({"--smoke-test", "/proc/no-such/folder"}, without_console(config));
  EXPECT_EQ(result.status, 101) << "\n" << child::ending(result);
  const std::string text = read_file(log);
  EXPECT_TRUE(contains(text, "fatal failure: Cannot create smoke output directory: ")) << text;
  // No display here, so the dialog could not show: its text went to the log, with the GPU advice
  // (the window never came up) and the log line.
  EXPECT_TRUE(contains(text, std::string(COULD_NOT_START) + "\n\n" + GPU_ADVICE + "\n\nCannot create smoke")) << text;
  EXPECT_TRUE(contains(text, "\n\nFull log: " + log.string())) << text;
  fs::remove_all(config);
}

TEST(FailureReport, StartFailureDialogHasNoGpuAdvice) {
  const fs::path config = child::fresh_folder("start");
  const child::Result result = child::run_vantor({"--seat", "nobody"}, without_console(config));
  EXPECT_EQ(result.status, 2) << "\n" << child::ending(result);
  const std::string text = read_file(config / "Vantor" / "vantor-game.log");
  // The message follows the heading directly, which leaves no room for the advice between them.
  EXPECT_TRUE(contains(text, std::string(COULD_NOT_START) + "\n\n--seat expects a-sniper, b-sniper, a-drone, or b-drone"))
      << text;
  EXPECT_FALSE(contains(text, GPU_ADVICE)) << text;
  fs::remove_all(config);
}

TEST(FailureReport, ServerRoleNeverShowsADialog) {
  const fs::path config = child::fresh_folder("server");
  const child::Result result = child::run_vantor({"--server", "9000", "--map", "moon"}, without_console(config));
  EXPECT_EQ(result.status, 2) << "\n" << child::ending(result);
  const std::string text = read_file(config / "Vantor" / "vantor-game-server.log");
  // The plain message must be there, so the missing heading below means no dialog and not an empty
  // log.
  EXPECT_TRUE(contains(text, "--map requires a known arena slug")) << text;
  EXPECT_FALSE(contains(text, COULD_NOT_START)) << text;
  fs::remove_all(config);
}

TEST(FailureReport, OnlyOneDialogPerProcess) {
  const fs::path config = child::fresh_folder("once");
  const child::Result result = child::run(without_console(config), [] {
    win_launch::prepare({"vantor"});
    win_launch::show_error("first");
    // The second call must leave no trace at all: its text is not even written to the log in place
    // of a dialog.
    win_launch::show_error("second");
    return 0;
  });
  EXPECT_EQ(result.status, 0) << "\n" << child::ending(result);
  const std::string text = read_file(config / "Vantor" / "vantor-game.log");
  EXPECT_TRUE(contains(text, "\n\nfirst")) << text;
  EXPECT_FALSE(contains(text, "second")) << text;
  fs::remove_all(config);
}

TEST(FailureReport, WorkerThreadFailureShowsNoDialog) {
  const fs::path config = child::fresh_folder("worker");
  const child::Result result = child::run(without_console(config), [] {
    win_launch::prepare({"vantor"});
    // fatal::end on the worker ends the whole process with 101, so neither the join nor the return
    // of 0 decides the status.
    std::thread worker([] { fatal::end("worker broke"); });
    worker.join();
    return 0;
  });
  EXPECT_EQ(result.status, 101) << "\n" << child::ending(result);
  const std::string text = read_file(config / "Vantor" / "vantor-game.log");
  EXPECT_TRUE(contains(text, "fatal failure: worker broke")) << text;
  EXPECT_FALSE(contains(text, COULD_NOT_START)) << text;
  fs::remove_all(config);
}

TEST(FailureReport, EscapedExceptionEndsWith101) {
  const fs::path config = child::fresh_folder("escaped");
  const child::Result result = child::run(without_console(config), [] {
    win_launch::prepare({"vantor"});
    try {
      throw 42;  // not a text: "unknown error"
    } catch (...) {
      // The exception can be fetched only while it is being handled, so this call stays inside the
      // catch block. Its return value becomes the child's exit status.
      return win_launch::finish_escaped_failure(std::current_exception());
    }
  });
  EXPECT_EQ(result.status, 101) << "\n" << child::ending(result);
  const std::string text = read_file(config / "Vantor" / "vantor-game.log");
  EXPECT_TRUE(contains(text, "\n\nunknown error\n\nFull log: ")) << text;
  fs::remove_all(config);
}

TEST(CrashSignal, ReportedInTheLogThenTheSignalEndsTheProcess) {
  const fs::path config = child::fresh_folder("crash");
  const child::Result result = child::run(without_console(config), [] {
    win_launch::prepare({"vantor"});
    ::raise(SIGSEGV);
    return 0;
  });
  // The parent sees a death by signal and not an exit code, so the handler must write its line and
  // then let the signal take its normal effect.
  EXPECT_EQ(result.signal, SIGSEGV);
  EXPECT_TRUE(contains(read_file(config / "Vantor" / "vantor-game.log"), "Linux signal SIGSEGV (access violation).\n"));

  const child::Result abort = child::run(without_console(config), [] {
    win_launch::prepare({"vantor"});
    std::abort();
    return 0;
  });
  EXPECT_EQ(abort.signal, SIGABRT);
  EXPECT_TRUE(contains(read_file(config / "Vantor" / "vantor-game.log"), "Linux signal SIGABRT.\n"));

  // A server keeps the system's own crash handling.
  const child::Result server = child::run(without_console(config), [] {
    // The arguments given to prepare select the role, so this child gets the server's log and no
    // crash line.
    win_launch::prepare({"vantor", "--server", "9000"});
    ::raise(SIGILL);
    return 0;
  });
  EXPECT_EQ(server.signal, SIGILL);
  EXPECT_FALSE(contains(read_file(config / "Vantor" / "vantor-game-server.log"), "Linux signal"));
  fs::remove_all(config);
}

}  // namespace
