/*
 * Builds the meshes of the procedural rifle and spawns them as child entities on the weapon layer.
 * The body comes from the BODY_PIECES table, one entity per row, while the lenses and bipod are
 * placed by loops over their own rows, and the bolt handle goes under a separate node so that it
 * can move by itself. Meshes pass through the caller's ViewMeshCache and materials are looked up
 * by ViewMaterial. Each piece is tagged ClassicPart, and magazine pieces also store their rest
 * position.
 */
#include "client/rifle/rifle_parts.h"

#include "client/figure/render_mesh.h"
#include "client/geometry/mesh.h"
#include "client/rifle/parts.h"
#include "client/rifle/pieces.h"
#include "game/figure/shapes.h"

namespace rifle {

namespace {

using enum PieceShape;
using enum ViewMaterial;
constexpr glm::vec3 ORIGIN{0.0f};
constexpr glm::vec3 RIB{0.006f, 0.014f, 0.108f};

// The sweeps of the fore-end, the barrel and the magazine, in the figure's rifle tables. The magazine's runs
// down y: its rings lie across x and z.
constexpr std::size_t FORE_END_TABLE = 0, BARREL_TABLE = 1, MAGAZINE_TABLE = 2;

// The lens pieces: a disc 0.0015 thick each side, a rim ring of that minor radius just outside the disc,
// the glint just in front of the disc.
constexpr float LENS_HALF_THICKNESS = 0.0015f, RIM_MINOR = 0.0015f, RIM_OUT = 0.002f, GLINT_OUT = 0.0017f;

// The glint strip: row centres along the diagonal, the side vertices' offset from the centre, the
// centre's brightness per row and the peak alpha.
constexpr float GLINT_STEP = 0.25f, GLINT_SLOPE = 0.82f, GLINT_X0 = -0.58f, GLINT_Y0 = -0.16f;
constexpr float GLINT_SIDE = 0.06363001f, GLINT_ALPHA = 0.65f;
// The zeros at both ends fade the strip out lengthwise. The array's length also sets the number of
// rows in the mesh.
constexpr std::array<float, 5> GLINT_BRIGHTNESS = {0.0f, 0.65f, 1.0f, 0.65f, 0.0f};

// A bipod leg: a cylinder tilted back, a rubber foot and a clamp ring.
constexpr float LEG_RADIUS = 0.012f, LEG_HALF_HEIGHT = 0.08f;
const glm::quat LEG_TILT{0.96105546f, -0.27635565f, 0.0f, 0.0f};  // -0.56 rad about x
constexpr glm::vec3 LEG_AT{0.0f, -0.02f, -0.55f};
constexpr float FOOT_RADIUS = 0.018f;
constexpr glm::vec3 FOOT_AT{0.0f, -0.095f, -0.595f};
constexpr float CLAMP_MINOR = 0.004f, CLAMP_MAJOR = 0.02f;
constexpr glm::vec3 CLAMP_AT{0.0f, -0.015f, -0.5f};

void spawn_classic(ecs::ChildBuilder& parent, const render::StrongHandle<render::Mesh>& mesh,
                   const render::StrongHandle<render::StandardMaterial>& material, const math::Transform& at) {
  spawn_mesh_piece(parent, mesh, material, VIEW_LAYERS, at).insert(ClassicPart{});
}

}  // namespace

// The size column matters only for Box and Torus rows; the other shapes ignore it and carry
// ORIGIN. For a torus, x is the tube radius and y the ring radius. Keep BODY_PIECE_COUNT equal to
// the number of rows: with too few rows the array still compiles, and the rest are
// value-initialised pieces that get spawned too.
const std::array<RiflePieceRow, BODY_PIECE_COUNT> BODY_PIECES = {{
    {Body, ORIGIN, ReceiverSteel, false, ORIGIN, false},
    {Stock, ORIGIN, OlivePolymer, false, ORIGIN, false},
    {ForeEnd, ORIGIN, OliveCoat, false, ORIGIN, false},
    {Torus, {0.0065f, 0.0615f, 0.0f}, DarkFitting, true, {0.0f, 0.03f, -0.08f}, false},
    {Barrel, ORIGIN, BarrelSteel, false, ORIGIN, false},
    {ScopeTube, ORIGIN, ScopeBlack, false, ORIGIN, false},
    {Box, {0.006f, 0.018f, 0.043f}, DisplayGlow, false, {0.112f, 0.085f, 0.015f}, false},
    {Box, {0.1f, 0.006f, 0.2f}, TanPad, false, {0.0f, 0.072f, -0.32f}, false},
    {Magazine, ORIGIN, MagazineBody, false, {0.028f, -0.115f, 0.018f}, true},
    {Box, {0.098f, 0.018f, 0.135f}, MagazineSteel, false, {0.028f, -0.179f, 0.018f}, true},
    {Box, {0.094f, 0.012f, 0.02f}, MagazineSteel, false, {0.028f, -0.112f, -0.052f}, true},
    {Box, RIB, MagazineSteel, false, {0.074f, -0.088f, 0.018f}, true},
    {Box, RIB, MagazineSteel, false, {0.074f, -0.115f, 0.018f}, true},
    {Box, RIB, MagazineSteel, false, {0.074f, -0.142f, 0.018f}, true},
}};

render::Mesh piece_shape_mesh(PieceShape shape, glm::vec3 size) {
  switch (shape) {
    case Body: return figure::to_render_mesh(figure::rifle_shape_a());
    case Stock: return figure::to_render_mesh(figure::rifle_shape_b());
    case ForeEnd: return figure::to_render_mesh(figure::from_table(figure::rifle_table(FORE_END_TABLE)));
    case Barrel: return figure::to_render_mesh(figure::from_table(figure::rifle_table(BARREL_TABLE)));
    case ScopeTube: return figure::to_render_mesh(figure::rifle_shape_c());
    case Magazine: return figure::to_render_mesh(figure::from_table(figure::rifle_table(MAGAZINE_TABLE), figure::AXIS_Z));
    case BoltHandle: return figure::to_render_mesh(figure::rifle_shape_d());
    case Box: return geometry::cuboid_mesh(size);
    case Torus: return render::torus(size.x, size.y);
  }
  // Reached only for a value outside the enumerators, which gives an empty mesh.
  return {};
}

// Makes a strip of five rows of three vertices, scaled by the lens radius r and lying in the z = 0
// plane. Alpha is 0 along both sides and peaks in the centre of the middle row, so the edges blend
// away without a texture.
render::Mesh lens_glint_mesh(float r) {
  render::Mesh m;
  for (std::size_t i = 0; i < GLINT_BRIGHTNESS.size(); ++i) {
    const float c = GLINT_STEP * static_cast<float>(i);
    // The row centres climb at 45 degrees from (-0.58, -0.16) to (0.24, 0.66), in units of r. The
    // farthest side vertex is about 0.75 from the centre, so the strip stays inside the disc.
    const float d = GLINT_SLOPE * c + GLINT_X0, e = GLINT_SLOPE * c + GLINT_Y0;
    m.positions.push_back(glm::vec3(d + GLINT_SIDE, e - GLINT_SIDE, 0.0f) * r);
    m.positions.push_back(glm::vec3(d, e, 0.0f) * r);
    m.positions.push_back(glm::vec3(d - GLINT_SIDE, e + GLINT_SIDE, 0.0f) * r);
    m.colors.push_back(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    m.colors.push_back(glm::vec4(1.0f, 1.0f, 1.0f, GLINT_ALPHA * GLINT_BRIGHTNESS[i]));
    m.colors.push_back(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    for (float u : {0.0f, 0.5f, 1.0f}) m.uv0.push_back(glm::vec2(u, c));
    for (int k = 0; k < 3; ++k) m.normals.push_back(glm::vec3(0.0f, 0.0f, 1.0f));
  }
  // Five rows make four bands, and stopping at k + 1 keeps a + 5 within the 15 vertices.
  for (std::uint32_t k = 0; k + 1 < GLINT_BRIGHTNESS.size(); ++k) {
    const std::uint32_t a = 3 * k;
    // Four triangles per band, two on each side of the centre line, all counter-clockwise seen
    // from +z to agree with the normals. Reordering them would turn some faces away.
    for (std::uint32_t v : {a, a + 3, a + 1, a + 1, a + 3, a + 4, a + 1, a + 4, a + 2, a + 2, a + 4, a + 5})
      m.indices.push_back(v);
  }
  return m;
}

void spawn_rifle_body(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials) {
  for (const RiflePieceRow& row : BODY_PIECES) {
    const render::StrongHandle<render::Mesh> mesh = row.shape == Torus
                                                        ? cached_torus(cache, row.size.x, row.size.y)
                                                        : cache_mesh(cache, piece_shape_mesh(row.shape, row.size));
    // Only the torus row asks for the quarter turn, which carries local y onto z, the direction
    // the barrel runs.
    const math::Transform at = placed(row.at, row.quarter_turn_x ? ROT_X_90 : NO_TURN);
    ecs::EntityCommands piece = spawn_mesh_piece(root, mesh, materials[row.material], VIEW_LAYERS, at);
    piece.insert(ClassicPart{});
    // The rest position must be the same translation the piece is spawned at, so that a zero
    // magazine offset leaves it in place.
    if (row.magazine) piece.insert(MagazinePart{row.at});
  }
}

// The handle sits at the bolt node's origin with no turn, because bolt_part_transform already
// turns about BOLT_PIVOT; an offset here would shift the handle away from that pivot.
void spawn_bolt_handle(ecs::ChildBuilder& bolt, ViewMeshCache& cache, const ViewMaterials& materials) {
  spawn_classic(bolt, cache_mesh(cache, piece_shape_mesh(BoltHandle, ORIGIN)), materials[BrightMetal], placed(ORIGIN));
}

void spawn_lenses_and_bipod(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials) {
  for (const LensRow& lens : LENSES) {
    const glm::vec3 centre{0.0f, SCOPE_AXIS_Y, lens.z};
    spawn_classic(root, cached_cylinder(cache, lens.radius, LENS_HALF_THICKNESS), materials[LensGlass],
                  placed(centre, ROT_X_90));
    // The ring radius is the lens radius plus the tube radius, so the inside of the rim just meets
    // the edge of the disc.
    spawn_classic(root, cached_torus(cache, RIM_MINOR, lens.radius + RIM_MINOR), materials[ScopeBlack],
                  placed(centre + glm::vec3(0.0f, 0.0f, RIM_OUT * lens.facing), ROT_X_90));
    // The glint lies 0.0017 from the centre and the disc's face 0.0015, so a gap of 0.0002 keeps
    // the two surfaces from flickering through each other. Its normals point along +z, so a lens
    // facing the other way needs the half turn.
    spawn_classic(root, cache_mesh(cache, lens_glint_mesh(lens.radius)), materials[LensCoating],
                  placed(centre + glm::vec3(0.0f, 0.0f, GLINT_OUT * lens.facing), lens.facing < 0.0f ? ROT_Y_180 : NO_TURN));
  }
  // The legs differ only in x, so both ask the cache for the same mesh dimensions.
  for (float x : BIPOD_LEG_X) {
    const glm::vec3 side{x, 0.0f, 0.0f};
    spawn_classic(root, cached_cylinder(cache, LEG_RADIUS, LEG_HALF_HEIGHT), materials[BrightMetal],
                  placed(LEG_AT + side, LEG_TILT));
    spawn_classic(root, cached_icosphere(cache, FOOT_RADIUS), materials[GripRubber], placed(FOOT_AT + side));
    spawn_classic(root, cached_torus(cache, CLAMP_MINOR, CLAMP_MAJOR), materials[MagazineSteel],
                  placed(CLAMP_AT + side, ROT_X_90));
  }
}

}  // namespace rifle
