#pragma once

// The six knife kinds' models. Each is an embedded glTF file registered under "knives/<kind>.glb";
// `KnifeAssets` keeps, per kind, the scene path once some knife system has asked for it, so every figure
// and flying knife shares one parse of each model.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/gltf/gltf.h"

namespace knife {

// dirk, karambit, bayonet, stiletto, bowie, talon.
enum class KnifeKind : std::uint8_t { Dirk, Karambit, Bayonet, Stiletto, Bowie, Talon };
inline constexpr std::size_t KIND_COUNT = 6;

struct EmbeddedModel {
  std::string_view path;  // "knives/dirk.glb" …
  std::span<const std::uint8_t> bytes;
};
EmbeddedModel embedded_model(KnifeKind kind);

// Registers the six models, so that "embedded://" followed by their path loads them.
void embed_assets(gltf::EmbeddedFiles& files);

struct KnifeAssets {
  // The scene path ("embedded://knives/dirk.glb#Scene0") of each kind asked for so far.
  std::array<std::optional<std::string>, KIND_COUNT> scenes;
};

// Asks for scene 0 of the kind's model unless it was asked for before: the loader parses it once, on the
// first entity that names it. A model the files do not hold stays unasked (and is asked again next time).
void request_scene(KnifeAssets& assets, const gltf::EmbeddedFiles& files, KnifeKind kind);

}  // namespace knife
