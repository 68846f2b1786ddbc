// The rows of the two monster models as the game draws them (the embedded models, posed by a clip at a
// time): "<kind>-<clip>" for each clip of each contract.
#include "monster_rows.h"

#include <cstdio>
#include <map>
#include <string>

#include "client/actors/creature.h"
#include "engine/gltf/still.h"

namespace hunt_stills {

namespace {

struct Row {
  const char* name;
  MonsterKind kind;
  const char* clip;
  float time;  // seconds into the clip
  glm::vec3 eye, target;
};

// Both seen from their front right, the side the stills' sun lights: the strider (about 25 m tall) from
// its shoulder height, the matriarch (13.6 m across) from above.
constexpr glm::vec3 STRIDER_EYE{40.0f, 16.0f, -32.0f}, STRIDER_AT{0.0f, 10.0f, -2.0f};
constexpr glm::vec3 MATRIARCH_EYE{9.0f, 9.0f, -11.0f}, MATRIARCH_AT{0.0f, 0.0f, 0.0f};

const Row ROWS[] = {
    {"strider-idle", MonsterKind::Strider, "idle", 2.0f, STRIDER_EYE, STRIDER_AT},
    {"strider-walk", MonsterKind::Strider, "walk", 0.8f, STRIDER_EYE, STRIDER_AT},
    {"strider-charge", MonsterKind::Strider, "charge", 0.55f, STRIDER_EYE, STRIDER_AT},
    {"strider-call", MonsterKind::Strider, "call", 1.5f, STRIDER_EYE, STRIDER_AT},
    {"strider-stomp_l", MonsterKind::Strider, "stomp_l", 0.75f, STRIDER_EYE, STRIDER_AT},
    {"strider-stomp_r", MonsterKind::Strider, "stomp_r", 0.75f, STRIDER_EYE, STRIDER_AT},
    {"strider-strike", MonsterKind::Strider, "strike", 0.6f, STRIDER_EYE, STRIDER_AT},
    {"strider-hit", MonsterKind::Strider, "hit", 0.3f, STRIDER_EYE, STRIDER_AT},
    {"strider-death", MonsterKind::Strider, "death", 5.0f, STRIDER_EYE, STRIDER_AT},
    {"matriarch-hover", MonsterKind::Matriarch, "hover", 0.3f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-fly", MonsterKind::Matriarch, "fly", 0.4f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-glide", MonsterKind::Matriarch, "glide", 1.0f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-dive", MonsterKind::Matriarch, "dive", 0.8f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-screech", MonsterKind::Matriarch, "screech", 1.2f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-hit", MonsterKind::Matriarch, "hit", 0.3f, MATRIARCH_EYE, MATRIARCH_AT},
    {"matriarch-death", MonsterKind::Matriarch, "death", 3.5f, MATRIARCH_EYE, MATRIARCH_AT},
};

constexpr glm::uvec2 STILL_SIZE{960, 540};

}  // namespace

int write_monster_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  std::map<MonsterKind, gltf::Parsed> models;
  std::string error;
  int failures = 0;
  for (const Row& row : ROWS) {
    if (!models.contains(row.kind)) models[row.kind] = gltf::parse(actors::creature::model_asset(row.kind).bytes, 0);
    const gltf::Parsed& parsed = models[row.kind];
    if (!parsed.scene) {
      std::fprintf(stderr, "hunt_stills: %s: %s\n", row.name, parsed.error.c_str());
      ++failures;
      continue;
    }
    gltf::StillView view;
    view.eye = row.eye;
    view.target = row.target;
    view.size = STILL_SIZE;
    view.clip = row.clip;
    view.time = row.time;
    const gltf::Still still = gltf::draw_still(rig.renderer, *parsed.scene, view);
    for (const std::string& e : still.renderer_errors) std::fprintf(stderr, "hunt_stills: %s: %s\n", row.name, e.c_str());
    const std::filesystem::path path = dir / (std::string(row.name) + ".png");
    if (!render::write_png(path, still.pixels, error)) {
      std::fprintf(stderr, "hunt_stills: %s: %s\n", path.c_str(), error.c_str());
      ++failures;
    }
  }
  return failures;
}

}  // namespace hunt_stills
