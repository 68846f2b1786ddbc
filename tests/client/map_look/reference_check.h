#pragma once

#include <gtest/gtest.h>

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
                     << map_look::far_off << "; the still is in " << (out / name) << regenerate;
  if (!close) {
    std::string error;
    std::filesystem::create_directories(out);
    render::write_png(out / name, half, error);
  }
}

}  // namespace map_look_check
