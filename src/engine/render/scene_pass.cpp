#include "engine/render/gl_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/camera.h"
#include "engine/render/gl_blocks.h"
#include "engine/render/shaders.h"
#include "engine/render/view_lists.h"

namespace render::gl {

namespace {

struct ViewSetup {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};       // reversed depth, unbounded for perspective
  glm::mat4 cull_projection{1.0f};  // ordinary depth with the far plane, for culling
  glm::uvec2 origin{0, 0};          // GL pixels from the bottom left
  glm::uvec2 size{0, 0};
  float near = 0.1f, far = 1000.0f;
  bool perspective = true;
  float fov_y = 0.0f, aspect = 1.0f, height = 2.0f;
};

ViewSetup view_setup(const Camera& camera, glm::uvec2 target) {
  ViewSetup v;
  const Viewport port = camera_viewport(camera, target);
  v.size = port.size;
  v.origin = {port.position.x, target.y - port.position.y - port.size.y};
  v.aspect = v.size.y > 0 ? static_cast<float>(v.size.x) / static_cast<float>(v.size.y) : 1.0f;
  v.view = glm::inverse(camera.world);
  v.projection = projection_matrix(camera.projection, v.aspect);
  v.cull_projection = culling_projection(camera.projection, v.aspect);
  if (const auto* p = std::get_if<Perspective>(&camera.projection)) {
    v.near = std::max(p->near, 1e-4f);
    v.far = std::max(p->far, v.near * 2.0f);
    v.fov_y = p->fov_y;
  } else {
    const auto& o = std::get<Orthographic>(camera.projection);
    v.perspective = false;
    v.near = o.near;
    v.far = std::max(o.far, o.near + 1e-3f);
    v.height = o.height;
  }
  return v;
}

Sphere world_sphere(glm::vec3 centre, float radius, const glm::mat4& world) {
  const float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                glm::length(glm::vec3(world[2]))});
  return {glm::vec3(world * glm::vec4(centre, 1.0f)), radius * scale};
}

Sphere world_sphere(const GpuMesh& mesh, const glm::mat4& world) { return world_sphere(mesh.centre, mesh.radius, world); }

// Corners of the camera's view volume between two distances along its view axis, in world space.
std::array<glm::vec3, 8> slice_corners(const ViewSetup& v, const glm::mat4& camera_world, float near, float far) {
  std::array<glm::vec3, 8> corners;
  int k = 0;
  for (const float d : {near, far}) {
    const float hh = v.perspective ? d * std::tan(v.fov_y * 0.5f) : v.height * 0.5f;
    const float hw = hh * v.aspect;
    for (const glm::vec2 s : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
      corners[k++] = glm::vec3(camera_world * glm::vec4(s.x * hw, s.y * hh, -d, 1.0f));
    }
  }
  return corners;
}

std::array<float, kMaxCascades> cascade_bounds(const CascadeConfig& config, std::uint32_t count) {
  std::array<float, kMaxCascades> bounds{};
  if (count == 1) {
    bounds[0] = config.maximum_distance;
    return bounds;
  }
  const float first = std::min(config.first_far, config.maximum_distance);
  for (std::uint32_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    bounds[i] = first * std::pow(config.maximum_distance / first, t);
  }
  return bounds;
}


// A skinned item's vertices are blends of the mesh placed by each of its joints: the sphere around the
// mesh's sphere under every joint holds them (the item's own placement is not used).
Sphere skinned_sphere(const GpuMesh& mesh, const Frame& frame, const Skin& skin) {
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (std::uint32_t j = skin.first; j < skin.first + skin.count; ++j) {
    const Sphere s = world_sphere(mesh, frame.joints[j]);
    low = glm::min(low, s.centre - s.radius);
    high = glm::max(high, s.centre + s.radius);
  }
  return {(low + high) * 0.5f, glm::length(high - low) * 0.5f};
}

// What the draws of one pass loop left bound (program, texture units, material blocks) and the draw
// uniforms they set on the program in use: a draw changes only what differs from the draw before it,
// sparing the driver the calls and the checks behind each (neighbouring draws mostly share a program,
// and many materials share their pictures). A fresh record knows nothing, so state set outside the
// loop is never taken for granted.
struct PassBindings {
  GLuint program = 0;
  std::array<GLuint, 18> units{};  // 0: not known (the loops never bind texture 0)
  GLuint material_block = 0, extension_block = 0;
  bool uniforms_known = false;  // the values below are those of `program`
  glm::vec4 rect{0.0f};
  float exposure = 0.0f;
  std::uint32_t skin_first = 0;
};

// Whether the program changed (its draw uniforms are then not known).
bool use_program(PassBindings& b, GLuint program) {
  if (program == b.program) return false;
  glUseProgram(b.program = program);
  b.uniforms_known = false;
  return true;
}

void bind_unit(PassBindings& b, GLuint unit, GLuint texture) {
  if (b.units[unit] == texture) return;
  glBindTextureUnit(unit, b.units[unit] = texture);
}

void bind_block(GLuint binding, GLuint buffer, GLuint& bound) {
  if (bound == buffer) return;
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, bound = buffer);
}

void bind_texture_or(PassBindings& b, GLuint unit, GLuint texture, GLuint fallback) {
  bind_unit(b, unit, texture ? texture : fallback);
}

void bind_material(RendererState& s, const AssetRefs& assets, const Prepared& p, PassBindings& b) {
  const StandardMaterial& m = *p.material;
  bind_block(gl::kBindMaterial, p.gpu_material->block, b.material_block);
  if (p.gpu_material->extension_block) bind_block(gl::kBindExtension, p.gpu_material->extension_block, b.extension_block);
  const auto tex = [&](const std::optional<Handle<Image>>& h) { return h ? texture_for(s, assets.images, *h) : 0u; };
  bind_texture_or(b, gl::kUnitBaseColor, tex(m.base_color_texture), s.white);
  bind_texture_or(b, gl::kUnitEmissive, tex(m.emissive_texture), s.white);
  bind_texture_or(b, gl::kUnitMetallicRoughness, tex(m.metallic_roughness_texture), s.white);
  bind_texture_or(b, gl::kUnitNormal, tex(m.normal_map_texture), s.flat_normal);
  bind_texture_or(b, gl::kUnitOcclusion, tex(m.occlusion_texture), s.white);
  if (m.depth_map) bind_texture_or(b, gl::kUnitDepthMap, depth_map_texture_for(s, assets.images, *m.depth_map), s.white);
  if (m.extension) {
    for (std::size_t i = 0; i < extension_texture_slots; ++i) {
      bind_texture_or(b, gl::kUnitExtension0 + static_cast<GLuint>(i), tex(m.extension->textures[i]), s.white);
    }
  }
}

void set_cull(const StandardMaterial& m) {
  const Cull cull = m.double_sided ? Cull::None : m.cull;
  if (cull == Cull::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == Cull::Back ? GL_BACK : GL_FRONT);
  }
}

void set_blend(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Opaque:
    case AlphaMode::Mask: glDisable(GL_BLEND); return;
    case AlphaMode::Blend:
    case AlphaMode::Premultiplied:
    case AlphaMode::Add:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case AlphaMode::Multiply:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      return;
  }
}

// Depth-only passes (shadows, prepass) need the base colour texture of masked materials for the cut.
void bind_mask_texture(RendererState& s, const AssetRefs& assets, const StandardMaterial& m, PassBindings& b) {
  if (m.alpha_mode != AlphaMode::Mask || !m.base_color_texture) return;
  bind_texture_or(b, gl::kUnitBaseColor, texture_for(s, assets.images, *m.base_color_texture), s.white);
}

bool transparent(AlphaMode mode) { return mode != AlphaMode::Opaque && mode != AlphaMode::Mask; }

// Appends the placements of `list` to the frame's instance list; returns the first entry's index.
std::uint32_t append_instances(RendererState& s, const std::vector<const Prepared*>& list) {
  std::vector<gl::InstanceData>& data = s.lists.instances;
  data.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const glm::mat4& world = list[i]->item->world;
    data[i] = {world, glm::mat4(glm::transpose(glm::inverse(glm::mat3(world))))};
    data[i].normal_matrix[0][3] = list[i]->fade;
  }
  if (s.instances_used + data.size() > s.instances_capacity) {
    // A new, larger buffer: draws already issued keep reading the old one.
    glDeleteBuffers(1, &s.instances);
    s.instances_capacity = std::max<std::size_t>({1024, (s.instances_used + data.size()) * 2, s.instances_capacity});
    glCreateBuffers(1, &s.instances);
    glNamedBufferStorage(s.instances, static_cast<GLsizeiptr>(s.instances_capacity * sizeof(gl::InstanceData)),
                         nullptr, GL_DYNAMIC_STORAGE_BIT);
    s.instances_used = 0;
  }
  const std::size_t first = s.instances_used;
  if (!data.empty()) {
    glNamedBufferSubData(s.instances, static_cast<GLintptr>(first * sizeof(gl::InstanceData)),
                         static_cast<GLsizeiptr>(data.size() * sizeof(gl::InstanceData)), data.data());
  }
  s.instances_used += data.size();
  return static_cast<std::uint32_t>(first);
}

// The draw uniforms of `item`, setting only the values that differ from those the program in use holds.
void set_draw_uniforms(PassBindings& b, const DrawItem& item, float lightmap_exposure) {
  const glm::vec4 rect = item.lightmap ? item.lightmap->uv_rect : glm::vec4(0, 0, 1, 1);
  const std::uint32_t skin_first = item.skin ? item.skin->first : 0u;
  const bool known = b.uniforms_known;
  if (!known || rect != b.rect) glUniform4fv(2, 1, glm::value_ptr(b.rect = rect));
  if (!known || lightmap_exposure != b.exposure) glUniform4f(3, b.exposure = lightmap_exposure, 0.0f, 0.0f, 0.0f);
  if (!known || skin_first != b.skin_first) glUniform1ui(4, b.skin_first = skin_first);
  b.uniforms_known = true;
}

// Adds `triangles` to the count of the frame item `p` draws, in the pass being drawn.
void count_item(RendererState& s, const Prepared& p, std::uint32_t triangles) {
  std::vector<std::uint32_t>& counts = s.item_triangles[static_cast<std::size_t>(s.pass)];
  const auto index = static_cast<std::size_t>(p.item - s.frame_items);
  if (index < counts.size()) counts[index] += triangles;
}

// Draws the copies `items[0 .. copies)` of `mesh`, placed by the instance list's entries from `first` on.
void issue(RendererState& s, const GpuMesh& mesh, const Prepared* const* items, std::uint32_t first, GLsizei copies) {
  ++s.draw_calls;
  PassCount& counted = s.pass_counts[static_cast<std::size_t>(s.pass)];
  ++counted.draws;
  if (mesh.mode == GL_TRIANGLES) {
    const std::uint64_t triangles = static_cast<std::uint64_t>(mesh.count / 3) * static_cast<std::uint64_t>(copies);
    s.triangles += triangles;
    counted.triangles += triangles;
    for (GLsizei k = 0; k < copies; ++k) count_item(s, *items[k], mesh.count / 3);
  }
  if (!s.pixels) return;  // a frame without pixels counts its draws and makes none
  glBindVertexArray(mesh.vao);
  glVertexArrayVertexBuffer(mesh.vao, gl::kInstanceBinding, s.instances, 0, sizeof(gl::InstanceData));
  if (mesh.indexed) {
    glDrawElementsInstancedBaseInstance(mesh.mode, mesh.count, GL_UNSIGNED_INT, nullptr, copies, first);
  } else {
    glDrawArraysInstancedBaseInstance(mesh.mode, 0, mesh.count, copies, first);
  }
}

// Which of a clustered item's runs a draw takes: the camera's, the shadow cascade's being drawn, or
// the camera's depth prepass's (its prepass part, where it has one, else the camera's).
enum class ClusterRuns : std::uint8_t { Camera, Cascade, Prepass };

