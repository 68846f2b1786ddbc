/*
 * Holds the collision geometry of seven maps as constant rows and expands one map's rows on
 * request. catalogue finds the map's record, builds its perimeter, pieces and ramps in a scratch
 * layout, and moves the resulting vectors into the returned arena. The rows, extents and start
 * points depend on each other by number only, so a change to a platform usually means changing its
 * ramp, its shield and the starts on it too.
 */
#include "game/maps/buddy.h"

#include <span>

#include "game/maps/rows.h"

namespace maps::buddy {

namespace {

using layout::Copies;
using layout::PieceRow;
using layout::RampRow;
using layout::RampShape;
using namespace layout;  // paints
using C = Copies;
using S = RampShape;

// The spans view the constant tables in this namespace, so a record owns no rows and copying one
// is cheap.
struct Record {
  MapId map;
  std::string_view slug;
  glm::vec2 half_extents;
  float wall_height;  // 0: no standard perimeter
  std::span<const PieceRow> pieces;
  std::span<const RampRow> ramps;
  std::array<glm::vec3, 3> starts;
  std::optional<std::array<glm::vec3, 3>> starts_b;
};

constexpr PieceRow NIGHT_SHUTTLE_PIECES[] = {
    {"ledge", {7, 1.6f, -50}, {16, 3.2f, 14}, WALL, C::Point},
    {"spawn shield", {7, 3.1f, -42.3f}, {14, 6.2f, 1.4f}, WALL, C::Point},
    {"spawn wing", {1.6f, 4.7f, -48}, {1.2f, 3, 10}, WALL, C::Point},
    {"shuttle car", {-10, 1.8f, -22}, {3.4f, 3.6f, 12}, ACCENT, C::One},
    {"gantry beam", {0, 2.6f, 0}, {18, 1.5f, 0.8f}, STEEL, C::One},
    {"gantry beam", {0, 2.6f, 18}, {18, 1.5f, 0.8f}, STEEL, C::Point},
    {"gantry tower", {12, 8, 18}, {1.6f, 16, 1.6f}, DARK, C::Point},
    {"gantry tower", {12, 8, -6}, {1.6f, 16, 1.6f}, DARK, C::Point},
};
// The numbers are the x range, the z range and the heights at the low-x and high-x ends. This ramp
// leaves the ledge's edge at x = 7 + 8 = 15 at height 3.2 and reaches 0 at x = 22.
constexpr RampRow NIGHT_SHUTTLE_RAMPS[] = {{S::Rim, 15, 22, -54, -48, 3.2f, 0}};

// The head's top is at 4.5, where the shield begins (6.3 - 1.8). The deck's top is at 2.2, and the
// posts start at 2.1, sunk slightly into it.
constexpr PieceRow CABLE_SPAN_PIECES[] = {
    {"masonry head", {0, 2.25f, -40}, {14, 4.5f, 16}, WALL, C::Point},
    {"spawn shield", {0, 6.3f, -33}, {12, 3.6f, 1.2f}, WALL, C::Point},
    {"truss deck", {0, 1.1f, 0}, {8, 2.2f, 18}, STEEL, C::One},
    {"truss chord", {0, 3.65f, 0}, {6, 2.9f, 0.8f}, DARK, C::One},
    {"truss post", {2.4f, 3.2f, 6.5f}, {0.6f, 2.2f, 0.6f}, STEEL, C::Point},
};
constexpr RampRow CABLE_SPAN_RAMPS[] = {
    {S::Rim, 7, 14, -44, -40, 4.5f, 0},
    {S::Rim, 4, 11, -2, 2, 2.2f, 0},
};

// This map lists its own perimeter because its record has wall height 0. The walls' outer faces
// lie at 24 and 48, equal to the half extents. The low roof is cut into several boxes to leave a
// hole at x -10.3 to -6, z -17.4 to -10.7, where the ramp down from the high nest sits.
constexpr PieceRow CLERESTORY_PIECES[] = {
    {"perimeter", {23.5f, 1.1f, 0}, {1, 2.2f, 96}, WALL, C::Point},
    {"perimeter", {-13.5f, 1.1f, 47.5f}, {19, 2.2f, 1}, WALL, C::Point},
    {"perimeter", {-13.5f, 1.1f, -47.5f}, {19, 2.2f, 1}, WALL, C::Point},
    {"low roof", {-9, 1, -28.2f}, {10, 2, 21.6f}, DECK, C::Point},
    {"low roof", {-9, 1, 28.2f}, {10, 2, 21.6f}, DECK, C::Point},
    {"low roof", {-9, 1, 3.35f}, {10, 2, 28.1f}, DECK, C::Point},
    {"low roof", {-12.15f, 1, -14}, {3.7f, 2, 6.8f}, DECK, C::Point},
    {"low roof", {-5, 1, -14}, {2, 2, 6.8f}, DECK, C::Point},
    {"high nest", {-12, 4.75f, -14}, {4, 5.5f, 12}, WALL, C::Point},
    {"spawn shield", {-9, 3.7f, -29.6f}, {8, 3.4f, 1.2f}, WALL, C::Point},
};
// The first ramp drops from the nest's top at 7.5 to the roof at 2. The second has its heights the
// other way round, climbing from 0 to the roof's edge at x = -14.
constexpr RampRow CLERESTORY_RAMPS[] = {
    {S::Rim, -10, -6, -16, -12, 7.5f, 2},
    {S::Rim, -20, -14, -38, -34, 0, 2},
};

// The lip stands on the quay's top at 4.4 and ends at z = 4.2, which leaves the quay's edge free
// where the ramp begins at z = 5.2.
constexpr PieceRow THE_LOCK_PIECES[] = {
    {"quay", {-16, 2.2f, 0}, {12, 4.4f, 26}, WALL, C::Point},
    {"quay lip", {-10.4f, 5.75f, 0}, {0.8f, 2.7f, 8.4f}, WALL, C::Point},
    {"gate pier", {-14, 3, 7}, {1.4f, 6, 1.4f}, DARK, C::Point},
};
constexpr RampRow THE_LOCK_RAMPS[] = {{S::Rim, -10, -4, 5.2f, 11.2f, 4.4f, 0}};

constexpr PieceRow WELL_COURT_PIECES[] = {
    {"wing", {0, 1.5f, -30}, {10, 3, 28}, WALL, C::Point},
    {"spawn shield", {0, 4.8f, -33}, {8, 3.6f, 1.2f}, WALL, C::Point},
};

// The landings differ in height, with tops at 7.5 and 2, so the record needs separate starts for
// side 1. Between the lower shaft wall's top at 5.2 and the upper one's underside at 8, the third
// shaft row fills z 0.8 to 12.
constexpr PieceRow LIGHT_WELL_PIECES[] = {
    {"landing", {-9, 3.75f, 0}, {10, 7.5f, 12}, WALL, C::One},
    {"landing", {9, 1, 0}, {10, 2, 12}, WALL, C::One},
    {"shaft wall", {0, 2.6f, 0}, {1.2f, 5.2f, 24}, DARK, C::One},
    {"shaft wall", {0, 10, 0}, {1.2f, 4, 24}, DARK, C::One},
    {"shaft wall", {0, 6.6f, 6.4f}, {1.2f, 2.8f, 11.2f}, DARK, C::Point},
    {"spawn shield", {-6.2f, 9.4f, -3.9f}, {0.8f, 3.8f, 4.6f}, WALL, C::ZPair},
    {"spawn shield", {6.2f, 4, -3.9f}, {0.8f, 4, 4.6f}, WALL, C::ZPair},
};

// The chapel walls run from 0.1 to 2.3 and so overlap both the floor, which ends at 0.2, and the
// ceiling, which begins at 2.2, leaving no seam.
constexpr PieceRow GALLERY_PIECES[] = {
    {"spawn shield", {0, 1.7f, -37}, {10, 3.4f, 1.2f}, WALL, C::Point},
    {"chapel floor", {21, 0.1f, -20}, {6, 0.2f, 6}, DECK, C::One},
    {"chapel ceiling", {21, 2.35f, -20}, {6, 0.3f, 6}, WALL, C::One},
    {"chapel back", {23.7f, 1.2f, -20}, {0.6f, 2.2f, 6}, WALL, C::One},
    {"chapel side", {21, 1.2f, -22.7f}, {6, 2.2f, 0.6f}, WALL, C::One},
    {"pier", {6, 2.2f, -20}, {1.6f, 4.4f, 22}, DARK, C::Point},
    {"chapel backing", {28, 2, -20}, {6, 4, 36}, WALL, C::One},
};

// The y of each start equals the top of the piece under it, for example 4.5 on the masonry head;
// Gallery's starts are at 0, on no raised piece.
const Record RECORDS[] = {
    {MapId::NightShuttle, "night_shuttle", {26, 64}, 2.4f, NIGHT_SHUTTLE_PIECES, NIGHT_SHUTTLE_RAMPS,
     {{{5, 3.2f, -50}, {9, 3.2f, -52}, {3, 3.2f, -48}}}, std::nullopt},
    {MapId::CableSpan, "cable_span", {22, 54}, 3, CABLE_SPAN_PIECES, CABLE_SPAN_RAMPS,
     {{{0, 4.5f, -40}, {4, 4.5f, -42}, {-3, 4.5f, -38}}}, std::nullopt},
    {MapId::Clerestory, "clerestory", {24, 48}, 0, CLERESTORY_PIECES, CLERESTORY_RAMPS,
     {{{-8, 2, -34}, {-9, 2, -36}, {-11, 2, -32}}}, std::nullopt},
    {MapId::TheLock, "the_lock", {30, 18}, 2.6f, THE_LOCK_PIECES, THE_LOCK_RAMPS,
     {{{-16, 4.4f, 0}, {-18, 4.4f, 4}, {-14, 4.4f, -4}}}, std::nullopt},
    {MapId::WellCourt, "well_court", {14, 52}, 2.4f, WELL_COURT_PIECES, {},
     {{{0, 3, -38}, {3, 3, -40}, {-3, 3, -36}}}, std::nullopt},
    {MapId::LightWell, "light_well", {20, 14}, 2, LIGHT_WELL_PIECES, {},
     {{{-11, 7.5f, -4.2f}, {-12.2f, 7.5f, 4.5f}, {-8.8f, 7.5f, 3.2f}}},
     std::array<glm::vec3, 3>{{{11, 2, 4.2f}, {12.2f, 2, -4.5f}, {8.8f, 2, -3.2f}}}},
    {MapId::Gallery, "gallery", {34, 50}, 2.6f, GALLERY_PIECES, {},
     {{{0, 0, -42}, {3, 0, -44}, {-3, 0, -40}}}, std::nullopt},
};

}  // namespace

std::optional<BuddyArena> catalogue(MapId map) {
  for (const Record& r : RECORDS) {
    if (r.map != map) continue;
    layout::Layout scratch;
    scratch.half_extents = r.half_extents;
    // Skipped for Clerestory, whose walls are ordinary rows. Elsewhere the perimeter is added
    // ahead of the map's own pieces.
    if (r.wall_height > 0.0f) layout::add_perimeter(scratch, r.wall_height);
    layout::append_pieces(scratch, r.pieces);
    layout::append_ramps(scratch, r.ramps);
    // Only the two vectors are moved out of the scratch layout; the other values are copied from
    // the record, which later calls read again.
    return BuddyArena{std::move(scratch.pieces), std::move(scratch.ramps), r.starts_b, r.slug, r.half_extents,
                      r.starts};
  }
  return std::nullopt;
}

}  // namespace maps::buddy
