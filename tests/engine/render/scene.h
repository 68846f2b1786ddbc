#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/renderer.h"

namespace render::test {

struct Stores {
  Store<Mesh> meshes;
  Store<Image> images;
  Store<StandardMaterial> materials;

  AssetRefs refs() const { return {meshes, images, materials}; }
};

// A checker texture of two sRGB colours, `cells` squares a side.
Image checker(std::uint32_t size, std::uint32_t cells, glm::u8vec4 a, glm::u8vec4 b);

// The small lit scene of the reference picture: ground, the five primitive shapes in several
// materials, a shadowing sun, a point light, ambient light, and a screen-space quad on top.
Frame lit_scene(Stores& stores);

}  // namespace render::test
