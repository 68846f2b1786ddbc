/*
 * Stores the figure's kit and rifle shapes as tables of cross-sections and turns them into meshes
 * on request. Kit shapes built around the Y axis go through `revolve`, gain extra pieces from
 * `loft_onto` and finish in `into_mesh`. Shapes whose rings need their own planes are written as
 * RingRow lists, and most of those pass through `lofted`, which splits a list into separate tubes.
 * Kit shapes are clamped to the unit box, while rifle shapes and `shell` keep their coordinates.
 * The profile and rifle tables are also handed out as views for callers to loft themselves.
 */
#include "game/figure/shapes.h"

#include <vector>

#include "base/fatal/fatal.h"

namespace figure {
namespace {

// Rings inserted per span between rows: a four-row profile becomes 3 * 3 + 1 = 10 rings.
constexpr std::uint32_t KIT_STEPS = 3;
constexpr std::uint32_t PIECE_SEGMENTS = 14;

// The revolved kit shapes: main profile and further pieces in plane XZ.
constexpr std::array<ProfileRow, 4> SHAPE_A = {{{-0.47f, 0.4f, 0.38f, 0.02f, 0.06f},
                                                {-0.12f, 0.48f, 0.45f, 0.0f, 0.12f},
                                                {0.2f, 0.49f, 0.46f, -0.01f, 0.12f},
                                                {0.47f, 0.4f, 0.37f, -0.01f, 0.08f}}};
constexpr std::array<std::array<PieceRow, 3>, 2> SHAPE_A_PIECES = {{
    {{{-0.43f, -0.06f, -0.02f, 0.05f, 0.14f, 0.4f}, {-0.45f, 0.12f, -0.02f, 0.06f, 0.16f, 0.4f}, {-0.43f, 0.3f, -0.02f, 0.05f, 0.14f, 0.4f}}},
    {{{0.43f, -0.06f, -0.02f, 0.05f, 0.14f, 0.4f}, {0.45f, 0.12f, -0.02f, 0.06f, 0.16f, 0.4f}, {0.43f, 0.3f, -0.02f, 0.05f, 0.14f, 0.4f}}},
}};
// Columns are y, half width, half depth, z shift and flattening. The third row's 0.58 leaves 42%
// of the depth on the -z side: 0.28 * 0.42 * 0.9585 is about 0.113, against 0.268 toward +z, which
// cuts a hollow into that side.
constexpr std::array<ProfileRow, 7> SHAPE_B = {{{-0.47f, 0.37f, 0.34f, 0.06f, 0.1f},
                                                {-0.35f, 0.47f, 0.43f, -0.04f, 0.12f},
                                                {-0.22f, 0.46f, 0.28f, -0.02f, 0.58f},
                                                {-0.06f, 0.49f, 0.48f, -0.08f, 0.06f},
                                                {0.18f, 0.43f, 0.41f, -0.02f, 0.05f},
                                                {0.38f, 0.29f, 0.27f, 0.01f, 0.04f},
                                                {0.49f, 0.1f, 0.1f, 0.0f, 0.0f}}};
// One piece sits on the -z side and one on the +z side. Their middle rows reach about 0.497 in z,
// just inside the 0.498 limit, so growing their depth or moving them outward would start to
// flatten them.
constexpr std::array<std::array<PieceRow, 3>, 2> SHAPE_B_PIECES = {{
    {{{0.0f, -0.14f, -0.43f, 0.12f, 0.04f, 0.5f}, {0.0f, -0.02f, -0.45f, 0.14f, 0.05f, 0.5f}, {0.0f, 0.1f, -0.42f, 0.11f, 0.04f, 0.5f}}},
    {{{0.0f, -0.26f, 0.42f, 0.15f, 0.05f, 0.5f}, {0.0f, -0.12f, 0.44f, 0.16f, 0.06f, 0.5f}, {0.0f, 0.02f, 0.41f, 0.14f, 0.04f, 0.5f}}},
}};
constexpr std::array<ProfileRow, 4> SHAPE_E = {{{-0.46f, 0.46f, 0.38f, -0.03f, 0.32f},
                                                {-0.08f, 0.49f, 0.46f, -0.05f, 0.38f},
                                                {0.24f, 0.47f, 0.42f, -0.04f, 0.3f},
                                                {0.46f, 0.38f, 0.32f, -0.02f, 0.2f}}};
// Centres of three equal pieces. At their widest they are 0.2 across, so a spacing of 0.26 leaves
// roughly 0.06 between them.
constexpr std::array<float, 3> SHAPE_E_PIECE_X = {-0.26f, 0.0f, 0.26f};
constexpr std::array<ProfileRow, 4> SHAPE_F = {{{-0.44f, 0.43f, 0.36f, 0.04f, 0.12f},
                                                {-0.05f, 0.48f, 0.45f, 0.03f, 0.16f},
                                                {0.26f, 0.45f, 0.42f, 0.02f, 0.14f},
                                                {0.46f, 0.32f, 0.28f, 0.0f, 0.06f}}};
// Columns are x, y, z, half width, half depth and squareness; unlike a ProfileRow, a PieceRow
// carries its own squareness and has no flattening.
constexpr std::array<PieceRow, 3> SHAPE_F_PIECE = {{{0.0f, -0.38f, 0.22f, 0.38f, 0.16f, 0.45f},
                                                    {0.0f, -0.2f, 0.26f, 0.4f, 0.18f, 0.45f},
                                                    {0.0f, -0.04f, 0.22f, 0.36f, 0.15f, 0.45f}}};

// The revolved part meshes of the kit.
constexpr std::array<ProfileRow, 6> PROFILE_0 = {{{-0.96f, 0.34f, 0.3f, 0.02f, 0.14f}, {-0.55f, 0.39f, 0.35f, 0.0f, 0.18f}, {-0.05f, 0.46f, 0.41f, -0.03f, 0.22f}, {0.45f, 0.49f, 0.43f, -0.04f, 0.2f}, {0.78f, 0.46f, 0.38f, -0.02f, 0.14f}, {0.96f, 0.36f, 0.3f, 0.0f, 0.08f}}};
// Rows may be spaced unevenly in y, but each span gets the same number of steps, so closely spaced
// rows also produce closely spaced rings.
constexpr std::array<ProfileRow, 4> PROFILE_1 = {{{-0.94f, 0.42f, 0.38f, 0.0f, 0.1f}, {-0.3f, 0.45f, 0.4f, -0.01f, 0.14f}, {0.3f, 0.46f, 0.41f, -0.02f, 0.15f}, {0.94f, 0.4f, 0.36f, 0.0f, 0.1f}}};
constexpr std::array<ProfileRow, 5> PROFILE_3 = {{{-0.96f, 0.46f, 0.44f, 0.0f, 0.06f}, {-0.48f, 0.49f, 0.47f, 0.0f, 0.1f}, {0.02f, 0.48f, 0.45f, -0.01f, 0.1f}, {0.52f, 0.45f, 0.42f, 0.0f, 0.08f}, {0.96f, 0.42f, 0.4f, 0.0f, 0.05f}}};
constexpr std::array<ProfileRow, 5> PROFILE_4 = {{{-0.96f, 0.44f, 0.42f, 0.0f, 0.06f}, {-0.42f, 0.49f, 0.45f, 0.02f, 0.1f}, {0.12f, 0.45f, 0.41f, 0.01f, 0.08f}, {0.6f, 0.41f, 0.38f, 0.0f, 0.06f}, {0.96f, 0.38f, 0.35f, 0.0f, 0.04f}}};
constexpr std::array<ProfileRow, 6> PROFILE_5 = {{{-0.98f, 0.49f, 0.47f, -0.02f, 0.08f}, {-0.55f, 0.49f, 0.46f, -0.04f, 0.14f}, {-0.08f, 0.46f, 0.43f, -0.03f, 0.12f}, {0.38f, 0.42f, 0.39f, -0.02f, 0.08f}, {0.72f, 0.38f, 0.36f, -0.01f, 0.05f}, {0.98f, 0.36f, 0.34f, 0.0f, 0.02f}}};
constexpr std::array<ProfileRow, 6> PROFILE_6 = {{{-0.98f, 0.38f, 0.36f, 0.0f, 0.02f}, {-0.5f, 0.44f, 0.45f, 0.05f, 0.05f}, {-0.05f, 0.49f, 0.49f, 0.08f, 0.05f}, {0.38f, 0.42f, 0.43f, 0.04f, 0.04f}, {0.76f, 0.34f, 0.35f, 0.02f, 0.02f}, {0.98f, 0.31f, 0.32f, 0.0f, 0.0f}}};
constexpr std::array<ProfileRow, 4> PROFILE_7 = {{{-0.94f, 0.48f, 0.43f, 0.0f, 0.14f}, {-0.2f, 0.45f, 0.4f, 0.02f, 0.12f}, {0.4f, 0.39f, 0.34f, 0.0f, 0.08f}, {0.95f, 0.29f, 0.25f, 0.0f, 0.05f}}};
// The half width of 0.5 in the third row exceeds the 0.498 limit, so clamping shaves the sides
// there. The limit on x and z is the same for tall pieces; only y gets more room.
constexpr std::array<ProfileRow, 4> PROFILE_8 = {{{-0.95f, 0.46f, 0.4f, 0.0f, 0.08f}, {-0.15f, 0.28f, 0.24f, 0.0f, 0.04f}, {0.45f, 0.5f, 0.42f, 0.08f, 0.12f}, {0.98f, 0.34f, 0.3f, 0.06f, 0.06f}}};
constexpr std::array<ProfileRow, 5> PROFILE_10 = {{{-0.44f, 0.32f, 0.3f, 0.02f, 0.2f}, {-0.2f, 0.41f, 0.39f, -0.02f, 0.16f}, {0.04f, 0.46f, 0.44f, -0.01f, 0.12f}, {0.26f, 0.43f, 0.42f, 0.0f, 0.08f}, {0.44f, 0.32f, 0.31f, 0.0f, 0.04f}}};
constexpr std::array<ProfileRow, 4> PROFILE_11 = {{{-0.48f, 0.45f, 0.42f, 0.06f, 0.3f}, {-0.12f, 0.49f, 0.47f, 0.04f, 0.2f}, {0.2f, 0.44f, 0.42f, 0.05f, 0.14f}, {0.44f, 0.29f, 0.27f, 0.06f, 0.08f}}};
constexpr std::array<ProfileRow, 3> PROFILE_12 = {{{-0.46f, 0.43f, 0.41f, 0.0f, 0.05f}, {0.0f, 0.39f, 0.37f, 0.0f, 0.08f}, {0.46f, 0.37f, 0.35f, 0.0f, 0.05f}}};
constexpr std::array<ProfileRow, 4> PROFILE_17 = {{{-0.44f, 0.4f, 0.28f, -0.06f, 0.18f}, {-0.12f, 0.48f, 0.44f, -0.06f, 0.3f}, {0.18f, 0.49f, 0.46f, -0.05f, 0.32f}, {0.45f, 0.36f, 0.25f, 0.0f, 0.12f}}};
constexpr std::array<ProfileRow, 4> PROFILE_18 = {{{-0.32f, 0.42f, 0.38f, 0.0f, 0.12f}, {0.08f, 0.49f, 0.45f, -0.04f, 0.22f}, {0.34f, 0.44f, 0.4f, -0.04f, 0.18f}, {0.48f, 0.28f, 0.24f, -0.02f, 0.06f}}};
constexpr std::array<ProfileRow, 3> PROFILE_21 = {{{-0.42f, 0.4f, 0.38f, 0.0f, 0.05f}, {0.0f, 0.5f, 0.48f, 0.0f, 0.08f}, {0.42f, 0.4f, 0.38f, 0.0f, 0.05f}}};
constexpr std::array<ProfileRow, 3> PROFILE_22 = {{{-0.44f, 0.45f, 0.36f, 0.02f, 0.18f}, {0.0f, 0.5f, 0.44f, -0.05f, 0.14f}, {0.44f, 0.38f, 0.3f, 0.02f, 0.1f}}};
// The last row lies at y = 0.5 and clamping lowers the whole ring to 0.498. The ring stays flat,
// so its cap does too.
constexpr std::array<ProfileRow, 5> PROFILE_23 = {{{-0.48f, 0.28f, 0.22f, 0.0f, 0.1f}, {-0.1f, 0.4f, 0.36f, 0.06f, 0.15f}, {0.15f, 0.22f, 0.16f, 0.0f, 0.05f}, {0.42f, 0.46f, 0.42f, -0.04f, 0.2f}, {0.5f, 0.48f, 0.4f, 0.0f, 0.1f}}};
constexpr std::array<ProfileRow, 4> PROFILE_24 = {{{-0.48f, 0.36f, 0.3f, 0.0f, 0.15f}, {-0.1f, 0.48f, 0.42f, 0.02f, 0.2f}, {0.2f, 0.46f, 0.36f, 0.0f, 0.35f}, {0.48f, 0.32f, 0.28f, -0.02f, 0.1f}}};
// Equal width and depth with no shift give a nearly round section; the small terms in `ring` still
// keep it from being an exact circle.
constexpr std::array<ProfileRow, 5> PROFILE_25 = {{{-0.48f, 0.42f, 0.42f, 0.0f, 0.0f}, {-0.15f, 0.5f, 0.5f, 0.0f, 0.05f}, {0.15f, 0.34f, 0.34f, 0.0f, 0.0f}, {0.38f, 0.3f, 0.3f, 0.0f, 0.0f}, {0.48f, 0.46f, 0.46f, 0.0f, 0.1f}}};
constexpr std::array<ProfileRow, 5> PROFILE_26 = {{{-0.5f, 0.46f, 0.46f, 0.0f, 0.0f}, {-0.32f, 0.34f, 0.34f, 0.0f, 0.0f}, {0.15f, 0.3f, 0.3f, 0.0f, 0.0f}, {0.4f, 0.4f, 0.4f, 0.0f, 0.0f}, {0.5f, 0.28f, 0.28f, 0.0f, 0.0f}}};
constexpr std::array<ProfileRow, 3> PROFILE_27 = {{{-0.45f, 0.28f, 0.28f, 0.0f, 0.0f}, {0.2f, 0.34f, 0.34f, 0.0f, 0.0f}, {0.48f, 0.5f, 0.5f, 0.0f, 0.0f}}};
// These rows run from top to bottom, unlike the other profiles. `loft` corrects the winding by
// volume, but the second texture coordinate follows row order, so here it is 0 at the top.
constexpr std::array<ProfileRow, 3> PROFILE_28 = {{{0.45f, 0.46f, 0.42f, 0.0f, 0.1f}, {0.0f, 0.42f, 0.36f, -0.04f, 0.2f}, {-0.48f, 0.36f, 0.28f, -0.06f, 0.15f}}};
constexpr std::array<ProfileRow, 3> PROFILE_29 = {{{-0.4f, 0.36f, 0.36f, 0.0f, 0.0f}, {0.05f, 0.5f, 0.5f, 0.0f, 0.15f}, {0.4f, 0.32f, 0.32f, 0.0f, 0.0f}}};

// The first value matches the number in the table's name and has gaps, so it is not a position in
// this array: the third entry carries 3. The second value is true for the tables that reach beyond
// 0.9 in y and false for those that stay within 0.5; a tall table clamped to the ordinary box
// would have its ends squashed to 0.498.
constexpr std::array<KitProfile, 22> KIT_PROFILES = {{
    {0, true, 28, 3, 0.3f, PROFILE_0},     {1, true, 26, 3, 0.3f, PROFILE_1},     {3, true, 26, 3, 0.25f, PROFILE_3},
    {4, true, 26, 3, 0.25f, PROFILE_4},    {5, true, 26, 3, 0.28f, PROFILE_5},    {6, true, 26, 3, 0.25f, PROFILE_6},
    {7, true, 14, 2, 0.3f, PROFILE_7},     {8, true, 14, 2, 0.3f, PROFILE_8},     {10, false, 24, 3, 0.2f, PROFILE_10},
    {11, false, 24, 3, 0.25f, PROFILE_11}, {12, false, 20, 2, 0.2f, PROFILE_12},  {17, false, 24, 3, 0.4f, PROFILE_17},
    {18, false, 24, 3, 0.35f, PROFILE_18}, {21, false, 20, 2, 0.2f, PROFILE_21},  {22, false, 22, 3, 0.3f, PROFILE_22},
    {23, false, 24, 3, 0.35f, PROFILE_23}, {24, false, 24, 3, 0.4f, PROFILE_24},  {25, false, 24, 3, 0.2f, PROFILE_25},
    {26, false, 24, 3, 0.15f, PROFILE_26}, {27, false, 20, 2, 0.2f, PROFILE_27},  {28, false, 20, 2, 0.45f, PROFILE_28},
    {29, false, 20, 2, 0.35f, PROFILE_29},
}};

// The rifle tables.
constexpr std::array<TableRow, 4> RIFLE_TABLE_1 = {{{0.0f, 0.04f, -0.08f, 0.07f, 0.045f}, {0.0f, 0.02f, -0.28f, 0.075f, 0.05f}, {0.0f, 0.0f, -0.48f, 0.06f, 0.04f}, {0.0f, 0.02f, -0.58f, 0.04f, 0.03f}}};
constexpr std::array<TableRow, 5> RIFLE_TABLE_2 = {{{0.0f, 0.095f, -0.12f, 0.028f, 0.028f}, {0.0f, 0.095f, -0.45f, 0.02f, 0.02f}, {0.0f, 0.095f, -0.7f, 0.018f, 0.018f}, {0.0f, 0.095f, -0.78f, 0.034f, 0.034f}, {0.0f, 0.095f, -0.84f, 0.022f, 0.022f}}};
// The centres drop 0.105 in y but move just 0.012 in z, so this table needs rings in the XZ plane,
// which means passing AXIS_Z to `from_table`.
constexpr std::array<TableRow, 3> RIFLE_TABLE_3 = {{{0.0f, 0.05f, 0.0f, 0.044f, 0.055f}, {0.0f, 0.0f, -0.008f, 0.042f, 0.06f}, {0.0f, -0.055f, -0.012f, 0.036f, 0.05f}}};
// The order here sets the index that `rifle_table` takes: 0 gives RIFLE_TABLE_1. Raising
// RIFLE_TABLE_COUNT without adding a table would leave an empty span at the end, which
// `from_table` cannot loft.
constexpr std::array<std::span<const TableRow>, RIFLE_TABLE_COUNT> RIFLE_TABLES = {RIFLE_TABLE_1, RIFLE_TABLE_2, RIFLE_TABLE_3};

// A directly given ring: its plane, centre, half extents, flattening.
struct RingRow {
  glm::vec3 axis_a, axis_b, centre;
  float width, depth, flat;
};

// The rifle shapes: every ring 24 points, squareness 0.25, unclamped, lofted with 3 steps.
constexpr std::uint32_t RIFLE_POINTS = 24;
constexpr float RIFLE_SQUARENESS = 0.25f;
constexpr std::uint32_t RIFLE_STEPS = 3;

// Three tubes of four rows each. The first runs along z and the second descends in y. The third
// goes down and then back up, from y = -0.07 through -0.16 to -0.07 while z grows from 0.02 to
// 0.11, which makes an open loop.
constexpr std::array<RingRow, 12> RIFLE_A = {{
    {AXIS_X, AXIS_Y, {0.0f, 0.04f, 0.2f}, 0.035f, 0.03f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.05f, 0.12f}, 0.09f, 0.07f, 0.1f},
    {AXIS_X, AXIS_Y, {0.0f, 0.055f, 0.02f}, 0.095f, 0.075f, 0.15f},
    {AXIS_X, AXIS_Y, {0.0f, 0.06f, -0.06f}, 0.055f, 0.05f, 0.05f},
    {AXIS_X, AXIS_Z, {0.0f, 0.0f, 0.12f}, 0.04f, 0.035f, 0.0f},
    {AXIS_X, AXIS_Z, {0.02f, -0.08f, 0.15f}, 0.048f, 0.04f, 0.1f},
    {AXIS_X, AXIS_Z, {0.03f, -0.15f, 0.17f}, 0.05f, 0.042f, 0.2f},
    {AXIS_X, AXIS_Z, {0.02f, -0.21f, 0.19f}, 0.032f, 0.03f, 0.1f},
    {AXIS_X, AXIS_Z, {0.0f, -0.07f, 0.02f}, 0.02f, 0.012f, 0.0f},
    {AXIS_X, AXIS_Z, {0.0f, -0.13f, 0.055f}, 0.018f, 0.014f, 0.0f},
    {AXIS_X, AXIS_Z, {0.0f, -0.16f, 0.1f}, 0.02f, 0.012f, 0.0f},
    {AXIS_X, AXIS_Z, {0.0f, -0.07f, 0.11f}, 0.02f, 0.012f, 0.0f},
}};
// Group sizes in row order. They must add up to no more than the number of rows, here 4 + 4 + 4 =
// 12, because `lofted` does not check. Each group needs at least two rows to form a tube.
constexpr std::array<std::size_t, 3> RIFLE_A_LOFTS = {4, 4, 4};
constexpr std::array<RingRow, 6> RIFLE_B = {{
    {AXIS_X, AXIS_Y, {0.0f, 0.06f, 0.24f}, 0.06f, 0.035f, 0.1f},
    {AXIS_X, AXIS_Y, {0.0f, 0.11f, 0.4f}, 0.07f, 0.04f, 0.15f},
    {AXIS_X, AXIS_Y, {0.0f, 0.08f, 0.58f}, 0.08f, 0.055f, 0.1f},
    {AXIS_X, AXIS_Y, {0.0f, -0.04f, 0.3f}, 0.045f, 0.03f, 0.1f},
    {AXIS_X, AXIS_Y, {0.0f, -0.12f, 0.46f}, 0.055f, 0.035f, 0.15f},
    {AXIS_X, AXIS_Y, {0.0f, -0.02f, 0.6f}, 0.085f, 0.08f, 0.05f},
}};
// Splits the six rows into two bars that start apart in y and come closer toward z = 0.6.
constexpr std::array<std::size_t, 2> RIFLE_B_LOFTS = {3, 3};
constexpr std::array<RingRow, 8> RIFLE_C = {{
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, 0.17f}, 0.04f, 0.04f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, 0.08f}, 0.032f, 0.032f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, -0.08f}, 0.032f, 0.032f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, -0.16f}, 0.05f, 0.05f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, -0.23f}, 0.058f, 0.058f, 0.0f},
    {AXIS_X, AXIS_Y, {0.0f, 0.225f, -0.25f}, 0.046f, 0.046f, 0.0f},
    {AXIS_X, AXIS_Z, {0.0f, 0.25f, -0.02f}, 0.018f, 0.018f, 0.0f},
    {AXIS_X, AXIS_Z, {0.0f, 0.29f, -0.02f}, 0.022f, 0.022f, 0.0f},
}};
// The two-row group has no outer neighbours, so each end ring is used twice in the spline. The
// in-between rings are then eased, not evenly spaced: a third of the way from y = 0.25 to 0.29 the
// ring lies at about 0.262, not 0.263.
constexpr std::array<std::size_t, 2> RIFLE_C_LOFTS = {6, 2};
// In the second group the last ring lies in XY while the two before it lie in YZ. Points pair up
// by index, so the ones that start toward +y end toward +x and the tube turns within its final
// span.
constexpr std::array<RingRow, 6> RIFLE_D = {{
    {AXIS_X, AXIS_Y, {0.102f, 0.068f, -0.02f}, 0.02f, 0.02f, 0.0f},
    {AXIS_X, AXIS_Y, {0.102f, 0.068f, 0.07f}, 0.028f, 0.022f, 0.0f},
    {AXIS_X, AXIS_Y, {0.102f, 0.068f, 0.12f}, 0.02f, 0.02f, 0.0f},
    {AXIS_Y, AXIS_Z, {0.11f, 0.062f, 0.055f}, 0.012f, 0.012f, 0.0f},
    {AXIS_Y, AXIS_Z, {0.17f, 0.05f, 0.055f}, 0.014f, 0.014f, 0.0f},
    {AXIS_X, AXIS_Y, {0.215f, 0.042f, 0.055f}, 0.028f, 0.028f, 0.0f},
}};
constexpr std::array<std::size_t, 2> RIFLE_D_LOFTS = {3, 3};