// Draws copies of a clustered mesh, `copies[k]` placed by the instance list's entry `first + k`: the
// `which` runs of every copy in one multi-draw.
void issue_clustered(RendererState& s, const GpuMesh& mesh, const Prepared* const* copies, std::size_t count,
                     std::uint32_t first, ClusterRuns which) {
  std::vector<DrawCommand>& commands = s.lists.commands;
  commands.clear();
  for (std::size_t k = 0; k < count; ++k) {
    const Prepared& p = *copies[k];
    const IndexRange* runs = s.lists.ranges.data() + p.first_range;
    std::uint32_t n = p.range_count;
    if (which == ClusterRuns::Cascade) {
      runs = s.lists.cascade_ranges.data() + p.cascade_first_range;
      n = p.cascade_range_count;
    } else if (which == ClusterRuns::Prepass && p.prepass_part) {
      runs = s.lists.ranges.data() + p.prepass_first_range;
      n = p.prepass_range_count;
    }
    for (std::uint32_t r = 0; r < n; ++r) {
      commands.push_back({runs[r].count, 1, runs[r].first, 0, first + static_cast<std::uint32_t>(k)});
      s.triangles += runs[r].count / 3;
      s.pass_counts[static_cast<std::size_t>(s.pass)].triangles += runs[r].count / 3;
      count_item(s, p, runs[r].count / 3);
    }
  }
  if (commands.empty()) return;
  ++s.draw_calls;
  ++s.pass_counts[static_cast<std::size_t>(s.pass)].draws;
  if (!s.pixels) return;
  if (s.commands_used + commands.size() > s.commands_capacity) {
    // A new, larger buffer: draws already issued keep reading the old one.
    glDeleteBuffers(1, &s.commands);
    s.commands_capacity = std::max<std::size_t>({256, (s.commands_used + commands.size()) * 2, s.commands_capacity});
    glCreateBuffers(1, &s.commands);
    glNamedBufferStorage(s.commands, static_cast<GLsizeiptr>(s.commands_capacity * sizeof(DrawCommand)), nullptr,
                         GL_DYNAMIC_STORAGE_BIT);
    s.commands_used = 0;
  }
  const std::size_t at = s.commands_used * sizeof(DrawCommand);
  glNamedBufferSubData(s.commands, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(commands.size() * sizeof(DrawCommand)),
                       commands.data());
  s.commands_used += commands.size();
  glBindVertexArray(mesh.vao);
  glVertexArrayVertexBuffer(mesh.vao, gl::kInstanceBinding, s.instances, 0, sizeof(gl::InstanceData));
  glBindBuffer(GL_DRAW_INDIRECT_BUFFER, s.commands);
  glMultiDrawElementsIndirect(mesh.mode, GL_UNSIGNED_INT, reinterpret_cast<const void*>(at),
                              static_cast<GLsizei>(commands.size()), 0);
}

// What picks a clustered mesh's clusters and their levels for one view: `seen(centre, radius, distance)`
// keeps a cluster (world sphere, its distance from the camera), `coarser` moves every level past the
// first that many steps coarser (the shadow maps), `level_scale` scales the distance the levels are picked by.
struct ClusterView {
  glm::vec3 eye{0.0f};
  std::uint32_t coarser = 0;
  float level_scale = 1.0f;
  // When set, an unskinned cluster must also meet this volume by its box (placed by the item) before
  // `seen` is asked: the camera's own view, where flat ground clusters' spheres reach far past them.
  const Planes* box_planes = nullptr;
};

// A cluster's box placed by `world`: its centre's image and the half extents of the box around the
// turned box.
glm::vec3 world_half_extent(const glm::mat4& world, glm::vec3 half) {
  const glm::mat3 m(world);
  return glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
}

// A mesh's level distances hold for a camera of this vertical field of view (radians) or wider; a
// narrower one (a scope) picks levels by size on screen: by the distance at which a cluster would look
// as big through this field of view.
constexpr float kLevelFov = 1.0f;

float level_scale(const ViewSetup& v) {
  if (!v.perspective || v.fov_y >= kLevelFov || v.fov_y <= 0.0f) return 1.0f;
  return std::tan(v.fov_y * 0.5f) / std::tan(kLevelFov * 0.5f);
}

// Appends the index runs of the clusters of `p`'s mesh that `seen` keeps, each at the level its
// distance from the eye picks (neighbouring runs merged), to `ranges`; sets where they start and how
// many there are, and returns their triangles.
template <class Seen>
std::uint32_t visible_clusters(const Prepared& p, const ClusterView& view, Seen&& seen, std::vector<IndexRange>& ranges,
                               std::uint32_t& first, std::uint32_t& count) {
  const glm::mat4& world = p.item->world;
  const float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                glm::length(glm::vec3(world[2]))});
  const std::vector<float>& table = p.mesh->lod_distances;
  first = static_cast<std::uint32_t>(ranges.size());
  std::uint32_t triangles = 0;
  const auto clusters = std::span(p.mesh->clusters).subspan(p.first_cluster, p.cluster_count);
  for (const Cluster& c : clusters) {
    // A skinned mesh (one cluster) lies where its joints put it, about its posed bound's centre; it is
    // never culled, as in the passes' own lists.
    const glm::vec3 centre = p.skinned ? p.sphere.centre : glm::vec3(world * glm::vec4(c.centre, 1.0f));
    const float radius = c.radius * (p.skinned ? 1.0f : scale);
    const float distance = std::max(glm::length(centre - view.eye) - radius, 0.0f);
    if (!p.skinned && p.item->frustum_culled) {
      if (view.box_planes != nullptr && c.half_extent.x >= 0.0f &&
          !box_visible(*view.box_planes, centre, world_half_extent(world, c.half_extent))) {
        continue;
      }
      if (!seen(centre, radius, distance)) continue;
    }
    const auto level = static_cast<std::uint32_t>(std::upper_bound(table.begin(), table.end(), distance * view.level_scale) -
                                                  table.begin());
    // Within the first distance a caster shades itself up close: its shadow is of its own triangles.
    const IndexRange& run = cluster_level(c, level + (level == 0 ? 0u : view.coarser));
    if (run.count == 0) continue;  // a level that leaves all of the cluster's triangles out
    triangles += run.count / 3;
    if (ranges.size() > first && ranges.back().first + ranges.back().count == run.first) {
      ranges.back().count += run.count;
    } else {
      ranges.push_back(run);
    }
  }
  count = static_cast<std::uint32_t>(ranges.size()) - first;
  return triangles;
}

bool skin_usable(const DrawItem& item, const GpuMesh& mesh, const Frame& frame) {
  return item.skin && mesh.skinned && item.skin->count > 0 &&
         static_cast<std::size_t>(item.skin->first) + item.skin->count <= frame.joints.size();
}

bool fading(const Prepared& p) { return p.fade < 1.0f; }

// Whether any of the copies `items[0 .. count)` fades: a draw of copies of which some fade dithers
// every copy by its own fade (a whole one's 1 leaves out no pixel), so the depth-only passes draw the
// fading and whole copies of a mesh together.
bool any_fading(const Prepared* const* items, std::size_t count) {
  return std::any_of(items, items + count, [](const Prepared* p) { return fading(*p); });
}

// The features of the depth-only programs (shadow maps, depth prepass) for a draw of `p` and copies
// that go with it, `fades` when any of them fades.
gl::Features depth_features(const Prepared& p, const Frame& frame, bool fades) {
  return (skin_usable(*p.item, *p.mesh, frame) ? kSkinned : 0u) | (fades ? kVisibilityFade : 0u);
}

gl::ViewBlock view_block(const ViewSetup& v, const Camera& camera, const Frame& frame, float env_intensity,
                         float env_mips) {
  gl::ViewBlock b{};
  b.view = v.view;
  b.projection = v.projection;
  b.view_proj = v.projection * v.view;
  b.inverse_view = camera.world;
  b.inverse_projection = glm::inverse(v.projection);
  const float exposure = 1.0f / (std::pow(2.0f, camera.exposure_ev100) * 1.2f);
  b.camera_position = glm::vec4(glm::vec3(camera.world[3]), exposure);
  b.viewport = {static_cast<float>(v.origin.x), static_cast<float>(v.origin.y), static_cast<float>(v.size.x),
                static_cast<float>(v.size.y)};
  b.fog_params = {-1.0f, 0.0f, 0.0f, 0.0f};
  if (camera.fog) {
    const DistanceFog& fog = *camera.fog;
    b.fog_color = fog.color.vec();
    const Color& lc = fog.directional_light_color;
    b.fog_light_color = {lc.r * lc.a, lc.g * lc.a, lc.b * lc.a, lc.a};
    const bool linear = fog.falloff == FogFalloff::Linear;
    b.fog_params = {static_cast<float>(fog.falloff), linear ? fog.start : fog.density, linear ? fog.end : 0.0f,
                    fog.directional_light_exponent};
    b.fog_extinction = glm::vec4(fog.extinction, 0.0f);
    b.fog_inscattering = glm::vec4(fog.inscattering, 0.0f);
  }
  b.globals = {frame.time, env_intensity, env_mips, 0.0f};
  if (camera.environment) {
    const glm::quat turn = glm::inverse(camera.environment->rotation);
    b.environment_turn = {turn.x, turn.y, turn.z, turn.w};
  }
  return b;
}

void upload_view(RendererState& s, const gl::ViewBlock& block) {
  glNamedBufferSubData(s.view_block, 0, sizeof(block), &block);
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindView, s.view_block);
}

// The world box of an item's vertices: its mesh's (or its part's) box placed by the item, or the box
// about a skinned item's sphere.
WorldBox world_box(const Prepared& p) {
  if (p.skinned) return {p.sphere.centre - p.sphere.radius, p.sphere.centre + p.sphere.radius};
  glm::vec3 centre = p.mesh->centre, half = p.mesh->half_extent;
  if (p.item->part) {
    const ClusteredPart& part = p.mesh->parts[*p.item->part];
    centre = (part.low + part.high) * 0.5f;
    half = (part.high - part.low) * 0.5f;
  }
  const glm::mat4& world = p.item->world;
  const glm::vec3 at(world * glm::vec4(centre, 1.0f));
  const glm::vec3 extent = glm::abs(glm::vec3(world[0])) * half.x + glm::abs(glm::vec3(world[1])) * half.y +
                           glm::abs(glm::vec3(world[2])) * half.z;
  return {at - extent, at + extent};
}

// Texels around a receiver's looked-up point that its comparisons may read: the four bilinear taps
// half a texel apart, each over a 2 x 2 footprint, and a texel more for the rasteriser's coverage.
constexpr float kShadowReadTexels = 2.0f;

// A cascade's map: where its texel (0, 0) lies in light-view x y, its texel size, its texels a side
// and the depth its 16-bit values span.
struct CascadeMap {
  glm::vec2 origin{0.0f};
  float texel = 0.0f;
  GLsizei size = 0;
  float depth_range = 0.0f;
};

// Where one cascade's shadows can be read: the first `reaches` of SceneLists::reaches, the margin a
// caster's footprint is widened by when tested against them, and the map's rectangle of texels about
// them, [from, to) (empty: nothing reads the cascade).
struct CascadeReads {
  std::size_t reaches = 0;
  float margin = 0.0f;
  glm::ivec2 from{0}, to{0};
};

