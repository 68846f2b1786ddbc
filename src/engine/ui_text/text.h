#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/assets.h"
#include "engine/render/image.h"

// The UI's text engine: the embedded fonts (FreeType for glyph pictures, HarfBuzz for shaping), line
// breaking and the glyph atlas. Sizes here are physical pixels.
namespace ui_text {

enum class Face : std::uint8_t { Sans, Mono };
enum class Justify : std::uint8_t { Left, Center };

// Lines are 1.2 times the largest font size on them.
inline constexpr float kLineHeight = 1.2f;

struct FontsState;

// The two embedded faces, loaded once. Failing to load them ends the program with a fixed message.
struct Fonts {
  std::unique_ptr<FontsState> state;

  Fonts();
  Fonts(Fonts&&) noexcept;
  Fonts& operator=(Fonts&&) noexcept;
  ~Fonts();
};

Fonts load_fonts();

// One run of a text in one font size and face (a text is one or more runs).
struct Run {
  std::string_view text;
  float size = 12.0f;  // physical pixels
  Face face = Face::Sans;
};

// A shaped glyph of a run, before line breaking.
struct Shaped {
  std::uint32_t glyph = 0;
  float advance = 0.0f;
  glm::vec2 offset{0.0f};
  std::uint16_t run = 0;
  std::uint16_t size64 = 0;  // font size in 1/64 pixel
  Face face = Face::Sans;
  bool space = false;    // a break opportunity after this glyph; its advance hangs at a line's end
  bool newline = false;  // a forced break; draws nothing
};

struct ShapedText {
  std::vector<Shaped> glyphs;
  float ascent = 0.0f;  // of the largest run, pixels
  float descent = 0.0f;
  float size = 0.0f;  // largest run size
};

// Shapes the runs (bad UTF-8 becomes U+FFFD; glyphs the font lacks show as its box).
void shape(Fonts& fonts, const Run* runs, std::size_t count, ShapedText& out);

// Size of the text broken at `max_width` (NaN or wrap false: only newlines break).
glm::vec2 measure(const ShapedText& text, float max_width, bool wrap);
float first_baseline(const ShapedText& text);

struct Atlas;

struct Placed {
  glm::vec2 position{0.0f};  // top left of the glyph picture, from the text box's top left
  glm::vec2 size{0.0f};
  glm::vec4 uv{0.0f};
  std::uint16_t run = 0;
};

// Breaks and places the text in a box `width` wide, takes each glyph from the atlas (rasterising the new
// ones) and writes the glyph quads. Returns false when the atlas was reset on the way (every earlier
// placement is then stale and must be redone).
bool place(Fonts& fonts, Atlas& atlas, render::Store<render::Image>& images, const ShapedText& text, float width,
           bool wrap, Justify justify, std::vector<Placed>& out);

// Alpha8 glyph pictures keyed by face, glyph and size. Grows from 512 to 2048 texels square (4 MiB) and
// starts again empty when full. Texel (0, 0)..(1, 1) stays white, so plain quads draw from it too.
struct Atlas {
  render::Handle<render::Image> image;
  std::uint32_t side = 0;
  std::uint32_t generation = 0;  // raised by every reset
  std::uint32_t misses = 0;      // glyphs rasterised (for the frame counters)
  struct Entry {
    glm::vec4 uv{0.0f};
    glm::vec2 bearing{0.0f};  // picture's top left from the pen on the baseline
    glm::vec2 size{0.0f};
  };
  std::unordered_map<std::uint64_t, Entry> entries;
  std::uint32_t shelf_x = 0, shelf_y = 0, shelf_h = 0;
};

inline constexpr std::uint32_t kAtlasStart = 512;
inline constexpr std::uint32_t kAtlasMax = 2048;

Atlas make_atlas(render::Store<render::Image>& images, std::uint32_t side = kAtlasStart);
// The uv of the white texel.
glm::vec4 white_uv(const Atlas& atlas);

}  // namespace ui_text
