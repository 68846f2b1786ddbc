/*
 * Maps each action to one key or mouse button and converts that table to and from its stored
 * names. KEY_LABELS and MOUSE_ROWS decide what may be bound: parse_bind, bind_name and bind_label
 * look binds up there, and anything absent has no stored name. read_binds builds a table from
 * JSON, settles clashes caused by defaults and ends in sanitize_binds, after which every bind has
 * a name and no two are equal. The per-frame queries index such a table by BindAction and ask the
 * platform input about the key or button found there.
 */
#include "client/preferences/binds.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using platform::Key;
using platform::MouseButton;
using platform::MouseButtonKind;

// Having a row is what makes a key bindable: parse_bind and key_code_label give none for a key
// without one, and bind_label gives "?".
struct KeyLabel {
  Key key;
  std::string_view label;
};

// The bindable keys and their short labels; their stored names are the shell's key names.
constexpr std::array<KeyLabel, BINDABLE_KEY_COUNT> KEY_LABELS = {{
    {Key::KeyA, "A"},
    {Key::KeyB, "B"},
    {Key::KeyC, "C"},
    {Key::KeyD, "D"},
    {Key::KeyE, "E"},
    {Key::KeyF, "F"},
    {Key::KeyG, "G"},
    {Key::KeyH, "H"},
    {Key::KeyI, "I"},
    {Key::KeyJ, "J"},
    {Key::KeyK, "K"},
    {Key::KeyL, "L"},
    {Key::KeyM, "M"},
    {Key::KeyN, "N"},
    {Key::KeyO, "O"},
    {Key::KeyP, "P"},
    {Key::KeyQ, "Q"},
    {Key::KeyR, "R"},
    {Key::KeyS, "S"},
    {Key::KeyT, "T"},
    {Key::KeyU, "U"},
    {Key::KeyV, "V"},
    {Key::KeyW, "W"},
    {Key::KeyX, "X"},
    {Key::KeyY, "Y"},
    {Key::KeyZ, "Z"},
    {Key::Digit0, "0"},
    {Key::Digit1, "1"},
    {Key::Digit2, "2"},
    {Key::Digit3, "3"},
    {Key::Digit4, "4"},
    {Key::Digit5, "5"},
    {Key::Digit6, "6"},
    {Key::Digit7, "7"},
    {Key::Digit8, "8"},
    {Key::Digit9, "9"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::Numpad0, "NUM0"},
    {Key::Numpad1, "NUM1"},
    {Key::Numpad2, "NUM2"},
    {Key::Numpad3, "NUM3"},
    {Key::Numpad4, "NUM4"},
    {Key::Numpad5, "NUM5"},
    {Key::Numpad6, "NUM6"},
    {Key::Numpad7, "NUM7"},
    {Key::Numpad8, "NUM8"},
    {Key::Numpad9, "NUM9"},
    {Key::Backquote, "`"},
    {Key::Backslash, "\\"},
    {Key::BracketLeft, "["},
    {Key::BracketRight, "]"},
    {Key::Comma, ","},
    {Key::Equal, "="},
    {Key::Minus, "-"},
    {Key::Period, "."},
    {Key::Quote, "'"},
    {Key::Semicolon, ";"},
    {Key::Slash, "/"},
    {Key::AltLeft, "LALT"},
    {Key::AltRight, "RALT"},
    {Key::Backspace, "BKSP"},
    {Key::CapsLock, "CAPS"},
    {Key::ControlLeft, "LCTRL"},
    {Key::ControlRight, "RCTRL"},
    {Key::Enter, "ENTER"},
    {Key::ShiftLeft, "LSHIFT"},
    {Key::ShiftRight, "RSHIFT"},
    {Key::Space, "SPACE"},
    {Key::Tab, "TAB"},
    {Key::Delete, "DEL"},
    {Key::End, "END"},
    {Key::Home, "HOME"},
    {Key::Insert, "INS"},
    {Key::PageDown, "PGDN"},
    {Key::PageUp, "PGUP"},
    {Key::ArrowDown, "DOWN"},
    {Key::ArrowLeft, "LEFT"},
    {Key::ArrowRight, "RIGHT"},
    {Key::ArrowUp, "UP"},
    {Key::NumpadAdd, "NUM+"},
    {Key::NumpadDecimal, "NUM."},
    {Key::NumpadDivide, "NUM/"},
    {Key::NumpadEnter, "NUMENT"},
    {Key::NumpadMultiply, "NUM*"},
    {Key::NumpadSubtract, "NUM-"},
    {Key::Escape, "ESC"},
}};