// The receivers' parts in the cascade's own slice of the view, `near` to `far` from the camera (the
// shading picks cascade c from the previous far bound on), or the whole slice when the camera may read
// its shadows anywhere (`receivers` none). A caster reaching none of them leaves every read texel as it
// is, and no texel outside the rectangle is read.
CascadeReads cascade_reads(RendererState& s, const ViewSetup& v, const Camera& camera,
                           const std::vector<WorldBox>* receivers, const glm::mat4& light_view, float near, float far,
                           const CascadeMap& map, float normal_bias) {
  const Slice slice = slice_of(slice_corners(v, camera.world, near, far));
  std::vector<Reach>& reaches = s.lists.reaches;
  CascadeReads reads;
  const auto add_reach = [&](const WorldBox& box) {
    if (reads.reaches == reaches.size()) reaches.emplace_back();
    if (reach_of(slice, box, light_view, reaches[reads.reaches], s.lists.reach_scratch)) ++reads.reaches;
  };
  if (receivers) {
    for (const WorldBox& box : *receivers) add_reach(box);
  } else {
    WorldBox whole{slice.corners[0], slice.corners[0]};
    for (const glm::vec3& corner : slice.corners) whole = {glm::min(whole.low, corner), glm::max(whole.high, corner)};
    add_reach(whole);
  }
  // A receiver's looked-up point lies off its surface by the normal bias, and its comparisons read the
  // texels about it; the map's 16-bit depth rounds by a step of its range.
  reads.margin = (normal_bias + kShadowReadTexels) * map.texel + 2.0f * map.depth_range / 65535.0f;
  if (reads.reaches == 0) return reads;
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (std::size_t r = 0; r < reads.reaches; ++r) {
    for (const glm::vec2 p : reaches[r].outline) {
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
  }
  const glm::vec2 texels(static_cast<float>(map.size));
  reads.from = glm::ivec2(glm::clamp(glm::floor((low - reads.margin - map.origin) / map.texel) - 1.0f, glm::vec2(0.0f), texels));
  reads.to = glm::ivec2(glm::clamp(glm::ceil((high + reads.margin - map.origin) / map.texel) + 1.0f, glm::vec2(0.0f), texels));
  return reads;
}

// Whether a shadow map's draw of the copies `items[0 .. count)` of `mesh` may leave out their back
// faces: a two-sided opaque material on a closed mesh, no copy mirrored. Seen from the light, a closed
// surface shows a front face nearer than any back face, so its depths are those drawn from both sides.
bool casts_from_front_faces(const StandardMaterial& m, const GpuMesh& mesh, const Prepared* const* items,
                            std::size_t count) {
  if (!mesh.closed || m.alpha_mode != AlphaMode::Opaque || (!m.double_sided && m.cull != Cull::None)) return false;
  return std::all_of(items, items + count,
                     [](const Prepared* p) { return glm::determinant(glm::mat3(p->item->world)) > 0.0f; });
}

// Whether shadow map layer `layer` already holds what the cascade would draw into it now: the view `vb`,
// the rectangle `rect` and the `visible` casters (sorted as drawn). Otherwise the layer's record becomes
// the new draw, held from now on unless a skin poses a caster (whose joints the record leaves out) or
// the frame draws no pixels.
bool layer_holds(RendererState& s, const AssetRefs& assets, std::uint32_t layer, const gl::ViewBlock& vb,
                 glm::ivec4 rect, const std::vector<const Prepared*>& visible) {
  if (s.shadow_layer_draws.size() <= layer) s.shadow_layer_draws.resize(layer + 1);
  gl::ShadowLayerDraw& held = s.shadow_layer_draws[layer];
  gl::ShadowLayerDraw& now = s.shadow_layer_draw;
  now.view = vb.view;
  now.projection = vb.projection;
  now.rectangle = rect;
  now.casters.clear();
  now.ranges.clear();
  bool posed = false;
  for (const Prepared* p : visible) {
    posed = posed || p->skinned || p->item->skin;
    gl::ShadowCaster c;
    c.mesh = p->item->mesh.index;
    c.mesh_version = p->mesh->version;
    c.material = p->item->material.index;
    c.material_version = p->gpu_material->version;
    const StandardMaterial& m = *p->material;
    if (m.alpha_mode == AlphaMode::Mask && m.base_color_texture && texture_for(s, assets.images, *m.base_color_texture)) {
      c.mask = m.base_color_texture->index + 1;
      c.mask_version = s.images[m.base_color_texture->index].version;
    }
    c.world = p->item->world;
    c.fade = p->fade;
    if (!p->mesh->clusters.empty()) {
      c.ranges = p->cascade_range_count;
      const auto from = s.lists.cascade_ranges.begin() + p->cascade_first_range;
      now.ranges.insert(now.ranges.end(), from, from + p->cascade_range_count);
    }
    now.casters.push_back(c);
  }
  const bool same = held.held && s.pixels && held.view == now.view && held.projection == now.projection &&
                    held.rectangle == now.rectangle && held.casters == now.casters && held.ranges == now.ranges;
  if (same) return true;
  std::swap(held, now);
  held.held = s.pixels && !posed;
  return false;
}

// Renders the shadow cascades of every shadowed light for one camera and fills their blocks.
void render_shadows(RendererState& s, const AssetRefs& assets, const Frame& frame, const ViewSetup& v,
                    const Camera& camera, std::vector<Prepared>& casters,
                    const std::vector<WorldBox>* receivers, const std::vector<const DirectionalLight*>& suns,
                    gl::LightsBlock& lights) {
  std::uint32_t layers = 0;
  const std::size_t count = suns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const DirectionalLight& light = *suns[i];
    if (light.shadows) layers += std::clamp(light.cascades.count, 1u, kMaxCascades);
  }
  if (layers == 0) return;
  ensure_shadow_maps(s, frame.shadow_map_size, layers);
  const auto size = static_cast<GLsizei>(s.shadow_size);

  glBindFramebuffer(GL_FRAMEBUFFER, s.shadow_framebuffer);
  glViewport(0, 0, size, size);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);

  std::uint32_t layer = 0;
  PassBindings bound;  // between cascades only the framebuffer's layer and the view block change
  for (std::size_t i = 0; i < count; ++i) {
    const DirectionalLight& light = *suns[i];
    gl::DirectionalLightBlock& block = lights.directional[i];
    if (!light.shadows) continue;
    const std::uint32_t cascades = std::clamp(light.cascades.count, 1u, kMaxCascades);
    const glm::vec3 dir = glm::normalize(light.direction);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 light_view = glm::lookAtRH(glm::vec3(0.0f), dir, up);
    float caster_top = -std::numeric_limits<float>::infinity();
    // Each caster's box across the light, the same for every cascade of the light.
    std::vector<WorldBox>& caster_boxes = s.lists.caster_light_boxes;
    caster_boxes.clear();
    for (const Prepared& p : casters) {
      caster_top = std::max(caster_top, (light_view * glm::vec4(p.sphere.centre, 1.0f)).z + p.sphere.radius);
      caster_boxes.push_back(light_box(world_box(p), light_view));
    }
    const auto bounds = cascade_bounds(light.cascades, cascades);
    block.shadow = {light.shadow_depth_bias, light.shadow_normal_bias, static_cast<float>(cascades),
                    static_cast<float>(layer)};
    for (std::uint32_t c = 0; c < cascades; ++c) {
      const float near = c == 0 ? light.cascades.minimum_distance : bounds[c - 1] * (1.0f - light.cascades.overlap);
      const auto corners = slice_corners(v, camera.world, std::max(near, v.near), bounds[c]);
      glm::vec3 centre(0.0f);
      for (const glm::vec3& p : corners) centre += p / 8.0f;
      float radius = 0.0f;
      for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
      radius = std::ceil(radius * 16.0f) / 16.0f;  // steadier texel size as the camera turns
      glm::vec3 lc = glm::vec3(light_view * glm::vec4(centre, 1.0f));
      // Snap to whole texels so the map does not swim when the camera moves.
      const float texel = 2.0f * radius / static_cast<float>(size);
      lc.x = std::floor(lc.x / texel) * texel;
      lc.y = std::floor(lc.y / texel) * texel;
      const float top = std::max(lc.z + radius, caster_top);
      const glm::mat4 projection =
          glm::orthoRH_ZO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -top, -(lc.z - radius));
      const glm::mat4 view_proj = projection * light_view;
      block.cascade_matrix[c] = view_proj;
      block.cascade_far[static_cast<int>(c)] = bounds[c];
      block.texel_size[static_cast<int>(c)] = texel;

      glNamedFramebufferTextureLayer(s.shadow_framebuffer, GL_DEPTH_ATTACHMENT, s.shadow_maps, 0,
                                     static_cast<GLint>(layer + c));
      gl::ViewBlock vb{};
      vb.view_proj = view_proj;
      vb.view = light_view;
      vb.projection = projection;
      upload_view(s, vb);
      const Planes planes = frustum_planes(view_proj);
      const CascadeReads reads =
          cascade_reads(s, v, camera, receivers, light_view, c == 0 ? v.near : bounds[c - 1], bounds[c],
                        {glm::vec2(lc.x - radius, lc.y - radius), texel, size, top - (lc.z - radius)},
                        light.shadow_normal_bias);
      if (reads.from.x >= reads.to.x || reads.from.y >= reads.to.y) continue;  // no receiver reads this cascade
      const std::span<const Reach> reaches(s.lists.reaches.data(), reads.reaches);
      index_reaches(reaches, s.lists.reach_index);
      const auto reaches_receiver = [&](glm::vec3 low, glm::vec3 high) {
        return any_may_shadow(s.lists.reach_index, reaches, low, high, reads.margin);
      };
      const auto reaches_sphere = [&](glm::vec3 centre, float r) {
        const glm::vec3 at(light_view * glm::vec4(centre, 1.0f));
        return reaches_receiver(at - r, at + r);
      };
      std::vector<const Prepared*>& visible = s.lists.visible;
      visible.clear();
      s.lists.cascade_ranges.clear();
      const auto seen = [&](glm::vec3 centre, float radius, float) {
        return sphere_visible(planes, centre, radius) && reaches_sphere(centre, radius);
      };
      const ClusterView cluster_view{glm::vec3(camera.world[3]), 1, level_scale(v)};
      const auto casts_here = [&](const Prepared& p, const WorldBox& box) {
        return sphere_visible(planes, p.sphere.centre, p.sphere.radius) && reaches_receiver(box.low, box.high);
      };
      for (std::size_t k = 0; k < casters.size(); ++k) {
        Prepared& p = casters[k];
        // Skinned casters are never culled, as in the camera pass: their pose may leave any bound.
        if (p.skinned || !p.item->frustum_culled || casts_here(p, caster_boxes[k])) {
          if (!p.mesh->clusters.empty() &&
              visible_clusters(p, cluster_view, seen, s.lists.cascade_ranges, p.cascade_first_range,
                               p.cascade_range_count) == 0) {
            continue;
          }
          visible.push_back(&p);
        }
      }
      // Copies of a mesh in one material side by side, so each goes out as one instanced draw; the
      // map holds depth alone, which does not depend on the order of drawing.
      std::sort(visible.begin(), visible.end(), [](const Prepared* a, const Prepared* b) {
        const bool fa = fading(*a), fb = fading(*b);
        return std::tie(a->item->material.index, a->item->mesh.index, fa, a->item) <
               std::tie(b->item->material.index, b->item->mesh.index, fb, b->item);
      });
      // A layer that holds this draw already is kept: its draws are only counted (as a frame without
      // pixels counts them), nothing bound or set for them.
      const glm::ivec4 rect(reads.from, reads.to - reads.from);
      const bool kept = layer_holds(s, assets, layer + c, vb, rect, visible);
      const bool pixels = s.pixels;
      if (kept) {
        ++s.kept_shadow_layers;
        s.pixels = false;
      } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.z, rect.w);
        glClear(GL_DEPTH_BUFFER_BIT);
      }
      const std::uint32_t first = kept ? 0u : append_instances(s, visible);
      for (std::size_t i = 0; i < visible.size();) {
        const Prepared& p = *visible[i];
        const bool skinned = skin_usable(*p.item, *p.mesh, frame);
        // Copies of one mesh in one material go out as one instanced draw.
        std::size_t end = i + 1;
        while (!skinned && end < visible.size() && visible[end]->mesh == p.mesh &&
               visible[end]->item->material == p.item->material &&
               !skin_usable(*visible[end]->item, *p.mesh, frame)) {
          ++end;
        }
        gl::Features features = depth_features(p, frame, any_fading(&visible[i], end - i));
        if (p.material->alpha_mode == AlphaMode::Mask) {
          // The base colour texture is the one the mask reads: its coordinates alone decide the set.
          features |= kAlphaMask | (p.material->base_color_texture ? kBaseTexture : 0u) |
                      (p.material->texture_uvs.base_color == UvSet::First ? kFirstCoordinates : 0u) |
                      (p.mesh->colors ? kVertexColors : 0u);
        }
        const GLuint program = program_for(s, {ProgramKind::Shadow, 0, features});
        if (!program) {
          // A run left out for want of its program leaves the layer without it: drawn again next frame.
          s.shadow_layer_draws[layer + c].held = false;
        } else {
          if (!kept) {  // a kept layer's runs are counted alone, without setting anything up for them
            use_program(bound, program);
            bind_block(gl::kBindMaterial, p.gpu_material->block, bound.material_block);
            bind_mask_texture(s, assets, *p.material, bound);
            if (casts_from_front_faces(*p.material, *p.mesh, &visible[i], end - i)) {
              glEnable(GL_CULL_FACE);
              glCullFace(GL_BACK);
            } else {
              set_cull(*p.material);
            }
            set_draw_uniforms(bound, *p.item, 0.0f);
          }
          if (p.mesh->clusters.empty()) {
            issue(s, *p.mesh, &visible[i], first + static_cast<std::uint32_t>(i), static_cast<GLsizei>(end - i));
          } else {
            issue_clustered(s, *p.mesh, &visible[i], end - i, first + static_cast<std::uint32_t>(i),
                            ClusterRuns::Cascade);
          }
        }
        i = end;
      }
      s.pixels = pixels;
    }
    layer += cascades;
  }
  glDisable(GL_SCISSOR_TEST);
}

