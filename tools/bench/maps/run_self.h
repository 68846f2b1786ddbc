#pragma once

// What the maps benchmark's files share: running this program again for a measurement that needs a
// fresh process, and the still rig set to the LOW look.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/ui_layout/still.h"

namespace bench_maps {

// Runs this program again (without a shell) with `flag` and the environment changed by `set_env`
// ("NAME=value" entries replace those of the same name) and returns its standard output, or nothing when
// it could not start or did not exit with 0. `quiet` sends its standard error to /dev/null.
std::optional<std::string> run_self(const std::string& flag, const std::vector<std::string>& set_env, bool quiet);

// The flag that makes this program build the courtyard once, cold, and print what it took.
inline constexpr std::string_view kColdCourtyard = "--cold-courtyard";

// The courtyard's first build in this process, nothing decoded yet: prints the milliseconds of the build
// with its look systems (every picture decoded, the lightmaps applied) and of the first frame that uploads
// it, on one line. 1 when no renderer opens.
int cold_courtyard_build();

// The processor time of the whole process so far (every thread's, the rasteriser's too), in milliseconds:
// steadier than the wall time on a loaded machine.
double process_ms();

// The process's one still rig with the LOW look's tone map, anisotropy, mip blending and one-tap shadows;
// null, with the row skipped, when no renderer opens.
ui_layout::StillRig* low_look_rig(benchmark::State& state);

// Runs `draw` (one frame) `frames` times with the renderer timing each stage, and sets the row's
// "<stage>_ms" counters to the stages' median wall times and "<stage>_work_ms" to their median processor
// times of the whole process (each stage waited for at its end: for splitting a frame, not for its
// whole time).
void stage_medians(benchmark::State& state, render::Renderer& renderer, int frames, const std::function<void()>& draw);

}  // namespace bench_maps
