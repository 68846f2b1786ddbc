#include <exception>

#include "app/main/args.h"
#include "app/main/launch.h"
#include "app/win_launch/launcher.h"

int main(int argc, char** argv) {
  const Args args(argv, argv + argc);
  win_launch::prepare(args);
  try {
    return launch::run_main(args);
  } catch (...) {
    return win_launch::finish_escaped_failure(std::current_exception());
  }
}