// What the camera and the frame add to every forward program of the camera's pass.
struct PassFeatures {
  const gl::LightsBlock* lights = nullptr;  // the camera's
  bool fog = false;
  FogFalloff fog_falloff = FogFalloff::Linear;
  bool fog_light = false;  // the fog takes the suns' colour towards them
  bool one_sun = false;
  bool shadows = false;
  bool environment = false;
  bool environment_turn = false;  // the environment stands turned in the world
  bool ambient_occlusion = false;
  bool shadow_one_tap = false;
  bool lamp_tiles = false;  // lit draws take their lamps from the screen tiles' lists
  bool lamp_tile_bounds = false;  // and check their shading points against the lists' depth bounds
  bool surface_normals = false;  // opaque draws write the surfaces' normals beside their colour
  bool occludable_light = false;  // and their occludable light
  glm::ivec4 lamp_tile_grid{0};  // viewport origin, tiles across, entries per tile
  GLint front_lamp_lists = 0;    // where the lists for surfaces over the opaque depth start
  // What a draw's bounds can show to add nothing (left_out): a point's view depth is the dot product of
  // `view_depth` with (x, y, z, 1); past `shadow_reach` every sun's shadow lookup finds it lit, and
  // within `fog_clear` of `eye` the fog covers none of it (negative: everywhere some). Only where
  // every shaded point lies on its triangle (`points_on_triangles`: one sample a pixel).
  glm::vec4 view_depth{0.0f};
  float shadow_reach = std::numeric_limits<float>::infinity();
  glm::vec3 eye{0.0f};
  float fog_clear = -1.0f;
  bool points_on_triangles = false;
};

// The view depth past which every shadowed sun of the camera's block finds a shaded point lit: its
// last cascade's far bound (the lookup picks no cascade beyond it), the farthest over the suns; none
// (infinity) when no sun casts shadows.
float shadow_reach(const gl::LightsBlock& lights) {
  float reach = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < lights.counts.x; ++i) {
    const gl::DirectionalLightBlock& d = lights.directional[i];
    if (d.shadow.w < 0.0f) continue;
    const int cascades = std::clamp(static_cast<int>(d.shadow.z), 1, static_cast<int>(kMaxCascades));
    reach = std::max(reach, d.cascade_far[cascades - 1]);
  }
  return reach == -std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::infinity() : reach;
}

// The margin a draw's bounds keep from a bound they are tested against (left_out), a share of the bound:
// it covers rounding, the rasteriser's snapping of corners and coarser levels' strays.
constexpr float kBoundsSlack = 0.01f;

// Whether every point of a sphere lies past view depth `reach`, a point's view depth being the dot
// product of `view_depth` with (x, y, z, 1).
bool past_depth(const glm::vec4& view_depth, float reach, const Sphere& b) {
  return glm::dot(glm::vec3(view_depth), b.centre) + view_depth.w - b.radius * glm::length(glm::vec3(view_depth)) >=
         reach * (1.0f + kBoundsSlack);
}

// The features of the forward program for the copies `items[0 .. count)` drawn together that their
// bounds show to add exactly nothing at any point they shade (a software rasteriser runs a feature's
// code for every pixel of a draw compiled with it, however far the draw lies): the suns' shadow
// lookups when every point lies past `shadow_reach`, and the fog (linear) when every point lies within
// `fog_clear` (then it covers nothing). A copy's bounds are its visible clusters' spheres, or its own
// sphere, kept kBoundsSlack off the bound. Skinned copies (posed away from their spheres) and material
// code that may move the point or reads the fog keep both.
gl::Features left_out(const RendererState& s, const PassFeatures& pass, const Prepared* const* items,
                      std::size_t count) {
  if (!pass.points_on_triangles) return 0u;
  const Prepared& first = *items[0];
  const ExtensionEntry* ext = first.material->extension ? extension_entry(s, first.material->extension->id.value) : nullptr;
  if (first.vertex_stage || (ext && !ext->keeps_point)) return 0u;
  bool past = std::isfinite(pass.shadow_reach);
  // Where the occludable light is written, the fog's share of it is worked out as a difference, which
  // rounds: those draws keep the fog.
  bool clear = pass.fog_clear > 0.0f && !pass.occludable_light && !(ext && ext->names_fog);
  const auto test = [&](const Sphere& b) {
    past = past && past_depth(pass.view_depth, pass.shadow_reach, b);
    clear = clear && glm::length(b.centre - pass.eye) + b.radius <= pass.fog_clear * (1.0f - kBoundsSlack);
  };
  for (std::size_t k = 0; k < count && (past || clear); ++k) {
    const Prepared& p = *items[k];
    if (p.skinned) return 0u;
    if (p.sphere_count == 0) {
      test(p.sphere);
    } else {
      for (std::uint32_t c = 0; c < p.sphere_count; ++c) test(s.lists.cluster_spheres[p.first_sphere + c]);
    }
  }
  constexpr gl::Features kFogs = kFog | kFogExponential | kFogExponentialSquared | kFogAtmospheric | kFogLight;
  return (past ? kShadows | kShadowOneTap : 0u) | (clear ? kFogs : 0u);
}

// Whether some point or spot light of the camera's reaches into a sphere.
bool lamp_reaches(const gl::LightsBlock& lights, const Sphere& sphere) {
  for (int i = 0; i < lights.counts.y; ++i) {
    const gl::PointLightBlock& l = lights.points[i];
    const float reach = 1.0f / std::sqrt(l.color_inverse_range_squared.w) + sphere.radius;
    const glm::vec3 d = sphere.centre - glm::vec3(l.position_cone_scale);
    if (glm::dot(d, d) < reach * reach) return true;
  }
  return false;
}

bool glowing(const StandardMaterial& m) {
  return m.emissive.r > 0.0f || m.emissive.g > 0.0f || m.emissive.b > 0.0f || m.emissive_texture.has_value();
}

// The point and spot lights of the camera's block whose reach meets the sphere of one of `items` (of a
// clustered mesh, one of its visible clusters' spheres), as places in the block. Each is shaded for
// every pixel of a draw it is handed to (a software rasteriser pays for a light out of range as for one
// in range), so a draw gets only the lights that may touch it: a skyline around a lit court, one mesh
// whose sphere holds the court, takes none of the court's lamps.
void lights_reaching(const gl::LightsBlock& lights, const std::vector<Sphere>& cluster_spheres,
                     const Prepared* const* items, std::size_t count, std::vector<std::int32_t>& out) {
  out.clear();
  const auto meets = [](const Sphere& sphere, glm::vec3 at, float range) {
    const float reach = range + sphere.radius;
    const glm::vec3 d = sphere.centre - at;
    return glm::dot(d, d) < reach * reach;
  };
  for (int i = 0; i < lights.counts.y; ++i) {
    const gl::PointLightBlock& l = lights.points[i];
    const float range = 1.0f / std::sqrt(l.color_inverse_range_squared.w);
    const glm::vec3 at(l.position_cone_scale);
    const auto reached = [&](const Prepared& p) {
      if (p.sphere_count == 0) return meets(p.sphere, at, range);
      const auto first = cluster_spheres.begin() + p.first_sphere;
      return std::any_of(first, first + p.sphere_count, [&](const Sphere& c) { return meets(c, at, range); });
    };
    if (std::any_of(items, items + count, [&](const Prepared* p) { return reached(*p); })) out.push_back(i);
  }
}

gl::Features forward_features(const RendererState& s, const Prepared& p, const Frame& frame, const PassFeatures& pass,
                              bool lightmapped, bool point_lit, bool fades, gl::Features left) {
  const StandardMaterial& m = *p.material;
  const ExtensionEntry* ext = m.extension ? extension_entry(s, m.extension->id.value) : nullptr;
  gl::Features f = 0;
  f |= skin_usable(*p.item, *p.mesh, frame) ? kSkinned : 0u;
  f |= m.base_color_texture ? kBaseTexture : 0u;
  f |= m.emissive_texture ? kEmissiveTexture : 0u;
  f |= m.metallic_roughness_texture ? kMetallicRoughnessTexture : 0u;
  f |= m.normal_map_texture ? kNormalMap : 0u;
  f |= (m.normal_map_texture || m.depth_map) && p.mesh->tangents ? kMeshTangents : 0u;
  f |= m.normal_map_texture && p.two_channel_normals ? kTwoChannelNormalMap : 0u;
  f |= m.depth_map ? kParallax : 0u;
  f |= m.texture_uvs == TextureUvSets{} ? kFirstCoordinates : 0u;
  f |= p.mesh->colors || (ext && ext->names_vertex_colors) ? kVertexColors : 0u;
  f |= m.occlusion_texture ? kOcclusionTexture : 0u;
  f |= m.occlusion_texture && m.occlusion_texture == m.metallic_roughness_texture &&
               m.texture_uvs.occlusion == m.texture_uvs.metallic_roughness
           ? kOcclusionInMetallicRoughness
           : 0u;
  // Without them both terms add exactly nothing: a software rasteriser runs either branch of a
  // condition for every pixel, so they are compiled in only where they may count.
  f |= m.clearcoat > 0.0f || (ext && ext->names_clearcoat) ? kClearcoat : 0u;
  f |= m.diffuse_transmission > 0.0f || (ext && ext->names_transmission) ? kDiffuseTransmission : 0u;
  f |= m.alpha_mode == AlphaMode::Mask ? kAlphaMask : 0u;
  f |= m.double_sided ? kDoubleSided : 0u;
  f |= fades ? kVisibilityFade : 0u;
  if (pass.fog && m.fog_enabled) {
    constexpr std::array<gl::Features, 4> kFalloffs = {0u, kFogExponential, kFogExponentialSquared, kFogAtmospheric};
    f |= kFog | kFalloffs[static_cast<std::size_t>(pass.fog_falloff)] | (pass.fog_light ? kFogLight : 0u);
  }
  f |= pass.one_sun ? kOneSun : 0u;
  f |= pass.surface_normals ? kSurfaceNormals : 0u;
  f |= pass.occludable_light ? kOccludableLight : 0u;
  if (m.unlit) return (f | kUnlit) & ~left;
  f |= pass.shadows && p.item->receives_shadows ? kShadows : 0u;
  f |= pass.shadows && p.item->receives_shadows && pass.shadow_one_tap ? kShadowOneTap : 0u;
  f |= lightmapped ? kLightmap : 0u;
  f |= pass.environment ? kEnvironment : 0u;
  f |= pass.environment_turn ? kEnvironmentTurn : 0u;
  f |= point_lit ? kPointLights : 0u;
  f |= point_lit && pass.lamp_tiles ? kLampTiles : 0u;
  f |= point_lit && pass.lamp_tiles && pass.lamp_tile_bounds ? kLampTileBounds : 0u;
  f |= pass.ambient_occlusion ? kAmbientOcclusion : 0u;
  return f & ~left;
}

