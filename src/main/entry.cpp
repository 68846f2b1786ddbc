#include <string>
#include <vector>

#include "main/launch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return launch::run_main(args);
}
