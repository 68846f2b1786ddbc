#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "client/map_look/reference_check.h"
#include "client/map_look/stills.h"
#include "client/midnight_look/stills.h"
#include "engine/ui_layout/still.h"

namespace {

// When a change alters the night city's look on purpose, regenerate the references with
//   SDL_VIDEODRIVER=offscreen build/tools/midnight_stills/midnight_stills --references
// look at them and commit them. The tolerance is the layout maps' stills'.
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
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(
        still.pixels, references(), name, out, " (midnight_stills --references regenerates the references)"));
  }
}

// The baked light shows: the tower face drawn with the lightmaps switched off is not the same picture.
TEST(MidnightLookStills, SwitchingTheLightmapsOffChangesTheTowerFace) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  midnight_look::Shaders shaders;
  ASSERT_TRUE(midnight_look::prepare(rig->renderer, shaders));
  const auto rows = midnight_look::rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [](const midnight_look::Row& r) {
    return std::string_view(r.name) == "tower-face";
  });
  ASSERT_NE(row, rows.end());
  ::unsetenv("VANTOR_LIGHTMAPS");
  const midnight_look::Still lit = midnight_look::draw(rig->renderer, shaders, *row);
  ::setenv("VANTOR_LIGHTMAPS", "off", 1);
  const midnight_look::Still unlit = midnight_look::draw(rig->renderer, shaders, *row);
  ::unsetenv("VANTOR_LIGHTMAPS");
  ASSERT_EQ(lit.pixels.rgba.size(), unlit.pixels.rgba.size());
  EXPECT_NE(lit.pixels.rgba, unlit.pixels.rgba);
}

}  // namespace
