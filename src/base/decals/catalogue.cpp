/*
 * Holds the fixed table of decals and converts between ids, slugs and sets of owned decals. A
 * DecalId is nothing but a row's position, so the slug order of the table is both the numbering
 * and the order that the binary search in find_decal relies on. Text comes in through find_decal,
 * directly or by way of owned_from_names and parse_roster_name, and goes out as slugs through
 * names and roster_name. The table is constant and the free functions keep no state between calls;
 * what changes is the bit words inside a DecalSet.
 */
#include "base/decals/catalogue.h"

#include <bit>
#include <stdexcept>

#include "base/text/fold.h"

namespace decals {

namespace {

// The catalogue's eleven colours.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }
// Red sits in the lowest byte and the top byte stays zero: this one packs to 0x00D4E4E9.
constexpr std::uint32_t W = rgb(0xE9, 0xE4, 0xD4);  // bone white
constexpr std::uint32_t R = rgb(0xC8, 0x30, 0x2A);  // red
constexpr std::uint32_t B = rgb(0x1F, 0x5F, 0xE0);  // blue
constexpr std::uint32_t G = rgb(0x3F, 0xAE, 0x2A);  // green
constexpr std::uint32_t V = rgb(0x7A, 0x2B, 0xD1);  // violet
constexpr std::uint32_t A = rgb(0xF0, 0xB8, 0x1A);  // amber
constexpr std::uint32_t O = rgb(0xE8, 0x62, 0x0C);  // orange
constexpr std::uint32_t C = rgb(0x1F, 0xB5, 0xD6);  // cyan
constexpr std::uint32_t P = rgb(0xE8, 0x26, 0x7C);  // pink
constexpr std::uint32_t K = rgb(0x12, 0x12, 0x12);  // near black
constexpr std::uint32_t D = rgb(0xB0, 0x1E, 0x24);  // dark red

constexpr std::size_t ROSTER_NAME_MAX = 32;

// Bounds check shared by slug, label and colour: a DecalId is 16 bits wide and can hold up to
// 65535, so an id of 200 or more throws here instead of reading past the table.
const DecalRow& row(DecalId id) {
  if (id >= DECAL_COUNT) throw std::out_of_range("decal id out of range");
  return DECALS[id];
}

}  // namespace

// A new row has to go in at its sorted place, which shifts the id of each row after it, so a slug
// outlives a table change where an id does not. The hyphen sorts below letters, which is why
// st-twin-hearts comes before stag. DECAL_COUNT has to match the rows: extra rows do not compile,
// and too few leave blank rows at the end that break the order.
const std::array<DecalRow, DECAL_COUNT> DECALS = {{
    {"ace-spades", "ACE", W},
    {"anarchy-a", "ANARCHY A", R},
    {"anchor", "ANCHOR", B},
    {"barbed-ring", "BARBED WIRE", W},
    {"barcode", "BARCODE", W},
    {"bat", "BAT", V},
    {"binoculars", "BINOCS", B},
    {"biohazard", "BIOHAZARD", G},
    {"bone-hand", "BONE HAND", W},
    {"brass-knux", "KNUCKLES", A},
    {"broadsword", "BROADSWORD", W},
    {"broken-heart", "BROKEN HEART", R},
    {"bull", "BULL", R},
    {"bullet-holes", "BULLET HOLES", W},
    {"bullet-skull", "BULLET SKULL", R},
    {"bullet-trio", "BULLET TRIO", A},
    {"call-drk7", "DRK 7", V},
    {"call-hex12", "HEX 12", G},
    {"call-krzl", "KRZL", R},
    {"call-nyx3", "NYX 3", B},
    {"call-osk4", "OSK 4-11", O},
    {"call-vox9", "VOX 9", C},
    {"cassette", "TAPE", P},
    {"chess-knight", "KNIGHT", A},
    {"chess-rook", "ROOK", A},
    {"chevron-drop", "DROP CHEVRON", O},
    {"chevron-fast", "FAST FORWARD", C},
    {"chevron-stack", "CHEVRON STACK", A},
    {"circuit-chip", "CHIP", C},
    {"claws", "CLAW MARKS", R},
    {"cloud-bolt", "THUNDER", A},
    {"cobra", "COBRA", G},
    {"coil-snake", "COILED SNAKE", G},
    {"combat-knife", "COMBAT KNIFE", W},
    {"compass-rose", "COMPASS", A},
    {"cross-gap", "CROSS GAP", W},
    {"cross-rifles", "CROSS RIFLES", A},
    {"crow-perch", "CROW", K},
    {"dagger-heart", "DAGGER HEART", R},
    {"dagger-snake", "DAGGER SNAKE", G},
    {"death-moth", "DEATH MOTH", V},
    {"demon-skull", "DEMON SKULL", D},
    {"diamond-rank", "DIAMOND RANK", A},
    {"dice-pair", "DICE", W},
    {"dog-tags", "DOG TAGS", W},
    {"dragon", "DRAGON", R},
    {"drip-bullet", "DRIP BULLET", A},
    {"drip-cat", "DRIP CAT", P},
    {"drip-claw", "DRIP CLAW", G},
    {"drip-devil", "DRIP DEVIL", R},
    {"drip-eye", "DRIP EYE", B},
    {"drip-fangs", "DRIP FANGS", R},
    {"drip-flame", "DRIP FLAME", O},
    {"drip-ghost", "DRIP GHOST", W},
    {"drip-hand", "DRIP HAND", P},
    {"drip-heart", "DRIP HEART", P},
    {"drip-jester", "DRIP JESTER", V},
    {"drip-skull", "DRIP SKULL", R},
    {"drip-smile", "DRIP SMILE", A},
    {"drip-snake", "DRIP SNAKE", G},
    {"drip-spade", "DRIP SPADE", V},
    {"drone", "DRONE", C},
    {"eagle-head", "EAGLE", A},
    {"eight-ball", "EIGHT BALL", K},
    {"explosion", "BOOM", O},
    {"fighter-jet", "JET", B},
    {"fingerprint", "PRINT", W},
    {"flame-skull", "FLAME SKULL", O},
    {"flammable", "FLAMMABLE", R},
    {"fox", "FOX", O},
    {"frag-grenade", "FRAG", G},
    {"gas-mask", "GAS MASK", G},
    {"grin-skull", "GRIN SKULL", R},
    {"half-bolt", "POP BOLT", C},
    {"half-burst", "POW BURST", O},
    {"half-crown", "POP CROWN", A},
    {"half-heart", "POP HEART", P},
    {"half-revolver", "REVOLVER", O},
    {"half-rocket", "POP ROCKET", R},
    {"half-rose", "POP ROSE", R},
    {"half-skullbolt", "SKULL BOLT", R},
    {"half-star", "POP STAR", A},
    {"hawk-dive", "HAWK", O},
    {"hazard-disc", "HAZARD DISC", O},
    {"helmet-skull", "HELM SKULL", O},
    {"hit-marker", "HIT MARKER", W},
    {"hourglass", "HOURGLASS", O},
    {"ink-bamboo", "BAMBOO", G},
    {"ink-bear", "INK BEAR", D},
    {"ink-blade", "INK BLADE", W},
    {"ink-cat", "INK CAT", K},
    {"ink-dragon", "INK DRAGON", R},
    {"ink-drop", "BLOOD DROP", D},
    {"ink-flame", "BRUSH FLAME", R},
    {"ink-hawk", "INK HAWK", O},
    {"ink-heron", "INK HERON", W},
    {"ink-koi", "INK KOI", O},
    {"ink-moon", "INK MOON", W},
    {"ink-peak", "INK PEAK", G},
    {"ink-ring", "ENSO", W},
    {"ink-slash", "BRUSH SLASH", R},
    {"ink-storm", "STORM", C},
    {"ink-wave", "INK WAVE", C},
    {"keyhole", "KEYHOLE", K},
    {"kill-x", "CONFIRMED", R},
    {"kraken", "KRAKEN", V},
    {"lion", "LION", A},
    {"lock-on", "LOCK ON", G},
    {"mantis", "MANTIS", G},
    {"naval-mine", "NAVAL MINE", O},
    {"no-entry", "NO ENTRY", R},
    {"num-01", "NO. 01", W},
    {"num-07", "NO. 07", R},
    {"num-13", "NO. 13", O},
    {"num-21", "NO. 21", A},
    {"num-33", "NO. 33", C},
    {"num-42", "NO. 42", G},
    {"num-50", "NO. 50", B},
    {"num-77", "NO. 77", P},
    {"num-99", "NO. 99", V},
    {"paw", "PAW PRINT", O},
    {"phone-skull", "HEADSET SKULL", C},
    {"pilot-wings", "PILOT WINGS", A},
    {"pirate-ship", "GALLEON", W},
    {"poker-chips", "CHIPS", A},
    {"radar", "RADAR", G},
    {"radiation", "RADIATION", O},
    {"ram", "RAM", A},
    {"rank-chevrons", "RANK", A},
    {"raven-fly", "RAVEN", V},
    {"reaper", "REAPER", V},
    {"rex-skull", "REX SKULL", W},
    {"rib-heart", "RIB HEART", R},
    {"rifle-scope", "SCOPE", C},
    {"rose-skull", "ROSE SKULL", P},
    {"satellite", "SATELLITE", C},
    {"saturn", "SATURN", V},
    {"scope-skull", "SCOPE SKULL", G},
    {"scorpion", "SCORPION", O},
    {"shark-teeth", "SHARK", C},
    {"shield-star", "SHIELD STAR", B},
    {"skull-bones", "SKULL BONES", W},
    {"spider", "SPIDER", R},
    {"split-skull", "SPLIT SKULL", W},
    {"st-alien", "GREYS", G},
    {"st-alley-cat", "ALLEY CAT", P},
    {"st-astro", "ASTRONAUT", B},
    {"st-bad-smile", "BAD SMILE", A},
    {"st-boombox", "BOOMBOX", V},
    {"st-burger", "BURGER", O},
    {"st-cactus", "CACTUS", G},
    {"st-cap-skull", "CAP SKULL", W},
    {"st-cherries", "CHERRIES", R},
    {"st-cherry-bomb", "CHERRY BOMB", K},
    {"st-cyclops", "CYCLOPS", V},
    {"st-dino", "DINO", G},
    {"st-duck", "COOL DUCK", A},
    {"st-grump", "GRUMP", R},
    {"st-imp", "IMP", R},
    {"st-pumpkin", "JACK", O},
    {"st-robot", "ROBOT", C},
    {"st-royal", "ROYAL", A},
    {"st-shroom", "SHROOM", R},
    {"st-smiley", "SMILEY", A},
    {"st-teddy", "TEDDY", P},
    {"st-twin-hearts", "TWIN HEARTS", P},
    {"stag", "STAG", G},
    {"star-medal", "MEDAL", A},
    {"star-solid", "STAR", A},
    {"submarine", "SUB", B},
    {"sym-club", "CLUB", G},
    {"sym-heart", "HEART SUIT", R},
    {"tag-drakk", "DRAKK", D},
    {"tag-kryz", "KRYZ", R},
    {"tag-myrk", "MYRK", A},
    {"tag-noxa", "NOXA", G},
    {"tag-razk", "RAZK", O},
    {"tag-tyrn", "TYRN", B},
    {"tag-vexo", "VEXO", V},
    {"tally-five", "FIVE KILLS", R},
    {"tally-ten", "TEN KILLS", W},
    {"tally-twenty", "TWENTY", O},
    {"tank", "TANK", G},
    {"target-rings", "BULLSEYE", R},
    {"tiger", "TIGER", O},
    {"timer", "TIMER", O},
    {"tornado", "TWISTER", V},
    {"toxic-skull", "TOXIC SKULL", O},
    {"trident", "TRIDENT", C},
    {"ufo", "UFO", G},
    {"virus", "VIRUS", G},
    {"volt-bolt", "VOLT", A},
    {"volt-tri", "HIGH VOLT", A},
    {"warn-tri", "WARNING", A},
    {"web", "WEB", W},
    {"wing-heart", "WING HEART", P},
    {"wing-skull", "WING SKULL", A},
    {"wolf-howl", "HOWLER", B},
    {"wolf-snarl", "WOLF", B},
    {"wrenches", "WRENCHES", O},
}};

std::optional<DecalId> find_decal(std::string_view text) {
  const std::string key = text::loose_key(text);
  // Fixed-step binary search: the steps cover 0..199 exactly.
  std::size_t base = 0;
  // Each step is at most one more than the sum of those after it (50 + 25 + 12 + 6 + 3 + 2 + 1 =
  // 99 for step 100), so after a refused step the rest can still reach each row below it. For
  // "anchor", row 2, the steps down to 3 are refused, 2 is taken, and 1 is refused because row 3
  // is "barbed-ring". More than 200 rows would need larger steps, or rows past 199 could not be
  // reached.
  for (const std::size_t step : {100u, 50u, 25u, 12u, 6u, 3u, 2u, 1u}) {
    if (base + step < DECAL_COUNT && DECALS[base + step].slug <= key) base += step;
  }
  // The search stops at the last row whose slug is not above the key, or at row 0 when the key
  // sorts before the whole table, so only this equality test tells a match from a near neighbour.
  if (DECALS[base].slug == key) return static_cast<DecalId>(base);
  return std::nullopt;
}

// The view points at a string literal in the table, so it stays valid after the call.
std::string_view slug(DecalId id) { return row(id).slug; }
std::string_view label(DecalId id) { return row(id).label; }
std::uint32_t colour(DecalId id) { return row(id).colour; }

// Id 70 lands in word 1, bit 6. The vector grows just far enough for a bit that is then set, so a
// set built through insert never ends in a zero word and the defaulted == compares membership.
void DecalSet::insert(DecalId id) {
  const std::size_t word = id / 64;
  if (word >= words.size()) words.resize(word + 1, 0);
  // The 1 must be 64 bits wide, because shifting a plain int by up to 63 places is undefined.
  words[word] |= std::uint64_t{1} << (id % 64);
}

// Takes an optional so that a lookup result can be passed straight in; none belongs to no set. A
// missing word means its 64 decals are absent, so nothing is grown here.
bool DecalSet::contains(std::optional<DecalId> id) const {
  if (!id) return false;
  const std::size_t word = *id / 64;
  if (word >= words.size()) return false;
  return (words[word] >> (*id % 64)) & 1;
}

// Counts the bits set in the words themselves, without consulting the catalogue.
std::size_t DecalSet::count() const {
  std::size_t n = 0;
  for (const std::uint64_t w : words) n += static_cast<std::size_t>(std::popcount(w));
  return n;
}

// Walking the ids upwards gives sorted slugs whatever the order of insertion.
std::vector<std::string> DecalSet::names() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < DECAL_COUNT; ++i) {
    if (contains(static_cast<DecalId>(i))) out.emplace_back(DECALS[i].slug);
  }
  return out;
}

// 200 decals fill three words and the low 8 bits of a fourth, which ends as 0xFF.
DecalSet all_owned() {
  DecalSet set;
  for (std::size_t i = 0; i < DECAL_COUNT; ++i) set.insert(static_cast<DecalId>(i));
  return set;
}

// A name given twice sets the same bit again, so neither duplicates nor order affect the result.
DecalSet owned_from_names(const std::vector<std::string_view>& names) {
  DecalSet set;
  for (const std::string_view name : names) {
    if (const auto id = find_decal(name)) set.insert(*id);
  }
  return set;
}

// An id outside the catalogue throws through slug.
std::string_view roster_name(std::optional<DecalId> id) { return id ? slug(*id) : std::string_view{}; }

std::optional<DecalId> parse_roster_name(std::string_view text) {
  // The limit counts bytes before trimming, so surrounding white space uses it up; the longest
  // slug takes 14.
  if (text.size() > ROSTER_NAME_MAX) return std::nullopt;
  return find_decal(text);
}

}  // namespace decals
