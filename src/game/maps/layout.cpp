/*
 * Turns constant tables of boxes, ramps and spawn points into a map's Layout, and a Layout into
 * its collision arena. build copies a catalogue record through from_catalogue if there is one;
 * otherwise it finds the map's row in WRITTEN_MAPS and appends perimeter, optional spawn shields,
 * pieces and ramps, in that order. A table row can stand for several boxes, because the append
 * functions add the mirrored copies. into_arena makes one collider per piece and looks up starts
 * and holes by Layout::map, so that field has to be set before the call.
 */
#include "game/maps/layout.h"

#include <cmath>
#include <optional>

#include "base/fatal/fatal.h"
#include "game/maps/buddy.h"
#include "game/maps/rows.h"
#include "game/maps/spawns.h"

namespace maps::layout {

namespace {

// Names of the pieces that only rifle shot traces pass through.
constexpr std::string_view THIN_COVER[] = {"switch cabinet", "survey crate", "freight car", "shuttle car"};

// Compares the whole name, so renaming a piece in a table can also change whether shots pass
// through it.
bool is_thin_cover(std::string_view name) {
  for (std::string_view n : THIN_COVER) {
    if (name == n) return true;
  }
  return false;
}

// Describes the shield at side 0's end; add_spawn_shields adds the point mirror for the other end.
// centre.y doubles as half the height, so the boxes stand on y = 0.
struct SpawnShields {
  glm::vec3 centre;
  float width;
  float wing;
};

// The spans view constexpr tables that live as long as the program, so a row owns no pieces or
// ramps. shields is empty for a map without them or one that lists its own shield boxes as pieces,
// as Grand Courtyard does.
struct WrittenMap {
  MapId map;
  glm::vec2 half_extents;
  float wall_height;
  std::optional<SpawnShields> shields;
  std::span<const PieceRow> pieces;
  std::span<const RampRow> ramps;
  std::array<glm::vec3, 8> spawns;  // first starts, fixed pair, side 0 spawn/aim, side 1 spawn/aim
};

using C = Copies;
using S = RampShape;

// A box on the floor has its centre at half its height: the loading deck, at y 1.8 and 3.6 high,
// tops out at 3.6. It ends at x = -21, where its rim ramp starts at that same height, so deck and
// ramp have to be changed together.
constexpr PieceRow SWITCHYARD_PIECES[] = {
    {"freight car", {-10, 1.8f, -14}, {4.8f, 3.6f, 17}, ACCENT, C::Point},
    {"freight car", {20, 1.8f, -12}, {4.8f, 3.6f, 17}, STEEL, C::Point},
    {"loading deck", {-25, 1.8f, -17}, {8, 3.6f, 26}, DECK, C::Point},
    {"deck parapet", {-27, 4.2f, -4.8f}, {4, 1.2f, 1.2f}, WALL, C::Point},
    {"deck side shield", {-28.5f, 4.3f, -15}, {1, 1.4f, 9}, WALL, C::Point},
    {"switch cabinet", {-16, 1.35f, 0}, {2.2f, 2.7f, 3}, DARK, C::Point},
    {"timber pallet", {-20, 0.62f, -35}, {4, 1.24f, 3}, DECK, C::Point},
    {"signal gantry post", {-29, 3.65f, -35}, {0.7f, 7.3f, 0.9f}, STEEL, C::Four},
    {"signal gantry", {0, 7, -35}, {58, 0.6f, 0.9f}, STEEL, C::Point},
};
constexpr RampRow SWITCHYARD_RAMPS[] = {{S::Rim, -21, -7, -30, -25, 3.6f, 0}};

constexpr PieceRow SUNKEN_OBSERVATORY_PIECES[] = {
    {"excavation rim", {-27, 0.5f, 0}, {14, 1, 34}, WALL, C::Point},
    {"observing terrace", {-30, 2, -26}, {18, 4, 14}, DECK, C::Point},
    {"terrace crenel", {-35, 4.65f, -19.5f}, {6, 1.3f, 1}, WALL, C::Point},
    {"terrace crenel", {-23, 4.65f, -19.5f}, {4, 1.3f, 1}, WALL, C::Point},
    {"terrace outer screen", {-38.4f, 4.8f, -26}, {1.2f, 1.6f, 8}, WALL, C::Point},
    {"radial stone fin", {-10, 1.45f, 5}, {2.2f, 2.9f, 7}, ACCENT, C::Point},
    {"excavation plinth", {-11, 0.65f, -18}, {6, 1.3f, 3}, WALL, C::Point},
    {"rim instrument base", {-29, 2.4f, 0}, {5, 2.8f, 5}, STEEL, C::Point},
    {"survey crate", {30, 0.65f, -33}, {5, 1.3f, 3}, STEEL, C::Point},
};
constexpr RampRow SUNKEN_OBSERVATORY_RAMPS[] = {
    {S::Rim, -20, -10, -14, -8, 1, 0},
    {S::Rim, -21, -7, -30, -24, 4, 0},
};

constexpr PieceRow BREAKWATER_PIECES[] = {
    {"sea causeway", {-22, 1, 0}, {10, 2, 76}, DECK, C::Point},
    {"end battery", {-24, 2, -44}, {12, 4, 10}, WALL, C::Point},
    {"battery parapet", {-27.5f, 4.65f, -39.5f}, {5, 1.3f, 1}, STEEL, C::Point},
    {"battery parapet", {-19, 4.65f, -39.5f}, {2, 1.3f, 1}, STEEL, C::Point},
    {"seaward shield", {-26.5f, 2.65f, -28}, {1, 1.3f, 13}, WALL, C::Point},
    {"seaward shield", {-26.5f, 2.65f, 0}, {1, 1.3f, 13}, WALL, C::Point},
    {"seaward shield", {-26.5f, 2.65f, 28}, {1, 1.3f, 13}, WALL, C::Point},
    {"inner causeway shield", {-17.5f, 2.65f, -20}, {1, 1.3f, 7}, STEEL, C::Point},
    {"inner causeway shield", {-17.5f, 2.65f, 20}, {1, 1.3f, 7}, STEEL, C::Point},
    {"tidal baffle", {-8, 1.35f, -12}, {5, 2.7f, 5}, WALL, C::Point},
    {"low tidal baffle", {-8, 0.6f, 20}, {4, 1.2f, 8}, ACCENT, C::Point},
};
constexpr RampRow BREAKWATER_RAMPS[] = {
    {S::Rim, -17, -3, -38, -32, 2, 0},
    {S::Rim, -18, -3, -45, -40, 4, 0},
};

constexpr PieceRow GRAND_COURTYARD_PIECES[] = {
    {"bridge abutment", {-7.5f, 1.9f, 0}, {9, 3.8f, 8}, WALL, C::Point},
    {"bridge span", {0, 3.35f, 0}, {6, 0.9f, 8}, DECK, C::One},
    {"bridge crest", {0, 4.2f, 0}, {3.8f, 0.8f, 2.3f}, ACCENT, C::One},
    {"bridge parapet", {-7.5f, 4.45f, -3.6f}, {6, 1.3f, 0.8f}, WALL, C::Four},
    {"gallery deck", {0, 1.9f, -38.5f}, {40, 3.8f, 5}, DECK, C::Point},
    {"flyover pylon", {-2.2f, 1.9f, -20.5f}, {0.8f, 3.8f, 10}, STEEL, C::Four},
    {"gallery pier", {-15, 5, -36.4f}, {5, 2.4f, 0.8f}, WALL, C::Four},
    {"gallery parapet", {-5, 4.45f, -36.4f}, {5, 1.3f, 0.8f}, WALL, C::Four},
    {"corner bastion", {-47, 1.6f, -34}, {16, 3.2f, 14}, WALL, C::Four},
    {"bastion crenel", {-52.5f, 3.85f, -27.5f}, {3, 1.3f, 1}, WALL, C::Four},
    {"bastion crenel", {-43.5f, 3.85f, -27.5f}, {3, 1.3f, 1}, WALL, C::Four},
    {"bastion turret", {-44, 4.4f, -32}, {3, 2.4f, 3}, ACCENT, C::Four},
    {"bastion side screen", {-39.5f, 3.85f, -37}, {1, 1.3f, 4}, WALL, C::Four},
    {"end terrace", {-49.5f, 1.6f, 0}, {11, 3.2f, 18}, DECK, C::Point},
    {"terrace pier", {-49, 4.4f, -5}, {2, 2.4f, 4}, ACCENT, C::Four},
    {"terrace parapet", {-44.5f, 3.85f, -7}, {1, 1.3f, 4}, WALL, C::Four},
    {"spawn blast shield", {-6.5f, 2, -27}, {8, 4, 2}, WALL, C::Four},
    {"spawn shelter wing", {-11, 2, -30.5f}, {1, 4, 7}, WALL, C::Four},
    {"watch tower", {-28, 3, -12}, {5, 6, 5}, ACCENT, C::Four},
    {"arcade wall", {-18, 1.3f, -22}, {8, 2.6f, 1}, WALL, C::Four},
    {"arcade wall", {-41.5f, 1.3f, -18}, {7, 2.6f, 1}, WALL, C::Four},
    {"corner screen", {-33.5f, 1.3f, -33.5f}, {6, 2.6f, 1}, WALL, C::Four},
    {"planter", {-17, 0.65f, -9}, {3, 1.3f, 3}, STEEL, C::Four},
    {"planter", {-34, 0.65f, -7}, {3, 1.3f, 2}, STEEL, C::Four},
    {"survey crate", {-9, 0.65f, -15}, {2, 1.3f, 2}, STEEL, C::Four},
    {"survey crate", {-40, 0.65f, -24}, {2, 1.3f, 2}, STEEL, C::Four},
};
// Rim rows bring their point mirror along, Slab rows do not. The four gallery ramps therefore need
// only two rows, while both slabs along x -1.8..1.8 are written out.
constexpr RampRow GRAND_COURTYARD_RAMPS[] = {
    {S::Rim, -20, -12, -3.2f, 3.2f, 0, 3.8f},
    {S::Rim, -29, -20, -40.5f, -36.5f, 0, 3.8f},
    {S::Rim, 20, 29, -40.5f, -36.5f, 3.8f, 0},
    {S::Slab, -1.8f, 1.8f, -36, -4, 3.8f, 3.8f},
    {S::Slab, -1.8f, 1.8f, 4, 36, 3.8f, 3.8f},
    {S::Rim, -39, -30, -31.5f, -27.5f, 3.2f, 0},
    {S::Rim, 30, 39, -31.5f, -27.5f, 0, 3.2f},
    {S::Rim, -44, -36, -3, 3, 3.2f, 0},
    {S::Slab, -50, -46, -27, -9, 3.2f, 3.2f},
    {S::Slab, 46, 50, 9, 27, 3.2f, 3.2f},
    {S::Slab, 46, 50, -27, -9, 3.2f, 3.2f},
    {S::Slab, -50, -46, 9, 27, 3.2f, 3.2f},
};

// This map's spawns have y = 9, the top of the rim deck (centre 4.5, height 9). A new deck height
// means moving them here and in the start tables of spawns.cpp.
constexpr PieceRow VALLEY_PIECES[] = {
    {"rim deck", {0, 4.5f, -30}, {42, 9, 20}, DECK, C::Point},
    {"rim lip", {-11.175f, 10.15f, -20.4f}, {19.65f, 2.3f, 0.8f}, WALL, C::Four},
    {"rim nest", {-11.35f, 10.15f, -26.6f}, {19.3f, 2.3f, 1.2f}, WALL, C::Four},
    {"rim cheek", {-16, 10.15f, -32}, {1.2f, 2.3f, 8}, WALL, C::Point},
    {"valley baffle", {0, 1.6f, 0}, {2.4f, 3.2f, 16}, DARK, C::One},
};

// The spawn lists follow SpawnSlot, and side 1's points are the point mirrors of side 0's. Slots 0
// and 1 repeat the first start of the map's row in WRITTEN_STARTS; keep them in step, since the
// arena takes its side spawns from here and its start lists from there.
const WrittenMap WRITTEN_MAPS[] = {
    {MapId::Switchyard, {32, 52}, 3.2f, SpawnShields{{-6, 2, -40}, 9, 8}, SWITCHYARD_PIECES, SWITCHYARD_RAMPS,
     {{{-6, 0, -46}, {6, 0, 46}, {0, 0, -34}, {0, 0, 34}, {-6, 0, -46}, {2, 0, -46}, {6, 0, 46}, {-2, 0, 46}}}},
    {MapId::SunkenObservatory, {44, 52}, 3.2f, SpawnShields{{-8, 2.2f, -39}, 12, 10}, SUNKEN_OBSERVATORY_PIECES,
     SUNKEN_OBSERVATORY_RAMPS,
     {{{-8, 0, -46}, {8, 0, 46}, {0, 0, -34}, {0, 0, 34}, {-8, 0, -46}, {2, 0, -46}, {8, 0, 46}, {-2, 0, 46}}}},
    {MapId::Breakwater, {34, 60}, 1.6f, SpawnShields{{-8, 2.2f, -47}, 12, 10}, BREAKWATER_PIECES, BREAKWATER_RAMPS,
     {{{-8, 0, -54}, {8, 0, 54}, {0, 0, -42}, {0, 0, 42}, {-8, 0, -54}, {2, 0, -54}, {8, 0, 54}, {-2, 0, 54}}}},
    {MapId::GrandCourtyard, {56, 42}, 5.6f, std::nullopt, GRAND_COURTYARD_PIECES, GRAND_COURTYARD_RAMPS,
     {{{-6.5f, 0, -31}, {6.5f, 0, 31}, {0, 0, -24}, {0, 0, 24}, {-6.5f, 0, -31}, {2, 0, -31}, {6.5f, 0, 31},
       {-2, 0, 31}}}},
    {MapId::Valley, {22, 40}, 12, std::nullopt, VALLEY_PIECES, {},
     {{{-6, 9, -33}, {6, 9, 33}, {0, 9, -28}, {0, 9, 28}, {-6, 9, -33}, {0, 9, -28}, {6, 9, 33}, {0, 9, 28}}}},
};

// Fixed spawn pairs of the catalogue maps (ids 4..10).
struct FixedPair {
  MapId map;
  glm::vec3 a, b;
};
// Both points are written out because they need not be mirrors: Clerestory's share x = -5 and lie
// at z -28 and 8.
constexpr FixedPair CATALOGUE_FIXED_PAIRS[] = {
    {MapId::NightShuttle, {0, 0, -30}, {0, 0, 30}}, {MapId::CableSpan, {16, 0, -18}, {16, 0, 18}},
    {MapId::Clerestory, {-5, 2, -28}, {-5, 2, 8}},  {MapId::TheLock, {0, 0, -6}, {0, 0, 6}},
    {MapId::WellCourt, {0, 3, -30}, {0, 3, -18}},   {MapId::LightWell, {-12, 7.5f, -5.2f}, {-12, 7.5f, 5.2f}},
    {MapId::Gallery, {0, 0, -24}, {0, 0, 24}},
};

// +1 or -1 with the sign bit of v.
float sign_of(float v) { return std::signbit(v) ? -1.0f : 1.0f; }

// Aims 3 along z from the spawn, towards the middle line: a spawn at z = -30 aims at z = -27 with
// x and y kept. The Lock has its own aim points, chosen by the side of x.
glm::vec3 catalogue_aim(MapId map, glm::vec3 spawn) {
  if (map == MapId::TheLock) {
    // sign_of reads the sign bit, so a spawn at x = 0 and its point mirror at x = -0 still get
    // opposite aims.
    const float s = sign_of(spawn.x);
    return {12.0f * s, spawn.y, 5.5f * s};
  }
  // On the middle line neither direction leads towards it, so the aim falls on the spawn itself.
  if (std::fabs(spawn.z) < 0.01f) return spawn;
  return {spawn.x, spawn.y, spawn.z - 3.0f * sign_of(spawn.z)};
}

// Takes the record's pieces and ramps as they stand, adding no perimeter, shields or mirrors. A
// slug that names no map ends the program.
Layout from_catalogue(const buddy::BuddyArena& record) {
  const std::optional<MapId> map = parse_map_slug(record.slug);
  if (!map) fatal::end("buddy slug");
  Layout layout;
  layout.map = *map;
  layout.pieces = record.pieces;
  layout.ramps = record.ramps;
  layout.half_extents = record.half_extents;
  const glm::vec3 first0 = record.starts[0];
  // Same choice as in map_starts: the record's own side 1 starts if it has them, else the mirror.
  // The two have to agree, or the side spawn would differ from the first start.
  const glm::vec3 first1 = record.starts_b ? (*record.starts_b)[0] : point_mirror(first0);
  // A map without a row in CATALOGUE_FIXED_PAIRS keeps the origin for both points.
  glm::vec3 fixed_a{0.0f}, fixed_b{0.0f};
  for (const FixedPair& p : CATALOGUE_FIXED_PAIRS) {
    if (p.map == *map) fixed_a = p.a, fixed_b = p.b;
  }
  layout.spawns = {first0, first1, fixed_a, fixed_b, first0, catalogue_aim(*map, first0),
                   first1, catalogue_aim(*map, first1)};
  return layout;
}

}  // namespace

// Copies reuse the row's size, since mirroring a box that lies along the axes only moves its
// centre. They follow their original directly, and the colliders keep that order.
void append_pieces(Layout& layout, std::span<const PieceRow> rows) {
  for (const PieceRow& row : rows) {
    const auto push = [&](glm::vec3 centre) { layout.pieces.push_back({row.name, centre, row.size, row.paint}); };
    switch (row.copies) {
      case Copies::One:
        push(row.centre);
        break;
      case Copies::Point:
        push(row.centre);
        push(point_mirror(row.centre));
        break;
      // Rows of this kind lie off both axes. At x = 0 or z = 0 two of the four centres would
      // coincide and each box would be there twice, so centred pieces use One or Point.
      case Copies::Four:
        push_mirrored(layout, row.name, row.centre, row.size, row.paint);
        break;
      case Copies::ZPair:
        push(row.centre);
        push(z_mirror(row.centre));
        break;
    }
  }
}

void append_ramps(Layout& layout, std::span<const RampRow> rows) {
  for (const RampRow& row : rows) {
    if (row.shape == RampShape::Rim) {
      add_rim(layout, {row.x0, row.x1}, {row.z0, row.z1}, row.h0, row.h1);
    } else {
      // h0 is passed for both ends, so the slab stays level whatever the row's h1 holds.
      layout.ramps.push_back({world::RAMP_DECK, SLAB_THICKNESS, row.x0, row.x1, row.z0, row.z1, row.h0, row.h0});
    }
  }
}

// The walls are 1 thick and lie just inside the half extents: with hx = 32 a side wall is centred
// at x = 31.5 and fills 31..32. half_extents has to be set before this runs.
void add_perimeter(Layout& layout, float h) {
  const float hx = layout.half_extents.x;
  const float hz = layout.half_extents.y;
  const auto wall = [&](glm::vec3 centre, glm::vec3 size) { layout.pieces.push_back({"perimeter", centre, size, WALL}); };
  wall({hx - 0.5f, h / 2.0f, 0.0f}, {1.0f, h, 2.0f * hz});
  wall({-(hx - 0.5f), h / 2.0f, 0.0f}, {1.0f, h, 2.0f * hz});
  // The end walls are 2 shorter than the full width so that they fit between the side walls
  // without overlapping at the corners: hx = 32 gives a length of 62, from -31 to 31.
  wall({0.0f, h / 2.0f, hz - 0.5f}, {2.0f * hx - 2.0f, h, 1.0f});
  wall({0.0f, h / 2.0f, -(hz - 0.5f)}, {2.0f * hx - 2.0f, h, 1.0f});
}

void add_spawn_shields(Layout& layout, glm::vec3 c, float width, float wing_length) {
  const auto pair = [&](std::string_view name, glm::vec3 centre, glm::vec3 size) {
    layout.pieces.push_back({name, centre, size, WALL});
    layout.pieces.push_back({name, point_mirror(centre), size, WALL});
  };
  pair("spawn blast shield", c, {width, 2.0f * c.y, 2.0f});
  // The wing touches the shield's low-x end and runs from its centre line towards lower z.
  // Switchyard's centre (-6, 2, -40), width 9 and wing 8 give a shield over x -10.5..-1.5 and a
  // wing over x -11.5..-10.5, z -48..-40, which screens the start at (-6, 0, -46).
  pair("spawn shelter wing", {c.x - width / 2.0f - 0.5f, c.y, c.z - wing_length / 2.0f}, {1.0f, 2.0f * c.y, wing_length});
}

void push_mirrored(Layout& layout, std::string_view name, glm::vec3 centre, glm::vec3 size, std::uint8_t paint) {
  for (glm::vec3 c : {centre, point_mirror(centre), x_mirror(centre), z_mirror(centre)}) {
    layout.pieces.push_back({name, c, size, paint});
  }
}

void add_rim(Layout& layout, glm::vec2 x, glm::vec2 z, float h0, float h1) {
  const float top = std::isnan(h1) ? h0 - 0.02f : std::fmax(h0, h1) - 0.02f;
  // The higher end is x[1] when the ramp rises and x[0] when it falls; equal heights count as
  // falling.
  const float g = h0 < h1 ? x[1] - 0.8f : x[0] + 0.8f;
  const auto wedge = [&](float x0, float x1, float z0, float z1, float y0, float y1) {
    layout.ramps.push_back({world::RAMP_WEDGE, 0.0f, x0, x1, z0, z1, y0, y1});
  };
  wedge(x[0], g, z[0], z[1], h0, top);
  wedge(g, x[1], z[0], z[1], top, h1);
  // Negating a range reverses it, so the ends are swapped to keep the lower bound first, and the
  // heights swap with them: -20.2..-7 falling from 3.58 to 0 becomes 7..20.2 rising from 0 to
  // 3.58.
  wedge(-x[1], -g, -z[1], -z[0], h1, top);
  wedge(-g, -x[0], -z[1], -z[0], top, h0);
}

// Appends without clearing boxes. Order matters to move_shuttle_car, which takes the first
// pass-through box as the car.
void pieces_to_colliders(std::span<const LayoutPiece> pieces, std::vector<world::ColliderBox>& boxes) {
  for (const LayoutPiece& p : pieces) {
    const glm::vec3 half = p.size / 2.0f;
    boxes.push_back({p.centre - half, p.centre + half, is_thin_cover(p.name)});
  }
}

// Courtyard and Lantern Wilds have no layout here, so callers have to handle them first, as
// spawn_pair and side_spawn do.
Layout build(MapId map) {
  if (map == MapId::Courtyard) fatal::end("original courtyard keeps its authored arena");
  if (map == MapId::LanternWilds) fatal::end("buddy arenas are built above");
  // The catalogue is asked first, so a record there would win over a row in WRITTEN_MAPS.
  if (const std::optional<buddy::BuddyArena> record = buddy::catalogue(map)) return from_catalogue(*record);
  for (const WrittenMap& w : WRITTEN_MAPS) {
    if (w.map != map) continue;
    Layout layout;
    layout.half_extents = w.half_extents;
    add_perimeter(layout, w.wall_height);
    if (w.shields) add_spawn_shields(layout, w.shields->centre, w.shields->width, w.shields->wing);
    append_pieces(layout, w.pieces);
    append_ramps(layout, w.ramps);
    layout.spawns = w.spawns;
    layout.map = map;
    return layout;
  }
  // Reached only by a map with neither a catalogue record nor a written row.
  fatal::end("map has no layout");
}

world::Arena Layout::into_arena() const {
  world::Arena arena;
  pieces_to_colliders(pieces, arena.boxes);
  arena.ramps = ramps;
  // Starts and holes are looked up by map rather than stored in the layout, so a hand-built Layout
  // gets those of its map field, Switchyard by default.
  arena.starts = map_starts(map);
  arena.holes = map_holes(map);
  arena.side_spawns = {spawns[FIRST_START_0], spawns[FIRST_START_1]};
  arena.hx = half_extents.x;
  arena.hz = half_extents.y;
  return arena;
}

}  // namespace maps::layout
