#include "client/knife/knife.h"

#include "base/assets/embedded.h"

namespace assets::knives {

#define VANTOR_KNIFE(name)                                      \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_KNIFE(knife_dirk) VANTOR_KNIFE(knife_karambit) VANTOR_KNIFE(knife_bayonet)
VANTOR_KNIFE(knife_stiletto) VANTOR_KNIFE(knife_bowie) VANTOR_KNIFE(knife_talon)
#undef VANTOR_KNIFE

}  // namespace assets::knives

namespace knife {

namespace {

struct ModelRow {
  std::string_view path;
  assets::Bytes (*bytes)();
};

constexpr ModelRow MODELS[KIND_COUNT] = {
    {"knives/dirk.glb", assets::knives::knife_dirk},         {"knives/karambit.glb", assets::knives::knife_karambit},
    {"knives/bayonet.glb", assets::knives::knife_bayonet},   {"knives/stiletto.glb", assets::knives::knife_stiletto},
    {"knives/bowie.glb", assets::knives::knife_bowie},       {"knives/talon.glb", assets::knives::knife_talon},
};

}  // namespace

EmbeddedModel embedded_model(KnifeKind kind) {
  const ModelRow& row = MODELS[static_cast<std::size_t>(kind) % KIND_COUNT];
  return {row.path, row.bytes()};
}

void embed_assets(gltf::EmbeddedFiles& files) {
  for (const ModelRow& row : MODELS) files.insert(std::string(row.path), row.bytes());
}

void request_scene(KnifeAssets& assets, const gltf::EmbeddedFiles& files, KnifeKind kind) {
  const auto k = static_cast<std::size_t>(kind) % KIND_COUNT;
  if (assets.scenes[k]) return;
  const std::string_view path = MODELS[k].path;
  if (!files.files.contains(std::string(path))) return;
  assets.scenes[k] = gltf::scene_path(path, 0);
}

}  // namespace knife
