/*
 * Turns a folder of PNG stills into one sheet of equally wide tiles, filled row by row in path
 * order. make_sheet drives it: it lists the files, decodes each one, has the tiles scaled and
 * placed on a filled ground, and writes the result into the same folder. Images are held
 * throughout as three bytes a pixel, rows packed without padding, and the index arithmetic relies
 * on that. Failures travel up as a message, and an empty optional means success.
 */
#include "sheet.h"

#include <algorithm>
#include <system_error>

#include <stb_image.h>
#include <stb_image_write.h>

namespace contact_sheet {

namespace {

// Keeps the proportions: an image twice as wide as high gets half of TILE_WIDTH. An empty image
// gives 0, which avoids dividing by zero and makes place draw nothing; a very flat one still gets
// one row.
int tile_height(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return 0;
  return std::max(1, static_cast<int>(static_cast<long long>(image.height) * TILE_WIDTH / image.width));
}

// Nearest-pixel scaling of `image` into the sheet at (x0, y0), TILE_WIDTH across.
void place(Image& sheet, const Image& image, int x0, int y0) {
  const int h = tile_height(image);
  for (int y = 0; y < h; ++y) {
    // Since y stays below h, sy stays below the image's height: with 900 rows scaled to 300, y =
    // 299 reads row 897.
    const int sy = static_cast<int>(static_cast<long long>(y) * image.height / h);
    for (int x = 0; x < TILE_WIDTH; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * image.width / TILE_WIDTH);
      const std::size_t from = (static_cast<std::size_t>(sy) * image.width + sx) * 3;
      const std::size_t to = (static_cast<std::size_t>(y0 + y) * sheet.width + (x0 + x)) * 3;
      std::copy_n(image.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3, sheet.rgb.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
}

}  // namespace

std::vector<std::filesystem::path> stills_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  // A folder that cannot be opened sets the error and yields no entries, so the caller gets an
  // empty list.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::error_code kind;
    if (!entry.is_regular_file(kind)) continue;
    const std::filesystem::path& p = entry.path();
    // The sheet lands in this same folder, so without the name test a second run would tile the
    // earlier sheet.
    if (p.extension() == ".png" && p.filename() != SHEET_NAME) out.push_back(p);
  }
  // Directory order is unspecified; sorting gives the same files the same places every time.
  std::sort(out.begin(), out.end());
  return out;
}

Image lay_out(const std::vector<Image>& stills) {
  const int count = static_cast<int>(stills.size());
  const int columns = std::clamp(count, 1, COLUMNS);
  // Rounds up: COLUMNS + 1 stills need two rows.
  const int rows = (count + COLUMNS - 1) / COLUMNS;
  std::vector<int> row_heights(static_cast<std::size_t>(std::max(rows, 1)), 0);
  // A row is as high as its tallest tile; shorter ones sit at its top with ground below.
  for (int i = 0; i < count; ++i) row_heights[i / COLUMNS] = std::max(row_heights[i / COLUMNS], tile_height(stills[i]));
  Image sheet;
  sheet.width = GAP + columns * (TILE_WIDTH + GAP);
  sheet.height = GAP;
  for (int h : row_heights) sheet.height += h + GAP;
  sheet.rgb.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, GROUND);
  int y = GAP;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < COLUMNS && r * COLUMNS + c < count; ++c)
      place(sheet, stills[r * COLUMNS + c], GAP + c * (TILE_WIDTH + GAP), y);
    y += row_heights[r] + GAP;
  }
  return sheet;
}

std::optional<Image> read_png(const std::filesystem::path& path) {
  Image image;
  int channels = 0;
  // The final 3 makes stb deliver RGB whatever the file holds, which the size computed below
  // depends on.
  unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  if (!data) return std::nullopt;
  image.rgb.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 3);
  stbi_image_free(data);
  return image;
}

bool write_png(const std::filesystem::path& path, const Image& image) {
  return stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3) != 0;
}

std::optional<std::string> make_sheet(const std::filesystem::path& dir) {
  const std::vector<std::filesystem::path> paths = stills_in(dir);
  if (paths.empty()) return "contact_sheet: no PNG stills in " + dir.string();
  std::vector<Image> stills;
  for (const std::filesystem::path& p : paths) {
    std::optional<Image> image = read_png(p);
    if (!image) return "contact_sheet: cannot read " + p.string() + ": " + stbi_failure_reason();
    stills.push_back(std::move(*image));
  }
  const std::filesystem::path out = dir / SHEET_NAME;
  if (!write_png(out, lay_out(stills))) return "contact_sheet: cannot write " + out.string();
  return std::nullopt;
}

}  // namespace contact_sheet
