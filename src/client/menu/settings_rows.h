#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/decals/catalogue.h"
#include "client/menu/actions.h"

// The settings rows and the arsenal: the actions that change the player's settings.
namespace menu {

inline constexpr std::array<std::uint32_t, 13> RIFLE_PRICES = {300, 200, 0, 0, 250, 120, 150, 180, 220, 220, 180, 350, 220};
inline constexpr std::array<std::uint32_t, 4> DRONE_SKIN_PRICES = {0, 90, 120, 150};
inline constexpr std::array<std::uint32_t, 8> OUTFIT_PRICES = {0, 90, 150, 120, 100, 130, 160, 140};

// Carries out a settings or arsenal action; false when the action is not one of them.
bool apply_settings_action(MenuContext& c, ui::Action action, FrameFlags& flags);

// The decal picker's page that holds the equipped decal: the owned decals below it, twelve a page; page 0
// when none is worn or it is not owned.
std::uint64_t decal_page_of(const decals::DecalSet& owned, std::optional<decals::DecalId> equipped);
// The page after (or before) `page` among the pages of `owned` decals (at least one page), wrapping; a
// page past the last counts as the last.
std::uint64_t step_decal_page(std::uint64_t page, std::size_t owned, bool forward);

// The window preset after a logical size: 960 x 540, 1280 x 720, 1600 x 900, 1920 x 1080, round again;
// any other size goes to 1280 x 720.
std::array<float, 2> next_window_size(float width, float height);
// The music volume after a step: the current value normalised to 0.05 steps (0.35 for an invalid one),
// then moved by 0.1 and normalised again.
float step_music_volume(float volume, bool up);

// The output device after the current one: the system default (none) first, then the listed devices in
// order, wrapping to the default; a device that is not listed goes to the default.
std::optional<std::string> next_output_device(const std::optional<std::string>& current, const std::vector<std::string>& devices);

}  // namespace menu
