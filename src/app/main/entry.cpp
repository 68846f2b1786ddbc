#include <exception>

#include "app/main/args.h"
#include "app/main/launch.h"
#include "app/win_launch/launcher.h"
#include "base/mac/lifetime.h"

int main(int argc, char** argv) {
  // Before any other use of the crypto library: the room watch, never joined, may still draw random
  // bytes while the process exits.
  mac::keep_crypto_until_exit();
  const Args args(argv, argv + argc);
  win_launch::prepare(args);
  try {
    return launch::run_main(args);
  } catch (...) {
    return win_launch::finish_escaped_failure(std::current_exception());
  }
}
