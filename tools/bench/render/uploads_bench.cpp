// The bookkeeping of paced uploads while a map streams in: 2,000 meshes and pictures waiting in line,
// every one asked for again each frame (as the drawn items ask for theirs), the line's head uploading
// as a 4 MiB budget allows. Target: 10 us a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/render/uploads.h"

std::uint64_t allocations_so_far();  // extract_bench.cpp counts every operator new

namespace {

constexpr std::uint32_t kAssets = 2000;
constexpr std::uint64_t kBudget = 4u << 20;

struct Asset {
  render::UploadKey key;
  std::uint64_t bytes = 0;
  std::uint64_t ticket = 0;
  bool uploaded = false;
};

void BM_UploadBookkeeping(benchmark::State& state) {
  render::UploadTurns turns;
  turns.budget = kBudget;
  std::vector<Asset> assets(kAssets);
  for (std::uint32_t i = 0; i < kAssets; ++i) {
    const auto kind = i % 3 == 0 ? render::UploadKey::Kind::Image : render::UploadKey::Kind::Mesh;
    assets[i] = {{kind, i, 1}, (64u << 10) * (1 + i % 16), 0, false};
  }
  std::uint32_t left = kAssets;
  const auto frame = [&] {
    render::start_upload_frame(turns);
    // The head of the line uploads first, as the renderer does at the start of a frame.
    while (!turns.waiting.empty()) {
      Asset& head = assets[turns.waiting.front().key.index];
      if (!render::take_upload_turn(turns, head.key, head.bytes, head.ticket)) break;
      head.uploaded = true;
      --left;
    }
    for (Asset& a : assets) {
      if (!a.uploaded && render::take_upload_turn(turns, a.key, a.bytes, a.ticket)) a.uploaded = true, --left;
    }
    if (left == 0) {  // streamed in: the next map's assets
      for (Asset& a : assets) a.uploaded = false;
      left = kAssets;
    }
  };
  for (int i = 0; i < 200; ++i) frame();  // a few rounds size the line
  const std::uint64_t before = allocations_so_far();
  for (auto _ : state) frame();
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations_so_far() - before) / double(state.iterations()));
  state.counters["waiting"] = double(turns.waiting.size());
}
BENCHMARK(BM_UploadBookkeeping)->Unit(benchmark::kMicrosecond);

}  // namespace
