#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/map_look/stills.h"
#include "client/midnight_look/stills.h"
#include "engine/ui_layout/still.h"

namespace {

// When a change alters the night city's look on purpose, regenerate the references with
//   SDL_VIDEODRIVER=offscreen build/tools/midnight_stills/midnight_stills --references
// look at them and commit them. The tolerance is the layout maps' stills'.
constexpr double kMeanLimit = 1.0 / 255.0;
constexpr double kShareLimit = 0.005;

std::filesystem::path references() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/client/midnight_look/references";
}

// Every row of the night city's stills (overview with and without the menu, the +X corridor, the
// hologram, the cars, a tower face, the skyline near and far, the panels close) matches its
// looked-at reference, drawn without a renderer error.
TEST(MidnightLookStills, EveryRowMatchesItsReference) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  midnight_look::Shaders shaders;
  ASSERT_TRUE(midnight_look::prepare(rig->renderer, shaders));
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "vantor-midnight-look";
  for (const midnight_look::Row& row : midnight_look::rows()) {
    const std::string name = std::string(row.name) + ".png";
    SCOPED_TRACE(name);
    const midnight_look::Still still = midnight_look::draw(rig->renderer, shaders, row);
    EXPECT_TRUE(still.renderer_errors.empty()) << still.renderer_errors.front();
    ASSERT_EQ(still.pixels.size, midnight_look::still_size);
    const render::Pixels half = map_look::half_size(still.pixels);
    const std::optional<render::Pixels> reference = map_look::read_png(references() / name);
    ASSERT_TRUE(reference) << "no reference " << (references() / name);
    const map_look::Difference d = map_look::compare(half, *reference);
    ASSERT_TRUE(d.same_size);
    const bool close = d.mean <= kMeanLimit && d.share_off <= kShareLimit;
    EXPECT_TRUE(close) << "mean " << d.mean * 255.0 << "/255, " << d.share_off * 100.0 << " % of pixels off by more than "
                       << map_look::far_off << "; the still is in " << (out / name)
                       << " (midnight_stills --references regenerates the references)";
    if (!close) {
      std::filesystem::create_directories(out);
      render::write_png(out / name, half, error);
    }
  }
}

}  // namespace
