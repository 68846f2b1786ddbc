#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/rifle_models/catalogue.h"

// The seven rifle models and the six showroom finishes that recolour them: which file each rifle
// loads, the finish a showroom rifle applies and the next rifle in the fixed order.
namespace rifle_models {

// The one-byte form of a rifle: 0..12, and this for none or unknown.
inline constexpr std::uint8_t NO_RIFLE = 255;
inline constexpr std::size_t MODEL_COUNT = 7;
// The model shown for a byte outside 0..12.
inline constexpr RifleId FALLBACK_MODEL = RifleId::Arctic50;
inline constexpr std::string_view EMBEDDED_SCHEME = "embedded://";

using Rgb = std::array<float, 3>;

enum class TintMode : std::uint8_t { Multiply = 0, Replace = 1 };
enum class GlowKind : std::uint8_t { Keep = 0, Off = 1, Tint = 2 };

struct GlowRule {
  GlowKind kind = GlowKind::Keep;
  Rgb tint{1.0f, 1.0f, 1.0f};  // read only by Tint
};

struct FinishLayer {
  TintMode mode = TintMode::Multiply;
  Rgb colour{1.0f, 1.0f, 1.0f};
  std::optional<float> metallic;
  std::optional<float> roughness;  // perceptual
  std::string_view suffix;         // the layer applies to a material whose name ends with it
};

inline constexpr std::size_t MAX_LAYERS = 3;

struct RifleFinish {
  GlowRule glow;
  std::array<FinishLayer, MAX_LAYERS> layer_rows{};
  std::uint8_t layer_count = 0;
  RifleId model = RifleId::Lunar50;  // the model file the finish recolours
  std::span<const FinishLayer> layers() const { return {layer_rows.data(), layer_count}; }
};

inline constexpr std::size_t FIRST_SHOWROOM = 7;

// The six showroom finishes, indexed by id - 7; layers are tried in their order.
inline constexpr std::array<RifleFinish, RIFLE_COUNT - FIRST_SHOWROOM> FINISHES = {{
    {{GlowKind::Off},
     {{{TintMode::Multiply, {0.62f, 0.62f, 0.64f}, {}, {}, "_Atlas"},
       {TintMode::Replace, {0.07f, 0.07f, 0.075f}, 0.85f, 0.32f, "_HeroMachined"},
       {TintMode::Replace, {0.06f, 0.06f, 0.065f}, 0.35f, 0.4f, "_HeroIndex"}}},
     3, RifleId::Shadow50},
    {{GlowKind::Tint, {0.078f, 0.75f, 1.0f}},
     {{{TintMode::Multiply, {0.085f, 0.095f, 0.12f}, {}, {}, "_Atlas"}}},
     1, RifleId::Lunar50},
    {{GlowKind::Tint, {0.35f, 0.75f, 1.0f}},
     {{{TintMode::Multiply, {0.92f, 0.96f, 1.0f}, {}, {}, "_Atlas"},
       {TintMode::Replace, {0.06f, 0.2f, 0.5f}, 0.65f, 0.3f, "_HeroAnodized"},
       {TintMode::Replace, {0.3f, 0.33f, 0.38f}, 0.6f, 0.35f, "_HeroGunmetal"}}},
     3, RifleId::Arctic50},
    {{GlowKind::Off},
     {{{TintMode::Multiply, {0.9f, 1.0f, 0.62f}, {}, {}, "_Atlas"},
       {TintMode::Replace, {0.2f, 0.22f, 0.12f}, 0.3f, 0.6f, "_HeroMachined"},
       {TintMode::Replace, {0.29f, 0.33f, 0.18f}, 0.1f, 0.6f, "_HeroIndex"}}},
     3, RifleId::JungleK},
    {{GlowKind::Keep},
     {{{TintMode::Multiply, {1.0f, 0.6f, 0.34f}, {}, {}, "_Atlas"},
       {TintMode::Replace, {0.8f, 0.64f, 0.24f}, 0.9f, 0.28f, "_HeroMachined"},
       {TintMode::Replace, {0.8f, 0.64f, 0.24f}, 0.85f, 0.32f, "_HeroEngraving"}}},
     3, RifleId::Heirloom},
    {{GlowKind::Tint, {1.0f, 0.367f, 0.067f}},
     {{{TintMode::Multiply, {0.36f, 0.11f, 0.05f}, {}, {}, "_Atlas"},
       {TintMode::Replace, {0.56f, 0.2f, 0.04f}, 0.35f, 0.34f, "_HeroIndex"}}},
     2, RifleId::Lunar50},
}};

// The registry paths of the seven model files, in id order.
inline constexpr std::array<std::string_view, MODEL_COUNT> MODEL_PATHS = {
    "rifles/lunar-50.glb", "rifles/heirloom.glb",  "rifles/shadow-50.glb", "rifles/polymer-x.glb",
    "rifles/wraith-50.glb", "rifles/jungle-k.glb", "rifles/arctic-50.glb",
};

// The finish of a showroom rifle (7..12); none for every other byte.
inline constexpr std::optional<RifleFinish> finish_of(std::uint8_t rifle) {
  if (rifle < FIRST_SHOWROOM || rifle >= RIFLE_COUNT) return std::nullopt;
  return FINISHES[rifle - FIRST_SHOWROOM];
}
inline constexpr std::optional<RifleFinish> finish_of(RifleId id) { return finish_of(static_cast<std::uint8_t>(id)); }

// The model whose file a rifle loads: its own for 0..6, its finish's for 7..12, arctic-50 otherwise.
inline constexpr RifleId model_of(std::uint8_t rifle) {
  if (rifle < MODEL_COUNT) return static_cast<RifleId>(rifle);
  if (const std::optional<RifleFinish> finish = finish_of(rifle)) return finish->model;
  return FALLBACK_MODEL;
}

// The registry path of the file a rifle loads ("rifles/arctic-50.glb" …).
inline constexpr std::string_view model_path(std::uint8_t rifle) {
  return MODEL_PATHS[static_cast<std::size_t>(model_of(rifle))];
}
// "embedded://" followed by the path above.
inline std::string embedded_path(std::uint8_t rifle) {
  return std::string(EMBEDDED_SCHEME) + std::string(model_path(rifle));
}

// The rifle after `id` in the fixed order, the last followed by the first; a byte outside 0..12 gives
// the first rifle.
inline constexpr RifleId next_rifle(std::uint8_t rifle) {
  return static_cast<RifleId>(std::size_t{rifle} + 1 < RIFLE_COUNT ? rifle + 1 : 0);
}
inline constexpr RifleId next_rifle(RifleId id) { return next_rifle(static_cast<std::uint8_t>(id)); }

}  // namespace rifle_models
