#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace decals {

// Index into the catalogue, 0..199; also the decal's place in slug order.
using DecalId = std::uint16_t;

inline constexpr std::size_t DECAL_COUNT = 200;

struct DecalRow {
  std::string_view slug;   // lower-case key in files, on the wire and in lookups
  std::string_view label;  // upper-case display text
  std::uint32_t colour;    // sRGB as red | green << 8 | blue << 16
};

// Sorted strictly ascending by slug (byte order); the row index is the DecalId.
extern const std::array<DecalRow, DECAL_COUNT> DECALS;

// The decal whose slug equals `text` after trimming Unicode white space and folding ASCII capitals.
std::optional<DecalId> find_decal(std::string_view text);

// Row fields; the id must come from the catalogue (below DECAL_COUNT).
std::string_view slug(DecalId id);
std::string_view label(DecalId id);
std::uint32_t colour(DecalId id);
// The decal's picture: an embedded 512 x 512 8-bit greyscale PNG whose grey is the decal's coverage.
std::span<const std::uint8_t> picture(DecalId id);

// A set of decals as 64-bit words; decal i is bit (i % 64) of word (i / 64). Words past the end count
// as zero; the vector only grows.
struct DecalSet {
  std::vector<std::uint64_t> words;

  void insert(DecalId id);
  bool contains(std::optional<DecalId> id) const;
  std::size_t count() const;
  // Slugs of the members in id order: the form the preferences file stores.
  std::vector<std::string> names() const;

  friend bool operator==(const DecalSet&, const DecalSet&) = default;
};

DecalSet all_owned();

// The set of the decals the texts name; texts naming no decal are skipped.
DecalSet owned_from_names(const std::vector<std::string_view>& names);

// The roster's text form of a decal choice: the slug, or the empty text for none.
std::string_view roster_name(std::optional<DecalId> id);

// A roster decal name: none for texts over 32 bytes, otherwise find_decal.
std::optional<DecalId> parse_roster_name(std::string_view text);

}  // namespace decals
