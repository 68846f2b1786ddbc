#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "engine/platform/input.h"
#include "engine/platform/keys.h"

// Key binds: seventeen actions, each on one keyboard key or mouse button. A key never equals a mouse button.
using Bind = std::variant<platform::Key, platform::MouseButton>;

enum class BindAction : std::uint8_t {
  Forward,
  Back,
  Left,
  Right,
  Jump,
  Crouch,
  Walk,
  Fire,
  Scope,
  Reload,
  Pause,
  Fullscreen,
  Knife,
  KnifeAlt,
  DroneOffensive,
  DroneObjective,
  DroneDefensive,
};

inline constexpr std::size_t BIND_ACTION_COUNT = 17;

// One bind per action, in BindAction order.
using Binds = std::array<Bind, BIND_ACTION_COUNT>;

struct BindActionInfo {
  std::string_view name;  // key in the stored "binds" object
  Bind default_bind;
};

extern const std::array<BindActionInfo, BIND_ACTION_COUNT> BIND_ACTIONS;

// Keys offered, in order, to a defaulted action whose default another action already holds.
extern const std::array<platform::Key, 24> BIND_FALLBACK_KEYS;

// The number of keys that can be bound: those with a stored name and a label.
inline constexpr std::size_t BINDABLE_KEY_COUNT = 97;

Binds default_binds();

// Exact, case-sensitive stored name of a bindable key or a named mouse button; none for any other text.
std::optional<Bind> parse_bind(std::string_view name);

// The stored name of a bindable key ("KeyW", "Space" ...); none for every other key.
std::optional<std::string_view> key_code_label(platform::Key key);

std::optional<std::string_view> bind_name(const Bind& bind);

// The short label menus and the HUD show; "?" for keys that cannot be bound and for other mouse buttons.
std::string_view bind_label(const Bind& bind);

// The first action, in BindAction order, holding `bind`.
std::optional<BindAction> binds_contain(const Binds& binds, const Bind& bind);

// Unnamed binds fall back to their defaults; a table with two equal binds becomes the default table.
Binds sanitize_binds(const Binds& binds);

// The table a stored "binds" value gives (null when the document has none): defaults for missing or
// unknown entries, with fallback keys where a default collides, then sanitize_binds.
Binds read_binds(const nlohmann::json* stored);

// The stored names of the binds in BindAction order; none for a bind without a name (left out when written).
std::array<std::optional<std::string_view>, BIND_ACTION_COUNT> bind_names(const Binds& binds);

// Whether an action's key or button is down, or went down during this frame.
bool bind_held(const Binds& binds, BindAction action, const platform::InputFrame& input);
bool bind_just_pressed(const Binds& binds, BindAction action, const platform::InputFrame& input);

// The value of the first (action, value) pair whose bind went down during this frame; 255 when none.
inline constexpr std::uint8_t NONE_PRESSED = 255;
std::uint8_t first_pressed(std::span<const std::pair<BindAction, std::uint8_t>> pairs, const Binds& binds,
                           const platform::InputFrame& input);
