#pragma once

// The audio thread's engine: builds the cue set, opens the output, renders each played cue into a voice,
// starts and fades music and the menus' bed track, and supervises the output device.

#include <memory>
#include <optional>
#include <string>

#include "client/sound/sound.h"

namespace sound {

// Runs until the command channel closes.
void engine_loop(CommandChannel& commands, std::shared_ptr<Shared> shared, std::optional<std::string> device);

}  // namespace sound