// Lofts consecutive groups of rows (sizes in `lofts`) into one builder.
Mesh lofted(std::span<const RingRow> rows, std::span<const std::size_t> lofts, std::uint32_t points, float squareness,
            std::uint32_t steps, bool clamped) {
  FigureBuilder builder;
  // Runs on across the groups, so each group picks up at the row where the previous one stopped.
  std::size_t next = 0;
  for (const std::size_t count : lofts) {
    std::vector<Ring> rings;
    for (std::size_t k = 0; k < count; ++k, ++next) {
      const RingRow& row = rows[next];
      Ring r = ring({.points = points, .width = row.width, .depth = row.depth, .flat = row.flat,
                     .squareness = squareness, .centre = row.centre, .axis_a = row.axis_a, .axis_b = row.axis_b});
      // Clamping happens before lofting; the spline stays within its control points, so the
      // subdivided rings need no second clamp.
      if (clamped) clamp_ring(r, false);
      rings.push_back(std::move(r));
    }
    loft(builder, rings, steps);
  }
  // Runs once after all groups. The tubes share no vertices, so smoothing does not blend one tube
  // into another.
  return into_mesh(std::move(builder));
}

Mesh rifle_shape(std::span<const RingRow> rows, std::span<const std::size_t> lofts) {
  // Rifle coordinates are not limited to the unit box, hence no clamping.
  return lofted(rows, lofts, RIFLE_POINTS, RIFLE_SQUARENESS, RIFLE_STEPS, false);
}

