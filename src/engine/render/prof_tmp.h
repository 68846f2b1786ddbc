/*
 * Sums the milliseconds that Scope objects live into numbered slots, and frame_end prints each
 * named slot's average over 20 frames to stderr when PROF is set.
 */
#pragma once
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
namespace prof {
inline double now(bool wall) { timespec t{}; clock_gettime(wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t); return t.tv_sec * 1e3 + t.tv_nsec * 1e-6; }
inline bool finish() { static const bool f = std::getenv("PROF_FINISH") != nullptr; return f; }
inline double acc[32]; inline const char* names[32]; inline int frames = 0;
/* `i` must stay below 32; nested scopes count the inner time in both slots. */
struct Scope { int i; double t0; Scope(int i_, const char* n) : i(i_) { names[i] = n; if (finish()) glFinish(); t0 = now(finish()); } ~Scope() { if (finish()) glFinish(); acc[i] += now(finish()) - t0; } };
inline void frame_end() { if (!std::getenv("PROF")) return; if (++frames % 20 == 0) { for (int i = 0; i < 32; ++i) if (names[i]) std::fprintf(stderr, "%s=%.2f ", names[i], acc[i] / 20), acc[i] = 0; std::fprintf(stderr, "\n"); } }
}