GLuint forward_program(RendererState& s, const Prepared& p, gl::Features features) {
  const std::uint32_t ext = p.material->extension ? p.material->extension->id.value : 0;
  return program_for(s, {ProgramKind::Forward, extension_entry(s, ext) ? ext : 0, features});
}

// The forward program's features for the copies `items[0 .. count)` of one mesh drawn together (one
// draw of the shading pass), leaving the lamps that reach them in SceneLists::draw_lights.
gl::Features draw_features(RendererState& s, const Frame& frame, const PassFeatures& pass, const Prepared* const* items,
                           std::size_t count, bool lightmapped) {
  lights_reaching(*pass.lights, s.lists.cluster_spheres, items, count, s.lists.draw_lights);
  return forward_features(s, *items[0], frame, pass, lightmapped, !s.lists.draw_lights.empty(), any_fading(items, count),
                          left_out(s, pass, items, count));
}

// Draws the camera's copies `items[0 .. copies)` of one mesh from the instance list's entry `first` on:
// a clustered mesh's visible clusters, any other mesh whole.
void issue_item(RendererState& s, const Prepared* const* items, std::uint32_t first, GLsizei copies,
                ClusterRuns which = ClusterRuns::Camera) {
  const GpuMesh& mesh = *items[0]->mesh;
  if (mesh.clusters.empty()) {
    issue(s, mesh, items, first, copies);
  } else {
    issue_clustered(s, mesh, items, static_cast<std::size_t>(copies), first, which);
  }
}

// Regroups the far-to-near blended list: a run of items in one extension that batches, lying within its
// depth window of the run's farthest item, is ordered by material and mesh, each group keeping its own
// far-to-near order, so that it draws as one instanced draw per material. In place, without a buffer.
void group_blended_batches(const RendererState& s, std::vector<Prepared>& blended, glm::vec3 eye) {
  const auto extension_of = [](const Prepared& p) { return p.material->extension ? p.material->extension->id.value : 0u; };
  const auto distance = [&](const Prepared& p) { return glm::length(p.sphere.centre - eye); };
  for (std::size_t i = 0; i < blended.size();) {
    const std::uint32_t id = extension_of(blended[i]);
    const float window = id ? extension_batch_depth(s, id) : 0.0f;
    std::size_t end = i + 1;
    if (window > 0.0f) {
      const float farthest = distance(blended[i]);
      while (end < blended.size() && extension_of(blended[end]) == id && farthest - distance(blended[end]) <= window) ++end;
      std::sort(blended.begin() + static_cast<std::ptrdiff_t>(i), blended.begin() + static_cast<std::ptrdiff_t>(end),
                [&](const Prepared& a, const Prepared& b) {
                  const float da = distance(a), db = distance(b);
                  return std::tie(a.item->material.index, a.item->mesh.index, db, a.item) <
                         std::tie(b.item->material.index, b.item->mesh.index, da, b.item);
                });
    }
    i = end;
  }
}

// Whether `b` can be drawn as another copy in the same instanced draw as `a`. The shading pass keeps
// the fading copies apart (`by_fade`): a shading program that may leave out pixels tests depth after
// it shades, so whole copies drawn by it would shade what the prepass hid; depth-only draws mix them.
// The two parts of one item split at the shadows' reach (in render_camera) are two draws.
bool same_draw(const Prepared& a, const Prepared& b, const Frame& frame, bool by_fade) {
  return a.item != b.item && a.mesh == b.mesh && a.item->material == b.item->material && a.lays_depth == b.lays_depth &&
         (!by_fade || fading(a) == fading(b)) &&
         !a.item->lightmap && !b.item->lightmap &&
         a.item->receives_shadows == b.item->receives_shadows && !skin_usable(*a.item, *a.mesh, frame) &&
         !skin_usable(*b.item, *b.mesh, frame);
}

// The ambient occlusion computed from the opaque pass's depth and normals, taken from the occludable
// light that pass wrote beside the picture. Returns whether the occlusion is ready for the blended
// items to read.
bool occlude(RendererState& s, const ViewSetup& v, const AmbientOcclusion& settings) {
  if (!s.ambient_occlusion_program) {
    s.ambient_occlusion_program =
        link_program(shaders::fullscreen_vertex(), shaders::ambient_occlusion_fragment(), "ambient occlusion", s.errors);
    s.ambient_occlusion_blur_program = link_program(
        shaders::fullscreen_vertex(), shaders::ambient_occlusion_blur_fragment(), "ambient occlusion blur", s.errors);
    s.occluded_light_program =
        link_program(shaders::fullscreen_vertex(), shaders::occluded_light_fragment(), "occluded light", s.errors);
  }
  if (!s.ambient_occlusion_program || !s.ambient_occlusion_blur_program || !s.occluded_light_program) return false;

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(s.empty_vao);
  const auto half = glm::vec2(s.occlusion_size);
  glBindFramebuffer(GL_FRAMEBUFFER, s.occlusion.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(half.x), static_cast<GLsizei>(half.y));
  glUseProgram(s.ambient_occlusion_program);
  glUniform2f(0, static_cast<float>(s.size.x), static_cast<float>(s.size.y));
  glUniform4f(1, settings.radius, settings.intensity, settings.thickness,
              static_cast<float>(std::clamp(settings.samples, 1u, 64u)));
  glBindTextureUnit(0, s.depth);
  glBindTextureUnit(1, s.normals);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
  glBindFramebuffer(GL_FRAMEBUFFER, s.occlusion_blurred.framebuffer);
  glUseProgram(s.ambient_occlusion_blur_program);
  glBindTextureUnit(0, s.occlusion.colour);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;

  // The picture keeps its direct, lightmapped and emitted light; the occluded share of the rest goes.
  glBindFramebuffer(GL_FRAMEBUFFER, s.picture_framebuffer);
  glViewport(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
             static_cast<GLsizei>(v.size.y));
  glUseProgram(s.occluded_light_program);
  glUniform2f(0, static_cast<float>(s.size.x), static_cast<float>(s.size.y));
  glBindTextureUnit(0, s.occlusion_blurred.colour);
  glBindTextureUnit(1, s.occludable);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  glBlendFunc(GL_ONE, GL_ONE);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);

  glBindFramebuffer(GL_FRAMEBUFFER, s.scene_framebuffer);
  glBindTextureUnit(gl::kUnitAmbientOcclusion, s.occlusion_blurred.colour);
  glEnable(GL_DEPTH_TEST);
  return true;
}

