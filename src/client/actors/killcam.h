#pragma once

// The kill-cam replay's state as the frame sees it. The replay itself comes later; the frame already
// decides when it may run.
namespace actors::killcam {

struct Killcam {
  bool enabled = false;  // the replay may run
  bool running = false;
  float clock = 0.0f;      // seconds into the replay
  float scope_end = 0.0f;  // when the replayed shooter's scope closes
  bool scoped = false;
};

}  // namespace actors::killcam
