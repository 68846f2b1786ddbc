/*
 * Checks the path from a string to placed glyphs: text is shaped into glyphs, measured for a given
 * width, then placed through an atlas that caches glyph pictures in an image store. Each test
 * builds its own Engine, so miss counts and atlas generations start fresh. Shaping has to come
 * first, because both measuring and placing read the shaped result that the last shape_one call
 * left behind.
 */
#include "engine/ui_text/text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace ui_text {
namespace {

struct Engine {
  Fonts fonts = load_fonts();
  render::Store<render::Image> images;
  Atlas atlas = make_atlas(images);
  ShapedText shaped;

  void shape_one(std::string_view text, float size, Face face = Face::Sans) {
    const Run run{text, size, face};
    // The run lives only for this call. The result replaces what shaped held before, so one Engine
    // can shape several texts in turn.
    shape(fonts, &run, 1, shaped);
  }
};

std::string printable_ascii() {
  std::string s;
  // Codes 32 to 126 make 95 characters, and stopping before 127 keeps c within a signed char.
  for (char c = 32; c < 127; ++c) s.push_back(c);
  return s;
}

TEST(UiText, ThePrintableLineFitsSixtyOneTimesTheSizeOnOneRow) {
  Engine e;
  const std::string line = printable_ascii();
  for (const float size : {9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 16.0f, 18.0f, 22.0f, 24.0f, 30.0f}) {
    e.shape_one(line, size);
    EXPECT_EQ(e.shaped.glyphs.size(), 95u);
    const glm::vec2 m = measure(e.shaped, 61.0f * size, true);
    EXPECT_LE(m.x, 61.0f * size) << size;
    EXPECT_FLOAT_EQ(m.y, 1.2f * size) << size;  // one line
  }
}

TEST(UiText, WordsWrapAtSpacesAndNewlinesAlwaysBreak) {
  Engine e;
  e.shape_one("ONE TWO THREE", 20.0f);
  const float one_line = measure(e.shaped, NAN, true).x;
  EXPECT_FLOAT_EQ(measure(e.shaped, one_line, true).y, 24.0f);
  // One unit short of the full width pushes the last word down: two lines of 1.2 * 20 = 24 give
  // 48. NAN as the width means no limit.
  EXPECT_FLOAT_EQ(measure(e.shaped, one_line - 1.0f, true).y, 48.0f);
  EXPECT_FLOAT_EQ(measure(e.shaped, 1.0f, true).y, 72.0f);   // a word never splits
  EXPECT_FLOAT_EQ(measure(e.shaped, 1.0f, false).y, 24.0f);  // no wrapping
  e.shape_one("OFFLINE  /  DUEL\nSURVIVAL", 14.0f);
  // The newline breaks the line even with wrapping off, giving 2 * 16.8 = 33.6.
  EXPECT_FLOAT_EQ(measure(e.shaped, NAN, false).y, 2 * 1.2f * 14.0f);
  e.shape_one("", 14.0f);
  EXPECT_EQ(measure(e.shaped, NAN, true), glm::vec2(0.0f));
}

TEST(UiText, BadBytesAndMissingGlyphsStillDraw) {
  Engine e;
  // The literal is split so that B is not read as another hex digit of the \xfe escape.
  e.shape_one(std::string("A\xff\xfe" "B", 4), 16.0f);
  ASSERT_GE(e.shaped.glyphs.size(), 3u);
  EXPECT_NE(e.shaped.glyphs[1].glyph, 0u);  // U+FFFD has a picture in the face
  e.shape_one("\xe5\xad\x97", 16.0f);      // a CJK ideograph the face lacks
  ASSERT_EQ(e.shaped.glyphs.size(), 1u);
  EXPECT_EQ(e.shaped.glyphs[0].glyph, 0u);
  std::vector<Placed> out;
  ASSERT_TRUE(place(e.fonts, e.atlas, e.images, e.shaped, NAN, false, Justify::Left, out));
  ASSERT_EQ(out.size(), 1u);  // the box
  EXPECT_GT(out[0].size.x, 0.0f);
}

TEST(UiText, CentredLinesAndGlyphsComeFromTheAtlasOnce) {
  Engine e;
  e.shape_one("AB", 20.0f);
  std::vector<Placed> left, centred;
  ASSERT_TRUE(place(e.fonts, e.atlas, e.images, e.shaped, 200.0f, true, Justify::Left, left));
  const std::uint32_t misses = e.atlas.misses;
  // A and B are each drawn into the atlas once; placing them again must add no miss.
  EXPECT_EQ(misses, 2u);
  ASSERT_TRUE(place(e.fonts, e.atlas, e.images, e.shaped, 200.0f, true, Justify::Center, centred));
  EXPECT_EQ(e.atlas.misses, misses);
  const float w = measure(e.shaped, NAN, true).x;
  EXPECT_NEAR(centred[0].position.x - left[0].position.x, std::round((200.0f - w) / 2), 1.0f);
}

TEST(UiText, TheAtlasGrowsToFourMebibytesThenStartsAgain) {
  Engine e;
  const std::string line = printable_ascii();
  std::vector<Placed> out;
  bool reset = false;
  for (int size = 8; size < 400 && !reset; size += 3) {
    e.shape_one(line, static_cast<float>(size));
    const std::uint32_t before = e.atlas.generation;
    const bool ok = place(e.fonts, e.atlas, e.images, e.shaped, NAN, false, Justify::Left, out);
    // A false result goes with a changed generation: the atlas was replaced during the call, and
    // positions placed earlier in it no longer match.
    EXPECT_EQ(ok, before == e.atlas.generation);
    reset = e.atlas.side == kAtlasMax && e.atlas.generation > 2;
    // The image is looked up again on each pass because the atlas may have moved to a new one.
    const render::Image* img = e.images.get(e.atlas.image);
    ASSERT_NE(img, nullptr);
    EXPECT_LE(img->data.size(), 4u << 20);
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(e.images.size(), 1u);  // the old pictures are dropped
}

}  // namespace
}  // namespace ui_text
