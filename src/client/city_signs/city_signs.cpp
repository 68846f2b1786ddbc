/*
 * Builds the billboards from boxes and one picture quad. parts works out a sign's pieces in the
 * parent's frame from its size and height alone, and build turns them into child entities that
 * share two meshes and two materials. The picture goes through sign_picture once and is kept in a
 * function static, so calling decode_picture earlier moves the decoding cost out of build.
 */
#include "client/city_signs/city_signs.h"

#include <string>

#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "engine/render/color.h"
#include "engine/render/image_decode.h"
#include "game/world/world_entity.h"

namespace city_signs {

namespace {

constexpr float kColumnDrop = 1.37f;  // the base beam's depth below the board, in board heights
constexpr glm::vec3 kFaceGlow{1.65f, 1.55f, 1.35f};  // linear
constexpr glm::vec3 kFrameColour{0.025f, 0.045f, 0.075f};
constexpr float kFrameRoughness = 0.24f;
constexpr float kFrameMetallic = 0.82f;

const render::Image& embedded_picture() {
  static const render::Image image = render::share_pixels(sign_picture(assets::sector_sign()));
  return image;
}

}  // namespace

std::array<Part, kPartCount> parts(const Sign& s) {
  const float w = s.width, h = s.height, d = s.depth;
  const float base = -kColumnDrop * h;
  // For the first sign base is -1.37 * 6.6 = -9.042 and the column is 16.5 - 9.042 + 38 = 45.458
  // long. Its centre lies half that below the beam, so its lower end is at world height -38. This
  // holds because the sign turns about the vertical axis only.
  const float column = s.position.y + base - kColumnFoot;  // from the base beam down to the foot
  using M = PartMesh;
  using K = PartMaterial;
  // Translations are centres and scales are full sizes of unit shapes. The backboard is 0.22 deep,
  // so its front is at 0.11 and the face at 0.14 clears it by 0.03; on one plane the two would
  // flicker.
  return {{
      {M::Cube, K::Frame, {0.0f, base - column / 2.0f, 1.5f}, {0.8f * w, column, 3.0f}},
      {M::Cube, K::Frame, {0.0f, 0.0f, 0.0f}, {w, h, d}},
      {M::Quad, K::Face, {0.0f, 0.0f, 0.14f}, {0.91f * w, 0.86f * h, 1.0f}},
      {M::Cube, K::Frame, {0.0f, 0.49f * h, 0.12f}, {1.03f * w, 0.16f, 0.34f}},
      {M::Cube, K::Frame, {0.0f, -0.49f * h, 0.12f}, {1.03f * w, 0.16f, 0.34f}},
      {M::Cube, K::Frame, {-0.49f * w, 0.0f, 0.12f}, {0.16f, 1.03f * h, 0.34f}},
      {M::Cube, K::Frame, {0.49f * w, 0.0f, 0.12f}, {0.16f, 1.03f * h, 0.34f}},
      {M::Cube, K::Frame, {-0.36f * w, -0.92f * h, 0.1f}, {0.32f, 0.95f * h, 0.38f}},
      {M::Cube, K::Frame, {0.36f * w, -0.92f * h, 0.1f}, {0.32f, 0.95f * h, 0.38f}},
      {M::Cube, K::Frame, {0.0f, base, 0.1f}, {0.72f * w, 0.28f, 0.48f}},
  }};
}

render::Image sign_picture(assets::Bytes png) {
  render::DecodedImage decoded = render::decode_image(png, render::ImageEncoding::Srgb);
  if (!decoded.image) fatal::end("the embedded sector sign texture must decode", decoded.error);
  render::Image image = std::move(*decoded.image);
  // Only 8-bit RGBA pixels get a mip chain here; the format picks how the levels are averaged, and
  // other formats pass on as decoded.
  if (image.format == render::TextureFormat::Rgba8Srgb || image.format == render::TextureFormat::Rgba8Unorm) {
    level_surfaces::build_mip_chain(image, render::Filter::Linear,
                                    image.format == render::TextureFormat::Rgba8Srgb ? level_surfaces::MipMode::Srgb
                                                                                     : level_surfaces::MipMode::NormalMap);
  }
  render::Sampler sampler;  // linear filtering, no anisotropy
  // Clamping keeps filtering at a border from blending in the opposite edge.
  sampler.address_u = sampler.address_v = sampler.address_w = render::AddressMode::ClampToEdge;
  image.sampler = sampler;
  return image;
}

void decode_picture() { embedded_picture(); }

void build(ecs::Commands& commands, engine::Assets& assets) {
  const auto cube = engine::add_scene_asset(assets.meshes, render::cube(1.0f));
  const auto quad = engine::add_scene_asset(assets.meshes, render::rectangle(glm::vec2(0.5f)));
  const auto picture = engine::add_scene_asset(assets.images, embedded_picture());

  render::StandardMaterial face;
  face.base_color = render::kWhite;
  face.base_color_texture = picture;
  face.emissive = render::linear(kFaceGlow.r, kFaceGlow.g, kFaceGlow.b);
  face.emissive_texture = picture;
  face.unlit = true;
  // Without fog the picture keeps its brightness at a distance.
  face.fog_enabled = false;
  render::StandardMaterial frame;
  frame.base_color = render::srgb(kFrameColour.r, kFrameColour.g, kFrameColour.b);
  frame.perceptual_roughness = kFrameRoughness;
  frame.metallic = kFrameMetallic;
  const auto face_material = engine::add_scene_asset(assets.materials, face);
  const auto frame_material = engine::add_scene_asset(assets.materials, frame);

  for (const Sign& sign : kSigns) {
    const math::Transform at{sign.position, sign.rotation, glm::vec3(1.0f)};
    commands
        .spawn(world::WorldEntity{}, ecs::Name{kSignName}, at, ecs::GlobalTransform{math::to_matrix(at)},
               engine::Visibility::Inherited)
        .with_children([&](ecs::ChildBuilder& children) {
          for (const Part& p : parts(sign)) {
            engine::Mesh3d drawn = engine::held_mesh3d(assets, p.mesh == PartMesh::Quad ? quad : cube,
                                                       p.material == PartMaterial::Face ? face_material : frame_material);
            drawn.item.casts_shadows = false;
            const math::Transform local{p.translation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), p.scale};
            // The world matrix is set at spawn, parent times local, so the parts are in place
            // before any transform propagation has run.
            children.spawn(drawn, local, ecs::GlobalTransform{math::to_matrix(at) * math::to_matrix(local)});
          }
        });
  }
}

}  // namespace city_signs
