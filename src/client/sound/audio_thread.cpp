#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "client/sound/engine.h"
#include "client/sound/sound.h"

namespace sound {

void run_audio_thread(std::shared_ptr<CommandChannel> commands, std::shared_ptr<Shared> shared,
                      std::optional<std::string> device) {
  const char* off = std::getenv("VANTOR_NO_AUDIO");
  if (off && std::strcmp(off, "1") == 0) {
    std::fputs("[vantor audio] disabled; continuing without sound\n", stderr);
    commands->listened.store(false);
    return;
  }
  try {
    engine_loop(*commands, shared, std::move(device));
  } catch (const std::exception& e) {
    commands->listened.store(false);
    std::fprintf(stderr, "[vantor audio] fault on thread vantor-audio: %s\n", e.what());
    std::fputs("[vantor audio] output failed; continuing without sound\n", stderr);
  } catch (...) {
    commands->listened.store(false);
    std::fputs("[vantor audio] fault on thread vantor-audio\n", stderr);
    std::fputs("[vantor audio] output failed; continuing without sound\n", stderr);
  }
}

}  // namespace sound