struct MouseRow {
  MouseButtonKind kind;
  std::string_view name;
  std::string_view label;
};

// The name is what stored files hold, so changing one makes existing entries unreadable and sends
// their actions back to a default. The label is display text.
constexpr std::array<MouseRow, 5> MOUSE_ROWS = {{
    {MouseButtonKind::Left, "MouseLeft", "LMB"},
    {MouseButtonKind::Right, "MouseRight", "RMB"},
    {MouseButtonKind::Middle, "MouseMiddle", "MMB"},
    {MouseButtonKind::Back, "MouseBack", "MB4"},
    {MouseButtonKind::Forward, "MouseForward", "MB5"},
}};

constexpr std::string_view UNKNOWN_LABEL = "?";

const KeyLabel* key_row(Key key) {
  const auto row = std::ranges::find(KEY_LABELS, key, &KeyLabel::key);
  return row == KEY_LABELS.end() ? nullptr : &*row;
}

// Compares the kind alone. A button of another kind gives null, and so has neither a stored name
// nor a label of its own.
const MouseRow* mouse_row(const MouseButton& button) {
  const auto row = std::ranges::find(MOUSE_ROWS, button.kind, &MouseRow::kind);
  return row == MOUSE_ROWS.end() ? nullptr : &*row;
}

bool has_name(const Bind& bind) { return bind_name(bind).has_value(); }

// Whether `bind` is held by an action other than `self`.
bool held_by_other(const Binds& binds, std::size_t self, const Bind& bind) {
  // sanitize_binds and read_binds pass in the action's own current bind, which would match itself
  // if index self were not skipped.
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    if (i != self && binds[i] == bind) return true;
  }
  return false;
}

}  // namespace

// Indexed by BindAction, so the rows must follow the enum's order. The defaults must be bindable
// and all different, because sanitize_binds returns them unchecked as its last resort.
const std::array<BindActionInfo, BIND_ACTION_COUNT> BIND_ACTIONS = {{
    {"forward", Key::KeyW},
    {"back", Key::KeyS},
    {"left", Key::KeyA},
    {"right", Key::KeyD},
    {"jump", Key::Space},
    {"crouch", Key::ControlLeft},
    {"walk", Key::ShiftLeft},
    {"fire", MouseButton{MouseButtonKind::Left}},
    {"scope", MouseButton{MouseButtonKind::Right}},
    {"reload", Key::KeyR},
    {"pause", Key::Escape},
    {"fullscreen", Key::F11},
    {"knife", MouseButton{MouseButtonKind::Back}},
    {"knife_alt", Key::KeyQ},
    {"drone_offensive", Key::Digit1},
    {"drone_objective", Key::Digit2},
    {"drone_defensive", Key::Digit3},
}};

// These are 24 different keys and at most 16 other actions can hold one, so the search in
// read_binds always finds a free key. KeyQ is also the default of knife_alt; the others are no
// action's default.
const std::array<Key, 24> BIND_FALLBACK_KEYS = {
    Key::KeyG, Key::KeyV, Key::KeyT, Key::KeyB, Key::KeyH, Key::KeyZ, Key::KeyX, Key::KeyC,
    Key::KeyQ, Key::KeyE, Key::KeyY, Key::KeyU, Key::KeyI, Key::KeyO, Key::KeyP, Key::KeyJ,
    Key::KeyK, Key::KeyL, Key::Digit4, Key::Digit5, Key::Digit6, Key::Digit7, Key::Digit8, Key::Digit9,
};

Binds default_binds() {
  Binds binds;
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) binds[i] = BIND_ACTIONS[i].default_bind;
  return binds;
}

std::optional<Bind> parse_bind(std::string_view name) {
  // A name the platform knows counts only if its key has a row in KEY_LABELS; otherwise the text
  // is still tried as a mouse button name.
  if (const auto key = platform::key_from_name(name); key && key_row(*key)) return Bind{*key};
  for (const MouseRow& row : MOUSE_ROWS) {
    if (row.name == name) return Bind{MouseButton{row.kind}};
  }
  return std::nullopt;
}

std::optional<std::string_view> key_code_label(Key key) {
  // The same table test as in parse_bind, so a name written from here belongs to a key that
  // reading accepts.
  if (!key_row(key)) return std::nullopt;
  return platform::key_name(key);
}

