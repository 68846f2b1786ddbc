#pragma once

#include <cstdint>
#include <deque>
#include <optional>

// The turns of render-asset uploads under a budget of bytes a frame: assets upload in the order they
// were first asked for, as many a frame as the budget holds but always at least one, and the rest wait.
// Plain bookkeeping, no GL: the renderer asks take_turn before each upload.
namespace render {

struct UploadKey {
  enum class Kind : std::uint8_t { Mesh, Image };
  Kind kind = Kind::Mesh;
  std::uint32_t index = 0, generation = 0;  // the asset's handle
  bool operator==(const UploadKey&) const = default;
};

struct UploadTurns {
  struct Waiting {
    UploadKey key;
    std::uint64_t ticket = 0;
  };
  std::optional<std::uint64_t> budget;  // bytes a frame; none: unlimited
  std::deque<Waiting> waiting;          // in the order first asked for
  std::uint64_t next_ticket = 0;
  std::uint64_t used = 0;               // bytes uploaded this frame
  std::uint32_t uploads = 0;            // uploads this frame
};

// A new frame's budget.
void start_upload_frame(UploadTurns& turns);

// Whether the asset may upload now (its bytes then count into the frame); otherwise it keeps (or
// takes) its place in the line. `ticket` is the asset's own record of its place (0: none), kept by
// the caller with the asset's GPU copy; it is cleared when the asset's turn comes.
bool take_upload_turn(UploadTurns& turns, UploadKey key, std::uint64_t bytes, std::uint64_t& ticket);

}  // namespace render
