#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gltf/gltf.h"
#include "base/actors/outfit.h"
#include "base/decals/catalogue.h"
#include "base/report_json/json.h"
#include "base/rifle_models/catalogue.h"
#include "client/actors/paint.h"
#include "client/skins/skins.h"
#include "base/rifle_models/presented.h"
#include "client/preferences/run_settings.h"
#include "engine/ecs/ecs.h"

// The "--anim-check" run inside the client: the clock, the staging of each case on the simulation and
// the world camera, the stills with their measurements, the report and the end of the run.
namespace anim_check {

struct AnimCheck {
  std::filesystem::path dir;
  std::vector<report_json::Value> captures;  // one record a still, in the order taken
  std::vector<std::string> files;             // the stills' file names, in the same order
  std::uint32_t clock = 0;
  float standing_low = std::numeric_limits<float>::quiet_NaN();
  float standing_high = std::numeric_limits<float>::quiet_NaN();
  bool reported = false;
};

// The cosmetics the environment asks for: ANIM_CHECK_OUTFITS, ANIM_CHECK_DECAL and ANIM_CHECK_RIFLES.
struct AnimCosmetics {
  std::optional<std::pair<OutfitId, OutfitId>> outfits;  // local, rival
  bool decal_asked = false;                               // the decal variable is set, to any text
  std::optional<decals::DecalId> decal;
  std::optional<std::pair<RifleId, RifleId>> rifles;  // local, rival
};

// What the three variables ask for; an unknown id adds nothing.
struct CosmeticsEnv {
  std::optional<std::string> outfits;
  std::optional<std::string> decal;
  std::optional<std::string> rifles;
};
AnimCosmetics read_cosmetics(const CosmeticsEnv& env);

// With "--anim-check DIR" among `args`: the folder, the check clock, `AnimCheck`, the three systems and
// a presenting system for each cosmetics variable that names something. Without it nothing changes.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after the input: advances the check clock unless scenes still loading (which also stop
// the world's time) or decal painting hold it.
void count(ecs::ResMut<AnimCheck> check, ecs::Res<AnimCosmetics> cosmetics, ecs::Query<const actors::paint::BodyPaint> bodies,
           ecs::Query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>> loading, ecs::ResMut<ecs::TimeUpdateStrategy> time,
           ecs::Local<std::uint32_t> held_frames);

// Update, after the presentation and before the actors are posed: the case of the clock on the
// simulation, the controls and the cameras.
void direct(ecs::World& world);

// Post-update, after the transforms: the stills and their records, then the report and the end.
void capture(ecs::World& world);

// Update: the cosmetics of the environment over what the settings present.
void present_outfits(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<skins::PresentedOutfits> presented);
void present_decal(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<decals::PresentedDecals> presented);
void present_rifles(ecs::Res<AnimCosmetics> cosmetics, ecs::ResMut<rifle_models::PresentedRifles> presented,
                    ecs::ResMut<Settings> settings);

// The report of a finished run.
report_json::Value report(const AnimCheck& check, bool files_complete, const skins::PresentedOutfits* outfits,
                          const rifle_models::PresentedRifles* rifles, const std::string& renderer);

}  // namespace anim_check
