#pragma once

// The surface size document, "assets/maps/surfaces/surfaces.json": per map and surface kind
// ("<slug>-deck", "-floor", "-steel", "-wall") the texture size pair (u, v) of its level surfaces.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace maps::surfaces {

struct SizePair {
  float u = 0.0f;
  float v = 0.0f;
};

// The document as a generic JSON value, read on first use; a text that does not read ends the
// program with "assets/maps/surfaces/surfaces.json must parse".
const nlohmann::json& surface_sizes();

// `text` as a generic value, or the end of the program with
// "assets/maps/surfaces/surfaces.json must parse: <description>".
nlohmann::json decode_surface_sizes(std::string_view text);

inline const nlohmann::json& surface_document() { return surface_sizes(); }

// The size pair of a surface key (matched whole and case-sensitively); a key the document lacks ends
// the program with "surfaces.json has no size for <key>".
SizePair concept_number(std::string_view key);

// The same lookup over any document value, for documents other than the embedded one.
SizePair size_in(const nlohmann::json& document, std::string_view key);

}  // namespace maps::surfaces
