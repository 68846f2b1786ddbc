/*
 * Builds a checker texture and a complete test frame from fixed constants, with no asset files.
 * lit_scene adds its meshes, images and materials to the caller's stores and puts what add returns
 * into the draw items, so the frame has to be rendered with those same stores. Changing a value
 * here changes the picture that is compared with the stored reference.
 */
#include "scene.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "base/math/transform.h"

namespace render::test {

Image checker(std::uint32_t size, std::uint32_t cells, glm::u8vec4 a, glm::u8vec4 b) {
  Image image;
  image.size = {size, size};
  image.data.resize(static_cast<std::size_t>(size) * size * 4);
  // Texels per square: 64 / 8 gives 8. The division rounds down, so size 10 with 4 cells gives
  // squares of 2 and five a side. The floor of 1 keeps the loop from dividing by zero when cells
  // exceeds size; cells itself must not be 0.
  const std::uint32_t cell = std::max(size / cells, 1u);
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      // With 8-texel squares, texel (9, 3) gives 1 + 0, which is odd, so it takes b.
      const glm::u8vec4 c = ((x / cell + y / cell) % 2 == 0) ? a : b;
      std::copy_n(&c.x, 4, image.data.data() + (static_cast<std::size_t>(y) * size + x) * 4);
    }
  }
  return image;
}

Frame lit_scene(Stores& stores) {
  Frame frame;
  frame.clear_color = srgb(0.48f, 0.67f, 0.78f);
  frame.ambient = {srgb(0.79f, 0.86f, 1.0f), 260.0f};
  frame.shadow_map_size = 1024;

  const auto ground_tex = stores.images.add(checker(64, 8, {200, 200, 190, 255}, {120, 125, 120, 255}));
  StandardMaterial ground;
  ground.base_color_texture = ground_tex;
  ground.perceptual_roughness = 0.9f;
  // The cast keeps the upper-left 3 x 3 part of the scale, so u and v are tripled: 0.5 becomes
  // 1.5.
  ground.uv_transform = glm::mat3(glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
  const auto ground_mat = stores.materials.add(ground);

  StandardMaterial red;
  red.base_color = srgb(0.8f, 0.1f, 0.08f);
  red.perceptual_roughness = 0.4f;
  StandardMaterial metal;
  metal.base_color = srgb(0.95f, 0.8f, 0.45f);
  metal.metallic = 1.0f;
  metal.perceptual_roughness = 0.3f;
  StandardMaterial glow;
  glow.base_color = srgb(0.1f, 0.1f, 0.1f);
  glow.emissive = linear(0.2f, 2.0f, 8.0f);  // shown as is, not scaled by the exposure
  StandardMaterial glass;
  glass.base_color = srgb(0.3f, 0.6f, 1.0f, 0.45f);
  glass.alpha_mode = AlphaMode::Blend;
  glass.perceptual_roughness = 0.1f;
  StandardMaterial leaf;
  // The second colour has zero alpha, which gives the mask mode holes to cut out.
  leaf.base_color_texture = stores.images.add(checker(16, 4, {60, 170, 60, 255}, {0, 0, 0, 0}));
  leaf.alpha_mode = AlphaMode::Mask;
  leaf.double_sided = true;
  StandardMaterial flat;
  flat.base_color = srgb(0.9f, 0.9f, 0.3f);
  flat.unlit = true;

  // Mesh and material are taken by value and moved into the stores, so the named materials above
  // stay intact. The default turn is the identity, as glm::quat takes w first.
  const auto add = [&](Mesh mesh, StandardMaterial material, glm::vec3 at, glm::quat turn = glm::quat(1, 0, 0, 0)) {
    DrawItem item;
    item.mesh = stores.meshes.add(std::move(mesh));
    item.material = stores.materials.add(std::move(material));
    item.world = math::to_matrix({at, turn, glm::vec3(1.0f)});
    frame.items.push_back(item);
  };
  DrawItem floor;
  floor.mesh = stores.meshes.add(plane({12.0f, 12.0f}));
  floor.material = ground_mat;
  frame.items.push_back(floor);
  add(cube(1.0f), red, {-2.2f, 0.5f, 0.0f}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
  add(uv_sphere(0.6f), metal, {-0.6f, 0.6f, 0.6f});
  add(capsule(0.3f, 0.4f), glow, {0.8f, 0.7f, 0.2f});
  add(cylinder(0.45f, 1.2f), flat, {2.2f, 0.6f, -0.4f});
  add(cuboid({1.6f, 1.0f, 0.1f}), glass, {0.2f, 0.6f, 1.6f});
  add(plane({1.2f, 1.2f}), leaf, {-1.0f, 1.1f, -1.4f}, glm::angleAxis(1.2f, glm::vec3(1, 0, 0)));

  DirectionalLight sun;
  sun.illuminance = 9000.0f;
  sun.color = srgb(1.0f, 0.95f, 0.85f);
  // The vector's length is about 1.17 before it is normalized; the negative y points it downwards.
  sun.direction = glm::normalize(glm::vec3(0.5f, -1.0f, -0.35f));
  sun.shadows = true;
  // The camera below is about 14.7 units from the farthest corner of a 12 x 12 ground centred on
  // the origin, so 30 takes in the whole scene.
  sun.cascades.maximum_distance = 30.0f;
  frame.directional_lights.push_back(sun);
  PointLight lamp;
  lamp.color = srgb(1.0f, 0.5f, 0.2f);
  lamp.intensity = 60000.0f;
  lamp.range = 6.0f;
  lamp.position = {1.6f, 1.0f, 1.4f};
  frame.point_lights.push_back(lamp);

  Camera camera;
  camera.tonemapping = Tonemapping::AgX;  // the operator the reference picture was drawn with
  camera.world = math::to_matrix(math::looking_at({1.0f, 3.4f, 6.5f}, {0.0f, 0.4f, 0.0f}));
  frame.cameras.push_back(camera);

  Sprite badge;
  badge.position = {8.0f, 8.0f};
  badge.size = {48.0f, 24.0f};
  badge.color = linear(0.0f, 0.0f, 0.0f, 0.6f);
  badge.z = 1;
  // Fields not set again below keep the badge's values.
  Sprite mark = badge;
  mark.position = {14.0f, 14.0f};
  mark.size = {12.0f, 12.0f};
  mark.color = srgb(1.0f, 0.8f, 0.1f);
  mark.z = 2;
  frame.sprites.push_back(mark);  // listed first, drawn on top by its stacking order
  frame.sprites.push_back(badge);
  return frame;
}

}  // namespace render::test
