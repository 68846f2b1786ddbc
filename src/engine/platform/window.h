#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/platform/input.h"

struct SDL_Window;
struct _SDL_GameController;

namespace platform {

// Held while SDL subsystems start: the window's and the audio thread's start-up share it.
std::mutex& sdl_init_lock();

enum class WindowMode : std::uint8_t { Windowed, BorderlessFullscreen, Fullscreen };
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync };
// Confined keeps the cursor inside the window; Locked hides it and reports only relative motion.
enum class CursorGrab : std::uint8_t { None, Confined, Locked };

struct WindowDesc {
  std::string title = "Vantor";
  glm::uvec2 size{1280, 720};
  glm::uvec2 min_size{0, 0};
  std::optional<glm::uvec2> max_size;    // none: unbounded
  std::optional<glm::ivec2> position;    // none: the window system places it
  WindowMode mode = WindowMode::Windowed;
  PresentMode present = PresentMode::AutoVsync;
  bool resizable = true;
  bool visible = true;
};

// The primary window and its OpenGL 4.5 core context. Move-only: it owns the native window.
struct Window {
  SDL_Window* handle = nullptr;
  void* gl_context = nullptr;
  std::vector<_SDL_GameController*> gamepads;  // opened as they connect, in connection order

  Window() = default;
  Window(Window&& other) noexcept;
  Window& operator=(Window&& other) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();
};

struct OpenedWindow {
  std::optional<Window> window;
  std::string error;  // set when window is empty
};

// Starts the video, events and controller layers once per process (the offscreen driver under
// SDL_VIDEODRIVER=offscreen) and opens the window with its GL context current on this thread.
OpenedWindow open_window(const WindowDesc& desc);

// Stops every SDL layer once the windows, GL contexts and audio devices are gone: the GL driver's
// display and its threads end here, not in the process's exit handlers, where they can race them.
void stop_layers();

void set_title(Window& window, const std::string& title);
void set_window_mode(Window& window, WindowMode mode);
void set_present_mode(Window& window, PresentMode mode);
void set_window_size(Window& window, glm::uvec2 size);
void set_window_position(Window& window, glm::ivec2 position);
void set_size_limits(Window& window, glm::uvec2 min_size, std::optional<glm::uvec2> max_size);
// False when the window system cannot do it (the headless driver has no relative mouse mode).
bool set_cursor_grab(Window& window, CursorGrab grab);
void set_cursor_visible(Window& window, bool visible);
void set_text_input(Window& window, bool on);
void show_window(Window& window);
bool window_visible(const Window& window);

glm::uvec2 window_size(const Window& window);    // logical size
glm::uvec2 drawable_size(const Window& window);  // pixels of the GL back buffer
glm::ivec2 window_position(const Window& window);
std::string window_title(const Window& window);

inline constexpr std::uint32_t icon_side = 64;

// Sets the title-bar and task-switcher icon from straight-alpha RGBA rows, top row first. False
// (and no icon) when the bytes are not width x height x 4 or the window system refuses them.
bool set_window_icon(Window& window, std::span<const std::uint8_t> rgba, std::uint32_t width,
                     std::uint32_t height);

// Presents the frame drawn into the window's back buffer.
void swap_window(Window& window);

// Adds controller mappings in the device layer's text format (one mapping a line). Returns the
// number of mappings added, or none when the text is refused.
std::optional<int> add_gamepad_mappings(std::string_view mappings);

// Starts a frame of input and drains the device events into it.
void poll_input(Window& window, InputFrame& input);

// The device layer's scancode for a key and back (Unidentified for an unmapped scancode).
int key_to_scancode(Key key);
Key key_from_scancode(int scancode);

}  // namespace platform