void set_depth_bias(const StandardMaterial& m) {
  if (m.depth_bias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, m.depth_bias);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

// Above this many triangles a draw stays out of the depth prepass: a software rasteriser bins every
// triangle of every pass, and for a dense mesh (a fine ground grid, a detailed model) binning it twice
// costs more than the shading it would spare. Measured on the maps: 2,000 and 16,000 both do worse.
// Big meshes are split into clusters of this size (clusters.h), so a part of one in view takes it.
constexpr std::uint32_t kPrepassTriangles = kClusterTriangles;

// Fewer screen pixels a triangle than this, over the item's sphere as the camera sees it, and an item
// stays out of the depth prepass (unless it takes lamp lists, below). With the pixels spread over all
// of a software rasteriser's threads, binning a field of small or far meshes once more costs the thread
// that issues the draws more than the shading it spares the others; the prepass pays where surfaces
// are big on screen for their triangles (the ground, walls, near trunks). Measured on the forest's and
// the maps' views: 100 keeps twice the triangles for hardly less shading; 1,000 or none at all shade
// more where a map's walls hide much.
constexpr float kPrepassPixels = 300.0f;

// A cluster whose sphere spans fewer pixels across than this is left out of a perspective view.
constexpr float kSubPixel = 1.0f;

// Whether an opaque item shades the depth the prepass laid for it, so it can take that depth's lamp
// lists: the prepass leaves out masked items (their depth depends on their texture, and they take
// the front lists always), items placed by a vertex stage of their own, unlit items (they read no
// lamp, and shading them costs hardly more than their depth, while binning them twice costs the main
// thread their vertices; drawn first, they still hide what lies behind them from the lit ones, and the
// tiles' lists no longer reach out to an unlit sky's depth) and dense meshes, unless the camera lists
// its lamps by tile and some lamp reaches the item: one drawn over no laid depth takes in each tile
// the lamps of the whole column in front of it, which costs every one of its pixels far more than
// binning it twice (a skyline around a lit court). One that no lamp reaches (unlit, or
// beyond every lamp's range) reads no lists, and binning it once spares the main thread its vertices.
// Of the rest, only those covering at least kPrepassPixels a triangle (`pixels`, on screen) lay depth,
// unless the pass writes the surfaces' normals and occludable light beside their colour for ambient
// occlusion (`occlusion`): every surface drawn over another then writes all three targets again, and
// the small ones lay depth too.
template <typename PointLit>
bool lays_depth(const Prepared& p, float pixels, bool occlusion, bool lamp_lists, const PointLit& point_lit) {
  if (p.material->alpha_mode == AlphaMode::Mask || p.vertex_stage || p.material->unlit) return false;
  if (p.mesh->mode != GL_TRIANGLES) return true;
  if (lamp_lists && point_lit(p)) return true;
  return p.triangles <= kPrepassTriangles &&
         (occlusion || pixels >= kPrepassPixels * static_cast<float>(std::max(p.triangles, 1u)));
}

// The screen pixels a sphere covers for the camera, at most the viewport's: its disc's area, a
// perspective one's as seen from its distance (the whole viewport from within it) by the view's
// `pixels_per_radian`.
float screen_pixels(const ViewSetup& v, float pixels_per_radian, glm::vec3 eye, const Sphere& sphere) {
  const float viewport = static_cast<float>(v.size.x) * static_cast<float>(v.size.y);
  float across = 0.0f;  // the disc's radius in pixels
  if (v.perspective) {
    const float distance = glm::length(sphere.centre - eye);
    if (distance <= sphere.radius) return viewport;
    across = sphere.radius / distance * pixels_per_radian;
  } else {
    across = sphere.radius * static_cast<float>(v.size.y) / std::max(v.height, 1e-6f);
  }
  return std::min(std::numbers::pi_v<float> * across * across, viewport);
}

// The depth of the opaque items that lay it (above) before their shading: the shading pass then runs
// (depth greater or equal) once per pixel instead of once per overlapping surface, which is most of a
// software rasteriser's frame. The others are drawn first in the shading pass, testing and writing
// depth as they shade, so what lies behind them fails the test too.
// All or nothing: while a shading program of these items is not built yet (a program budget), the
// camera draws without it, so no item leaves depth where it draws no colour. The depth programs
// (plain, skinned, fading) are small and built at once, outside the budget.
bool depth_prepass(RendererState& s, const AssetRefs& assets, const Frame& frame, const PassFeatures& pass,
                   const std::vector<Prepared>& opaque) {
  std::vector<const Prepared*>& order = s.lists.order;
  order.clear();
  for (const Prepared& p : opaque) {
    if (p.lays_depth) order.push_back(&p);
  }
  if (order.empty()) return false;
  for (std::size_t i = 0; i < order.size();) {
    const Prepared& p = *order[i];
    std::size_t end = i + 1;
    while (end < order.size() && same_draw(p, *order[end], frame, false)) ++end;
    const GLuint lightmap = p.item->lightmap ? texture_for(s, assets.images, p.item->lightmap->image) : 0u;
    const bool fades = any_fading(&order[i], end - i);
    if (!program_now(s, {ProgramKind::Shadow, 0, depth_features(p, frame, fades)})) return false;
    // By the copies the shading pass draws together (the fading ones apart): its programs.
    for (std::size_t k = i; k < end;) {
      std::size_t group = k + 1;
      while (group < end && same_draw(*order[k], *order[group], frame, true) &&
             order[group]->item->drawn_last == order[k]->item->drawn_last) {
        ++group;
      }
      if (!forward_program(s, *order[k], draw_features(s, frame, pass, &order[k], group - k, lightmap != 0))) return false;
      k = group;
    }
    i = end;
  }
  const std::uint32_t first = append_instances(s, order);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  PassBindings bound;
  for (std::size_t i = 0; i < order.size();) {
    const Prepared& p = *order[i];
    std::size_t end = i + 1;
    while (end < order.size() && same_draw(p, *order[end], frame, false)) ++end;
    use_program(bound, program_for(s, {ProgramKind::Shadow, 0, depth_features(p, frame, any_fading(&order[i], end - i))}));
    set_cull(*p.material);
    set_depth_bias(*p.material);
    set_draw_uniforms(bound, *p.item, 0.0f);
    issue_item(s, &order[i], first + static_cast<std::uint32_t>(i), static_cast<GLsizei>(end - i),
               ClusterRuns::Prepass);
    i = end;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_GEQUAL);
  return true;
}

// Names the picture's second target (the surfaces' normals) and with three `targets` its third (their
// occludable light) among the draw buffers for the opaque shading pass, clearing the camera's
// viewport of them first; one target takes them out again.
void write_surfaces(RendererState& s, const ViewSetup& v, GLsizei targets) {
  constexpr GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
  glNamedFramebufferDrawBuffers(s.hdr_framebuffer, targets, all);
  if (targets == 1) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
            static_cast<GLsizei>(v.size.y));
  const float far_normal[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  glClearBufferfv(GL_COLOR, 1, far_normal);
  const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (targets == 3) glClearBufferfv(GL_COLOR, 2, none);
  glDisable(GL_SCISSOR_TEST);
}

void draw_items(RendererState& s, const AssetRefs& assets, const Frame& frame, const std::vector<Prepared>& list,
                bool blended, const PassFeatures& pass) {
  std::vector<const Prepared*>& order = s.lists.order;
  order.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) order[i] = &list[i];
  const std::uint32_t first = append_instances(s, order);
  PassBindings bound;
  for (std::size_t i = 0; i < list.size();) {
    const Prepared& p = list[i];
    std::size_t end = i + 1;
    while (end < list.size() && same_draw(p, list[end], frame, true)) ++end;
    const std::size_t start = i;
    i = end;
    const StandardMaterial& m = *p.material;
    const GLuint lightmap = p.item->lightmap ? texture_for(s, assets.images, p.item->lightmap->image) : 0u;
    const gl::Features features = draw_features(s, frame, pass, &order[start], end - start, lightmap != 0);
    const std::vector<std::int32_t>& lamps = s.lists.draw_lights;
    const GLuint program = forward_program(s, p, features);
    for (std::size_t k = start; k < end; ++k) {
      const auto index = static_cast<std::size_t>(list[k].item - frame.items.data());
      if (index >= s.item_draws.size()) continue;
      ItemDraw& state = s.item_draws[index];
      if (!program) {
        state = ItemDraw::WaitingForProgram;
      } else if (state == ItemDraw::NotDrawn) {
        state = ItemDraw::Drawn;
      }
    }
    if (!program) continue;
    if (use_program(bound, program) && (features & kAmbientOcclusion)) {
      glUniform2f(6, static_cast<float>(s.size.x), static_cast<float>(s.size.y));
    }
    bind_material(s, assets, p, bound);
    set_cull(m);
    set_blend(m.alpha_mode);
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    set_depth_bias(m);
    float lightmap_exposure = 0.0f;
    if (lightmap) {
      bind_unit(bound, gl::kUnitLightmap, lightmap);
      lightmap_exposure = p.item->lightmap->exposure;
    }
    set_draw_uniforms(bound, *p.item, lightmap_exposure);
    if (features & kLampTiles) {
      // The opaque lists hold the lights reaching the depth the prepass laid: only surfaces that laid
      // it take them; the others (masked, placed by their own vertex stage, blended), drawn over it,
      // take the front lists.
      glUniform4iv(136, 1, glm::value_ptr(pass.lamp_tile_grid));
      glUniform1i(137, !blended && p.lays_depth ? 0 : pass.front_lamp_lists);
    }
    if ((features & kPointLights) && (!(features & kLampTiles) || (features & kLampTileBounds))) {
      glUniform1i(7, static_cast<GLint>(lamps.size()));
      glUniform1iv(8, static_cast<GLsizei>(lamps.size()), lamps.data());
    }
    issue_item(s, &order[start], first + static_cast<std::uint32_t>(start), static_cast<GLsizei>(end - start));
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
}

// The screen tiles of a camera's lamp lists.
struct LampListGrid {
  glm::uvec2 tiles{0, 0};
  glm::ivec4 grid{0};       // viewport origin, tiles across, entries per list
  std::size_t entries = 0;  // of one kind of list (opaque or front) over all the tiles
};

LampListGrid lamp_list_grid(const RendererState& s, const ViewSetup& v, const gl::LightsBlock& lights) {
  LampListGrid g;
  const int head = s.samples > 1 ? 3 : 1;  // the count, then multisampled the list's view-depth bounds
  g.tiles = (v.size + (kLampTile - 1)) / kLampTile;
  g.grid = glm::ivec4(static_cast<int>(v.origin.x), static_cast<int>(v.origin.y), static_cast<int>(g.tiles.x),
                      head + lights.counts.y);
  g.entries = static_cast<std::size_t>(g.tiles.x) * g.tiles.y * static_cast<std::size_t>(g.grid.w);
  return g;
}

// Whether the camera's opaque draws can take their lamps from per-tile lists: some point or spot light
// in view, and both kinds of list within what a buffer texture holds. Builds the listing program for
// the scene target's depth.
bool lamp_tiles_possible(RendererState& s, const ViewSetup& v, const gl::LightsBlock& lights) {
  if (lights.counts.y == 0) return false;
  if (2 * lamp_list_grid(s, v, lights).entries > static_cast<std::size_t>(s.max_texture_buffer)) return false;
  const bool multisampled = s.samples > 1;
  GLuint& program = s.lamp_tiles_programs[multisampled ? 1 : 0];
  if (!program) program = link_compute(shaders::lamp_tiles_compute(multisampled), "lamp tiles", s.errors);
  return program != 0;
}

// Adds the lamps of a camera's lists, just made, to the frame's count (read back: profiling only).
void count_lamp_lists(RendererState& s, const LampListGrid& g) {
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  std::vector<GLint> lists(2 * g.entries);
  glGetNamedBufferSubData(s.lamp_tiles_buffer, 0, static_cast<GLsizeiptr>(lists.size() * sizeof(GLint)), lists.data());
  const std::size_t tiles = static_cast<std::size_t>(g.tiles.x) * g.tiles.y, step = static_cast<std::size_t>(g.grid.w);
  s.lamp_list_count.tiles += tiles;
  for (std::size_t t = 0; t < tiles; ++t) {
    s.lamp_list_count.opaque += static_cast<std::uint64_t>(std::max(lists[t * step], 0));
    s.lamp_list_count.front += static_cast<std::uint64_t>(std::max(lists[g.entries + t * step], 0));
  }
}

// Lists, for every screen tile of the viewport, the point and spot lights reaching the opaque depth
// laid in it (the prepass's, over every sample of a multisampled target) and those reaching what lies
// before it; gives the pass the grid the shading programs read them with.
void list_lamp_tiles(RendererState& s, const ViewSetup& v, const gl::LightsBlock& lights, PassFeatures& pass) {
  const bool multisampled = s.samples > 1;
  const LampListGrid g = lamp_list_grid(s, v, lights);
  const auto entries = static_cast<GLint>(g.entries);
  const auto bytes = static_cast<GLsizeiptr>(2 * g.entries * sizeof(GLint));
  if (bytes > s.lamp_tiles_capacity) {
    glDeleteBuffers(1, &s.lamp_tiles_buffer);
    glCreateBuffers(1, &s.lamp_tiles_buffer);
    glNamedBufferStorage(s.lamp_tiles_buffer, bytes, nullptr, 0);
    s.lamp_tiles_capacity = bytes;
    glDeleteTextures(1, &s.lamp_lists);
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &s.lamp_lists);
    glTextureBuffer(s.lamp_lists, GL_R32I, s.lamp_tiles_buffer);
  }
  glUseProgram(s.lamp_tiles_programs[multisampled ? 1 : 0]);
  glUniform4iv(0, 1, glm::value_ptr(g.grid));
  glUniform3i(1, static_cast<GLint>(v.size.x), static_cast<GLint>(v.size.y), entries);
  glBindTextureUnit(0, multisampled ? s.ms_depth : s.depth);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, gl::kBindLampTiles, s.lamp_tiles_buffer);
  if (s.pixels) {  // the lists only shade pixels
    glDispatchCompute((g.tiles.x + 7) / 8, g.tiles.y, 1);  // eight tiles a work group
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);  // the shading programs fetch the lists as texels
  }
  glBindTextureUnit(0, 0);
  glBindTextureUnit(gl::kUnitLampLists, s.lamp_lists);
  if (s.stage_timing && s.pixels) count_lamp_lists(s, g);
  pass.lamp_tile_grid = g.grid;
  pass.front_lamp_lists = entries;
}

// The directional lights that reach a camera: those sharing a render layer with it.
void suns_for(const Frame& frame, RenderLayers layers, std::vector<const DirectionalLight*>& suns) {
  suns.clear();
  for (const DirectionalLight& l : frame.directional_lights) {
    if ((l.layers & layers) != 0 && suns.size() < kMaxDirectionalLights) suns.push_back(&l);
  }
}

