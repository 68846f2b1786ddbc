#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The eight outfits, in their fixed order; the order is also the bit order of owned-outfit sets.
enum class OutfitId : std::uint8_t { Vanguard = 0, Canopy, Glacier, Nightfall, Freight, Heirloom, Wraith, Arctic };

namespace actors::outfit {

inline constexpr std::size_t OUTFIT_COUNT = 8;

// Text ids in OutfitId order: what files, the join identity and asset paths use.
inline constexpr std::array<std::string_view, OUTFIT_COUNT> OUTFIT_NAMES = {
    "vanguard", "canopy", "glacier", "nightfall", "freight", "heirloom", "wraith", "arctic",
};

inline std::string_view outfit_name(OutfitId id) { return OUTFIT_NAMES[static_cast<std::size_t>(id)]; }

// The outfit a text names, after trimming Unicode white space and folding ASCII capitals; none otherwise.
std::optional<OutfitId> parse_outfit(std::string_view text);

}  // namespace actors::outfit
