// contact_sheet DIR: lays the stills of a check run's folder on one PNG, DIR/contact-sheet.png.
#include <cstdio>

#include "sheet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: contact_sheet DIR\n");
    return 1;
  }
  if (const auto error = contact_sheet::make_sheet(argv[1])) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  std::printf("%s\n", (std::filesystem::path(argv[1]) / contact_sheet::SHEET_NAME).c_str());
  return 0;
}