void add_pieces(FigureBuilder& builder, std::span<const std::array<PieceRow, 3>> pieces, std::uint32_t segments) {
  // Each piece becomes a closed tube of its own that sinks into the main body; the surfaces are
  // not cut where they meet.
  for (const auto& piece : pieces) loft_onto(builder, piece, AXIS_X, AXIS_Z, segments);
}

}  // namespace

// The body has 10 rings of 28 points plus two cap centres, 282 vertices; each piece adds 5 rings
// of 14 and two centres, 72. The total is 426 vertices and 560 + 2 * 140 = 840 triangles.
Mesh kit_shape_a() {
  FigureBuilder b = revolve(SHAPE_A, false, 28, KIT_STEPS, 0.35f);
  add_pieces(b, SHAPE_A_PIECES, PIECE_SEGMENTS);
  return into_mesh(std::move(b));
}

Mesh kit_shape_b() {
  FigureBuilder b = revolve(SHAPE_B, false, 28, KIT_STEPS, 0.3f);
  add_pieces(b, SHAPE_B_PIECES, PIECE_SEGMENTS);
  return into_mesh(std::move(b));
}

Mesh kit_shape_c() {
  // The centres run along x and bow toward -z in the middle, so the tube forms a shallow arc.
  constexpr std::array<glm::vec3, 5> CENTRES = {{{-0.46f, 0.0f, 0.12f}, {-0.22f, 0.0f, -0.08f}, {0.0f, 0.0f, -0.18f},
                                                 {0.22f, 0.0f, -0.08f}, {0.46f, 0.0f, 0.12f}}};
  std::array<RingRow, 5> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // With AXIS_Y as the first axis, `width` is the half height in y: the two end rings are 0.154
    // against 0.28 for the inner three.
    const float width = i == 0 || i == 4 ? 0.154f : 0.28f;
    rows[i] = {AXIS_Y, AXIS_Z, CENTRES[i], width, 0.16f, 0.0f};
  }
  constexpr std::array<std::size_t, 1> LOFTS = {5};
  return lofted(rows, LOFTS, 22, 0.35f, KIT_STEPS, true);
}

