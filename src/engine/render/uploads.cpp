#include "engine/render/uploads.h"

namespace render {

void start_upload_frame(UploadTurns& turns) {
  turns.used = 0;
  turns.uploads = 0;
}

bool take_upload_turn(UploadTurns& turns, UploadKey key, std::uint64_t bytes, std::uint64_t& ticket) {
  if (!turns.budget) {  // the line is drained in order at the frame's start: a waiting asset is its head
    if (ticket != 0 && !turns.waiting.empty() && turns.waiting.front().ticket == ticket) turns.waiting.pop_front();
    ticket = 0;
    return true;
  }
  if (ticket == 0) {
    ticket = ++turns.next_ticket;
    turns.waiting.push_back({key, ticket});
  }
  const UploadTurns::Waiting& front = turns.waiting.front();
  if (front.ticket != ticket || !(front.key == key)) return false;
  if (turns.uploads > 0 && turns.used + bytes > *turns.budget) return false;
  turns.waiting.pop_front();
  ticket = 0;
  turns.used += bytes;
  ++turns.uploads;
  return true;
}

}  // namespace render
