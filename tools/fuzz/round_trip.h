#pragma once

// What every reader target checks besides "no crash": a message that reads is written back to a text
// that reads again and is written the same, and refusals carry one line of text.
#include <cstdlib>
#include <cstdio>
#include <string>

#include "proto/wire/result.h"

namespace fuzz {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

template <class T>
void require_one_line_refusal(const wire::Result<T>& result) {
  if (!result) {
    require(!result.error().empty(), "a refusal has a text");
    require(result.error().find('\n') == std::string::npos, "a refusal is one line");
  }
}

// `written` is what a writer made of a message that read: it must read again, unless a float that
// was out of the 32-bit range became null, and then be written the same (the first pass may round
// fixed-point values and wrap headings; the second changes nothing).
template <class ReadFn, class WriteFn>
void require_stable(const std::string& written, ReadFn read, WriteFn write) {
  const auto again = read(written);
  if (!again) {
    require(again.error() == "invalid type: null, expected f32", "a written text reads");
    return;
  }
  require(write(*again) == written, "a written text is written the same after reading");
}

}  // namespace fuzz
