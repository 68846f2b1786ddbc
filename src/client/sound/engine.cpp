#include "client/sound/engine.h"

namespace sound {

void engine_loop(CommandChannel& commands, std::shared_ptr<Shared> shared, std::optional<std::string> device) {
  (void)shared;
  (void)device;
  Command command;
  while (commands.receive(command, std::chrono::milliseconds(20)) != Received::Closed) {
  }
}

}  // namespace sound
