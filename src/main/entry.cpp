/*
 * Passes the copied arguments to prepare, then to run_main, and turns an exception escaping
 * run_main into the exit status.
 */
#include <exception>

#include "main/args.h"
#include "main/launch.h"
#include "win_launch/launcher.h"

int main(int argc, char** argv) {
  const Args args(argv, argv + argc);
  win_launch::prepare(args);
  try {
    return launch::run_main(args);
  } catch (...) {
    return win_launch::finish_escaped_failure(std::current_exception());
  }
}
