#pragma once

#include "base/assets/embedded.h"

// The UI's two embedded faces, DejaVu Sans and DejaVu Sans Mono (from the Debian package
// fonts-dejavu-core at build time; licence in assets/fonts/LICENSE-DejaVu.txt).
namespace ui_text {

extern "C" const std::uint8_t vantor_embedded_dejavu_sans[];
extern "C" const std::uint8_t vantor_embedded_dejavu_sans_end[];
extern "C" const std::uint8_t vantor_embedded_dejavu_sans_mono[];
extern "C" const std::uint8_t vantor_embedded_dejavu_sans_mono_end[];

inline assets::Bytes sans_font() { return {vantor_embedded_dejavu_sans, vantor_embedded_dejavu_sans_end}; }
inline assets::Bytes mono_font() { return {vantor_embedded_dejavu_sans_mono, vantor_embedded_dejavu_sans_mono_end}; }

}  // namespace ui_text
