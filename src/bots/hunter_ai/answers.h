#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bots/dask/broker.h"

// The reading of decision-service answers that the bot hunters and the deathmatch bots share.
namespace hunter_ai {

inline constexpr double KEEP_MARGIN = 0.15;
inline constexpr double YES_AT = 0.6;
inline constexpr double NO_BELOW = 0.4;

// The answer's "choice" when it names one of the options, none otherwise; the current value is kept
// when it is an option itself and the answer's "probabilities" favour the choice by less than 0.15.
std::optional<std::string> sticky_choice(const dask::Json& answer, const std::vector<std::string>& options,
                                         const std::optional<std::string>& current);

// The "noul" answer under `key`: 1 for yes (0.6 or more), 0 for no (below 0.4), 2 for anything else.
std::uint8_t yes_no(const dask::Json& answers, std::string_view key);

}  // namespace hunter_ai
