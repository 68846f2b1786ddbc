/*
 * Puts the engine's window, its GL context and a few input switches on top of SDL. Opening runs in
 * a fixed order: the SDL layers, the GL attributes, the native window, the context, then the size
 * limits and swap interval that need them. The result is a move-only owner whose destructor
 * releases the handles, and the free functions work on the handles it holds. Starting and stopping
 * the SDL layers share one mutex, and SDL may be shut down only after the owners are gone.
 */
#include "engine/platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <utility>

#include <glm/common.hpp>

namespace platform {

// The function-local static is built on the first call, even when threads race to it, so no
// start-up order matters. The mutex is not recursive: calling open_window, add_gamepad_mappings or
// stop_layers while holding it deadlocks.
std::mutex& sdl_init_lock() {
  static std::mutex lock;
  return lock;
}

namespace {

bool start_layers(std::string& error) {
  constexpr Uint32 kLayers = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
  const std::lock_guard lock(sdl_init_lock());
  // SDL counts each subsystem start. Returning early when all three bits are set keeps repeated
  // calls from raising those counts; if only some are up, the call below starts the rest.
  if (SDL_WasInit(kLayers) == kLayers) return true;
  if (SDL_InitSubSystem(kLayers) != 0) {
    error = std::string("window: cannot start video: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Saturates instead of wrapping: 0x80000000 becomes 0x7fffffff, where a plain cast would give SDL
// a negative size.
int to_int(std::uint32_t v) { return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v); }

Uint32 mode_flags(WindowMode mode) {
  switch (mode) {
    case WindowMode::Windowed: return 0;
    case WindowMode::BorderlessFullscreen: return SDL_WINDOW_FULLSCREEN_DESKTOP;
    case WindowMode::Fullscreen: return SDL_WINDOW_FULLSCREEN;
  }
  return 0;
}

// The swap interval belongs to the GL context current on the calling thread, so callers make the
// window's context current first. A refused adaptive interval falls back to plain vsync.
void apply_present_mode(PresentMode mode) {
  if (mode == PresentMode::AutoNoVsync) {
    SDL_GL_SetSwapInterval(0);
    return;
  }
  // Adaptive sync first: it only skips the wait when a frame is already late.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

}  // namespace

// Emptying the source matters: its destructor still runs, and must find null handles and no pads
// to close.
Window::Window(Window&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)),
      gl_context(std::exchange(other.gl_context, nullptr)),
      gamepads(std::exchange(other.gamepads, {})) {}

Window& Window::operator=(Window&& other) noexcept {
  if (this != &other) {
    // The old resources move into a local that is destroyed at the end of this block, after the
    // new handles are in place. Without the self check above, moving a window onto itself would
    // destroy it.
    Window dropped(std::move(*this));
    handle = std::exchange(other.handle, nullptr);
    gl_context = std::exchange(other.gl_context, nullptr);
    gamepads = std::exchange(other.gamepads, {});
  }
  return *this;
}

void stop_layers() {
  const std::lock_guard lock(sdl_init_lock());
  SDL_Quit();
}

// Releases in reverse order of creation, the context before the window it was made for. Null
// handles are skipped, so moved-from and half-opened windows pass through here too.
Window::~Window() {
  for (SDL_GameController* pad : gamepads) SDL_GameControllerClose(pad);
  if (gl_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_context));
  if (handle) SDL_DestroyWindow(handle);
}

OpenedWindow open_window(const WindowDesc& desc) {
  OpenedWindow result;
  if (!start_layers(result.error)) return result;

  // SDL reads these attributes while creating the window and context, so they have to be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own targets; the back buffer receives the finished picture, its last
  // stage drawn straight into it. Its depth holds no more than FXAA's edge marks (0 or 1).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | mode_flags(desc.mode);
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!desc.visible) flags |= SDL_WINDOW_HIDDEN;
  const int x = desc.position ? desc.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  const int y = desc.position ? desc.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  // Taken per axis: a 1280x720 request with a 1600x600 minimum opens at 1600x720.
  const glm::uvec2 size = glm::max(desc.size, desc.min_size);

