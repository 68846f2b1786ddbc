#pragma once

#include <array>
#include <cstdint>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace icon {

inline constexpr std::uint32_t ICON_SIDE = 64;
inline constexpr std::size_t ICON_BYTES = ICON_SIDE * ICON_SIDE * 4;

// The icon: straight-alpha RGBA rows from the top, drawn once on first use.
const std::array<std::uint8_t, ICON_BYTES>& icon_pixels();

// Sets the icon on the primary window the first frame one exists; tries once only.
void set_window_icon(ecs::OptResMut<engine::PrimaryWindow> window, ecs::Local<bool> tried);

}  // namespace icon
