/*
 * Makes the meshes and materials that the pyrotechnics share and hooks their systems into the app.
 * Setup runs once at start-up, spawns the pilot sprite and publishes the handles as PyroAssets.
 * The sprite materials take the shader id that the plugin's finish step stores in PyroShader, so
 * finish has to run before setup. The per-frame systems run as a chain in a fixed order.
 */
#include <string>

#include "client/pyro/pyro.h"

namespace pyro {

namespace {

// A regular tetrahedron, flat-shaded: each face its own three vertices and normal.
render::Mesh tetrahedron() {
  // Alternate corners of a unit cube centred on the origin; the outward test below depends on that
  // centring.
  const glm::vec3 v[4] = {{0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}};
  const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  render::Mesh mesh;
  for (const auto& f : faces) {
    glm::vec3 a = v[f[0]], b = v[f[1]], c = v[f[2]];
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // With the origin inside the solid, a normal points outwards when its dot product with a
    // corner is positive. Face 0, 1, 2 gives about 0.29 and stays as it is. A negative result
    // swaps two corners, so that the winding turns together with the normal.
    if (glm::dot(n, a) < 0.0f) {  // outwards
      std::swap(b, c);
      n = -n;
    }
    for (const glm::vec3& p : {a, b, c}) {
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
      mesh.uv0.emplace_back(0.0f);
    }
  }
  return mesh;
}

struct ShardLook {
  render::Color emissive;
  float roughness;
};
// The cooling stages of hot debris (emissive linear), hottest first.
const ShardLook SHARD_LOOKS[4] = {
    {render::linear(1.7f, 0.55f, 0.09f), 0.6f},
    {render::linear(0.9f, 0.2f, 0.03f), 0.6f},
    {render::linear(0.35f, 0.05f, 0.008f), 0.65f},
    {render::linear(0.0f, 0.0f, 0.0f), 0.55f},
};
constexpr float SHARD_METALLIC = 0.7f;

const glm::vec3 SHARD_BOXES[2] = {{1.0f, 0.18f, 0.62f}, {1.0f, 0.35f, 0.35f}};

// The pilot light: a spark 1 mm across, 500 m below the world, at seed 0 and age 0.999.
const math::Transform PILOT_AT{glm::vec3(0.0f, -500.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                               glm::vec3(0.001f, 0.001f, 1.999f)};

}  // namespace

void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> store, ecs::OptRes<PyroShader> shader) {
  engine::Assets& a = store.write();
  const render::ExtensionId id = shader ? shader->id : render::ExtensionId{};
  // Indices follow SPRITE_VARIANTS: 0 and 1 fire, 2 to 4 smoke, 5 spark, 6 ember, 7 flash. A call
  // adds a new material, so each variant is asked for once.
  const auto variant = [&](std::size_t i) { return a.materials.add_strong(sprite_material(id, SPRITE_VARIANTS[i])); };
  PyroAssets out;
  out.quad = a.meshes.add_strong(render::rectangle(glm::vec2(1.0f)));
  out.spark = variant(5);
  out.shard_meshes[0] = a.meshes.add_strong(tetrahedron());
  out.shard_meshes[1] = a.meshes.add_strong(render::cuboid(SHARD_BOXES[0]));
  out.shard_meshes[2] = a.meshes.add_strong(render::cuboid(SHARD_BOXES[1]));
  // The index is the value Shard::stage holds, so SHARD_LOOKS needs an entry for each slot of
  // shard_materials.
  for (std::size_t i = 0; i < out.shard_materials.size(); ++i) {
    render::StandardMaterial m;
    m.base_color = render::srgb(0.035f, 0.034f, 0.038f);
    m.metallic = SHARD_METALLIC;
    m.emissive = SHARD_LOOKS[i].emissive;
    m.perceptual_roughness = SHARD_LOOKS[i].roughness;
    out.shard_materials[i] = a.materials.add_strong(m);
  }

  engine::Mesh3d pilot = engine::mesh3d(out.quad, out.spark);
  pilot.item.casts_shadows = false;
  pilot.item.receives_shadows = false;
  // So far below the world the pilot would fail the view test and not be drawn, and its material
  // with it.
  pilot.item.frustum_culled = false;
  commands.spawn(pilot, PILOT_AT, ecs::GlobalTransform{math::to_matrix(PILOT_AT)}, engine::Visibility::Inherited,
                 PilotLight{});

  out.fire = {variant(0), variant(1)};
  out.smoke = {variant(2), variant(3), variant(4)};
  out.ember = variant(6);
  out.flash = variant(7);
  // Moved away last, once the pilot has taken its quad and spark handles from it.
  commands.insert_resource(std::move(out));
}

void PyroPlugin::build(ecs::App& app) {
  // A PyroShader that is already there is kept; finish relies on the resource existing.
  if (!app.world().has_resource<PyroShader>()) app.insert_resource(PyroShader{});
  app.add_event<Burst>();
  app.add_systems(ecs::Startup, setup);
  app.add_systems(ecs::Update, ecs::systems(ignite, animate, animate_shards, animate_flares).chain());
}

void PyroPlugin::finish(ecs::App& app) {
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  // Without a render app or device the id keeps its default, and setup still builds the materials
  // with it.
  if (!render_app || !render_app->world.has_resource<engine::RenderDevice>()) return;
  render::Renderer& renderer = render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer;
  app.world().resource_mut<PyroShader>().bypass().id = render::register_material_extension(renderer, shader_desc());
}

}  // namespace pyro