// A point or spot light lights nothing past its range: one whose sphere of reach lies wholly outside
// the camera's view volume adds nothing to the picture, and leaving it out spares every shaded pixel
// its test (and leaves room under kMaxPointLights for the lights that count).
gl::LightsBlock lights_block(const Frame& frame, const std::vector<const DirectionalLight*>& suns,
                             RenderLayers layers, const Planes& view_volume) {
  gl::LightsBlock b{};
  const Color& a = frame.ambient.color;
  b.ambient = {a.r * frame.ambient.brightness, a.g * frame.ambient.brightness, a.b * frame.ambient.brightness, 1.0f};
  const std::size_t dirs = suns.size();
  for (std::size_t i = 0; i < dirs; ++i) {
    const DirectionalLight& l = *suns[i];
    b.directional[i].color = {l.color.r * l.illuminance, l.color.g * l.illuminance, l.color.b * l.illuminance, 1.0f};
    b.directional[i].direction_to_light = glm::vec4(-glm::normalize(l.direction), 0.0f);
    b.directional[i].shadow = {0.0f, 0.0f, 0.0f, -1.0f};
  }
  constexpr float kFourPi = 4.0f * 3.14159265358979f;
  std::size_t lamps = 0;
  for (const PointLight& l : frame.point_lights) {
    if (lamps == kMaxPointLights) break;
    if ((l.layers & layers) == 0 || !sphere_reaches_view(view_volume, l.position, std::max(l.range, 1e-4f))) continue;
    const float k = l.intensity / kFourPi;
    gl::PointLightBlock& block = b.points[lamps++];
    block.position_cone_scale = glm::vec4(l.position, 0.0f);
    const float range = std::max(l.range, 1e-4f);
    block.color_inverse_range_squared = {l.color.r * k, l.color.g * k, l.color.b * k, 1.0f / (range * range)};
    block.spot_direction = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  for (const SpotLight& l : frame.spot_lights) {
    if (lamps == kMaxPointLights) break;
    if ((l.layers & layers) == 0 || !sphere_reaches_view(view_volume, l.position, std::max(l.range, 1e-4f))) continue;
    const float k = l.intensity / kFourPi;
    const float range = std::max(l.range, 1e-4f);
    gl::PointLightBlock& block = b.points[lamps++];
    const float cos_outer = std::cos(l.outer_angle);
    const float scale = 1.0f / std::max(std::cos(l.inner_angle) - cos_outer, 1e-4f);
    block.position_cone_scale = glm::vec4(l.position, scale);
    block.color_inverse_range_squared = {l.color.r * k, l.color.g * k, l.color.b * k, 1.0f / (range * range)};
    block.spot_direction = glm::vec4(glm::normalize(l.direction), -cos_outer * scale);
    block.spot_params = {scale, -cos_outer * scale, 0.0f, 0.0f};
  }
  b.counts = {static_cast<int>(dirs), static_cast<int>(lamps), 0, 0};
  return b;
}

// The part of the viewport (origin and size in GL pixels) where an opaque surface smooth enough to
// reflect may show: the screen bounds of those items' boxes, cut at the near plane; none when no such
// item is in view. A software rasteriser pays for every pixel a full-screen pass covers, and the
// reflections cost most of their pass where nothing reflects (the sky above a smooth floor).
std::optional<glm::uvec4> reflecting_area(const ViewSetup& v, const std::vector<Prepared>& opaque, float threshold) {
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  const auto add = [&](const glm::vec3& eye_point) {
    const glm::vec4 clip = v.projection * glm::vec4(eye_point, 1.0f);
    const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(v.size);
    low = glm::min(low, pixel);
    high = glm::max(high, pixel);
  };
  for (const Prepared& p : opaque) {
    // As the shading pass packs it for the rays (a roughness texture is not read there).
    if (p.material->unlit || std::clamp(p.material->perceptual_roughness, 0.0f, 0.999f) > threshold) continue;
    if (p.skinned) return glm::uvec4(v.origin, v.size);  // posed away from its box
    std::array<glm::vec3, 8> corners;
    const glm::mat4 to_eye = v.view * p.item->world;
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 sign((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
      corners[k] = glm::vec3(to_eye * glm::vec4(p.mesh->centre + sign * p.mesh->half_extent, 1.0f));
    }
    const float cut = -v.near;  // the camera looks along -z
    for (int k = 0; k < 8; ++k) {
      if (corners[k].z <= cut) add(corners[k]);
      for (const int bit : {1, 2, 4}) {  // the box's edges, each once, cut where they cross the near plane
        if (k & bit) continue;
        const glm::vec3 a = corners[k], b = corners[k | bit];
        if ((a.z <= cut) != (b.z <= cut)) add(glm::mix(a, b, (cut - a.z) / (b.z - a.z)));
      }
    }
  }
  // A pixel's margin for rounding; the rest of the viewport holds nothing that reflects.
  low = glm::max(glm::floor(low) - 1.0f, glm::vec2(0.0f));
  high = glm::min(glm::ceil(high) + 1.0f, glm::vec2(v.size));
  if (!(low.x < high.x && low.y < high.y)) return std::nullopt;
  return glm::uvec4(v.origin + glm::uvec2(low), glm::uvec2(high - low));
}

void draw_skybox(RendererState& s, const AssetRefs& assets, const Skybox& sky) {
  const GLuint cube = texture_for(s, assets.images, sky.image, GL_TEXTURE_CUBE_MAP);
  if (!cube) return;
  if (!s.skybox_program) {
    s.skybox_program = link_program(shaders::skybox_vertex(), shaders::skybox_fragment(), "skybox", s.errors);
    if (!s.skybox_program) return;
  }
  glUseProgram(s.skybox_program);
  glUniform1f(0, sky.brightness);
  glBindTextureUnit(0, cube);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GEQUAL);  // only where the depth is still the cleared 0 (nothing drawn)
  glBindVertexArray(s.empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.draw_calls;
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_TRUE);
}

// Whether a picture the item draws with waits for its upload (under an upload budget): the item is
// left out until it has them all.
bool pictures_wait(RendererState& s, const AssetRefs& assets, const DrawItem& item, const StandardMaterial& m) {
  bool waits = item.lightmap && image_waits(s, assets.images, item.lightmap->image);
  for_each_image(m, [&](Handle<Image> image) { waits = image_waits(s, assets.images, image) || waits; });
  return waits;
}

}  // namespace

void prepare_items(RendererState& s, const AssetRefs& assets, const Frame& frame) {
  std::vector<Prepared>& prepared = s.lists.prepared;
  std::vector<CullItem>& cull = s.lists.cull;
  std::vector<Prepared>& casters = s.lists.casters;
  prepared.clear();
  cull.clear();
  casters.clear();
  const bool paced = s.uploads.budget.has_value();
  prepare_mesh_uploads(s, assets.meshes, frame.items);
  for (const DrawItem& item : frame.items) {
    const GpuMesh* mesh = mesh_for(s, assets.meshes, item.mesh);
    const StandardMaterial* material = assets.materials.get(item.material);
    if (paced && material && pictures_wait(s, assets, item, *material)) continue;
    if (!mesh || !material || mesh->count == 0) continue;
    const GpuMaterial* gpu_material = material_for(s, assets.materials, item.material);
    // Skinned items move away from their bind pose: they are never culled, and their sphere (for the
    // shadow range and the blending order) comes from their joints.
    const bool skinned = skin_usable(item, *mesh, frame);
    const ClusteredPart* part = nullptr;
    if (item.part) {
      if (skinned || *item.part >= mesh->parts.size()) continue;
      part = &mesh->parts[*item.part];
    }
    const Sphere sphere = skinned ? skinned_sphere(*mesh, frame, *item.skin)
                          : part  ? world_sphere((part->low + part->high) * 0.5f, glm::length(part->high - part->low) * 0.5f, item.world)
                                  : world_sphere(*mesh, item.world);
    Prepared p{&item, mesh, gpu_material, material, sphere, skinned};
    p.first_cluster = part ? part->first_cluster : 0u;
    p.cluster_count = part ? part->cluster_count : static_cast<std::uint32_t>(mesh->clusters.size());
    p.vertex_stage = material->extension && extension_has_vertex(s, material->extension->id.value);
    if (material->normal_map_texture) {
      const Image* normals = assets.images.get(*material->normal_map_texture);
      p.two_channel_normals = normals && normals->format == TextureFormat::Rg8Unorm;
    }
    if (item.casts_shadows && !transparent(material->alpha_mode) && !p.vertex_stage) casters.push_back(p);
    prepared.push_back(p);
    cull.push_back({sphere.centre, sphere.radius, item.layers, !skinned && item.frustum_culled});
  }
  s.mesh_work.clear();  // what no upload took is made again when asked
}

namespace {

// The world boxes of the camera's shadow receivers (its opaque and blended lit items that receive
// them), where its shadows are read; none when they may be read off them: in its volumetric fog, by
// full-screen passes (which see the last camera's maps), or on an item whose material places its
// vertices itself.
const std::vector<WorldBox>* shadow_receivers(RendererState& s, const Frame& frame, const Camera& camera) {
  if (camera.volumetric_fog || !frame.passes.empty()) return nullptr;
  std::vector<WorldBox>& boxes = s.lists.receivers;
  boxes.clear();
  for (const std::vector<Prepared>* list : {&s.lists.opaque, &s.lists.blended}) {
    for (const Prepared& p : *list) {
      if (!p.item->receives_shadows || p.material->unlit) continue;
      if (p.vertex_stage) return nullptr;
      boxes.push_back(world_box(p));
    }
  }
  return &boxes;
}

}  // namespace

