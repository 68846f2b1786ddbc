#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The physical keys the window shell reports, named by their W3C UI Events "code" values. One row per
// key: the name and the suffix of SDL's scancode for that key. This table is the only place where a key
// name is written; the enumeration, the name lookup both ways and the scancode mapping are built from it.
// It carries no SDL dependency, so headless code (preferences, key binds) can use key codes.
#define VANTOR_KEYS(ROW)                                                                                \
  ROW(KeyA, A) ROW(KeyB, B) ROW(KeyC, C) ROW(KeyD, D) ROW(KeyE, E) ROW(KeyF, F) ROW(KeyG, G) ROW(KeyH, H) ROW(KeyI, I)    \
  ROW(KeyJ, J) ROW(KeyK, K) ROW(KeyL, L) ROW(KeyM, M) ROW(KeyN, N) ROW(KeyO, O) ROW(KeyP, P) ROW(KeyQ, Q) ROW(KeyR, R)    \
  ROW(KeyS, S) ROW(KeyT, T) ROW(KeyU, U) ROW(KeyV, V) ROW(KeyW, W) ROW(KeyX, X) ROW(KeyY, Y) ROW(KeyZ, Z)              \
  ROW(Digit0, 0) ROW(Digit1, 1) ROW(Digit2, 2) ROW(Digit3, 3) ROW(Digit4, 4) ROW(Digit5, 5) ROW(Digit6, 6)          \
  ROW(Digit7, 7) ROW(Digit8, 8) ROW(Digit9, 9)                                                              \
  ROW(F1, F1) ROW(F2, F2) ROW(F3, F3) ROW(F4, F4) ROW(F5, F5) ROW(F6, F6) ROW(F7, F7) ROW(F8, F8) ROW(F9, F9)            \
  ROW(F10, F10) ROW(F11, F11) ROW(F12, F12) ROW(F13, F13) ROW(F14, F14) ROW(F15, F15) ROW(F16, F16) ROW(F17, F17)     \
  ROW(F18, F18) ROW(F19, F19) ROW(F20, F20) ROW(F21, F21) ROW(F22, F22) ROW(F23, F23) ROW(F24, F24)                 \
  ROW(Numpad0, KP_0) ROW(Numpad1, KP_1) ROW(Numpad2, KP_2) ROW(Numpad3, KP_3) ROW(Numpad4, KP_4)                \
  ROW(Numpad5, KP_5) ROW(Numpad6, KP_6) ROW(Numpad7, KP_7) ROW(Numpad8, KP_8) ROW(Numpad9, KP_9)                \
  ROW(NumpadAdd, KP_PLUS) ROW(NumpadDecimal, KP_PERIOD) ROW(NumpadDivide, KP_DIVIDE)                        \
  ROW(NumpadEnter, KP_ENTER) ROW(NumpadMultiply, KP_MULTIPLY) ROW(NumpadSubtract, KP_MINUS)                 \
  ROW(NumpadEqual, KP_EQUALS) ROW(NumpadComma, KP_COMMA) ROW(NumLock, NUMLOCKCLEAR)                         \
  ROW(Backquote, GRAVE) ROW(Backslash, BACKSLASH) ROW(BracketLeft, LEFTBRACKET)                             \
  ROW(BracketRight, RIGHTBRACKET) ROW(Comma, COMMA) ROW(Equal, EQUALS) ROW(Minus, MINUS) ROW(Period, PERIOD)    \
  ROW(Quote, APOSTROPHE) ROW(Semicolon, SEMICOLON) ROW(Slash, SLASH) ROW(IntlBackslash, NONUSBACKSLASH)       \
  ROW(AltLeft, LALT) ROW(AltRight, RALT) ROW(ControlLeft, LCTRL) ROW(ControlRight, RCTRL)                     \
  ROW(ShiftLeft, LSHIFT) ROW(ShiftRight, RSHIFT) ROW(MetaLeft, LGUI) ROW(MetaRight, RGUI)                     \
  ROW(Backspace, BACKSPACE) ROW(CapsLock, CAPSLOCK) ROW(Enter, RETURN) ROW(Space, SPACE) ROW(Tab, TAB)          \
  ROW(ContextMenu, APPLICATION) ROW(Escape, ESCAPE)                                                       \
  ROW(Delete, DELETE) ROW(End, END) ROW(Home, HOME) ROW(Insert, INSERT) ROW(PageDown, PAGEDOWN)                 \
  ROW(PageUp, PAGEUP) ROW(ArrowDown, DOWN) ROW(ArrowLeft, LEFT) ROW(ArrowRight, RIGHT) ROW(ArrowUp, UP)         \
  ROW(PrintScreen, PRINTSCREEN) ROW(ScrollLock, SCROLLLOCK) ROW(Pause, PAUSE) ROW(Help, HELP)                 \
  ROW(Power, POWER) ROW(Sleep, SLEEP) ROW(Eject, EJECT)                                                     \
  ROW(AudioVolumeMute, MUTE) ROW(AudioVolumeUp, VOLUMEUP) ROW(AudioVolumeDown, VOLUMEDOWN)                  \
  ROW(MediaTrackNext, AUDIONEXT) ROW(MediaTrackPrevious, AUDIOPREV) ROW(MediaStop, AUDIOSTOP)               \
  ROW(MediaPlayPause, AUDIOPLAY) ROW(MediaSelect, MEDIASELECT) ROW(LaunchMail, MAIL)                        \
  ROW(BrowserSearch, AC_SEARCH) ROW(BrowserHome, AC_HOME) ROW(BrowserBack, AC_BACK)                         \
  ROW(BrowserForward, AC_FORWARD) ROW(BrowserStop, AC_STOP) ROW(BrowserRefresh, AC_REFRESH)                 \
  ROW(BrowserFavorites, AC_BOOKMARKS)

// A physical key. `Unidentified` stands for any key the shell has no name for.
enum class Key : std::uint16_t {
  Unidentified = 0,
#define VANTOR_KEY_ENUM(name, sdl) name,
  VANTOR_KEYS(VANTOR_KEY_ENUM)
#undef VANTOR_KEY_ENUM
      Count
};

inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::Count);

// "KeyW", "Space", "ArrowUp" ...; "Unidentified" for Key::Unidentified and for values out of range.
std::string_view key_name(Key key);

// The key with exactly this code name (case-sensitive); none for any other text.
std::optional<Key> key_from_name(std::string_view name);

}  // namespace platform
