// The contact sheet of three tiny stills: their order, their tiles' places and sizes, the ground between.
#include <gtest/gtest.h>

#include <unistd.h>

#include "sheet.h"

namespace {

contact_sheet::Image flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  contact_sheet::Image image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
  return image;
}

std::array<int, 3> pixel(const contact_sheet::Image& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST(ContactSheet, ThreeStillsInNameOrderOnOneRow) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-contact-sheet-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub.png");  // a folder is no still
  ASSERT_TRUE(contact_sheet::write_png(dir / "02-green.png", flat(4, 2, 0, 255, 0)));
  ASSERT_TRUE(contact_sheet::write_png(dir / "01-red.png", flat(8, 4, 255, 0, 0)));
  ASSERT_TRUE(contact_sheet::write_png(dir / "03-blue.png", flat(2, 2, 0, 0, 255)));
  ASSERT_EQ(contact_sheet::make_sheet(dir), std::nullopt);
  // A second sheet leaves the first one out.
  ASSERT_EQ(contact_sheet::stills_in(dir).size(), 3u);
  ASSERT_EQ(contact_sheet::make_sheet(dir), std::nullopt);

  const std::optional<contact_sheet::Image> sheet = contact_sheet::read_png(dir / contact_sheet::SHEET_NAME);
  ASSERT_TRUE(sheet);
  const int tile = contact_sheet::TILE_WIDTH, gap = contact_sheet::GAP;
  EXPECT_EQ(sheet->width, gap + 3 * (tile + gap));
  EXPECT_EQ(sheet->height, gap + tile + gap);  // the square blue tile is the row's tallest
  const struct {
    int x, y;
    std::array<int, 3> rgb;
  } probes[] = {
      {gap + 1, gap + 1, {255, 0, 0}},                       // 01 first
      {gap + tile + gap + 1, gap + 1, {0, 255, 0}},          // 02 second
      {gap + 2 * (tile + gap) + 1, gap + tile - 1, {0, 0, 255}},  // 03 third, its full height
      {gap + 1, gap + tile / 2 + 2, {24, 24, 24}},            // below the half-height red tile: ground
      {0, 0, {24, 24, 24}},
  };
  for (const auto& p : probes) EXPECT_EQ(pixel(*sheet, p.x, p.y), p.rgb) << p.x << "," << p.y;
  std::filesystem::remove_all(dir);
}

TEST(ContactSheet, AFolderWithoutStillsIsAnError) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-contact-sheet-empty-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::optional<std::string> error = contact_sheet::make_sheet(dir);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "contact_sheet: no PNG stills in " + dir.string());
  std::filesystem::remove_all(dir);
}

}  // namespace
