#include "engine/audio_device/audio_device.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>

#include "engine/platform/window.h"

namespace audio_device {

namespace {

struct Stream {
  Callback callback = nullptr;
  void* user = nullptr;
};

std::mutex& listing_lock() {
  static std::mutex lock;
  return lock;
}

// Streams by device id. SDL's device thread reads its record until the device is closed, and a device
// can still be open while the process exits (an audio thread that did not end in time): the table is
// never destroyed, so no exit handler frees a record under a running device.
struct Streams {
  std::mutex lock;
  std::map<std::uint32_t, std::unique_ptr<Stream>> by_id;
};

Streams& streams() {
  static Streams* const all = new Streams;
  return *all;
}

void SDLCALL pull(void* user, Uint8* bytes, int length) {
  const auto* stream = static_cast<const Stream*>(user);
  stream->callback(stream->user, reinterpret_cast<float*>(bytes), static_cast<std::size_t>(length) / (2 * sizeof(float)));
}

}  // namespace

bool start() {
  const std::lock_guard lock(platform::sdl_init_lock());
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::optional<int> output_count() {
  const std::lock_guard lock(listing_lock());
  const int n = SDL_GetNumAudioDevices(0);
  if (n < 0) return std::nullopt;
  return n;
}

std::optional<std::string> output_name(int index) {
  const std::lock_guard lock(listing_lock());
  const char* name = SDL_GetAudioDeviceName(index, 0);
  if (!name) return std::nullopt;
  return std::string(name);
}

std::optional<std::optional<std::string>> default_output() {
  const std::lock_guard lock(listing_lock());
  char* name = nullptr;
  SDL_AudioSpec format{};
  if (SDL_GetDefaultAudioInfo(&name, &format, 0) != 0) return std::nullopt;
  std::optional<std::string> out;
  if (name) {
    out = std::string(name);
    SDL_free(name);
  }
  return out;
}

std::uint32_t open_output(const std::optional<std::string>& name, Callback callback, void* user) {
  auto stream = std::make_unique<Stream>(Stream{callback, user});
  SDL_AudioSpec want{};
  want.freq = RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &pull;
  want.userdata = stream.get();
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = 0;
  {
    const std::lock_guard lock(listing_lock());
    id = SDL_OpenAudioDevice(name ? name->c_str() : nullptr, 0, &want, &have, 0);
  }
  if (id == 0) return 0;
  {
    const std::lock_guard lock(streams().lock);
    streams().by_id[id] = std::move(stream);
  }
  SDL_PauseAudioDevice(id, 0);
  return id;
}

bool stopped(std::uint32_t id) { return SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED; }

void close_output(std::uint32_t id) {
  SDL_CloseAudioDevice(id);
  const std::lock_guard lock(streams().lock);
  streams().by_id.erase(id);
}

}  // namespace audio_device