  Window window;
  window.handle = SDL_CreateWindow(desc.title.c_str(), x, y, to_int(size.x), to_int(size.y), flags);
  if (!window.handle) {
    result.error = std::string("window: cannot open: ") + SDL_GetError();
    return result;
  }
  window.gl_context = SDL_GL_CreateContext(window.handle);
  // The error text is copied before returning, because leaving the scope destroys the local
  // window, and those SDL calls could replace the message.
  if (!window.gl_context) {
    result.error = std::string("window: no OpenGL 4.5 core context: ") + SDL_GetError();
    return result;
  }
  SDL_GL_MakeCurrent(window.handle, static_cast<SDL_GLContext>(window.gl_context));
  set_size_limits(window, desc.min_size, desc.max_size);
  apply_present_mode(desc.present);
  result.window = std::move(window);
  return result;
}

void set_title(Window& window, const std::string& title) { SDL_SetWindowTitle(window.handle, title.c_str()); }

// mode_flags yields just what SDL expects here: 0 leaves fullscreen, the other two values select
// its kind.
void set_window_mode(Window& window, WindowMode mode) { SDL_SetWindowFullscreen(window.handle, mode_flags(mode)); }

void set_present_mode(Window& window, PresentMode mode) {
  SDL_GL_MakeCurrent(window.handle, static_cast<SDL_GLContext>(window.gl_context));
  apply_present_mode(mode);
}

void set_window_size(Window& window, glm::uvec2 size) {
  SDL_SetWindowSize(window.handle, to_int(size.x), to_int(size.y));
}

void set_window_position(Window& window, glm::ivec2 position) {
  SDL_SetWindowPosition(window.handle, position.x, position.y);
}

void set_size_limits(Window& window, glm::uvec2 min_size, std::optional<glm::uvec2> max_size) {
  SDL_SetWindowMinimumSize(window.handle, to_int(min_size.x), to_int(min_size.y));
  // The device layer has no "unbounded": zero there means no maximum.
  const glm::uvec2 max = max_size.value_or(glm::uvec2(0));
  SDL_SetWindowMaximumSize(window.handle, to_int(max.x), to_int(max.y));
}

// Confined is the grab alone, Locked the grab plus relative mode. Both are set on every call, so
// going from Locked to None or Confined also ends relative mode. The result reports the
// relative-mode step only.
bool set_cursor_grab(Window& window, CursorGrab grab) {
  SDL_SetWindowGrab(window.handle, grab == CursorGrab::None ? SDL_FALSE : SDL_TRUE);
  return SDL_SetRelativeMouseMode(grab == CursorGrab::Locked ? SDL_TRUE : SDL_FALSE) == 0;
}

void set_cursor_visible(Window&, bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void set_text_input(Window&, bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void show_window(Window& window) { SDL_ShowWindow(window.handle); }

bool window_visible(const Window& window) { return (SDL_GetWindowFlags(window.handle) & SDL_WINDOW_SHOWN) != 0; }

glm::uvec2 window_size(const Window& window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window.handle, &w, &h);
  // A negative value would turn into a huge unsigned size, hence the floor at 0.
  return {static_cast<unsigned>(std::max(w, 0)), static_cast<unsigned>(std::max(h, 0))};
}

glm::uvec2 drawable_size(const Window& window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window.handle, &w, &h);
  return {static_cast<unsigned>(std::max(w, 0)), static_cast<unsigned>(std::max(h, 0))};
}

glm::ivec2 window_position(const Window& window) {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window.handle, &x, &y);
  return {x, y};
}

std::string window_title(const Window& window) { return SDL_GetWindowTitle(window.handle); }

bool set_window_icon(Window& window, std::span<const std::uint8_t> rgba, std::uint32_t width,
                     std::uint32_t height) {
  // The 4096 limit also keeps the row stride small (at most 16384 bytes), so width * 4 cannot
  // overflow. A 64x64 icon needs exactly 16384 bytes in total.
  if (width == 0 || height == 0 || width > 4096 || height > 4096) return false;
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return false;
  // Byte order R, G, B, A in memory whatever the machine's endianness.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), to_int(width),
                                                            to_int(height), 32, to_int(width * 4),
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  // The surface borrows the caller's pixels and SDL copies them for the icon, so the surface can
  // be freed at once and the caller's bytes need not outlive the call.
  SDL_SetWindowIcon(window.handle, surface);
  SDL_FreeSurface(surface);
  return true;
}

void swap_window(Window& window) { SDL_GL_SwapWindow(window.handle); }

std::optional<int> add_gamepad_mappings(std::string_view mappings) {
  std::string error;
  // Starts the layers itself, so it works before any window is open. The size check comes first
  // because SDL takes the length as an int.
  if (mappings.size() > static_cast<std::size_t>(INT_MAX) || !start_layers(error)) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(mappings.data(), static_cast<int>(mappings.size()));
  if (!rw) return std::nullopt;
  // The 1 hands the stream over to SDL, which closes it on success and failure alike. Empty text
  // never gets here, as SDL makes no stream of zero bytes.
  const int added = SDL_GameControllerAddMappingsFromRW(rw, 1);
  if (added < 0) return std::nullopt;
  return added;
}

}  // namespace platform