Mesh kit_shape_d() {
  constexpr float BASE = -0.46f;  // every ring starts from this height
  struct Row {
    float z, half_width, top;
  };
  constexpr std::array<Row, 6> ROWS = {{{-0.48f, 0.17f, -0.22f}, {-0.32f, 0.34f, 0.01f}, {-0.1f, 0.33f, 0.2f},
                                        {0.14f, 0.38f, 0.46f}, {0.32f, 0.35f, 0.28f}, {0.48f, 0.26f, -0.04f}}};
  std::array<RingRow, 6> rows{};
  for (std::size_t i = 0; i < ROWS.size(); ++i) {
    const Row& r = ROWS[i];
    // Turns a base and a top into a centre and a half height. For top = -0.22 the centre is -0.34
    // and the half height 0.12; for top = 0.46 they are 0 and 0.46. `ring` then rounds the outline
    // and flattens the lower half by 6%.
    rows[i] = {AXIS_X, AXIS_Y, {0.0f, (BASE + r.top) / 2.0f, r.z}, r.half_width, (r.top - BASE) / 2.0f, 0.06f};
  }
  constexpr std::array<std::size_t, 1> LOFTS = {6};
  return lofted(rows, LOFTS, 26, 0.35f, KIT_STEPS, true);
}

Mesh kit_shape_e() {
  FigureBuilder b = revolve(SHAPE_E, false, 26, KIT_STEPS, 0.45f);
  // Only x differs between the three pieces, so they stand side by side on the -z side of the
  // body.
  for (const float x : SHAPE_E_PIECE_X) {
    const std::array<PieceRow, 3> piece = {{{x, -0.38f, -0.28f, 0.09f, 0.14f, 0.45f},
                                            {x, -0.18f, -0.32f, 0.1f, 0.16f, 0.45f},
                                            {x, 0.02f, -0.28f, 0.09f, 0.14f, 0.45f}}};
    loft_onto(b, piece, AXIS_X, AXIS_Z, PIECE_SEGMENTS);
  }
  return into_mesh(std::move(b));
}