std::optional<std::string_view> bind_name(const Bind& bind) {
  if (const auto* key = std::get_if<Key>(&bind)) return key_code_label(*key);
  if (const MouseRow* row = mouse_row(std::get<MouseButton>(bind))) return row->name;
  return std::nullopt;
}

std::string_view bind_label(const Bind& bind) {
  if (const auto* key = std::get_if<Key>(&bind)) {
    const KeyLabel* row = key_row(*key);
    return row ? row->label : UNKNOWN_LABEL;
  }
  if (const MouseRow* row = mouse_row(std::get<MouseButton>(bind))) return row->label;
  return UNKNOWN_LABEL;
}

std::optional<BindAction> binds_contain(const Binds& binds, const Bind& bind) {
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    // The array index is the enum value, which holds while BindAction counts up from 0 without
    // gaps.
    if (binds[i] == bind) return static_cast<BindAction>(i);
  }
  return std::nullopt;
}

Binds sanitize_binds(const Binds& binds) {
  Binds candidate = default_binds();
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    if (has_name(binds[i])) candidate[i] = binds[i];
  }
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    // A filled-in default can clash as well: if jump holds KeyQ and knife_alt has no name,
    // knife_alt becomes KeyQ and the whole table reverts. Nothing is repaired singly here;
    // read_binds does that beforehand for defaulted entries.
    if (held_by_other(candidate, i, candidate[i])) return default_binds();
  }
  return candidate;
}

Binds read_binds(const nlohmann::json* stored) {
  Binds binds = default_binds();
  if (stored == nullptr || !stored->is_object()) return sanitize_binds(binds);

  // Actions with no usable entry: missing, not a text, or an unknown name. They are settled after
  // the loop, because a later stored entry may still claim the default of an earlier action.
  std::vector<std::size_t> defaulted;
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    const auto entry = stored->find(std::string(BIND_ACTIONS[i].name));
    std::optional<Bind> bind;
    if (entry != stored->end() && entry->is_string()) bind = parse_bind(entry->get_ref<const std::string&>());
    if (bind) {
      binds[i] = *bind;
    } else {
      defaulted.push_back(i);
    }
  }

  for (const std::size_t i : defaulted) {
    // Stored binds keep their place and defaulted actions give way. With forward stored as KeyQ
    // and knife_alt missing, knife_alt finds its default taken and gets KeyG, the first free
    // fallback. Two equal stored binds are not touched here; sanitize_binds then resets the table.
    if (!held_by_other(binds, i, binds[i])) continue;
    for (const Key key : BIND_FALLBACK_KEYS) {
      if (!held_by_other(binds, i, key)) {
        binds[i] = key;
        break;
      }
    }
  }

  // Older files put the alternative knife key on F; it moved to Q.
  Bind& knife_alt = binds[static_cast<std::size_t>(BindAction::KnifeAlt)];
  // If another action holds KeyQ the bind stays on F, since moving it would create a duplicate and
  // cost the player the whole table.
  if (knife_alt == Bind{Key::KeyF} && !binds_contain(binds, Key::KeyQ)) knife_alt = Key::KeyQ;

  return sanitize_binds(binds);
}

std::array<std::optional<std::string_view>, BIND_ACTION_COUNT> bind_names(const Binds& binds) {
  std::array<std::optional<std::string_view>, BIND_ACTION_COUNT> names;
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) names[i] = bind_name(binds[i]);
  return names;
}

bool bind_held(const Binds& binds, BindAction action, const platform::InputFrame& input) {
  const Bind& bind = binds[static_cast<std::size_t>(action)];
  if (const auto* key = std::get_if<Key>(&bind)) return platform::key_held(input, *key);
  return platform::mouse_held(input, std::get<MouseButton>(bind));
}

bool bind_just_pressed(const Binds& binds, BindAction action, const platform::InputFrame& input) {
  const Bind& bind = binds[static_cast<std::size_t>(action)];
  if (const auto* key = std::get_if<Key>(&bind)) return platform::key_just_pressed(input, *key);
  return platform::mouse_just_pressed(input, std::get<MouseButton>(bind));
}

std::uint8_t first_pressed(std::span<const std::pair<BindAction, std::uint8_t>> pairs, const Binds& binds,
                           const platform::InputFrame& input) {
  // The order of the pairs is their priority: when two binds go down in the same frame, the
  // earlier pair wins. A pair carrying 255 could not be told from NONE_PRESSED.
  for (const auto& [action, value] : pairs)
    if (bind_just_pressed(binds, action, input)) return value;
  return NONE_PRESSED;
}
