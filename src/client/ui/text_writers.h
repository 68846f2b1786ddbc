#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "client/ui/state.h"

// Change-only writers of UiState's text slots and the names the kill feed shows. A slot keeps its
// storage, so rewriting labels every frame allocates nothing once it has grown to the longest text.
namespace ui {

// Stores `words` in `target` only when the bytes differ; true when it wrote.
bool replace_text(std::string& target, std::string_view words);
// Formats by printf rules into the calling thread's scratch text, then stores it as replace_text does.
bool write_text(std::string& target, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The name the kill feed shows for a fighter: "PIRL" for the second bot when the bot's name is asked
// for, else the explicit name, else the roster's entry ("?" past its end) while a roster is shown, else
// own_label for the local fighter and rival_label for any other. The view lives as long as its sources.
std::string_view fighter_name(const UiState& state, std::uint64_t fighter, bool bot_name,
                              const std::optional<std::string>& name);
std::string fighter_label(const UiState& state, std::uint64_t fighter, bool bot_name,
                          const std::optional<std::string>& name);

}  // namespace ui
