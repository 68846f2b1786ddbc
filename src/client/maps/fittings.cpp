// The small fittings of the working maps: each placement is built at its place and at the place
// mirrored through the map centre, from the pieces of its kind and orientation.
#include <span>

#include "client/maps/kit.h"
#include "client/maps/scenery.h"

namespace maps::scenery {
namespace {

using level_surfaces::MaterialHandle;
using Paint = MaterialHandle kit::KitMaterials::*;

// Chooses the builder in build_fitting, and with it how a piece's size is read.
enum class Shape : std::uint8_t { Block, Cylinder, Ring };
enum class Turn : std::uint8_t { None, QuarterZ, QuarterX };

// One primitive of a fitting, placed relative to the fitting's position. The paint is a pointer to
// a member, so the tables can be constants and the real handle is looked up in whichever kit is
// passed at build time.
struct FittingPiece {
  Shape shape;
  glm::vec3 offset;  // x is multiplied by the side sign where `toward_centre` is set
  bool toward_centre;
  glm::vec3 size;  // block: extents; cylinder: radius, height; ring: ring radius, tube radius
  Turn turn;
  Paint paint;
};

// The pieces for one pair of kind and orientation. Orientations are separate piece lists, not a
// rotation applied while building.
struct Fitting {
  std::uint8_t kind;
  std::uint8_t orientation;
  std::span<const FittingPiece> pieces;
};

// Only one of each mirrored pair is listed; extra_structures derives the other, so listing both
// would build each twice.
struct Placement {
  glm::vec3 position;
  std::uint8_t kind;
  std::uint8_t orientation;
};

using K = kit::KitMaterials;
constexpr Shape B = Shape::Block, C = Shape::Cylinder, R = Shape::Ring;
constexpr Turn N = Turn::None, Z = Turn::QuarterZ, X = Turn::QuarterX;

// Offsets marked toward_centre are written for the positive x side, where the centre lies towards
// negative x. The strip at 0.162 stands just proud of the body, whose face is at 0.15.
constexpr FittingPiece kCabinet[] = {
    {B, {0, 0.54f, 0}, false, {0.3f, 1.02f, 0.64f}, N, &K::dark},
    {B, {0, 1.06f, 0}, false, {0.276f, 0.04f, 0.5888f}, N, &K::steel},
    {B, {-0.162f, 0.58f, 0}, true, {0.012f, 0.72f, 0.03f}, N, &K::line},
    {B, {-0.162f, 0.86f, 0}, true, {0.06f, 0.06f, 0.06f}, N, &K::lamp},
};
// The quarter turn about z lays the cylinders along x, facing the centre. The wheel starts at the
// body's face (0.21 - 0.08 = 0.13) and the hub reaches 0.02 beyond it.
constexpr FittingPiece kWheelStand[] = {
    {B, {0, 0.46f, 0}, false, {0.26f, 0.88f, 0.58f}, N, &K::dark},
    {C, {-0.21f, 0.52f, 0}, true, {0.22f, 0.16f, 0}, Z, &K::accent},
    {C, {-0.21f, 0.52f, 0}, true, {0.05f, 0.2f, 0}, Z, &K::steel},
};
// The ring stands upright with its hole along z. Its lowest point, 1.72 - 0.28 - 0.04 = 1.40,
// sinks into the block below, whose top is at 1.425.
constexpr FittingPiece kRingPost[] = {
    {B, {0, 1.15f, 0}, false, {0.7f, 0.55f, 0.28f}, N, &K::dark},
    {B, {0, 1.15f, 0}, false, {0.266f, 0.2f, 0.42f}, N, &K::steel},
    {R, {0, 1.72f, 0}, false, {0.28f, 0.04f, 0}, X, &K::line},
};
constexpr FittingPiece kRoofVent[] = {
    {B, {0, 0.08f, 0}, false, {0.78f, 0.1f, 0.62f}, N, &K::steel},
    {B, {0, 0.36f, 0}, false, {0.6708f, 0.46f, 0.5332f}, N, &K::dark},
    {C, {0, 0.64f, 0}, false, {0.16f, 0.12f, 0}, N, &K::line},
};
constexpr FittingPiece kRoofHatch[] = {
    {B, {0, 0.03f, 0}, false, {0.34f, 0.05f, 2.6f}, N, &K::steel},
    {B, {0, 0.08f, 0}, false, {0.3128f, 0.04f, 0.468f}, N, &K::dark},
};
// Centred on the placement instead of standing on it: at y 0.52 the 0.58 high plate spans 0.23 to
// 0.81.
constexpr FittingPiece kPlaque0[] = {
    {B, {0, 0, 0}, false, {0.05f, 0.58f, 0.92f}, N, &K::line},
    {B, {0, 0, 0}, false, {0.036f, 0.38f, 0.932f}, N, &K::dark},
};
constexpr FittingPiece kPlaque1[] = {
    {B, {0, 0, 0}, false, {0.92f, 0.58f, 0.05f}, N, &K::line},
    {B, {0, 0, 0}, false, {0.6624f, 0.38f, 0.062f}, N, &K::dark},
};
constexpr FittingPiece kConsole0[] = {
    {B, {0, 0.42f, 0}, false, {0.78f, 0.82f, 1.28f}, N, &K::steel},
    {B, {0, 0.84f, 0}, false, {0.7176f, 0.05f, 1.1776f}, N, &K::line},
    {B, {0, 0.48f, 0}, false, {0.156f, 0.1f, 1.31f}, N, &K::accent},
};
// The body and top are those of kConsole0 with their x and z extents exchanged.
constexpr FittingPiece kConsole1[] = {
    {B, {0, 0.42f, 0}, false, {1.28f, 0.82f, 0.78f}, N, &K::steel},
    {B, {0, 0.84f, 0}, false, {1.1776f, 0.05f, 0.7176f}, N, &K::line},
    {B, {0, 0.48f, 0}, false, {0.256f, 0.1f, 0.81f}, N, &K::accent},
};
// Also centred on its placement: at y 1.45 the pole runs from 0.25 to 2.65.
constexpr FittingPiece kPole[] = {
    {B, {0, 0, 0}, false, {0.12f, 2.4f, 0.14f}, N, &K::dark},
    {B, {0, 0.9f, 0}, false, {0.16f, 0.08f, 0.18f}, N, &K::steel},
};
// The stacked cylinders overlap slightly so that no gap shows: the foot ends at 0.18 and the shaft
// begins at 0.17.
constexpr FittingPiece kBollard[] = {
    {C, {0, 0.1f, 0}, false, {0.26f, 0.16f, 0}, N, &K::dark},
    {C, {0, 0.72f, 0}, false, {0.15f, 1.1f, 0}, N, &K::steel},
    {C, {0, 1.3f, 0}, false, {0.19f, 0.12f, 0}, N, &K::line},
};
constexpr FittingPiece kCleat[] = {
    {B, {0, 0.06f, 0}, false, {0.088f, 0.08f, 0.52f}, N, &K::dark},
    {B, {0, 0.16f, 0}, false, {0.16f, 0.1f, 0.3744f}, N, &K::steel},
};
// The hole faces along x here and along z in kLifeRing1; the placement gives the ring's middle.
constexpr FittingPiece kLifeRing0[] = {
    {R, {0, 0, 0}, false, {0.32f, 0.055f, 0}, Z, &K::accent},
    {B, {0, 0, 0}, false, {0.04f, 0.55f, 0.08f}, N, &K::line},
};
constexpr FittingPiece kLifeRing1[] = {
    {R, {0, 0, 0}, false, {0.32f, 0.055f, 0}, X, &K::accent},
    {B, {0, 0, 0}, false, {0.08f, 0.55f, 0.04f}, N, &K::line},
};
// The four outer blocks form opposite pairs, so the capstan looks the same from the mirrored side
// without any toward_centre offset.
constexpr FittingPiece kCapstan[] = {
    {C, {0, 0.12f, 0}, false, {0.38f, 0.16f, 0}, N, &K::dark},
    {C, {0, 0.46f, 0}, false, {0.22f, 0.52f, 0}, N, &K::steel},
    {C, {0, 0.78f, 0}, false, {0.3f, 0.1f, 0}, N, &K::line},
    {B, {0.28f, 0.58f, 0}, false, {0.08f, 0.08f, 0.22f}, N, &K::dark},
    {B, {0, 0.58f, 0.28f}, false, {0.08f, 0.08f, 0.22f}, N, &K::dark},
    {B, {-0.28f, 0.58f, 0}, false, {0.08f, 0.08f, 0.22f}, N, &K::dark},
    {B, {0, 0.58f, -0.28f}, false, {0.08f, 0.08f, 0.22f}, N, &K::dark},
};
constexpr FittingPiece kRailingPost[] = {
    {C, {0, 0.42f, 0}, false, {0.07f, 0.8f, 0}, N, &K::steel},
    {B, {0, 0.06f, 0}, false, {0.22f, 0.1f, 0.22f}, N, &K::dark},
    {B, {0, 0.78f, 0}, false, {0.04f, 0.04f, 0.7f}, N, &K::line},
};

// Pairs must be unique, as the first match wins. Some kinds exist in one orientation only: kind 2
// has just 1, so a placement of (2, 0) would add nothing.
constexpr Fitting kFittings[] = {
    {0, 0, kCabinet},  {1, 0, kWheelStand}, {2, 1, kRingPost}, {3, 1, kRoofVent},   {4, 0, kRoofHatch},
    {5, 0, kPlaque0},  {5, 1, kPlaque1},    {6, 0, kConsole0}, {6, 1, kConsole1},   {7, 0, kPole},
    {8, 0, kBollard},  {9, 0, kCleat},      {10, 0, kLifeRing0}, {10, 1, kLifeRing1}, {11, 1, kCapstan},
    {12, 0, kRailingPost},
};

// Each y is the height of the fitting's own origin, so vents and hatches at 3.62 use the same
// piece lists they would at ground level.
constexpr Placement kSwitchyard[] = {
    {{-30.55f, 0, -10}, 0, 0},    {{-30.55f, 0, -24}, 0, 0},    {{-30.55f, 0, 18}, 0, 0},   {{-20.72f, 0, -11}, 1, 0},
    {{-20.72f, 0, -19}, 1, 0},    {{-10, 0, -22.68f}, 2, 1},    {{-10, 0, -5.32f}, 2, 1},   {{20, 0, -20.68f}, 2, 1},
    {{20, 0, -3.32f}, 2, 1},      {{-10, 3.62f, -14}, 3, 1},    {{20, 3.62f, -12}, 3, 1},   {{-21.18f, 3.62f, -12}, 4, 0},
    {{-21.18f, 3.62f, -20}, 4, 0},
};
constexpr Placement kSunkenObservatory[] = {
    {{-19.88f, 0.52f, 11}, 5, 0},    {{-19.88f, 0.52f, -3}, 5, 0}, {{-38.55f, 2.15f, -26}, 5, 0}, {{-21.35f, 1, 11}, 6, 0},
    {{-21.35f, 1, -3}, 6, 0},        {{-27, 0, -17.48f}, 6, 1},    {{-27, 0.52f, -17.12f}, 5, 1}, {{-30, 0, -33.48f}, 6, 1},
    {{-30, 2.15f, -33.12f}, 5, 1},   {{-38.55f, 0, -22}, 6, 0},    {{-38.55f, 0, -30}, 6, 0},     {{30, 0, -35.05f}, 6, 1},
    {{-38.72f, 1.45f, -26}, 7, 0},
};
constexpr Placement kBreakwater[] = {
    {{-26.75f, 2, -28}, 8, 0},      {{-26.75f, 2, -14}, 8, 0},  {{-26.75f, 2, 0}, 8, 0},        {{-26.75f, 2, 14}, 8, 0},
    {{-26.75f, 2, 28}, 8, 0},       {{-17.22f, 2, -8}, 8, 0},   {{-17.22f, 2, 14}, 8, 0},       {{-17.12f, 2, -12}, 9, 0},
    {{-17.12f, 2, 10}, 9, 0},       {{-17.08f, 2.58f, -6}, 10, 0}, {{-8, 1.55f, -14.68f}, 10, 1}, {{-24, 4.15f, -39.42f}, 10, 1},
    {{-28.5f, 4, -46.5f}, 11, 1},   {{-32.55f, 0, 16}, 12, 0},  {{-32.55f, 0, 32}, 12, 0},
};

std::span<const Placement> placements(MapId map) {
  switch (map) {
    case MapId::Switchyard: return kSwitchyard;
    case MapId::SunkenObservatory: return kSunkenObservatory;
    case MapId::Breakwater: return kBreakwater;
    // Other maps get an empty span, so they build no fittings and count zero.
    default: return {};
  }
}

std::span<const FittingPiece> pieces_of(std::uint8_t kind, std::uint8_t orientation) {
  for (const Fitting& f : kFittings) {
    if (f.kind == kind && f.orientation == orientation) return f.pieces;
  }
  // An unknown pair yields no pieces and raises no error; a mistyped table row shows only as a
  // missing fitting.
  return {};
}

glm::quat turn(Turn t) {
  switch (t) {
    // 0.70710677 is both the cosine and the sine of 45 degrees, half of the 90 degree turn.
    case Turn::QuarterZ: return {0.70710677f, 0.0f, 0.0f, 0.70710677f};  // w, x, y, z
    case Turn::QuarterX: return {0.70710677f, 0.70710677f, 0.0f, 0.0f};
    default: return identity;
  }
}

void build_fitting(SceneryCtx& ctx, const kit::KitMaterials& kit, glm::vec3 at, std::span<const FittingPiece> pieces) {
  // Taken from the position actually being built, so each of a mirrored pair gets its own sign. An
  // x of exactly 0 counts as the negative side.
  const float sx = at.x > 0.0f ? 1.0f : -1.0f;
  for (const FittingPiece& p : pieces) {
    // Only x can flip. A cabinet strip at offset -0.162 lands at x 30.388 for a cabinet at 30.55,
    // and at -30.388 for one at -30.55. A piece set off along z keeps that direction in both
    // copies.
    const glm::vec3 offset(p.toward_centre ? p.offset.x * sx : p.offset.x, p.offset.y, p.offset.z);
    const glm::vec3 position = at + offset;
    switch (p.shape) {
      case Shape::Block: block(ctx, position, p.size, turn(p.turn), kit.*p.paint); break;
      // Cylinders and rings read only the first two size values; the third is ignored.
      case Shape::Cylinder: cylinder(ctx, position, p.size.x, p.size.y, kit.*p.paint, turn(p.turn)); break;
      case Shape::Ring: torus(ctx, position, p.size.x, p.size.y, kit.*p.paint, turn(p.turn)); break;
    }
  }
}

}  // namespace

// The mirrored copy moves but is not rotated, so a fitting's pieces must suit both sides. A
// placement at the map centre would be built twice in the same spot.
void extra_structures(SceneryCtx& ctx, const kit::KitMaterials& kit, const layout::Layout& layout) {
  for (const Placement& place : placements(layout.map)) {
    const std::span<const FittingPiece> pieces = pieces_of(place.kind, place.orientation);
    build_fitting(ctx, kit, place.position, pieces);
    build_fitting(ctx, kit, layout::point_mirror(place.position), pieces);
  }
}

// The pieces one placement adds (for the tables' own checks).
std::size_t fitting_piece_count(MapId map) {
  std::size_t count = 0;
  // The factor 2 matches the two builds per placement in extra_structures and must change with
  // them. Switchyard's 13 placements hold 40 pieces, which gives 80.
  for (const Placement& place : placements(map)) count += 2 * pieces_of(place.kind, place.orientation).size();
  return count;
}

}  // namespace maps::scenery
