#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zstd_blob {

// Inflates the one Zstandard frame at the start of `bytes` and returns all of its content. An
// embedded blob that does not inflate is a broken build: the program ends with "valid embedded
// zstd stream" (unreadable header) or "embedded zstd stream inflates" (a block fails or the frame
// is cut short), each followed by the decoder's description.
std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> bytes);

}  // namespace zstd_blob
