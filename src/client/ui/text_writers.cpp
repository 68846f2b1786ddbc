/*
 * Writes text slots only when their content changes and picks the name shown for a fighter.
 * write_text formats into a per-thread buffer and leaves the comparison and the store to
 * replace_text.
 */
#include "client/ui/text_writers.h"

#include <cstdarg>
#include <cstdio>

namespace ui {

bool replace_text(std::string& target, std::string_view words) {
  if (target == words) return false;
  target.assign(words);  // keeps the storage when it is large enough
  return true;
}

bool write_text(std::string& target, const char* format, ...) {
  // Formatting here rather than in target lets an argument point into target's own text.
  thread_local std::string scratch;
  std::va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the second pass needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A formatting error leaves target as it was and reports no write.
  if (n < 0) {
    va_end(again);
    return false;
  }
  if (scratch.capacity() < static_cast<std::size_t>(n) + 1) scratch.reserve(static_cast<std::size_t>(n) + 1);
  scratch.resize(static_cast<std::size_t>(n));
  std::vsnprintf(scratch.data(), static_cast<std::size_t>(n) + 1, format, again);
  va_end(again);
  return replace_text(target, scratch);
}

std::string_view fighter_name(const UiState& state, std::uint64_t fighter, bool bot_name,
                              const std::optional<std::string>& name) {
  if (bot_name && state.pirl_fighter && *state.pirl_fighter == fighter) return "PIRL";
  if (name) return *name;
  // The fighter number indexes the roster directly, hence the bounds test.
  if (state.roster_tag) return fighter < state.roster_names.size() ? std::string_view(state.roster_names[fighter]) : "?";
  return fighter == state.local_fighter ? state.own_label : state.rival_label;
}

std::string fighter_label(const UiState& state, std::uint64_t fighter, bool bot_name,
                          const std::optional<std::string>& name) {
  return std::string(fighter_name(state, fighter, bot_name, name));
}

}  // namespace ui
