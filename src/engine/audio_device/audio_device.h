#pragma once

// Audio output devices (SDL audio). Every call may fail; none throws. Listing and name copies run under
// one lock, because SDL's names live only until its next listing call.

#include <cstdint>
#include <optional>
#include <string>

namespace audio_device {

// Interleaved stereo 32-bit floats at 44100 frames a second; runs on SDL's audio thread.
using Callback = void (*)(void* user, float* out, std::size_t frames);

inline constexpr int RATE = 44100;

// Starts SDL's audio layer (under the lock the window's start-up shares). False when it cannot start.
bool start();
// Number of output devices; none when listing fails.
std::optional<int> output_count();
// A device's name; none when it cannot be read.
std::optional<std::string> output_name(int index);
// The default output's name: none when there is no known default (SDL cannot tell on every driver);
// an inner none when it has no readable name.
std::optional<std::optional<std::string>> default_output();
// Opens and starts a stream on the named device, or on SDL's default with no name. 0 on failure.
std::uint32_t open_output(const std::optional<std::string>& name, Callback callback, void* user);
// True once the device has stopped (unplugged, lost).
bool stopped(std::uint32_t id);
// Closes the stream; the callback has returned for good when this returns.
void close_output(std::uint32_t id);

}  // namespace audio_device
