#pragma once

// The drones on screen: the four airframe models (drone skins) carried in the executable, the per-side
// material sets that colour them, the preparation of each spawned drone scene (rotor and material
// markers, blur discs, no shadows), the rotors' spin and blur, the drone textures' mip chains, the two
// match drones with the payload case, the warm-up and survival drones and the beacons over them.
// Every system here reads the simulation and the view records and never writes back; the smoothed match
// drone positions (`PresentedDrones`) go to the drone sounds.

#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/cargo/drone_skin.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/simulation/simulation.h"

namespace skins {
struct PresentedDroneSkins;
}
namespace view {
struct ViewState;
struct RangeDrones;
}  // namespace view

namespace cargo {

// ---- skins and assets (the skins' files and colours: `SKINS`, base/cargo/drone_skin.h)

// The eye colour of each match side (linear); match drone i belongs to side i.
inline constexpr std::array<glm::vec3, 2> SIDE_COLOURS = {glm::vec3(0.78f, 0.58f, 0.22f), glm::vec3(0.28f, 0.72f, 0.74f)};

inline constexpr std::string_view DRONE_FOLDER = "vantor_game/drones/";
inline constexpr std::string_view MISSING_MATERIAL_WARNING = "drone glTF is missing one of the expected materials: body/accent/eye";

// The registry path of a skin's model ("vantor_game/drones/drone-razor.glb"); the drone scene is its
// scene 0 (`gltf::scene_path(model_path(skin), 0)`).
std::string model_path(std::size_t skin);

// One skin's materials for one side, in this order.
enum MaterialSlot : std::size_t { BODY = 0, ACCENT, ACCENT_DIM, EYE, EYE_DIM, EYE_DARK, MATERIAL_SLOTS };
struct SkinMaterials {
  std::array<render::StrongHandle<render::StandardMaterial>, MATERIAL_SLOTS> materials;
};

// A skin's scene request and the parse of its file (the file's materials and pictures), both set once.
struct DroneScene {
  std::optional<std::string> scene;  // the scene path a drone root asks for
  std::optional<std::shared_future<gltf::Parsed>> model;
};

// The rotors' blur: the plain and the mirrored disc, and five blur materials of rising alpha.
inline constexpr std::array<float, 5> BLUR_STRENGTHS = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
struct RotorKit {
  render::StrongHandle<render::Mesh> disc;
  render::StrongHandle<render::Mesh> mirrored_disc;
  std::array<render::StrongHandle<render::StandardMaterial>, BLUR_STRENGTHS.size()> blur;
  render::StrongHandle<render::Image> texture;
};

struct CargoAssets {
  std::vector<std::pair<render::StrongHandle<render::Image>, std::uint8_t>> mip_queue;  // (image, 1 for plain data)
  render::StrongHandle<render::Mesh> case_mesh;
  render::StrongHandle<render::StandardMaterial> case_material;
  render::StrongHandle<render::Mesh> beacon_mesh;
  render::StrongHandle<render::StandardMaterial> beacon_material;
  std::array<DroneScene, DRONE_SKIN_COUNT> drone_scenes;
  std::optional<std::array<std::array<SkinMaterials, DRONE_SKIN_COUNT>, 2>> side_materials;  // [side][skin]
  std::optional<RotorKit> rotor_kit;
  bool missing_material_warned = false;
  // The pictures of the four files that the side materials draw with.
  std::vector<render::StrongHandle<render::Image>> images;
};

// Registers the four drone files under their model paths.
void embed_drone_models(gltf::EmbeddedFiles& files);
// The case and beacon meshes and materials; inserts CargoAssets.
void build_assets(ecs::Commands& commands, engine::Assets& assets);
// Starts the scene request and the parse of every skin not started yet (the parse joins the loader's
// table, so the drone roots' scenes reuse it). A skin whose file is not registered stays unstarted.
void ensure_drone_scenes(CargoAssets& cargo, gltf::SceneLoader& loader, const gltf::EmbeddedFiles& files);
// Once all four files are parsed with their "body", "accent" and "eye" materials: the side materials
// and the queue of body and trim pictures awaiting mip chains. Returns whether they exist now.
bool build_side_materials(CargoAssets& cargo, engine::Assets& assets);
// The four skins' sets for one side colour, each copied from the skin's (body, accent, eye) materials.
std::array<SkinMaterials, DRONE_SKIN_COUNT> side_material_sets(
    render::Store<render::StandardMaterial>& materials, const std::array<std::array<render::StandardMaterial, 3>, DRONE_SKIN_COUNT>& captured,
    glm::vec3 side_colour);

// ---- scene preparation

// Drone ids: 0 and 1 the match drones, 2 + k the practice drone of warm-up target k, 64 + k the swarm
// drone of survival drone k.
inline constexpr std::uint64_t FIRST_WARMUP_ID = 2;
inline constexpr std::uint64_t FIRST_SWARM_ID = 64;

struct DroneRotor {
  std::uint64_t drone = 0;
  float direction = 1.0f;  // about the node's own vertical axis
};
enum class BindingSlot : std::uint8_t { Body = 0, Accent = 1, Eye = 2 };
struct DroneMaterialBinding {
  std::uint64_t drone = 0;
  BindingSlot slot = BindingSlot::Body;
};
struct RotorBlur {};

struct RotorName {
  std::string_view name;
  float direction;
};
inline constexpr std::array<RotorName, 4> ROTOR_NAMES = {{{"rotor_fl", 1.0f}, {"rotor_fr", -1.0f}, {"rotor_rl", -1.0f}, {"rotor_rr", 1.0f}}};
inline constexpr std::array<std::string_view, 3> BOUND_MATERIALS = {"body", "accent", "eye"};

// Marks the root's subtree: rotor nodes (with their blur disc, once the kit exists), the body, accent
// and eye meshes, and no mesh casts a shadow. Entities already marked are left alone.
void prepare_drone_scene(ecs::World& world, ecs::Entity root, std::uint64_t drone, const RotorKit* kit);
// The blur disc under a rotor node.
ecs::Entity drone_children(ecs::World& world, ecs::Entity rotor, render::Handle<render::Mesh> disc,
                           render::Handle<render::StandardMaterial> blur, const std::string* extras);
// The rotor's turning direction: a non-zero "spin" number of its extras by sign, else the name's.
float rotor_direction(const std::string* extras, float by_name);
// The blur disc's uniform scale: "blur_radius" (0.03 to 0.12 m) over the disc's outer radius, else 1.
float rotor_blur_scale(const std::string* extras);

// ---- rotors, blur and mip chains

inline constexpr float DISC_INNER = 0.017f;
inline constexpr float DISC_OUTER = 0.098f;
inline constexpr std::uint32_t DISC_SPOKES = 96;
inline constexpr std::uint32_t BLUR_TEXTURE_SIZE = 256;

render::Image blur_texture();
render::Mesh rotor_blur_disc(bool mirrored);
render::StandardMaterial blur_material(render::Handle<render::Image> texture, float strength);
std::array<render::StrongHandle<render::StandardMaterial>, BLUR_STRENGTHS.size()> blur_materials(
    render::Store<render::StandardMaterial>& materials, render::Handle<render::Image> texture);
void build_rotor_kit(CargoAssets& cargo, engine::Assets& assets);

// The rotor power 0..1 of a drone id this frame.
float rotor_power(std::uint64_t drone, const simulation::Simulation& sim);
// The blur material index for a power, none when the blur is hidden.
std::optional<std::size_t> blur_choice(float power);
// A rotor's rotation after turning at `power` for `dt` seconds; renormalised (identity when it decays).
glm::quat turned_rotor(glm::quat rotation, float power, float direction, float dt);

void spin_rotors(ecs::World& world);
inline constexpr std::size_t MIP_JOBS = 2;
void mip_drones(ecs::World& world);

// ---- match drones

struct PresentedDrones {
  std::array<glm::vec3, 2> positions{glm::vec3(0.0f), glm::vec3(0.0f)};
  std::uint8_t last_phase = 255;
  std::array<bool, 2> shown{false, false};
};

struct DroneHitFx {
  std::array<float, 2> until{};
  std::array<float, 2> duration{};
  std::array<std::uint8_t, 2> last_hits{};
  std::array<std::uint8_t, 2> last_damage{};
  bool primed = false;
};

struct DroneVisual {
  std::uint8_t index = 0;
};
struct DroneAirframe {
  std::uint8_t skin = 0;
};
struct CaseVisual {};

// The smoothed positions of the match drones for this frame.
void present_match_drones(PresentedDrones& presented, const simulation::Simulation& sim, const view::ViewState& view, float dt);
// Notes new hits and starts each struck drone's shake.
void track_hits(DroneHitFx& fx, const simulation::Simulation& sim, float now);
// Match drone i's rotation: its yaw turned half round, shaken while its hit shake lasts.
glm::quat drone_rotation(float yaw, std::size_t i, float now, const DroneHitFx& fx, std::uint8_t hits);
// The material a binding wears (none while the side materials are missing).
std::optional<render::Handle<render::StandardMaterial>> bound_material(const CargoAssets& cargo, const DroneMaterialBinding& binding,
                                                                       const simulation::Simulation& sim,
                                                                       const skins::PresentedDroneSkins* skins,
                                                                       const DroneHitFx& fx, float now);
void show_case(ecs::World& world, const CargoAssets& cargo, const simulation::Simulation& sim, bool out_of_play);
void bind_drone_materials(ecs::World& world, const CargoAssets& cargo, const simulation::Simulation& sim,
                          const skins::PresentedDroneSkins* skins, const DroneHitFx& fx, float now);
void animate(ecs::World& world);

// ---- warm-up and survival drones, beacons

struct WarmupDroneVisual {
  std::size_t index = 0;
};
struct SwarmDroneVisual {
  std::size_t index = 0;
};
struct FlightBeacon {};

inline constexpr std::size_t TARGET_BEACONS = 8;
inline constexpr float BEACON_LIFT = 0.34f;
inline constexpr float BEACON_PERIOD = 5.0f;
inline constexpr float BEACON_FLASH = 0.4f;
inline constexpr float BEACON_STAGGER = 1.618034f;
inline constexpr float WARMUP_SCALE = 1.3f;

struct BeaconSlots {
  std::array<std::optional<ecs::Entity>, TARGET_BEACONS + 2> slots;
};

// Whether a beacon with this clock (plus its phase offset) flashes now.
bool beacon_flashes(float clock);
void animate_warmup(ecs::World& world);
void animate_survival(ecs::World& world);
void animate_beacons(ecs::World& world);
void sync_beacon(ecs::World& world, BeaconSlots& beacons, std::size_t slot, const CargoAssets& cargo, glm::vec3 position, bool shown);

// The systems' own state between frames.
struct DroneState {
  DroneHitFx hit_fx;
  BeaconSlots beacons;
};

// Registers the drone files and inserts PresentedDrones and the systems' state; the caller adds the
// systems (`animate`, `spin_rotors`, `mip_drones`, `animate_warmup`, `animate_survival`, `animate_beacons`).
void install(ecs::App& app);

}  // namespace cargo
