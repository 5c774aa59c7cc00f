// The clipboard form of selected text: the Latin ligatures become their letters, as pdftotext
// writes them, and nothing else changes.
#include <gtest/gtest.h>

#include <string>

#include "folvex/ui/canvas/copied_text.h"

namespace {

using folvex_ui::canvas::copied_text;

TEST(CanvasCopiedText, LigaturesBecomeTheirLettersAndEverythingElseStays) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"\uFB01sh", "fish"},
      {"\uFB00 \uFB01 \uFB02 \uFB03 \uFB04 \uFB05 \uFB06", "ff fi fl ffi ffl st st"},
      {"o\uFB00ice e\uFB03cient", "office efficient"},
      // Neighbours of the block stay: U+FAFF (unassigned), U+FB07 and the Armenian U+FB13.
      {"\uFAFF\uFB07\uFB13", "\uFAFF\uFB07\uFB13"},
      {"caf\u00e9 \u4e2d \U0001F600 \uFB02", "caf\u00e9 \u4e2d \U0001F600 fl"},
      // A ligature's bytes cut short at the end, and stray bytes, are kept as they came.
      {"a\xEF\xAC", "a\xEF\xAC"},
      {"\xAC\x81\xEF", "\xAC\x81\xEF"},
  };
  for (const Case& c : cases) EXPECT_EQ(copied_text(c.in), c.out) << c.in;
}

}  // namespace