Mesh kit_shape_f() {
  FigureBuilder b = revolve(SHAPE_F, false, 24, KIT_STEPS, 0.45f);
  // This piece is far wider than those of the other shapes, up to 0.4 in half width, and gets 16
  // points around instead of PIECE_SEGMENTS.
  loft_onto(b, SHAPE_F_PIECE, AXIS_X, AXIS_Z, 16);
  return into_mesh(std::move(b));
}

Mesh kit_shape_sided(float side) {
  // Only the sign of `side` matters, not its size; zero counts as positive.
  const float sigma = side < 0.0f ? -1.0f : 1.0f;
  // The main body sits on the side opposite to sigma, leaving room for the tube that reaches out
  // toward it.
  const float c = -0.16f * sigma;
  const std::array<RingRow, 3> main = {{{AXIS_X, AXIS_Z, {c, -0.46f, 0.0f}, 0.2f, 0.24f, 0.05f},
                                        {AXIS_X, AXIS_Z, {c, -0.08f, -0.04f}, 0.24f, 0.3f, 0.18f},
                                        {AXIS_X, AXIS_Z, {c, 0.3f, -0.02f}, 0.22f, 0.2f, 0.08f}}};
  FigureBuilder b;
  // Does the work of one `lofted` group but appends to the shared builder, since the tubes here
  // differ in point count, squareness and steps. Every ring is clamped to the ordinary box.
  const auto add = [&b](std::span<const RingRow> rows, std::uint32_t points, float squareness, std::uint32_t steps) {
    std::vector<Ring> rings;
    for (const RingRow& row : rows) {
      Ring r = ring({.points = points, .width = row.width, .depth = row.depth, .flat = row.flat,
                     .squareness = squareness, .centre = row.centre, .axis_a = row.axis_a, .axis_b = row.axis_b});
      clamp_ring(r, false);
      rings.push_back(std::move(r));
    }
    loft(b, rings, steps);
  };
  add(main, 22, 0.35f, 3);
  // For a positive side the three centres are x = -0.28, -0.16 and -0.04. At the base the tubes
  // are about 0.14 across and overlap at this 0.12 spacing; at the top they narrow to 0.09 and
  // stand apart.
  for (const float dx : {-0.12f, 0.0f, 0.12f}) {
    const float x = c + dx;
    const std::array<RingRow, 2> tube = {{{AXIS_X, AXIS_Z, {x, 0.22f, -0.02f}, 0.07f, 0.07f, 0.0f},
                                          {AXIS_X, AXIS_Z, {x, 0.42f, -0.04f}, 0.045f, 0.045f, 0.0f}}};
    add(tube, 14, 0.25f, 2);
  }
  // Starts at x = 0.02 * sigma, inside the main body, whose side reaches about 0.08 * sigma, so
  // the first cap is hidden. For a negative side the path runs the other way with the same ring
  // axes, which would turn the triangles inward; the volume test in `loft` puts them right.
  const std::array<RingRow, 3> side_tube = {{{AXIS_Y, AXIS_Z, {0.02f * sigma, -0.06f, -0.02f}, 0.1f, 0.1f, 0.0f},
                                             {AXIS_Y, AXIS_Z, {0.26f * sigma, 0.08f, -0.22f}, 0.16f, 0.16f, 0.0f},
                                             {AXIS_Y, AXIS_Z, {0.48f * sigma, 0.24f, -0.34f}, 0.11f, 0.11f, 0.0f}}};
  add(side_tube, 16, 0.25f, 2);
  return into_mesh(std::move(b));
}

