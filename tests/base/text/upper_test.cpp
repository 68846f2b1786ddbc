#include <gtest/gtest.h>

#include "base/text/upper.h"

namespace {

TEST(Upper, FullUnicodeMappings) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"speakers (usb)", "SPEAKERS (USB)"},
      {"straße", "STRASSE"},                    // grows: one letter to two
      {"ﬃ ﬂ", "FFI FL"},                        // ligatures
      {"ŉ", "\u02BCN"},
      {"ǰ", "J\u030C"},                         // with a combining mark
      {"ᾳ", "ΑΙ"},                              // Greek with ypogegrammeni
      {"ΐ", "\u0399\u0308\u0301"},              // three characters
      {"µ", "Μ"},                               // micro sign to Greek capital mu
      {"ÿ", "Ÿ"},
      {"ı i", "I I"},                           // dotless i; no locale rules for the dotted one
      {"ǆ ǅ Ǆ", "Ǆ Ǆ Ǆ"},                       // title case and capital alike
      {"āăą", "ĀĂĄ"},                           // alternating pairs
      {"привет мир", "ПРИВЕТ МИР"},
      {"ⓐ", "Ⓐ"},
      {"ꞔ", "Ꞔ"},
      {"𞤢", "𞤀"},                              // Adlam, past the basic plane
      {"ǲ", "Ǳ"},
      {"日本語 123 €", "日本語 123 €"},          // no case: unchanged
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::upper(c.in), c.want) << c.in;
}

TEST(Upper, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(text::upper("a\xFF" "b\xC3"), "A\uFFFDB\uFFFD");
  EXPECT_EQ(text::upper("\xED\xA0\x80x"), "\uFFFD\uFFFD\uFFFDX");  // an encoded surrogate
}

}  // namespace
