/*
 * Turns runs of text into glyph quads in three stages: shape() has HarfBuzz map the text to glyph
 * ids and pixel advances, break_lines() cuts that flat glyph list into lines, and place()
 * positions each line's glyphs and takes their pictures from the atlas, rasterising with FreeType
 * on a miss. measure() and place() share break_lines(), so both break a text alike at the same
 * width. FontsState holds the fonts, one reused shaping buffer and each FreeType face's current
 * size; load_fonts() must fill it before shape() or place() runs. An atlas reset leaves shaped
 * text valid but not earlier placements.
 */
#include "engine/ui_text/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "base/fatal/fatal.h"
#include "engine/ui_text/fonts.h"

namespace ui_text {

struct FontsState {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
  hb_face_t* hb_faces[2] = {nullptr, nullptr};
  std::unordered_map<std::uint32_t, hb_font_t*> fonts;  // face << 16 | size64
  hb_buffer_t* buffer = nullptr;
  std::uint16_t face_size[2] = {0, 0};  // the size each FreeType face is set to

  // FreeType faces go before their library, because FT_Done_FreeType also destroys the faces still
  // open in it. The HarfBuzz destroy calls accept null, so a state that was never filled can be
  // destroyed too.
  ~FontsState() {
    for (auto& [key, font] : fonts) hb_font_destroy(font);
    for (hb_face_t* f : hb_faces) hb_face_destroy(f);
    if (buffer) hb_buffer_destroy(buffer);
    for (FT_Face f : faces) {
      if (f) FT_Done_Face(f);
    }
    if (library) FT_Done_FreeType(library);
  }
};

Fonts::Fonts() = default;
Fonts::Fonts(Fonts&&) noexcept = default;
Fonts& Fonts::operator=(Fonts&&) noexcept = default;
Fonts::~Fonts() = default;

namespace {

constexpr std::string_view kFontFails = "the embedded UI fonts must load";

hb_font_t* font_for(FontsState& s, Face face, std::uint16_t size64) {
  // The size fills the low 16 bits, so faces cannot collide: Mono at 12 px is 1 << 16 | 768 =
  // 66304.
  const std::uint32_t key = static_cast<std::uint32_t>(face) << 16 | size64;
  auto it = s.fonts.find(key);
  if (it != s.fonts.end()) return it->second;
  hb_font_t* font = hb_font_create(s.hb_faces[static_cast<int>(face)]);
  // With this scale HarfBuzz reports positions in 1/64 pixel, which is why shape() divides by 64.
  hb_font_set_scale(font, size64, size64);
  // The map owns the font; each distinct size stays cached until FontsState is destroyed.
  s.fonts.emplace(key, font);
  return font;
}

std::uint16_t to_size64(float size) {
  // The clamp keeps the result within 16 bits: 1000 px gives 64000. 12.3 px gives round(787.2) =
  // 787.
  const float v = std::round(std::clamp(size, 1.0f, 1000.0f) * 64.0f);
  return static_cast<std::uint16_t>(v);
}

}  // namespace

Fonts load_fonts() {
  Fonts fonts;
  fonts.state = std::make_unique<FontsState>();
  FontsState& s = *fonts.state;
  if (FT_Init_FreeType(&s.library) != 0) fatal::end(kFontFails);
  const assets::Bytes files[2] = {sans_font(), mono_font()};
  for (int i = 0; i < 2; ++i) {
    if (FT_New_Memory_Face(s.library, files[i].data(), static_cast<FT_Long>(files[i].size()), 0, &s.faces[i]) != 0) {
      fatal::end(kFontFails);
    }
    // Neither library copies the font file, so its bytes must outlive the faces; the embedded
    // arrays last as long as the program.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(files[i].data()),
                                     static_cast<unsigned>(files[i].size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    s.hb_faces[i] = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, so only ours is dropped here.
    hb_blob_destroy(blob);
    // HarfBuzz returns an empty face rather than null for data it cannot use, so the glyph count
    // is the failure test.
    if (hb_face_get_glyph_count(s.hb_faces[i]) == 0) fatal::end(kFontFails);
  }
  s.buffer = hb_buffer_create();
  return fonts;
}

void shape(Fonts& fonts, const Run* runs, std::size_t count, ShapedText& out) {
  FontsState& s = *fonts.state;
  out.glyphs.clear();
  out.ascent = out.descent = out.size = 0.0f;
  for (std::size_t r = 0; r < count; ++r) {
    const Run& run = runs[r];
    const std::uint16_t size64 = to_size64(run.size);
    hb_font_t* font = font_for(s, run.face, size64);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    // The largest run sets the metrics for the whole text; with >= the later of two equal runs
    // wins.
    if (run.size >= out.size) {
      out.size = run.size;
      out.ascent = static_cast<float>(ext.ascender) / 64.0f;
      // HarfBuzz gives the descender as negative below the baseline; the sign is turned so that
      // ascent + descent is the full height.
      out.descent = static_cast<float>(-ext.descender) / 64.0f;
    }
    std::string_view rest = run.text;
    // Newlines are cut out before shaping and become marker glyphs: "a\n\nb" gives a, break,
    // break, b.
    while (true) {
      const std::size_t nl = rest.find('\n');
      const std::string_view piece = rest.substr(0, nl);
      if (!piece.empty()) {
        hb_buffer_clear_contents(s.buffer);
        hb_buffer_add_utf8(s.buffer, piece.data(), static_cast<int>(piece.size()), 0, static_cast<int>(piece.size()));
        // Set before the guess, which fills in only unset properties, so every script is laid out
        // left to right.
        hb_buffer_set_direction(s.buffer, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(s.buffer);
        hb_shape(font, s.buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, nullptr);
        for (unsigned i = 0; i < n; ++i) {
          Shaped g;
          g.glyph = info[i].codepoint;
          g.advance = static_cast<float>(pos[i].x_advance) / 64.0f;
          g.offset = {static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f};
          g.run = static_cast<std::uint16_t>(r);
          g.size64 = size64;
          g.face = run.face;
          // The cluster is the byte offset of the glyph's source character within `piece`, not
          // within the whole run, so it must index `piece`.
          const unsigned cluster = info[i].cluster;
          g.space = cluster < piece.size() && (piece[cluster] == ' ' || piece[cluster] == '\t');
          out.glyphs.push_back(g);
        }
      }
      if (nl == std::string_view::npos) break;
      Shaped brk;
      brk.newline = true;
      brk.run = static_cast<std::uint16_t>(r);
      out.glyphs.push_back(brk);
      rest = rest.substr(nl + 1);
    }
  }
}

namespace {

// Calls line(begin, end, width) for each line; width leaves out the spaces that end a line.
template <class F>
void break_lines(const ShapedText& t, float max_width, bool wrap, F&& line) {
  const std::size_t n = t.glyphs.size();
  const bool limited = wrap && !std::isnan(max_width);
  std::size_t i = 0;
  while (true) {
    const std::size_t begin = i;
    float x = 0.0f, ink = 0.0f;
    // Index of the last space on this line; max() means none yet. A word wider than the line with
    // no space before it therefore overflows instead of being split.
    std::size_t brk = std::numeric_limits<std::size_t>::max();
    float brk_ink = 0.0f;
    std::size_t j = i;
    bool broke = false;
    for (; j < n; ++j) {
      const Shaped& g = t.glyphs[j];
      if (g.newline) break;
      // With advances of 10, "ab cd" at width 40 reaches 50 at d, so the line is [0, 3) with width
      // 20 and the scan restarts at c. The 0.01 absorbs rounding in the summed advances. Spaces
      // never trigger a break themselves.
      if (limited && !g.space && x + g.advance > max_width + 0.01f && brk != std::numeric_limits<std::size_t>::max()) {
        line(begin, brk + 1, brk_ink);
        i = brk + 1;
        broke = true;
        break;
      }
      x += g.advance;
      if (g.space) {
        brk = j;
        brk_ink = ink;
      } else {
        ink = x;
      }
    }
    if (broke) continue;
    // Also reports empty lines (begin == end): "a\n" yields two lines, the second empty.
    line(begin, j, ink);
    if (j >= n) return;
    i = j + 1;  // past the newline
  }
}

}  // namespace

glm::vec2 measure(const ShapedText& text, float max_width, bool wrap) {
  // Needed because break_lines() would report one empty line and give an empty text a height.
  if (text.glyphs.empty()) return {0.0f, 0.0f};
  float widest = 0.0f;
  int lines = 0;
  break_lines(text, max_width, wrap, [&](std::size_t, std::size_t, float w) {
    widest = std::max(widest, w);
    ++lines;
  });
  // Rounding the width up means that a box of the measured width does not break the text again.
  // Two lines at size 20 are 2 * 1.2 * 20 = 48 high.
  return {std::ceil(widest), static_cast<float>(lines) * kLineHeight * text.size};
}

float first_baseline(const ShapedText& text) {
  // The spare line height is split evenly above and below: size 20, ascent 18 and descent 5 leave
  // 24 - 23 = 1, so the baseline is at 18.5.
  const float leading = kLineHeight * text.size - (text.ascent + text.descent);
  return leading / 2.0f + text.ascent;
}

Atlas make_atlas(render::Store<render::Image>& images, std::uint32_t side) {
  Atlas a;
  a.side = side;
  render::Image img;
  img.size = {side, side};
  img.format = render::TextureFormat::Alpha8;
  img.generate_mips = false;
  img.sampler.address_u = img.sampler.address_v = img.sampler.address_w = render::AddressMode::ClampToEdge;
  img.sampler.mip = render::Filter::Nearest;
  img.data.assign(static_cast<std::size_t>(side) * side, 0);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 2; ++x) img.data[y * side + x] = 255;
  }
  a.image = images.add(std::move(img));
  // Packing starts beside the white 2x2 block with a clear column between; the shelf height of 2
  // makes the next shelf start at row 3, below it.
  a.shelf_x = 3;
  a.shelf_y = 0;
  a.shelf_h = 2;
  return a;
}

glm::vec4 white_uv(const Atlas& atlas) {
  // Runs from the centre of texel 0 to the centre of texel 1, so filtering never reaches past the
  // white block.
  const float t = 1.0f / static_cast<float>(atlas.side);
  return {t * 0.5f, t * 0.5f, t * 1.5f, t * 1.5f};
}

namespace {

// Starts the atlas again, larger while it may grow, else empty at the largest size.
void restart(Atlas& atlas, render::Store<render::Image>& images) {
  const std::uint32_t side = std::min(kAtlasMax, atlas.side * 2);
  // make_atlas() starts both counters at zero, so they are carried over; the generation must keep
  // rising for holders of old placements to notice the reset.
  const std::uint32_t generation = atlas.generation + 1;
  const std::uint32_t misses = atlas.misses;
  images.remove(atlas.image);
  atlas = make_atlas(images, side);
  atlas.generation = generation;
  atlas.misses = misses;
}

// Returns null only when the atlas is full. A glyph without a picture, one that fails to load or
// one too large for the atlas is cached with size zero, so it is not tried again.
const Atlas::Entry* glyph_entry(FontsState& s, Atlas& atlas, render::Store<render::Image>& images, const Shaped& g) {
  const std::uint64_t key = static_cast<std::uint64_t>(g.face) << 56 | static_cast<std::uint64_t>(g.size64) << 32 | g.glyph;
  if (auto it = atlas.entries.find(key); it != atlas.entries.end()) return &it->second;
  ++atlas.misses;
  FT_Face face = s.faces[static_cast<int>(g.face)];
  // At 72 dpi a point is a pixel, so size64 passes through unchanged. The face keeps its size
  // between calls, so it is set only on a change.
  if (s.face_size[static_cast<int>(g.face)] != g.size64) {
    FT_Set_Char_Size(face, 0, g.size64, 72, 72);
    s.face_size[static_cast<int>(g.face)] = g.size64;
  }
  Atlas::Entry e;
  if (FT_Load_Glyph(face, g.glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    const std::uint32_t w = bm.width, h = bm.rows;
    if (w > 0 && h > 0 && w + 2 < atlas.side && h + 2 < atlas.side) {
      // Glyphs fill a shelf from left to right with a one-texel gap. At side 512, shelf_x 500 and
      // w 12 need 513, so a new shelf opens below the tallest glyph of this one.
      if (atlas.shelf_x + w + 1 > atlas.side) {
        atlas.shelf_x = 0;
        atlas.shelf_y += atlas.shelf_h + 1;
        atlas.shelf_h = 0;
      }
      if (atlas.shelf_y + h + 1 > atlas.side) return nullptr;  // full
      render::Image* img = images.edit(atlas.image);
      for (std::uint32_t y = 0; y < h; ++y) {
        // Rows are stepped by pitch, which can differ from the width because of padding.
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::memcpy(&img->data[(atlas.shelf_y + y) * atlas.side + atlas.shelf_x], src, w);
      }
      const float inv = 1.0f / static_cast<float>(atlas.side);
      e.uv = {atlas.shelf_x * inv, atlas.shelf_y * inv, (atlas.shelf_x + w) * inv, (atlas.shelf_y + h) * inv};
      e.size = {static_cast<float>(w), static_cast<float>(h)};
      // FreeType measures bitmap_top upward from the baseline, while y grows downward here.
      e.bearing = {static_cast<float>(face->glyph->bitmap_left), -static_cast<float>(face->glyph->bitmap_top)};
      atlas.shelf_x += w + 1;
      atlas.shelf_h = std::max(atlas.shelf_h, h);
    }
  }
  // Pointers to map elements survive later insertions, but not restart().
  return &atlas.entries.emplace(key, e).first->second;
}

}  // namespace

bool place(Fonts& fonts, Atlas& atlas, render::Store<render::Image>& images, const ShapedText& text, float width,
           bool wrap, Justify justify, std::vector<Placed>& out) {
  out.clear();
  // At most one quad per shaped glyph: reserving that keeps a text whose inked glyph count changes from
  // frame to frame (the animated mode pictures) from growing its vector mid-run.
  out.reserve(text.glyphs.size());
  const std::uint32_t generation = atlas.generation;
  const float line_h = kLineHeight * text.size;
  const float base = first_baseline(text);
  int line_no = 0;
  bool ok = true;
  break_lines(text, width, wrap, [&](std::size_t begin, std::size_t end, float w) {
    // A line of 43 in a box of 100 starts at round(28.5) = 29. A NaN width has no centre, so the
    // text stays left.
    float x = justify == Justify::Center && !std::isnan(width) ? std::round((width - w) / 2.0f) : 0.0f;
    // Computed from the line number rather than summed, so rounding does not build up from line to
    // line.
    const float baseline = std::round(base + static_cast<float>(line_no) * line_h);
    for (std::size_t i = begin; i < end && ok; ++i) {
      const Shaped& g = text.glyphs[i];
      if (g.newline) continue;
      const Atlas::Entry* e = glyph_entry(*fonts.state, atlas, images, g);
      if (!e) {
        // The quads already in `out` point into the removed image. Later lines still arrive from
        // break_lines(), but `ok` keeps them from placing anything.
        restart(atlas, images);
        ok = false;
        return;
      }
      if (e->size.x > 0.0f) {
        Placed p;
        // Whole-pixel positions keep each glyph picture aligned to the pixel grid. HarfBuzz's y
        // offset points up, hence the subtraction.
        p.position = {std::round(x + g.offset.x) + e->bearing.x, baseline - std::round(g.offset.y) + e->bearing.y};
        p.size = e->size;
        p.uv = e->uv;
        p.run = g.run;
        out.push_back(p);
      }
      // The pen keeps its fraction and only the drawn position is rounded, so errors do not add up
      // along the line.
      x += g.advance;
    }
    ++line_no;
  });
  return ok && generation == atlas.generation;
}

}  // namespace ui_text