Mesh rifle_shape_a() { return rifle_shape(RIFLE_A, RIFLE_A_LOFTS); }
Mesh rifle_shape_b() { return rifle_shape(RIFLE_B, RIFLE_B_LOFTS); }
Mesh rifle_shape_c() { return rifle_shape(RIFLE_C, RIFLE_C_LOFTS); }
Mesh rifle_shape_d() { return rifle_shape(RIFLE_D, RIFLE_D_LOFTS); }

// a, b and c scale the shape along x, y and z. With all three at 1 the rings run from y = -0.92 to
// 0.92 and the widest reaches about 0.97 in x. Nothing is clamped, so larger sizes keep their
// proportions.
Mesh shell(float a, float b, float c) {
  const std::array<RingRow, 4> rows = {{{AXIS_X, AXIS_Z, {0.0f, -0.92f * b, 0.04f * c}, 0.68f * a, 0.74f * c, 0.35f},
                                        {AXIS_X, AXIS_Z, {0.0f, -0.15f * b, 0.1f * c}, 0.96f * a, 0.94f * c, 0.24f},
                                        {AXIS_X, AXIS_Z, {0.0f, 0.45f * b, 0.0f}, 0.88f * a, 0.8f * c, 0.14f},
                                        {AXIS_X, AXIS_Z, {0.0f, 0.92f * b, -0.06f * c}, 0.48f * a, 0.44f * c, 0.06f}}};
  constexpr std::array<std::size_t, 1> LOFTS = {4};
  return lofted(rows, LOFTS, 24, 0.35f, 3, false);
}

// A view of a constant table that lives as long as the program, so callers may keep it.
std::span<const KitProfile> kit_profiles() { return KIT_PROFILES; }

std::span<const TableRow> rifle_table(std::size_t which) {
  // A wrong index ends the program before the table is read; valid values run from 0 to
  // RIFLE_TABLE_COUNT - 1.
  if (which >= RIFLE_TABLES.size()) fatal::end("rifle table index out of bounds");
  return RIFLE_TABLES[which];
}

}  // namespace figure
