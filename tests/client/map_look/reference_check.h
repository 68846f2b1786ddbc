#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "client/map_look/stills.h"
#include "engine/render/renderer.h"

namespace map_look_check {

// How far a still may stray from its looked-at reference: the mean difference, and the share of pixels
// off by more than map_look::far_off.
inline constexpr double kMeanLimit = 1.0 / 255.0;
inline constexpr double kShareLimit = 0.005;

// Where two pictures of one size differ: the box round the pixels off by more than map_look::far_off, for a
// failure message that says what changed (a mark the size of a dot, a figure, the whole frame).
inline std::string where_off(const render::Pixels& a, const render::Pixels& b) {
  if (a.size != b.size || a.rgba.size() != b.rgba.size()) return "the sizes differ";
  std::uint32_t x0 = a.size.x, y0 = a.size.y, x1 = 0, y1 = 0;
  std::size_t count = 0;
  for (std::uint32_t y = 0; y < a.size.y; ++y)
    for (std::uint32_t x = 0; x < a.size.x; ++x) {
      const std::size_t i = 4 * (static_cast<std::size_t>(y) * a.size.x + x);
      int worst = 0;
      for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
      if (worst <= map_look::far_off) continue;
      ++count;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (count == 0) return "no pixel is off by more than " + std::to_string(map_look::far_off);
  return std::to_string(count) + " pixels off lie in x " + std::to_string(x0) + "-" + std::to_string(x1) + ", y " +
         std::to_string(y0) + "-" + std::to_string(y1) + " of " + std::to_string(a.size.x) + " x " +
         std::to_string(a.size.y);
}

// `pixels`, halved, matches the reference `name` in `references`; when it does not, the halved still is
// written to `out` and the failure says where, followed by `regenerate` (how the references are made
// again). Call it under ASSERT_NO_FATAL_FAILURE: a missing or differently sized reference is fatal.
inline void expect_matches_reference(const render::Pixels& pixels, const std::filesystem::path& references,
                                     const std::string& name, const std::filesystem::path& out, const char* regenerate) {
  const render::Pixels half = map_look::half_size(pixels);
  const std::optional<render::Pixels> reference = map_look::read_png(references / name);
  ASSERT_TRUE(reference) << "no reference " << (references / name);
  const map_look::Difference d = map_look::compare(half, *reference);
  ASSERT_TRUE(d.same_size);
  const bool close = d.mean <= kMeanLimit && d.share_off <= kShareLimit;
  EXPECT_TRUE(close) << "mean " << d.mean * 255.0 << "/255, " << d.share_off * 100.0 << " % of pixels off by more than "
                     << map_look::far_off << " (" << where_off(half, *reference) << "); the still is in " << (out / name)
                     << regenerate;
  if (!close) {
    std::string error;
    std::filesystem::create_directories(out);
    render::write_png(out / name, half, error);
  }
}

}  // namespace map_look_check