void render_camera(RendererState& s, const AssetRefs& assets, const Frame& frame, const Camera& camera) {
  ViewSetup v = view_setup(camera, s.size);
  if (v.size.x == 0 || v.size.y == 0) return;
  const glm::mat4 unjittered_view_proj = v.projection * v.view;
  v.projection = temporal_jitter(s, camera, v.size) * v.projection;
  const Planes planes = frustum_planes(v.cull_projection * v.view);

  // The camera's lists live in the renderer's state: a steady frame refills them without allocating.
  std::vector<Prepared>& opaque = s.lists.opaque;
  std::vector<Prepared>& blended = s.lists.blended;
  std::vector<Prepared>& casters = s.lists.camera_casters;
  opaque.clear();
  blended.clear();
  const glm::vec3 eye(camera.world[3]);
  // A visibility range is measured from this camera in all its passes, its shadow cascades too.
  const auto fade_for = [&eye](const Prepared& p) {
    const DrawItem& item = *p.item;
    if (!item.visibility_range) return 1.0f;
    const glm::vec3 at = item.visibility_range->use_box ? p.sphere.centre : glm::vec3(item.world[3]);
    return visibility_fade(*item.visibility_range, glm::length(at - eye));
  };
  casters.clear();
  for (const Prepared& frame_caster : s.lists.casters) {
    Prepared p = frame_caster;
    p.fade = fade_for(p);
    if (p.fade > 0.0f) casters.push_back(p);
  }
  s.lists.ranges.clear();
  std::vector<Sphere>& cluster_spheres = s.lists.cluster_spheres;
  cluster_spheres.clear();
  // A perspective camera leaves out the clusters smaller than a pixel, unless they glow: a bright
  // speck still shows.
  const float pixels_per_radian = v.perspective ? static_cast<float>(v.size.y) / (2.0f * std::tan(v.fov_y * 0.5f)) : 0.0f;
  const ClusterView cluster_view{eye, 0, level_scale(v), &planes};
  bool glows = false;
  const auto kept = [&](glm::vec3 centre, float radius, float distance) {
    if (v.perspective && !glows && 2.0f * radius * pixels_per_radian < kSubPixel * distance) return false;
    return sphere_visible(planes, centre, radius);
  };
  const auto seen = [&](glm::vec3 centre, float radius, float distance) {
    if (!kept(centre, radius, distance)) return false;
    cluster_spheres.push_back(Sphere{centre, radius});
    return true;
  };
  list_view_items(s.lists.cull, planes, camera.layers, s.lists.view_items);
  for (const std::uint32_t i : s.lists.view_items) {
    Prepared p = s.lists.prepared[i];
    p.fade = fade_for(p);
    if (p.fade <= 0.0f) continue;
    p.triangles = static_cast<std::uint32_t>(p.mesh->count / 3);
    if (!p.mesh->clusters.empty()) {
      glows = glowing(*p.material);
      p.first_sphere = static_cast<std::uint32_t>(cluster_spheres.size());
      p.triangles = visible_clusters(p, cluster_view, seen, s.lists.ranges, p.first_range, p.range_count);
      p.sphere_count = static_cast<std::uint32_t>(cluster_spheres.size()) - p.first_sphere;
      if (p.triangles == 0) continue;
    }
    (transparent(p.material->alpha_mode) ? blended : opaque).push_back(p);
  }

  if (!frame.joints.empty()) {
    const auto bytes = static_cast<GLsizeiptr>(frame.joints.size() * sizeof(glm::mat4));
    if (bytes > s.joints_capacity) {
      glDeleteBuffers(1, &s.joints_buffer);
      glCreateBuffers(1, &s.joints_buffer);
      glNamedBufferStorage(s.joints_buffer, bytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
      s.joints_capacity = bytes;
    }
    glNamedBufferSubData(s.joints_buffer, 0, bytes, frame.joints.data());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, gl::kBindJoints, s.joints_buffer);
  }

  std::vector<const DirectionalLight*>& suns = s.lists.suns;
  suns_for(frame, camera.layers, suns);
  gl::LightsBlock lights = lights_block(frame, suns, camera.layers, planes);
  // A camera that sees no shadow receiver (an overlay of unlit quads, say) costs no shadow maps.
  const auto receives = [](const Prepared& p) { return p.item->receives_shadows && !p.material->unlit; };
  end_stage(s, FrameStage::Lists);
  if (std::any_of(opaque.begin(), opaque.end(), receives) || std::any_of(blended.begin(), blended.end(), receives)) {
    s.pass = DrawPass::Shadow;
    render_shadows(s, assets, frame, v, camera, casters, shadow_receivers(s, frame, camera), suns, lights);
    s.pass = DrawPass::Shading;
  }
  end_stage(s, FrameStage::Shadow);
  glNamedBufferSubData(s.lights_block, 0, sizeof(gl::LightsBlock), &lights);
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kBindLights, s.lights_block);
  glBindTextureUnit(gl::kUnitLampRecords, s.lamp_records);

  float env_intensity = 0.0f, env_mips = 0.0f;
  if (camera.environment) {
    const GLuint diffuse = texture_for(s, assets.images, camera.environment->diffuse, GL_TEXTURE_CUBE_MAP);
    const GLuint specular = texture_for(s, assets.images, camera.environment->specular, GL_TEXTURE_CUBE_MAP);
    const Image* spec_image = assets.images.get(camera.environment->specular);
    if (diffuse && specular && spec_image && spec_image->dimension == ImageDimension::Cube) {
      glBindTextureUnit(gl::kUnitEnvDiffuse, diffuse);
      glBindTextureUnit(gl::kUnitEnvSpecular, specular);
      env_intensity = camera.environment->intensity;
      env_mips = static_cast<float>(spec_image->generate_mips && spec_image->mip_levels == 1
                                        ? full_chain(spec_image->size)
                                        : spec_image->mip_levels);
    }
  }
  if (env_intensity == 0.0f) {
    glBindTextureUnit(gl::kUnitEnvDiffuse, s.black_cube);
    glBindTextureUnit(gl::kUnitEnvSpecular, s.black_cube);
  }
  glBindTextureUnit(gl::kUnitShadow, s.shadow_maps);
  glBindTextureUnit(gl::kUnitLightmap, s.white);

  upload_view(s, view_block(v, camera, frame, env_intensity, env_mips));
  glBindFramebuffer(GL_FRAMEBUFFER, s.scene_framebuffer);
  glViewport(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
             static_cast<GLsizei>(v.size.y));
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(v.origin.x), static_cast<GLint>(v.origin.y), static_cast<GLsizei>(v.size.x),
            static_cast<GLsizei>(v.size.y));
  glDepthMask(GL_TRUE);
  glClearDepth(0.0);  // reversed depth: 0 is infinitely far
  GLbitfield clear = GL_DEPTH_BUFFER_BIT;
  if (camera.clear != ClearMode::None) {
    const Color c = camera.clear == ClearMode::Custom ? camera.clear_color : frame.clear_color;
    // The clear colour is shown as is: it is not scaled by the exposure.
    glClearColor(c.r, c.g, c.b, c.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  glClear(clear);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);

  // Occlusion and reflections read surfaces of one sample a pixel, which the opaque shading pass
  // writes beside its colour: each item is drawn once, over the depth prepass's depth as without them.
  // The occlusion follows that pass and takes its share from the ambient and environment light the
  // pass wrote apart (a pass before the shading would draw every item once more, dense ones too);
  // the reflections then read the darkened picture.
  const bool screen_space = s.samples == 1 && !opaque.empty();
  const bool occlusion = camera.ambient_occlusion && screen_space;
  // Where no opaque surface is smooth enough to reflect, the rays have nothing to do: the shading pass
  // then writes no normals for them either.
  const std::optional<glm::uvec4> reflecting =
      camera.reflections && screen_space
          ? reflecting_area(v, opaque, camera.reflections->perceptual_roughness_threshold)
          : std::nullopt;
  const bool reflections = reflecting.has_value();
  const bool lamp_lists = !opaque.empty() && lamp_tiles_possible(s, v, lights);
  const auto point_lit = [&](const Prepared& p) {
    if (p.material->unlit) return false;
    const Prepared* one = &p;
    lights_reaching(lights, cluster_spheres, &one, 1, s.lists.draw_lights);
    return !s.lists.draw_lights.empty();
  };
  for (Prepared& p : opaque) {
    p.lays_depth = lays_depth(p, screen_pixels(v, pixels_per_radian, eye, p.sphere), occlusion, lamp_lists, point_lit);
    // A dense mesh lays depth for its lamp lists (above): where no lamp reaches, its clusters read no
    // lamp from any list, and it shades them over the depth laid behind them as the meshes left out do.
    if (p.lays_depth && p.mesh->mode == GL_TRIANGLES && !p.mesh->clusters.empty() && p.triangles > kPrepassTriangles) {
      glows = glowing(*p.material);
      const auto lit = [&](glm::vec3 centre, float radius, float distance) {
        return kept(centre, radius, distance) && lamp_reaches(lights, Sphere{centre, radius});
      };
      p.prepass_part = true;
      visible_clusters(p, cluster_view, lit, s.lists.ranges, p.prepass_first_range, p.prepass_range_count);
    }
  }

  // A clustered item read with the shadow lookup whose visible clusters lie partly past the shadows'
  // reach goes out as two draws, the clusters within it and those past it, which leave the lookup out
  // (left_out): the ground about a camera reaches far past the shadows. Not one laying only its lamps'
  // clusters' depth (its prepass runs are the whole's), nor one drawn whole whatever its bounds.
  const glm::vec4 view_depth = -glm::vec4(v.view[0][2], v.view[1][2], v.view[2][2], v.view[3][2]);
  const float reach = shadow_reach(lights);
  for (std::size_t i = 0, n = opaque.size(); s.samples == 1 && std::isfinite(reach) && i < n; ++i) {
    const Prepared whole = opaque[i];
    if (whole.sphere_count < 2 || whole.prepass_part || !whole.item->receives_shadows || !whole.item->frustum_culled ||
        whole.material->unlit || whole.skinned || whole.vertex_stage) {
      continue;
    }
    const auto past = [&](const Sphere& c) { return past_depth(view_depth, reach, c); };
    const auto first = cluster_spheres.begin() + whole.first_sphere;
    const auto beyond = static_cast<std::uint32_t>(std::count_if(first, first + whole.sphere_count, past));
    if (beyond == 0 || beyond == whole.sphere_count) continue;
    glows = glowing(*whole.material);
    std::array<Prepared, 2> parts{whole, whole};  // within the reach, past it
    for (std::size_t k = 0; k < parts.size(); ++k) {
      Prepared& part = parts[k];
      part.first_sphere = static_cast<std::uint32_t>(cluster_spheres.size());
      const auto side = [&](glm::vec3 centre, float radius, float distance) {
        if (!kept(centre, radius, distance) || past(Sphere{centre, radius}) != (k == 1)) return false;
        cluster_spheres.push_back(Sphere{centre, radius});
        return true;
      };
      part.triangles = visible_clusters(part, cluster_view, side, s.lists.ranges, part.first_range, part.range_count);
      part.sphere_count = static_cast<std::uint32_t>(cluster_spheres.size()) - part.first_sphere;
    }
    if (parts[0].triangles == 0 || parts[1].triangles == 0) continue;
    opaque[i] = parts[0];
    opaque.push_back(parts[1]);
  }

  // Opaque: the items left out of the prepass first (drawn at their own depth, they hide what lies
  // behind them from the rest), but those drawn last after all, then grouped by program and material, the fading copies of a mesh
  // after its whole ones (the copies of a mesh in a material one instanced draw); blended far to near.
  // Ties keep the frame's order (items lie in one array, so their addresses say it): in-place sorts
  // that need no working buffer.
  std::sort(opaque.begin(), opaque.end(), [](const Prepared& a, const Prepared& b) {
    const std::uint32_t ea = a.material->extension ? a.material->extension->id.value : 0;
    const std::uint32_t eb = b.material->extension ? b.material->extension->id.value : 0;
    const bool fa = fading(a), fb = fading(b);
    return std::tie(a.item->drawn_last, a.lays_depth, ea, a.item->material.index, a.item->mesh.index, fa, a.item) <
           std::tie(b.item->drawn_last, b.lays_depth, eb, b.item->material.index, b.item->mesh.index, fb, b.item);
  });
  std::sort(blended.begin(), blended.end(), [&](const Prepared& a, const Prepared& b) {
    const float da = glm::length(a.sphere.centre - eye), db = glm::length(b.sphere.centre - eye);
    return da != db ? da > db : a.item < b.item;
  });
  group_blended_batches(s, blended, eye);
  PassFeatures pass;
  pass.fog = camera.fog.has_value();
  if (camera.fog) {
    pass.fog_falloff = camera.fog->falloff;
    pass.fog_light = camera.fog->directional_light_color.a > 0.0f;
  }
  pass.one_sun = lights.counts.x == 1;
  pass.environment = env_intensity > 0.0f;
  pass.environment_turn = pass.environment && gl::turned(camera.environment->rotation);
  pass.lights = &lights;
  pass.shadows = std::any_of(lights.directional, lights.directional + lights.counts.x,
                             [](const gl::DirectionalLightBlock& d) { return d.shadow.w >= 0.0f; });
  pass.shadow_one_tap = s.shadow_one_tap;
  pass.view_depth = view_depth;
  pass.shadow_reach = reach;
  pass.eye = eye;
  pass.points_on_triangles = s.samples == 1;
  pass.surface_normals = occlusion || reflections;
  pass.occludable_light = occlusion;
  if (camera.fog && camera.fog->falloff == FogFalloff::Linear && camera.fog->end > camera.fog->start) {
    pass.fog_clear = camera.fog->start;  // nearer than its start a linear fog covers nothing
  }
  // The depth prepass checks the shading programs with the tiles' lists in, as they will be drawn.
  pass.lamp_tiles = lamp_lists;
  pass.lamp_tile_bounds = s.samples > 1;
  s.pass = DrawPass::Prepass;
  const bool prepassed = depth_prepass(s, assets, frame, pass, opaque);
  s.pass = DrawPass::Shading;
  end_stage(s, FrameStage::Prepass);
  pass.lamp_tiles = pass.lamp_tiles && prepassed;
  if (pass.lamp_tiles) list_lamp_tiles(s, v, lights, pass);
  const GLsizei targets = occlusion ? 3 : reflections ? 2 : 1;
  if (targets > 1) write_surfaces(s, v, targets);
  draw_items(s, assets, frame, opaque, false, pass);
  if (targets > 1) write_surfaces(s, v, 1);
  end_stage(s, FrameStage::Opaque);
  // Blended items leave the surfaces behind them as they are; they read the occlusion as they shade.
  pass.surface_normals = pass.occludable_light = false;
  if (prepassed) glDepthFunc(GL_GREATER);
  if (occlusion) pass.ambient_occlusion = occlude(s, v, *camera.ambient_occlusion);
  if (reflecting) reflect(s, *camera.reflections, v.origin, v.size, *reflecting);
  if (camera.skybox) draw_skybox(s, assets, *camera.skybox);
  // Blended materials whose code reads the opaque depth get a copy of it; a full-screen copy costs a
  // software rasteriser a pass, so only when one of them is drawn.
  const auto reads_depth = [&](const Prepared& p) {
    return p.material->extension && p.material->extension->reads_scene_depth &&
           extension_reads_depth(s, p.material->extension->id.value);
  };
  if (std::any_of(blended.begin(), blended.end(), reads_depth)) {
    const auto w = static_cast<GLsizei>(s.size.x), h = static_cast<GLsizei>(s.size.y);
    glBlitNamedFramebuffer(s.scene_framebuffer, s.scene_depth_framebuffer, 0, 0, w, h, 0, 0, w, h,
                           GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindTextureUnit(gl::kUnitSceneDepth, s.scene_depth);
  }
  draw_items(s, assets, frame, blended, true, pass);
  glDisable(GL_BLEND);
  end_stage(s, FrameStage::Blended);
  const EffectView effect_view{v.origin, v.size, v.projection * v.view, unjittered_view_proj};
  apply_volumetric_fog(s, camera, effect_view, suns, frame.fog_volumes);
  apply_temporal(s, camera, effect_view);
  end_stage(s, FrameStage::Effects);
}

}  // namespace render::gl
