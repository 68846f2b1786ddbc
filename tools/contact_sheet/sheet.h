#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A run's stills on one sheet: every PNG of the folder but the sheet itself, in name order, each scaled
// to a tile of TILE_WIDTH pixels across (its own aspect kept), COLUMNS to a row with a GAP between tiles
// on a dark ground.
namespace contact_sheet {

inline constexpr const char* SHEET_NAME = "contact-sheet.png";
inline constexpr int TILE_WIDTH = 320;
inline constexpr int COLUMNS = 4;
inline constexpr int GAP = 8;
inline constexpr std::uint8_t GROUND = 24;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The stills of `dir` in name order (PNG files only; the sheet left out).
std::vector<std::filesystem::path> stills_in(const std::filesystem::path& dir);

// The sheet of the images, in their order; an image without pixels keeps its tile empty.
Image lay_out(const std::vector<Image>& stills);

std::optional<Image> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const Image& image);

// Makes DIR/contact-sheet.png; the error line when it cannot.
std::optional<std::string> make_sheet(const std::filesystem::path& dir);

}  // namespace contact_sheet
