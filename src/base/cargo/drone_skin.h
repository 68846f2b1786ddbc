#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

namespace cargo {

// The four drone airframes; the value indexes every per-skin table and is the bit of owned-skin sets.
enum class DroneSkin : std::uint8_t { Razor = 0, Saber, Lumen, Wraith };

inline constexpr std::size_t DRONE_SKIN_COUNT = 4;

// Each skin's model file (inside the drone folder of the embedded assets) and the colours of its body and
// accent (linear): the one table the asset generator paints the models with and the client colours them by.
struct SkinRow {
  std::string_view file;
  glm::vec3 body;
  glm::vec3 accent;
};
inline constexpr std::array<SkinRow, DRONE_SKIN_COUNT> SKINS = {{
    {"drone-razor.glb", {0.035f, 0.032f, 0.045f}, {0.45f, 0.08f, 1.0f}},
    {"drone-saber.glb", {0.42f, 0.21f, 0.035f}, {1.0f, 0.45f, 0.04f}},
    {"drone-lumen.glb", {0.62f, 0.64f, 0.67f}, {0.12f, 0.45f, 1.0f}},
    {"drone-wraith.glb", {0.022f, 0.03f, 0.022f}, {0.3f, 1.0f, 0.08f}},
}};

// The byte parse_drone_skin answers for a text that names no skin.
inline constexpr std::uint8_t NO_DRONE_SKIN = 255;

inline constexpr std::array<std::string_view, DRONE_SKIN_COUNT> DRONE_SKIN_NAMES = {"razor", "saber", "lumen", "wraith"};

inline std::string_view drone_skin_name(DroneSkin skin) { return DRONE_SKIN_NAMES[static_cast<std::size_t>(skin)]; }

// The skin byte 0..3 a text names (trimmed, ASCII case folded, "-", " " and "/" read as "_"),
// NO_DRONE_SKIN otherwise. Callers decide what no skin means.
std::uint8_t parse_drone_skin(std::string_view text);

}  // namespace cargo
