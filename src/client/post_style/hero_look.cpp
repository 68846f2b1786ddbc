/*
 * Turns a parsed look document into numbers and colours that can be used as they are. A reader
 * first finds its key in a compiled-in table, which ends the program for a key the table lacks,
 * then looks the key up in the document through member. A value of the wrong type falls back to
 * the table's default, and a usable number is pulled into the table's range. So bad document data
 * changes the look at most, while a misspelt key in the calling code stops the run. There is no
 * shared state beyond the constant tables.
 */
#include "client/post_style/hero_look.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "base/fatal/fatal.h"

namespace post_style {
namespace {

// The fallback is kept as text in the document's own "#rrggbb" form, so defaults and document
// values go through the same parser.
struct ColourKey {
  std::string_view key, fallback;
};

constexpr ColourKey COLOURS[] = {
    {"shadow", "#050a14"}, {"low", "#0d2a3e"}, {"mid", "#2b9f9c"}, {"high", "#e8e3cc"}, {"warm", "#f2b544"},
};

struct NumberKey {
  std::string_view key;
  float min, max, fallback;
};

// A fallback is returned without clamping, so a new row must keep its fallback between min and max
// itself. The names must match the document's spelling exactly, capitals included.
constexpr NumberKey NUMBERS[] = {
    {"gain", 0.5f, 4.0f, 2.2f},       {"contrast", 0.5f, 2.5f, 1.2f},   {"gamma", 0.4f, 2.0f, 0.85f},
    {"noiseScale", 0.5f, 12.0f, 3.2f}, {"noiseSpeed", 0.0f, 1.0f, 0.07f}, {"noise", 0.0f, 0.6f, 0.12f},
    {"drift", 0.0f, 0.3f, 0.05f},     {"grain", 0.0f, 0.3f, 0.05f},     {"dither", 1.0f, 6.0f, 2.0f},
    {"levels", 2.0f, 8.0f, 4.0f},     {"ascii", 0.0f, 1.0f, 0.9f},      {"cell", 4.0f, 16.0f, 7.0f},
    {"tile", 0.0f, 1.0f, 0.3f},       {"warmth", 0.0f, 1.0f, 0.85f},    {"scan", 0.0f, 0.4f, 0.06f},
    {"flicker", 0.0f, 0.15f, 0.02f},  {"vignette", 0.0f, 1.0f, 0.35f},  {"radius", 40.0f, 260.0f, 120.0f},
    {"halfLife", 0.1f, 2.0f, 0.45f},  {"edge", 0.0f, 1.5f, 0.7f},       {"hueSpeed", 0.0f, 2.0f, 0.18f},
    {"scope", 0.0f, 1.0f, 0.6f},      {"sweep", 0.0f, 3.0f, 1.0f},      {"focusX", 0.0f, 1.0f, 0.5f},
    {"focusY", 0.0f, 1.0f, 0.4f},
};

// The pointer refers into the document, so it is good only while the document lives unchanged. A
// root that is not an object gives null like an absent key, which sends the readers to their
// defaults.
const nlohmann::json* member(const nlohmann::json& document, std::string_view key) {
  if (!document.is_object()) return nullptr;
  const auto found = document.find(std::string(key));
  return found == document.end() ? nullptr : &*found;
}

// Writes out only on success, so a failed parse leaves the caller's array as it was. "#0d2a3e"
// becomes 13/255, 42/255 and 62/255 with alpha 1; "#fff" fails on its length.
bool parse_colour(std::string_view text, std::array<float, 4>& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  unsigned value = 0;
  for (const char c : text.substr(1)) {
    // The three ranges do not overlap, so at most one sets digit; -1 left over marks a character
    // that is not hexadecimal.
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  out = {static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
         static_cast<float>(value & 0xFF) / 255.0f, 1.0f};
  return true;
}

}  // namespace

float read_number(const nlohmann::json& document, std::string_view key) {
  const auto entry = std::find_if(std::begin(NUMBERS), std::end(NUMBERS), [&](const NumberKey& n) { return n.key == key; });
  // Checked before the document is looked at, so a wrong key shows up on the first call whatever
  // the document holds.
  if (entry == std::end(NUMBERS)) fatal::end("a hero.js number");
  const nlohmann::json* value = member(document, key);
  if (value == nullptr || !value->is_number()) return entry->fallback;
  // The JSON library stores floats, unsigned and signed integers separately; reading by the stored
  // kind lets 2 and 2.0 give the same result.
  const double wide = value->is_number_float()      ? value->get<double>()
                      : value->is_number_unsigned() ? static_cast<double>(value->get<std::uint64_t>())
                                                    : static_cast<double>(value->get<std::int64_t>());
  // NaN has to be caught here: its comparisons are false, so it would pass through the min and max
  // below unchanged.
  if (!std::isfinite(wide)) return entry->fallback;
  // For "gain", with its range 0.5 to 4, a document value of 9 gives 4 and 0.1 gives 0.5.
  return std::min(std::max(static_cast<float>(wide), entry->min), entry->max);
}

std::array<float, 4> read_colour(const nlohmann::json& document, std::string_view key) {
  const auto entry = std::find_if(std::begin(COLOURS), std::end(COLOURS), [&](const ColourKey& c) { return c.key == key; });
  if (entry == std::end(COLOURS)) fatal::end("a hero.js colour");
  std::array<float, 4> colour{};
  const nlohmann::json* value = member(document, key);
  if (value != nullptr && value->is_string() && parse_colour(value->get_ref<const std::string&>(), colour)) return colour;
  if (parse_colour(entry->fallback, colour)) return colour;
  // Opaque white is reached only when a table fallback itself does not parse; the five present
  // ones do.
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace post_style
